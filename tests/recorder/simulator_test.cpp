/*
 * Builds memory images with simulateImage and reads them back through HeaderBlock, MemoryImage and
 * Record, so a change to the layout on either side alone shows up here. The tests cover
 * repeatability by seed, the header, the order and content of the records, where the record area
 * starts and ends, and the options that are refused. Unused space is expected to hold 0xFF bytes.
 */
#include "core/error.h"
#include "recorder/memoryimage.h"
#include "recorder/recordertext.h"
#include "recorder/simulator.h"

#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Simulator, SameSeedSameBytesOtherSeedOtherBytes)
{
    SimulatorOptions o;
    const QByteArray first = simulateImage(o);
    EXPECT_EQ(first.size(), 2097152);
    EXPECT_EQ(simulateImage(o), first);
    o.seed = 2;
    EXPECT_NE(simulateImage(o), first);
}

TEST(Simulator, HeaderCarriesIdentityNamesAndAlarmSettings)
{
    SimulatorOptions o;
    o.serial = 0xABCDEF;
    o.modelFlag = 1;
    const HeaderBlock h(simulateImage(o));
    EXPECT_EQ(h.serialNumber(), 0xABCDEFu);
    EXPECT_EQ(h.bytes()[215], '\0');
    EXPECT_EQ(h.modelFlag(), 1);
    EXPECT_EQ(displayRecorderText(h.probeName(1)), QStringLiteral("Камера 1"));
    EXPECT_EQ(displayRecorderText(h.doorName(1)), QStringLiteral("Задние двери"));
    // The name line shows the serial number in decimal: 0xABCDEF is 11259375.
    EXPECT_EQ(displayRecorderText(h.headerLine2()), QStringLiteral("Рефрижератор № 11259375"));
    EXPECT_EQ(h.alarmEnabled(1), 1);
    EXPECT_EQ(h.alarmMax(1), 80);
    EXPECT_EQ(h.alarmMin(2), -250);
    EXPECT_NE(h.doorFitted(1), 0);
    EXPECT_EQ(h.doorFitted(3), 0);
    // The checksum covers the first 510 bytes, so changing any field there calls for a new one.
    EXPECT_EQ(h.checksum(), crc16Modbus(QByteArrayView(h.bytes()).first(510)));
}

// A long run: many deliveries, so that their numbers go round.
TEST(Simulator, RecordsFollowTheRecorderFormat)
{
    SimulatorOptions o;
    o.days = 400;
    o.intervalSeconds = 3600;
    o.seed = 7;
    const MemoryImage image(simulateImage(o));
    const HeaderBlock &h = image.header();
    EXPECT_EQ(image.recordsStart(), 4096);
    EXPECT_EQ(image.size(), 2097152);

    quint32 previousTime = 0;
    qint64 samples = 0, type2 = 0, doorOpen = 0, invalid = 0, absent = 0, alarms = 0;
    qint64 starts = 0, ends = 0, startsWithoutEnd = 0, wraps = 0;
    // -1 stands for no delivery open and no number seen yet; real numbers run from 1 to 255.
    int openNumber = -1, lastNumber = -1;
    std::set<int> numbers;
    // Declared outside the loop because the check after it goes on from the first empty record.
    qint64 i = 0;
    for (; i < image.recordCount(); ++i) {
        const Record r = image.record(i);
        if (r.kind() == RecordKind::Empty)
            break;
        ASSERT_NE(r.kind(), RecordKind::Ignored) << i;
        // Equal times pass; only a step back in time fails.
        ASSERT_GE(r.rawTime, previousTime) << i;
        previousTime = r.rawTime;
        if (r.kind() == RecordKind::DeliveryStart) {
            ++starts;
            // A start may follow a start whose end never came. The newer number then replaces the
            // open one, and the next end has to match it.
            if (openNumber >= 0)
                ++startsWithoutEnd;
            ASSERT_TRUE(r.deliveryNumber >= 1 && r.deliveryNumber <= 255);
            if (lastNumber >= 0) {
                // 254 is followed by 255 and 255 by 1, so the number 0 is skipped when the count
                // goes round.
                EXPECT_EQ(r.deliveryNumber, lastNumber % 255 + 1);
                wraps += r.deliveryNumber == 1;
            }
            openNumber = lastNumber = r.deliveryNumber;
            numbers.insert(r.deliveryNumber);
        } else if (r.kind() == RecordKind::DeliveryEnd) {
            ++ends;
            EXPECT_EQ(r.deliveryNumber, openNumber);
            openNumber = -1;
        } else {
            ++samples;
            type2 += r.recordType == 2;
            doorOpen += r.doorState[0] != 0 || r.doorState[1] != 0;
            // doorState counts from 0 and the header's methods from 1, so this is door 3, which
            // the header test finds not fitted.
            EXPECT_EQ(r.doorState[2], 0);
            for (int p = 0; p < 4; ++p) {
                invalid += r.probeStatus[p] != 0 && !r.probeValid(p);
                // The fourth probe is left out, so the count checked below has to come from the
                // first three.
                absent += p < 3 && r.probeStatus[p] == 0;
                // Alarm bits follow the header's limits.
                const bool watched = h.alarmEnabled(p + 1) == 1 && r.probeValid(p);
                // Each probe has two bits, high then low: for p = 2 they are 1 << 4 = 16 and 2 <<
                // 4 = 32. Comparing as bool catches a missing bit as well as a surplus one, and a
                // value equal to its limit raises neither.
                EXPECT_EQ(bool(r.alarmBits & (1 << 2 * p)), watched && r.probeValue[p] > h.alarmMax(p + 1));
                EXPECT_EQ(bool(r.alarmBits & (2 << 2 * p)), watched && r.probeValue[p] < h.alarmMin(p + 1));
            }
            alarms += r.alarmBits != 0;
        }
    }
    for (qint64 j = i; j < image.recordCount(); ++j)
        ASSERT_EQ(QByteArray(image.recordBytes(j), 32), QByteArray(32, '\xFF')) << j;

    // One sample an hour for 400 days makes 9600; delivery marks come on top and replace no
    // sample.
    EXPECT_EQ(samples, 400 * 24);
    EXPECT_GT(starts, 200);
    EXPECT_GT(ends, starts / 2);
    EXPECT_GT(startsWithoutEnd, 0);
    EXPECT_GT(wraps, 0);
    EXPECT_EQ(numbers.size(), 255u);
    EXPECT_GT(type2, 0);
    EXPECT_GT(doorOpen, 0);
    EXPECT_GT(invalid, 0);
    EXPECT_GT(absent, 0);
    EXPECT_GT(alarms, 0);
    EXPECT_LT(alarms, samples);
}

TEST(Simulator, LargerImagesHoldTheirRecordsFromOneMebibyte)
{
    SimulatorOptions o;
    o.size = 4 * 1024 * 1024;
    o.start = QDateTime(QDate(2023, 5, 6), QTime(7, 8, 9), Qt::UTC);
    const QByteArray bytes = simulateImage(o);
    ASSERT_EQ(bytes.size(), 4 * 1024 * 1024);
    // Between the 512-byte header and the records at 1 MiB nothing is written.
    EXPECT_EQ(bytes.mid(512, 1048576 - 512), QByteArray(1048576 - 512, '\xFF'));
    const MemoryImage image(bytes);
    EXPECT_EQ(image.recordsStart(), 1048576);
    const Record first = image.record(0);
    EXPECT_EQ(first.kind(), RecordKind::Sample);
    EXPECT_EQ(first.recordTime().toString("yyyy-MM-dd HH:mm:ss"), "2023-05-06 07:08:09");
}

TEST(Simulator, StopsWhenTheRecordAreaIsFull)
{
    SimulatorOptions o;
    // Room for 100 records of 32 bytes and 10 bytes over, too few for another. Even one day at
    // this interval gives 1440 samples, so the area is sure to fill.
    o.size = 4096 + 100 * 32 + 10;
    o.intervalSeconds = 60;
    const MemoryImage image(simulateImage(o));
    ASSERT_EQ(image.recordCount(), 100);
    EXPECT_NE(image.record(99).kind(), RecordKind::Empty);
    // The odd bytes at the end stay 0xFF, as no partial record is written.
    EXPECT_EQ(QByteArray(image.recordBytes(99) + 32, 10), QByteArray(10, '\xFF'));

    o.size = 1000; // a header and no record area
    EXPECT_EQ(MemoryImage(simulateImage(o)).recordCount(), 0);
}

TEST(Simulator, RefusesOptionsItCannotSimulate)
{
    // Several cases sit just past a limit: 0x1000000 needs a 25th bit, 511 bytes is one short of
    // the header, and 256 does not fit a byte. The last start lies six days before unsigned 32-bit
    // seconds since 1970 run out.
    const std::function<void(SimulatorOptions &)> cases[] = {
        [](SimulatorOptions &o) { o.serial = 0x1000000; },
        [](SimulatorOptions &o) { o.serial = -1; },
        [](SimulatorOptions &o) { o.days = 0; },
        [](SimulatorOptions &o) { o.intervalSeconds = 0; },
        [](SimulatorOptions &o) { o.size = 511; },
        [](SimulatorOptions &o) { o.modelFlag = 256; },
        [](SimulatorOptions &o) { o.start = QDateTime(QDate(1969, 12, 31), QTime(23, 0), Qt::UTC); },
        [](SimulatorOptions &o) { o.start = QDateTime(QDate(2106, 2, 1), QTime(0, 0), Qt::UTC); },
    };
    for (const auto &change : cases) {
        // Fresh options each time, so that one bad field alone causes the refusal.
        SimulatorOptions o;
        change(o);
        EXPECT_FALSE(o.problem().isEmpty());
        EXPECT_THROW(simulateImage(o), Error);
    }
    // If the defaults were refused, the cases above would pass whatever they changed.
    EXPECT_TRUE(SimulatorOptions().problem().isEmpty());
}

} // namespace
