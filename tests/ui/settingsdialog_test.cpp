// The settings dialog and the settings command.
#include "uitest.h"

#include "db/datamodule.h"
#include "db/schema.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"
#include "ui/settingsdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>

using testsupport::Engine;

namespace {

QLineEdit *edit(const SettingsDialog &d, const char *name)
{
    return uitest::child<QLineEdit>(d, name);
}

// The place in this array is the item number that checkedMode and chooseMode use. It is one less
// than the stored work mode: item 0 is saved as mode 1, item 1 as mode 2.
const char *const kModeRadios[] = {"directModeRadio", "networkModeRadio"};

// The radio item checked: 0 "Прямой", 1 "Сетевой", -1 none.
int checkedMode(const SettingsDialog &d)
{
    for (int i = 0; i < 2; ++i)
        if (uitest::button(d, kModeRadios[i])->isChecked())
            return i;
    return -1;
}

// Clicks the radio as a user would, so the dialog's own click handling runs. The item indexes
// kModeRadios and must be 0 or 1.
void chooseMode(SettingsDialog &d, int item)
{
    uitest::button(d, kModeRadios[item])->click();
}

TEST(SettingsDialog, WorkModesAndTheirRadioItems)
{
    // Mode 0 checks no item and is saved back as 0. The values 3 and 255 show as the network mode
    // and become 2 once confirmed, so a stored value above 2 does not survive a confirmation.
    const struct {
        quint8 mode;
        int checked;   // the radio item shown; -1: none
        quint8 saved;  // the work mode a confirmation stores
    } cases[] = {{0, -1, 0}, {1, 0, 1}, {2, 1, 2}, {3, 1, 2}, {255, 1, 2}};
    for (const auto &c : cases) {
        ProgramSettings s;
        s.workMode = c.mode;
        SettingsDialog d;
        d.setSettings(s);
        EXPECT_EQ(checkedMode(d), c.checked) << int(c.mode);
        EXPECT_EQ(d.settings(s).workMode, c.saved) << int(c.mode);
    }
}

// Goes through the dialog twice from the same starting settings, first cancelled and then
// confirmed, with the same values typed both times. Only the button differs, so it alone decides
// whether they reach the settings.
TEST(SettingsDialog, ConfirmedValuesAsTypedCancelledValuesUnchanged)
{
    // Work mode 0 leaves both radios unchecked at first, so choosing item 1 is a real change, from
    // 0 to 2.
    const ProgramSettings before = [] {
        ProgramSettings s;
        s.workMode = 0;
        s.password = QStringLiteral("stare-hasło");
        return s;
    }();
    for (const bool confirm : {false, true}) {
        ProgramSettings s = before;
        // The answer has to be registered before editProgramSettings is called, because that call
        // returns only when the modal dialog has been closed.
        uitest::whenModal<SettingsDialog>([confirm](SettingsDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Настройки программы"));
            EXPECT_EQ(edit(d, "passwordEdit")->echoMode(), QLineEdit::Password);
            EXPECT_EQ(checkedMode(d), -1);
            chooseMode(d, 1);
            edit(d, "serverEdit")->setText(QStringLiteral("  serwer:/dane/baza.fdb "));
            edit(d, "userEdit")->setText(QStringLiteral(" KIEROWCA "));
            edit(d, "passwordEdit")->setText(QStringLiteral("nowe-hasło"));
            uitest::button(d, confirm ? "okButton" : "cancelButton")->click();
        });
        EXPECT_EQ(editProgramSettings(s), confirm);
        if (!confirm) {
            EXPECT_EQ(s.workMode, before.workMode);
            EXPECT_EQ(s.serverName, before.serverName);
            EXPECT_EQ(s.password, before.password);
            continue;
        }
        EXPECT_EQ(s.workMode, 2);
        EXPECT_EQ(s.serverName, QStringLiteral("  serwer:/dane/baza.fdb "));  // spaces kept
        // The user name loses its outer spaces: " KIEROWCA " is stored as "KIEROWCA". The server
        // text and the password are not trimmed.
        EXPECT_EQ(s.userName, QStringLiteral("KIEROWCA"));
        EXPECT_EQ(s.password, QStringLiteral("nowe-hasło"));
    }
}

// Drives the settings command of a running main window. The test parameter is the database engine,
// and the expected messages, passwords and database paths depend on it.
class SettingsCommand : public uitest::WindowTest {
protected:
    // Runs the settings command, the dialog answered by the action.
    void runCommand(std::function<void(SettingsDialog &)> answer)
    {
        // Registered before the trigger, since trigger() comes back only after the dialog is
        // closed. That is why the tests can check the results right after runCommand.
        uitest::whenModal<SettingsDialog>(std::move(answer));
        window->findChild<QAction *>(QStringLiteral("programSettingsAction"))->trigger();
    }
    // Removes the settings file and opens a transaction, to see what the command writes and whether it reconnects.
    void forgetFileAndOpenATransaction()
    {
        // With the old file gone, a file found after the command can only have been written by it.
        QFile::remove(program->settingsFile());
        // The open transaction marks the present connection. Closing the connection ends it, so an
        // inactive transaction afterwards means a reconnection and an active one means the
        // connection was left alone.
        if (!dataModule().browseTransaction.active())
            dataModule().browseTransaction.start();
    }

};

TEST_P(SettingsCommand, ConfirmWithoutChangesWritesAndReconnects)
{
    forgetFileAndOpenATransaction();
    runCommand([](SettingsDialog &d) { uitest::button(d, "okButton")->click(); });

    const QByteArray ini = testsupport::readFile(program->settingsFile());
    // The line end belongs to the searched text, so the value has to match to its end:
    // "TrybPracy=20" would not pass for "TrybPracy=2".
    EXPECT_TRUE(ini.contains("TrybPracy=2\r\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("NazwaSerwera=" + program->db.connectionString().toUtf8() + "\r\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("Uzytkownik=SYSDBA\r\n")) << ini.constData();
    EXPECT_FALSE(dataModule().browseTransaction.active());  // the connection was closed and opened again
    EXPECT_TRUE(dataModule().database.connected());
    EXPECT_TRUE(program->messages.shown.isEmpty());
}

// Mode, server and button are all used before cancelling, so a value that leaked out of the dialog
// would show: item 0 would turn the work mode from 2 into 1.
TEST_P(SettingsCommand, CancelChangesNothing)
{
    forgetFileAndOpenATransaction();
    runCommand([](SettingsDialog &d) {
        chooseMode(d, 0);
        edit(d, "serverEdit")->setText(QStringLiteral("gdzieś:/indziej.fdb"));
        uitest::button(d, "cancelButton")->click();
    });

    EXPECT_FALSE(QFile::exists(program->settingsFile()));
    EXPECT_TRUE(dataModule().browseTransaction.active());  // still the same connection
    EXPECT_EQ(window->settings().workMode, 2);
    EXPECT_EQ(window->settings().serverName, program->db.connectionString());
}

// Runs the command twice, first with a wrong password and then with the right one, and looks for
// both in the file at the end.
TEST_P(SettingsCommand, ThePasswordReachesTheConnectionButNeverTheFile)
{
    const QString password = testsupport::passwordFor(GetParam());

    // A wrong password: the connection's message (the embedded engine takes any).
    runCommand([](SettingsDialog &d) {
        // The spaces around the name must be gone by the time the file is written, or the check
        // for "Uzytkownik=SYSDBA" below fails.
        edit(d, "userEdit")->setText(QStringLiteral(" SYSDBA "));
        edit(d, "passwordEdit")->setText(QStringLiteral("złe-hasło-123"));
        uitest::button(d, "okButton")->click();
    });
    EXPECT_EQ(program->messages.shown.size(), GetParam() == Engine::Server ? 1 : 0);
    EXPECT_EQ(window->settings().password, QStringLiteral("złe-hasło-123"));  // kept for this run only

    // The second dialog opens with the password of the first one, so the user can correct it after
    // a refused connection.
    runCommand([&](SettingsDialog &d) {
        EXPECT_EQ(edit(d, "passwordEdit")->text(), QStringLiteral("złe-hasło-123"));
        edit(d, "passwordEdit")->setText(password);
        uitest::button(d, "okButton")->click();
    });
    EXPECT_TRUE(dataModule().database.connected());

    const QByteArray ini = testsupport::readFile(program->settingsFile());
    EXPECT_TRUE(ini.contains("Uzytkownik=SYSDBA\r\n")) << ini.constData();
    // The digits at the end of the wrong password are plain ASCII, so this search does not depend
    // on how the file would encode the Polish letters before them.
    EXPECT_FALSE(ini.contains("123")) << ini.constData();
    // An empty byte array is contained in every other one, so without this condition the check
    // would fail for an engine that has no password.
    if (!password.isEmpty()) {
        EXPECT_FALSE(ini.contains(password.toUtf8())) << ini.constData();
    }
}

// Applies to all TEST_P bodies of this fixture, those further down included, since GoogleTest
// combines tests and parameters only when the run starts.
INSTANTIATE_ON_EACH_ENGINE(SettingsCommand);

// "Создать базу на сервере" makes the database typed in the dialog, with the
// typed user and password, and a second click finds it there.
TEST_P(SettingsCommand, CreateDatabaseMakesTheTypedDatabaseOnce)
{
    // A random name keeps the first click from meeting a database left by another run, which would
    // bring the "уже существует" message too early.
    const QString name = QStringLiteral("made-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    // On the server the text is host, colon and a path as the server sees it. The embedded engine
    // takes a plain file path in the program's own folder.
    const QString typed = GetParam() == Engine::Server
                              ? qEnvironmentVariable("KRIOTRAKR_TEST_SERVER") + QLatin1Char(':') +
                                    qEnvironmentVariable("KRIOTRAKR_TEST_SERVER_DATA") + QLatin1Char('/') + name
                              : program->folder.filePath(name);
    runCommand([&](SettingsDialog &d) {
        edit(d, "serverEdit")->setText(typed);
        edit(d, "passwordEdit")->setText(testsupport::passwordFor(GetParam()));
        auto *create = d.findChild<QPushButton *>(QStringLiteral("createDatabaseButton"));
        ASSERT_NE(create, nullptr);
        EXPECT_EQ(create->text(), QStringLiteral("Создать базу на сервере"));
        create->click();
        create->click();
        // Cancelling shows that the button creates the database by itself, without the settings
        // being confirmed.
        uitest::button(d, "cancelButton")->click();
    });
    // An assertion rather than an expectation, because the next lines index both messages.
    ASSERT_EQ(program->messages.shown.size(), 2) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(program->messages.shown[0], QStringLiteral("База %1 создана").arg(typed));
    EXPECT_EQ(program->messages.shown[1], QStringLiteral("База %1 уже существует, её данные не изменены").arg(typed));

    // A connection of its own, apart from the main window's, proves that the new database can be
    // opened with the typed password.
    DataModule made;
    made.setCredentials(QStringLiteral("SYSDBA"), testsupport::passwordFor(GetParam()));
    made.connect(typed);
    EXPECT_TRUE(upgradeSchema(made).isEmpty());  // made with the base tables and upgraded
    // On the server the file lies outside the test's own folder, so it has to be dropped
    // explicitly.
    made.database.drop();
}

// A server that refuses gives its reason.
TEST_P(SettingsCommand, CreateDatabaseSaysWhyItCannot)
{
    // Both paths lead into a folder that does not exist, so either engine has to fail.
    const QString typed = GetParam() == Engine::Server
                              ? qEnvironmentVariable("KRIOTRAKR_TEST_SERVER") + QStringLiteral(":/no-such-folder/x.fdb")
                              : program->folder.filePath(QStringLiteral("no-such-folder/x.fdb"));
    runCommand([&](SettingsDialog &d) {
        edit(d, "serverEdit")->setText(typed);
        edit(d, "passwordEdit")->setText(testsupport::passwordFor(GetParam()));
        d.findChild<QPushButton *>(QStringLiteral("createDatabaseButton"))->click();
        uitest::button(d, "cancelButton")->click();
    });
    ASSERT_EQ(program->messages.shown.size(), 1);
    // Only the part before the line break is compared. The reason after it depends on the engine.
    EXPECT_TRUE(program->messages.shown[0].startsWith(QStringLiteral("Не удалось создать базу %1:\n").arg(typed)))
        << program->messages.shown[0].toStdString();
}

} // namespace
