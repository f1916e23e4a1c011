#include "db/printoutheader.h"

#include "db/datamodule.h"

std::optional<QString> readPrintoutHeader(DataModule &dm)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select * from wydruki"));
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.field(u"NAGLOWEK").toString();
}

bool writePrintoutHeader(DataModule &dm, const QString &text)
{
    QString stored;
    for (const QString &line : text.split(QLatin1Char('\n')))
        stored += QString(line).remove(QLatin1Char('\r')) + QStringLiteral("\r\n");
    if (text.isEmpty())
        stored.clear();
    fb::Query q(dm.database, dm.editTransaction);
    if (readPrintoutHeader(dm)) {
        q.setSql(QStringLiteral("update WYDRUKI set NAGLOWEK = :NAGLOWEK where NR = (select first 1 NR from WYDRUKI)"));
    } else {
        q.setSql(QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK) values (1, :NAGLOWEK)"));
    }
    q.param(u"NAGLOWEK").setString(stored);
    return dm.executeAndCommit(q);
}
