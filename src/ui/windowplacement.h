#pragma once
// Where windows open, and how a child window closes.
class QWidget;

// Moves a window to the centre of the primary screen's free area, its top
// left corner kept inside that area when the window is larger.
void centreOnScreen(QWidget *window);

// Closes the child window of the multi-document area that holds `window`, and
// with it `window`; a window standing alone closes itself.
void closeChildWindow(QWidget *window);
