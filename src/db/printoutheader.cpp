#include "db/printoutheader.h"

#include "db/datamodule.h"
#include "db/journal.h"

std::optional<QString> readPrintoutHeader(DataModule &dm)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // The header's few lines, read as stored (a text of 8,000 characters at most).
    q.setSql(QStringLiteral("select NR, ") + fb::storedText(QStringLiteral("NAGLOWEK"), 8000) +
             QStringLiteral(" from WYDRUKI"));
    q.open();
    if (q.eof())
        return std::nullopt;
    return q.field(u"NAGLOWEK").toString();
}

bool writePrintoutHeader(DataModule &dm, const QString &text)
{
    // The lines of the text, each followed by CR LF; a line break at the very
    // end closes the last line rather than opening an empty one, so a header
    // read back and saved unchanged stays as it was.
    QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    QString stored;
    for (const QString &line : lines)
        stored += line + QStringLiteral("\r\n");
    fb::Query q(dm.database, dm.editTransaction);
    const std::optional<QString> before = readPrintoutHeader(dm);
    if (before) {
        q.setSql(QStringLiteral("update WYDRUKI set NAGLOWEK = :NAGLOWEK where NR = (select first 1 NR from WYDRUKI)"));
    } else {
        q.setSql(QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK) values (1, :NAGLOWEK)"));
    }
    q.param(u"NAGLOWEK").setString(stored);
    const QString change = changeLine(QStringLiteral("NAGLOWEK"), before.value_or(QString()), stored);
    if (change.isEmpty())
        return dm.executeAndCommit(q);  // saved unchanged: nothing to tell
    return executeJournaledAndCommit(dm, q, {eventkind::PrintoutHeaderChanged, 0, 0, change});
}
