#pragma once
// A probe's line on the chart: a QCustomPlot graph that paints a long range of
// close readings itself.
//
// Where the visible range holds at least two points a pixel column, QCustomPlot
// reduces each column to its first, lowest, highest and last reading and strokes
// them antialiased, up and down the column: on a full screen a year of readings
// that swing over the plot's height takes 60-100 ms a frame, most of it spent
// blending those strokes pixel by pixel. There this graph works out, for each
// pixel column, how far the line reaches in it (its readings and the joins to its
// neighbours, so a one-reading spike shows at any zoom) and paints those extents
// as QCustomPlot's strokes cover them: over that pixel column and the next at
// 81 % of the colour, at the whole colour inside a band where two columns' extents
// overlap, and a break as a white column. A few milliseconds, the same picture
// within a pixel (QCustomPlot draws a dense line's rising strokes a little
// lighter than its falling ones; here both look alike). A small index made when
// the points are set (each run of kBucket points' last time and lowest and
// highest value, 0.5 MB for a year's four lines) spares the walk through every
// point in view. Fewer points, printers, PDF files and the print preview's
// recorded picture get QCustomPlot's own drawing.
#include <qcustomplot.h>

#include <vector>

namespace chart {

class ProbeLine : public QCPGraph {
public:
    ProbeLine(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // The line's points, in time order; a NaN value breaks the line. Set them
    // here, not through QCPGraph, so that the index follows them.
    void setData(const QVector<double> &keys, const QVector<double> &values, bool alreadySorted = false);
    void setPoints(const QVector<QCPGraphData> &points);

    // Whether the last frame painted the line as column extents (for tests).
    bool paintedAsColumns() const { return m_paintedAsColumns; }

protected:
    void draw(QCPPainter *painter) override;

private:
    bool canPaintColumns(QCPPainter *painter, qsizetype visiblePoints) const;
    void paintColumns(QCPPainter *painter, QCPGraphDataContainer::const_iterator begin,
                      QCPGraphDataContainer::const_iterator end) const;

    static constexpr qsizetype kBucket = 64;
    struct Bucket {
        double lastKey = 0;
        float low = 0;  // NaN where the line breaks inside the bucket
        float high = 0;
    };
    void index();

    std::vector<Bucket> m_buckets;  // points [kBucket * i, kBucket * (i + 1)), the whole ones
    bool m_paintedAsColumns = false;
};

} // namespace chart
