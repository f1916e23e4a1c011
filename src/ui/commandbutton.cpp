/*
 * Draws a picture button with a normal and a highlighted face. Pointer and press state go through
 * highlighted(), from which paintEvent picks the face and, for an enabled button, the colours of
 * icon and label.
 */
#include "ui/commandbutton.h"

#include "ui/pictures.h"

#include <QPainter>

namespace {
const QColor kIconNormal(0x9f, 0xc6, 0xe6);
const QColor kTextNormal(0xe4, 0xec, 0xf3);
const QColor kDisabled(0x6b, 0x7d, 0x8f);
constexpr int kIconSize = 22;
constexpr int kIconLeft = 15;
constexpr int kTextLeft = 48;
} // namespace

CommandButton::CommandButton(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent), m_icon(icon)
{
    setText(label);
    setFixedSize(Width, Height);
    setAttribute(Qt::WA_Hover);  // repaint when the pointer enters and leaves
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);  // picture buttons, reached with the pointer
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
}

bool CommandButton::highlighted() const
{
    // A disabled button keeps the normal face even under the pointer; paintEvent then greys its
    // icon and label.
    return isEnabled() && (underMouse() || isDown());
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool blue = highlighted();
    paintPicture(p, blue ? QStringLiteral("button-highlighted") : QStringLiteral("button-normal"), rect());

    const QColor iconColour = !isEnabled() ? kDisabled : blue ? QColor(Qt::white) : kIconNormal;
    const QColor textColour = !isEnabled() ? kDisabled : blue ? QColor(Qt::white) : kTextNormal;
    const QPixmap icon = picturePixmap(m_icon, {kIconSize, kIconSize}, devicePixelRatioF(), iconColour);
    // (39 - 22) / 2 in whole numbers leaves 8 pixels above the icon and 9 below.
    p.drawPixmap(kIconLeft, (height() - kIconSize) / 2, icon);

    p.setPen(textColour);
    // The label has 247 - 48 - 8 = 191 pixels and does not wrap.
    p.drawText(QRect(kTextLeft, 0, width() - kTextLeft - 8, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
