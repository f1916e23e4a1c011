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
    selectSamples(m_query, recorder, from, to);
    m_query.open();
    m_atEnd = m_query.eof();
}

int SampleCursor::fetch(QVector<SampleReading> &rows, int count)
{
    int n = 0;
    fb::Query &q = m_query;
    for (; n < count && !m_atEnd; ++n) {
        rows << sampleReadingOf(q);
        q.next();
        if (q.eof()) {
            m_atEnd = true;
            q.close();
        }
    }
    return n;
}
