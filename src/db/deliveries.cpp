/*
 * Reads, inserts and ends deliveries in DOSTAWY, and lists or totals them for browsing. The
 * writing side works in a transaction handed in by the caller, who also commits it: DeliveryWriter
 * finds a free identifier, inserts under it and moves ends. The browsing side reads on
 * browseTransaction and takes whole minutes from one shared SQL expression, so calendar totals and
 * listed rows agree. Listing rows are read by column position, which ties the select list to its
 * reader.
 */
#include "db/deliveries.h"

#include "core/walltime.h"
#include "db/datamodule.h"

#include <algorithm>
#include <limits>

std::vector<Delivery> readRecorderDeliveries(DataModule &dm, fb::Transaction &tr, int recorder, const QDateTime &from,
                                             const QDateTime &to)
{
    // Both bounds are needed: with just one valid, the recorder's whole history is read. The
    // ranged form needs no test for NULL, since "between" is not true for a NULL start.
    const bool range = from.isValid() && to.isValid();
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral("select ID_DOSTAWY, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK from DOSTAWY where NR_REJ = ") +
             QString::number(recorder) +
             (range ? QStringLiteral(" and DATA_START between :S and :E") : QStringLiteral(" and DATA_START is not null")));
    if (range) {
        q.param(u"S").setDateTime(from);
        q.param(u"E").setDateTime(to);
    }
    std::vector<Delivery> rows;
    for (q.open(); !q.eof(); q.next()) {
        Delivery d;
        d.id = q.field(0).toInt();
        d.start = q.field(1).toDateTime().toSecsSinceEpoch();
        // Both members start from the stored end; a NULL leaves both untouched, which is how an
        // open delivery is told from an ended one.
        if (!q.field(2).isNull())
            d.end = d.storedEnd = q.field(2).toDateTime().toSecsSinceEpoch();
        d.number = q.field(3).toInt();
        rows.push_back(d);
    }
    // Sorted here: an "order by" would have the engine walk the whole primary key.
    std::sort(rows.begin(), rows.end(), [](const Delivery &a, const Delivery &b) { return a.id < b.id; });
    return rows;
}

DeliveryWriter::DeliveryWriter(DataModule &dm, fb::Transaction &tr)
    : m_largest(dm.database, tr), m_taken(dm.database, tr), m_gap(dm.database, tr), m_insert(dm.database, tr),
      m_update(dm.database, tr)
{
    // The statements get their text once here, and each call then only sets values and runs them
    // again.
    m_largest.setSql(QStringLiteral("select max(ID_DOSTAWY) as maxd from DOSTAWY "));
    m_taken.setSql(QStringLiteral("select ID_DOSTAWY from DOSTAWY where ID_DOSTAWY = :ID"));
    // The first stored identifier from :ID on whose successor is free, walked in
    // the order of the primary key (the sum is a BIGINT: no overflow).
    m_gap.setSql(QStringLiteral("select first 1 d.ID_DOSTAWY + 1 from DOSTAWY d where d.ID_DOSTAWY >= :ID and "
                                "d.ID_DOSTAWY < 2147483647 and not exists (select 1 from DOSTAWY e where "
                                "e.ID_DOSTAWY = d.ID_DOSTAWY + 1) order by d.ID_DOSTAWY"));
    m_insert.setSql(QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                                   "values (:ID, :NR_REJ, :DATA_START, :DATA_KONIEC, :NR)"));
    m_update.setSql(QStringLiteral("update DOSTAWY set DATA_KONIEC = :DK where ID_DOSTAWY = :ID"));
}

int DeliveryWriter::largestId()
{
    m_largest.open();
    // max() gives one row even for an empty table, with a NULL in it, so no eof() check is needed
    // before reading the field.
    const int id = m_largest.field(0).toInt();
    m_largest.close();
    return id;
}

// Tries id + 1 first and searches for a gap only when that is taken. With 1 to 5 and 8 stored,
// freeIdAbove(3) finds 4 taken, walks from 4 to 5, whose successor is free, and returns 6. The
// first look can't be dropped: the gap search starts from stored rows only, so for freeIdAbove(5)
// it would begin at 8 and return 9 although 6 is free.
std::optional<int> DeliveryWriter::freeIdAbove(int id)
{
    // Beyond this point id + 1 fits an int.
    if (id >= std::numeric_limits<int>::max())
        return std::nullopt;
    m_taken.param(u"ID").setInt(qint64(id) + 1);
    m_taken.open();
    const bool taken = !m_taken.eof();
    m_taken.close();
    if (!taken)
        return id + 1;
    m_gap.param(u"ID").setInt(qint64(id) + 1);
    m_gap.open();
    std::optional<int> free;
    if (!m_gap.eof())
        free = int(m_gap.field(0).toInt64());
    m_gap.close();
    return free;
}

DeliveryWriter::Outcome DeliveryWriter::insert(int id, int recorder, const Delivery &d)
{
    m_insert.param(u"ID").setInt(id);
    m_insert.param(u"NR_REJ").setInt(recorder);
    m_insert.param(u"DATA_START").setDateTime(wallTimeFromSecs(d.start));
    m_insert.param(u"DATA_KONIEC").setDateTime(d.end ? wallTimeFromSecs(*d.end) : QDateTime());
    m_insert.param(u"NR").setInt(d.number);
    try {
        m_insert.execute();
        return Outcome::Stored;
    } catch (const fb::DbError &e) {
        // A lost connection or a conflict with another transaction says nothing about this row, so
        // the caller has to deal with it. Only the remaining errors become an outcome: a duplicate
        // key lets the caller try another identifier, anything else counts as a refusal.
        if (e.isNetworkError() || e.isConflict())
            throw;
        return e.isDuplicateKey() ? Outcome::IdTaken : Outcome::Refused;
    }
}

bool DeliveryWriter::updateEnd(int id, qint64 end)
{
    m_update.param(u"DK").setDateTime(wallTimeFromSecs(end));
    m_update.param(u"ID").setInt(id);
    try {
        m_update.execute();
        // True tells that the statement ran; the number of rows it changed is not looked at, so
        // the identifier should be one known to be stored.
        return true;
    } catch (const fb::DbError &e) {
        if (e.isNetworkError() || e.isConflict())
            throw;
        return false;
    }
}

// ---- Browsing

namespace {

// A day's deliveries start between 00:00:00 and 23:59:59 of the day: a start in
// the last second's fraction (23:59:59.5) belongs to no day.
const QTime kLastSecondOfDay(23, 59, 59);

// The whole minutes from DATA_START to DATA_KONIEC, rounded down, 0 without an
// end or with an end not later than the start. Counted exactly from whole days
// and the time of day (time minus time is exact to the engine's 1/10000 s):
// datediff(minute ...) counts the minute marks passed, so 10:00:59 to 10:01:00
// would give 1, and the difference of two timestamps is a fraction of a day
// rounded to nine places, which puts a whole minute just below its mark.
QString minutesOf(const QString &alias)
{
    // From 23:50:30 to 00:10:15 the next day this gives 1 * 86400 + (615 - 85830) = 1185 seconds,
    // and 1185 / 60 = 19.75 is floored to 19. The time difference may be negative, as here; the
    // day part makes up for it. A NULL end makes the comparison not true and so falls to the 0.
    // The alias carries its own dot, or is empty for a query on one table.
    return QStringLiteral("case when %1DATA_KONIEC > %1DATA_START then floor(((cast(%1DATA_KONIEC as date) - "
                          "cast(%1DATA_START as date)) * 86400 + (cast(%1DATA_KONIEC as time) - cast(%1DATA_START as "
                          "time))) / 60) else 0 end")
        .arg(alias);
}

QString recorderCondition(const QString &alias, int recorderFilter)
{
    // The text begins with " and", so it can only follow an existing condition.
    return recorderFilter > 0 ? QStringLiteral(" and %1NR_REJ = %2").arg(alias).arg(recorderFilter) : QString();
}

const QString &listingSelect()
{
    // The left join keeps deliveries whose recorder has no row in REJESTRATORY; an inner join
    // would drop them from the lists.
    static const QString sql = QStringLiteral("select ") + deliveryListingColumns() +
                               QStringLiteral(" from DOSTAWY m left join REJESTRATORY r on r.NR_REJ = m.NR_REJ");
    return sql;
}

DeliveryListing listingOf(const fb::Query &q)
{
    return deliveryListingOf(q);
}

} // namespace

// The order here is a contract: deliveryListingOf() reads positions 0 to 6, and the summary
// queries put their own columns from position 7 on. A column added or moved here shifts all of
// those readers.
QString deliveryListingColumns()
{
    return QStringLiteral("m.ID_DOSTAWY, m.NR_REJ, ") + fb::storedText(QStringLiteral("r.NAZWA"), 100, QStringLiteral("NAZWA")) +
           QStringLiteral(", m.DATA_START, m.DATA_KONIEC, m.NR_DOSTAWY_DRUK, ") + minutesOf(QStringLiteral("m.")) +
           QStringLiteral(" as MINUTY");
}

DeliveryListing deliveryListingOf(const fb::Query &q)
{
    DeliveryListing d;
    d.id = q.field(0).toInt();
    d.recorder = q.field(1).toInt();
    d.recorderName = q.field(2).toString();
    d.start = q.field(3).toDateTime();
    d.end = q.field(4).toDateTime();
    // A missing print number stays nullopt, so it can be told apart from a stored 0.
    if (!q.field(5).isNull())
        d.printNumber = q.field(5).toInt();
    d.minutes = q.field(6).toInt64();
    return d;
}

std::optional<DeliveryYears> readDeliveryYears(DataModule &dm, int recorderFilter)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // Each end on its own: max() and min() in one select read every delivery
    // after the cut-off, each alone walks its index from one end to the first row.
    const QString rows = QStringLiteral("from DOSTAWY where ") +
                         (recorderFilter > 0 ? QStringLiteral("NR_REJ = %1 and ").arg(recorderFilter) : QString()) +
                         QStringLiteral("DATA_START> :POCZ");
    // The same "from ... where" text goes into both subqueries. RDB$DATABASE holds exactly one
    // row, so the statement gives one row whatever DOSTAWY contains, and both values are NULL when
    // nothing matches.
    q.setSql(QStringLiteral("select (select max(DATA_START) %1) as maks, (select min(DATA_START) %1) as minim "
                            "from RDB$DATABASE")
                 .arg(rows));
    q.param(u"POCZ").setDateTime(wallTime(QDate(2010, 1, 1), QTime(0, 0)));
    q.open();
    // The engine turns unquoted names into upper case, hence MAKS for the alias written as maks.
    const QDateTime newest = q.field(u"MAKS").toDateTime();
    const QDateTime oldest = q.field(u"MINIM").toDateTime();
    if (!newest.isValid() || !oldest.isValid())
        return std::nullopt;
    return DeliveryYears{newest.date().year(), oldest.date().year(), newest.date()};
}

QVector<DayDeliveries> readDayDeliveries(DataModule &dm, QDate from, QDate to, int recorderFilter)
{
    QVector<DayDeliveries> days;
    if (!from.isValid() || !to.isValid() || from > to)
        return days;
    fb::Query q(dm.database, dm.browseTransaction);
    // The inner select rounds each delivery down before the outer one adds them up: two deliveries
    // of 90 seconds give 1 + 1 = 2 minutes, not 3. The upper bound :E cuts the last second's
    // fraction on the final day only; the condition on the time of day does so for the days before
    // it.
    q.setSql(QStringLiteral("select DZIEN, count(*), sum(MINUTY) from (select cast(DATA_START as date) as DZIEN, ") +
             minutesOf(QString()) +
             QStringLiteral(" as MINUTY from DOSTAWY where DATA_START between :S and :E and "
                            "cast(DATA_START as time) <= time '23:59:59'") +
             recorderCondition(QString(), recorderFilter) + QStringLiteral(") group by DZIEN order by DZIEN"));
    q.param(u"S").setDateTime(wallTime(from, QTime(0, 0)));
    q.param(u"E").setDateTime(wallTime(to, kLastSecondOfDay));
    // Days without a delivery form no group, so the result has gaps that the caller must expect.
    for (q.open(); !q.eof(); q.next())
        days.append({q.field(0).toDateTime().date(), q.field(1).toInt(), q.field(2).toInt64()});
    return days;
}

QVector<DeliveryListing> readDeliveries(DataModule &dm, int recorderFilter, const QDateTime &from, const QDateTime &to)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // The NULL test is also the first condition of the "where", which lets the optional ones all
    // start with "and".
    QString sql = listingSelect() + QStringLiteral(" where m.DATA_START is not null") +
                  recorderCondition(QStringLiteral("m."), recorderFilter);
    if (from.isValid())
        sql += QStringLiteral(" and m.DATA_START >= :S");
    if (to.isValid())
        sql += QStringLiteral(" and m.DATA_START <= :E");
    q.setSql(sql + QStringLiteral(" order by m.DATA_START, m.ID_DOSTAWY"));
    // These checks must mirror the ones that built the text, because a parameter exists only if
    // its condition was added.
    if (from.isValid())
        q.param(u"S").setDateTime(from);
    if (to.isValid())
        q.param(u"E").setDateTime(to);
    QVector<DeliveryListing> rows;
    for (q.open(); !q.eof(); q.next())
        rows.append(listingOf(q));
    return rows;
}

std::optional<DeliveryListing> readDelivery(DataModule &dm, int id)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // Unlike readDeliveries(), this has no condition on the start, so a delivery stored without
    // one is found as well.
    q.setSql(listingSelect() + QStringLiteral(" where m.ID_DOSTAWY = :ID"));
    q.param(u"ID").setInt(id);
    q.open();
    if (q.eof())
        return std::nullopt;
    return listingOf(q);
}
