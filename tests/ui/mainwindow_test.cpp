// Start-up of the main window on a working database and on none, its caption,
// its commands, and the error handler.
#include "uitest.h"

#include "db/schema.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "support/testsupport.h"
#include "ui/errorhandler.h"
#include "ui/mainwindow.h"
#include "ui/settingsdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using testsupport::Engine;
using testsupport::TestDatabase;
using uitest::Program;

namespace {

template <typename T>
T *child(const QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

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

QString upgradeErrorWithoutConnection()
{
    DataModule unconnected;
    try {
        upgradeSchema(unconnected);
    } catch (const Error &e) {
        return e.text();
    }
    return QString();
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

class StartUp : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { SKIP_WITHOUT_SERVER(GetParam()); }
};

TEST_P(StartUp, WorkingDatabaseIsUpgradedAndTheTimersRun)
{
    Program program(GetParam(), TestDatabase::BaseTables);
    MainWindow &w = program.start();

    EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Termavia KT ") +
                                   versionText(KRIOTRAKR_VERSION_MAJOR, KRIOTRAKR_VERSION_MINOR));
    EXPECT_TRUE(dataModule().database.connected());
    EXPECT_TRUE(upToDate());
    EXPECT_TRUE(timerActive(w, "Timerwyszukiwanie"));
    EXPECT_EQ(child<QTimer>(w, "Timerwyszukiwanie")->interval(), 4000);
    EXPECT_TRUE(uitest::waitUntil([&] { return w.isMaximized(); }, 2000));
    EXPECT_FALSE(timerActive(w, "Timer1"));  // maximises once

    // The search timer goes on while idle, and its search never overlaps a read-out.
    EXPECT_TRUE(w.idle());
    EXPECT_FALSE(w.searchRunning());

    // Commands whose windows come later are off; the context buttons wait for the list.
    for (const char *name : {"ImageButton5", "ImageButton6", "ImageButton7"})
        EXPECT_FALSE(child<QAbstractButton>(w, name)->isEnabled()) << name;
    for (const char *name : {"ImageButton1", "ImageButton2", "ImageButton3", "ImageButton4"})
        EXPECT_TRUE(child<QAbstractButton>(w, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QAction>(w, "Konfiguracjaraportw1")->isEnabled());
    for (const char *name : {"ibEdit", "ibusun", "ibDostawy"}) {
        EXPECT_FALSE(child<QToolButton>(w, name)->isVisible()) << name;
        EXPECT_FALSE(child<QToolButton>(w, name)->isEnabled()) << name;
    }
}

TEST_P(StartUp, NoDatabaseShowsTwoMessagesStartsNoTimerAndTheSettingsCommandReconnects)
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
    uitest::pump(300);
    EXPECT_FALSE(timerActive(w, "Timer1"));
    EXPECT_FALSE(timerActive(w, "Timerwyszukiwanie"));
    EXPECT_FALSE(w.isMaximized());

    // A command that needs the database fails with its error, and the program goes on.
    program.messages.shown.clear();
    child<QAbstractButton>(w, "ImageButton2")->click();
    EXPECT_EQ(program.messages.shown.size(), 1);
    EXPECT_TRUE(child<QScrollArea>(w, "ScrollBox1")->isVisible());
    EXPECT_TRUE(w.findChild<QMdiArea *>()->subWindowList().isEmpty());

    // The settings command points the program at a working database; no upgrade runs.
    program.messages.shown.clear();
    uitest::whenModal<SettingsDialog>([&](SettingsDialog &d) {
        d.Edit1->setText(program.db.connectionString());
        d.editPassword->setText(uitest::passwordOf(GetParam()));
        d.Button1->click();
    });
    child<QAction>(w, "Ustawieniaprogramu1")->trigger();
    EXPECT_TRUE(program.messages.shown.isEmpty()) << program.messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dataModule().database.connected());
    EXPECT_FALSE(upToDate());  // the reconnection did not upgrade
    EXPECT_TRUE(testsupport::readFile(program.settingsFile()).contains("NazwaSerwera=" + program.db.connectionString().toUtf8()));
}

INSTANTIATE_TEST_SUITE_P(Engines, StartUp, testing::Values(Engine::Embedded, Engine::Server), testsupport::engineName);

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
        EXPECT_TRUE(uitest::waitUntil([&] { return child<QTimer>(w, "Timerwyszukiwanie")->isActive(); }));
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
