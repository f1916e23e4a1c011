// The common chart: its series and axes built from samples, the read-out's
// search and rule, and the chart window's check boxes, read-out, markers, zoom
// and pan.
#include "chart/chartdata.h"
#include "chart/chartplot.h"
#include "core/walltime.h"
#include "reports/deliveryreport.h"
#include "ui/chartwindow.h"
#include "ui/deliverycard.h"
#include "uitest.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using chart::ChartData;

namespace {

constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
constexpr int kUnscaled = 32768;
const QDateTime kStart = wallTime(QDate(2024, 6, 1), QTime(8, 0));
const std::array<QString, 4> kNames = {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"),
                                       QStringLiteral("Наружный"), QStringLiteral("Влажность")};

SampleReading sample(int minute, std::array<double, 4> probes, std::array<int, 4> types = {})
{
    SampleReading s;
    s.time = kStart.addSecs(60 * minute);
    s.probe = probes;
    s.probeType = types;
    return s;
}

double at(int minute)
{
    return chart::axisTime(kStart.addSecs(60 * minute));
}

// Values compared with NaN equal to NaN.
void expectValues(const QVector<double> &actual, const QVector<double> &expected, const char *what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int i = 0; i < actual.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " point " << i;
        else
            EXPECT_EQ(actual[i], expected[i]) << what << " point " << i;
    }
}

TEST(ChartSeries, ReadingsAboveMinus100FormLinesThatBreakAtGaps)
{
    ChartData c;
    chart::buildSeries(c,
                       {
                           sample(0, {5, -200, -100, -100}),
                           sample(1, {-100, 3, -100, kNull}),
                           sample(2, {-150, 4, -100, -100}),
                           sample(3, {6, -200, -100, -100}),
                           sample(4, {kNull, -200, -100, -100}),
                           sample(5, {7, -200, -100.5, -100}),
                       },
                       kNames);
    const chart::ProbeSeries &p1 = c.probes[0];
    EXPECT_TRUE(p1.present);
    EXPECT_EQ(p1.name, kNames[0]);
    // One gap point where the readings stop, none for a second missing row.
    expectValues(p1.keys, {at(0), at(1), at(3), at(4), at(5)}, "P1 keys");
    expectValues(p1.values, {5, kNull, 6, kNull, 7}, "P1 values");
    // No gap before the first reading nor after the last.
    expectValues(c.probes[1].keys, {at(1), at(2)}, "P2 keys");
    expectValues(c.probes[1].values, {3, 4}, "P2 values");
    // -100 itself is no reading: no series, no check box.
    for (int k : {2, 3}) {
        EXPECT_FALSE(c.probes[size_t(k)].present) << k;
        EXPECT_TRUE(c.probes[size_t(k)].keys.isEmpty()) << k;
    }
    EXPECT_EQ(c.leftLow, 3 - 2);
    EXPECT_EQ(c.leftHigh, 7 + 2);
}

TEST(ChartSeries, TemperatureAxisSpansTheExtremesOfScaledProbesOnly)
{
    struct Case {
        const char *what;
        QVector<SampleReading> samples;
        double low, high;
        std::array<bool, 4> right;
    } const cases[] = {
        {"one value everywhere", {sample(0, {-18.5, -18.5, -200, -200}), sample(1, {-18.5, -200, -200, -200})},
         -20.5, -16.5, {}},
        {"no sample at all", {}, -1003, -998, {}},
        {"no reading at all", {sample(0, {-100, -100, -300, kNull})}, -1003, -998, {}},
        {"only unscaled probes",
         {sample(0, {55, -200, -200, 60}, {kUnscaled, 0, 0, kUnscaled})},
         -1003, -998, {true, false, false, true}},
        {"unscaled values leave the extremes alone",
         {sample(0, {2, 80, -200, -200}, {0, kUnscaled, 0, 0}), sample(1, {-4, 95, -200, -200}, {0, kUnscaled, 0, 0})},
         -6, 4, {false, true, false, false}},
        // A probe becomes unscaled with its first such row and stays on the right.
        {"a probe turning unscaled",
         {sample(0, {1, -200, -200, -200}), sample(1, {70, -200, -200, -200}, {kUnscaled, 0, 0, 0})},
         -1, 3, {true, false, false, false}},
    };
    for (const Case &c : cases) {
        ChartData chart;
        chart::buildSeries(chart, c.samples, kNames);
        EXPECT_EQ(chart.leftLow, c.low) << c.what;
        EXPECT_EQ(chart.leftHigh, c.high) << c.what;
        for (size_t k = 0; k < 4; ++k)
            EXPECT_EQ(chart.probes[k].rightAxis, c.right[k]) << c.what << " probe " << k + 1;
        EXPECT_EQ(chart.anyRightAxis(), c.right[0] || c.right[1] || c.right[2] || c.right[3]) << c.what;
    }
}

TEST(ChartSeries, AnOpenDeliveryRunsToNowOrADayAfterItsStart)
{
    const QDateTime start = kStart;
    const QDateTime later = start.addSecs(7200);
    EXPECT_EQ(chart::chartEnd(start, later, later.addDays(5)), later);
    EXPECT_EQ(chart::chartEnd(start, QDateTime(), later), later);
    EXPECT_EQ(chart::chartEnd(start, QDateTime(), start), start);
    EXPECT_EQ(chart::chartEnd(start, QDateTime(), start.addSecs(-60)), start.addDays(1));
}

TEST(ChartReadOut, FindsTheFirstVisiblePointAtOrAfterThePointer)
{
    const QVector<double> keys = {100, 200, 300, 400, 500};
    const QVector<double> values = {1, 2, kNull, 4, 5};
    struct Case {
        const char *what;
        double low, high, t;
        int expected;
    } const cases[] = {
        {"before the first point", 0, 1000, 50, 0},
        {"on the first point", 0, 1000, 100, 0},
        {"between points", 0, 1000, 150, 1},
        {"on a point", 0, 1000, 200, 1},
        {"on a gap: the next reading", 0, 1000, 250, 3},
        {"on the last point", 0, 1000, 500, 4},
        {"beyond the last point", 0, 1000, 900, 4},
        {"before the first visible point", 200, 420, 120, 1},
        {"on the first visible point", 200, 420, 200, 1},
        {"beyond the last visible point", 200, 420, 410, 3},
        {"nothing visible", 520, 900, 600, -1},
        {"only a gap visible", 290, 310, 300, -1},
    };
    for (const Case &c : cases) {
        const int i = chart::readOutPoint(
            keys.size(), [&](int j) { return keys[j]; }, [&](int j) { return values[j]; }, c.low, c.high, c.t);
        EXPECT_EQ(i, c.expected) << c.what;
    }
    EXPECT_EQ(chart::readOutPoint(
                  0, [](int) { return 0.0; }, [](int) { return 0.0; }, 0, 10, 5),
              -1);
}

TEST(ChartReadOut, OtherProbesShowValuesOnlyAtProbe1sTime)
{
    using F = chart::FoundPoint;
    using V = std::optional<double>;
    struct Case {
        const char *what;
        std::array<std::optional<F>, 4> found;
        std::array<V, 4> values;
        V markerTime;
    } const cases[] = {
        {"all at one time", {F{60, 1}, F{60, 2}, F{60, 3}, F{60, 4}}, {1, 2, 3, 4}, 60},
        {"probe 3 at another time", {F{60, 1}, F{60, 2}, F{120, 3}, std::nullopt}, {1, 2, V(), V()}, 60},
        {"probe 1 absent", {std::nullopt, F{60, 2}, F{120, 3}, F{180, 4}}, {V(), 2, 3, 4}, V()},
        {"none", {}, {}, V()},
    };
    for (const Case &c : cases) {
        const chart::ReadOut r = chart::combineReadOut(c.found);
        EXPECT_EQ(r.values, c.values) << c.what;
        EXPECT_EQ(r.markerTime, c.markerTime) << c.what;
    }
}

// Probes 1 and 2 every minute from minute 0 to 10, probe 4 (unscaled) from
// minute 5 on, probe 3 without readings; the axis from minute -5 to 15.
ChartData windowData(bool withProbe1 = true)
{
    QVector<SampleReading> samples;
    for (int m = 0; m <= 10; ++m)
        samples << sample(m, {withProbe1 ? 1.0 + m : -200, -10.0 - m, -100, m >= 5 ? 50.0 + m : -200},
                          {0, 0, 0, kUnscaled});
    ChartData c;
    c.from = kStart.addSecs(-300);
    c.to = kStart.addSecs(900);
    c.titleLines = {QStringLiteral("Шапка"), QStringLiteral("Рейс:    ..."), QStringLiteral("Название:       Тест")};
    chart::buildSeries(c, samples, kNames);
    c.samples = samples;
    c.doorNames = {QStringLiteral("Д 1"), QStringLiteral("Д 2"), QStringLiteral("Д 3"), QStringLiteral("Д 4")};
    return c;
}

class ChartWindowTest : public testing::Test {
protected:
    void open(ChartData data)
    {
        w = std::make_unique<ChartWindow>(data);
        w->setWindowState(Qt::WindowNoState);
        w->resize(1200, 800);
        w->show();
        uitest::processEvents();
        w->plot->replot();
    }
    QPointF pixelAt(int minute) const { return {w->plot->xAxis->coordToPixel(at(minute)), 100.0}; }
    void mouseMove(QPointF position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent e(QEvent::MouseMove, position, w->plot->mapToGlobal(position), Qt::NoButton, buttons, modifiers);
        QCoreApplication::sendEvent(w->plot, &e);
    }
    void mouse(QEvent::Type type, QPointF position, Qt::MouseButton button)
    {
        QMouseEvent e(type, position, w->plot->mapToGlobal(position), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(w->plot, &e);
    }
    QString caption(int k) const { return w->probeBoxes[size_t(k)]->text(); }

    std::unique_ptr<ChartWindow> w;
};

TEST_F(ChartWindowTest, ShowsACheckBoxPerProbeWithReadingsThatHidesItsLine)
{
    open(windowData());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Рисунок"));
    EXPECT_EQ(w->plot->title()->text(), QStringLiteral("Шапка\nРейс:    ...\nНазвание:       Тест"));
    const bool present[4] = {true, true, false, true};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w->probeBoxes[size_t(k)]->isVisible(), present[k]) << k;
        EXPECT_EQ(w->probeBoxes[size_t(k)]->isChecked(), present[k]) << k;
        EXPECT_EQ(w->plot->probeGraph(k)->visible(), present[k]) << k;
        EXPECT_EQ(caption(k), kNames[size_t(k)]);
    }
    EXPECT_EQ(w->plot->legend->itemCount(), 3);
    EXPECT_EQ(w->markerTimeLabel->text(), QStringLiteral("..."));
    // The unscaled probe on the right axis, 0 to 100.
    EXPECT_EQ(w->plot->probeGraph(3)->valueAxis(), w->plot->yAxis2);
    EXPECT_TRUE(w->plot->yAxis2->visible());
    EXPECT_EQ(w->plot->yAxis2->range(), QCPRange(0, 100));
    EXPECT_EQ(w->plot->yAxis->range(), QCPRange(-20 - 2, 11 + 2));
    EXPECT_EQ(w->plot->xAxis->range(), QCPRange(at(-5), at(15)));

    w->probeBoxes[1]->click();
    EXPECT_FALSE(w->plot->probeGraph(1)->visible());
    w->probeBoxes[1]->click();
    EXPECT_TRUE(w->plot->probeGraph(1)->visible());
}

TEST_F(ChartWindowTest, ReadOutShowsValuesInCaptionsAndMarksTheCurves)
{
    open(windowData());
    struct Case {
        const char *what;
        int minute;       // pointer
        int pointMinute;  // probe 1's point shown
        bool probe4;      // probe 4 has a point at that time
    } const cases[] = {
        {"before the first point", -3, 0, false},
        {"on the first point", 0, 0, false},
        {"between points", 6, 6, true},
        {"on the last point", 10, 10, true},
        {"beyond the last point", 13, 10, true},
    };
    for (const Case &c : cases) {
        // Half a minute early lands between points and reads the next one, as does the point itself.
        const QPointF p = c.minute == 6 ? QPointF(w->plot->xAxis->coordToPixel(at(6) - 30), 100) : pixelAt(c.minute);
        w->readOutAt(p);
        const QLocale l;
        EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + l.toString(1.0 + c.pointMinute, 'f', 1)) << c.what;
        EXPECT_EQ(caption(1), kNames[1] + QLatin1Char(' ') + l.toString(-10.0 - c.pointMinute, 'f', 1)) << c.what;
        EXPECT_EQ(caption(3), c.probe4 ? kNames[3] + QLatin1Char(' ') + l.toString(50.0 + c.pointMinute, 'f', 1)
                                       : kNames[3])
            << c.what;
        EXPECT_EQ(w->markerTimeLabel->text(), dateTimeText(kStart.addSecs(60 * c.pointMinute))) << c.what;
        EXPECT_TRUE(w->markerShown(0)) << c.what;
        EXPECT_TRUE(w->markerShown(1)) << c.what;
        EXPECT_FALSE(w->markerShown(2)) << c.what;
        EXPECT_EQ(w->markerShown(3), c.probe4) << c.what;
    }
    // A marker outside the time shown is not drawn.
    w->plot->xAxis->setRange(at(11), at(15));
    w->plot->replot();
    EXPECT_FALSE(w->markerShown(0));
}

TEST_F(ChartWindowTest, WithoutProbe1TheCaptionsFillButNoMarkerIsDrawn)
{
    open(windowData(false));
    w->readOutAt(pixelAt(7));
    EXPECT_EQ(caption(0), kNames[0]);
    EXPECT_EQ(caption(1), kNames[1] + QLatin1Char(' ') + QLocale().toString(-17.0, 'f', 1));
    EXPECT_EQ(caption(3), kNames[3] + QLatin1Char(' ') + QLocale().toString(57.0, 'f', 1));
    EXPECT_TRUE(w->markerTimeLabel->text().isEmpty());
    for (int k = 0; k < 4; ++k)
        EXPECT_FALSE(w->markerShown(k)) << k;
}

TEST_F(ChartWindowTest, ReadOutRunsOnceTheMouseRestsWithNoButtonOrModifier)
{
    open(windowData());
    mouseMove(pixelAt(3), Qt::LeftButton);
    EXPECT_FALSE(w->readOutPending());
    mouseMove(pixelAt(3), Qt::NoButton, Qt::ControlModifier);
    EXPECT_FALSE(w->readOutPending());
    mouseMove(pixelAt(3), Qt::NoButton);
    EXPECT_TRUE(w->readOutPending());
    EXPECT_EQ(caption(0), kNames[0]);
    ASSERT_TRUE(uitest::waitUntil([&] { return caption(0) != kNames[0]; }, 3000));
    EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + QLocale().toString(4.0, 'f', 1));
}

TEST_F(ChartWindowTest, TheSummaryFollowsTheVisibleRange)
{
    open(windowData());
    const auto summary = [this] { return w->summaryLabel->text(); };
    EXPECT_TRUE(summary().contains(kNames[0])) << summary().toStdString();
    EXPECT_TRUE(summary().contains(QStringLiteral("&nbsp;11</td>")));  // probes 1 and 2: minutes 0 to 10
    EXPECT_TRUE(summary().contains(kNames[3]));                         // probe 4 from minute 5 on
    EXPECT_FALSE(summary().contains(kNames[2]));                        // probe 3 has no reading
    EXPECT_TRUE(summary().contains(kSummaryRuleLine.toHtmlEscaped()));

    // Zoomed in on minutes 2 to 4: three readings, and probe 4 is out of view.
    w->plot->xAxis->setRange(at(2), at(4));
    ASSERT_TRUE(uitest::waitUntil([&] { return summary().contains(QStringLiteral("&nbsp;3</td>")); }));
    EXPECT_FALSE(summary().contains(QStringLiteral("&nbsp;11</td>")));
    EXPECT_FALSE(summary().contains(kNames[3]));
    w->wholeRangeButton->click();
    ASSERT_TRUE(uitest::waitUntil([&] { return summary().contains(QStringLiteral("&nbsp;11</td>")); }));
}

TEST_F(ChartWindowTest, RightButtonPansAndDoubleClickReturnsToTheWholeRange)
{
    open(windowData());
    const QCPRange whole = w->plot->xAxis->range();
    const QPointF from = pixelAt(5);
    mouse(QEvent::MouseButtonPress, from, Qt::RightButton);
    mouseMove(from + QPointF(-100, 0), Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, from + QPointF(-100, 0), Qt::RightButton);
    const QCPRange panned = w->plot->xAxis->range();
    EXPECT_NEAR(panned.size(), whole.size(), 1e-6);
    EXPECT_GT(panned.lower, whole.lower);  // dragged left: later times come into view
    EXPECT_EQ(w->plot->yAxis2->range(), QCPRange(0, 100));

    mouse(QEvent::MouseButtonDblClick, from, Qt::LeftButton);
    EXPECT_EQ(w->plot->xAxis->range(), whole);

    w->plot->xAxis->setRange(at(2), at(4));
    w->wholeRangeButton->click();
    EXPECT_EQ(w->plot->xAxis->range(), whole);
}

TEST_F(ChartWindowTest, ASpanOfOneMomentShowsAMinuteOnEitherSide)
{
    ChartData c;
    c.from = c.to = kStart;
    chart::buildSeries(c, {sample(0, {-18, -200, -200, -200})}, kNames);
    open(c);
    EXPECT_EQ(w->plot->xAxis->range(), QCPRange(at(-1), at(1)));
    w->readOutAt(pixelAt(0));
    EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + QLocale().toString(-18.0, 'f', 1));
}

TEST_F(ChartWindowTest, PrintPreviewShowsTheChartOnOnePage)
{
    open(windowData());
    int pages = -1;
    uitest::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &d) {
        auto *preview = d.findChild<QPrintPreviewWidget *>();
        pages = preview ? preview->pageCount() : -1;
        d.reject();
    });
    w->previewButton->click();
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ChartWindowTest, PointMarksOnlyWherePointsLieApart)
{
    open(windowData());
    // Eleven points over the width: far apart.
    EXPECT_EQ(w->plot->probeGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
    QVector<SampleReading> year;
    for (int m = 0; m < 20000; ++m)
        year << sample(m, {1, -200, -200, -200});
    ChartData dense;
    dense.from = kStart;
    dense.to = kStart.addSecs(20000 * 60);
    chart::buildSeries(dense, year, kNames);
    open(dense);
    EXPECT_EQ(w->plot->probeGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // Zoomed in on a few of them, the marks come back.
    w->plot->xAxis->setRange(at(0), at(20));
    w->plot->replot();
    EXPECT_EQ(w->plot->probeGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
}

TEST(DeliveryCardChart, TheChartButtonAsksForTheDeliverysChart)
{
    DeliveryCard card;
    DeliveryListing d;
    d.id = 7;
    d.start = kStart;
    card.setDelivery(d);
    QList<int> asked;
    QObject::connect(&card, &DeliveryCard::chartRequested, [&](int id) { asked << id; });
    EXPECT_TRUE(card.chartButton->isEnabled());
    card.chartButton->click();
    EXPECT_EQ(asked, QList<int>{7});
}

} // namespace
