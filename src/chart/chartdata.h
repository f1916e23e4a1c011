#pragma once
// What the common chart shows, free of widgets: the probe series built from a
// recorder's samples, the ranges of its axes, and the read-out of the values at a
// moment. The chart window, the delivery card and the command-line tool draw it.
#include "db/samples.h"
#include "recorder/presentation.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace chart {

// Temperature extremes before the first temperature point.
constexpr double kNoTemperatureMax = -1000.0;

// One probe's line: times as seconds since 1970 of the naive wall-clock time,
// ascending. Neighbouring readings further apart than the recording-gap limit
// (recorder/summary.h) have a NaN point between them, so the line breaks there;
// closer ones are joined across missing readings. A reading with no neighbour on
// its line is drawn by no line, so it is listed again among the point marks.
struct ProbeSeries {
    QString name;
    bool present = false;    // at least one reading: a series, a legend entry and a check box
    bool rightAxis = false;  // an unscaled probe, drawn against the right axis (0 to 100 %)
    QVector<double> keys;
    QVector<double> values;
    QVector<double> markKeys;  // the readings standing alone
    QVector<double> markValues;
};

// A sample as the chart keeps it for the read-out and the summary of the visible
// range: the time, the stored values in hundredths (the columns hold two decimals)
// and what the summary counts of the probe types, doors and alarms: a year of
// one-minute samples takes 17 MB in this form, 48 MB as whole rows.
struct ChartSample {
    static constexpr qint32 kNull = std::numeric_limits<qint32>::min();  // a NULL value

    qint64 msecs = 0;                    // the naive wall-clock time, ms since 1970
    std::array<qint32, 4> hundredths{};  // the probes' values
    quint8 alarms = 0;                   // the probes' high and low alarm bits
    quint8 doorBits = 0;                 // two bits a door: 0, 1 or 2 for -1 (see door())
    quint8 typeBits = 0;                 // two bits a probe: 0, 1 or 2 for -1 (see typeSign())

    // A door: -1 when no contact is fitted, else its open bit.
    int door(size_t k) const { return fromBits(doorBits, k); }
    // The sign of a probe's type: 0 for degrees.
    int typeSign(size_t k) const { return fromBits(typeBits, k); }
    void set(size_t k, int door, int typeSign)
    {
        doorBits = quint8(doorBits | toBits(door) << (2 * k));
        typeBits = quint8(typeBits | toBits(typeSign) << (2 * k));
    }

    // A probe's value as read from the database; NaN for NULL.
    double value(size_t k) const
    {
        return hundredths[k] == kNull ? std::numeric_limits<double>::quiet_NaN() : hundredths[k] / 100.0;
    }

private:
    static int toBits(int v) { return v < 0 ? 2 : v; }
    static int fromBits(quint8 bits, size_t k)
    {
        const int v = bits >> (2 * k) & 3;
        return v == 2 ? -1 : v;
    }
};
// 32 bytes: a year of one-minute samples takes 17 MB.
static_assert(sizeof(ChartSample) == 32);

// The chart's form of a stored sample, and of a whole range of them.
ChartSample chartSample(const SampleReading &s);
QVector<ChartSample> chartSamples(const QVector<SampleReading> &samples);

// The summary of the samples [begin, end), as summarizeSamples() makes it of whole rows.
SampleSummary summarizeChartSamples(const ChartSample *begin, const ChartSample *end);

struct ChartData {
    QDateTime from;  // the time axis, from `from` to `to`
    QDateTime to;
    QStringList titleLines;
    QString documentTitle;  // the name its print job carries
    std::array<ProbeSeries, 4> probes;
    double leftLow = 0;  // the temperature axis: the extremes with 2 degrees on each side
    double leftHigh = 0;
    // The samples themselves (in time order), for the read-out and the summary of
    // the visible range, and the names of the doors.
    QVector<ChartSample> samples;
    std::array<QString, 4> doorNames;
    double gapLimitSecs = 0;  // neighbouring readings further apart break the line

    bool anyRightAxis() const
    {
        return std::any_of(probes.begin(), probes.end(), [](const ProbeSeries &p) { return p.present && p.rightAxis; });
    }
};

// The series and the temperature axis from the chart's samples (in time order). A
// plotted reading (recorder/presentation.h) is a point; a probe whose type is
// above 0 stores unscaled values and goes to the right axis. The temperature
// extremes come from the other probes' readings; without any the axis shows
// -1003 to -998. Without `linePoints` the series' keys and values stay empty:
// the plot takes its lines' points straight from the samples (forEachLinePoint).
void buildSeries(ChartData &chart, const std::array<QString, 4> &names, bool linePoints = true);
// The same from whole sample rows, which become the chart's samples.
void buildSeries(ChartData &chart, const QVector<SampleReading> &samples, const std::array<QString, 4> &names);

// Hands probe k's line to take(key, value) point by point: its plotted readings
// in time order, and a NaN point halfway between neighbours further apart than
// the recording-gap limit, where the line breaks.
template <typename Take>
void forEachLinePoint(const ChartData &chart, size_t k, Take take);

// Seconds since 1970 of a naive wall-clock time, as the time axis counts.
inline double axisTime(const QDateTime &t)
{
    return double(t.toSecsSinceEpoch());
}
inline double axisTime(const ChartSample &s)
{
    return double(s.msecs / 1000);
}

// The read-out at one moment: one sample row, its time, and each shown probe's
// reading in that row (none: that probe has no reading there).
struct ReadOut {
    std::optional<double> time;  // axis seconds; none when no row was found
    std::array<std::optional<double>, 4> values;
};

// The read-out's row: among the samples whose time lies from `low` to `high`
// (the visible range, axis seconds) and where any `shown` probe has a plotted
// reading, the first at or after `t`, else the last one before it; -1 when none.
int readOutRow(const QVector<ChartSample> &samples, const std::array<bool, 4> &shown, double low, double high,
               double t);
ReadOut readOutAt(const QVector<ChartSample> &samples, const std::array<bool, 4> &shown, double low, double high,
                  double t);

template <typename Take>
void forEachLinePoint(const ChartData &chart, size_t k, Take take)
{
    double last = 0;
    bool any = false;
    for (const ChartSample &s : chart.samples) {
        const double v = s.value(k);
        if (!isPlottedReading(v))
            continue;
        const double key = axisTime(s);
        if (any && key - last > chart.gapLimitSecs)
            take((last + key) / 2, std::numeric_limits<double>::quiet_NaN());
        take(key, v);
        last = key;
        any = true;
    }
}

} // namespace chart

Q_DECLARE_TYPEINFO(chart::ChartSample, Q_PRIMITIVE_TYPE);
