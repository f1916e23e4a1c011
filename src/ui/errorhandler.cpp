/*
 * Turns escaping exceptions into messages: notify() sends each event through runCommand(), which
 * catches std::exception and its subclasses, so an event whose handler throws counts as unhandled.
 */
#include "ui/errorhandler.h"

#include "core/messages.h"

void showError(const std::exception &error)
{
    MessageService::instance().showMessage(QString::fromUtf8(error.what()));
}

bool runCommand(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        showError(e);
        return false;
    }
}

bool KriotrakrApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
