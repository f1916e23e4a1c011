// The common chart's data: its series and axes built from samples, and the
// read-out's search and rule.
#include "chart/chartdata.h"
#include "chartsamples.h"

#include <gtest/gtest.h>

using chart::ChartData;
using namespace chartfixture;

namespace {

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
    const QVector<chart::ChartSample> samples = chart::chartSamples({
        sample(0, {1, -200, -200, -200}), sample(1, {2, -200, -200, -200}), sample(2, {-200, -200, -200, -200}),
        sample(3, {-200, 30, -200, -200}), sample(4, {5, -100, -200, -200}), sample(5, {-200, 50, -200, -200}),
    });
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

} // namespace
