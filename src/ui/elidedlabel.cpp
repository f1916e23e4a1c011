#include "ui/elidedlabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

QString elidedText(const QFont &font, const QString &text, int width)
{
    // Qt cuts between graphemes, never inside a letter and its accent.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(width, 0));
}

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) {}

void ElidedLabel::setFullText(const QString &text)
{
    m_fullText = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // As narrow as a layout likes: the text gives way instead.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

void ElidedLabel::elide()
{
    const QString shown = elidedText(font(), m_fullText, contentsRect().width());
    setText(shown);
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}
