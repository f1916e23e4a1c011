#include "recorder/import.h"

#include "core/walltime.h"
#include "db/recorders.h"
#include "db/tfdm.h"
#include "recorder/memoryimage.h"

#include <QElapsedTimer>

#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kBatchRecords = 4096;   // records examined between two commits at most
constexpr qint64 kBatchMs = 1000;     // time between two commits at most
constexpr qint64 kProgressMs = 50;
constexpr int kRowsPerBlock = 32;     // sample rows sent to a server in one statement    // sample rows sent in one statement
constexpr int kSampleColumns = 18;

const char *const kSampleColumnList =
    "ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY, TYP_REKORDU, FLAGA, "
    "DRZWI2, DRZWI3, DRZWI4";

// One sample row: the values of the columns above.
struct SampleRow {
    qint64 time;  // seconds
    int ambient;
    std::array<double, 4> p;
    std::array<int, 4> typ;
    std::array<int, 4> doors;
    int alarms;
    int recordType;
    int flag;
};

SampleRow sampleRow(const Record &r, const HeaderBlock &header)
{
    SampleRow row;
    row.time = r.RawTime;
    row.ambient = r.AmbientByte;
    for (int i = 0; i < 4; ++i) {
        const int v = r.probeValid(i) ? r.ProbeValue[size_t(i)] : -3000;
        row.typ[size_t(i)] = r.probeRaw(i) ? 32768 : 0;
        row.p[size_t(i)] = r.probeRaw(i) ? double(v) : v / 10.0;
        row.doors[size_t(i)] = header.DoorFitted(i + 1) != 0 ? r.DoorState[size_t(i)] : -1;
    }
    row.alarms = r.AlarmBits;
    row.recordType = r.RecordType;
    row.flag = r.RecordFlag;
    return row;
}

// "execute block" inserting `rows` sample rows for a server. A server spends
// most of its time on each parameter, so a row travels as four whole numbers
// (see packSample) which the block unpacks; doors not fitted are constants.
constexpr int kPackedColumns = 4;
QString sampleBlockSql(int rows, const HeaderBlock &header)
{
    QString params;
    QString body;
    for (int r = 0; r < rows; ++r) {
        params += QStringLiteral("%1S%2 BIGINT = ?, A%2 BIGINT = ?, B%2 BIGINT = ?, C%2 BIGINT = ?")
                      .arg(r ? QStringLiteral(", ") : QString()).arg(r);
        const QString a = QStringLiteral(":A%1").arg(r);
        auto field = [&](int shift, int mask) { return QStringLiteral("bin_and(bin_shr(%1, %2), %3)").arg(a).arg(shift).arg(mask); };
        auto probe = [&](QChar word, bool high) {
            const QString w = QStringLiteral(":%1%2").arg(word).arg(r);
            return (high ? QStringLiteral("(bin_shr(%1, 31)").arg(w) : QStringLiteral("(bin_and(%1, 2147483647)").arg(w)) +
                   QStringLiteral(" - 1073741824) * 0.01");
        };
        auto door = [&](int n) {
            return header.DoorFitted(n) != 0 ? field(29 + 8 * (n - 1), 255) : QStringLiteral("-1");
        };
        const QStringList values = {
            QStringLiteral("dateadd(:S%1 second to timestamp '1970-01-01 00:00:00')").arg(r),
            field(0, 255),
            probe(QLatin1Char('B'), false), probe(QLatin1Char('B'), true),
            probe(QLatin1Char('C'), false), probe(QLatin1Char('C'), true),
            field(25, 1) + QStringLiteral(" * 32768"), field(26, 1) + QStringLiteral(" * 32768"),
            field(27, 1) + QStringLiteral(" * 32768"), field(28, 1) + QStringLiteral(" * 32768"),
            door(1), field(8, 255), field(24, 1) + QStringLiteral(" + 1"), field(16, 255),
            door(2), door(3), door(4),
        };
        body += QStringLiteral("  insert into POZYCJE (%1) values (%2, %3);\n")
                    .arg(QLatin1String(kSampleColumnList))
                    .arg(header.SerialNumber())
                    .arg(values.join(QStringLiteral(", ")));
    }
    return QStringLiteral("execute block (%1)\nas\nbegin\n%2end").arg(params, body);
}

// A probe value in hundredths, kept in 31 bits.
qint64 packProbe(double value)
{
    return std::llround(value * 100) + (qint64(1) << 30);
}

// The four numbers a sample row travels as to sampleBlockSql's block.
std::array<qint64, kPackedColumns> packSample(const SampleRow &row)
{
    qint64 a = row.ambient | qint64(row.alarms) << 8 | qint64(row.flag) << 16 | qint64(row.recordType == 2) << 24;
    for (int i = 0; i < 4; ++i) {
        a |= qint64(row.typ[size_t(i)] != 0) << (25 + i);
        a |= qint64(row.doors[size_t(i)] & 255) << (29 + 8 * i);
    }
    return {row.time, a, packProbe(row.p[0]) | packProbe(row.p[1]) << 31,
            packProbe(row.p[2]) | packProbe(row.p[3]) << 31};
}

struct Delivery {
    int id = 0;  // 0 until stored
    qint64 start = 0;
    std::optional<qint64> end;
    std::optional<qint64> storedEnd;  // as the database holds it
    int number = 0;
};

class Importer {
public:
    Importer(Tfdm &dm, const MemoryImage &image, const ImportCallbacks &cb)
        : m_dm(dm), m_image(image), m_cb(cb), m_serial(int(image.header().SerialNumber()))
    {
    }

    ImportSummary run();

private:
    void loadDeliveries();
    void sample(const Record &r);
    void deliveryStart(qint64 t, int number);
    void deliveryEnd(qint64 t, int number);
    void loadStoredTimes(qint64 firstRecord, qint64 endRecord);
    void flush();
    void insertSamples();
    void insertSampleRows(const SampleRow *rows, int count);
    void bindSample(fb::Query &q, int base, const SampleRow &row);
    void storeDeliveries();
    int nextDeliveryId();
    bool execute(fb::Query &q);
    Delivery *latestBefore(const std::map<qint64, Delivery *> &byStart, qint64 t);

    Tfdm &m_dm;
    const MemoryImage &m_image;
    const ImportCallbacks &m_cb;
    const int m_serial;
    ImportSummary m_sum;

    std::unordered_set<qint64> m_storedTimes;  // sample times of this batch's span stored already
    std::vector<SampleRow> m_pending;          // samples to insert at the next commit

    std::vector<std::unique_ptr<Delivery>> m_deliveries;  // this recorder's, stored and new
    std::map<qint64, Delivery *> m_byStart;
    std::array<std::map<qint64, Delivery *>, 256> m_byNumber;
    std::vector<Delivery *> m_new;  // not stored yet, in the order they were opened
    int m_lastId = 0;               // the largest identifier this batch has used
    std::unordered_set<const Delivery *> m_endsSet;
    bool m_refusedDuplicate = false;

    // Sample inserts, in the edit transaction like every change.
    fb::Query m_blockInsert{m_dm.IBDatabase1, m_dm.TransEdit};
    fb::Query m_rowInsert{m_dm.IBDatabase1, m_dm.TransEdit};
};

ImportSummary Importer::run()
{
    m_sum.serialNumber = m_serial;
    if (!RecorderExists(m_dm, m_serial)) {
        if (!m_cb.registerRecorder || !m_cb.registerRecorder(m_serial, m_image.header())) {
            m_sum.abandoned = true;
            return m_sum;
        }
    }
    m_dm.qZmienbaze.setSql(QStringLiteral("update REJESTRATORY set TYP_REJ = :TYP_REJ where NR_REJ=") +
                           QString::number(m_serial));
    m_dm.qZmienbaze.param(u"TYP_REJ").setString(ModelText(m_image.header().ModelFlag()));
    m_dm.ExecuteAndCommit(m_dm.qZmienbaze);

    loadDeliveries();
    m_blockInsert.setNamedParams(false);
    m_blockInsert.setSql(sampleBlockSql(kRowsPerBlock, m_image.header()));
    m_rowInsert.setNamedParams(false);
    m_rowInsert.setSql(QStringLiteral("insert into POZYCJE (%1) values (?%2)")
                           .arg(QLatin1String(kSampleColumnList), QStringLiteral(", ?").repeated(kSampleColumns - 1)));

    const qint64 count = m_image.recordCount();
    const qint64 total = count * RecordSize;
    QElapsedTimer batchClock, progressClock;
    batchClock.start();
    progressClock.start();
    qint64 batchStart = 0;
    loadStoredTimes(0, std::min<qint64>(count, kBatchRecords));
    for (qint64 i = 0; i < count; ++i) {
        if (i - batchStart >= kBatchRecords || ((i & 63) == 0 && batchClock.elapsed() >= kBatchMs)) {
            flush();
            batchStart = i;
            batchClock.restart();
            loadStoredTimes(i, std::min<qint64>(count, i + kBatchRecords));
        }
        if (m_cb.progress && (i & 63) == 0 && progressClock.elapsed() >= kProgressMs) {
            m_cb.progress(i * RecordSize, total);
            progressClock.restart();
        }
        const Record r = m_image.record(i);
        switch (r.kind()) {
        case RecordKind::Sample: sample(r); break;
        case RecordKind::DeliveryStart: deliveryStart(r.RawTime, r.DeliveryNumber); break;
        case RecordKind::DeliveryEnd: deliveryEnd(r.RawTime, r.DeliveryNumber); break;
        case RecordKind::Empty:
        case RecordKind::Ignored: break;
        }
        if (m_cb.cancelRequested && m_cb.cancelRequested()) {
            m_sum.cancelled = i + 1 < count;
            break;
        }
    }
    flush();
    if (m_cb.progress && count > 0)
        m_cb.progress(total, total);
    return m_sum;
}

void Importer::loadDeliveries()
{
    fb::Query &q = m_dm.qTmp;
    q.setSql(QStringLiteral("select ID_DOSTAWY, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK from DOSTAWY where NR_REJ = ") +
             QString::number(m_serial));
    for (q.open(); !q.eof(); q.next()) {
        if (q.field(1).isNull())
            continue;  // no start: no rule of the import ever picks it
        auto d = std::make_unique<Delivery>();
        d->id = q.field(0).toInt();
        d->start = q.field(1).toDateTime().toSecsSinceEpoch();
        if (!q.field(2).isNull())
            d->end = d->storedEnd = q.field(2).toDateTime().toSecsSinceEpoch();
        d->number = q.field(3).toInt();
        if (m_byStart.count(d->start))
            continue;  // two rows with one start (two workstations at once): the first one serves
        m_byStart[d->start] = d.get();
        if (d->number > 0 && d->number < 256)
            m_byNumber[size_t(d->number)][d->start] = d.get();
        m_deliveries.push_back(std::move(d));
    }
    q.close();
}

// The stored sample times of this recorder within the span of the coming records.
void Importer::loadStoredTimes(qint64 firstRecord, qint64 endRecord)
{
    m_storedTimes.clear();
    quint32 lo = 0xFFFFFFFF, hi = 0;
    for (qint64 i = firstRecord; i < endRecord; ++i) {
        const char *b = m_image.recordBytes(i);
        if (b[0] != SampleRecord && b[0] != SampleRecord2)
            continue;
        const quint32 t = DecodeRecord(b).RawTime;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    if (lo > hi)
        return;
    fb::Query &q = m_dm.qTmp;
    q.setSql(QStringLiteral("select DATA from POZYCJE where ID_REJ = %1 and DATA between :A and :B").arg(m_serial));
    q.param(u"A").setDateTime(wallTimeFromSecs(lo));
    q.param(u"B").setDateTime(wallTimeFromSecs(hi));
    for (q.open(); !q.eof(); q.next()) {
        const qint64 ms = q.field(0).toDateTime().toMSecsSinceEpoch();
        if (ms % 1000 == 0)  // a time with a fraction never equals a record's time
            m_storedTimes.insert(ms / 1000);
    }
    q.close();
}

void Importer::sample(const Record &r)
{
    if (!m_storedTimes.insert(r.RawTime).second) {
        ++m_sum.samplesSkipped;  // a recorder has at most one sample per instant: the first one wins
        return;
    }
    m_pending.push_back(sampleRow(r, m_image.header()));
}

Delivery *Importer::latestBefore(const std::map<qint64, Delivery *> &byStart, qint64 t)
{
    auto it = byStart.lower_bound(t);
    return it == byStart.begin() ? nullptr : std::prev(it)->second;
}

void Importer::deliveryStart(qint64 t, int number)
{
    // The recorder's previous delivery, still open, ends where this one starts.
    if (Delivery *prev = latestBefore(m_byStart, t); prev && !prev->end)
        prev->end = t;
    if (m_byStart.count(t))
        return;  // stored already
    auto d = std::make_unique<Delivery>();
    d->start = t;
    d->number = number;
    m_byStart[t] = d.get();
    if (number > 0)
        m_byNumber[size_t(number)][t] = d.get();
    m_new.push_back(d.get());
    m_deliveries.push_back(std::move(d));
}

void Importer::deliveryEnd(qint64 t, int number)
{
    // The latest delivery (with this number, when it has one) started before t;
    // its end only ever moves earlier.
    Delivery *d = latestBefore(number > 0 ? m_byNumber[size_t(number)] : m_byStart, t);
    if (d && (!d->end || t < *d->end))
        d->end = t;
}

void Importer::flush()
{
    fb::Transaction &tr = m_dm.TransEdit;
    if (!tr.active())
        tr.start();
    try {
        insertSamples();
        storeDeliveries();
        tr.commit();
    } catch (const fb::DbError &e) {
        if (tr.active()) {
            try {
                tr.rollback();
            } catch (const fb::DbError &) {
                tr.abandon();
            }
        }
        throw;
    }
}

void Importer::bindSample(fb::Query &q, int base, const SampleRow &row)
{
    q.setValue(base + 0, qint64(m_serial));
    q.setValue(base + 1, wallTimeFromSecs(row.time));
    q.setValue(base + 2, double(row.ambient));
    for (int i = 0; i < 4; ++i) {
        q.setValue(base + 3 + i, row.p[size_t(i)]);
        q.setValue(base + 7 + i, qint64(row.typ[size_t(i)]));
    }
    q.setValue(base + 11, qint64(row.doors[0]));
    q.setValue(base + 12, qint64(row.alarms));
    q.setValue(base + 13, qint64(row.recordType));
    q.setValue(base + 14, qint64(row.flag));
    q.setValue(base + 15, qint64(row.doors[1]));
    q.setValue(base + 16, qint64(row.doors[2]));
    q.setValue(base + 17, qint64(row.doors[3]));
}

void Importer::insertSampleRows(const SampleRow *rows, int count)
{
    fb::Query &q = m_blockInsert;
    if (count == kRowsPerBlock) {
        q.paramCount();  // prepares
        for (int r = 0; r < count; ++r) {
            const auto packed = packSample(rows[r]);
            for (int c = 0; c < kPackedColumns; ++c)
                q.setValue(r * kPackedColumns + c, packed[size_t(c)]);
        }
        try {
            q.execute();
            m_sum.samplesStored += count;
            return;
        } catch (const fb::DbError &e) {
            if (e.isNetworkError())
                throw;
            // One row was refused (stored meanwhile by another workstation): the
            // statement left nothing behind; the rows go one by one.
        }
    }
    m_rowInsert.paramCount();
    for (int r = 0; r < count; ++r) {
        bindSample(m_rowInsert, 0, rows[r]);
        try {
            m_rowInsert.execute();
            ++m_sum.samplesStored;
        } catch (const fb::DbError &e) {
            if (e.isNetworkError())
                throw;
            ++m_sum.samplesSkipped;  // refused: lost as a refused change is
        }
    }
}

void Importer::insertSamples()
{
    // A server gets a few dozen rows a statement, to save round trips; the
    // embedded engine inserts single rows faster than it runs blocks.
    const int n = int(m_pending.size());
    int done = 0;
    if (!m_dm.IBDatabase1.params.embedded)
        for (; done + kRowsPerBlock <= n; done += kRowsPerBlock)
            insertSampleRows(m_pending.data() + done, kRowsPerBlock);
    if (done < n)
        insertSampleRows(m_pending.data() + done, n - done);
    m_pending.clear();
}

int Importer::nextDeliveryId()
{
    fb::Query &q = m_dm.qTmp;
    q.setSql(QStringLiteral("select max(ID_DOSTAWY) as maxd from DOSTAWY "));
    q.open();
    const int maxd = q.field(0).toInt();
    q.close();
    m_lastId = std::max(m_lastId, maxd) + 1;
    return m_lastId;
}

void Importer::storeDeliveries()
{
    fb::Query &q = m_dm.qZapiszTMP;
    m_lastId = 0;
    for (Delivery *d : m_new) {
        // Identifiers are the largest plus one, which other workstations rely on;
        // when another one took it meanwhile, the next one is taken.
        for (int attempt = 0; attempt < 100 && d->id == 0; ++attempt) {
            if (attempt > 0 && !m_refusedDuplicate)
                break;
            const int id = nextDeliveryId();
            q.setSql(QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                                    "values (%1, %2, :DATA_START, :DATA_KONIEC, %3)")
                         .arg(id).arg(m_serial).arg(d->number));
            q.param(u"DATA_START").setDateTime(wallTimeFromSecs(d->start));
            q.param(u"DATA_KONIEC").setDateTime(d->end ? wallTimeFromSecs(*d->end) : QDateTime());
            if (execute(q))
                d->id = id;
        }
        if (d->id == 0)
            continue;
        ++m_sum.deliveriesOpened;
        if (d->end)
            m_endsSet.insert(d);
        d->storedEnd = d->end;
    }
    m_new.clear();
    for (const auto &d : m_deliveries) {
        if (d->id == 0 || d->end == d->storedEnd)
            continue;
        q.setSql(QStringLiteral("update DOSTAWY set DATA_KONIEC = :DK where ID_DOSTAWY=") + QString::number(d->id));
        q.param(u"DK").setDateTime(wallTimeFromSecs(*d->end));
        if (execute(q))
            m_endsSet.insert(d.get());
        d->storedEnd = d->end;
    }
    m_sum.endsSet = int(m_endsSet.size());
}

// Runs one change of the batch. A refused change is undone alone (a failed
// statement leaves nothing behind) and the import goes on; a lost connection
// ends it.
bool Importer::execute(fb::Query &q)
{
    try {
        q.execute();
        return true;
    } catch (const fb::DbError &e) {
        if (e.isNetworkError())
            throw;
        m_refusedDuplicate = e.isDuplicateKey();
        return false;
    }
}

} // namespace

QString ModelText(int modelFlag)
{
    return modelFlag == 0 ? QStringLiteral("Kriotrak-R") : QStringLiteral("Kriotrak-C");
}

ImportSummary ImportImage(Tfdm &dm, const QString &path, const ImportCallbacks &callbacks)
{
    const MemoryImage image = MemoryImage::load(path);
    Importer importer(dm, image, callbacks);
    return importer.run();
}
