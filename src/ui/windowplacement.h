#pragma once
// Where windows open.
class QWidget;

// Moves a window to the centre of the primary screen's free area, its top
// left corner kept inside that area when the window is larger.
void centreOnScreen(QWidget *window);
