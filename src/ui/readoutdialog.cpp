/*
 * Copies the data of a connected recorder and passes the files on to the import. The dialog starts
 * its work by itself on being shown, after a running drive search has ended, and closes itself
 * when done. runReadOutDialog returns the result in the form that runImportSequence expects from
 * its files callback; that function then imports the files one after the other.
 */
#include "ui/readoutdialog.h"

#include "core/messages.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "import/import.h"
#include "import/readout.h"
#include "ui/drivesearch.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"
#include "ui/progresswindow.h"
#include "ui/windowplacement.h"

#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>

ReadOutDialog::ReadOutDialog(DriveSearch *search, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), m_search(search)
{
    setObjectName(QStringLiteral("readOutDialog"));
    setWindowTitle(QStringLiteral("Считывание данных..."));
    setFixedSize(285, 155);
    centreOnScreen(this);

    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setGeometry(20, 57, 249, 17);
    m_progressBar->setMaximum(512);
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
}

void ReadOutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window can get more than one show event, for instance after being minimised; the flag
    // keeps the read-out to a single run.
    if (m_started)
        return;
    m_started = true;
    whenNoDriveSearchRuns(m_search, this, [this] { readOutAndClose(); });
}

void ReadOutDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintPicture(p, QStringLiteral("readout-dialog"), rect());
    QFont f = font();
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(20, 18, 249, 30), Qt::AlignLeft | Qt::AlignVCenter, windowTitle());
}

// Reads out and closes, also after an error, which the error handler has shown.
void ReadOutDialog::readOutAndClose()
{
    // reject is empty in this class, so accept is what ends exec and lets runReadOutDialog return.
    const auto close = qScopeGuard([this] { accept(); });
    runCommand([this] { readOut(); });
}

void ReadOutDialog::readOut()
{
    m_files.reset();
    qint64 copied = 0;
    const auto copyProgress = [this, &copied](qint64 block, qint64 size) {
        // The callback gives the size of one block, but the bar needs the sum: blocks of 512 out
        // of 1536 move it to 512, 1024 and 1536.
        copied += block;
        setBarPosition(m_progressBar, copied, size);
        QCoreApplication::processEvents();
    };
    // The search drives the bar too: one step for each removable drive examined.
    const auto searchProgress = [this](int examined, int count) {
        setBarPosition(m_progressBar, examined, count);
        QCoreApplication::processEvents();
    };
    QStringList files;
    // An unset optional means no recorder drive, an empty list a drive without an image;
    // runImportSequence answers the first with the connect message and the second with "OK".
    if (readOutRecorderDrive(programFolder(), files, copyProgress, searchProgress))
        m_files = files;
}

std::optional<QStringList> runReadOutDialog(DriveSearch *search, QWidget *parent)
{
    ReadOutDialog dialog(search, parent);
    dialog.exec();
    return dialog.copiedFiles();
}

void runImportSequence(const std::function<std::optional<QStringList>()> &files, ProgressWindow &progress)
{
    const std::optional<QStringList> toImport = files();
    if (!toImport) {
        MessageService::instance().showMessage(kConnectRecorderMessage);
        return;
    }
    DataModule &dm = dataModule();
    for (const QString &file : *toImport) {
        if (importWithProgress(dm, file, progress).cancelled)
            return;
    }
    MessageService::instance().showMessage(QStringLiteral("OK"));
}
