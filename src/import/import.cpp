#include "import/import.h"

#include "core/walltime.h"
#include "db/recorders.h"
#include "db/samples.h"
#include "db/datamodule.h"
#include "recorder/memoryimage.h"

#include <QElapsedTimer>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kBatchRecords = 16384;  // records examined between two commits at most
constexpr qint64 kBatchMs = 1000;     // time between two commits at most
constexpr qint64 kProgressMs = 50;
constexpr int kRowsPerBlock = 32;     // sample rows sent in one statement
constexpr int kSampleColumns = 18;

const char *const kSampleColumnList =
    "ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY, TYP_REKORDU, FLAGA, "
    "DRZWI2, DRZWI3, DRZWI4";

// One sample row. Its values split in two: those that change from sample to
// sample (time, ambient value, probe values) and the rest, which stay the same
// over long runs of samples (the row's "kind": probe types, doors, alarms,
// record type, flag).
struct SampleRow {
    qint64 time;  // seconds
    int ambient;
    std::array<qint16, 4> probe;  // as recorded: tenths of a degree, or raw when typ is 32768
    std::array<int, 11> kind;     // TYP1..TYP4, DRZWI..DRZWI4, ALARMY, TYP_REKORDU, FLAGA

    double p(int i) const { return kind[size_t(i)] != 0 ? double(probe[size_t(i)]) : probe[size_t(i)] / 10.0; }
    int typ(int i) const { return kind[size_t(i)]; }
    int door(int i) const { return kind[size_t(4 + i)]; }
    int alarms() const { return kind[8]; }
    int recordType() const { return kind[9]; }
    int flag() const { return kind[10]; }
};

SampleRow sampleRow(const Record &r, const HeaderBlock &header)
{
    SampleRow row;
    row.time = r.rawTime;
    row.ambient = r.ambientByte;
    for (int i = 0; i < 4; ++i) {
        row.probe[size_t(i)] = r.probeValid(i) ? r.probeValue[size_t(i)] : qint16(-3000);
        row.kind[size_t(i)] = r.probeRaw(i) ? 32768 : 0;
        row.kind[size_t(4 + i)] = header.doorFitted(i + 1) != 0 ? r.doorState[size_t(i)] : -1;
    }
    row.kind[8] = r.alarmBits;
    row.kind[9] = r.recordType;
    row.kind[10] = r.recordFlag;
    return row;
}

// "execute block" inserting up to `rows` sample rows of one kind. The engine
// spends most of its time on each value that arrives as a parameter, so the
// kind's values come once for the block, and each row travels as two whole
// numbers (see packSample) which the block unpacks. Empty slots are NULL.
QString sampleBlockSql(int rows)
{
    QString params = QStringLiteral("R INTEGER = ?, M1 NUMERIC(9,2) = ?, M2 NUMERIC(9,2) = ?, M3 NUMERIC(9,2) = ?, "
                                    "M4 NUMERIC(9,2) = ?");
    for (int k = 0; k < 11; ++k)
        params += QStringLiteral(", K%1 INTEGER = ?").arg(k);
    QString body;
    for (int r = 0; r < rows; ++r) {
        params += QStringLiteral(", S%1 BIGINT = ?, Q%1 BIGINT = ?").arg(r);
        auto probe = [&](int i) {  // the i-th 16 bits of Q, with their sign
            const QString q = i == 3 ? QStringLiteral(":Q%1").arg(r) : QStringLiteral("bin_shl(:Q%1, %2)").arg(r).arg(48 - 16 * i);
            return QStringLiteral("bin_shr(%1, 48) * :M%2").arg(q).arg(i + 1);
        };
        body += QStringLiteral("  if (:S%1 is not null) then insert into POZYCJE (%2) values (:R, "
                               "dateadd(bin_and(:S%1, 4294967295) second to timestamp '1970-01-01 00:00:00'), "
                               "bin_shr(:S%1, 32), %3, %4, %5, %6, :K0, :K1, :K2, :K3, :K4, :K8, :K9, :K10, :K5, :K6, :K7);\n")
                    .arg(r)
                    .arg(QLatin1String(kSampleColumnList))
                    .arg(probe(0), probe(1), probe(2), probe(3));
    }
    return QStringLiteral("execute block (%1)\nas\nbegin\n%2end").arg(params, body);
}
constexpr int kBlockKindParams = 16;  // R, M1..M4, K0..K10

// The two numbers a sample row travels as to sampleBlockSql's block: the time
// with the ambient value above it, and the four probe values in 16 bits each.
std::array<qint64, 2> packSample(const SampleRow &row)
{
    quint64 q = 0;
    for (int i = 0; i < 4; ++i)
        q |= quint64(quint16(row.probe[size_t(i)])) << (16 * i);
    return {row.time | qint64(row.ambient) << 32, qint64(q)};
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
    Importer(DataModule &dm, const MemoryImage &image, const ImportCallbacks &cb)
        : m_dm(dm), m_image(image), m_cb(cb), m_serial(int(image.header().serialNumber()))
    {
    }

    ImportSummary run();

private:
    void loadDeliveries();
    void sample(const Record &r);
    void deliveryStart(qint64 t, int number);
    void deliveryEnd(qint64 t, int number);
    void loadStoredTimes(qint64 firstRecord, qint64 endRecord);
    bool hasChanges() const;
    void flush();
    void insertSamples();
    void insertSampleRows(const SampleRow *const *rows, int count);
    void bindSample(fb::Query &q, const SampleRow &row);
    void storeDeliveries();
    int nextDeliveryId(bool readLargest);
    bool execute(fb::Query &q);
    Delivery *latestBefore(const std::map<qint64, Delivery *> &byStart, qint64 t);

    DataModule &m_dm;
    const MemoryImage &m_image;
    const ImportCallbacks &m_cb;
    const int m_serial;
    ImportSummary m_sum;

    StoredSampleTimes m_storedLookUp{m_dm, m_serial};
    std::unordered_set<qint64> m_storedTimes;  // sample times of this batch stored already
    std::vector<SampleRow> m_pending;          // samples to insert at the next commit

    std::vector<std::unique_ptr<Delivery>> m_deliveries;  // this recorder's, stored and new
    std::map<qint64, Delivery *> m_byStart;
    std::array<std::map<qint64, Delivery *>, 256> m_byNumber;
    std::vector<Delivery *> m_new;  // not stored yet, in the order they were opened
    int m_lastId = 0;               // the largest identifier this batch has used
    std::unordered_set<const Delivery *> m_endsSet;
    bool m_refusedDuplicate = false;

    // Sample inserts, in the edit transaction like every change.
    fb::Query m_blockInsert{m_dm.database, m_dm.editTransaction};
    fb::Query m_rowInsert{m_dm.database, m_dm.editTransaction};
    fb::Query m_endUpdate{m_dm.database, m_dm.editTransaction};
    fb::Query m_deliveryInsert{m_dm.database, m_dm.editTransaction};
};

ImportSummary Importer::run()
{
    m_sum.serialNumber = m_serial;
    std::optional<RecorderRow> recorder = readRecorder(m_dm, m_serial);
    if (!recorder) {
        if (!m_cb.registerRecorder || !m_cb.registerRecorder(m_serial, m_image.header())) {
            m_sum.abandoned = true;
            return m_sum;
        }
        recorder = readRecorder(m_dm, m_serial);
    }
    // The model text is written when it changes (a write costs a synchronous
    // page write at its commit, and a re-import should write nothing).
    const QString text = modelText(m_image.header().modelFlag());
    if (!recorder || recorder->model != text) {
        updateRecorderModel(m_dm, m_serial, text);
    }

    loadDeliveries();
    m_blockInsert.setNamedParams(false);
    m_blockInsert.setSql(sampleBlockSql(kRowsPerBlock));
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
        case RecordKind::DeliveryStart: deliveryStart(r.rawTime, r.deliveryNumber); break;
        case RecordKind::DeliveryEnd: deliveryEnd(r.rawTime, r.deliveryNumber); break;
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
    fb::Query q(m_dm.database, m_dm.browseTransaction);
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

// Which sample times of the coming records this recorder has stored already.
void Importer::loadStoredTimes(qint64 firstRecord, qint64 endRecord)
{
    std::vector<qint64> times;
    times.reserve(size_t(endRecord - firstRecord));
    for (qint64 i = firstRecord; i < endRecord; ++i) {
        const char *b = m_image.recordBytes(i);
        if (b[0] == SampleRecord || b[0] == SampleRecord2)
            times.push_back(decodeRecord(b).rawTime);
    }
    m_storedTimes = m_storedLookUp.lookUp(std::move(times));
}

void Importer::sample(const Record &r)
{
    if (!m_storedTimes.insert(r.rawTime).second) {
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

bool Importer::hasChanges() const
{
    if (!m_pending.empty() || !m_new.empty())
        return true;
    return std::any_of(m_deliveries.begin(), m_deliveries.end(),
                       [](const auto &d) { return d->id != 0 && d->end != d->storedEnd; });
}

void Importer::flush()
{
    // A batch without changes commits nothing: a commit writes pages even then.
    if (!hasChanges())
        return;
    fb::Transaction &tr = m_dm.editTransaction;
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

void Importer::bindSample(fb::Query &q, const SampleRow &row)
{
    q.setValue(0, qint64(m_serial));
    q.setValue(1, wallTimeFromSecs(row.time));
    q.setValue(2, double(row.ambient));
    for (int i = 0; i < 4; ++i) {
        q.setValue(3 + i, row.p(i));
        q.setValue(7 + i, qint64(row.typ(i)));
    }
    q.setValue(11, qint64(row.door(0)));
    q.setValue(12, qint64(row.alarms()));
    q.setValue(13, qint64(row.recordType()));
    q.setValue(14, qint64(row.flag()));
    q.setValue(15, qint64(row.door(1)));
    q.setValue(16, qint64(row.door(2)));
    q.setValue(17, qint64(row.door(3)));
}

// Inserts up to kRowsPerBlock rows of one kind in one statement; when the
// database refuses one of them (stored meanwhile by another workstation) the
// statement leaves nothing behind and the rows go one by one.
void Importer::insertSampleRows(const SampleRow *const *rows, int count)
{
    fb::Query &q = m_blockInsert;
    q.paramCount();  // prepares
    const SampleRow &first = *rows[0];
    q.setValue(0, qint64(m_serial));
    for (int i = 0; i < 4; ++i)
        q.setValue(1 + i, first.typ(i) != 0 ? 1.0 : 0.1);
    for (int k = 0; k < 11; ++k)
        q.setValue(5 + k, qint64(first.kind[size_t(k)]));
    for (int r = 0; r < kRowsPerBlock; ++r) {
        const int base = kBlockKindParams + 2 * r;
        if (r < count) {
            const auto packed = packSample(*rows[r]);
            q.setValue(base, packed[0]);
            q.setValue(base + 1, packed[1]);
        } else {
            q.setValue(base, fb::Value());
            q.setValue(base + 1, fb::Value());
        }
    }
    try {
        q.execute();
        m_sum.samplesStored += count;
        return;
    } catch (const fb::DbError &e) {
        if (e.isNetworkError())
            throw;
    }
    m_rowInsert.paramCount();
    for (int r = 0; r < count; ++r) {
        bindSample(m_rowInsert, *rows[r]);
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
    // Rows of one kind go together, a block at a time, in the image's order.
    std::map<std::array<int, 11>, std::vector<const SampleRow *>> byKind;
    std::vector<const SampleRow *> *group = nullptr;
    for (size_t i = 0; i < m_pending.size(); ++i) {
        const SampleRow &row = m_pending[i];
        if (i == 0 || row.kind != m_pending[i - 1].kind)  // neighbours mostly share their kind
            group = &byKind[row.kind];
        group->push_back(&row);
    }
    for (const auto &[kind, rows] : byKind)
        for (size_t i = 0; i < rows.size(); i += kRowsPerBlock)
            insertSampleRows(rows.data() + i, int(std::min<size_t>(kRowsPerBlock, rows.size() - i)));
    m_pending.clear();
}

// The next delivery identifier: the largest stored one plus one. The largest is
// read once per batch (reading it means reading the whole table) and again when
// another workstation took an identifier meanwhile; this batch's own rows,
// not committed yet, count through m_lastId.
int Importer::nextDeliveryId(bool readLargest)
{
    if (readLargest) {
        fb::Query q(m_dm.database, m_dm.browseTransaction);
        q.setSql(QStringLiteral("select max(ID_DOSTAWY) as maxd from DOSTAWY "));
        q.open();
        m_lastId = std::max(m_lastId, q.field(0).toInt());
        q.close();
    }
    return ++m_lastId;
}

void Importer::storeDeliveries()
{
    // Both statements keep their text, so each is prepared once per import.
    fb::Query &insert = m_deliveryInsert;
    insert.setSql(QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                                 "values (:ID, :NR_REJ, :DATA_START, :DATA_KONIEC, :NR)"));
    m_lastId = 0;
    bool readLargest = true;
    for (Delivery *d : m_new) {
        // Identifiers are the largest plus one, which other workstations rely on;
        // when another one took it meanwhile, the next one is taken.
        for (int attempt = 0; attempt < 100 && d->id == 0; ++attempt) {
            if (attempt > 0 && !m_refusedDuplicate)
                break;
            const int id = nextDeliveryId(readLargest);
            readLargest = false;
            insert.param(u"ID").setInt(id);
            insert.param(u"NR_REJ").setInt(m_serial);
            insert.param(u"DATA_START").setDateTime(wallTimeFromSecs(d->start));
            insert.param(u"DATA_KONIEC").setDateTime(d->end ? wallTimeFromSecs(*d->end) : QDateTime());
            insert.param(u"NR").setInt(d->number);
            if (execute(insert))
                d->id = id;
            else
                readLargest = m_refusedDuplicate;
        }
        if (d->id == 0)
            continue;
        ++m_sum.deliveriesOpened;
        if (d->end)
            m_endsSet.insert(d);
        d->storedEnd = d->end;
    }
    m_new.clear();
    fb::Query &update = m_endUpdate;
    update.setSql(QStringLiteral("update DOSTAWY set DATA_KONIEC = :DK where ID_DOSTAWY = :ID"));
    for (const auto &d : m_deliveries) {
        if (d->id == 0 || d->end == d->storedEnd)
            continue;
        update.param(u"DK").setDateTime(wallTimeFromSecs(*d->end));
        update.param(u"ID").setInt(d->id);
        if (execute(update))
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

QString modelText(int modelFlag)
{
    return modelFlag == 0 ? QStringLiteral("Kriotrak-R") : QStringLiteral("Kriotrak-C");
}

ImportSummary importImage(DataModule &dm, const QString &path, const ImportCallbacks &callbacks)
{
    const MemoryImage image = MemoryImage::load(path);
    Importer importer(dm, image, callbacks);
    return importer.run();
}
