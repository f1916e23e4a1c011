#pragma once
// The pictures of the windows: SVG drawings in the resources, ":/pictures/NAME.svg".
// Icons are drawn in white and tinted to the colour a state needs.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;
class QToolButton;
class QWidget;

// Draws the picture stretched over the target rectangle.
void paintPicture(QPainter &painter, const QString &name, const QRectF &target);

// The picture rendered at a size (device-independent pixels), every drawn pixel
// in the tint colour when one is given.
QPixmap picturePixmap(const QString &name, QSize size, qreal devicePixelRatio, const QColor &tint = QColor());

// An icon of the picture for tool buttons: the tint for the normal state, a
// dimmed tint for the disabled state.
QIcon pictureIcon(const QString &name, QSize size, const QColor &tint = QColor());

// A tool button showing the picture as its icon (iconSize square, tinted when
// a tint is given), with the object name and a pointing-hand cursor.
QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &picture, int iconSize,
                           const QColor &tint = QColor());

// The picture button of a dialog's button row: an untinted icon of 26 on a 42 x 36 button.
QToolButton *dialogPictureButton(QWidget *parent, const QString &name, const QString &picture);

// The tile area's colour, RGB (184, 201, 196).
inline const QColor kTileAreaColour(184, 201, 196);
