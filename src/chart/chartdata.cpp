#include "chart/chartdata.h"

#include <limits>

namespace chart {

QDateTime chartEnd(const QDateTime &from, const QDateTime &to, const QDateTime &now)
{
    if (to.isValid())
        return to;
    return now < from ? from.addDays(1) : now;
}

void buildSeries(ChartData &chart, const QVector<SampleReading> &samples, const std::array<QString, 4> &names)
{
    constexpr double gap = std::numeric_limits<double>::quiet_NaN();
    double high = kNoTemperatureMax;
    double low = -kNoTemperatureMax;
    for (size_t k = 0; k < 4; ++k) {
        ProbeSeries &p = chart.probes[k];
        p = ProbeSeries{};
        p.name = names[k];
        // At most one point per sample (a gap takes the place of a reading).
        p.keys.reserve(samples.size());
        p.values.reserve(samples.size());
    }
    for (const SampleReading &s : samples) {
        const double key = axisTime(s.time);
        for (size_t k = 0; k < 4; ++k) {
            ProbeSeries &p = chart.probes[k];
            const double v = s.probe[k];
            if (!(v > kNoReading)) {  // NULL (NaN) included
                if (!p.values.isEmpty() && !std::isnan(p.values.constLast())) {
                    p.keys << key;
                    p.values << gap;
                }
                continue;
            }
            if (s.probeType[k] > 0)
                p.rightAxis = true;
            p.present = true;
            p.keys << key;
            p.values << v;
            if (s.probeType[k] == 0) {
                high = std::max(high, v);
                low = std::min(low, v);
            }
        }
    }
    for (ProbeSeries &p : chart.probes) {
        if (!p.values.isEmpty() && std::isnan(p.values.constLast())) {  // a trailing gap breaks nothing
            p.keys.removeLast();
            p.values.removeLast();
        }
        p.keys.squeeze();
        p.values.squeeze();
    }
    if (low > high)
        low = high - 1;
    chart.leftLow = low - 2;
    chart.leftHigh = high + 2;
}

ReadOut combineReadOut(const std::array<std::optional<FoundPoint>, 4> &found)
{
    ReadOut r;
    std::optional<double> t0;
    if (found[0]) {
        t0 = found[0]->time;
        r.values[0] = found[0]->value;
    }
    for (size_t k = 1; k < 4; ++k) {
        if (!found[k])
            continue;
        if (t0 && found[k]->time != *t0)
            continue;
        r.values[k] = found[k]->value;
    }
    r.markerTime = t0;
    return r;
}

} // namespace chart
