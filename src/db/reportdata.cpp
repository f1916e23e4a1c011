#include "db/reportdata.h"

#include "db/datamodule.h"

#include <limits>

std::optional<DeliverySpan> readDeliverySpan(DataModule &dm, int id)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select DATA_START, DATA_KONIEC, NR_REJ from DOSTAWY where ID_DOSTAWY = :ID"));
    q.param(u"ID").setInt(id);
    q.open();
    if (q.eof())
        return std::nullopt;
    DeliverySpan d;
    d.start = q.field(0).toDateTime();
    d.end = q.field(1).toDateTime();
    d.recorder = q.field(2).toInt();
    return d;
}

SampleCursor::SampleCursor(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
    : m_query(dm.database, dm.browseTransaction)
{
    m_query.setSql(QStringLiteral("select DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, DRZWI2, "
                                  "DRZWI3, DRZWI4, ALARMY, TYP_REKORDU, FLAGA from POZYCJE where ID_REJ = ") +
                   QString::number(recorder) + QStringLiteral(" and DATA between :OD and :DO order by DATA"));
    m_query.param(u"OD").setDateTime(from);
    m_query.param(u"DO").setDateTime(to);
    m_query.open();
    m_atEnd = m_query.eof();
}

int SampleCursor::fetch(QVector<SampleReading> &rows, int count)
{
    int n = 0;
    fb::Query &q = m_query;
    for (; n < count && !m_atEnd; ++n) {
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
        rows << s;
        q.next();
        if (q.eof()) {
            m_atEnd = true;
            q.close();
        }
    }
    return n;
}
