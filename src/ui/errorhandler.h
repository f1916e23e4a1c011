#pragma once
// The program's one error handler. A database or file error that escapes a
// command is shown in a message box (through the message service) and the
// program returns to the event loop; it never ends on such an error.
//
// Every command slot runs through commandSlot() (or runCommand()); the application
// object catches whatever still escapes an event handler as a last resort.
#include <QApplication>

#include <exception>
#include <functional>

// Shows the error's text through the message service.
void showError(const std::exception &error);

// Runs a command; an error escaping it is shown. False when one did.
bool runCommand(const std::function<void()> &command);

// A slot that runs the callable as a command: connect(button, &QAbstractButton::clicked, this, commandSlot([this] { ... })).
template <typename F>
auto commandSlot(F command)
{
    return [command = std::move(command)]() { runCommand(command); };
}

class KriotrakrApplication : public QApplication {
public:
    KriotrakrApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};
