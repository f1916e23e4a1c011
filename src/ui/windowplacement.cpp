#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QPoint topLeft = free.center() - window->rect().center();
    window->move(qMax(free.left(), topLeft.x()), qMax(free.top(), topLeft.y()));
}
