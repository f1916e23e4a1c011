/*
 * Hands a recorder's samples out in batches from one open query, and folds such batches into the
 * summary of a period.
 */
#include "db/reportdata.h"

#include "db/datamodule.h"

#include <limits>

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
        // The query is closed once its last row is taken; from then on m_atEnd answers for it and
        // keeps the loop off q.
        if (q.eof()) {
            m_atEnd = true;
            q.close();
        }
    }
    return n;
}

SampleSummary summarizePeriod(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    SummaryBuilder builder;
    SampleCursor cursor(dm, recorder, from, to);
    QVector<SampleReading> batch;
    while (!cursor.atEnd()) {
        // fetch() appends, so a batch left in place would be counted twice.
        batch.clear();
        cursor.fetch(batch, 20000);
        for (const SampleReading &s : batch)
            addToSummary(builder, s);
    }
    return builder.result();
}
