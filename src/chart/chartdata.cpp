/*
 * Packs sample rows into small fixed-size records, then derives the probe lines, the temperature
 * range and the read-out from those records. buildSeries() sets the gap limit before it walks the
 * line points, because that walk breaks the line by it. The row search is binary, so the samples
 * must be in time order.
 */
#include "chart/chartdata.h"

#include "recorder/presentation.h"

#include <cmath>
#include <limits>
#include <map>

namespace chart {

namespace {

// The recording-gap limit of the samples, in seconds.
double gapLimitSecs(const QVector<ChartSample> &samples)
{
    // Counts how often each time step occurs: samples at 0, 60, 120 and 300 s give 60000 ms twice
    // and 180000 ms once. Fewer than two samples leave it empty.
    std::map<qint64, qint64> steps;
    for (qsizetype i = 1; i < samples.size(); ++i)
        ++steps[samples[i].msecs - samples[i - 1].msecs];
    return double(recordingGapLimit(mostCommonStep(steps, [](qint64 n) { return n; }))) / 1000.0;
}

} // namespace

ChartSample chartSample(const SampleReading &s)
{
    ChartSample c;
    c.msecs = s.time.toMSecsSinceEpoch();
    for (size_t k = 0; k < 4; ++k) {
        // An integer cannot hold NaN, so a missing value becomes the kNull marker, which value()
        // turns back into NaN.
        c.hundredths[k] = std::isnan(s.probe[k]) ? ChartSample::kNull : qint32(storedHundredths(s.probe[k]));
        // Door value 3 is kept as 1, its lowest bit, and -1 stays -1. set() only ORs bits in, so
        // it is called once for each probe on a fresh sample.
        c.set(k, s.door[k] == -1 ? -1 : s.door[k] & 1, (s.probeType[k] > 0) - (s.probeType[k] < 0));
    }
    c.alarms = quint8(s.alarms);
    return c;
}

QVector<ChartSample> chartSamples(const QVector<SampleReading> &samples)
{
    QVector<ChartSample> result;
    result.reserve(samples.size());
    for (const SampleReading &s : samples)
        result.append(chartSample(s));
    return result;
}

SampleSummary summarizeChartSamples(const ChartSample *begin, const ChartSample *end)
{
    SummaryBuilder summary;
    std::array<double, 4> probe{};
    std::array<int, 4> type{};
    std::array<int, 4> door{};
    // All four entries are refilled for each sample, so nothing carries over from the one before.
    for (const ChartSample *s = begin; s != end; ++s) {
        for (size_t k = 0; k < 4; ++k) {
            probe[k] = s->value(k);
            type[k] = s->typeSign(k);
            door[k] = s->door(k);
        }
        summary.add(s->msecs, probe, type, door, s->alarms);
    }
    return summary.result();
}

void buildSeries(ChartData &chart, const QVector<SampleReading> &samples, const std::array<QString, 4> &names)
{
    chart.samples = chartSamples(samples);
    buildSeries(chart, names);
}

void buildSeries(ChartData &chart, const std::array<QString, 4> &names, bool linePoints)
{
    chart.gapLimitSecs = gapLimitSecs(chart.samples);
    // The extremes start inverted, so the first temperature reading replaces both.
    double high = kNoTemperatureMax;
    double low = -kNoTemperatureMax;
    for (size_t k = 0; k < 4; ++k) {
        ProbeSeries &p = chart.probes[k];
        // Starts from an empty series, so building again does not add to old points.
        p = ProbeSeries{};
        p.name = names[k];
        for (const ChartSample &s : std::as_const(chart.samples)) {
            const double v = s.value(k);
            if (!isPlottedReading(v))
                continue;
            p.present = true;
            // One reading of positive type moves the whole probe to the right axis, while the
            // extremes take in only readings of type 0.
            if (s.typeSign(k) > 0)
                p.rightAxis = true;
            if (s.typeSign(k) == 0) {
                high = std::max(high, v);
                low = std::min(low, v);
            }
        }
        // The line's current run of joined readings: how many, and the first one.
        qsizetype run = 0;
        // With a limit of 120 s, readings at 0, 60 and 600 s make a run of two, a NaN point at 330
        // s, then a run of one, and only the last gets a mark.
        double runKey = 0, runValue = 0;
        const auto endRun = [&] {
            if (run == 1) {
                p.markKeys << runKey;
                p.markValues << runValue;
            }
        };
        forEachLinePoint(chart, k, [&](double key, double value) {
            if (linePoints) {
                p.keys << key;
                p.values << value;
            }
            if (std::isnan(value)) {
                endRun();
                run = 0;
            } else if (run++ == 0) {
                runKey = key;
                runValue = value;
            }
        });
        // No NaN point follows the last run, so it is closed here.
        endRun();
    }
    // Still inverted means no temperature reading: 1000 and -1000 become -1001 and -1000 before
    // the margins are added.
    if (low > high)
        low = high - 1;
    chart.leftLow = low - 2;
    chart.leftHigh = high + 2;
}

int readOutRow(const QVector<ChartSample> &samples, const std::array<bool, 4> &shown, double low, double high,
               double t)
{
    // The index of the first row whose time is at or after `key`, or after it.
    const auto firstFrom = [&](double key, bool after) {
        return std::partition_point(samples.begin(), samples.end(),
                                    [&](const ChartSample &s) {
                                        const double secs = axisTime(s);
                                        return after ? secs <= key : secs < key;
                                    }) -
               samples.begin();
    };
    const auto hasReading = [&](qsizetype i) {
        for (size_t k = 0; k < 4; ++k)
            if (shown[k] && isPlottedReading(samples[i].value(k)))
                return true;
        return false;
    };
    const qsizetype begin = firstFrom(low, false);
    const qsizetype end = firstFrom(high, true);  // one past the last visible row
    const qsizetype at = firstFrom(t, false);
    // With rows at 0, 60 and 120 s and t = 70, the row at 120 is tried first, then those at 60 and
    // 0. The max and min keep both searches inside the visible range when t lies outside it.
    for (qsizetype i = std::max(begin, at); i < end; ++i)
        if (hasReading(i))
            return int(i);
    for (qsizetype i = std::min(end, at) - 1; i >= begin; --i)
        if (hasReading(i))
            return int(i);
    return -1;
}

ReadOut readOutAt(const QVector<ChartSample> &samples, const std::array<bool, 4> &shown, double low, double high,
                  double t)
{
    ReadOut r;
    const int row = readOutRow(samples, shown, low, high, t);
    // Without a row, the time and all values stay unset.
    if (row < 0)
        return r;
    const ChartSample &s = samples[row];
    r.time = axisTime(s);
    for (size_t k = 0; k < 4; ++k)
        if (shown[k] && isPlottedReading(s.value(k)))
            r.values[k] = s.value(k);
    return r;
}

} // namespace chart
