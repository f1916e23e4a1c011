/*
 * Places a window by the primary screen's geometry, and closes one through its sub-window frame
 * where it has one.
 */
#include "ui/windowplacement.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    const QPoint topLeft = free.center() - window->rect().center();
    // With 1000 pixels free, a 1200-wide window would start about 100 left of the area.
    window->move(qMax(free.left(), topLeft.x()), qMax(free.top(), topLeft.y()));
}

void closeChildWindow(QWidget *window)
{
    if (auto *child = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        child->close();
    else
        window->close();
}
