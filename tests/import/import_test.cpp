// The import against a real database: its result must equal, row for row, that
// of examining the records one by one and committing each change at once, which
// the model below does in memory.
#include "core/error.h"
#include "core/walltime.h"
#include "db/recorders.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "import/import.h"
#include "import/registration.h"
#include "recorder/importrules.h"
#include "recorder/memoryimage.h"
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QDir>
#include <QtEndian>

#include <map>
#include <optional>
#include <random>
#include <thread>

using testsupport::Engine;
using testsupport::TestDatabase;

namespace {

// --- images built from records

QByteArray image(int serial, const std::vector<Record> &records, std::array<int, 4> doorFitted = {1, 1, 0, 1},
                 int modelFlag = 0)
{
    // The header takes 4096 bytes and record i begins at 4096 + i * RecordSize. The zeros stand
    // for every header field that is not set below.
    QByteArray bytes(4096 + qsizetype(records.size()) * RecordSize, '\0');
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<quint16>(quint16(doorFitted[size_t(i)]), bytes.data() + 12 + 2 * i);
    bytes[211] = char(modelFlag);
    // Only the lower 24 bits carry the serial number, so 16777215 is the largest one that can be
    // used here. The filled top byte would spoil the number if a reader took all 32 bits.
    qToLittleEndian<quint32>(quint32(serial) | 0x5A000000u, bytes.data() + 212);  // the top byte takes no part
    memcpy(bytes.data() + 60, "Chłodnia 1      ", 16);
    for (size_t i = 0; i < records.size(); ++i)
        encodeRecord(records[i], bytes.data() + 4096 + i * RecordSize);
    return bytes;
}

// By default every probe is present and its value is in tenths, so 10, 20, 30 and 40 are stored as
// 1, 2, 3 and 4.
Record sample(quint32 t, std::array<quint16, 4> status = {1, 1, 1, 1}, std::array<qint16, 4> value = {10, 20, 30, 40})
{
    Record r;
    r.recordType = SampleRecord;
    r.rawTime = t;
    r.probeStatus = status;
    r.probeValue = value;
    return r;
}

// Builds the start or the end of a delivery, depending on the type. In an end, number 0 stands for
// whichever delivery began last before it.
Record mark(int type, quint32 t, int number)
{
    Record r;
    r.recordType = quint8(type);
    r.rawTime = t;
    r.deliveryNumber = quint8(number);
    return r;
}

// --- the per-record algorithm, in memory

struct SampleRowModel {
    int ambient;
    std::array<double, 4> p;
    std::array<int, 4> typ;
    std::array<int, 4> doors;
    int alarms, type, flag;
    // The doubles are compared without a tolerance, so a value must come back from the database
    // exactly as the model computed it.
    bool operator==(const SampleRowModel &) const = default;
};

// Times are seconds, and a delivery without an end is still open. The identifier takes part in the
// comparison, so the order in which the import hands out identifiers is tested too.
struct DeliveryModel {
    int id;
    int recorder;
    qint64 start;
    std::optional<qint64> end;
    int number;
    bool operator==(const DeliveryModel &) const = default;
};

// One type serves both sides: import() fills it by the plain algorithm and stored() from the
// tables, and expectSame compares the two. Samples are keyed by recorder and time, so the order in
// which they were stored does not matter.
struct Model {
    std::map<std::pair<int, qint64>, SampleRowModel> samples;
    std::vector<DeliveryModel> deliveries;  // in identifier order
    std::map<int, QString> models;

    // The latest delivery of the recorder started before t (with the number, when given).
    DeliveryModel *latest(int s, qint64 t, int number)
    {
        // The start must lie strictly before t, so a mark at the very second of a start does not
        // find that delivery. The pointer leads into the vector and is good only until a delivery
        // is added.
        DeliveryModel *best = nullptr;
        for (DeliveryModel &d : deliveries)
            if (d.recorder == s && d.start < t && (number == 0 || d.number == number) && (!best || d.start > best->start))
                best = &d;
        return best;
    }

    void import(const QByteArray &bytes)
    {
        // The model reads the image with the program's own MemoryImage. It tests the rules of the
        // import, then, and not the decoding of the bytes.
        const MemoryImage img(bytes);
        const HeaderBlock &h = img.header();
        const int s = int(h.serialNumber());
        models[s] = modelText(h.modelFlag());
        for (qint64 i = 0; i < img.recordCount(); ++i) {
            const Record r = img.record(i);
            const qint64 t = r.rawTime;
            if (r.kind() == RecordKind::Sample) {
                // The first sample of a recorder at a given time wins, whether the second comes
                // from the same image or a later one.
                if (samples.count({s, t}))
                    continue;
                SampleRowModel row{r.ambientByte, {}, {}, {}, r.alarmBits, r.recordType, r.recordFlag};
                for (int n = 0; n < 4; ++n) {
                    int v = r.probeValue[size_t(n)];
                    // A probe that is absent or marked invalid gets -3000 before the scaling
                    // below. It is therefore stored as -300.0 for an ordinary probe and as -3000
                    // for a raw one.
                    if (r.probeStatus[size_t(n)] == 0 || (r.probeInvalid & (1 << n)))
                        v = -3000;
                    // The top bit of the status marks a raw value, which is not divided. Status
                    // 0x8001 with 57 gives 57 and type 32768, while status 1 with -45 gives -4.5
                    // and type 0.
                    const bool raw = r.probeStatus[size_t(n)] & 0x8000;
                    row.p[size_t(n)] = raw ? v : v / 10.0;
                    row.typ[size_t(n)] = raw ? 32768 : 0;
                    // A door that the header does not list as fitted is stored as -1, whatever
                    // state the record holds. The header counts doors from 1.
                    row.doors[size_t(n)] = h.doorFitted(n + 1) ? r.doorState[size_t(n)] : -1;
                }
                samples[{s, t}] = row;
            } else if (r.kind() == RecordKind::DeliveryStart) {
                // A start closes the latest earlier delivery if that is still open. This happens
                // even when the start itself is stored already, and it must come before the
                // push_back, which may move the element that prev points to.
                if (DeliveryModel *prev = latest(s, t, 0); prev && !prev->end)
                    prev->end = t;
                bool stored = false;
                // The recorder and the start time identify a delivery. A second start at the same
                // time adds nothing, even with another number.
                for (const DeliveryModel &d : deliveries)
                    stored = stored || (d.recorder == s && d.start == t);
                if (!stored)
                    deliveries.push_back({int(deliveries.size()) + 1, s, t, std::nullopt, r.deliveryNumber});
            } else if (r.kind() == RecordKind::DeliveryEnd) {
                // An end may be set or moved earlier, never later. With an end at t + 1000, a mark
                // at t + 500 replaces it and one at t + 3000 does nothing.
                if (DeliveryModel *d = latest(s, t, r.deliveryNumber); d && (!d->end || t < *d->end))
                    d->end = t;
            }
        }
    }
};

// --- what the database holds

Model stored(DataModule &dm)
{
    Model m;
    fb::Query q{dm.database, dm.browseTransaction};
    q.setSql(QStringLiteral("select * from POZYCJE"));
    for (q.open(); !q.eof(); q.next()) {
        SampleRowModel row{q.field(u"TEMP_OTOCZENIA").toInt(), {}, {}, {}, q.field(u"ALARMY").toInt(),
                           q.field(u"TYP_REKORDU").toInt(), q.field(u"FLAGA").toInt()};
        // The first door's column has no digit, so the names cannot be built from the number as
        // those of P and TYP are.
        const char *doorColumns[] = {"DRZWI", "DRZWI2", "DRZWI3", "DRZWI4"};
        for (int n = 0; n < 4; ++n) {
            row.p[size_t(n)] = q.field(QStringLiteral("P%1").arg(n + 1)).toDouble();
            row.typ[size_t(n)] = q.field(QStringLiteral("TYP%1").arg(n + 1)).toInt();
            row.doors[size_t(n)] = q.field(QString::fromLatin1(doorColumns[n])).toInt();
        }
        m.samples[{q.field(u"ID_REJ").toInt(), q.field(u"DATA").toDateTime().toSecsSinceEpoch()}] = row;
    }
    // The model keeps its deliveries in identifier order and expectSame compares them by position,
    // so the rows must come in that order.
    q.setSql(QStringLiteral("select * from DOSTAWY order by ID_DOSTAWY"));
    for (q.open(); !q.eof(); q.next()) {
        DeliveryModel d{q.field(u"ID_DOSTAWY").toInt(), q.field(u"NR_REJ").toInt(),
                        q.field(u"DATA_START").toDateTime().toSecsSinceEpoch(), std::nullopt,
                        q.field(u"NR_DOSTAWY_DRUK").toInt()};
        if (!q.field(u"DATA_KONIEC").isNull())
            d.end = q.field(u"DATA_KONIEC").toDateTime().toSecsSinceEpoch();
        m.deliveries.push_back(d);
    }
    // The model knows a type only for recorders it has imported, so one without a type is left out
    // here.
    q.setSql(QStringLiteral("select NR_REJ, TYP_REJ from REJESTRATORY where TYP_REJ is not null"));
    for (q.open(); !q.eof(); q.next())
        m.models[q.field(0).toInt()] = q.field(1).toString();
    q.close();
    return m;
}

void expectSame(const Model &db, const Model &model)
{
    EXPECT_EQ(db.samples.size(), model.samples.size());
    EXPECT_TRUE(db.samples == model.samples);
    // Differing sizes must end the function here, or the loop could read past the shorter list.
    // ASSERT leaves only this function, and the calling test goes on.
    ASSERT_EQ(db.deliveries.size(), model.deliveries.size());
    for (size_t i = 0; i < db.deliveries.size(); ++i)
        EXPECT_EQ(db.deliveries[i], model.deliveries[i]) << "delivery " << i;
    EXPECT_EQ(db.models, model.models);
}

// --- random recorder histories

std::vector<Record> randomRecords(std::mt19937 &rng, int count, quint32 base)
{
    // Gives 0 to n - 1. The generators start from fixed seeds, so a failing run can be repeated.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    std::vector<Record> records;
    for (int i = 0; i < count; ++i) {
        // Times from a narrow window, so that they repeat and come out of order.
        const quint32 t = base + quint32(pick(count * 2)) * 60 + (pick(10) == 0 ? quint32(pick(59)) : 0u);
        // Of 100 draws, about 70 become samples, 12 starts, 12 ends and 6 records of other types.
        const int kind = pick(100);
        if (kind < 70) {
            Record r = sample(t);
            r.recordType = quint8(pick(2) + 1);
            r.recordFlag = quint8(pick(256));
            r.ambientByte = quint8(pick(256));
            r.alarmBits = quint8(pick(256));
            r.probeInvalid = quint8(pick(256));
            for (int n = 0; n < 4; ++n) {
                // These cover an absent probe, an ordinary one, two raw ones with and without the
                // low bit, and a status that is neither 0 nor 1 and yet not raw.
                const quint16 statuses[] = {0, 1, 0x8000, 0x8001, 0x0042};
                r.probeStatus[size_t(n)] = statuses[pick(5)];
                r.probeValue[size_t(n)] = qint16(pick(65536) - 32768);
                r.doorState[size_t(n)] = quint8(pick(256));
            }
            records.push_back(r);
        } else if (kind < 82) {
            records.push_back(mark(DeliveryStartRecord, t, pick(4)));
        } else if (kind < 94) {
            records.push_back(mark(DeliveryEndRecord, t, pick(4)));
        } else {
            // These records are filled like samples and differ only in their type. An import that
            // did not look at the type would store rows the model does not have.
            const int ignored[] = {0, 3, 14, 17, 200, 255};
            Record r = sample(t);
            r.recordType = quint8(ignored[pick(6)]);
            records.push_back(r);
        }
    }
    return records;
}

class Import : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        registerAll.registerRecorder = [this](int serial, const HeaderBlock &header) {
            // The result is the answer to the import: true lets it go on, false makes it give up.
            return insertRecorder(dm, proposeRecorder(serial, header));
        };
    }
    QString write(const QByteArray &bytes)
    {
        // Every image gets a file of its own, so a test can import many without writing over an
        // earlier one.
        const QString path = QDir(db->folder()).filePath(QStringLiteral("img%1.bin").arg(++files));
        testsupport::writeFile(path, bytes);
        return path;
    }
    ImportSummary import(const QByteArray &bytes) { return importImage(dm, write(bytes), registerAll); }

    // Tests use it as it is, or copy it and add a cancelRequested of their own.
    ImportCallbacks registerAll;
    int files = 0;
};

TEST_P(Import, EqualsTheRecordByRecordAlgorithmOnRandomOverlappingImages)
{
    Model model;
    std::mt19937 rng(20261216);
    const int serials[] = {12345, 777, 16777215};
    std::vector<std::pair<int, std::vector<Record>>> histories;
    for (int s : serials)
        histories.push_back({s, randomRecords(rng, 400, 1700000000)});
    // Each history is read out in overlapping pieces, recorders interleaved.
    for (int round = 0; round < 4; ++round) {
        for (auto &[serial, records] : histories) {
            // A piece begins anywhere and holds 50 to 349 records, cut off at the end of the
            // history. From 390 it would reach only to 400, the last 10 records.
            const size_t from = rng() % records.size();
            const size_t to = std::min(records.size(), from + 50 + rng() % 300);
            // The fitted doors change from piece to piece. A sample that occurs in two pieces must
            // keep the doors of the one that stored it first.
            const std::array<int, 4> doors = {int(rng() % 2), 1, int(rng() % 2), 0};
            const QByteArray bytes = image(serial, {records.begin() + long(from), records.begin() + long(to)}, doors,
                                           int(rng() % 2));
            model.import(bytes);
            import(bytes);
        }
    }
    for (auto &[serial, records] : histories) {  // and whole, at the end
        const QByteArray bytes = image(serial, records);
        model.import(bytes);
        const ImportSummary again = import(bytes);
        EXPECT_EQ(again.serialNumber, serial);
    }
    // One comparison after all the rounds is enough, since a wrong row would remain: nothing above
    // deletes any.
    expectSame(stored(dm), model);
}

TEST_P(Import, ALongHistoryIsStoredAsRecordByRecord)
{
    // Longer than the steps the import stores at a time, with times that repeat
    // far apart and deliveries that start in one step and end in another.
    Model model;
    std::mt19937 rng(20261217);
    const QByteArray bytes = image(4242, randomRecords(rng, 10000, 1700000000));
    registerAll.keepSummaries = false;  // its thousands of overlapping deliveries are not what it tests
    model.import(bytes);
    import(bytes);
    expectSame(stored(dm), model);
}

TEST_P(Import, DeliveryRulesAndTheirEdgeCases)
{
    const quint32 t = 1600000000;
    Model model;
    const QByteArray first = image(5, {
        mark(DeliveryStartRecord, t, 1),
        sample(t + 60),
        sample(t + 60, {0, 0x8001, 0x8000, 1}, {99, 57, 12, -45}),  // same time: skipped
        mark(DeliveryStartRecord, t + 1000, 2),   // closes delivery 1 at t + 1000
        mark(DeliveryEndRecord, t + 500, 1),      // its own end moves it earlier
        mark(DeliveryEndRecord, t + 2000, 0),     // unnumbered: the latest started before
        mark(DeliveryEndRecord, t + 3000, 0),     // later than the end: nothing
        mark(DeliveryEndRecord, t, 0),            // not later than any start: nothing
        mark(DeliveryStartRecord, t + 5000, 3),   // left open
        mark(DeliveryStartRecord, t + 1000, 9),   // stored already: adds nothing
    });
    model.import(first);
    const ImportSummary s = import(first);
    // The two samples share the time t + 60. The first is stored and the second only counted as
    // skipped.
    EXPECT_EQ(s.samplesStored, 1);
    EXPECT_EQ(s.samplesSkipped, 1);
    // The starts at t, t + 1000 and t + 5000 are stored. The last record repeats t + 1000 and
    // opens nothing.
    EXPECT_EQ(s.deliveriesOpened, 3);
    // Delivery 1 ends at t + 500 and delivery 2 at t + 2000. That delivery 1 was first closed at t
    // + 1000 does not add a third.
    EXPECT_EQ(s.endsSet, 2);
    const Model db1 = stored(dm);
    expectSame(db1, model);
    ASSERT_EQ(db1.deliveries.size(), 3u);
    EXPECT_EQ(db1.deliveries[0].id, 1);  // the first delivery ever stored
    EXPECT_EQ(db1.deliveries[0].end, t + 500);
    EXPECT_EQ(db1.deliveries[1].end, t + 2000);
    EXPECT_FALSE(db1.deliveries[2].end);

    // Importing it again changes nothing.
    const ImportSummary again = import(first);
    EXPECT_EQ(again.samplesStored + again.deliveriesOpened + again.endsSet, 0);
    // The time t + 60 is now stored from the first import, so both samples are skipped and not
    // just the second.
    EXPECT_EQ(again.samplesSkipped, 2);
    expectSame(stored(dm), model);

    // Another recorder's start before the open one: identifiers count over all recorders.
    const QByteArray second = image(6, {mark(DeliveryStartRecord, t + 4000, 1), sample(t + 4001)}, {0, 0, 0, 0}, 1);
    model.import(second);
    import(second);
    expectSame(stored(dm), model);
    EXPECT_EQ(stored(dm).deliveries.back().id, 4);
    // This image's header lists no door as fitted, hence -1 for all four.
    EXPECT_EQ(stored(dm).samples.at({6, t + 4001}).doors, (std::array<int, 4>{-1, -1, -1, -1}));
}

TEST_P(Import, ProbeValuesAsStored)
{
    Record r = sample(1000, {0, 0x8001, 0x8000, 0x0001}, {123, 57, 400, -45});
    // Bit n stands for probe n + 1, so 0x04, which is bit 2, marks the third.
    r.probeInvalid = 0x04;  // probe 3
    import(image(9, {r}));
    const SampleRowModel row = stored(dm).samples.at({9, 1000});
    // Written out by hand, without the model. Probe 1 is absent, -3000 / 10; probe 2 is raw and
    // stays 57; probe 3 is raw and invalid, so -3000 undivided; probe 4 is -45 / 10.
    EXPECT_EQ(row.p, (std::array<double, 4>{-300.0, 57, -3000, -4.5}));
    EXPECT_EQ(row.typ, (std::array<int, 4>{0, 32768, 32768, 0}));
}

TEST_P(Import, UnregisteredRecorderNotSavedStoresNothing)
{
    ImportCallbacks refuse;
    refuse.registerRecorder = [](int serial, const HeaderBlock &header) {
        // The serial number arrives without the top byte that image() adds.
        EXPECT_EQ(serial, 4242);
        EXPECT_EQ(header.serialNumber(), 4242u);
        return false;
    };
    const ImportSummary s = importImage(dm, write(image(4242, {mark(DeliveryStartRecord, 10, 1), sample(20)})), refuse);
    // The refusal must also keep out the delivery and the sample in the image, not just the
    // recorder.
    EXPECT_TRUE(s.abandoned);
    const Model db1 = stored(dm);
    EXPECT_TRUE(db1.samples.empty());
    EXPECT_TRUE(db1.deliveries.empty());
    EXPECT_FALSE(recorderExists(dm, 4242));
}

TEST_P(Import, BadFilesAreRefusedBeforeAnythingIsStored)
{
    // A file of 511 bytes and a file that does not exist both end in an Error. The cut header
    // below, with 1000 bytes, is accepted.
    EXPECT_THROW(importImage(dm, write(QByteArray(511, '\x01')), registerAll), Error);
    EXPECT_THROW(importImage(dm, QDir(db->folder()).filePath(QStringLiteral("missing.bin")), registerAll), Error);
    // A header and no records: the recorder is registered and nothing else happens.
    const ImportSummary s = import(image(31, {}).left(1000));
    // The 1000 bytes include the serial number at 212 but end long before 4096, where the first
    // record would begin.
    EXPECT_EQ(s.samplesStored, 0);
    EXPECT_TRUE(stored(dm).samples.empty());
}

TEST_P(Import, CancelledOrBrokenImportsAreCompletedByTheNextOne)
{
    std::mt19937 rng(7);
    std::vector<Record> records;
    for (int i = 0; i < 12000; ++i)  // more than a batch
        records.push_back(i % 500 == 0 ? mark(DeliveryStartRecord, quint32(1000 + i * 60), i / 500 % 5)
                                       : sample(quint32(1000 + i * 60)));
    const QByteArray bytes = image(77, records);
    Model model;
    model.import(bytes);

    // Cancelled after 5000 records: what was examined is committed.
    int seen = 0;
    ImportCallbacks cancel = registerAll;
    // True is returned for one call only, the 5000th, so the import must stop at the first
    // request.
    cancel.cancelRequested = [&] { return ++seen == 5000; };
    const ImportSummary part = importImage(dm, write(bytes), cancel);
    EXPECT_TRUE(part.cancelled);
    // Every 500th record is a start. The first 5000 records hold 10 of them, from 0 to 4500, which
    // leaves 4990 samples.
    EXPECT_EQ(stored(dm).samples.size(), 4990u);

    // The connection is cut by the server midway (another session deletes ours).
    testsupport::SessionEnder admin(*db, dm);
    ImportCallbacks cut = registerAll;
    int calls = 0;
    cut.cancelRequested = [&] {
        // Call 9000 lies beyond the 5000 records committed above, so the session ends while new
        // rows are being stored. The equality makes it end once only.
        if (++calls == 9000) {
            EXPECT_TRUE(admin.endSession());
        }
        // The import is not told to stop. It has to run into the lost connection by itself and
        // pass the error on.
        return false;
    };
    EXPECT_THROW(importImage(dm, write(bytes), cut), fb::DbError);

    // Reconnected, the same image completes the work.
    db->connect(dm);
    import(bytes);
    // Whatever the two broken imports had committed is still there. The last one adds the rest,
    // and the result equals a single undisturbed import.
    expectSame(stored(dm), model);
}

// Another program stored a delivery under the largest identifier there is: the
// next ones take the free identifiers below it, never a negative or a taken one.
TEST_P(Import, DeliveryIdentifiersNeverPassTheLargestWholeNumber)
{
    // Identifiers 1, 2, 5 and 2147483647 are taken. The last is the largest a 32-bit integer can
    // hold, so counting on from the maximum would overflow.
    db->exec({QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (1, 900, '2020-01-01')"),
              QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (2, 900, '2020-01-02')"),
              QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (5, 900, '2020-01-03')"),
              QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (2147483647, 900, "
                             "'2020-01-04')")});
    std::vector<Record> records;
    for (int i = 0; i < 12; ++i)
        records.push_back(mark(DeliveryStartRecord, quint32(1000 + i * 600), i % 4 + 1));
    const ImportSummary s = import(image(41, records));
    EXPECT_EQ(s.deliveriesOpened, 12);
    std::vector<int> ids;
    // The deliveries come ordered by identifier, so this shows which identifiers were used and not
    // which delivery got which.
    for (const DeliveryModel &d : stored(dm).deliveries)
        if (d.recorder == 41)
            ids.push_back(d.id);
    // Twelve are needed: 3 and 4 fill the first gap, 5 is taken, and 6 to 15 give the other ten.
    EXPECT_EQ(ids, (std::vector<int>{3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    // All of them are found there again.
    EXPECT_EQ(import(image(41, records)).deliveriesOpened, 0);
    // The 4 rows inserted by hand and the 12 from the image. The second import added none.
    EXPECT_EQ(db->countRows(QStringLiteral("select 1 from DOSTAWY")), 16);
}

INSTANTIATE_ON_EACH_ENGINE(Import);

TEST(ImportConcurrently, TwoWorkstationsLoseAndDuplicateNoDelivery)
{
    // Two connections must work on one database at the same time, so this test needs the server.
    // It is a plain TEST for that reason and is not repeated for each engine.
    SKIP_WITHOUT_SERVER(Engine::Server);
    TestDatabase db(Engine::Server);
    QTemporaryDir dir;
    const int serials[] = {101, 202};
    Model model;
    QStringList paths;
    for (int s : serials) {
        std::vector<Record> records;
        // Every 40th record is a start, which makes 150 deliveries and 5850 samples for each
        // recorder.
        for (int i = 0; i < 6000; ++i)
            records.push_back(i % 40 == 0 ? mark(DeliveryStartRecord, quint32(5000 + i * 60), (i / 40) % 255 + 1)
                                          : sample(quint32(5000 + i * 60)));
        const QByteArray bytes = image(s, records);
        model.import(bytes);
        paths << dir.filePath(QStringLiteral("%1.bin").arg(s));
        testsupport::writeFile(paths.back(), bytes);
    }
    std::vector<std::thread> workers;
    for (const QString &path : paths)
        workers.emplace_back([&db, path] {
            // Each thread has its own DataModule and so its own connection, as two workstations
            // would. The callback must register through that same dm.
            DataModule dm;
            db.connect(dm);
            ImportCallbacks cb;
            cb.registerRecorder = [&dm](int serial, const HeaderBlock &header) {
                return insertRecorder(dm, proposeRecorder(serial, header));
            };
            // The second pass meets rows this thread has stored, while the other thread may still
            // be adding its own. It must add nothing.
            for (int i = 0; i < 2; ++i)
                importImage(dm, path, cb);
            dm.database.close();
        });
    // Both must have finished before the result is read, and before db, which the threads use by
    // reference, goes out of scope.
    for (std::thread &w : workers)
        w.join();

    DataModule dm;
    db.connect(dm);
    const Model result = stored(dm);
    EXPECT_TRUE(result.samples == model.samples);
    // Identifiers depend on how the two interleaved; the deliveries themselves do not.
    auto withoutIds = [](std::vector<DeliveryModel> list) {
        for (DeliveryModel &d : list)
            d.id = 0;
        // With the identifiers set to 0, recorder and start time give a definite order, since no
        // recorder has two deliveries with the same start.
        std::sort(list.begin(), list.end(), [](auto &a, auto &b) {
            return std::tie(a.recorder, a.start) < std::tie(b.recorder, b.start);
        });
        return list;
    };
    EXPECT_EQ(withoutIds(result.deliveries), withoutIds(model.deliveries));
    // The list is ordered by identifier, so the last is the highest. For 300 deliveries it must be
    // 300; an identifier skipped when the two got in each other's way would push it higher.
    EXPECT_EQ(result.deliveries.back().id, int(result.deliveries.size()));
}

} // namespace
