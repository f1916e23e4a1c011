/*
 * Shows how far an import has come and carries the user's wish to cancel back to it.
 * importWithProgress ties the two together: the import calls back into showProgress, whose event
 * processing lets a click on the cancel button set the flag that the import asks for through
 * another callback.
 */
#include "ui/progresswindow.h"

#include "import/import.h"
#include "ui/recorderdialog.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

ProgressWindow::ProgressWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    setFixedSize(306, 86);

    m_textLabel = new QLabel(QStringLiteral("."), this);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setTextVisible(true);
    m_cancelButton = new QToolButton(this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setText(QStringLiteral("Аннулируй"));
    m_cancelButton->setMinimumWidth(100);
    connect(m_cancelButton, &QToolButton::clicked, this, [this] { m_cancelRequested = true; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 8);
    layout->setSpacing(4);
    layout->addWidget(m_textLabel);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_cancelButton, 0, Qt::AlignRight);
}

void ProgressWindow::showProgress(qint64 position, qint64 maximum, const QString &text)
{
    setBarPosition(m_progressBar, position, maximum);
    m_textLabel->setText(text);
    if (isHidden()) {
        centreOnScreen(this);
        show();
    }
    raise();
    // The import is called directly and holds up the event loop; without this call neither the
    // repaint nor the click would get through.
    QCoreApplication::processEvents();
}

void setBarPosition(QProgressBar *bar, qint64 position, qint64 maximum)
{
    // A maximum of 3,000,000,000 is above the int limit of 2,147,483,647, so scale becomes 2 and
    // the bar gets 1,500,000,000; the position is halved too, which keeps the proportion.
    qint64 scale = 1;  // larger sizes are scaled down together
    while (maximum / scale > std::numeric_limits<int>::max())
        scale *= 2;
    // The maximum goes first, because QProgressBar ignores a value outside its current range.
    bar->setMaximum(int(maximum / scale));
    bar->setValue(int(position / scale));
}

ImportSummary importWithProgress(DataModule &dm, const QString &path, ProgressWindow &progress)
{
    // A press left over from an earlier import would otherwise count for this one.
    progress.resetCancel();
    const auto hide = qScopeGuard([&progress] { progress.hide(); });
    ImportCallbacks callbacks;
    callbacks.registerRecorder = askToRegisterRecorder;
    callbacks.progress = [&progress](qint64 done, qint64 total) { progress.showProgress(done, total, QString()); };
    callbacks.cancelRequested = [&progress] { return progress.cancelRequested(); };
    return importImage(dm, path, callbacks);
}
