#include "db/samples.h"

#include "core/walltime.h"
#include "db/datamodule.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

constexpr size_t kMinRun = 32;         // shorter runs are not worth a count of their own
constexpr int kPointsPerQuery = 16;    // times looked up by one point query
constexpr size_t kMaxPointTimes = 512; // beyond this, a span is read back instead

// The most frequent gap between neighbouring times (sorted, distinct), 0 for none.
qint64 commonStep(const std::vector<qint64> &times)
{
    std::map<qint64, int> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        ++gaps[times[i] - times[i - 1]];
    qint64 step = 0;
    int seen = 0;
    for (const auto &[gap, n] : gaps)
        if (n > seen) {
            step = gap;
            seen = n;
        }
    return step;
}

// Keeps the stored whole-second times among `wanted` (sorted).
void keepWanted(fb::Query &q, const std::vector<qint64> &wanted, std::unordered_set<qint64> &stored)
{
    for (q.open(); !q.eof(); q.next()) {
        const qint64 ms = q.field(0).toDateTime().toMSecsSinceEpoch();
        if (ms % 1000 == 0 && std::binary_search(wanted.begin(), wanted.end(), ms / 1000))
            stored.insert(ms / 1000);  // a time with a fraction never equals a sample's time
    }
    q.close();
}

} // namespace

StoredSampleTimes::StoredSampleTimes(DataModule &dm, fb::Transaction &tr, int recorder)
    : m_grid(dm.database, tr), m_points(dm.database, tr), m_span(dm.database, tr)
{
    const QString rows = QStringLiteral("from POZYCJE where ID_REJ = %1 and ").arg(recorder);
    // Whole seconds only: a stored time with a fraction is no point of any grid.
    m_grid.setSql(QStringLiteral("select count(*) ") + rows +
                  QStringLiteral("DATA between :A and :B and extract(millisecond from DATA) = 0 "
                                 "and mod(datediff(second from cast(:A as timestamp) to DATA), :STEP) = 0"));
    QStringList points;
    for (int i = 0; i < kPointsPerQuery; ++i)
        points << QStringLiteral(":T%1").arg(i);
    m_points.setSql(QStringLiteral("select DATA ") + rows + QStringLiteral("DATA in (%1)").arg(points.join(u',')));
    m_span.setSql(QStringLiteral("select DATA ") + rows + QStringLiteral("DATA between :A and :B"));
}

std::unordered_set<qint64> StoredSampleTimes::lookUp(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::unordered_set<qint64> stored;
    const qint64 step = commonStep(times);
    if (step == 0) {
        fetch(times, stored);
        return stored;
    }
    // The grid: the times in step with the first time that has a neighbour one
    // step on. The times off it, and runs on it that are short or only partly
    // stored, are fetched.
    qint64 phase = times.front() % step;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] == step) {
            phase = times[i] % step;
            break;
        }
    std::vector<qint64> rest;
    std::vector<qint64> run;
    auto endRun = [&] {
        if (run.size() >= kMinRun) {
            const qint64 n = countOnGrid(run.front(), run.back(), step);
            if (n == qint64(run.size())) {
                stored.insert(run.begin(), run.end());
                run.clear();
                return;
            }
            if (n == 0) {
                run.clear();
                return;
            }
        }
        rest.insert(rest.end(), run.begin(), run.end());
        run.clear();
    };
    for (const qint64 t : times) {
        if (t % step != phase) {
            rest.push_back(t);
            continue;
        }
        if (!run.empty() && t - run.back() != step)
            endRun();
        run.push_back(t);
    }
    endRun();
    std::sort(rest.begin(), rest.end());
    fetch(rest, stored);
    return stored;
}

// The stored rows on the grid first, first + step, ..., last. The key holds one
// row per recorder and time, so the count equals the number of grid points
// exactly when every one of them is stored.
qint64 StoredSampleTimes::countOnGrid(qint64 first, qint64 last, qint64 step)
{
    m_grid.param(u"A").setDateTime(wallTimeFromSecs(first));
    m_grid.param(u"B").setDateTime(wallTimeFromSecs(last));
    m_grid.param(u"STEP").setInt(step);
    m_grid.open();
    const qint64 n = m_grid.field(0).toInt64();
    m_grid.close();
    return n;
}

void StoredSampleTimes::fetch(const std::vector<qint64> &times, std::unordered_set<qint64> &stored)
{
    if (times.empty())
        return;
    if (times.size() <= kMaxPointTimes)
        pointLookUp(times, stored);
    else
        spanLookUp(times, stored);
}

void StoredSampleTimes::pointLookUp(const std::vector<qint64> &times, std::unordered_set<qint64> &stored)
{
    for (size_t i = 0; i < times.size(); i += kPointsPerQuery) {
        for (int k = 0; k < kPointsPerQuery; ++k)  // the last time fills the places left
            m_points.param(k).setDateTime(wallTimeFromSecs(times[std::min(i + size_t(k), times.size() - 1)]));
        keepWanted(m_points, times, stored);
    }
}

void StoredSampleTimes::spanLookUp(const std::vector<qint64> &times, std::unordered_set<qint64> &stored)
{
    m_span.param(u"A").setDateTime(wallTimeFromSecs(times.front()));
    m_span.param(u"B").setDateTime(wallTimeFromSecs(times.back()));
    keepWanted(m_span, times, stored);
}

namespace {

constexpr int kRowsPerBlock = 32;
constexpr int kBlockParams = 9;  // R, M1..M4, T1..T4
constexpr int kRowParams = 3;    // S, Q, D
constexpr int kSampleColumns = 18;

const char *const kSampleColumnList =
    "ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY, TYP_REKORDU, FLAGA, "
    "DRZWI2, DRZWI3, DRZWI4";

// "execute block" inserting up to `rows` sample rows whose probes are of the
// same types: the types and their scales come once, each row as three whole
// numbers (see packSample) which the block unpacks. Empty slots are NULL.
QString sampleBlockSql(int rows)
{
    QString params = QStringLiteral("R INTEGER = ?, M1 NUMERIC(9,2) = ?, M2 NUMERIC(9,2) = ?, M3 NUMERIC(9,2) = ?, "
                                    "M4 NUMERIC(9,2) = ?, T1 INTEGER = ?, T2 INTEGER = ?, T3 INTEGER = ?, T4 INTEGER = ?");
    QString body;
    for (int r = 0; r < rows; ++r) {
        params += QStringLiteral(", S%1 BIGINT = ?, Q%1 BIGINT = ?, D%1 BIGINT = ?").arg(r);
        auto probe = [&](int i) {  // the i-th 16 bits of Q, with their sign
            const QString q = i == 3 ? QStringLiteral(":Q%1").arg(r) : QStringLiteral("bin_shl(:Q%1, %2)").arg(r).arg(48 - 16 * i);
            return QStringLiteral("bin_shr(%1, 48) * :M%2").arg(q).arg(i + 1);
        };
        auto byte = [&](int shift) {  // the 8 bits of S from `shift` up
            return QStringLiteral("bin_and(bin_shr(:S%1, %2), 255)").arg(r).arg(shift);
        };
        auto door = [&](int i) {  // the i-th 9 bits of D, less one
            const QString d = i == 0 ? QStringLiteral(":D%1").arg(r) : QStringLiteral("bin_shr(:D%1, %2)").arg(r).arg(9 * i);
            return QStringLiteral("bin_and(%1, 511) - 1").arg(d);
        };
        body += QStringLiteral("  if (:S%1 is not null) then insert into POZYCJE (%2) values (:R, "
                               "dateadd(bin_and(:S%1, 4294967295) second to timestamp '1970-01-01 00:00:00'), "
                               "%3, %4, %5, %6, %7, :T1, :T2, :T3, :T4, %8, %9, %10, %11, %12, %13, %14);\n")
                    .arg(r)
                    .arg(QLatin1String(kSampleColumnList))
                    .arg(byte(32), probe(0), probe(1), probe(2), probe(3), door(0), byte(40), byte(48), byte(56))
                    .arg(door(1), door(2), door(3));
    }
    return QStringLiteral("execute block (%1)\nas\nbegin\n%2end").arg(params, body);
}

// The three numbers a sample row travels as to sampleBlockSql's block: S holds
// the time (32 bits) with the ambient value, the alarms, the record's type and
// its flag above it (8 bits each); Q the four probe values, 16 bits each; D the
// four door states plus one (-1 for a contact not fitted), 9 bits each.
std::array<qint64, kRowParams> packSample(const Sample &row)
{
    Q_ASSERT(row.time >= 0 && row.time <= 0xFFFFFFFF && row.ambient >= 0 && row.ambient <= 255);
    auto byte = [](int value, int shift) {
        Q_ASSERT(value >= 0 && value <= 255);
        return quint64(quint8(value)) << shift;
    };
    const quint64 s = quint64(row.time) | byte(row.ambient, 32) | byte(row.alarms(), 40) |
                      byte(row.recordType(), 48) | byte(row.flag(), 56);
    quint64 q = 0;
    quint64 d = 0;
    for (int i = 0; i < 4; ++i) {
        q |= quint64(quint16(row.probe[size_t(i)])) << (16 * i);
        Q_ASSERT(row.door(i) >= -1 && row.door(i) <= 255);
        d |= quint64(row.door(i) + 1) << (9 * i);
    }
    return {qint64(s), qint64(q), qint64(d)};
}

bool sameProbeTypes(const Sample &a, const Sample &b)
{
    return std::equal(a.kind.begin(), a.kind.begin() + 4, b.kind.begin());
}

bool mustStop(const fb::DbError &e)
{
    return e.isNetworkError() || e.isConflict();
}

} // namespace

SampleWriter::SampleWriter(DataModule &dm, fb::Transaction &tr, int recorder)
    : m_recorder(recorder), m_block(dm.database, tr), m_row(dm.database, tr)
{
    m_block.setNamedParams(false);
    m_block.setSql(sampleBlockSql(kRowsPerBlock));
    m_row.setNamedParams(false);
    m_row.setSql(QStringLiteral("insert into POZYCJE (%1) values (?%2)")
                     .arg(QLatin1String(kSampleColumnList), QStringLiteral(", ?").repeated(kSampleColumns - 1)));
}

SampleWriter::Result SampleWriter::insert(const std::vector<Sample> &samples)
{
    // In time order, as the key's pages fill best: the key then grows at its
    // end, each page filled whole, and a period's rows lie together.
    std::vector<const Sample *> rows;
    rows.reserve(samples.size());
    for (const Sample &s : samples)
        rows.push_back(&s);
    std::stable_sort(rows.begin(), rows.end(), [](const Sample *a, const Sample *b) { return a->time < b->time; });
    Result result;
    for (size_t i = 0; i < rows.size();) {
        int n = 1;
        while (n < kRowsPerBlock && i + size_t(n) < rows.size() && sameProbeTypes(*rows[i + size_t(n)], *rows[i]))
            ++n;
        insertBlock(rows.data() + i, n, result);
        i += size_t(n);
    }
    return result;
}

void SampleWriter::bindRow(const Sample &row)
{
    fb::Query &q = m_row;
    q.setValue(0, qint64(m_recorder));
    q.setValue(1, wallTimeFromSecs(row.time));
    q.setValue(2, double(row.ambient));
    for (int i = 0; i < 4; ++i) {
        q.setValue(3 + i, row.probeValue(i));
        q.setValue(7 + i, qint64(row.probeType(i)));
    }
    q.setValue(11, qint64(row.door(0)));
    q.setValue(12, qint64(row.alarms()));
    q.setValue(13, qint64(row.recordType()));
    q.setValue(14, qint64(row.flag()));
    q.setValue(15, qint64(row.door(1)));
    q.setValue(16, qint64(row.door(2)));
    q.setValue(17, qint64(row.door(3)));
}

void SampleWriter::insertBlock(const Sample *const *rows, int count, Result &result)
{
    fb::Query &q = m_block;
    q.paramCount();  // prepares
    const Sample &first = *rows[0];
    q.setValue(0, qint64(m_recorder));
    for (int i = 0; i < 4; ++i) {
        q.setValue(1 + i, first.probeType(i) != 0 ? 1.0 : 0.1);
        q.setValue(5 + i, qint64(first.probeType(i)));
    }
    for (int r = 0; r < kRowsPerBlock; ++r) {
        const int base = kBlockParams + kRowParams * r;
        if (r < count) {
            const auto packed = packSample(*rows[r]);
            for (int k = 0; k < kRowParams; ++k)
                q.setValue(base + k, packed[size_t(k)]);
        } else {
            for (int k = 0; k < kRowParams; ++k)
                q.setValue(base + k, fb::Value());
        }
    }
    try {
        q.execute();
        result.stored += count;
        return;
    } catch (const fb::DbError &e) {
        if (mustStop(e))
            throw;
    }
    // A failed statement leaves nothing behind: the rows go one by one.
    m_row.paramCount();
    for (int r = 0; r < count; ++r) {
        bindRow(*rows[r]);
        try {
            m_row.execute();
            ++result.stored;
        } catch (const fb::DbError &e) {
            if (mustStop(e))
                throw;
            ++result.refused;
        }
    }
}

const QString kReadingColumns = QStringLiteral(
    "DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, DRZWI2, DRZWI3, DRZWI4, ALARMY, TYP_REKORDU, FLAGA");

const QString &sampleReadingColumns()
{
    return kReadingColumns;
}

SampleReading sampleReadingOf(const fb::Query &q)
{
    SampleReading s;
    s.time = q.field(0).toDateTime();
    s.ambient = q.field(1).toInt();
    for (int i = 0; i < 4; ++i) {
        const fb::Field p = q.field(2 + i);
        s.probe[size_t(i)] = p.isNull() ? std::numeric_limits<double>::quiet_NaN() : p.toDouble();
        s.probeType[size_t(i)] = q.field(6 + i).toInt();
        const fb::Field door = q.field(10 + i);
        s.door[size_t(i)] = door.isNull() ? -1 : door.toInt();
    }
    s.alarms = q.field(14).toInt();
    s.recordType = q.field(15).toInt();
    s.flag = q.field(16).toInt();
    return s;
}

SampleReading storedReadingOf(const Sample &sample)
{
    SampleReading s;
    s.time = wallTimeFromSecs(sample.time);
    s.ambient = sample.ambient;
    for (int i = 0; i < 4; ++i) {
        // Stored as a scaled whole number (hundredths) and divided back, which
        // rounds to the same double as the tenths divided here.
        s.probe[size_t(i)] = sample.probeValue(i);
        s.probeType[size_t(i)] = sample.probeType(i);
        s.door[size_t(i)] = sample.door(i);
    }
    s.alarms = sample.alarms();
    s.recordType = sample.recordType();
    s.flag = sample.flag();
    return s;
}

void selectSamples(fb::Query &q, int recorder, const QDateTime &from, const QDateTime &to)
{
    q.setSql(QStringLiteral("select ") + kReadingColumns + QStringLiteral(" from POZYCJE where ID_REJ = ") +
             QString::number(recorder) + QStringLiteral(" and DATA between :OD and :DO order by DATA"));
    q.param(u"OD").setDateTime(from);
    q.param(u"DO").setDateTime(to);
}

QVector<SampleReading> readSamples(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    QVector<SampleReading> rows;
    forEachSample(dm, recorder, from, to, [&rows](const SampleReading &s) { rows.append(s); });
    return rows;
}

void forEachSample(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                   const std::function<void(const SampleReading &)> &take)
{
    fb::Query q(dm.database, dm.browseTransaction);
    selectSamples(q, recorder, from, to);
    for (q.open(); !q.eof(); q.next())
        take(sampleReadingOf(q));
}

SampleSummary summarizeSamples(const SampleReading *begin, const SampleReading *end)
{
    SummaryBuilder summary;
    for (const SampleReading *s = begin; s != end; ++s)
        addToSummary(summary, *s);
    return summary.result();
}
