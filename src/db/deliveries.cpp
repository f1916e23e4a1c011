#include "db/deliveries.h"

#include "core/walltime.h"
#include "db/datamodule.h"

std::vector<Delivery> readRecorderDeliveries(DataModule &dm, fb::Transaction &tr, int recorder)
{
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral("select ID_DOSTAWY, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK from DOSTAWY where NR_REJ = ") +
             QString::number(recorder) + QStringLiteral(" and DATA_START is not null order by ID_DOSTAWY"));
    std::vector<Delivery> rows;
    for (q.open(); !q.eof(); q.next()) {
        Delivery d;
        d.id = q.field(0).toInt();
        d.start = q.field(1).toDateTime().toSecsSinceEpoch();
        if (!q.field(2).isNull())
            d.end = d.storedEnd = q.field(2).toDateTime().toSecsSinceEpoch();
        d.number = q.field(3).toInt();
        rows.push_back(d);
    }
    return rows;
}

DeliveryWriter::DeliveryWriter(DataModule &dm, fb::Transaction &tr)
    : m_largest(dm.database, tr), m_insert(dm.database, tr), m_update(dm.database, tr)
{
    m_largest.setSql(QStringLiteral("select max(ID_DOSTAWY) as maxd from DOSTAWY "));
    m_insert.setSql(QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                                   "values (:ID, :NR_REJ, :DATA_START, :DATA_KONIEC, :NR)"));
    m_update.setSql(QStringLiteral("update DOSTAWY set DATA_KONIEC = :DK where ID_DOSTAWY = :ID"));
}

int DeliveryWriter::largestId()
{
    m_largest.open();
    const int id = m_largest.field(0).toInt();
    m_largest.close();
    return id;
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
        return true;
    } catch (const fb::DbError &e) {
        if (e.isNetworkError() || e.isConflict())
            throw;
        return false;
    }
}
