/*
 * Draws SVG pictures from the resources, either straight onto a painter or into pixmaps, icons and
 * tool buttons. One cache of loaded drawings serves them all. Buttons are built in layers:
 * dialogPictureButton fixes the sizes for pictureButton, which takes its icon from pictureIcon,
 * which renders through picturePixmap at two pixel densities.
 */
#include "ui/pictures.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>

#include <memory>

namespace {

QSvgRenderer &renderer(const QString &name)
{
    static QHash<QString, std::shared_ptr<QSvgRenderer>> cache;
    // The renderer sits on the heap, so the reference handed out stays valid when the hash grows
    // for another name.
    std::shared_ptr<QSvgRenderer> &r = cache[name];
    if (!r)
        r = std::make_shared<QSvgRenderer>(QStringLiteral(":/pictures/%1.svg").arg(name));
    return *r;
}

} // namespace

void paintPicture(QPainter &painter, const QString &name, const QRectF &target)
{
    renderer(name).render(&painter, target);
}

QPixmap picturePixmap(const QString &name, QSize size, qreal devicePixelRatio, const QColor &tint)
{
    // At size 26 x 26 and ratio 2 this makes 52 x 52 real pixels, while the painter goes on
    // counting in 26 x 26.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer(name).render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    if (tint.isValid()) {
        // SourceIn keeps the alpha already drawn and replaces the colour, so the fill leaves the
        // transparent background clear.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), tint);
    }
    return pixmap;
}

QIcon pictureIcon(const QString &name, QSize size, const QColor &tint)
{
    QIcon icon;
    for (const qreal dpr : {1.0, 2.0}) {
        const QPixmap normal = picturePixmap(name, size, dpr, tint);
        icon.addPixmap(normal, QIcon::Normal);
        QPixmap dimmed(normal.size());
        dimmed.setDevicePixelRatio(dpr);
        dimmed.fill(Qt::transparent);
        QPainter p(&dimmed);
        p.setOpacity(0.35);
        p.drawPixmap(0, 0, normal);
        icon.addPixmap(dimmed, QIcon::Disabled);
    }
    return icon;
}

QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &picture, int iconSize,
                           const QColor &tint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(pictureIcon(picture, {iconSize, iconSize}, tint));
    b->setIconSize({iconSize, iconSize});
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QToolButton *dialogPictureButton(QWidget *parent, const QString &name, const QString &picture)
{
    QToolButton *b = pictureButton(parent, name, picture, 26);
    b->setFixedSize(42, 36);
    return b;
}
