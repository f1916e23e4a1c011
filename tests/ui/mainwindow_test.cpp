// Start-up of the main window on a working database and on none, its caption,
// its commands, and the error handler.
#include "uitest.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "support/testsupport.h"
#include "ui/drivesearch.h"
#include "ui/errorhandler.h"
#include "ui/mainwindow.h"
#include "ui/settingsdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using testsupport::TestDatabase;
using uitest::Program;

namespace {

using uitest::child;

// A command's button or menu entry.
struct CommandControl {
    const char *name;
    const char *text;
    bool enabled;
};

bool timerActive(const QWidget &w, const char *name)
{
    return child<QTimer>(w, name)->isActive();
}

// True when the schema of the program's database is up to date (an upgrade
// finds nothing to do; one that does, leaves it up to date).
bool upToDate()
{
    return upgradeSchema(dataModule()).isEmpty();
}

QStringList backupsIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("KRIOTRAKR-????????-??????.fbk")}, QDir::Files);
}

QString upgradeErrorWithoutConnection()
{
    DataModule unconnected;
    return testsupport::errorText([&] { upgradeSchema(unconnected); });
}

TEST(Caption, versionText)
{
    const struct {
        int major, minor;
        const char *text;
    } cases[] = {{6, 9, "v6.09"}, {10, 12, "v10.12"}, {1, 2, "v1.02"}, {1, 100, "v1.100"}, {0, 0, "v0.00"}};
    for (const auto &c : cases)
        EXPECT_EQ(versionText(c.major, c.minor), QString::fromLatin1(c.text)) << c.major << "." << c.minor;
}

TEST(ErrorHandler, AnErrorEscapingACommandIsShownAndTheProgramGoesOn)
{
    RecordingMessages messages;
    MessageService::install(&messages);
    EXPECT_FALSE(runCommand([] { throw Error(QStringLiteral("Nie można otworzyć pliku – файл занят")); }));
    EXPECT_TRUE(runCommand([] {}));
    MessageService::install(nullptr);
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("Nie można otworzyć pliku – файл занят")});
}

class StartUp : public testsupport::EngineTest {};

TEST_P(StartUp, WorkingDatabaseIsUpgradedTheWindowMaximisedAndTheDriveSearchScheduled)
{
    Program program(GetParam(), TestDatabase::BaseTables);
    program.messages.answer = false;  // the upgrade of a shared database without a backup
    MainWindow &w = program.start();

    EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.shown.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(program.messages.asked.size(), 1);
    EXPECT_TRUE(program.messages.asked[0].startsWith(QStringLiteral("Обновление структуры базы\n")));
    EXPECT_TRUE(program.messages.asked[0].contains(program.db.connectionString())) << program.messages.asked[0].toStdString();
    EXPECT_TRUE(backupsIn(program.folder.path()).isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Termavia KT ") +
                                   versionText(KRIOTRAKR_VERSION_MAJOR, KRIOTRAKR_VERSION_MINOR));
    EXPECT_TRUE(dataModule().database.connected());
    EXPECT_TRUE(upToDate());
    EXPECT_TRUE(w.driveSearch().scheduled());
    EXPECT_EQ(w.driveSearch().interval(), 4000);
    EXPECT_TRUE(w.driveSearch().idle());
    EXPECT_TRUE(uitest::waitUntil([&] { return w.isMaximized(); }));
    EXPECT_FALSE(timerActive(w, "maximiseTimer"));  // maximises once

    // Commands without a handler are off; the context buttons wait for the list.
    const CommandControl buttons[] = {
        {"addRecorderButton", "Добавь регистратор", true},     {"recorderListButton", "Список регистраторов", true},
        {"recorderSetupButton", "Настройка параметров", true}, {"readOutButton", "Считывание регистрации", true},
        {"deliveryListButton", "Список рейсов", true},         {"reviewButton", "Обзор регистрации", true},
        {"reportSetupButton", "Настройка отчета", true},
    };
    int top = -1;
    for (const CommandControl &c : buttons) {
        const QAbstractButton *b = child<QAbstractButton>(w, c.name);
        EXPECT_EQ(b->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(b->isEnabled(), c.enabled) << c.name;
        EXPECT_GT(b->y(), top) << c.name;  // in this order, top down
        top = b->y();
    }
    const CommandControl actions[] = {
        {"importFileAction", "Импорт файла...", true},
        {"closeAction", "Закрой", true},
        {"reportConfigurationAction", "Конфигурация рапорта", true},
        {"programSettingsAction", "Настройки программы", true},
        {"eventJournalAction", "Журнал событий", true},
    };
    for (const CommandControl &a : actions) {
        EXPECT_EQ(child<QAction>(w, a.name)->text(), QString::fromUtf8(a.text));
        EXPECT_EQ(child<QAction>(w, a.name)->isEnabled(), a.enabled) << a.name;
    }
    for (const char *name : {"editRecorderButton", "deleteRecorderButton", "recorderDeliveriesButton"}) {
        EXPECT_FALSE(child<QToolButton>(w, name)->isVisible()) << name;
        EXPECT_FALSE(child<QToolButton>(w, name)->isEnabled()) << name;
    }
}

TEST_P(StartUp, NoDatabaseShowsTwoMessagesSchedulesNothingAndTheSettingsCommandReconnects)
{
    Program program(GetParam(), TestDatabase::BaseTables);
    const QString missing = program.db.connectionString() + QStringLiteral(".missing");
    program.writeSettings("[Parametry]\r\nTrybPracy=2\r\nNazwaSerwera=" + missing.toUtf8() + "\r\n");
    MainWindow &w = program.start();

    // The connection's message ("<date and time> : <error>"), then the upgrade's error.
    ASSERT_EQ(program.messages.shown.size(), 2) << program.messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(program.messages.shown[0].contains(QStringLiteral(" : "))) << program.messages.shown[0].toStdString();
    EXPECT_EQ(program.messages.shown[1], upgradeErrorWithoutConnection());
    EXPECT_FALSE(dataModule().database.connected());
    EXPECT_FALSE(timerActive(w, "maximiseTimer"));
    EXPECT_FALSE(w.driveSearch().scheduled());
    EXPECT_FALSE(w.isMaximized());

    // A command that needs the database fails with its error, and the program goes on.
    program.messages.shown.clear();
    child<QAbstractButton>(w, "recorderListButton")->click();
    EXPECT_EQ(program.messages.shown.size(), 1);
    EXPECT_TRUE(child<QScrollArea>(w, "tileArea")->isVisible());
    EXPECT_TRUE(w.findChild<QMdiArea *>()->subWindowList().isEmpty());

    // The settings command points the program at a working database; no upgrade runs.
    program.messages.shown.clear();
    uitest::whenModal<SettingsDialog>([&](SettingsDialog &d) {
        uitest::child<QLineEdit>(d, "serverEdit")->setText(program.db.connectionString());
        uitest::child<QLineEdit>(d, "passwordEdit")->setText(testsupport::passwordFor(GetParam()));
        uitest::button(d, "okButton")->click();
    });
    child<QAction>(w, "programSettingsAction")->trigger();
    EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dataModule().database.connected());
    EXPECT_FALSE(upToDate());  // the reconnection did not upgrade
    EXPECT_TRUE(testsupport::readFile(program.settingsFile()).contains("NazwaSerwera=" + program.db.connectionString().toUtf8()));
}

// The administrator asked about a shared database's upgrade takes the backup
// offered: it lands in the program folder, also from a server; an up-to-date
// database asks nothing and makes none.
TEST_P(StartUp, ASharedDatabaseIsBackedUpBeforeItsUpgradeWhenTheAdministratorSaysSo)
{
    {
        Program program(GetParam(), TestDatabase::BaseTables);
        program.start();
        EXPECT_EQ(program.messages.asked.size(), 1);
        const QStringList backups = backupsIn(program.folder.path());
        ASSERT_EQ(backups.size(), 1);
        ASSERT_EQ(program.messages.shown.size(), 1) << program.messages.shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(program.messages.shown[0].contains(program.folder.filePath(backups[0])))
            << program.messages.shown[0].toStdString();
        EXPECT_TRUE(upToDate());
    }
    Program upToDateProgram(GetParam());
    upToDateProgram.start();
    EXPECT_TRUE(upToDateProgram.messages.asked.isEmpty());
    EXPECT_TRUE(upToDateProgram.messages.shown.isEmpty());
    EXPECT_TRUE(backupsIn(upToDateProgram.folder.path()).isEmpty());
}

INSTANTIATE_ON_EACH_ENGINE(StartUp);

class BackupCommands : public uitest::WindowTest {
protected:
    // Runs a command of the settings menu, its file dialog answered with the file.
    void runWithFile(const char *action, const QString &file)
    {
        uitest::whenModal<QFileDialog>([&](QFileDialog &d) {
            uitest::selectFileIn(d, file);
            QMetaObject::invokeMethod(&d, "accept");
        });
        child<QAction>(*window, action)->trigger();
    }
};

// The settings menu backs the database in use up to a file and, after a
// question, replaces it by that copy; the program works on after each.
TEST_P(BackupCommands, BackUpAndRestoreTheDatabaseInUse)
{
    auto *menu = child<QMenu>(*window, "settingsMenu");
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Настройки программы"), QStringLiteral("Журнал событий"),
                                  QStringLiteral("Резервная копия базы…"), QStringLiteral("Восстановить из копии…")}));

    program->db.exec({QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (1, 'до копии')")});
    const QString file = program->folder.filePath(QStringLiteral("copy.fbk"));
    runWithFile("backupAction", file);
    ASSERT_EQ(program->messages.shown.size(), 1);
    EXPECT_TRUE(program->messages.shown[0].contains(file)) << program->messages.shown[0].toStdString();
    EXPECT_TRUE(QFile::exists(file));

    program->db.exec({QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (2, 'после копии')")});
    runWithFile("restoreAction", file);
    ASSERT_EQ(program->messages.asked.size(), 1);
    EXPECT_TRUE(program->messages.asked[0].contains(file));
    ASSERT_EQ(program->messages.shown.size(), 2) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(program->messages.shown[1].contains(QStringLiteral("восстановлена")));
    EXPECT_TRUE(dataModule().database.connected());
    dataModule().database.close();
    EXPECT_EQ(program->db.countRows(QStringLiteral("select * from REJESTRATORY")), 1);

    // A file that is no backup leaves the database as it was, and the program connected.
    const QString broken = program->folder.filePath(QStringLiteral("broken.fbk"));
    testsupport::writeFile(broken, QByteArray(5000, 'x'));
    dataModule().connect(program->db.connectionString());
    runWithFile("restoreAction", broken);
    ASSERT_EQ(program->messages.shown.size(), 3);
    EXPECT_TRUE(dataModule().database.connected());
    dataModule().database.close();
    EXPECT_EQ(program->db.countRows(QStringLiteral("select * from REJESTRATORY")), 1);
}

INSTANTIATE_ON_EACH_ENGINE(BackupCommands);

// Direct mode backs an existing database up before its upgrade without asking,
// and says where.
TEST(StartUpDirectMode, AnOutdatedDatabaseIsBackedUpBeforeItsUpgrade)
{
    QTemporaryDir folder;
    setProgramFolder(folder.path());
    {
        fb::Database made;
        connection::create(made, folder.filePath(QStringLiteral("KRIOTRAKR.GDB")));  // the base tables only
    }
    qputenv("KRIOTRAKR_PASSWORD", testsupport::serverPassword().toUtf8());
    RecordingMessages messages;
    MessageService::install(&messages);
    {
        MainWindow w;
        w.show();
        EXPECT_TRUE(uitest::waitUntil([&] { return w.driveSearch().scheduled(); }));
        EXPECT_TRUE(messages.asked.isEmpty());
        const QStringList backups = backupsIn(folder.path());
        ASSERT_EQ(backups.size(), 1);
        ASSERT_EQ(messages.shown.size(), 1) << messages.shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(messages.shown[0].contains(folder.filePath(backups[0]))) << messages.shown[0].toStdString();
        EXPECT_TRUE(upToDate());
        dataModule().database.close();
    }
    MessageService::install(nullptr);
    qunsetenv("KRIOTRAKR_PASSWORD");
}

TEST(StartUpDirectMode, AMissingDatabaseFileIsCreatedAndUpgraded)
{
    QTemporaryDir folder;
    setProgramFolder(folder.path());
    // A local server may answer "localhost:" first: it needs the password.
    qputenv("KRIOTRAKR_PASSWORD", testsupport::serverPassword().toUtf8());
    RecordingMessages messages;
    MessageService::install(&messages);
    {
        MainWindow w;
        w.show();
        EXPECT_TRUE(uitest::waitUntil([&] { return w.driveSearch().scheduled(); }));
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("KRIOTRAKR.GDB"))));
        EXPECT_TRUE(upToDate());
        EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("kriotrakR.ini"))));  // reading creates nothing
        if (dataModule().database.connected())
            dataModule().database.drop();
    }
    MessageService::install(nullptr);
    qunsetenv("KRIOTRAKR_PASSWORD");
}

} // namespace
