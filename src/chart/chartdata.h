#pragma once
// What the common chart shows, free of widgets: the probe series built from a
// recorder's samples, the ranges of its axes, and the read-out of the values at a
// moment. The chart window and the command-line tool draw it with the same plot.
#include "db/samples.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace chart {

// A value at or below this means the probe had no reading.
constexpr double kNoReading = -100.0;
// Temperature extremes before the first temperature point.
constexpr double kNoTemperatureMax = -1000.0;

// One probe's line: times as seconds since 1970 of the naive wall-clock time,
// ascending; a NaN value after a run of readings marks a gap, so the line breaks
// there instead of bridging it.
struct ProbeSeries {
    QString name;
    bool present = false;    // at least one reading: a series, a legend entry and a check box
    bool rightAxis = false;  // an unscaled probe, drawn against the right axis (0 to 100 %)
    QVector<double> keys;
    QVector<double> values;
};

struct ChartData {
    QDateTime from;  // the time axis, from `from` to `to`
    QDateTime to;
    QStringList titleLines;
    std::array<ProbeSeries, 4> probes;
    double leftLow = 0;  // the temperature axis: the extremes with 2 degrees on each side
    double leftHigh = 0;
    // The samples themselves (in time order), for the summary of the visible range,
    // and the names of the doors ("Д 1".."Д 4" where the recorder names none).
    QVector<SampleReading> samples;
    std::array<QString, 4> doorNames;

    bool anyRightAxis() const
    {
        return std::any_of(probes.begin(), probes.end(), [](const ProbeSeries &p) { return p.present && p.rightAxis; });
    }
};

// The end of the time axis: an open delivery (an invalid end) runs to `now`, and
// an end before the start becomes the start plus one day.
QDateTime chartEnd(const QDateTime &from, const QDateTime &to, const QDateTime &now);

// The series and the temperature axis from the samples (in time order). A value
// above -100 is a reading; a probe whose type is above 0 stores unscaled values
// and goes to the right axis. The temperature extremes come from the other
// probes' readings; without any the axis shows -1003 to -998.
void buildSeries(ChartData &chart, const QVector<SampleReading> &samples, const std::array<QString, 4> &names);

// Seconds since 1970 of a naive wall-clock time, as the time axis counts.
inline double axisTime(const QDateTime &t)
{
    return double(t.toSecsSinceEpoch());
}

// The point the read-out takes on one series: among the points whose key lies
// from `low` to `high` (the visible ones) and which hold a value, the first at
// or after `t`, or the last one when `t` lies beyond them; -1 when none is
// visible. keyAt(i) and valueAt(i) give point i of `count`, keys ascending.
template <typename KeyAt, typename ValueAt>
int readOutPoint(int count, KeyAt keyAt, ValueAt valueAt, double low, double high, double t)
{
    const auto firstAtOrAfter = [&](double key) {
        int lo = 0, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (keyAt(mid) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    };
    const int begin = firstAtOrAfter(low);
    int end = begin;  // one past the last visible point
    {
        int lo = begin, hi = count;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (keyAt(mid) <= high)
                lo = mid + 1;
            else
                hi = mid;
        }
        end = lo;
    }
    for (int i = std::max(begin, firstAtOrAfter(t)); i < end; ++i)
        if (!std::isnan(valueAt(i)))
            return i;
    for (int i = end - 1; i >= begin; --i)
        if (!std::isnan(valueAt(i)))
            return i;
    return -1;
}

// A point found on a series: its time and value.
struct FoundPoint {
    double time = 0;
    double value = 0;
};

// The read-out at one moment. values[k] is what probe k's caption shows (none:
// the plain name); markerTime is probe 1's point, and only then are markers drawn,
// at markerTime for each probe with a value.
struct ReadOut {
    std::array<std::optional<double>, 4> values;
    std::optional<double> markerTime;
};

// Probes 2 to 4 show a value only at the time of probe 1's point when probe 1
// has one; without probe 1's point they show their own, with no marker.
ReadOut combineReadOut(const std::array<std::optional<FoundPoint>, 4> &found);

} // namespace chart
