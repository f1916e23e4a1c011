#pragma once
// Helpers of the window tests: an offscreen application, waits on a condition,
// the program folder and database of one test, the main window started on it,
// and modal dialogs answered from the event loop.
#include "core/messages.h"
#include "support/testdb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

class MainWindow;

namespace uitest {

// What the user is told when no recorder is connected.
inline const QString kConnectRecorder = QStringLiteral("Подключите регистратор KRIOTRAK к порту USB");

// Processes events until the condition holds or the time is up; its final value.
bool waitUntil(const std::function<bool()> &condition, int ms = 10000);
// Processes the events waiting now, deferred deletions included.
void processEvents();

// The named child; a test failure when there is none.
template <typename T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// A window's or dialog's button, found by its object name.
inline QAbstractButton *button(const QObject &parent, const char *name)
{
    return child<QAbstractButton>(parent, name);
}

// Answers the next modal dialog of type T once it runs (looking for it for
// about 10 s): the action gets it and usually clicks one of its buttons.
template <typename T>
void whenModal(std::function<void(T &)> action, int tries = 1000)
{
    QTimer::singleShot(10, [action = std::move(action), tries]() mutable {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            action(*dialog);
        else if (tries > 0)
            whenModal<T>(std::move(action), tries - 1);
    });
}

// Chooses `file` in one of Qt's own file dialogs. The dialog's focus is cleared
// first: the dialog keeps what was typed into its file name field over a file
// selected while that field has the focus, which it takes once the dialog is
// active, sooner or later after the dialog opens.
inline void selectFileIn(QFileDialog &dialog, const QString &file)
{
    if (QWidget *focused = dialog.focusWidget())
        focused->clearFocus();
    dialog.selectFile(file);
}

// A program folder whose settings reach a test database (network mode, the
// database's connection string, the password in KRIOTRAKR_PASSWORD), the
// message service recording, and the main window started on it.
class Program {
public:
    explicit Program(testsupport::Engine engine,
                     testsupport::TestDatabase::Content content = testsupport::TestDatabase::Upgraded);
    ~Program();

    // Writes the settings file of the program folder.
    void writeSettings(const QByteArray &ini) const;
    QString settingsFile() const;
    // Creates the main window, shows it and waits for the end of its start-up.
    MainWindow &start();

    testsupport::Engine engine;
    testsupport::TestDatabase db;
    QTemporaryDir folder;
    RecordingMessages messages;
    std::unique_ptr<MainWindow> window;
};

// A test on each engine with the main window started on a test database of its own.
class WindowTest : public testsupport::EngineTest {
protected:
    void SetUp() override;
    void TearDown() override { program.reset(); }

    std::unique_ptr<Program> program;
    MainWindow *window = nullptr;
};

} // namespace uitest
