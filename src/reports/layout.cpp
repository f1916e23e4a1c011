/*
 * Places bands and rows on pages by arithmetic and draws or searches one page at a time. Band
 * heights are measured first, then update() places the leading bands, works out from the row count
 * where the rows end, and places the trailing bands there. drawPage and find both take their rows
 * from rowsOn and their positions from what update() stored, so the two have to stay in step.
 * Positions stay in millimetres until drawBand multiplies them by the device's scale. Text that
 * neither grows, breaks nor clips is shaped once through ShapedLines and drawn in batches.
 */
#include "reports/layout.h"

#include "core/plaintext.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace report {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kLineWidth = 0.25;  // mm
// Keeps rounding errors from costing a row: 180 mm holds exactly 40 rows of 4.5 mm, but a quotient
// a hair under 40 would be floored to 39.
constexpr double kFit = 1e-6;        // tolerance of "fits on the page" (mm)

// Text is measured at a fixed high resolution, the same for every device.
const QPaintDevice &measuringDevice()
{
    // Only the resolution of this image matters, so one pixel is enough: 47244 dots per metre
    // times 0.0254 is 1200 per inch. It is made on the first call and then kept.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(47244);  // 1200 dpi
        image.setDotsPerMeterY(47244);
        return image;
    }();
    return device;
}

double textHeight(const TextBox &box)
{
    const QPaintDevice &device = measuringDevice();
    const double dotsPerMm = device.logicalDpiY() / kMmPerInch;
    const QFontMetricsF metrics(box.font, &device);
    // The width is the box's own, in dots, so the text wraps where the box ends; the huge height
    // leaves the text room to run as long as it needs.
    const QRectF bounds(0, 0, box.rect.width() * dotsPerMm, 1e7);
    return metrics.boundingRect(bounds, int(box.alignment) | Qt::TextWordWrap, box.text).height() / dotsPerMm;
}

// Nothing to draw: empty or spaces only (a probe without a reading, a door
// contact not fitted).
bool blank(const QString &text)
{
    // all_of is true for an empty range, so an empty text counts as blank too.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

// Stored texts in the bands (names, the printout header) may hold control
// characters, which a font draws as boxes: they are drawn as spaces.
QVector<Band> withoutControls(QVector<Band> bands)
{
    for (Band &band : bands)
        for (TextBox &box : band.texts)
            box.text = linesText(box.text);
    return bands;
}

} // namespace

// The rows are kept by reference and must outlive the layout. They are also queried here, through
// setPageSetup and update(), so the source has to be ready beforehand. The detail band's texts are
// not cleaned, since each row replaces them with its own.
Layout::Layout(const PageSetup &page, QVector<Band> leading, Band detail, QVector<Band> trailing,
               const RowSource &rows)
    : m_page(page), m_leading(withoutControls(std::move(leading))), m_detail(std::move(detail)),
      m_trailing(withoutControls(std::move(trailing))),
      m_rows(rows)
{
    setPageSetup(page);
}

void Layout::setPageSetup(const PageSetup &page)
{
    m_page = page;
    const double width = m_page.paper.width() - m_page.margins.left() - m_page.margins.right();
    // The height lists run parallel to the band lists and are read by the same index, so they are
    // rebuilt in full before update() places anything.
    m_leadingHeights.clear();
    for (const Band &b : m_leading)
        m_leadingHeights << bandHeight(b, width);
    m_trailingHeights.clear();
    for (const Band &b : m_trailing)
        m_trailingHeights << bandHeight(b, width);
    update();
}

// Call update() before drawing or searching again: the stored placements are indexes into the list
// replaced here.
void Layout::setTrailing(QVector<Band> trailing)
{
    const double width = m_page.paper.width() - m_page.margins.left() - m_page.margins.right();
    m_trailing = withoutControls(std::move(trailing));
    m_trailingHeights.clear();
    for (const Band &b : m_trailing)
        m_trailingHeights << bandHeight(b, width);
}

// The width parameter is ignored, as each box wraps at its own width. A band of 12 mm with a box
// from 1 to 11 mm has a gap of 1; if the text needs 13 mm, the band becomes 1 + 13 + 1 = 15 mm
// high. It never gets lower than its set height.
double Layout::bandHeight(const Band &band, double)
{
    double height = band.height;
    if (!band.grows)
        return height;
    for (const TextBox &box : band.texts) {
        if (!box.grows)
            continue;
        // The box keeps its distance to the band's bottom edge.
        const double gap = std::max(0.0, band.height - box.rect.bottom());
        height = std::max(height, box.rect.top() + std::max(box.rect.height(), textHeight(box)) + gap);
    }
    return height;
}

// Page and top are both input and output: they say where the first band may go and are left just
// below the last one, so the caller can carry on from there.
void Layout::place(const QVector<Band> &bands, const QVector<double> &heights, QVector<Placed> &out, int &page,
                   double &top) const
{
    // A source still loading counts as having rows, so the column headings are not left out before
    // the first row arrives.
    const bool anyRows = m_rows.rowCount() > 0 || !m_rows.complete();
    for (int i = 0; i < bands.size(); ++i) {
        if (bands[i].onlyWithRows && !anyRows)
            continue;
        // With a bottom edge at 195 mm, a band of 8 mm due at 190 would end at 198 and moves to
        // the next page. A band already at the top edge stays there even if it is too tall, as
        // another page would give it no more room.
        if (top + heights[i] > bottom() + kFit && top > topEdge() + kFit) {
            ++page;
            top = topEdge();
        }
        out << Placed{i, page, top};
        top += heights[i];
    }
}

void Layout::update()
{
    m_placedLeading.clear();
    m_placedTrailing.clear();
    int page = 0;
    double top = topEdge();
    place(m_leading, m_leadingHeights, m_placedLeading, page, top);

    // The count is stored so that rowsOn and the page count agree with each other until the next
    // update(), even if the source gains rows meanwhile.
    m_rowCount = m_rows.rowCount();
    const double h = m_detail.height;
    // At least one row a page, or the divisions by m_rowsPerPage below would fail for a row taller
    // than the page. The detail height itself must be above zero. Example: 180 mm / 4.2 mm gives
    // 42 rows.
    m_rowsPerPage = std::max(1, int(std::floor((bottom() - topEdge() + kFit) / h)));
    m_firstRowPage = page;
    m_firstRowTop = top;
    // The leading bands may end below the bottom edge, which would make this negative, hence the
    // lower limit of 0. With 20 mm of leading bands, 160 / 4.2 gives 38 rows.
    m_rowsOnFirstPage = std::max(0, int(std::floor((bottom() - top + kFit) / h)));
    if (m_rowsOnFirstPage == 0) {  // not even one row fits under the leading bands
        m_firstRowPage = page + 1;
        m_firstRowTop = topEdge();
        m_rowsOnFirstPage = m_rowsPerPage;
    }
    // Moves page and top to just below the last row; without rows they stay where the leading
    // bands ended.
    if (m_rowCount > 0) {
        const int last = m_rowCount - 1;
        if (last < m_rowsOnFirstPage) {
            page = m_firstRowPage;
            top = m_firstRowTop + m_rowCount * h;
        } else {
            // For 100 rows with 38 on the first page and 42 on later ones, last is 99 and later is
            // 61. 61 / 42 = 1 puts the last row on page index 2, and 61 % 42 = 19 makes it the
            // 20th row there, so top ends 20 rows below the top edge.
            const int later = last - m_rowsOnFirstPage;
            page = m_firstRowPage + 1 + later / m_rowsPerPage;
            top = topEdge() + (later % m_rowsPerPage + 1) * h;
        }
    }
    // The closing bands wait for the last row, as their place depends on it. They can move page
    // on, so the page count is taken after them.
    if (m_rows.complete())
        place(m_trailing, m_trailingHeights, m_placedTrailing, page, top);
    m_pageCount = page + 1;
}

std::pair<int, int> Layout::rowsOn(int page) const
{
    if (page < m_firstRowPage)
        return {0, 0};
    int first = 0;
    int last = m_rowsOnFirstPage;
    if (page > m_firstRowPage) {
        // With 38 rows on page 0, 42 on later pages and 100 in all, page 2 starts at 38 + 42 = 80
        // and would end at 122, cut to 100 below. On a page past the last row both ends are cut to
        // 100, which gives an empty range.
        first = m_rowsOnFirstPage + (page - m_firstRowPage - 1) * m_rowsPerPage;
        last = first + m_rowsPerPage;
    }
    first = std::min(first, m_rowCount);
    last = std::min(last, m_rowCount);
    return {first, last};
}

// The reference returned is good only until the next call, which may insert into the hash or clear
// it.
const ShapedLines::Line &ShapedLines::of(QPainter &painter, const QString &text)
{
    const QFont &font = painter.font();
    QPaintDevice *device = painter.device();
    const int dpi = device ? device->logicalDpiY() : 0;
    // The resolution is compared along with the device's address, since the glyph positions depend
    // on it and the address alone does not fix it.
    auto forFont = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const ForFont &f) {
        return f.device == device && f.dpi == dpi && f.font == font;
    });
    if (forFont == m_fonts.end())
        forFont = m_fonts.insert(m_fonts.end(), ForFont{font, device, dpi, {}});
    constexpr qsizetype kMostLines = 20000;  // a long report's distinct texts; past it, start again
    if (forFont->lines.size() >= kMostLines)
        forFont->lines.clear();
    auto line = forFont->lines.find(text);
    if (line == forFont->lines.end()) {
        QTextLayout layout(text, font, device);
        layout.beginLayout();
        // The line is given no width, so the whole text stays on it. Its runs and measures are
        // read after endLayout, once the line is finished.
        const QTextLine shapedLine = layout.createLine();
        layout.endLayout();
        line = forFont->lines.insert(text, Line{layout.glyphRuns(), shapedLine.naturalTextWidth(), shapedLine.ascent()});
    }
    return *line;
}

namespace {

// The glyphs of a band's single lines, gathered by font and drawn at once: a PDF
// page then holds a text object a font and band, not one a cell.
class GlyphBatch {
public:
    void add(const QGlyphRun &run, QPointF offset)
    {
        auto font = std::find_if(m_fonts.begin(), m_fonts.end(),
                                 [&](const Glyphs &g) { return g.font == run.rawFont(); });
        if (font == m_fonts.end())
            font = m_fonts.insert(m_fonts.end(), Glyphs{run.rawFont(), {}, {}});
        // Indexes and positions grow together, one position a glyph. The offset is added to each
        // position here, which lets cells at different places share one run and lets draw() use
        // the origin.
        font->indexes += run.glyphIndexes();
        for (const QPointF &p : run.positions())
            font->positions.append(p + offset);
    }
    void draw(QPainter &painter) const
    {
        for (const Glyphs &g : m_fonts) {
            QGlyphRun run;
            run.setRawFont(g.font);
            run.setGlyphIndexes(g.indexes);
            run.setPositions(g.positions);
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
    }

private:
    struct Glyphs {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    std::vector<Glyphs> m_fonts;
};

} // namespace

// Expects the grown height, not band.height. metricsOf belongs to the painter's current font and
// is passed from band to band, so whatever changes that font must either reset it or put the font
// back.
void Layout::drawBand(QPainter &painter, const Band &band, double top, double height, double scale,
                      std::optional<QFontMetricsF> &metricsOf, ShapedLines &shaped) const
{
    GlyphBatch glyphs;
    const double left = m_page.margins.left();
    const double width = m_page.paper.width() - left - m_page.margins.right();
    auto px = [scale](const QRectF &mm) {
        return QRectF(mm.x() * scale, mm.y() * scale, mm.width() * scale, mm.height() * scale);
    };
    if (band.frame)
        painter.drawRect(px(QRectF(left, top, width, height)));
    for (const QLineF &l : band.lines)
        painter.drawLine(QLineF((left + l.x1()) * scale, (top + l.y1()) * scale, (left + l.x2()) * scale,
                                (top + l.y2()) * scale));
    for (const TextBox &box : band.texts) {
        if (blank(box.text))
            continue;
        QRectF r = px(box.rect.translated(left, top));
        if (box.font != painter.font()) {
            painter.setFont(box.font);
            metricsOf.reset();
        }
        // A growing box reaches down to the band's grown bottom edge and wraps as it did when
        // measured; its vertical alignment applies to that taller box.
        if (box.grows) {
            r.setBottom((top + height) * scale);
            painter.drawText(r, int(box.alignment) | Qt::TextWordWrap, box.text);
            continue;
        }
        if (box.text.contains(QLatin1Char('\n'))) {
            painter.drawText(r, int(box.alignment), box.text);
            continue;
        }
        // One line: placed by its advance and the font's ascent, shaped once for
        // all the pages drawn with `shaped`, much cheaper than a text layout each
        // time when a page holds hundreds of them.
        if (!metricsOf)
            metricsOf.emplace(painter.fontMetrics());
        const QFontMetricsF &metrics = *metricsOf;
        // y is the baseline. For centring, an ascent of 10 and a descent of 4 around a centre at
        // 20 give a baseline of 23, so the text spans 13 to 27.
        double y = r.top() + metrics.ascent();
        if (box.alignment & Qt::AlignBottom)
            y = r.bottom() - metrics.descent();
        else if (box.alignment & Qt::AlignVCenter)
            y = r.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        // Where a line `advance` wide starts in the box.
        const auto startOf = [&r, &box](double advance) {
            if (box.alignment & Qt::AlignRight)
                return r.right() - advance;
            if (box.alignment & Qt::AlignHCenter)
                return r.center().x() - advance / 2;
            return r.left();
        };
        if (!box.clip) {
            // The runs are positioned from the line's top, so its ascent is taken off the baseline
            // again. The line is used up before the next call to of().
            const ShapedLines::Line &line = shaped.of(painter, box.text);
            for (const QGlyphRun &run : line.runs)
                glyphs.add(run, QPointF(startOf(line.advance), y - line.ascent));
            continue;
        }
        // A box that cuts its text: a long heading keeps its beginning readable, at
        // a smaller size, and what still does not fit is cut on the right.
        const double advance = metrics.horizontalAdvance(box.text);
        double x = startOf(advance);
        painter.save();
        // A text 8.5 wide in a box of 6.8 gets a factor of 0.8, so 7 pt becomes 5.6 pt; the factor
        // stops at 0.7. The width is then measured anew, and max() keeps the start inside the box,
        // so an overlong right-aligned text loses its end, not its beginning. The baseline stays
        // that of the full size. The font must be sized in points.
        if (advance > r.width()) {
            QFont smaller = box.font;
            smaller.setPointSizeF(box.font.pointSizeF() * std::max(0.7, r.width() / advance));
            painter.setFont(smaller);
            const QFontMetricsF small(painter.fontMetrics());
            x = std::max(r.left(), box.alignment & Qt::AlignRight ? r.right() - small.horizontalAdvance(box.text)
                                                                    : r.left());
        }
        // Intersecting keeps a clip the caller has already set on the painter.
        painter.setClipRect(r, Qt::IntersectClip);
        painter.drawText(QPointF(x, y), box.text);
        // Brings back the clip and the box's full-size font, which keeps metricsOf valid for the
        // next box.
        painter.restore();
    }
    glyphs.draw(painter);
}

void Layout::drawPage(QPainter &painter, int page) const
{
    ShapedLines shaped;
    drawPage(painter, page, shaped);
}

void Layout::drawPage(QPainter &painter, int page, ShapedLines &shaped) const
{
    const QPaintDevice *device = painter.device();
    // Dots per millimetre: at 96 dpi this is about 3.78, so a sheet 297 mm wide covers about 1122
    // units.
    const double scale = (device ? device->logicalDpiX() : 96) / kMmPerInch;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidth * scale);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    std::optional<QFontMetricsF> metrics;  // of the painter's font on its device, made once per font

    for (const Placed &p : m_placedLeading)
        if (p.page == page)
            drawBand(painter, m_leading[p.band], p.top, m_leadingHeights[p.band], scale, metrics, shaped);

    const auto [first, last] = rowsOn(page);
    if (first < last) {
        const double h = m_detail.height;
        const double top0 = page == m_firstRowPage ? m_firstRowTop : topEdge();
        // One copy of the detail band serves the whole page; only its texts change from row to
        // row. After rowTexts the vector must hold at least one entry a box, as it is read by box
        // index.
        Band row = m_detail;
        QVector<QString> texts(row.texts.size());
        for (int i = first; i < last; ++i) {
            m_rows.rowTexts(i, texts);
            for (int k = 0; k < row.texts.size(); ++k)
                row.texts[k].text = texts[k];
            drawBand(painter, row, top0 + (i - first) * h, h, scale, metrics, shaped);
        }
    }

    for (const Placed &p : m_placedTrailing)
        if (p.page == page)
            drawBand(painter, m_trailing[p.band], p.top, m_trailingHeights[p.band], scale, metrics, shaped);
    painter.restore();
}

QVector<QRectF> Layout::find(int page, const QString &text) const
{
    QVector<QRectF> hits;
    // Every string contains the empty one, so without this check each box would be a hit.
    if (text.isEmpty())
        return hits;
    const double left = m_page.margins.left();
    // Bands before and after the rows carry their own texts and pass nullptr; for a row the texts
    // come from the source. A hit is the box as declared, so a grown box is reported at its
    // original height.
    const auto findIn = [&](const QVector<TextBox> &boxes, const QVector<QString> *texts, double top) {
        for (qsizetype k = 0; k < boxes.size(); ++k)
            if ((texts ? (*texts)[k] : boxes[k].text).contains(text, Qt::CaseInsensitive))
                hits << boxes[k].rect.translated(left, top);
    };
    for (const Placed &p : m_placedLeading)
        if (p.page == page)
            findIn(m_leading[p.band].texts, nullptr, p.top);
    const auto [first, last] = rowsOn(page);
    if (first < last) {
        // The same row positions as in drawPage; a change to one has to be made in both, or hits
        // would lie beside the printed text.
        const double top0 = page == m_firstRowPage ? m_firstRowTop : topEdge();
        QVector<QString> texts(m_detail.texts.size());
        for (int i = first; i < last; ++i) {
            m_rows.rowTexts(i, texts);
            findIn(m_detail.texts, &texts, top0 + (i - first) * m_detail.height);
        }
    }
    for (const Placed &p : m_placedTrailing)
        if (p.page == page)
            findIn(m_trailing[p.band].texts, nullptr, p.top);
    return hits;
}

} // namespace report
