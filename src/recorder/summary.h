#pragma once
// The summary of a run of samples: what a trip's inspector asks first. Per
// probe with a reading: how many readings, the lowest and highest value with
// the first time each was reached, the mean, the mean kinetic temperature and
// the time in high and low alarm; per fitted door: the time open and how often
// it was opened. Samples are added one at a time in time order, so a caller
// that reads them in batches summarises as they arrive, in one pass.
//
// A sample lasts until the next sample of the run, but at most twice the run's
// most common interval (the recording-gap limit), so a gap in recording counts as
// neither alarm nor open time; the last sample lasts one most common interval.
// The mean kinetic temperature weighs every reading alike.
//
// What a reading is, and what counts as alarm time, follows the rules of
// recorder/presentation.h: the minimum, maximum, mean and mean kinetic
// temperature take the values above -100, the alarm time every sample whose
// printed value carries an alarm mark.
#include <QtGlobal>

#include <array>
#include <map>
#include <optional>

// A probe's summary; with no reading (only alarm time on printed -100 values)
// its minimum, maximum and mean are 0 and it has no mean kinetic temperature.
struct ProbeSummary {
    int probe = 0;  // 0..3
    qint64 readings = 0;
    double min = 0;
    qint64 minMsecs = 0;  // the naive wall-clock time the minimum was first reached
    double max = 0;
    qint64 maxMsecs = 0;
    double mean = 0;
    std::optional<double> mkt;  // none when a reading is not in degrees
    qint64 highAlarmSecs = 0;
    qint64 lowAlarmSecs = 0;
};

struct DoorSummary {
    int door = 0;  // 0..3
    qint64 openSecs = 0;
    qint64 openings = 0;  // runs of open samples, one already open at the start included
};

struct SampleSummary {
    std::array<std::optional<ProbeSummary>, 4> probes;  // none: no reading and no alarm time in the run
    std::array<std::optional<DoorSummary>, 4> doors;    // none: not fitted in the run
    qint64 samples = 0;
    qint64 intervalSecs = 0;  // the most common interval; 0 with fewer than two samples
};

// The longest a sample lasts: twice the most common interval of its run. Beyond
// it the recorder was not recording; the charts break a probe's line there too.
inline qint64 recordingGapLimit(qint64 commonInterval)
{
    return 2 * commonInterval;
}

// The most common of the step lengths counted in `steps` (a map from the length
// to what `count` counts): the shorter one of equally common steps; 0 when empty.
template <typename StepMap, typename Count>
qint64 mostCommonStep(const StepMap &steps, Count count)
{
    qint64 best = 0;
    qint64 interval = 0;
    for (const auto &[step, counted] : steps)
        if (qint64(count(counted)) > best) {
            best = qint64(count(counted));
            interval = step;
        }
    return interval;
}

class SummaryBuilder {
public:
    // ΔH/R of the mean kinetic temperature (kelvin).
    static constexpr double kActivationOverR = 10000.0;

    // Adds the next sample (later than the previous one). A probe value of
    // -100 or below, or NaN, is no reading; a probe type other than 0 stores unscaled
    // values (no mean kinetic temperature). Bits 2p and 2p+1 of `alarms` are
    // probe p's high and low alarm (high wins when both are set), counted where
    // the value is printed (-100 and above); a door value
    // of -1 is a contact not fitted, bit 0 set an open door.
    void add(qint64 msecs, const std::array<double, 4> &probe, const std::array<int, 4> &probeType,
             const std::array<int, 4> &door, int alarms);

    // The summary of the samples added so far.
    SampleSummary result() const;

private:
    // What a sample is counted for in alarm and open time: high alarm of
    // probes 0..3, low alarm of probes 0..3, open doors 0..3.
    using Flags = quint16;
    // Per length of the step to the next sample: how many steps, and how many
    // of them carried each flag. The step lengths are capped only at the end,
    // once the most common one is known.
    struct StepCounts {
        qint64 steps = 0;
        std::array<qint64, 12> flagged{};
    };

    struct Probe {
        qint64 readings = 0;
        double min = 0, max = 0;
        qint64 minMsecs = 0, maxMsecs = 0;
        double sum = 0;
        double kelvinRef = 0;  // the scale of the exponential sum, to keep it in range
        double expSum = 0;
        bool degrees = true;
    };
    struct Door {
        bool fitted = false;
        qint64 openings = 0;
    };

    std::array<Probe, 4> m_probes;
    std::array<Door, 4> m_doors;
    std::map<qint64, StepCounts> m_steps;  // by step length in milliseconds
    qint64 m_samples = 0;
    qint64 m_lastMsecs = 0;
    Flags m_lastFlags = 0;
    qint64 m_lastStepMsecs = -1;
    StepCounts *m_lastStep = nullptr;
};
