/*
 * Builds a synthetic recorder image: a header with settings, then delivery events and samples in
 * time order. Each step of the main loop writes the events that have fallen due, then moves the
 * weather, doors, cargo temperatures and probe faults on by one interval and stores a sample. All
 * chance comes from one seeded generator, so equal options give equal images, and an added,
 * removed or reordered draw changes everything after it. Writing stops at the end of the period or
 * when the record area is full, whichever comes first.
 */
#include "recorder/simulator.h"

#include "core/error.h"
#include "recorder/configblock.h"
#include "recorder/memoryimage.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr qint64 Minute = 60;
constexpr qint64 Hour = 3600;
constexpr qint64 Day = 86400;
// The record holds its time as an unsigned 32-bit count of seconds, and this is the largest it can
// carry.
constexpr qint64 LastRecorderTime = 0xFFFFFFFF;

// splitmix64: small, fast and the same everywhere, unlike the std distributions.
class Random {
public:
    explicit Random(quint64 seed) : m_state(seed) {}
    quint64 next()
    {
        // The state advances by a fixed odd step and wraps modulo 2^64, which unsigned arithmetic
        // allows; the lines after it only mix a copy.
        quint64 z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // An integer in lo .. hi.
    qint64 between(qint64 lo, qint64 hi) { return lo + qint64(next() % quint64(hi - lo + 1)); }
    // True with the probability numerator / denominator.
    bool chance(qint64 numerator, qint64 denominator) { return qint64(next() % quint64(denominator)) < numerator; }

private:
    quint64 m_state;
};

// The record area, filled from its start; add() is false once it is full.
class RecordArea {
public:
    // Keeps a raw pointer into the image, so the array must outlive this object and must not be
    // resized or reallocated while records are added. An image smaller than its record offset gets
    // a count of 0, and the pointer is then never written through.
    RecordArea(QByteArray &image)
        : m_next(image.data() + recordsStartOf(image.size())),
          m_left(std::max<qint64>(0, (image.size() - recordsStartOf(image.size())) / RecordSize))
    {
    }
    bool add(const Record &r)
    {
        if (m_left == 0)
            return false;
        encodeRecord(r, m_next);
        m_next += RecordSize;
        --m_left;
        return true;
    }

private:
    char *m_next;
    qint64 m_left;
};

// The name must be one that findHeaderField knows, since its result is dereferenced at once.
void setField(HeaderBlock &header, const char *name, qint64 value)
{
    header.setValue(*findHeaderField(QLatin1String(name)), value);
}

// A reefer with a chilled (probe 1) and a frozen (probe 2) compartment, an
// outside probe (3) and no probe 4; rear and side doors fitted.
HeaderBlock simulatedHeader(const SimulatorOptions &o)
{
    HeaderBlock base;
    setField(base, "SerialNumber", o.serial);
    setField(base, "ModelFlag", o.modelFlag);
    setField(base, "DoorFitted1", 1);
    setField(base, "DoorFitted2", 1);

    RecorderSettings s;
    // The setting is in whole minutes while samples are spaced in seconds: 90 s is stored as 1,
    // and 30 s is raised from 0 to 1.
    s.recordInterval = int(std::clamp<qint64>(o.intervalSeconds / Minute, 1, 255));
    s.headerLines = {QStringLiteral("ООО Холодтранс"), QStringLiteral("Рефрижератор № %1").arg(o.serial)};
    s.footerLines = {QStringLiteral("Водитель: ______________"), QStringLiteral("Режим +2..+8 °C / -18 °C")};
    s.probeNames = {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"), QStringLiteral("Наружный"),
                    QStringLiteral("Датчик 4")};
    s.doorNames = {QStringLiteral("Задние двери"), QStringLiteral("Боковые двери"), QStringLiteral("Двери 3"),
                   QStringLiteral("Двери 4")};
    // With probes 3 and 4 off, the sample loop sets alarm bits for the first two probes alone.
    s.alarmEnabled = {true, true, false, false};
    s.alarmMax = {8.0, -15.0, 40.0, 0.0};
    s.alarmMin = {2.0, -25.0, -30.0, 0.0};
    s.alarmDelay = {10, 10, 0, 0};
    s.extraAlarmEnabled = {true, false, false, false};
    s.extraAlarmMaxShift = {2.0, 2.0, 0.0, 0.0};
    s.extraAlarmMinShift = {-1.5, -2.0, 0.0, 0.0};
    s.extraAlarmDelay = {30, 30, 0, 0};
    s.preAlarmEnabled = {true, true, false, false};
    s.preAlarmMax = {7.0, -16.0, 0.0, 0.0};
    s.preAlarmMin = {2.5, -24.0, 0.0, 0.0};
    s.preAlarmDelay = {5, 5, 0, 0};
    return buildConfigBlock(base, s);
}

// Temperatures of the simulation are hundredths of a degree.
constexpr int Setpoint[2] = {400, -1800};
// The swing goes this far to each side of the mean, so 5 degrees up and 5 down.
constexpr int DailySwing = 500;

// Outside temperature: warmest at 15:00, coldest at 03:00, around the day's mean.
int outsideAt(qint64 t, int dayMean)
{
    // The distance to 15:00 is taken the short way round midnight: 01:00 is 50400 s away directly,
    // which becomes 36000 s. At 03:00 it is 43200 s, giving the mean - 500; at 09:00 it is 21600
    // s, giving the mean itself.
    qint64 fromPeak = std::abs(t % Day - 15 * Hour);
    if (fromPeak > Day / 2)
        fromPeak = Day - fromPeak;
    return int(dayMean + DailySwing - 2 * DailySwing * fromPeak / (Day / 2));
}

// Moves a temperature toward its target with the time constant tau.
int approach(int temperature, int target, qint64 interval, qint64 tau)
{
    // From 1500 toward 400 with interval 300 and tau 1800, the step is -1100 * 300 / 1800 = -183,
    // giving 1317. Capping the interval at tau means a long step lands on the target and never
    // passes it. The division truncates, so a difference of less than 6 no longer moves at these
    // figures.
    return temperature + int((target - temperature) * std::min(interval, tau) / tau);
}

int tenths(int hundredths)
{
    // Halves go away from zero: 405 gives 41 and -1805 gives -181. The offset has to follow the
    // sign because integer division truncates toward zero.
    return (hundredths >= 0 ? hundredths + 5 : hundredths - 5) / 10;
}

// One probe's running fault. The kind is drawn when the fault begins and holds until samplesLeft
// has counted down to 0.
struct ProbeFault {
    int samplesLeft = 0;
    bool absent = false; // else fitted but its value invalid
};

} // namespace

QString SimulatorOptions::problem() const
{
    if (serial < 0 || serial > 0xFFFFFF)
        return QStringLiteral("serial number %1 is out of range 0 .. 16777215").arg(serial);
    if (days < 1 || days > 36500)
        return QStringLiteral("days %1 is out of range 1 .. 36500").arg(days);
    // The range of days is checked before this, so the product stays small. The period's last
    // second is what must fit, hence the - 1.
    if (!start.isValid() || start.toSecsSinceEpoch() < 0
        || start.toSecsSinceEpoch() + days * Day - 1 > LastRecorderTime)
        return QStringLiteral("the days from the start time must lie within the recorder's clock range, "
                              "1970-01-01 00:00:00 .. 2106-02-07 06:28:15");
    if (intervalSeconds < 1 || intervalSeconds > Day)
        return QStringLiteral("interval %1 s is out of range 1 .. 86400").arg(intervalSeconds);
    if (size < HeaderBlock::Size || size > MaxSize)
        return QStringLiteral("size %1 is out of range 512 .. %2 bytes").arg(size).arg(MaxSize);
    if (modelFlag < 0 || modelFlag > 255)
        return QStringLiteral("model flag %1 is out of range 0 .. 255").arg(modelFlag);
    return {};
}

QByteArray simulateImage(const SimulatorOptions &o)
{
    // The loop relies on these limits: an interval of 0 would never advance t, and later times
    // would not fit the 32-bit field.
    if (const QString problem = o.problem(); !problem.isEmpty())
        throw Error(problem);

    // Filling with 0xFF gives every record slot not written later the type 255, which is read as
    // an empty record.
    QByteArray image(o.size, char(0xFF));
    const HeaderBlock header = simulatedHeader(o);
    image.replace(0, HeaderBlock::Size, header.bytes());
    // Created after the header is in place, because it holds a pointer into the image's buffer.
    RecordArea area(image);
    Random random(o.seed);

    const qint64 interval = o.intervalSeconds;
    const qint64 first = o.start.toSecsSinceEpoch();
    const qint64 end = first + o.days * Day;

    bool inDelivery = false;
    qint64 nextEvent = first + random.between(Hour, 6 * Hour);
    int deliveryNumber = int(random.between(1, 255)); // a recorder long in service
    qint64 day = first / Day;
    int dayMean = int(random.between(800, 2200));
    const int outsideAtStart = outsideAt(first, dayMean);
    // The cargo starts at the outside temperature, as in a truck that has been parked.
    int cargo[2] = {outsideAtStart, outsideAtStart};
    int doorSamplesLeft[2] = {0, 0};
    std::array<quint8, 4> previousDoors{};
    ProbeFault faults[3];

    for (qint64 t = first; t < end; t += interval) {
        // Events go in before the sample and carry their own time, so records stay in time order;
        // an event at exactly t precedes the sample. It is a loop because one long interval can
        // span several events.
        while (nextEvent <= t) {
            Record event;
            event.rawTime = quint32(nextEvent);
            event.deliveryNumber = quint8(deliveryNumber);
            if (!inDelivery) {
                event.recordType = DeliveryStartRecord;
                if (!area.add(event))
                    return image;
                nextEvent += random.between(4 * Hour, 30 * Hour);
            } else {
                event.recordType = DeliveryEndRecord;
                // When the draw skips the record, add() is not called, yet the delivery still ends
                // below: the number advances and the next start follows without an end record.
                if (!random.chance(1, 8) && !area.add(event)) // now and then the end is never written
                    return image;
                // Runs from 1 to 255 and back to 1, because 255 % 255 + 1 is 1; 0 is left out, as
                // it means no delivery.
                deliveryNumber = deliveryNumber % 255 + 1;
                nextEvent += random.between(Hour, 12 * Hour);
            }
            inDelivery = !inDelivery;
        }
        if (t / Day != day) {
            day = t / Day;
            // The mean drifts by up to 3 degrees when the date changes and is held between 0 and
            // 30 degrees.
            dayMean = std::clamp(dayMean + int(random.between(-300, 300)), 0, 3000);
        }
        const int outside = outsideAt(t, dayMean);

        Record r;
        r.recordType = SampleRecord;
        r.recordFlag = inDelivery ? 1 : 0;
        r.rawTime = quint32(t);
        // The byte has no sign, so temperatures below zero are stored as 0.
        r.ambientByte = quint8(std::clamp((outside + 50) / 100, 0, 255)); // whole degrees

        // Doors open now and then while delivering, for 5 to 25 minutes.
        if (inDelivery && doorSamplesLeft[0] == 0 && doorSamplesLeft[1] == 0 && random.chance(interval, 3 * Hour)) {
            const int door = random.chance(7, 10) ? 0 : 1;
            // At least one sample shows the opening: with an interval of 3600 s, 900 / 3600 would
            // be 0. The draw above scales with the interval, so the expected number of openings
            // hardly depends on how densely samples are taken.
            doorSamplesLeft[door] = int(std::max<qint64>(1, random.between(5 * Minute, 25 * Minute) / interval));
        }
        bool doorOpen = false;
        for (int d = 0; d < 2; ++d) {
            r.doorState[d] = doorSamplesLeft[d] > 0 ? 1 : 0;
            doorOpen = doorOpen || doorSamplesLeft[d] > 0;
            doorSamplesLeft[d] = std::max(0, doorSamplesLeft[d] - 1);
        }
        // Closing a door counts as an event just as opening does, since the states are compared
        // for any difference.
        if (r.doorState != previousDoors)
            r.recordType = SampleRecord2; // a sample taken on a door event
        previousDoors = r.doorState;

        // The unit cools while delivering; an open door or a parked truck lets
        // the compartments follow the outside temperature.
        for (int c = 0; c < 2; ++c) {
            if (!inDelivery)
                cargo[c] = approach(cargo[c], outside, interval, 4 * Hour);
            else if (doorOpen)
                cargo[c] = approach(cargo[c], outside, interval, 20 * Minute);
            else
                cargo[c] = approach(cargo[c], Setpoint[c], interval, 30 * Minute);
        }
        // The readings are copies, so noise and faults added below do not feed back into the cargo
        // temperatures.
        const int readings[3] = {cargo[0], cargo[1], outside};
        for (int p = 0; p < 3; ++p) {
            ProbeFault &fault = faults[p];
            // A new fault can begin only after the previous one has run out, so faults on one
            // probe do not overlap.
            if (fault.samplesLeft == 0 && random.chance(interval, 2 * Day)) { // a few times a week
                fault.samplesLeft = int(random.between(3, 30));
                fault.absent = random.chance(1, 2);
            }
            // A nonzero status marks the probe as fitted, and with bit 15 clear the value is read
            // as tenths.
            r.probeStatus[p] = 1;
            r.probeValue[p] = qint16(tenths(readings[p] + int(random.between(-8, 8))));
            if (fault.samplesLeft > 0) {
                --fault.samplesLeft;
                if (fault.absent) {
                    // Status 0 alone makes probeValid() false, so the invalid bit is not needed
                    // for an absent probe.
                    r.probeStatus[p] = 0;
                    r.probeValue[p] = 0;
                } else {
                    r.probeInvalid |= quint8(1 << p);
                    r.probeValue[p] = 32767; // an open sensor circuit
                }
            }
        }
        for (int p = 0; p < 4; ++p) {
            // Runs after the faults are applied, so that 32767 from a faulty probe raises no high
            // alarm. Header probes count from 1 and record probes from 0. Probe 4 keeps its
            // default status 0 and is skipped as well.
            if (header.alarmEnabled(p + 1) != 1 || !r.probeValid(p))
                continue;
            // A value equal to a limit raises no alarm. For p = 1 the high alarm is bit value 4
            // and the low alarm 8, the layout alarmMark reads.
            if (r.probeValue[p] > header.alarmMax(p + 1))
                r.alarmBits |= quint8(1 << (2 * p));
            if (r.probeValue[p] < header.alarmMin(p + 1))
                r.alarmBits |= quint8(2 << (2 * p));
        }
        if (!area.add(r))
            break;
    }
    return image;
}
