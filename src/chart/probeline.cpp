#include "chart/probeline.h"

#include <cmath>
#include <limits>
#include <vector>

namespace chart {

namespace {

// How much of a pixel QCustomPlot's two antialiased strokes of one column cover,
// in that column and the next: a stroke a pixel wide at a quarter and three
// quarters of the column, shifted half a pixel, covers 3/4 and 1/4 of each.
constexpr double kColumnCover = 1.0 - 0.25 * 0.75;

// The rows a column's line covers: from its top row to one past its bottom row;
// empty when top >= bottom.
struct Rows {
    int top = 0;
    int bottom = 0;
    bool empty() const { return top >= bottom; }
};

constexpr int kStripRows = 32;

// The pixel column of x (pixels from the plot's left), without a call into libm.
long columnOf(double x)
{
    const long truncated = long(x);
    return truncated - (x < double(truncated));
}

// Paints pixel column x0 + i over its rows `part[i]` in the colour at 81 %, and
// over its rows `full[i]` (within those) in the whole colour. The columns are
// written straight into an image of a strip of rows at a time, which the painter
// then lays over the plot: filling them as polygons or a rectangle a column cost
// the raster engine more than QCustomPlot's strokes.
void paintRows(QCPPainter *painter, int x0, const std::vector<Rows> &part, const std::vector<Rows> &full,
               const QColor &colour)
{
    int top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (const Rows &r : part)
        if (!r.empty()) {
            top = std::min(top, r.top);
            bottom = std::max(bottom, r.bottom);
        }
    QColor partColour = colour;
    partColour.setAlphaF(float(colour.alphaF() * kColumnCover));
    const QRgb partPixel = qPremultiply(partColour.rgba());
    const QRgb fullPixel = qPremultiply(colour.rgba());
    QImage strip(int(part.size()), kStripRows, QImage::Format_ARGB32_Premultiplied);
    for (int y0 = top; y0 < bottom; y0 += kStripRows) {
        const int rows = std::min(kStripRows, bottom - y0);
        strip.fill(Qt::transparent);
        auto *pixels = reinterpret_cast<QRgb *>(strip.bits());
        const qsizetype stride = strip.bytesPerLine() / qsizetype(sizeof(QRgb));
        const auto put = [&](size_t i, const Rows &r, QRgb pixel) {
            for (int y = std::max(r.top, y0), end = std::min(r.bottom, y0 + rows); y < end; ++y)
                pixels[(y - y0) * stride + qsizetype(i)] = pixel;
        };
        for (size_t i = 0; i < part.size(); ++i) {
            if (full[i].empty()) {
                put(i, part[i], partPixel);
                continue;
            }
            put(i, Rows{part[i].top, full[i].top}, partPixel);
            put(i, full[i], fullPixel);
            put(i, Rows{full[i].bottom, part[i].bottom}, partPixel);
        }
        painter->drawImage(QPoint(x0, y0), strip, QRect(0, 0, strip.width(), rows));
    }
}

} // namespace

ProbeLine::ProbeLine(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {}

void ProbeLine::setData(const QVector<double> &keys, const QVector<double> &values, bool alreadySorted)
{
    QCPGraph::setData(keys, values, alreadySorted);
    index();
}

void ProbeLine::setPoints(const QVector<QCPGraphData> &points)
{
    mDataContainer->set(points, true);
    index();
}

void ProbeLine::index()
{
    const QCPGraphData *points = mDataContainer->isEmpty() ? nullptr : &*mDataContainer->constBegin();
    m_buckets.assign(size_t(mDataContainer->size() / kBucket), Bucket{});
    for (size_t b = 0; b < m_buckets.size(); ++b) {
        Bucket &bucket = m_buckets[b];
        bucket.lastKey = points[qsizetype(b + 1) * kBucket - 1].key;
        bucket.low = std::numeric_limits<float>::infinity();
        bucket.high = -bucket.low;
        for (qsizetype i = qsizetype(b) * kBucket; i < qsizetype(b + 1) * kBucket; ++i) {
            const double v = points[i].value;
            if (std::isnan(v)) {
                bucket.low = std::numeric_limits<float>::quiet_NaN();
                break;
            }
            bucket.low = std::min(bucket.low, float(v));
            bucket.high = std::max(bucket.high, float(v));
        }
    }
    m_buckets.shrink_to_fit();
}

void ProbeLine::draw(QCPPainter *painter)
{
    m_paintedAsColumns = false;
    if (mKeyAxis && mValueAxis && !mDataContainer->isEmpty()) {
        const QCPRange range = mKeyAxis->range();
        const auto begin = mDataContainer->findBegin(range.lower);
        const auto end = mDataContainer->findEnd(range.upper);
        if (canPaintColumns(painter, end - begin)) {
            painter->setAntialiasing(false);  // whole pixels, without QCustomPlot's half-pixel shift
            if (painter->deviceTransform().isIdentity()) {
                paintColumns(painter, begin, end);
                m_paintedAsColumns = true;
                return;
            }
            painter->setAntialiasing(antialiased());
        }
    }
    QCPGraph::draw(painter);
}

// Columns only where QCustomPlot would sample the line itself (two points or more
// a pixel column on average), on a screen or an image, for a plain line on
// linear axes: time across, values up.
bool ProbeLine::canPaintColumns(QCPPainter *painter, qsizetype visiblePoints) const
{
    return mAdaptiveSampling && mLineStyle == lsLine && mScatterStyle.isNone() && mBrush.style() == Qt::NoBrush &&
           !selected() && mKeyAxis->orientation() == Qt::Horizontal && !mKeyAxis->rangeReversed() &&
           mValueAxis->orientation() == Qt::Vertical &&
           mKeyAxis->scaleType() == QCPAxis::stLinear && mValueAxis->scaleType() == QCPAxis::stLinear &&
           !painter->modes().testFlag(QCPPainter::pmVectorized) && painter->paintEngine() &&
           painter->paintEngine()->type() == QPaintEngine::Raster &&
           visiblePoints >= 2 * qsizetype(mKeyAxis->axisRect()->width()) + 2;
}

void ProbeLine::paintColumns(QCPPainter *painter, QCPGraphDataContainer::const_iterator begin,
                             QCPGraphDataContainer::const_iterator end) const
{
    const QRect rect = mKeyAxis->axisRect()->rect();
    const int width = rect.width();
    const QCPRange range = mKeyAxis->range();
    const double pixelsPerKey = width / range.size();
    // Each column's lowest and highest value the line takes within it.
    std::vector<double> low(size_t(width), std::numeric_limits<double>::infinity());
    std::vector<double> high(size_t(width), -std::numeric_limits<double>::infinity());
    // Whether the line goes on from each column into the next one.
    std::vector<bool> goesOn(size_t(width), false);
    const auto extend = [&](long column, double a, double b) {
        if (column < 0 || column >= width)
            return;
        low[size_t(column)] = std::min(low[size_t(column)], std::min(a, b));
        high[size_t(column)] = std::max(high[size_t(column)], std::max(a, b));
    };
    // The line from (x0, v0) to (x1, v1), x in pixels from the plot's left, x0 <= x1:
    // in each column it crosses, the values at that column's edges.
    const auto join = [&](double x0, double v0, double x1, double v1) {
        const long first = columnOf(x0);
        const long last = columnOf(x1);
        if (first == last) {
            extend(first, v0, v1);
            return;
        }
        const auto at = [&](double x) { return v0 + (v1 - v0) * (x - x0) / (x1 - x0); };
        for (long c = std::max(first, 0L); c <= std::min(last, long(width) - 1); ++c) {
            extend(c, at(std::max(x0, double(c))), at(std::min(x1, double(c + 1))));
            goesOn[size_t(c)] = c < last;
        }
    };
    // The points in time order; a run of kBucket points that ends before the
    // current column's right edge is taken whole from the index, without reading
    // the points themselves.
    const QCPGraphData *points = &*mDataContainer->constBegin();
    const qsizetype last = end - mDataContainer->constBegin();
    const bool indexed = qsizetype(m_buckets.size()) == mDataContainer->size() / kBucket;
    const auto xOf = [&](qsizetype i) { return (points[i].key - range.lower) * pixelsPerKey; };
    bool joined = false;  // whether the point before continues the line
    long column = 0;      // the column of the point before
    double edgeKey = 0;   // the right edge of that column
    for (qsizetype i = begin - mDataContainer->constBegin(); i < last;) {
        if (joined) {
            if (indexed && i % kBucket == 0 && i + kBucket <= last) {
                const Bucket &bucket = m_buckets[size_t(i / kBucket)];
                if (bucket.lastKey < edgeKey && !std::isnan(bucket.low)) {
                    extend(column, bucket.low, bucket.high);
                    i += kBucket;
                    continue;
                }
            }
            // The points that go on in the same column, up to the next bucket.
            const qsizetype stop = std::min(last, (i / kBucket + 1) * kBucket);
            double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
            qsizetype j = i;
            for (; j < stop && points[j].key < edgeKey && !std::isnan(points[j].value); ++j) {
                lowest = std::min(lowest, points[j].value);
                highest = std::max(highest, points[j].value);
            }
            if (j > i) {
                extend(column, lowest, highest);
                i = j;
                continue;
            }
        }
        const double value = points[i].value;
        if (std::isnan(value)) {  // the line breaks here
            joined = false;
            ++i;
            continue;
        }
        const double x = xOf(i);
        const long here = columnOf(x);
        if (!joined || here == column)
            extend(here, value, value);
        else
            join(xOf(i - 1), points[i - 1].value, x, value);
        if (!joined || here != column) {
            column = here;
            edgeKey = range.lower + double(here + 1) / pixelsPerKey;
        }
        joined = true;
        ++i;
    }

    // Column c's strokes fall on pixel columns c and c + 1 of the plot, the next
    // one only where the line goes on into it: a break shows as a white column.
    const auto rowsOf = [&](long c) {
        if (c < 0 || c >= width || low[size_t(c)] > high[size_t(c)])
            return Rows{};
        const double a = mValueAxis->coordToPixel(low[size_t(c)]);
        const double b = mValueAxis->coordToPixel(high[size_t(c)]);
        // Rows beyond the plot count as its edge, so no row number grows out of range.
        const auto row = [&](double y) {
            return int(std::floor(std::clamp(y, double(rect.top() - 2), double(rect.bottom() + 2)) + 0.5));
        };
        return Rows{row(std::min(a, b)), row(std::max(a, b)) + 1};
    };
    // Where one column's strokes fall QCustomPlot leaves a pixel at 81 % of the
    // colour; inside a band where two columns' strokes overlap, at the full colour.
    std::vector<Rows> once(size_t(width) + 1), twice(size_t(width) + 1);
    for (long q = 0; q <= width; ++q) {
        const Rows here = rowsOf(q);
        const Rows before = q > 0 && goesOn[size_t(q - 1)] ? rowsOf(q - 1) : Rows{};
        if (here.empty() || before.empty()) {
            once[size_t(q)] = here.empty() ? before : here;
            continue;
        }
        once[size_t(q)] = Rows{std::min(here.top, before.top), std::max(here.bottom, before.bottom)};
        twice[size_t(q)] = Rows{std::max(here.top, before.top) + 1, std::min(here.bottom, before.bottom) - 1};
    }
    paintRows(painter, rect.left(), once, twice, mPen.color());
}

} // namespace chart
