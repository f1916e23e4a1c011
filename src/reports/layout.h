#pragma once
// A small band report engine. A report is a page set-up, bands printed once
// before the rows (a title block, a column header), one detail band printed
// once per row, and bands printed once after the last row. Bands have a height
// in millimetres and may grow with text boxes that grow to their text; they hold
// text boxes, lines and an optional frame. A band that does not fit on the rest
// of a page starts the next one.
//
// The layout places the bands once; the detail band has a fixed height, so the
// page and position of every row follow from its index and pages are drawn on
// demand from the rows' texts: one page costs the same in a report of ten pages
// as in one of ten thousand, and no page is kept as a picture. The same drawing
// serves the screen, the printer and PDF: coordinates are millimetres from the
// paper's top-left corner, converted with the paint device's resolution, and
// font sizes in points follow the device.
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLineF>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace report {

struct TextBox {
    QRectF rect;  // mm, in the band
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool grows = false;  // grows downwards to the height of its text (wrapped at its width)
    bool clip = false;   // a text wider than the box is drawn smaller (down to 70 %), then cut at its edges
};

struct Band {
    double height = 0;  // mm
    bool grows = false;  // grows with its growing text boxes
    bool frame = false;  // a rectangle around the whole band
    bool onlyWithRows = false;  // left out of a report without rows
    QVector<TextBox> texts;
    QVector<QLineF> lines;  // mm, in the band
};

struct PageSetup {
    QSizeF paper{210, 297};  // mm
    QMarginsF margins{15, 15, 15, 15};  // mm
};

// The rows of the detail band. Rows may still be arriving: the layout covers
// the rows known so far and places the closing bands once all are known.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual bool complete() const = 0;
    // The texts of the row, one per text box of the detail band, in their order.
    virtual void rowTexts(int row, QVector<QString> &texts) const = 0;
};

// Single lines of text shaped once for a font on a device and drawn again as
// glyphs: a report's pages repeat the same figures, times and headings
// thousands of times, and shaping a text is most of what drawing it costs. One
// serves one drawing (a PDF, a print-out, a preview) on one thread.
class ShapedLines {
public:
    struct Line {
        QList<QGlyphRun> runs;  // positioned from the line's top-left corner
        double advance = 0;
        double ascent = 0;
    };
    // `text` in the painter's font, shaped on the painter's device.
    const Line &of(QPainter &painter, const QString &text);

private:
    struct ForFont {
        QFont font;
        const void *device = nullptr;
        int dpi = 0;
        QHash<QString, Line> lines;
    };
    std::vector<ForFont> m_fonts;
};

class Layout {
public:
    // Growing bands are measured here, once.
    Layout(const PageSetup &page, QVector<Band> leading, Band detail, QVector<Band> trailing, const RowSource &rows);

    const PageSetup &pageSetup() const { return m_page; }
    // Another paper or other margins: the bands are measured and placed anew.
    void setPageSetup(const PageSetup &page);
    // The pages of the rows known so far; call update() when more have come.
    void update();
    // Replaces the bands after the rows, e.g. with ones that tell of all rows
    // once the last has come; takes effect with the next update().
    void setTrailing(QVector<Band> trailing);
    int pageCount() const { return m_pageCount; }

    // Draws the page with the painter's origin at the paper's top-left corner,
    // at the device's resolution (any further transformation of the painter,
    // a zoom, applies on top). Pages drawn with the same `shaped` reuse the
    // texts shaped for the ones before.
    void drawPage(QPainter &painter, int page, ShapedLines &shaped) const;
    void drawPage(QPainter &painter, int page) const;

    // The rows on a page, [first, last); first == last for none.
    std::pair<int, int> rowsOn(int page) const;
    // Where `text` stands on `page`, in any case: the boxes (mm from the paper's
    // top-left corner) of the texts that hold it, in the order the page is read.
    // A page of rows costs about what drawing it costs, without the drawing.
    QVector<QRectF> find(int page, const QString &text) const;

    // The grown height of a band (mm).
    static double bandHeight(const Band &band, double width);

private:
    struct Placed {
        int band;  // index into m_leading or m_trailing
        int page;
        double top;  // mm from the paper's top
    };
    // Places the bands from (page, top); returns where the next one would go.
    void place(const QVector<Band> &bands, const QVector<double> &heights, QVector<Placed> &out, int &page,
               double &top) const;
    void drawBand(QPainter &painter, const Band &band, double top, double height, double scale,
                  std::optional<QFontMetricsF> &metrics, ShapedLines &shaped) const;
    double bottom() const { return m_page.paper.height() - m_page.margins.bottom(); }
    double topEdge() const { return m_page.margins.top(); }

    PageSetup m_page;
    QVector<Band> m_leading;
    QVector<double> m_leadingHeights;
    Band m_detail;
    QVector<Band> m_trailing;
    QVector<double> m_trailingHeights;
    const RowSource &m_rows;

    QVector<Placed> m_placedLeading;
    QVector<Placed> m_placedTrailing;
    int m_rowCount = 0;
    int m_firstRowPage = 0;
    double m_firstRowTop = 0;
    int m_rowsOnFirstPage = 0;  // on m_firstRowPage
    int m_rowsPerPage = 1;      // on each later page
    int m_pageCount = 1;
};

} // namespace report
