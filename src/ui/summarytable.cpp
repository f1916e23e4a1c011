/*
 * Paints a small text table with its own column layout. setTable stores the texts and has
 * measure() work out the column edges, which paintEvent then uses without measuring the columns
 * again. The edges depend on the font as well as the texts, so a font change measures anew.
 * Whatever changes either of them must call measure() before the next paint.
 */
#include "ui/summarytable.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kPadding = 1;      // pixels above, below and on each side of a cell's text
constexpr double kSmall = 0.8;   // the small print's size against the table's

} // namespace

SummaryTable::SummaryTable(QWidget *parent) : QWidget(parent) {}

QFont SummaryTable::boldFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

QFont SummaryTable::smallFont() const
{
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * kSmall);
    return f;
}

void SummaryTable::setTable(const QStringList &header, const QList<QStringList> &rows, const QStringList &lines,
                            const QString &smallLine)
{
    m_header = header;
    m_rows = rows;
    m_lines = lines;
    // A null QString compares equal to an empty one, so this removes every empty line.
    m_lines.removeAll(QString());
    m_smallLine = smallLine;
    measure();
    update();
}

QString SummaryTable::text() const
{
    QStringList all{m_header.join(QLatin1Char('\t'))};
    for (const QStringList &row : m_rows)
        all << row.join(QLatin1Char('\t'));
    all << m_lines << m_smallLine;
    return all.join(QLatin1Char('\n'));
}

// A column is as wide as its widest text, header or figure; past the first, a
// space before each text keeps the figures apart.
void SummaryTable::measure()
{
    const QFontMetrics plain(font());
    const QFontMetrics bold(boldFont());
    // Holds one entry more than there are columns, so column c always ends at entry c + 1. Texts
    // 30 and 20 pixels wide give the edges 0, 32 and 54.
    m_columnLeft.assign(size_t(m_header.size()) + 1, 0);
    for (qsizetype c = 0; c < m_header.size(); ++c) {
        const QString lead = c > 0 ? QStringLiteral(" ") : QString();
        // The header is measured in bold, as it is painted. row.value(c) gives an empty text where
        // a row is short, so a missing cell is harmless here and in paintEvent.
        int width = bold.horizontalAdvance(lead + m_header[c]);
        for (const QStringList &row : std::as_const(m_rows))
            width = std::max(width, plain.horizontalAdvance(lead + row.value(c)));
        m_columnLeft[size_t(c) + 1] = m_columnLeft[size_t(c)] + width + 2 * kPadding;
    }
}

void SummaryTable::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        measure();
}

void SummaryTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics plain(font());
    const int rowHeight = plain.height() + 2 * kPadding;
    int y = 0;
    // A cell's text within its column, after the space that leads it; cut with "…"
    // only where the widget ends inside the column.
    const auto drawCell = [&](qsizetype c, const QString &text, Qt::Alignment align) {
        const QFontMetrics metrics = painter.fontMetrics();
        const int left = m_columnLeft[size_t(c)] + kPadding + (c > 0 ? metrics.horizontalAdvance(QLatin1Char(' ')) : 0);
        const int right = m_columnLeft[size_t(c) + 1] - kPadding;
        // With left 104, right 159 and a widget 140 wide, 36 pixels remain and the text is
        // shortened to them. At zero or less the column lies outside and is skipped.
        const int shown = std::min(right, width()) - left;
        if (shown <= 0)
            return;
        const QRect cell(left, y, right - left, rowHeight);
        painter.drawText(cell, int(align | Qt::AlignVCenter),
                         right > width() ? metrics.elidedText(text, Qt::ElideRight, shown) : text);
    };
    if (!m_header.isEmpty()) {
        painter.setFont(boldFont());
        for (qsizetype c = 0; c < m_header.size(); ++c)
            drawCell(c, m_header[c], c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
        y += rowHeight;
        painter.setFont(font());
        for (const QStringList &row : std::as_const(m_rows)) {
            for (qsizetype c = 0; c < m_header.size(); ++c)
                drawCell(c, row.value(c), c == 0 ? Qt::AlignLeft : Qt::AlignRight);
            y += rowHeight;
        }
    }
    // Moves y on by the height of the current font, so the small last line must have its font set
    // before the call.
    const auto drawLine = [&](const QString &text) {
        const QFontMetrics metrics = painter.fontMetrics();
        painter.drawText(QRect(kPadding, y, width() - 2 * kPadding, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         metrics.elidedText(text, Qt::ElideRight, width() - 2 * kPadding));
        y += metrics.height();
    };
    painter.setFont(font());
    for (const QString &line : std::as_const(m_lines))
        drawLine(line);
    painter.setFont(smallFont());
    drawLine(m_smallLine);
}
