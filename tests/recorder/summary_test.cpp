#include "recorder/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr int kNotFitted = -1;

struct Sample {
    qint64 secs;
    std::array<double, 4> probe;
    int alarms = 0;
    std::array<int, 4> door{kNotFitted, kNotFitted, kNotFitted, kNotFitted};
    std::array<int, 4> type{};
};

SampleSummary summarize(const std::vector<Sample> &samples)
{
    SummaryBuilder b;
    for (const Sample &s : samples)
        b.add(s.secs * 1000, s.probe, s.type, s.door, s.alarms);
    return b.result();
}

// Probe 0 only, a minute apart.
std::vector<Sample> probeSeries(const std::vector<double> &values)
{
    std::vector<Sample> samples;
    for (size_t i = 0; i < values.size(); ++i)
        samples.push_back({qint64(i) * 60, {values[i], kNone, kNone, kNone}});
    return samples;
}

TEST(Summary, MeanKineticTemperature)
{
    struct Case {
        std::vector<double> values;
        double mean;
        double mkt;
    } const cases[] = {
        {{-18, -18, -18, -18}, -18, -18},             // a constant: the constant itself
        {{-20, -20, 20, 20}, 0, 14.1995},             // warm hours weigh far more than cold ones
        {{2, 4, 6, 8}, 5, 5.3021},
        {{-25.5}, -25.5, -25.5},
    };
    for (const Case &c : cases) {
        const SampleSummary s = summarize(probeSeries(c.values));
        ASSERT_TRUE(s.probes[0]);
        EXPECT_NEAR(s.probes[0]->mean, c.mean, 1e-9);
        ASSERT_TRUE(s.probes[0]->mkt);
        EXPECT_NEAR(*s.probes[0]->mkt, c.mkt, 1e-4) << c.values.front();
    }
}

TEST(Summary, MinimumAndMaximumKeepTheFirstTimeReached)
{
    const SampleSummary s = summarize(probeSeries({3, -1, 7, -1, 7, 2}));
    ASSERT_TRUE(s.probes[0]);
    const ProbeSummary &p = *s.probes[0];
    EXPECT_EQ(p.readings, 6);
    EXPECT_EQ(p.min, -1);
    EXPECT_EQ(p.minMsecs, 60'000);
    EXPECT_EQ(p.max, 7);
    EXPECT_EQ(p.maxMsecs, 120'000);
}

TEST(Summary, ProbesWithoutReadingsAndUnscaledProbes)
{
    // Probe 1 never reads (NaN, -100 and below), probe 2 stores raw counts,
    // probe 3 reads only once among missing values.
    std::vector<Sample> samples = {
        {0, {-5, kNone, 1200, -100}},
        {60, {-6, -100, 1300, 4.5}},
        {120, {-7, -250.5, 1100, -120}},
    };
    for (Sample &s : samples)
        s.type = {0, 0, 32768, 0};
    const SampleSummary s = summarize(samples);
    EXPECT_TRUE(s.probes[0] && s.probes[0]->mkt);
    EXPECT_FALSE(s.probes[1]);
    ASSERT_TRUE(s.probes[2]);
    EXPECT_FALSE(s.probes[2]->mkt);
    EXPECT_EQ(s.probes[2]->mean, 1200);
    EXPECT_EQ(s.probes[2]->min, 1100);
    ASSERT_TRUE(s.probes[3]);
    EXPECT_EQ(s.probes[3]->readings, 1);
    EXPECT_EQ(s.probes[3]->min, 4.5);
    EXPECT_EQ(*s.probes[3]->mkt, 4.5);
}

TEST(Summary, AlarmTimeCapsGapsAtTwiceTheCommonInterval)
{
    // A minute apart, then a gap of eight minutes: the sample before the gap
    // lasts two minutes, the last one a minute. Bits: 1 high and 2 low of probe
    // 0, 4 high and 8 low of probe 1; both of probe 0 count as high.
    const std::vector<Sample> samples = {
        {0, {5, 5, kNone, kNone}, 1 | 8},
        {60, {5, 5, kNone, kNone}, 2},
        {120, {5, 5, kNone, kNone}, 1 | 4},   // before the gap: 120 s
        {600, {5, 5, kNone, kNone}, 3},
        {660, {5, 5, kNone, kNone}, 1 | 8},   // the last: 60 s
    };
    const SampleSummary s = summarize(samples);
    EXPECT_EQ(s.intervalSecs, 60);
    ASSERT_TRUE(s.probes[0] && s.probes[1]);
    EXPECT_EQ(s.probes[0]->highAlarmSecs, 60 + 120 + 60 + 60);
    EXPECT_EQ(s.probes[0]->lowAlarmSecs, 60);
    EXPECT_EQ(s.probes[1]->highAlarmSecs, 120);
    EXPECT_EQ(s.probes[1]->lowAlarmSecs, 60 + 60);
}

TEST(Summary, AlarmBitsOfAProbeWithoutAReadingDoNotCount)
{
    const SampleSummary s = summarize({{0, {5, kNone, kNone, kNone}, 1}, {60, {-150, kNone, kNone, kNone}, 1}});
    ASSERT_TRUE(s.probes[0]);
    EXPECT_EQ(s.probes[0]->highAlarmSecs, 60);
}

TEST(Summary, AlarmBitsOnAPrintedMinus100CountAsTheTableMarksThem)
{
    // Probe 0 reads -100 (printed with its mark, no reading) and then 5; probe
    // 1 only ever stores -100, with a low alarm; probe 2 stores -100 without alarms.
    const SampleSummary s = summarize({{0, {-100, -100, -100, kNone}, 1 | 8},
                                       {60, {-100, -100, -100, kNone}, 1 | 8},
                                       {120, {5, -100, -100, kNone}, 0}});
    ASSERT_TRUE(s.probes[0]);
    EXPECT_EQ(s.probes[0]->readings, 1);
    EXPECT_EQ(s.probes[0]->min, 5);
    EXPECT_EQ(s.probes[0]->highAlarmSecs, 120);
    ASSERT_TRUE(s.probes[1]);  // no reading, but alarm time to show
    EXPECT_EQ(s.probes[1]->readings, 0);
    EXPECT_FALSE(s.probes[1]->mkt);
    EXPECT_EQ(s.probes[1]->lowAlarmSecs, 120);
    EXPECT_FALSE(s.probes[2]);
}

TEST(Summary, DoorsOpenTimeAndOpenings)
{
    // Door 0: open at the start, closed, open twice in a row (bit 0, other bits
    // set), a gap, closed. Door 1: never fitted. Door 2: fitted from the third
    // sample, open once. Door 3: fitted but the open bit never set.
    const std::array<int, 4> rows[] = {
        {1, -1, -1, 8},
        {0, -1, -1, 0},
        {1, -1, 1, 0},
        {9, -1, 1, 8},  // before an eight-minute gap: 120 s
        {0, -1, 0, 0},
    };
    const qint64 times[] = {0, 60, 120, 180, 660};
    std::vector<Sample> samples;
    for (size_t i = 0; i < 5; ++i)
        samples.push_back({times[i], {kNone, kNone, kNone, kNone}, 0, rows[i]});
    const SampleSummary s = summarize(samples);
    EXPECT_FALSE(s.probes[0]);
    ASSERT_TRUE(s.doors[0]);
    EXPECT_EQ(s.doors[0]->openSecs, 60 + 60 + 120);
    EXPECT_EQ(s.doors[0]->openings, 2);
    EXPECT_FALSE(s.doors[1]);
    ASSERT_TRUE(s.doors[2]);
    EXPECT_EQ(s.doors[2]->openSecs, 180);
    EXPECT_EQ(s.doors[2]->openings, 1);
    ASSERT_TRUE(s.doors[3]);
    EXPECT_EQ(s.doors[3]->openSecs, 0);
    EXPECT_EQ(s.doors[3]->openings, 0);
}

TEST(Summary, TheLastSampleLastsTheMostCommonInterval)
{
    // Steps of 30 s (three times) and 60 s (once): the last open sample lasts
    // 30 s; a single sample has no interval and lasts nothing.
    const std::vector<Sample> samples = {
        {0, {kNone, kNone, kNone, kNone}, 0, {0, -1, -1, -1}},
        {30, {kNone, kNone, kNone, kNone}, 0, {0, -1, -1, -1}},
        {60, {kNone, kNone, kNone, kNone}, 0, {0, -1, -1, -1}},
        {120, {kNone, kNone, kNone, kNone}, 0, {0, -1, -1, -1}},
        {150, {kNone, kNone, kNone, kNone}, 0, {1, -1, -1, -1}},
    };
    EXPECT_EQ(summarize(samples).doors[0]->openSecs, 30);
    const SampleSummary one = summarize({samples.back()});
    EXPECT_EQ(one.intervalSecs, 0);
    EXPECT_EQ(one.doors[0]->openSecs, 0);
    EXPECT_EQ(one.doors[0]->openings, 1);
    EXPECT_EQ(summarize({}).samples, 0);
}

} // namespace
