#pragma once
// The pictures of the windows: SVG drawings in the resources, ":/pictures/NAME.svg".
// Icons are drawn in white and tinted to the colour a state needs.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// Draws the picture stretched over the target rectangle.
void paintPicture(QPainter &painter, const QString &name, const QRectF &target);

// The picture rendered at a size (device-independent pixels), every drawn pixel
// in the tint colour when one is given.
QPixmap picturePixmap(const QString &name, QSize size, qreal devicePixelRatio, const QColor &tint = QColor());

// An icon of the picture for tool buttons: the tint for the normal state, a
// dimmed tint for the disabled state.
QIcon pictureIcon(const QString &name, QSize size, const QColor &tint = QColor());

// The tile area's colour, RGB (184, 201, 196).
inline const QColor kTileAreaColour(184, 201, 196);
