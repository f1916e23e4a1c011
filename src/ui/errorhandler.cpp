#include "ui/errorhandler.h"

#include "core/messages.h"

void ShowError(const std::exception &error)
{
    MessageService::instance().showMessage(QString::fromUtf8(error.what()));
}

bool RunCommand(const std::function<void()> &command)
{
    try {
        command();
        return true;
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
}

bool KriotrakrApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    RunCommand([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
