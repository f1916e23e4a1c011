/*
 * Builds the main window and runs the commands of its buttons, menus and child windows. The first
 * show event queues the start-up, which reads the settings, connects the database, upgrades its
 * schema and then starts the drive search; the recorders it finds become tiles, whose signals lead
 * back to the period and delivery commands. The recorder list, journal, deliveries and excursions
 * open in a multi-document area that shares one grid cell with the tile area. Each of these
 * commands closes the open child windows and hides the tiles, and the new window's closing signal
 * brings them back. Charts and report previews run modally instead.
 */
#include "ui/mainwindow.h"

#include "chart/chartplot.h"
#include "core/error.h"
#include "core/messages.h"
#include "core/walltime.h"
#include "db/backup.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "platform/programfolder.h"
#include "recorder/headerblock.h"
#include "reports/deliveryreport.h"
#include "recorder/presentation.h"
#include "reports/textexport.h"
#include "ui/chartwindow.h"
#include "ui/commandbutton.h"
#include "ui/databasebackup.h"
#include "ui/datasource.h"
#include "ui/drivesearch.h"
#include "ui/deliverybrowser.h"
#include "ui/errorhandler.h"
#include "ui/excursionswindow.h"
#include "ui/helpwindow.h"
#include "ui/passwordstore.h"
#include "ui/perioddialog.h"
#include "ui/pictures.h"
#include "ui/printheaderdialog.h"
#include "ui/progresswindow.h"
#include "ui/readoutdialog.h"
#include "ui/recordertile.h"
#include "ui/recorderdialog.h"
#include "ui/journalwindow.h"
#include "ui/recorderlist.h"
#include "ui/reportpreview.h"
#include "ui/savefile.h"
#include "ui/settingsdialog.h"
#include "ui/setupdialog.h"
#include "ui/widgetmessages.h"
#include "ui/windowplacement.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QScopeGuard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {

// Sizes in pixels. The two panel sizes are used both for the layout and for painting and placing
// the context buttons, so the heading picture stays exactly above the left panel.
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
        // The background must come first: the heading is drawn over its left 247 x 54 pixels.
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
        // An alpha of 70 out of 255 lets roughly three quarters of the background picture show
        // through the letters.
        p.setPen(QColor(255, 255, 255, 70));
        // The rectangle is anchored to the foot, so the name follows it when the panel's height
        // changes. With a width of 247 it spans x 18 to 241, and its lower edge lies 20 pixels
        // above the foot.
        p.drawText(QRect(18, height() - 70, width() - 24, 50), Qt::AlignLeft | Qt::AlignBottom, kProgramCaption);
    }
};

// The tile area: a scrolling panel in the tile colour with the logo in its
// bottom right corner; the tiles of connected recorders lie on its widget.
class TileArea : public QScrollArea {
public:
    // Neither the viewport nor the inner widget may fill its own background, or it would cover the
    // colour and logo that paintEvent draws behind the tiles.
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
        // A scroll area receives its viewport's paint events here, so the painter has to be opened
        // on the viewport, not on the scroll area itself.
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(viewport()->rect(), kTileAreaColour);
        constexpr int logo = 56;
        const QRect r = viewport()->rect();
        // Positioned from the viewport, not the scrolled widget, so the logo stays in the visible
        // corner. QRect::right() is width - 1: in a viewport of 800 x 600 the logo starts at 799 -
        // 56 - 18 = 725 and 599 - 56 - 14 = 529.
        paintPicture(p, QStringLiteral("logo"), QRectF(r.right() - logo - 18, r.bottom() - logo - 14, logo, logo));
    }
};

// A command of the main window. Without a handler it is not available and
// its control is disabled.
using CommandHandler = void (MainWindow::*)();

// One row of a button table. The picture and object names are read as Latin-1 and the text as
// UTF-8, so Russian belongs only in the text.
struct ButtonCommand {
    const char *picture;
    const char *text;  // the caption, or the tool tip of a context button
    const char *name;  // the button's object name
    CommandHandler handler;
};

// One row of the menu table. When the menu field holds the menu bar, the action sits on the bar
// itself as a command without a drop-down.
struct MenuCommand {
    QWidget *menu;     // a menu, or the menu bar itself
    const char *text;
    const char *name;  // the action's object name
    CommandHandler handler;
};

} // namespace

// The minor number is padded to two digits: 3 and 7 give "v3.07", 3 and 12 give "v3.12".
QString versionText(int major, int minor)
{
    return QString::asprintf("v%d.%2.2d", major, minor);
}

// The order matters: the tiles need the tile area and the data source, and the drive search's slot
// uses the tiles. Nothing here opens the database; that waits for the first show event.
MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), m_source(std::make_unique<DatabaseSource>(dataModule()))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(kProgramCaption);
    resize(1353, 835);
    centreOnScreen(this);  // maximised a moment after the start-up

    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto *top = new TopPanel(central);
    top->setFixedHeight(kTopPanelHeight);
    grid->addWidget(top, 0, 0, 1, 2);
    addContextButtons(top);

    auto *left = new LeftPanel(central);
    left->setFixedWidth(kLeftPanelWidth);
    grid->addWidget(left, 1, 0);
    addCommandButtons(left);

    // The child windows and the tile area share the rest of the window; the tile
    // area lies on top while no child window is open.
    m_mdiArea = new QMdiArea(central);
    m_mdiArea->setBackground(kTileAreaColour);
    grid->addWidget(m_mdiArea, 1, 1);
    m_tileArea = new TileArea(central);
    m_tileArea->setObjectName(QStringLiteral("tileArea"));
    // The same cell as the multi-document area. Being created later, the tile area starts on top
    // of it.
    grid->addWidget(m_tileArea, 1, 1);
    setCentralWidget(central);
    // Qt also sends this signal with a null window when no child is active. Asking for the active
    // list instead of using the argument covers that case, and the buttons are then hidden.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this,
            [this] { showContextButtons(activeRecorderList() != nullptr); });

    statusBar()->setFixedHeight(19);
    addMenuCommands();

    m_maximiseTimer = new QTimer(this);
    m_maximiseTimer->setObjectName(QStringLiteral("maximiseTimer"));
    m_maximiseTimer->setInterval(100);
    // Single shot, so the window is maximised once and a user who later restores its size is not
    // overruled.
    m_maximiseTimer->setSingleShot(true);
    connect(m_maximiseTimer, &QTimer::timeout, this, &QWidget::showMaximized);

    m_tiles = std::make_unique<RecorderTiles>(m_tileArea, this, *m_source);
    connect(m_tiles.get(), &RecorderTiles::periodRequested, this, &MainWindow::selectPeriod);
    connect(m_tiles.get(), &RecorderTiles::deliveriesRequested, this, &MainWindow::openDeliveryBrowser);
    m_driveSearch = new DriveSearch(this);
    m_driveSearch->setObjectName(QStringLiteral("driveSearch"));
    connect(m_driveSearch, &DriveSearch::found, this,
            [this](const QList<int> &serials, const QList<HeaderBlock> &headers) { m_tiles->update(serials, headers); });
    m_progressWindow = new ProgressWindow(this);
}

// Without the disconnect, a late activation signal would run the lambda above and touch the
// context button list after its destruction.
MainWindow::~MainWindow()
{
    // The base class hides the child windows after this window's members are gone.
    disconnect(m_mdiArea, nullptr, this, nullptr);
}

// Works for buttons and menu actions alike, since both have a signal to connect and setEnabled().
// The handler is captured by value, because the command tables are local arrays that are gone when
// the user clicks.
template <typename Control, typename Signal>
void MainWindow::bindCommand(Control *control, Signal signal, Handler handler)
{
    if (handler)
        connect(control, signal, this, commandSlot([this, handler] { (this->*handler)(); }));
    else
        control->setEnabled(false);
}

void MainWindow::addCommandButtons(QWidget *panel)
{
    // The table's order is the order on the panel, from top to bottom.
    const ButtonCommand commands[] = {
        {"recorder-add", "Добавь регистратор", "addRecorderButton", &MainWindow::addRecorder},
        {"recorder-list", "Список регистраторов", "recorderListButton", &MainWindow::showRecorderList},
        {"setup", "Настройка параметров", "recorderSetupButton", &MainWindow::setUpRecorder},
        {"readout", "Считывание регистрации", "readOutButton", &MainWindow::readOutRecorder},
        {"deliveries", "Список рейсов", "deliveryListButton", &MainWindow::showAllDeliveries},
        {"excursions", "Отклонения", "excursionsButton", &MainWindow::showExcursions},
        {"review", "Обзор регистрации", "reviewButton", &MainWindow::selectPeriodOfAnyRecorder},
        {"report", "Настройка отчета", "reportSetupButton", &MainWindow::editPrintHeader},
    };
    // The buttons are placed by hand, with no layout: the first at y = 1, each next one a button
    // height plus one pixel lower.
    int top = 1;
    for (const auto &c : commands) {
        auto *b = new CommandButton(QString::fromLatin1(c.picture), QString::fromUtf8(c.text), panel);
        b->setObjectName(QString::fromLatin1(c.name));
        b->move(0, top);
        top += CommandButton::Height + 1;
        bindCommand(b, &QAbstractButton::clicked, c.handler);
    }
}

// The context buttons of the recorder list, in the top panel beside the heading.
void MainWindow::addContextButtons(QWidget *panel)
{
    const ButtonCommand commands[] = {
        {"edit", "Продолжай", "editRecorderButton", &MainWindow::editSelectedRecorder},
        {"delete", "Удали", "deleteRecorderButton", &MainWindow::deleteSelectedRecorder},
        {"delivery", "Рейс", "recorderDeliveriesButton", &MainWindow::showSelectedRecorderDeliveries},
    };
    // The first button starts at 247 + 5 = 252, and each next one 43 + 5 = 48 further right, at
    // 300 and 348. Vertically the integer division (54 - 43) / 2 leaves 5 pixels above.
    int left = kLeftPanelWidth + 5;
    for (const auto &c : commands) {
        QToolButton *b =
            pictureButton(panel, QString::fromLatin1(c.name), QString::fromLatin1(c.picture), 24, Qt::white);
        b->setToolTip(QString::fromUtf8(c.text));
        b->setGeometry(left, (kTopPanelHeight - kContextButtonSize) / 2, kContextButtonSize, kContextButtonSize);
        b->setStyleSheet(QStringLiteral(
            "QToolButton { background: rgba(255,255,255,18); border: 1px solid rgba(255,255,255,45); border-radius: 6px; }"
            "QToolButton:hover, QToolButton:pressed { background: #2f86d6; border-color: #6cb4f0; }"));
        left += kContextButtonSize + 5;
        bindCommand(b, &QAbstractButton::clicked, c.handler);
        // Whether a handler exists is kept with the button, because showContextButtons() sets the
        // enabled state anew each time and would otherwise enable a command that has none.
        m_contextButtons << ContextButton{b, c.handler != nullptr};
    }
    showContextButtons(false);
}

void MainWindow::addMenuCommands()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("fileMenu"));
    // Created now so that the table can refer to it, but not yet on the bar: the bar shows entries
    // in the order they are added.
    auto *settings = new QMenu(QStringLiteral("Настройки программы"), this);
    settings->setObjectName(QStringLiteral("settingsMenu"));
    // Last in the menu bar, after the commands placed on the bar itself. F1 is
    // the application's own key (installHelpKey()): the menu only names it.
    auto *help = new QMenu(QStringLiteral("Справка"), this);
    help->setObjectName(QStringLiteral("helpMenu"));
    // Rows for the menu bar take their place as the loop runs. The bar therefore reads: file menu,
    // excursions, report configuration, then the settings and help menus added after the loop.
    const MenuCommand commands[] = {
        {file, "Импорт файла...", "importFileAction", &MainWindow::importFile},
        {file, "Закрой", "closeAction", &MainWindow::closeProgram},
        {menuBar(), "Отклонения", "excursionsAction", &MainWindow::showExcursions},
        {menuBar(), "Конфигурация рапорта", "reportConfigurationAction", &MainWindow::editPrintHeader},
        {settings, "Настройки программы", "programSettingsAction", &MainWindow::changeProgramSettings},
        {settings, "Журнал событий", "eventJournalAction", &MainWindow::showEventJournal},
        {settings, "Резервная копия базы…", "backupAction", &MainWindow::backUpDatabase},
        {settings, "Восстановить из копии…", "restoreAction", &MainWindow::restoreDatabase},
        {help, "Справка по окну\tF1", "windowHelpAction", &MainWindow::showWindowHelp},
        {help, "Содержание", "helpContentsAction", &MainWindow::showHelpContents},
    };
    for (const MenuCommand &c : commands) {
        QAction *action = c.menu->addAction(QString::fromUtf8(c.text));
        action->setObjectName(QString::fromLatin1(c.name));
        bindCommand(action, &QAction::triggered, c.handler);
    }
    menuBar()->addMenu(settings);  // after the report configuration
    menuBar()->addMenu(help);
}

// Show events come again whenever the window is hidden and shown. The flag is set before the
// start-up is queued, so a second event arriving before the queued call cannot start it twice.
void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The start-up runs once the window is on screen, so that its messages
    // appear over it.
    QTimer::singleShot(0, this, commandSlot([this] { connectAndStart(); }));
}

// When no database opens, the upgrade's first statement fails and the error
// handler shows why; the window then stays as it is and no drive search runs.
void MainWindow::connectAndStart()
{
    setWindowTitle(kProgramCaption + QLatin1Char(' ') + versionText(KRIOTRAKR_VERSION_MAJOR, KRIOTRAKR_VERSION_MINOR));
    m_settings = readSettings(programFolder());
    // A stored password takes precedence over the one from the settings file; without a stored one
    // the file's value stays.
    if (const std::optional<QString> stored = readStoredPassword(m_settings.userName))
        m_settings.password = *stored;
    // The credentials must be set before connecting, because connectDatabase() receives only the
    // connection string and the direct-mode flag.
    dataModule().setCredentials(m_settings.userName, m_settings.password);
    // A fresh installation has no direct-mode database yet: it is created.
    const QString connection = connectionStringFor(m_settings.workMode, m_settings.serverName, programFolder());
    // Must be tested before connecting: afterwards the file would exist and a new database could
    // not be told from an old one, so an empty one would be backed up.
    const bool made = m_settings.directMode() && !QFileInfo::exists(connection::localFile(connection));
    dataModule().connectDatabase(connection, m_settings.directMode());
    // A database the upgrade changes is backed up first; a new one has nothing to keep.
    if (made || backUpBeforeUpgrade(this, dataModule(), connection, m_settings.directMode(), programFolder()))
        upgradeSchema(dataModule());
    // Reached only when nothing above has thrown. When backUpBeforeUpgrade() returns false the
    // upgrade is skipped, but the window is still maximised and the search still starts.
    m_maximiseTimer->start();
    m_driveSearch->start();
}

void MainWindow::hideTileArea()
{
    m_tileArea->hide();
}

// Showing does not change the stacking order, so raise() is needed to put the tiles above the
// multi-document area in the same cell.
void MainWindow::showTileArea()
{
    m_tileArea->show();
    m_tileArea->raise();
}

// A closing child makes the tile area visible again through its closing signal. Commands that open
// a new window must therefore call this before hideTileArea(), or the tiles would end up covering
// the new window.
void MainWindow::closeAllChildWindows()
{
    for (QMdiSubWindow *w : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        w->close();
}

// Null when no child is active and also when the active one is another kind of window. The context
// commands rely on this and then do nothing.
RecorderList *MainWindow::activeRecorderList() const
{
    QMdiSubWindow *child = m_mdiArea->activeSubWindow();
    return child ? qobject_cast<RecorderList *>(child->widget()) : nullptr;
}

// A button is enabled only if the list is active and the command has a handler.
void MainWindow::showContextButtons(bool listActive)
{
    for (const ContextButton &c : m_contextButtons) {
        c.button->setVisible(listActive);
        if (listActive)
            c.button->raise();
        else
            c.button->lower();
        c.button->setEnabled(listActive && c.available);
    }
}

void MainWindow::addRecorder()
{
    editRecorder(0, 0, HeaderBlock());
}

void MainWindow::showRecorderList()
{
    closeAllChildWindows();
    // The rows first: a database error leaves the tile area as it was.
    auto *list = new RecorderList(*m_source);
    // Until showOverTileArea() takes the list over it has no parent, so a failed reload has to
    // delete it here before the error goes on to the caller.
    try {
        list->reload();
    } catch (...) {
        delete list;
        throw;
    }
    connect(list, &RecorderList::closing, this, [this] {
        showContextButtons(false);
        showTileArea();
    });
    showOverTileArea(list);
}

// Takes ownership of the window: the sub-window becomes its parent and deletes itself, and the
// window with it, when closed. Callers close the earlier children first and must not delete the
// window afterwards.
void MainWindow::showOverTileArea(QWidget *window)
{
    hideTileArea();
    QMdiSubWindow *child = m_mdiArea->addSubWindow(window, Qt::FramelessWindowHint);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
}

// The rows are read before the tile area is hidden, as in showRecorderList(), so a failed read
// does not leave an empty area on screen.
void MainWindow::showEventJournal()
{
    closeAllChildWindows();
    auto *journal = new JournalWindow;
    try {
        journal->reload();
    } catch (...) {
        delete journal;
        throw;
    }
    connect(journal, &JournalWindow::closing, this, [this] { showTileArea(); });
    showOverTileArea(journal);
}

// The recorder set-up: no drive search starts while its dialog is open.
void MainWindow::setUpRecorder()
{
    // The pause lasts as long as this local object, so the search is released on return and also
    // when an exception leaves the function.
    const DriveSearch::Pause pause(*m_driveSearch);
    showSetupDialog(m_driveSearch, this);
}

// The read-out: no drive search starts until it has ended.
void MainWindow::readOutRecorder()
{
    const DriveSearch::Pause pause(*m_driveSearch);
    // The first argument supplies the image files to import: here the read-out dialog yields them,
    // in importFile() a path already chosen.
    runImportSequence([this] { return runReadOutDialog(m_driveSearch, this); }, *m_progressWindow);
    m_tiles->showRegistrations();  // the import may have registered a recorder
}

void prepareImageFileDialog(QFileDialog &dialog)
{
    dialog.setWindowTitle(QStringLiteral("Импорт файла"));
    dialog.setNameFilter(QStringLiteral("Файлы регистратора (*.bin);;Все файлы (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog is required: a native one has no child widgets, and the lookups of the tree
    // view and splitter below would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    // Grows the dialog to at least 860 x 500 but never shrinks it. This comes before the splitter
    // is set, which divides the final width: 860 gives 170 for the places and 690 for the files.
    dialog.resize(qMax(dialog.width(), 860), qMax(dialog.height(), 500));
    // The name takes the room the size, type and date leave.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        // Otherwise the last column would take up the spare width too and leave less for the name
        // in column 0.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // The places on the left with their names whole.
    if (auto *splitter = dialog.findChild<QSplitter *>(QStringLiteral("splitter")))
        splitter->setSizes({170, dialog.width() - 170});
}

// An image file chosen by the user, imported as a read-out imports the copy.
void MainWindow::importFile()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("importFileDialog"));
    dialog.setDirectory(programFolder());
    prepareImageFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // Taken only after a file is chosen, so the search goes on while the user browses and a
    // cancelled dialog never interrupts it.
    const DriveSearch::Pause pause(*m_driveSearch);
    runImportSequence([&path] { return std::optional(QStringList{path}); }, *m_progressWindow);
    m_tiles->showRegistrations();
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

// On confirmation the settings are written and the database reconnected; the
// schema upgrade does not run again.
void MainWindow::changeProgramSettings()
{
    if (!editProgramSettings(m_settings, this))
        return;
    // Built from the settings just confirmed, so a changed work mode or server takes effect at
    // once.
    const QString connection = connectionStringFor(m_settings.workMode, m_settings.serverName, programFolder());
    // Saved before connecting: if the new connection fails, the new values are still there at the
    // next start.
    writeSettings(programFolder(), m_settings);
    storePassword(m_settings.userName, m_settings.password);
    dataModule().setCredentials(m_settings.userName, m_settings.password);
    dataModule().connectDatabase(connection);
}

namespace {

// The backup file to write (AcceptSave, the proposed name given) or to read; empty when cancelled.
QString chooseBackupFile(QWidget *parent, QFileDialog::AcceptMode mode, const QString &proposed)
{
    // One dialog serves both directions; the accept mode decides the title, the file mode and the
    // meaning of the start path, which is a proposed file when saving and a folder when opening.
    QFileDialog dialog(parent, mode == QFileDialog::AcceptSave ? QStringLiteral("Резервная копия базы")
                                                                : QStringLiteral("Восстановить из копии"),
                       proposed, QStringLiteral("Резервные копии (*.fbk);;Все файлы (*)"));
    dialog.setObjectName(QStringLiteral("backupFileDialog"));
    dialog.setAcceptMode(mode);
    // Saving has to accept a name that does not exist yet, while reading takes only an existing
    // file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an extension gets this one: "copy" becomes "copy.fbk".
    dialog.setDefaultSuffix(QStringLiteral("fbk"));
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace

// A backup of the database in use, to a file the user names (the program folder
// and the backup's dated name proposed).
void MainWindow::backUpDatabase()
{
    const QString connection = connectionStringFor(m_settings.workMode, m_settings.serverName, programFolder());
    const QString file = chooseBackupFile(this, QFileDialog::AcceptSave,
                                          withTrailingSlash(programFolder()) + backup::backupFileName(wallTimeNow()));
    if (file.isEmpty())
        return;
    // The message below is reached only if this call returns normally; an exception skips it.
    backUpWithProgress(this, connection, dataModule().database.params, file);
    MessageService::instance().showMessage(
        QStringLiteral("Резервная копия базы %1 записана в файл\n%2").arg(connection, QDir::toNativeSeparators(file)));
}

// Replaces the database in use by a backup, after the user confirms: the
// program's connection is closed for the restore and opened again after it,
// also when the restore failed (the database is then as it was).
void MainWindow::restoreDatabase()
{
    const QString connection = connectionStringFor(m_settings.workMode, m_settings.serverName, programFolder());
    const QString file = chooseBackupFile(this, QFileDialog::AcceptOpen, programFolder());
    if (file.isEmpty() ||
        !MessageService::instance().ask(QStringLiteral("Восстановление базы\n\nВсе данные базы %1 будут заменены "
                                                       "данными копии %2.\nДругие рабочие места должны закрыть программу.\n\n"
                                                       "Восстановить базу из копии?")
                                            .arg(connection, QDir::toNativeSeparators(file))))
        return;
    // Closed only after the confirmation, so a refusal leaves the user's windows open.
    closeAllChildWindows();
    // Held to the end of the function, so no search starts while the database is closed or being
    // reconnected.
    const DriveSearch::Pause pause(*m_driveSearch);
    dataModule().database.close();
    // Used on both the success and the failure path. The upgrade runs only if the connection was
    // made, since it needs an open database.
    const auto reconnect = [&] {
        if (dataModule().connectDatabase(connection))
            upgradeSchema(dataModule());  // a copy made by an earlier release
    };
    try {
        restoreWithProgress(this, file, connection, dataModule().database.params);
    } catch (const Error &) {
        // Reconnects before passing the error on, so the program has its database again by the
        // time the failure is reported.
        reconnect();
        throw;
    }
    reconnect();
    MessageService::instance().showMessage(
        QStringLiteral("База %1 восстановлена из копии\n%2").arg(connection, QDir::toNativeSeparators(file)));
}

void MainWindow::showAllDeliveries()
{
    // -1 takes the place of a recorder number. It cannot be confused with a selected recorder,
    // because that command passes on only numbers above 0.
    openDeliveryBrowser(-1);
}

void MainWindow::showSelectedRecorderDeliveries()
{
    if (RecorderList *list = activeRecorderList())
        if (const int recorder = list->selectedNumber(); recorder > 0)
            openDeliveryBrowser(recorder);
}

void MainWindow::openDeliveryBrowser(int recorder)
{
    closeAllChildWindows();
    // Hidden only after the old windows are closed, since their closing signals show the tiles
    // again.
    hideTileArea();
    auto *browser = new DeliveryBrowser(recorder, *m_source);
    connect(browser, &DeliveryBrowser::closing, this, [this] { showTileArea(); });
    connect(browser, &DeliveryBrowser::printRequested, this, &MainWindow::printDelivery);
    connect(browser, &DeliveryBrowser::exportRequested, this, &MainWindow::exportDeliveryText);
    connect(browser, &DeliveryBrowser::chartRequested, this, &MainWindow::showDeliveryChart);
    QMdiSubWindow *child = m_mdiArea->addSubWindow(browser, Qt::FramelessWindowHint);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
}

void MainWindow::showExcursions()
{
    closeAllChildWindows();
    hideTileArea();
    auto *window = new ExcursionsWindow;
    connect(window, &ExcursionsWindow::closing, this, [this] { showTileArea(); });
    // printDelivery() and showDeliveryChart() throw when the delivery is not found, so both run
    // inside runCommand() here.
    connect(window, &ExcursionsWindow::reportRequested, this, [this](int id) { runCommand([&] { printDelivery(id); }); });
    connect(window, &ExcursionsWindow::chartRequested, this,
            [this](int id) { runCommand([&] { showDeliveryChart(id); }); });
    QMdiSubWindow *child = m_mdiArea->addSubWindow(window, Qt::FramelessWindowHint);
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->showMaximized();
    m_mdiArea->setActiveSubWindow(child);
    // The window is already on screen when its rows are read, the reverse of the recorder list and
    // the journal, which load first.
    window->refresh();
}

// The chart works on the caller's data by reference. That is sound because exec() returns only
// when the window is closed, while the caller's data still exists.
void MainWindow::showChart(chart::ChartData &data)
{
    ChartWindow window(data, this);
    window.exec();
}

void MainWindow::showDeliveryChart(int id)
{
    if (id <= 0)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor back if loading throws or the delivery is not found.
    auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    std::optional<chart::ChartData> data = chart::loadDelivery(dataModule(), id);
    if (!data)
        throw Error(QStringLiteral("Рейс %1 не найден").arg(id));
    // Qt keeps override cursors on a stack, so the guard must be dismissed before the cursor is
    // restored by hand, or it would be popped twice. It is restored early because the chart is
    // modal and would otherwise show the wait cursor until closed.
    restore.dismiss();
    QGuiApplication::restoreOverrideCursor();
    showChart(*data);
}

void MainWindow::showPeriodChart(int recorder, const QDateTime &from, const QDateTime &to)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    // Returns the data itself rather than an optional, so there is no not-found case as with a
    // delivery.
    chart::ChartData data = chart::loadPeriod(dataModule(), recorder, from, to);
    restore.dismiss();
    QGuiApplication::restoreOverrideCursor();
    showChart(data);
}

void MainWindow::selectPeriodOfAnyRecorder()
{
    selectPeriod(-1);
}

// The dialog lives on the stack and its signals are handled while exec() runs, so a chart or
// report requested from it opens before this function returns.
void MainWindow::selectPeriod(int recorder)
{
    PeriodDialog dialog(recorder, this);
    connect(&dialog, &PeriodDialog::chartRequested, this, [this](int r, const QDateTime &from, const QDateTime &to) {
        runCommand([&] { showPeriodChart(r, from, to); });
    });
    connect(&dialog, &PeriodDialog::printRequested, this, [this](int r, const QDateTime &from, const QDateTime &to) {
        runCommand([&] { printPeriod(r, from, to); });
    });
    dialog.exec();
}

void MainWindow::closeProgram()
{
    close();
}

void MainWindow::showWindowHelp()
{
    openHelp(helpPageFor(this));
}

void MainWindow::showHelpContents()
{
    openHelp(HelpWindow::ContentsPage);
}

// The double colon selects the free function; unqualified, the member of the same name would hide
// it.
void MainWindow::editPrintHeader()
{
    ::editPrintHeader(this);
}

void MainWindow::showReport(DeliveryReport &report, int deliveryId)
{
    // The preview fetches further rows in batches through a lambda that refers to the report, so
    // the caller must keep the report alive until exec() returns. Both callers hold it in a local
    // unique_ptr.
    ReportPreview preview(
        report.layout(), [&report] { return report.fetchMore(ReportPreview::kFetchBatch); }, report.texts().documentTitle, this);
    // Text export works by delivery number, so it is offered only for a delivery; a period report
    // passes 0 and goes without it.
    if (deliveryId > 0)
        preview.setTextExport([this, deliveryId] { exportDeliveryText(deliveryId); });
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
}

void MainWindow::printDelivery(int id)
{
    if (id <= 0)
        return;
    std::unique_ptr<DeliveryReport> report = DeliveryReport::forDelivery(dataModule(), id);
    // A null report means no such delivery; it must be caught here, since the next call
    // dereferences it.
    if (!report)
        throw Error(QStringLiteral("Рейс %1 не найден").arg(id));
    showReport(*report, id);
}

void MainWindow::printPeriod(int recorder, const QDateTime &from, const QDateTime &to)
{
    std::unique_ptr<DeliveryReport> report = DeliveryReport::forPeriod(dataModule(), recorder, from, to);
    showReport(*report, 0);
}

void MainWindow::exportDeliveryText(int id)
{
    if (id <= 0)
        return;
    // Read first because the proposed file name is made from the recorder's name, its number and
    // the start time. An unknown number ends the export quietly, whereas printing reports an
    // error.
    const std::optional<DeliveryListing> delivery = readDelivery(dataModule(), id);
    if (!delivery)
        return;
    const QString path =
        askSavePath(this, QStringLiteral("Экспорт"), SavedKind::Text,
                    deliveryDocumentTitle(delivery->recorderName, delivery->recorder, delivery->start));
    if (path.isEmpty())
        return;
    // Set only after the save dialog is closed, so the user chooses the file with the normal
    // cursor; the guard restores it even when the export throws.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    ::exportDeliveryText(dataModule(), id, path);
    MessageService::instance().showMessage(QStringLiteral("Экспорт закончен"));
}
