// The common chart: its series and axes built from samples, the read-out's
// search and rule, and the chart window's check boxes, read-out, markers, zoom
// and pan.
#include "chart/chartdata.h"
#include "chart/chartplot.h"
#include "core/walltime.h"
#include "recorder/presentation.h"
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

TEST(ChartSeries, ReadingsJoinAcrossMissingOnesWithinTheGapLimitAndLoneOnesGetMarks)
{
    // A minute apart: the recording-gap limit is two minutes.
    ChartData c;
    chart::buildSeries(c,
                       {
                           sample(0, {5, -200, -100, 1}),
                           sample(1, {-100, 3, -100, kNull}),
                           sample(2, {-150, 4, -100, 1}),
                           sample(3, {6, -200, -100, kNull}),
                           sample(4, {kNull, -200, -100, 1}),
                           sample(5, {7, -200, -100.5, kNull}),
                       },
                       kNames);
    const chart::ProbeSeries &p1 = c.probes[0];
    EXPECT_TRUE(p1.present);
    EXPECT_EQ(p1.name, kNames[0]);
    // Minutes 0 and 3 lie three minutes apart: a break between them; 3 and 5 join.
    expectValues(p1.keys, {at(0), (at(0) + at(3)) / 2, at(3), at(5)}, "P1 keys");
    expectValues(p1.values, {5, kNull, 6, 7}, "P1 values");
    // The reading at minute 0 has no neighbour on its line: it gets a mark.
    expectValues(p1.markKeys, {at(0)}, "P1 mark keys");
    expectValues(p1.markValues, {5}, "P1 mark values");
    expectValues(c.probes[1].keys, {at(1), at(2)}, "P2 keys");
    EXPECT_TRUE(c.probes[1].markKeys.isEmpty());
    // Every other reading missing: one unbroken line, no marks.
    expectValues(c.probes[3].keys, {at(0), at(2), at(4)}, "P4 keys");
    expectValues(c.probes[3].values, {1, 1, 1}, "P4 values");
    EXPECT_TRUE(c.probes[3].markKeys.isEmpty());
    // -100 itself is printed but not plotted: no series, no check box.
    EXPECT_FALSE(c.probes[2].present);
    EXPECT_TRUE(c.probes[2].keys.isEmpty());
    EXPECT_EQ(c.leftLow, 1 - 2);
    EXPECT_EQ(c.leftHigh, 7 + 2);
}

TEST(ChartSeries, ASingleSampleAndReadingsBetweenRecordingGapsAreMarks)
{
    ChartData one;
    chart::buildSeries(one, {sample(0, {-18, -200, -200, -200})}, kNames);
    expectValues(one.probes[0].markKeys, {at(0)}, "one sample");

    // Every minute, but probe 1 reads only at minutes 0, 10 and 11.
    QVector<SampleReading> samples;
    for (int m = 0; m <= 11; ++m)
        samples << sample(m, {m == 0 || m >= 10 ? 2.0 : -200, 1, -200, -200});
    ChartData c;
    chart::buildSeries(c, samples, kNames);
    expectValues(c.probes[0].values, {2, kNull, 2, 2}, "P1 values");
    expectValues(c.probes[0].markKeys, {at(0)}, "P1 marks");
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

TEST(ChartReadOut, TakesTheFirstRowAtOrAfterThePointerWhereAShownProbeReads)
{
    // Minutes 0..5; probe 1 reads at 0, 1 and 4, probe 2 at 3 and 5.
    const QVector<SampleReading> samples = {
        sample(0, {1, -200, -200, -200}), sample(1, {2, -200, -200, -200}), sample(2, {-200, -200, -200, -200}),
        sample(3, {-200, 30, -200, -200}), sample(4, {5, -100, -200, -200}), sample(5, {-200, 50, -200, -200}),
    };
    const std::array<bool, 4> both{true, true, false, false};
    const std::array<bool, 4> first{true, false, false, false};
    struct Case {
        const char *what;
        std::array<bool, 4> shown;
        double low, high, t;
        int row;
    } const cases[] = {
        {"before the first row", both, at(-10), at(10), at(-1), 0},
        {"on a row", both, at(-10), at(10), at(1), 1},
        {"between rows", both, at(-10), at(10), at(0) + 30, 1},
        {"a row without readings: the next with one", both, at(-10), at(10), at(2), 3},
        {"probe 2 hidden: its rows are skipped", first, at(-10), at(10), at(2), 4},
        {"beyond the last row", both, at(-10), at(10), at(9), 5},
        {"beyond the last row probe 1 reads", first, at(-10), at(10), at(9), 4},
        {"before the visible range", both, at(3), at(4), at(0), 3},
        {"beyond the visible range", both, at(0), at(2), at(5), 1},
        {"nothing visible", both, at(6), at(9), at(7), -1},
        {"nothing shown", {}, at(-10), at(10), at(1), -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chart::readOutRow(samples, c.shown, c.low, c.high, c.t), c.row) << c.what;

    // Each shown probe's value in the row, blank where it has no reading there.
    const chart::ReadOut r = chart::readOutAt(samples, both, at(-10), at(10), at(4));
    EXPECT_EQ(r.time, at(4));
    EXPECT_EQ(r.values[0], 5.0);
    EXPECT_FALSE(r.values[1]);  // -100: printed, not plotted
    EXPECT_FALSE(chart::readOutAt({}, both, 0, 1e12, 0).time);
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

TEST_F(ChartWindowTest, InAGapOfProbe1TheOtherProbesReadAtTheirOwnRow)
{
    // Probe 1 reads from minute 0 to 10 but not at minutes 4 to 6.
    ChartData c = windowData();
    for (int m = 4; m <= 6; ++m)
        c.samples[m].probe[0] = -200;
    const QVector<SampleReading> samples = c.samples;
    chart::buildSeries(c, samples, kNames);
    open(c);
    w->readOutAt(pixelAt(5));
    EXPECT_EQ(caption(0), kNames[0]);
    EXPECT_EQ(caption(1), kNames[1] + QStringLiteral(" -15.0"));
    EXPECT_EQ(caption(3), kNames[3] + QStringLiteral(" 55.0"));
    EXPECT_EQ(w->markerTimeLabel->text(), dateTimeText(kStart.addSecs(5 * 60)));
    EXPECT_FALSE(w->markerShown(0));
    EXPECT_TRUE(w->markerShown(1));
    EXPECT_TRUE(w->markerShown(3));

    // With probes 2 and 4 hidden, the read-out takes probe 1's next reading.
    w->probeBoxes[1]->click();
    w->probeBoxes[3]->click();
    w->readOutAt(pixelAt(5));
    EXPECT_EQ(caption(0), kNames[0] + QStringLiteral(" 8.0"));
    EXPECT_EQ(caption(1), kNames[1]);
    EXPECT_EQ(w->markerTimeLabel->text(), dateTimeText(kStart.addSecs(7 * 60)));
}

TEST_F(ChartWindowTest, TheReadOutTellsAValueAsTheReportDoes)
{
    ChartData c;
    c.from = kStart;
    c.to = kStart.addSecs(120);
    const QVector<SampleReading> samples = {sample(0, {5.05, -18.25, -200, -200}), sample(1, {0.15, 2, -200, -200})};
    chart::buildSeries(c, samples, kNames);
    c.samples = samples;
    open(c);
    w->readOutAt(pixelAt(0));
    EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + probeText(5.05, 0, 0).trimmed());
    EXPECT_EQ(caption(0), kNames[0] + QStringLiteral(" 5.1"));
    EXPECT_EQ(caption(1), kNames[1] + QStringLiteral(" -18.3"));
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
    EXPECT_TRUE(summary().contains(summaryRuleLine().toHtmlEscaped()));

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
    c.samples = {sample(0, {-18, -200, -200, -200})};
    chart::buildSeries(c, c.samples, kNames);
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
