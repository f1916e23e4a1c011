#include "db/deliverysummaries.h"

#include "db/datamodule.h"
#include "db/samples.h"
#include "recorder/excursions.h"

#include <algorithm>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

constexpr int kIdsPerQuery = 64;  // identifiers one statement looks up

// Calls `row` for every row `sql` gives for the identifiers `ids`: its "%1"
// becomes a list of kIdsPerQuery parameters, and the statement, prepared once,
// runs for each run of identifiers (the last one filling the places left).
// Preparing an "in" list of literals took the engine longer than reading its rows.
void forEachOfIds(fb::Query &q, const QString &sql, const std::vector<int> &ids, const std::function<void()> &row)
{
    if (ids.empty())
        return;
    QStringList params;
    for (int i = 0; i < kIdsPerQuery; ++i)
        params << QStringLiteral(":I%1").arg(i);
    q.setSql(sql.arg(params.join(u',')));
    for (size_t first = 0; first < ids.size(); first += kIdsPerQuery) {
        for (int k = 0; k < kIdsPerQuery; ++k)
            q.param(k).setInt(ids[std::min(first + size_t(k), ids.size() - 1)]);
        for (q.open(); !q.eof(); q.next())
            row();
        q.close();
    }
}

struct Field {
    const char *name;
    const char *type;
};
const Field kProbeFields[] = {{"READINGS", "INTEGER"},         {"MIN", "DOUBLE PRECISION"},
                              {"MIN_AT", "TIMESTAMP"},         {"MAX", "DOUBLE PRECISION"},
                              {"MAX_AT", "TIMESTAMP"},         {"MEAN", "DOUBLE PRECISION"},
                              {"MKT", "DOUBLE PRECISION"},     {"HIGH_SECS", "INTEGER"},
                              {"LOW_SECS", "INTEGER"}};
const Field kDoorFields[] = {{"OPEN_SECS", "INTEGER"}, {"OPENINGS", "INTEGER"}};
constexpr int kProbeFieldCount = 9;
constexpr int kFigureCount = 1 + 4 * kProbeFieldCount + 4 * 2;

// The columns of a summary's figures with their types, in the order figuresOf()
// reads them and bindFigures() sets them: the interval, then per probe and per
// door its fields.
std::vector<std::pair<QString, const char *>> figureColumnList(const QString &alias)
{
    std::vector<std::pair<QString, const char *>> columns{{alias + QStringLiteral("INTERVAL_SECS"), "INTEGER"}};
    for (int p = 1; p <= 4; ++p)
        for (const Field &f : kProbeFields)
            columns.emplace_back(QStringLiteral("%1P%2_%3").arg(alias).arg(p).arg(QLatin1String(f.name)), f.type);
    for (int d = 1; d <= 4; ++d)
        for (const Field &f : kDoorFields)
            columns.emplace_back(QStringLiteral("%1D%2_%3").arg(alias).arg(d).arg(QLatin1String(f.name)), f.type);
    return columns;
}

QString figureColumns(const QString &alias)
{
    QStringList names;
    for (const auto &[name, type] : figureColumnList(alias))
        names << name;
    return names.join(QStringLiteral(", "));
}

// The figures from column `first` on; a probe with no readings column stored
// has no summary, a door with no open time is not fitted.
SampleSummary figuresOf(const fb::Query &q, int first, qint64 samples)
{
    SampleSummary s;
    s.samples = samples;
    s.intervalSecs = q.field(first).toInt64();
    int c = first + 1;
    for (int i = 0; i < 4; ++i, c += kProbeFieldCount) {
        if (q.field(c).isNull())
            continue;
        ProbeSummary p;
        p.probe = i;
        p.readings = q.field(c).toInt64();
        p.min = q.field(c + 1).toDouble();
        p.minMsecs = q.field(c + 2).toDateTime().toMSecsSinceEpoch();
        p.max = q.field(c + 3).toDouble();
        p.maxMsecs = q.field(c + 4).toDateTime().toMSecsSinceEpoch();
        p.mean = q.field(c + 5).toDouble();
        if (!q.field(c + 6).isNull())
            p.mkt = q.field(c + 6).toDouble();
        p.highAlarmSecs = q.field(c + 7).toInt64();
        p.lowAlarmSecs = q.field(c + 8).toInt64();
        s.probes[size_t(i)] = p;
    }
    for (int i = 0; i < 4; ++i, c += 2) {
        if (q.field(c).isNull())
            continue;
        s.doors[size_t(i)] = DoorSummary{i, q.field(c).toInt64(), q.field(c + 1).toInt64()};
    }
    return s;
}

QDateTime momentOf(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

void bindFigures(fb::Query &q, int first, const SampleSummary &s)
{
    q.setValue(first, s.intervalSecs);
    int c = first + 1;
    for (const std::optional<ProbeSummary> &p : s.probes) {
        for (int f = 0; f < kProbeFieldCount; ++f)
            q.setValue(c + f, fb::Value());
        if (p) {
            q.setValue(c, p->readings);
            if (p->readings > 0) {
                q.setValue(c + 1, p->min);
                q.setValue(c + 2, momentOf(p->minMsecs));
                q.setValue(c + 3, p->max);
                q.setValue(c + 4, momentOf(p->maxMsecs));
                q.setValue(c + 5, p->mean);
            }
            if (p->mkt)
                q.setValue(c + 6, *p->mkt);
            q.setValue(c + 7, p->highAlarmSecs);
            q.setValue(c + 8, p->lowAlarmSecs);
        }
        c += kProbeFieldCount;
    }
    for (const std::optional<DoorSummary> &d : s.doors) {
        q.setValue(c, d ? fb::Value(d->openSecs) : fb::Value());
        q.setValue(c + 1, d ? fb::Value(d->openings) : fb::Value());
        c += 2;
    }
}

// The samples a delivery covers, counted: from its start to its end, an open
// one to :NOW.
const QString kSamplesOfDelivery =
    QStringLiteral("POZYCJE p where p.ID_REJ = m.NR_REJ and p.DATA between m.DATA_START and coalesce(m.DATA_KONIEC, :NOW)");

struct Computed {
    int recorder = 0;
    QDateTime start, end;
    SampleSummary summary;
};

// The summaries of the deliveries `ids` from their samples, read in `tr`: their
// starts and ends first, a few hundred at a time, then each delivery's samples
// along the primary key of POZYCJE, already in time order (one prepared query;
// a delivery without samples costs one look into the index), unless `known`
// has them.
std::map<int, Computed> computeSummaries(DataModule &dm, fb::Transaction &tr, std::vector<int> ids, const QDateTime &now,
                                         const KnownSummary &known = {})
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::map<int, Computed> result;
    fb::Query q(dm.database, tr);
    forEachOfIds(q,
                 QStringLiteral("select ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC from DOSTAWY "
                                "where DATA_START is not null and ID_DOSTAWY in (%1)"),
                 ids, [&] {
                     result[q.field(0).toInt()] =
                         Computed{q.field(1).toInt(), q.field(2).toDateTime(), q.field(3).toDateTime(), {}};
                 });
    q.setSql(QStringLiteral("select ") + sampleReadingColumns() +
             QStringLiteral(" from POZYCJE where ID_REJ = :R and DATA between :OD and :DO order by DATA"));
    for (auto &[id, c] : result) {
        const QDateTime to = c.end.isValid() ? c.end : now;
        if (const std::optional<SampleSummary> summary = known ? known(c.recorder, c.start, to) : std::nullopt) {
            c.summary = *summary;
            continue;
        }
        q.param(u"R").setInt(c.recorder);
        q.param(u"OD").setDateTime(c.start);
        q.param(u"DO").setDateTime(to);
        SummaryBuilder builder;
        for (q.open(); !q.eof(); q.next())
            addToSummary(builder, sampleReadingOf(q));
        q.close();
        c.summary = builder.result();
    }
    return result;
}

// Summaries are written a block of rows at a time: a server is asked once per
// block, not once per delivery.
constexpr int kSummariesPerBlock = 10;
constexpr int kKeyCount = 5;
constexpr int kSummaryColumns = kKeyCount + kFigureCount;

// "execute block" keeping up to `rows` summaries; a slot whose identifier is
// NULL is left out.
QString summaryBlockSql(int rows)
{
    std::vector<std::pair<QString, const char *>> columns{{QStringLiteral("ID_DOSTAWY"), "INTEGER"},
                                                          {QStringLiteral("NR_REJ"), "INTEGER"},
                                                          {QStringLiteral("DATA_START"), "TIMESTAMP"},
                                                          {QStringLiteral("DATA_KONIEC"), "TIMESTAMP"},
                                                          {QStringLiteral("SAMPLES"), "INTEGER"}};
    for (auto &column : figureColumnList(QString()))
        columns.push_back(std::move(column));
    QStringList names, params;
    for (const auto &[name, type] : columns)
        names << name;
    const QString columnList = names.join(QStringLiteral(", "));
    QString body;
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (size_t c = 0; c < columns.size(); ++c) {
            params << QStringLiteral("V%1_%2 %3 = ?").arg(r).arg(c).arg(QLatin1String(columns[c].second));
            values << QStringLiteral(":V%1_%2").arg(r).arg(c);
        }
        body += QStringLiteral("  if (:V%1_0 is not null) then update or insert into DELIVERY_SUMMARIES (%2) "
                               "values (%3) matching (ID_DOSTAWY);\n")
                    .arg(r)
                    .arg(columnList, values.join(QStringLiteral(", ")));
    }
    return QStringLiteral("execute block (%1)\nas\nbegin\n%2end").arg(params.join(QStringLiteral(", ")), body);
}

void writeSummaries(DataModule &dm, fb::Transaction &tr, const std::map<int, Computed> &summaries)
{
    if (summaries.empty())
        return;
    fb::Query q(dm.database, tr);
    q.setNamedParams(false);
    const int perBlock = int(std::min<size_t>(summaries.size(), kSummariesPerBlock));
    q.setSql(summaryBlockSql(perBlock));
    q.paramCount();
    int slot = 0;
    for (const auto &[id, c] : summaries) {
        const int first = slot * kSummaryColumns;
        q.setValue(first, qint64(id));
        q.setValue(first + 1, qint64(c.recorder));
        q.setValue(first + 2, c.start);
        q.setValue(first + 3, c.end.isValid() ? fb::Value(c.end) : fb::Value());
        q.setValue(first + 4, c.summary.samples);
        bindFigures(q, first + kKeyCount, c.summary);
        if (++slot == perBlock) {
            q.execute();
            slot = 0;
        }
    }
    if (slot > 0) {
        for (; slot < perBlock; ++slot)
            q.setValue(slot * kSummaryColumns, fb::Value());
        q.execute();
    }
}

// Computes the summaries of the deliveries `stale` again and keeps them: one
// snapshot for the samples read and the summaries written, so each carries the
// count it was computed from. A summary that another workstation writes at the
// same moment is left to it (the figures computed are still returned). A
// delivery removed meanwhile is missing from the result.
std::map<int, Computed> recomputeAndKeep(DataModule &dm, const std::vector<int> &stale, const QDateTime &now)
{
    if (stale.empty())
        return {};
    fb::Transaction tr(dm.database, {QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("write")});
    std::map<int, Computed> computed;
    bool read = false;
    try {
        computed = computeSummaries(dm, tr, stale, now);
        read = true;
        writeSummaries(dm, tr, computed);
        tr.commit();
    } catch (const fb::DbError &e) {
        tr.rollbackOrAbandon();
        if (e.isNetworkError() || !read)
            throw;
    }
    return computed;
}

// The columns that tell whether a kept summary is still right: what it was
// computed from, then the number of the delivery's samples now (the query's
// deliveries are `m`, their kept summaries `s`).
QString freshnessColumns()
{
    return QStringLiteral("s.NR_REJ, s.DATA_START, s.DATA_KONIEC, s.SAMPLES, (select count(*) from ") +
           kSamplesOfDelivery + QStringLiteral(")");
}
constexpr int kFreshnessColumnCount = 5;

// True when the kept summary at column `first` (freshnessColumns()) was computed
// from the delivery as it stands.
bool keptIsRight(const fb::Query &q, int first, int recorder, const QDateTime &start, const QDateTime &end)
{
    return !q.field(first).isNull() && q.field(first).toInt() == recorder &&
           q.field(first + 1).toDateTime() == start && q.field(first + 2).toDateTime() == end &&
           q.field(first + 3).toInt64() == q.field(first + 4).toInt64();
}

// In order by start, then identifier (sorted here rather than by the engine,
// which would sort the rows with all their figures).
void orderByStart(QVector<DeliverySummaryRow> &rows)
{
    std::sort(rows.begin(), rows.end(), [](const DeliverySummaryRow &a, const DeliverySummaryRow &b) {
        return std::pair(a.delivery.start, a.delivery.id) < std::pair(b.delivery.start, b.delivery.id);
    });
}

} // namespace

void keepDeliverySummaries(DataModule &dm, fb::Transaction &tr, const std::vector<int> &ids, const QDateTime &now,
                           const KnownSummary &known)
{
    writeSummaries(dm, tr, computeSummaries(dm, tr, ids, now, known));
}

QVector<DeliverySummaryRow> readDeliverySummaries(DataModule &dm, int recorderFilter, const QDateTime &from,
                                                  const QDateTime &to, const QDateTime &now)
{
    fb::Query q(dm.database, dm.browseTransaction);
    const int kept = 7;  // the listing's columns come first
    q.setSql(QStringLiteral("select ") + deliveryListingColumns() + QStringLiteral(", ") + freshnessColumns() +
             QStringLiteral(", ") + figureColumns(QStringLiteral("s.")) +
             QStringLiteral(" from DOSTAWY m left join REJESTRATORY r on r.NR_REJ = m.NR_REJ"
                            " left join DELIVERY_SUMMARIES s on s.ID_DOSTAWY = m.ID_DOSTAWY"
                            " where m.DATA_START between :S and :E") +
             (recorderFilter > 0 ? QStringLiteral(" and m.NR_REJ = %1").arg(recorderFilter) : QString()));
    q.param(u"S").setDateTime(from);
    q.param(u"E").setDateTime(to);
    q.param(u"NOW").setDateTime(now);
    QVector<DeliverySummaryRow> rows;
    std::vector<int> stale;
    for (q.open(); !q.eof(); q.next()) {
        DeliverySummaryRow row{deliveryListingOf(q), {}};
        if (keptIsRight(q, kept, row.delivery.recorder, row.delivery.start, row.delivery.end))
            row.summary = figuresOf(q, kept + kFreshnessColumnCount, q.field(kept + 4).toInt64());
        else
            stale.push_back(row.delivery.id);
        rows.append(row);
    }
    q.close();
    const std::map<int, Computed> computed = recomputeAndKeep(dm, stale, now);
    std::sort(stale.begin(), stale.end());
    QVector<DeliverySummaryRow> fresh;
    fresh.reserve(rows.size());
    for (DeliverySummaryRow &row : rows) {
        if (!std::binary_search(stale.begin(), stale.end(), row.delivery.id)) {
            fresh.append(std::move(row));
            continue;
        }
        const auto c = computed.find(row.delivery.id);
        if (c == computed.end())
            continue;  // removed meanwhile
        row.summary = c->second.summary;
        fresh.append(std::move(row));
    }
    orderByStart(fresh);
    return fresh;
}

// The excursions are read in two steps, as a fleet's month holds tens of
// thousands of deliveries and few excursions: first each delivery's freshness
// and the figures the rule reads (alarm and door-open seconds), then the whole
// rows of those that went out of their limits.
ExcursionList readExcursions(DataModule &dm, int recorderFilter, const QDateTime &from, const QDateTime &to,
                             int doorMinutes, const QDateTime &now)
{
    QStringList ruleColumns;
    for (int p = 1; p <= 4; ++p)
        ruleColumns << QStringLiteral("s.P%1_HIGH_SECS, s.P%1_LOW_SECS").arg(p);
    for (int d = 1; d <= 4; ++d)
        ruleColumns << QStringLiteral("s.D%1_OPEN_SECS").arg(d);
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select m.ID_DOSTAWY, m.NR_REJ, m.DATA_START, m.DATA_KONIEC, ") + freshnessColumns() +
             QStringLiteral(", ") + ruleColumns.join(QStringLiteral(", ")) +
             QStringLiteral(" from DOSTAWY m left join DELIVERY_SUMMARIES s on s.ID_DOSTAWY = m.ID_DOSTAWY"
                            " where m.DATA_START between :S and :E") +
             (recorderFilter > 0 ? QStringLiteral(" and m.NR_REJ = %1").arg(recorderFilter) : QString()));
    q.param(u"S").setDateTime(from);
    q.param(u"E").setDateTime(to);
    q.param(u"NOW").setDateTime(now);
    ExcursionList list;
    std::vector<int> wanted, stale;
    const int rule = 4 + kFreshnessColumnCount;
    for (q.open(); !q.eof(); q.next()) {
        ++list.checked;
        const int id = q.field(0).toInt();
        if (!keptIsRight(q, 4, q.field(1).toInt(), q.field(2).toDateTime(), q.field(3).toDateTime())) {
            stale.push_back(id);
            continue;
        }
        SampleSummary figures;  // only what the rule reads
        for (int i = 0; i < 4; ++i)
            if (!q.field(rule + 2 * i).isNull()) {
                ProbeSummary p;
                p.highAlarmSecs = q.field(rule + 2 * i).toInt64();
                p.lowAlarmSecs = q.field(rule + 2 * i + 1).toInt64();
                figures.probes[size_t(i)] = p;
            }
        for (int i = 0; i < 4; ++i)
            if (!q.field(rule + 8 + i).isNull())
                figures.doors[size_t(i)] = DoorSummary{i, q.field(rule + 8 + i).toInt64(), 0};
        if (hasExcursion(figures, doorMinutes))
            wanted.push_back(id);
    }
    q.close();
    const std::map<int, Computed> computed = recomputeAndKeep(dm, stale, now);
    list.checked -= int(stale.size()) - int(computed.size());  // removed meanwhile
    for (const auto &[id, c] : computed)
        if (hasExcursion(c.summary, doorMinutes))
            wanted.push_back(id);

    // The whole rows, the figures as kept or as just computed.
    std::sort(wanted.begin(), wanted.end());
    forEachOfIds(q,
                 QStringLiteral("select ") + deliveryListingColumns() + QStringLiteral(", s.SAMPLES, ") +
                     figureColumns(QStringLiteral("s.")) +
                     QStringLiteral(" from DOSTAWY m left join REJESTRATORY r on r.NR_REJ = m.NR_REJ"
                                    " left join DELIVERY_SUMMARIES s on s.ID_DOSTAWY = m.ID_DOSTAWY"
                                    " where m.ID_DOSTAWY in (%1)"),
                 wanted, [&] {
                     DeliverySummaryRow row{deliveryListingOf(q), {}};
                     const auto c = computed.find(row.delivery.id);
                     row.summary = c != computed.end() ? c->second.summary : figuresOf(q, 8, q.field(7).toInt64());
                     list.rows.append(std::move(row));
                 });
    orderByStart(list.rows);
    std::stable_sort(list.rows.begin(), list.rows.end(), [](const DeliverySummaryRow &a, const DeliverySummaryRow &b) {
        return worseExcursion(a.summary, b.summary);
    });
    return list;
}

std::optional<KeptSummary> readKeptSummary(DataModule &dm, int id)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select NR_REJ, DATA_START, DATA_KONIEC, SAMPLES, ") + figureColumns(QString()) +
             QStringLiteral(" from DELIVERY_SUMMARIES where ID_DOSTAWY = :ID"));
    q.param(u"ID").setInt(id);
    q.open();
    if (q.eof())
        return std::nullopt;
    return KeptSummary{q.field(0).toInt(), q.field(1).toDateTime(), q.field(2).toDateTime(),
                       figuresOf(q, 4, q.field(3).toInt64())};
}
