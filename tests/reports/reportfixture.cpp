/*
 * Fills a test database for the report tests and reads their PDFs back as text. Recorder,
 * deliveries and samples all belong to kRecorder, which ties the rows together. The recorder goes
 * in through the DataModule, which must be connected; deliveries and samples are written as SQL
 * through the TestDatabase and do not need it.
 */
#include "reportfixture.h"

#include "db/recorders.h"

#include <QProcess>

namespace reportfixture {

void addRecorder(DataModule &dm, const QStringList &probeNames)
{
    RecorderRow row;
    row.number = kRecorder;
    row.name = QStringLiteral("Рефрижератор 7");
    // value() gives an empty name where the list is shorter than four; names after the fourth are
    // ignored.
    for (int i = 0; i < 4; ++i)
        row.probeNames[size_t(i)] = probeNames.value(i);
    // A failed assertion leaves only this function; the caller goes on.
    ASSERT_TRUE(insertRecorder(dm, row));
}

namespace {

// A quoted SQL literal to the second, such as '2024-06-01 08:00:00'; milliseconds are dropped.
QString timestamp(const QDateTime &t)
{
    return QLatin1Char('\'') + t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('\'');
}

} // namespace

void addDelivery(const testsupport::TestDatabase &db, int id, const QDateTime &start, const QDateTime &end)
{
    // null goes in without quotes, which is why timestamp() adds them itself.
    db.exec({QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC) values (%1, %2, %3, %4)")
                 .arg(id)
                 .arg(kRecorder)
                 .arg(timestamp(start), end.isValid() ? timestamp(end) : QStringLiteral("null"))});
}

void addSamples(const testsupport::TestDatabase &db, const QVector<Row> &rows)
{
    QStringList statements;
    for (const Row &r : rows) {
        // Each arg() fills the lowest marker left, so the calls must follow the columns: the first
        // door comes before the alarms, the other doors after them.
        statements << QStringLiteral("insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, "
                                     "TYP3, TYP4, DRZWI, ALARMY, TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4) values "
                                     "(%1, %2, 20, %3, %4, %5, %6, 0, 0, 0, 0, %7, %8, 1, 0, %9, %10, %11)")
                          .arg(kRecorder)
                          .arg(timestamp(r.time))
                          .arg(r.probes[0])
                          .arg(r.probes[1])
                          .arg(r.probes[2])
                          .arg(r.probes[3])
                          .arg(r.doors[0])
                          .arg(r.alarms)
                          .arg(r.doors[1])
                          .arg(r.doors[2])
                          .arg(r.doors[3]);
    }
    db.exec(statements);
}

// One block on the server inserts all rows, over a connection of its own. i runs from 0 to count -
// 1, so 90 samples from 08:00 end at 09:29.
void addMinuteSamples(const testsupport::TestDatabase &db, const QDateTime &start, int count)
{
    fb::Database connection;
    db.open(connection);
    fb::Transaction tr(connection);
    fb::Query q(connection, tr);
    q.setNamedParams(false);  // ":i" is the block's own variable
    q.setSql(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                            "insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, "
                            "DRZWI, ALARMY, TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4) values (%2, "
                            "dateadd(:i minute to timestamp %3), 20, -18.5, 2, -300, 4, 0, 0, 0, 0, 0, 0, 1, 0, "
                            "-1, -1, -1); i = i + 1; end end")
                 .arg(count)
                 .arg(kRecorder)
                 .arg(timestamp(start)));
    tr.start();
    q.execute();
    // Without the commit no other connection would see the samples.
    tr.commit();
}

QStringList pdfPages(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // Also false when pdftotext cannot be started. The empty list returned then means callers must
    // check the size or use value().
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext failed (poppler-utils installed?) " << p.readAllStandardError().constData();
        return {};
    }
    // Two pages give three parts, the last one empty.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().isEmpty())
        pages.removeLast();  // after the last page's form feed
    return pages;
}

} // namespace reportfixture
