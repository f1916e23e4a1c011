#include "ui/readoutdialog.h"

#include "core/messages.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "import/import.h"
#include "import/readout.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"
#include "ui/progresswindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>


ReadOutDialog::ReadOutDialog(std::function<bool()> searchRunning, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint), m_searchRunning(std::move(searchRunning))
{
    setObjectName(QStringLiteral("FOdczytDanychRs"));
    setWindowTitle(QStringLiteral("Считывание данных..."));
    setFixedSize(285, 155);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(20, 57, 249, 17);
    ProgressBar1->setMaximum(512);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

void ReadOutDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Timer1->start();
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

// Waits while a drive search runs; then reads out and closes, also after an
// error, which the error handler has shown.
void ReadOutDialog::Timer1Timer()
{
    Timer1->stop();
    if (m_searchRunning && m_searchRunning()) {
        Timer1->start();
        return;
    }
    const auto close = qScopeGuard([this] { accept(); });
    runCommand([this] { readOut(); });
}

void ReadOutDialog::readOut()
{
    m_driveFound = false;
    qint64 copied = 0;
    const auto copyProgress = [this, &copied](qint64 block, qint64 size) {
        copied += block;
        setBarPosition(ProgressBar1, copied, size);
        QCoreApplication::processEvents();
    };
    // The search drives the bar too: one step for each removable drive examined.
    const auto searchProgress = [this](int examined, int count) {
        setBarPosition(ProgressBar1, examined, count);
        QCoreApplication::processEvents();
    };
    m_driveFound = readOutRecorderDrive(programFolder(), dataModule().imageFiles, copyProgress, searchProgress);
}

bool runReadOutDialog(const std::function<bool()> &searchRunning, QWidget *parent)
{
    ReadOutDialog dialog(searchRunning, parent);
    dialog.exec();
    return dialog.driveFound();
}

void runImportSequence(const std::function<bool()> &fill, ProgressWindow &progress)
{
    DataModule &dm = dataModule();
    dm.imageFiles.clear();
    if (!fill()) {
        MessageService::instance().showMessage(QStringLiteral("Подключите регистратор KRIOTRAK к порту USB"));
        return;
    }
    for (const QString &file : QStringList(dm.imageFiles)) {
        if (importWithProgress(dm, file, progress).cancelled)
            return;
    }
    MessageService::instance().showMessage(QStringLiteral("OK"));
}
