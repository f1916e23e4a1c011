/*
 * Gathers probe readings, alarm marks and door openings sample by sample, then turns them into
 * per-probe and per-door figures. add() can credit a sample's time only when the next one arrives,
 * so it carries the previous sample's flags forward and counts them under the length of the step.
 * result() finds the most common step, caps longer ones and multiplies out the times. It changes
 * nothing, so it can be asked between calls of add().
 */
#include "recorder/summary.h"

#include "recorder/presentation.h"

#include <bit>
#include <cmath>

namespace {

constexpr double kZeroCelsius = 273.15;
constexpr int kHighFlag = 0;
constexpr int kLowFlag = 4;
constexpr int kOpenFlag = 8;

} // namespace

// Call in time order: the step to the previous sample is the key the durations are counted under.
void SummaryBuilder::add(qint64 msecs, const std::array<double, 4> &probe, const std::array<int, 4> &probeType,
                         const std::array<int, 4> &door, int alarms)
{
    // The previous sample lasts until this one.
    if (m_samples > 0) {
        const qint64 step = msecs - m_lastMsecs;
        if (step != m_lastStepMsecs) {  // neighbouring steps are mostly alike
            // References into a std::map survive later insertions, so the pointer can be kept and
            // spares a lookup while the step stays the same.
            m_lastStep = &m_steps[step];
            m_lastStepMsecs = step;
        }
        StepCounts &counts = *m_lastStep;
        ++counts.steps;
        // Each pass clears the lowest set bit, so only the flags present are visited.
        for (Flags f = m_lastFlags; f != 0; f &= Flags(f - 1))
            ++counts.flagged[size_t(std::countr_zero(unsigned(f)))];
    }

    Flags flags = 0;
    for (size_t i = 0; i < 4; ++i) {
        const double value = probe[i];
        // The alarm time counts what the sample table marks: every printed value
        // with its alarm bit, -100 included.
        if (!isPrintedReading(value))
            continue;
        // With alarms = 6 (binary 0110), probe 0 gets bits 2, low alarm, and probe 1 gets bits 1,
        // high alarm; the flags become bits 4 and 1.
        const int bits = alarms >> (2 * i);
        if (bits & 1)
            flags |= Flags(1u << (kHighFlag + i));
        else if (bits & 2)
            flags |= Flags(1u << (kLowFlag + i));
        if (!isPlottedReading(value))
            continue;
        Probe &p = m_probes[i];
        if (p.readings == 0) {
            p.min = p.max = value;
            p.minMsecs = p.maxMsecs = msecs;
            // The first reading becomes the reference, so its own exponential term is exactly 1
            // and later terms stay near that scale.
            p.kelvinRef = value + kZeroCelsius;
        } else if (value < p.min) {
            p.min = value;
            p.minMsecs = msecs;
        } else if (value > p.max) {
            p.max = value;
            p.maxMsecs = msecs;
        }
        ++p.readings;
        p.sum += value;
        // One reading of another type rules out the kinetic mean for the whole run, even if
        // degrees return later.
        if (probeType[i] != 0)
            p.degrees = false;
        else if (p.degrees)
            p.expSum += std::exp(kActivationOverR / p.kelvinRef - kActivationOverR / (value + kZeroCelsius));
    }
    for (size_t i = 0; i < 4; ++i) {
        Door &d = m_doors[i];
        if (door[i] == -1)
            continue;
        d.fitted = true;
        if (door[i] & 1) {
            const Flags open = Flags(1u << (kOpenFlag + i));
            // A run of open samples is one opening; a sample without the contact ends it.
            if (!(m_lastFlags & open) || m_samples == 0)
                ++d.openings;
            flags |= open;
        }
    }
    m_lastFlags = flags;
    m_lastMsecs = msecs;
    ++m_samples;
}

SampleSummary SummaryBuilder::result() const
{
    SampleSummary s;
    s.samples = m_samples;
    const qint64 interval = mostCommonStep(m_steps, [](const StepCounts &c) { return c.steps; });
    s.intervalSecs = interval / 1000;

    std::array<qint64, 12> msecs{};
    for (const auto &[step, counts] : m_steps) {
        // With a common step of 300 s the cap is 600 s, so a flagged sample before a one-hour gap
        // counts 600 s.
        const qint64 length = std::min(step, recordingGapLimit(interval));
        for (size_t f = 0; f < msecs.size(); ++f)
            msecs[f] += counts.flagged[f] * length;
    }
    // The last sample has no following step and is in no count yet; with a single sample the
    // interval is 0 and it adds nothing.
    if (m_samples > 0)
        for (size_t f = 0; f < msecs.size(); ++f)
            if (m_lastFlags & (1u << f))
                msecs[f] += interval;

    for (size_t i = 0; i < 4; ++i) {
        const Probe &p = m_probes[i];
        // Milliseconds are rounded to the nearest second: 1499 gives 1 and 1500 gives 2.
        const qint64 highAlarmSecs = (msecs[kHighFlag + i] + 500) / 1000;
        const qint64 lowAlarmSecs = (msecs[kLowFlag + i] + 500) / 1000;
        if (p.readings > 0 || highAlarmSecs > 0 || lowAlarmSecs > 0) {
            ProbeSummary ps;
            ps.probe = int(i);
            ps.readings = p.readings;
            if (p.readings > 0) {
                ps.min = p.min;
                ps.minMsecs = p.minMsecs;
                ps.max = p.max;
                ps.maxMsecs = p.maxMsecs;
                ps.mean = p.sum / double(p.readings);
            }
            if (p.readings > 0 && p.degrees) {
                // ΔH/R / -ln(mean of exp(-ΔH/RT)), the exponentials taken relative to the first reading's.
                const double lnMean = std::log(p.expSum / double(p.readings)) - kActivationOverR / p.kelvinRef;
                ps.mkt = kActivationOverR / -lnMean - kZeroCelsius;
            }
            ps.highAlarmSecs = highAlarmSecs;
            ps.lowAlarmSecs = lowAlarmSecs;
            s.probes[i] = ps;
        }
        const Door &d = m_doors[i];
        if (d.fitted) {
            DoorSummary ds;
            ds.door = int(i);
            ds.openSecs = (msecs[kOpenFlag + i] + 500) / 1000;
            ds.openings = d.openings;
            s.doors[i] = ds;
        }
    }
    return s;
}
