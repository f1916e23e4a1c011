// A probe's line painted as column extents looks as QCustomPlot's own drawing of
// the same points: every column reaches as high and as low, and hardly a pixel
// differs in shade.
#include "chart/chartplot.h"
#include "chart/probeline.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 500;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Line {
    const char *what;
    double unlike;  // the share of inked pixels whose shade may differ clearly
    QVector<double> keys;
    QVector<double> values;
};

// Minutes 0 to n - 1 with the value of each.
template <typename Value>
Line line(const char *what, double unlike, int n, Value value)
{
    Line l{what, unlike, {}, {}};
    for (int i = 0; i < n; ++i) {
        l.keys << 60.0 * i;
        l.values << value(i);
    }
    return l;
}

// A plot of the line's points, the whole range in view, drawn into an image;
// QCustomPlot's own graph, or the probe's.
QImage draw(const Line &l, bool probeLine, bool *asColumns = nullptr)
{
    QCustomPlot plot;
    plot.setBackground(Qt::white);
    plot.resize(kWidth, kHeight);
    QCPGraph *g;
    if (probeLine) {
        chart::ProbeLine *line = chart::addProbeGraphs(&plot, QPen(Qt::blue, 1)).line;
        line->setData(l.keys, l.values, true);
        g = line;
    } else {
        g = plot.addGraph();
        g->setPen(QPen(Qt::blue, 1));
        g->setAdaptiveSampling(true);
        g->setData(l.keys, l.values, true);
    }
    plot.xAxis->setRange(l.keys.first(), l.keys.last());
    plot.yAxis->setRange(-20, 30);
    plot.replot();
    const QImage image = plot.toPixmap(kWidth, kHeight).toImage().convertToFormat(QImage::Format_RGB32);
    if (asColumns)
        *asColumns = static_cast<chart::ProbeLine *>(g)->paintedAsColumns();
    return image;
}

// How much of the line's blue a pixel holds: 0 for white, the grey grid and the
// black axes, 255 for the full colour.
int ink(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return std::max(0, qBlue(p) - qRed(p));
}

} // namespace

TEST(ProbeLine, PaintsALongRangeOfReadingsAsQCustomPlotDrawsIt)
{
    const Line lines[] = {
        // Readings that swing over most of the plot every few minutes: a solid band.
        line("swinging", 0.01, 200000, [](int i) { return -15 + (i * 37 % 101) * 0.4; }),
        // A day's rise and fall, with slight noise: QCustomPlot draws its rising
        // strokes lighter than its falling ones, the columns both alike.
        line("smooth", 0.25, 100000, [](int i) { return 5 + 10 * std::sin(i / 1440.0 * 6.283) + (i % 7) * 0.05; }),
        // One reading far above its neighbours: the spike shows.
        line("spike", 0.01, 300000, [](int i) { return i == 150017 ? 25.0 : -18.0 + (i % 3) * 0.1; }),
        // Breaks of a few hours every few days, where the line stops: a white
        // column, its place a pixel apart.
        line("breaks", 0.1, 200000, [](int i) { return i % 5000 < 300 ? kNaN : 2 + (i % 50) * 0.1; }),
    };
    for (const Line &l : lines) {
        bool asColumns = false;
        const QImage probe = draw(l, true, &asColumns);
        const QImage own = draw(l, false);
        EXPECT_TRUE(asColumns) << l.what;
        // Each column's highest and lowest row of clear ink; how many pixels hold
        // ink, and how many differ clearly in shade.
        std::vector<std::pair<int, int>> extent[2];
        int pixels = 0, unlike = 0;
        for (int x = 0; x < kWidth; ++x) {
            std::pair<int, int> e[2] = {{-1, -1}, {-1, -1}};
            for (int y = 0; y < kHeight; ++y) {
                const int a = ink(probe, x, y), b = ink(own, x, y);
                for (int k = 0; k < 2; ++k)
                    if ((k == 0 ? a : b) > 40) {
                        if (e[k].first < 0)
                            e[k].first = y;
                        e[k].second = y;
                    }
                if (a > 0 || b > 0) {
                    ++pixels;
                    unlike += std::abs(a - b) > 96;
                }
            }
            extent[0].push_back(e[0]);
            extent[1].push_back(e[1]);
        }
        // A column reaches as high and as low, within a pixel, as one of the
        // other drawing's columns beside it, but for a few where a break falls a
        // column apart or a steep rise's top a few pixels; the line's highest
        // point (the spike) shows.
        int shifted = 0, top[2] = {kHeight, kHeight};
        for (int x = 1; x + 1 < kWidth; ++x) {
            int best = kHeight;
            for (int dx = -1; dx <= 1; ++dx)
                best = std::min(best, std::max(std::abs(extent[0][size_t(x)].first - extent[1][size_t(x + dx)].first),
                                               std::abs(extent[0][size_t(x)].second - extent[1][size_t(x + dx)].second)));
            shifted += best > 1;
            for (int k = 0; k < 2; ++k)
                if (extent[k][size_t(x)].first >= 0)
                    top[k] = std::min(top[k], extent[k][size_t(x)].first);
        }
        EXPECT_LE(shifted, kWidth / 20) << l.what;
        EXPECT_NEAR(top[0], top[1], 1) << l.what;
        EXPECT_LE(unlike, pixels * l.unlike) << l.what << ": " << unlike << " of " << pixels;
    }
}
