// Kept delivery summaries: whatever path writes them (the import, the first
// look at a period), a kept summary must equal a fresh summary of the
// delivery's samples, also after the samples or the delivery changed under it;
// and the excursions list built on them.
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/deliverysummaries.h"
#include "db/recorders.h"
#include "db/reportdata.h"
#include "import/import.h"
#include "import/registration.h"
#include "recorder/excursions.h"
#include "recorder/memoryimage.h"
#include "recorder/presentation.h"
#include "recorder/simulator.h"
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QDir>

#include <thread>

using testsupport::Engine;
using testsupport::TestDatabase;

namespace {

// A fixed present, later than the fixture's samples, keeps the figures of the open delivery
// independent of the day the tests run.
const QDateTime kNow = wallTime(QDate(2024, 6, 1), QTime(12, 0));
const QDateTime kFrom = wallTime(QDate(2024, 5, 1), QTime(0, 0));
const QDateTime kTo = wallTime(QDate(2024, 5, 31), QTime(23, 59, 59));

// Every figure of a summary, exactly, as one text.
std::string dump(const SampleSummary &s)
{
    // Seventeen significant digits tell any two different doubles apart, so equal texts mean equal
    // figures, not merely figures close to each other. Absent probes and doors get a line too, so
    // a summary that lost one cannot match.
    QString t = QStringLiteral("samples %1 interval %2\n").arg(s.samples).arg(s.intervalSecs);
    for (const std::optional<ProbeSummary> &p : s.probes)
        t += p ? QStringLiteral("probe %1: %2 min %3 at %4 max %5 at %6 mean %7 mkt %8 high %9 low %10\n")
                     .arg(p->probe)
                     .arg(p->readings)
                     .arg(p->min, 0, 'g', 17)
                     .arg(p->minMsecs)
                     .arg(p->max, 0, 'g', 17)
                     .arg(p->maxMsecs)
                     .arg(p->mean, 0, 'g', 17)
                     .arg(p->mkt ? QString::number(*p->mkt, 'g', 17) : QStringLiteral("-"))
                     .arg(p->highAlarmSecs)
                     .arg(p->lowAlarmSecs)
               : QStringLiteral("no probe\n");
    for (const std::optional<DoorSummary> &d : s.doors)
        t += d ? QStringLiteral("door %1: open %2 s, %3 times\n").arg(d->door).arg(d->openSecs).arg(d->openings)
               : QStringLiteral("no door\n");
    return t.toStdString();
}

// A fresh summary of the delivery's samples, as the report and the tool make it.
SampleSummary freshSummary(DataModule &dm, const DeliveryListing &d, const QDateTime &now)
{
    // An open delivery has no end of its own, so the period's end is worked out from both d.end
    // and the caller's now. The same now has to be used for the summary that this one is compared
    // with.
    return summarizePeriod(dm, d.recorder, d.start, deliveryPeriodEnd(d.end, now));
}

// Every delivery of the period: the summary it is told with and the one kept
// for it equal a fresh summary; the number of deliveries told.
int expectRightSummaries(DataModule &dm, const QDateTime &now)
{
    // This look has to come before readKeptSummary below, because it is what stores a missing or
    // outdated summary. Recorder 0 stands for all recorders.
    const QVector<DeliverySummaryRow> rows = readDeliverySummaries(dm, 0, kFrom, kTo, now);
    EXPECT_EQ(rows.size(), readDeliveries(dm, 0, kFrom, kTo).size());
    for (const DeliverySummaryRow &row : rows) {
        SCOPED_TRACE(row.delivery.id);
        const std::string fresh = dump(freshSummary(dm, row.delivery, now));
        EXPECT_EQ(dump(row.summary), fresh);
        const std::optional<KeptSummary> kept = readKeptSummary(dm, row.delivery.id);
        EXPECT_TRUE(kept.has_value());
        // The expectation above does not stop the function, and reading an empty optional would be
        // undefined.
        if (kept) {
            EXPECT_EQ(dump(kept->summary), fresh);
        }
    }
    return int(rows.size());
}

// Every delivery's kept summary as it stands equals a fresh summary.
void expectKeptSummariesRight(DataModule &dm)
{
    // Invalid dates leave the period unbounded. Only the deliveries and the kept rows are read
    // here, without readDeliverySummaries, which would repair a wrong summary and hide the mistake
    // of the path under test.
    const QVector<DeliveryListing> deliveries = readDeliveries(dm, 0, QDateTime(), QDateTime());
    ASSERT_FALSE(deliveries.isEmpty());
    for (const DeliveryListing &d : deliveries) {
        SCOPED_TRACE(d.id);
        const std::optional<KeptSummary> kept = readKeptSummary(dm, d.id);
        ASSERT_TRUE(kept.has_value());
        // The start and end kept with the figures must match the delivery itself. For an open
        // delivery both ends are invalid, and QDateTime treats two invalid values as equal.
        EXPECT_EQ(kept->start, d.start);
        EXPECT_EQ(kept->end, d.end);
        EXPECT_EQ(dump(kept->summary), dump(freshSummary(dm, d, wallTimeNow())));
    }
}

// A sample row: recorder, time, probe 1 and 2 values, door 1, alarm bits.
QString sampleRow(int recorder, const QDateTime &t, double p1, double p2, int door, int alarms)
{
    // Probes 3 and 4 show the two ways a probe can be absent, -3000 and null; the second door is
    // absent through -1, the others through null. None of them may appear in a summary.
    return QStringLiteral("insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, "
                          "DRZWI, ALARMY, TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4) values (%1, '%2', 20, %3, %4, "
                          "-3000, null, 0, 0, 0, 0, %5, %6, 1, 0, -1, null, null)")
        .arg(recorder)
        .arg(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(p1)
        .arg(p2)
        .arg(door)
        .arg(alarms);
}

// Four deliveries of two recorders, inserted by plain SQL, so no summary is kept for them until a
// test looks at the period. The minute counts below are the source of the figures the tests
// expect.
class DeliverySummaries : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip inside the base SetUp only returns from that function, so without this check the
        // inserts below would run without a usable database.
        if (IsSkipped())
            return;
        QStringList sql{
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (7, 'Фура')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (8, 'Борей')"),
            // 1: two hours with a high alarm on probe 1, a low alarm on probe 2,
            // a door opened for a quarter of an hour and a recording gap.
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                           "values (1, 7, '2024-05-01 08:00:00', '2024-05-01 10:00:00', 1)"),
            // 2: a clean hour.
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                           "values (2, 7, '2024-05-02 08:00:00', '2024-05-02 09:00:00', 2)"),
            // 3: still open, its door open all along.
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, NR_DOSTAWY_DRUK) "
                           "values (3, 7, '2024-05-03 08:00:00', 3)"),
            // 4: another recorder, long above its limits.
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                           "values (4, 8, '2024-05-01 09:00:00', '2024-05-01 12:00:00', 1)"),
        };
        const QDateTime d1 = wallTime(QDate(2024, 5, 1), QTime(8, 0));
        // Samples come every 5 minutes, but 85 to 100 are left out, so the sample at 80 is
        // followed by the one at 105.
        for (int m = 0; m <= 120; m += 5) {
            if (m > 80 && m < 105)
                continue;  // the gap
            // High alarm falls on the samples at 30, 35, 40, 45 and 80, low alarm on those at 60,
            // 65 and 70. The one at 80 stands right before the gap, to test how long an alarm
            // lasts when the next sample is late.
            const bool high = (m >= 30 && m <= 45) || m == 80;
            const bool low = m >= 60 && m <= 70;
            // The slow rise from 4.0 gives probe 1 its minimum at the very first sample. The door
            // is open at 10, 15 and 20. Alarm bit 1 is the high alarm of probe 1, bit 8 the low
            // alarm of probe 2.
            sql << sampleRow(7, d1.addSecs(m * 60), high ? 9.5 : 4.0 + m / 100.0, low ? -1.5 : 2.0,
                             m >= 10 && m < 25 ? 1 : 0, (high ? 1 : 0) | (low ? 8 : 0));
        }
        const QDateTime d2 = wallTime(QDate(2024, 5, 2), QTime(8, 0));
        for (int m = 0; m <= 60; m += 5)
            sql << sampleRow(7, d2.addSecs(m * 60), 4.5, 3.0, 0, 0);
        const QDateTime d3 = wallTime(QDate(2024, 5, 3), QTime(8, 0));
        // Seven samples, all with the door open. The last one counts for a whole interval as well,
        // which gives 7 * 5 = 35 minutes.
        for (int m = 0; m <= 30; m += 5)
            sql << sampleRow(7, d3.addSecs(m * 60), 5.0, 3.0, 1, 0);
        const QDateTime d4 = wallTime(QDate(2024, 5, 1), QTime(9, 0));
        // This recorder samples every 10 minutes. The alarm is set from 0 to 140, on 15 samples,
        // hence the 150 minutes expected from the tool. Door -1 means it has no door at all.
        for (int m = 0; m <= 180; m += 10)
            sql << sampleRow(8, d4.addSecs(m * 60), 12.25, 3.0, -1, m < 150 ? 1 : 0);
        db->exec(sql);
    }
};

TEST_P(DeliverySummaries, KeptFiguresEqualAFreshSummary)
{
    EXPECT_EQ(expectRightSummaries(dm, kNow), 4);
    // The fixture holds what it should: alarm time cut at the gap, door time, an open delivery.
    const std::optional<KeptSummary> first = readKeptSummary(dm, 1);
    // An assertion, because the lines below read through these optionals.
    ASSERT_TRUE(first && first->summary.probes[0] && first->summary.probes[1] && first->summary.doors[0]);
    // The samples at 30 to 45 last 300 s each, and the one at 80 is capped at 600 s, which makes
    // 1800 s, the 30 minutes the tool prints for this delivery.
    EXPECT_EQ(first->summary.probes[0]->highAlarmSecs, 4 * 300 + 600);  // 80 min lasts twice the interval, not 25 min
    EXPECT_EQ(first->summary.probes[1]->lowAlarmSecs, 3 * 300);
    EXPECT_EQ(first->summary.doors[0]->openSecs, 3 * 300);
    EXPECT_FALSE(first->summary.doors[1].has_value());
    const std::optional<KeptSummary> open = readKeptSummary(dm, 3);
    ASSERT_TRUE(open.has_value());
    // The kept row stores the missing end as missing, not as the moment of the look; a later look
    // can then tell that the delivery is still open.
    EXPECT_FALSE(open->end.isValid());
    EXPECT_EQ(open->summary.samples, 7);
}

TEST_P(DeliverySummaries, AKeptSummaryIsReadWhileItsSourceIsUnchanged)
{
    expectRightSummaries(dm, kNow);
    // Delivery 2 has no alarm, so 12345 cannot come from its samples. If the next look returns it,
    // the kept row was read and not computed again. The delivery and its samples stay untouched,
    // so the row does not count as outdated.
    db->exec({QStringLiteral("update DELIVERY_SUMMARIES set P1_HIGH_SECS = 12345 where ID_DOSTAWY = 2")});
    const QVector<DeliverySummaryRow> rows = readDeliverySummaries(dm, 7, kFrom, kTo, kNow);
    // Recorder 7 has deliveries 1, 2 and 3, told in order of their start, so index 1 is the
    // altered one.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].delivery.id, 2);
    EXPECT_EQ(rows[1].summary.probes[0]->highAlarmSecs, 12345);
}

// What another program may do to a delivery or its samples; each time the next
// look computes the summary again.
TEST_P(DeliverySummaries, ADeliveryChangedByAnotherProgramIsRecomputedOnNeed)
{
    // Summaries have to be kept before the changes start; otherwise the first step would test a
    // first computation instead of an outdated row.
    expectRightSummaries(dm, kNow);
    // The steps build on each other, so their order matters: the last one opens delivery 3 again
    // after an earlier one closed it. Moving delivery 2 to recorder 8, which has no samples on
    // that day, also covers a delivery without samples. The last step adds a sample one day after
    // kNow and looks two days after kNow, when it lies in the past.
    const struct {
        const char *what;
        QStringList sql;
        QDateTime now;
    } changes[] = {
        {"a sample added", {sampleRow(7, wallTime(QDate(2024, 5, 2), QTime(8, 2)), 9.0, 3.0, 0, 1)}, kNow},
        {"a sample removed", {QStringLiteral("delete from POZYCJE where ID_REJ = 7 and DATA = '2024-05-01 08:30:00'")}, kNow},
        {"a sample changed and one removed",
         {QStringLiteral("update POZYCJE set ALARMY = 2, P1 = -5 where ID_REJ = 7 and DATA = '2024-05-02 08:10:00'"),
          QStringLiteral("delete from POZYCJE where ID_REJ = 7 and DATA = '2024-05-02 08:15:00'")},
         kNow},
        {"an end moved", {QStringLiteral("update DOSTAWY set DATA_KONIEC = '2024-05-01 11:00:00' where ID_DOSTAWY = 4")}, kNow},
        {"an open delivery closed", {QStringLiteral("update DOSTAWY set DATA_KONIEC = '2024-05-03 08:20:00' where ID_DOSTAWY = 3")}, kNow},
        {"a start moved", {QStringLiteral("update DOSTAWY set DATA_START = '2024-05-01 08:20:00' where ID_DOSTAWY = 1")}, kNow},
        {"a delivery moved to another recorder", {QStringLiteral("update DOSTAWY set NR_REJ = 8 where ID_DOSTAWY = 2")}, kNow},
        {"an open delivery's later samples, seen once the time has come",
         {QStringLiteral("update DOSTAWY set DATA_KONIEC = null where ID_DOSTAWY = 3"),
          sampleRow(7, kNow.addDays(1), 30.0, 3.0, 1, 1)},
         kNow.addDays(2)},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.what);
        // The change goes past the summary code, as another program's would, so nothing but the
        // next look can notice it.
        db->exec(change.sql);
        expectRightSummaries(dm, change.now);
    }
}

TEST_P(DeliverySummaries, ExcursionsComeWorstFirst)
{
    const auto ids = [](const ExcursionList &list) {
        std::vector<int> result;
        for (const DeliverySummaryRow &row : list.rows)
            result.push_back(row.delivery.id);
        return result;
    };
    // The count in checked covers the deliveries examined, including the clean delivery 2; the
    // rows hold only those with an excursion.
    const ExcursionList all = readExcursions(dm, 0, kFrom, kTo, kDefaultExcursionDoorMinutes, kNow);
    EXPECT_EQ(all.checked, 4);
    // Delivery 4 has 150 alarm minutes, delivery 1 has 30 high and 15 low, and delivery 3 has none
    // and is listed for its door alone.
    EXPECT_EQ(ids(all), (std::vector<int>{4, 1, 3}));  // 3: its door open 35 minutes
    // The door limit has to be exceeded: 35 open minutes against a limit of 35 are no excursion.
    // Delivery 1 stays for its alarms, although its door was open for only 15 minutes.
    EXPECT_EQ(ids(readExcursions(dm, 0, kFrom, kTo, 35, kNow)), (std::vector<int>{4, 1}));
    const ExcursionList one = readExcursions(dm, 8, kFrom, kTo, 30, kNow);
    EXPECT_EQ(one.checked, 1);
    EXPECT_EQ(ids(one), std::vector<int>{4});
    // No delivery starts in this later period, so nothing is examined, which differs from
    // examining deliveries and finding them clean.
    EXPECT_EQ(readExcursions(dm, 7, kTo, kTo.addDays(30), 30, kNow).checked, 0);
}

// The command-line tool prints the same rows, in the same order.
TEST_P(DeliverySummaries, TheToolPrintsTheExcursions)
{
    dm.database.close();  // the embedded engine lets one program at a time open the file
    const auto cli = [this](const QStringList &args) {
        return testsupport::runCli(QStringList{QStringLiteral("--database"), db->connectionString(),
                                               QStringLiteral("excursions")} + args,
                                   {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
    };
    const QStringList period{QStringLiteral("--from"), QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("--to"),
                             QStringLiteral("2024-05-31 23:59:59")};
    // After the delivery come four columns for each of four probes, namely high and low alarm
    // minutes, highest and lowest value, and then the open minutes of four doors. An absent probe
    // or door leaves its columns blank, while 0 means it was there and had no such time.
    const QString d4 = QStringLiteral("4\t8\tБорей\t2024-05-01 09:00:00\t2024-05-01 12:00:00\t"
                                      "150\t0\t12.25\t12.25\t0\t0\t3.00\t3.00\t\t\t\t\t\t\t\t\t\t\t\t\n");
    const QString d1 = QStringLiteral("1\t7\tФура\t2024-05-01 08:00:00\t2024-05-01 10:00:00\t"
                                      "30\t0\t9.50\t4.00\t0\t15\t2.00\t-1.50\t\t\t\t\t\t\t\t\t15\t\t\t\n");
    // The end column is blank for the open delivery. The tool goes by its own clock and not by
    // kNow, which changes nothing here, since the samples stop at 08:30.
    const QString d3 = QStringLiteral("3\t7\tФура\t2024-05-03 08:00:00\t\t"
                                      "0\t0\t5.00\t5.00\t0\t0\t3.00\t3.00\t\t\t\t\t\t\t\t\t35\t\t\t\n");
    // Status 0 also covers a period with nothing to list: stdout stays empty and the reason goes
    // to stderr. Status 1 is for a well-formed request that cannot be met, such as an unknown
    // recorder or a reversed period, and 2 for a wrong command line.
    const struct {
        QStringList args;
        int status;
        QString out;
        const char *err;  // a part of stderr
    } cases[] = {
        {period, 0, d4 + d1 + d3, ""},
        {period + QStringList{QStringLiteral("--door-minutes"), QStringLiteral("35")}, 0, d4 + d1, ""},
        {period + QStringList{QStringLiteral("--recorder"), QStringLiteral("8")}, 0, d4, ""},
        {{QStringLiteral("--from"), QStringLiteral("2024-06-01 00:00:00"), QStringLiteral("--to"),
          QStringLiteral("2024-06-30 00:00:00")}, 0, QString(), "there are no deliveries"},
        {{QStringLiteral("--from"), QStringLiteral("2024-05-02 00:00:00"), QStringLiteral("--to"),
          QStringLiteral("2024-05-02 23:59:59")}, 0, QString(), "there are no excursions among 1 deliveries"},
        {period + QStringList{QStringLiteral("--recorder"), QStringLiteral("99")}, 1, QString(), "there is no recorder 99"},
        {{QStringLiteral("--from"), QStringLiteral("2024-05-02 00:00:00"), QStringLiteral("--to"),
          QStringLiteral("2024-05-01 00:00:00")}, 1, QString(), "is later than"},
        {{QStringLiteral("--from"), QStringLiteral("2024-05-01 00:00:00")}, 2, QString(), "needs --from and --to"},
        {period + QStringList{QStringLiteral("--door-minutes"), QStringLiteral("-1")}, 2, QString(), "bad value"},
        {period + QStringList{QStringLiteral("--from"), QStringLiteral("2024-05-01 00:00:00")}, 2, QString(), "twice"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        const testsupport::CliResult r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err.constData();
        // Recorder names are Cyrillic and the tool writes UTF-8, so the bytes are decoded before
        // the comparison.
        EXPECT_EQ(QString::fromUtf8(r.out).toStdString(), c.out.toStdString());
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.constData();
    }
}

INSTANTIATE_ON_EACH_ENGINE(DeliverySummaries);

// --- the import

QByteArray simulated(int serial, int days)
{
    SimulatorOptions o;
    o.serial = serial;
    o.days = days;
    // The interval is set here because the test with the foreign sample relies on it: an offset of
    // 7 s must not meet a sample of the image.
    o.intervalSeconds = 600;
    return simulateImage(o);
}

// The image with its records from `first` on erased: an earlier read-out.
QByteArray cutAt(const QByteArray &bytes, qint64 first)
{
    const MemoryImage image(bytes);
    QByteArray cut = bytes;
    // The position counts records, not bytes, and starts at the record area, so the header stays
    // whole. The fill has the length of what it replaces, and the image keeps its size.
    const qint64 from = image.recordsStart() + first * RecordSize;
    cut.replace(from, cut.size() - from, QByteArray(cut.size() - from, '\xFF'));
    return cut;
}

ImportCallbacks registering(DataModule &dm)
{
    ImportCallbacks cb;
    // The callback registers an unknown recorder without asking anyone. It holds dm by reference,
    // so the data module has to outlive the callbacks returned here.
    cb.registerRecorder = [&dm](int serial, const HeaderBlock &header) {
        return insertRecorder(dm, proposeRecorder(serial, header));
    };
    return cb;
}

// Starts without the deliveries of the other fixture; what these tests find comes from simulated
// images and from the rows they insert themselves.
class ImportedSummaries : public testsupport::DatabaseTest {
protected:
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(db->folder()).filePath(name);
        testsupport::writeFile(path, bytes);
        return path;
    }
};

TEST_P(ImportedSummaries, TheImportKeepsTheSummariesOfWhatItChanged)
{
    const QByteArray whole = simulated(515, 20);
    // The earlier read-out ends inside a delivery, which the later one extends and closes.
    const MemoryImage image(whole);
    qint64 used = image.recordCount();
    // Unused records at the end are left out, so that half of used lies in the middle of the
    // recorded data and not of the whole memory.
    while (used > 0 && image.record(used - 1).kind() == RecordKind::Empty)
        --used;
    qint64 middle = used / 2;
    // There is no bound here: the search relies on the 20 simulated days having a delivery start
    // in their second half.
    while (image.record(middle).kind() != RecordKind::DeliveryStart)
        ++middle;
    // The first pass sees the delivery start and counts nothing. The step to the next record also
    // runs after the third sample, so middle ends just past it: with a start at 100 and samples at
    // 101 to 103 it becomes 104, and the cut keeps all three.
    for (int samples = 0; samples < 3; ++middle)  // a delivery lasts four hours at least
        samples += image.record(middle).kind() == RecordKind::Sample;
    importImage(dm, write(QStringLiteral("earlier.bin"), cutAt(whole, middle)), registering(dm));
    // Checked before anything looks at the period, so the summaries found here are the import's
    // own work.
    expectKeptSummariesRight(dm);
    // Makes sure the cut did fall inside a delivery; with a closed last one, the second import
    // would have nothing to extend.
    ASSERT_FALSE(readDeliveries(dm, 0, QDateTime(), QDateTime()).last().end.isValid());
    const int deliveriesBefore = int(readDeliveries(dm, 0, QDateTime(), QDateTime()).size());
    // The whole image repeats the records of the first import and adds the rest, so the delivery
    // left open gets more samples and its end. A summary left over from the first import would
    // fail the check below.
    importImage(dm, write(QStringLiteral("whole.bin"), whole), registering(dm));
    expectKeptSummariesRight(dm);
    EXPECT_GT(readDeliveries(dm, 0, QDateTime(), QDateTime()).size(), deliveriesBefore);
}

// Samples another program stored in a delivery's range at times the image does
// not hold: the import keeps the summary of its own samples, and the next look
// finds it stale by its count and tells them all.
TEST_P(ImportedSummaries, SamplesStoredByAnotherProgramAreToldAtTheNextLook)
{
    const QByteArray bytes = simulated(516, 10);
    const MemoryImage image(bytes);
    // Zero means that no start has been found yet; it ends the loop at the first one and is ruled
    // out by the assertion below.
    qint64 firstStart = 0;
    for (qint64 i = 0; i < image.recordCount() && firstStart == 0; ++i)
        if (image.record(i).kind() == RecordKind::DeliveryStart)
            firstStart = image.record(i).rawTime;
    ASSERT_NE(firstStart, 0);
    // The recorder is registered by hand, because the foreign sample is stored under its number
    // before the import runs.
    ASSERT_TRUE(insertRecorder(dm, proposeRecorder(516, image.header())));
    const QDateTime foreign = wallTimeFromSecs(firstStart + 7);  // the image samples every 600 s
    db->exec({sampleRow(516, foreign, 99.5, -30.0, 1, 1)});
    importImage(dm, write(QStringLiteral("image.bin"), bytes), registering(dm));
    const QDateTime now = wallTimeNow();
    // One day before to thirty days after is wide enough for the ten simulated days, so the first
    // row is the delivery that received the foreign sample.
    const QVector<DeliverySummaryRow> rows = readDeliverySummaries(dm, 516, foreign.addDays(-1), foreign.addDays(30), now);
    ASSERT_FALSE(rows.isEmpty());
    // The value 99.5 was stored only in the foreign row, so finding it as the maximum shows that
    // the look counted that sample.
    EXPECT_EQ(rows.first().summary.probes[0]->max, 99.5);
    for (const DeliverySummaryRow &row : rows) {
        SCOPED_TRACE(row.delivery.id);
        EXPECT_EQ(dump(row.summary), dump(freshSummary(dm, row.delivery, now)));
    }
    // This holds only after the look above, which replaced the outdated row with one that includes
    // the foreign sample.
    expectKeptSummariesRight(dm);
}

// Two workstations importing different recorders at once never wait on each
// other's summaries, and both keep theirs right.
TEST_P(ImportedSummaries, ImportsOfTwoRecordersAtOnceBothSucceed)
{
    // Both files are written before the threads start, so the workers only read the paths.
    const QStringList paths{write(QStringLiteral("a.bin"), simulated(601, 30)),
                            write(QStringLiteral("b.bin"), simulated(602, 30))};
    // The vector has its full size from the start and each worker writes only its own element, so
    // no lock is needed.
    std::vector<std::string> failures(2);
    std::vector<std::thread> workers;
    // The index is captured by value, because the loop changes it while the workers run.
    for (int i = 0; i < 2; ++i)
        workers.emplace_back([this, &paths, &failures, i] {
            // Each worker has a connection of its own, as a separate workstation would; the
            // fixture's dm stays out of the threads.
            DataModule own;
            db->connect(own);
            try {
                importImage(own, paths[i], registering(own));
            } catch (const std::exception &e) {
                // An exception leaving a thread function would end the whole test program, so its
                // text is carried out and judged after the join.
                failures[size_t(i)] = e.what();
            }
            own.database.close();
        });
    // The workers refer to local variables of this test, so both have to finish before failures is
    // read or the test returns.
    for (std::thread &w : workers)
        w.join();
    // Two empty texts mean that neither import threw; otherwise the failed comparison prints the
    // message of the one that did.
    EXPECT_EQ(failures, std::vector<std::string>(2));
    expectKeptSummariesRight(dm);
    EXPECT_TRUE(recorderKnown(dm, 601) && recorderKnown(dm, 602));
}

INSTANTIATE_ON_EACH_ENGINE(ImportedSummaries);

} // namespace
