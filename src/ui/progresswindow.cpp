#include "ui/progresswindow.h"

#include "import/import.h"
#include "ui/recorderdialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

ProgressWindow::ProgressWindow(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("pasekPostepu"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    setFixedSize(306, 86);

    Label1 = new QLabel(QStringLiteral("."), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setTextVisible(true);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("Аннулируй"));
    SpeedButton1->setMinimumWidth(100);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { m_cancelRequested = true; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 8);
    layout->setSpacing(4);
    layout->addWidget(Label1);
    layout->addWidget(Gauge1);
    layout->addWidget(SpeedButton1, 0, Qt::AlignRight);
}

void ProgressWindow::showProgress(qint64 position, qint64 maximum, const QString &text)
{
    setBarPosition(Gauge1, position, maximum);
    Label1->setText(text);
    if (isHidden()) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        show();
    }
    raise();
    QCoreApplication::processEvents();
}

void setBarPosition(QProgressBar *bar, qint64 position, qint64 maximum)
{
    qint64 scale = 1;  // larger sizes are scaled down together
    while (maximum / scale > std::numeric_limits<int>::max())
        scale *= 2;
    bar->setMaximum(int(maximum / scale));
    bar->setValue(int(position / scale));
}

ImportSummary importWithProgress(DataModule &dm, const QString &path, ProgressWindow &progress)
{
    progress.resetCancel();
    const auto hide = qScopeGuard([&progress] { progress.hide(); });
    ImportCallbacks callbacks;
    callbacks.registerRecorder = askToRegisterRecorder;
    callbacks.progress = [&progress](qint64 done, qint64 total) { progress.showProgress(done, total, QString()); };
    callbacks.cancelRequested = [&progress] { return progress.cancelRequested(); };
    return importImage(dm, path, callbacks);
}
