#include "ui/mainwindow.h"

#include "db/schema.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "recorder/headerblock.h"
#include "ui/commandbutton.h"
#include "ui/errorhandler.h"
#include "ui/passwordstore.h"
#include "ui/pictures.h"
#include "ui/progresswindow.h"
#include "ui/readoutdialog.h"
#include "ui/recordertile.h"
#include "ui/recorderdialog.h"
#include "ui/recorderlist.h"
#include "ui/searchthread.h"
#include "ui/settingsdialog.h"
#include "ui/setupdialog.h"
#include "ui/widgetmessages.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kTopPanelHeight = 54;
constexpr int kLeftPanelWidth = 247;
constexpr int kContextButtonSize = 43;

// Top panel: the heading picture on the left over a stretched background.
class TopPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paintPicture(p, QStringLiteral("toppanel"), rect());
        paintPicture(p, QStringLiteral("heading"), QRectF(0, 0, kLeftPanelWidth, kTopPanelHeight));
    }
};

// Left panel: background picture, the product name in large light letters at its foot.
class LeftPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintPicture(p, QStringLiteral("leftpanel"), rect());
        QFont f = font();
        f.setPixelSize(30);
        f.setWeight(QFont::Light);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255, 70));
        p.drawText(QRect(18, height() - 70, width() - 24, 50), Qt::AlignLeft | Qt::AlignBottom, kProgramCaption);
    }
};

// The tile area: a scrolling panel in the tile colour with the logo in its
// bottom right corner; the tiles of connected recorders lie on its widget.
class TileArea : public QScrollArea {
public:
    explicit TileArea(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        viewport()->setAutoFillBackground(false);
        setWidget(new QWidget);
        widget()->setAutoFillBackground(false);  // setWidget turned it on
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(viewport()->rect(), kTileAreaColour);
        constexpr int logo = 56;
        const QRect r = viewport()->rect();
        paintPicture(p, QStringLiteral("logo"), QRectF(r.right() - logo - 18, r.bottom() - logo - 14, logo, logo));
    }
};

struct CommandSpec {
    const char *icon;
    const char *label;
};

const CommandSpec kCommands[] = {
    {"recorder-add", "Добавь регистратор"},   {"recorder-list", "Список регистраторов"},
    {"setup", "Настройка параметров"},         {"readout", "Считывание регистрации"},
    {"deliveries", "Список рейсов"},           {"review", "Обзор регистрации"},
    {"report", "Настройка отчета"},
};

QToolButton *contextButton(QWidget *parent, const char *name, const char *icon, const QString &hint, int left)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setIcon(pictureIcon(QString::fromLatin1(icon), {24, 24}, Qt::white));
    b->setIconSize({24, 24});
    b->setGeometry(left, (kTopPanelHeight - kContextButtonSize) / 2, kContextButtonSize, kContextButtonSize);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { background: rgba(255,255,255,18); border: 1px solid rgba(255,255,255,45); border-radius: 6px; }"
        "QToolButton:hover, QToolButton:pressed { background: #2f86d6; border-color: #6cb4f0; }"));
    return b;
}

} // namespace

QString versionText(int major, int minor)
{
    return QString::asprintf("v%d.%2.2d", major, minor);
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kProgramCaption);
    resize(1353, 835);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {  // centred, maximised a moment later
        const QRect free = screen->availableGeometry();
        move(qMax(free.left(), free.center().x() - width() / 2), qMax(free.top(), free.center().y() - height() / 2));
    }

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto *top = new TopPanel(central);
    top->setFixedHeight(kTopPanelHeight);
    grid->addWidget(top, 0, 0, 1, 2);
    editButton = contextButton(top, "ibEdit", "edit", QStringLiteral("Продолжай"), 252);
    deleteButton = contextButton(top, "ibusun", "delete", QStringLiteral("Удали"), 300);
    deliveriesButton = contextButton(top, "ibDostawy", "delivery", QStringLiteral("Рейс"), 348);
    setContextButtons(false);

    auto *left = new LeftPanel(central);
    left->setFixedWidth(kLeftPanelWidth);
    grid->addWidget(left, 1, 0);
    for (int i = 0; i < 7; ++i) {
        auto *b = new CommandButton(QString::fromLatin1(kCommands[i].icon), QString::fromUtf8(kCommands[i].label), left);
        b->setObjectName(QStringLiteral("ImageButton%1").arg(i + 1));
        b->move(0, 1 + 40 * i);
        m_commandButtons << b;
    }

    // The child windows and the tile area share the rest of the window; the tile
    // area lies on top while no child window is open.
    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setBackground(kTileAreaColour);
    grid->addWidget(m_mdiArea, 1, 1);
    tileArea = new TileArea(central);
    tileArea->setObjectName(QStringLiteral("ScrollBox1"));
    grid->addWidget(tileArea, 1, 1);
    setCentralWidget(central);

    statusBar()->setFixedHeight(19);

    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("Pliik1"));
    QAction *importAction = file->addAction(QStringLiteral("Импорт файла..."));
    importAction->setObjectName(QStringLiteral("ImportFile1"));
    connect(importAction, &QAction::triggered, this, Command([this] { importFile(); }));
    QAction *close = file->addAction(QStringLiteral("Закрой"));
    close->setObjectName(QStringLiteral("Zamknij1"));
    connect(close, &QAction::triggered, this, &QWidget::close);
    QAction *report = menuBar()->addAction(QStringLiteral("Конфигурация рапорта"));
    report->setObjectName(QStringLiteral("Konfiguracjaraportw1"));
    report->setEnabled(false);  // the printout header dialog comes later
    QAction *settingsCommand = menuBar()->addAction(QStringLiteral("Настройки программы"));
    settingsCommand->setObjectName(QStringLiteral("Ustawieniaprogramu1"));
    connect(settingsCommand, &QAction::triggered, this, Command([this] { changeProgramSettings(); }));

    connect(m_commandButtons[0], &QAbstractButton::clicked, this, Command([this] { addRecorder(); }));
    connect(m_commandButtons[1], &QAbstractButton::clicked, this, Command([this] { showRecorderListCommand(); }));
    connect(m_commandButtons[2], &QAbstractButton::clicked, this, Command([this] { setUpRecorder(); }));
    connect(m_commandButtons[3], &QAbstractButton::clicked, this, Command([this] { readOutRecorder(); }));
    // The delivery browser, the period selection and the printout header come
    // with their windows.
    for (int i = 4; i < 7; ++i)
        m_commandButtons[i]->setEnabled(false);
    connect(editButton, &QAbstractButton::clicked, this, Command([this] { editSelectedRecorder(); }));
    connect(deleteButton, &QAbstractButton::clicked, this, Command([this] { deleteSelectedRecorder(); }));
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { setContextButtons(activeRecorderList() != nullptr); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, Command([this] { Timer1Timer(); }));
    searchTimer = new QTimer(this);
    searchTimer->setObjectName(QStringLiteral("Timerwyszukiwanie"));
    searchTimer->setInterval(4000);
    connect(searchTimer, &QTimer::timeout, this, Command([this] { searchTimerTimeout(); }));

    m_tiles = std::make_unique<RecorderTiles>(tileArea, this);
    progressWindow = new ProgressWindow(this);
}

MainWindow::~MainWindow() = default;

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The start-up runs once the window is on screen, so that its messages
    // appear over it.
    QTimer::singleShot(0, this, Command([this] { startUp(); }));
}

// The show step. When no database opens, the upgrade's first statement fails
// and the error handler shows why; the timers then stay off for this run.
void MainWindow::startUp()
{
    setWindowTitle(kProgramCaption + QLatin1Char(' ') + versionText(KRIOTRAKR_VERSION_MAJOR, KRIOTRAKR_VERSION_MINOR));
    m_settings = readSettings(programFolder());
    if (const std::optional<QString> stored = readStoredPassword(m_settings.userName))
        m_settings.password = *stored;
    dataModule().setCredentials(m_settings.userName, m_settings.password);
    // A fresh installation has no direct-mode database yet: it is created.
    dataModule().connectDatabase(connectionStringFor(m_settings.workMode, m_settings.serverName, programFolder()),
                          m_settings.directMode());
    upgradeSchema(dataModule());
    Timer1->start();
    searchTimer->start();
}

void MainWindow::Timer1Timer()
{
    Timer1->stop();
    showMaximized();
}

void MainWindow::searchTimerTimeout()
{
    if (!m_idle)
        return;
    searchTimer->stop();
    m_searchRunning = true;
    startDriveSearch();
}

// Starts the search thread; its completion comes back on this thread.
void MainWindow::startDriveSearch()
{
    auto *search = new DriveSearchThread(this);
    connect(search, &QThread::finished, this, [this, search] { driveSearchDone(search); });
    search->start();
}

// Completion of a drive search, on the user-interface thread: the tiles follow
// what it found, and the next search starts 4 seconds after this one ended.
void MainWindow::driveSearchDone(DriveSearchThread *search)
{
    m_searchRunning = false;
    const auto next = qScopeGuard([this, search] {
        search->deleteLater();
        searchTimer->start();
    });
    m_tiles->update(search->serials.mid(0, search->count), search->headers.mid(0, search->count));
}

void MainWindow::hideTileArea()
{
    tileArea->hide();
}

void MainWindow::showTileArea()
{
    tileArea->show();
    tileArea->raise();
}

void MainWindow::closeAllChildWindows()
{
    for (QMdiSubWindow *w : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        w->close();
}

void MainWindow::showRecorderList()
{
    // The rows first: a database error leaves the tile area as it was.
    auto *list = new RecorderList;
    try {
        list->reload();
    } catch (...) {
        delete list;
        throw;
    }
    hideTileArea();
    connect(list, &RecorderList::closing, this, [this] {
        setContextButtons(false);
        showTileArea();
    });
    QMdiSubWindow *child = m_mdiArea->addSubWindow(list, Qt::FramelessWindowHint);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
}

RecorderList *MainWindow::activeRecorderList() const
{
    QMdiSubWindow *child = m_mdiArea->activeSubWindow();
    return child ? qobject_cast<RecorderList *>(child->widget()) : nullptr;
}

void MainWindow::setContextButtons(bool listActive)
{
    for (QToolButton *b : {editButton, deleteButton, deliveriesButton}) {
        b->setVisible(listActive);
        if (listActive)
            b->raise();
        else
            b->lower();
    }
    editButton->setEnabled(listActive);
    deleteButton->setEnabled(listActive);
    deliveriesButton->setEnabled(false);  // the delivery browser comes later
}

void MainWindow::addRecorder()
{
    editRecorder(0, 0, HeaderBlock());
}

void MainWindow::showRecorderListCommand()
{
    closeAllChildWindows();
    showRecorderList();
}

// The recorder set-up: no drive search starts while its dialog is open.
void MainWindow::setUpRecorder()
{
    m_idle = false;
    const auto idleAgain = qScopeGuard([this] { m_idle = true; });
    showSetupDialog([this] { return m_searchRunning; }, this);
}

// The read-out: no drive search starts until it has ended.
void MainWindow::readOutRecorder()
{
    m_idle = false;
    const auto idleAgain = qScopeGuard([this] { m_idle = true; });
    runImportSequence([this] { return runReadOutDialog([this] { return m_searchRunning; }, this); }, *progressWindow);
}

// An image file chosen by the user, imported as a read-out imports the copy.
void MainWindow::importFile()
{
    QFileDialog dialog(this, QStringLiteral("Импорт файла"), programFolder(),
                       QStringLiteral("Файлы регистратора (*.bin);;Все файлы (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    m_idle = false;
    const auto idleAgain = qScopeGuard([this] { m_idle = true; });
    runImportSequence([&path] {
        dataModule().imageFiles << path;
        return true;
    }, *progressWindow);
}

void MainWindow::editSelectedRecorder()
{
    if (RecorderList *list = activeRecorderList())
        list->editSelectedRecorder();
}

void MainWindow::deleteSelectedRecorder()
{
    if (RecorderList *list = activeRecorderList())
        list->deleteSelectedRecorder();
}

// The settings command: on confirmation the settings are written and the
// database reconnected; the schema upgrade does not run again.
void MainWindow::changeProgramSettings()
{
    if (!editProgramSettings(m_settings, this))
        return;
    const QString connection = connectionStringFor(m_settings.workMode, m_settings.serverName, programFolder());
    writeSettings(programFolder(), m_settings);
    storePassword(m_settings.userName, m_settings.password);
    dataModule().setCredentials(m_settings.userName, m_settings.password);
    dataModule().connectDatabase(connection);
}
