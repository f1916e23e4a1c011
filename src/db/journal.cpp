/*
 * Writes events to EVENT_JOURNAL and reads them back with the hash of their memory image. All
 * writing passes through appendJournalEvent, which inserts one row in a transaction it neither
 * commits nor rolls back. executeJournaledAndCommit and recordJournalEvent wrap it: they start the
 * transaction if needed, commit at the end, and turn a DbError raised after the start into a
 * rollback and false. The text helpers build the DETAILS lines and need no database.
 */
#include "db/journal.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/evidence.h"
#include "db/fb.h"
#include "db/schema.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kNameLength = 255;  // HOST_NAME, OS_USER

// The order of the replacements matters. Backslashes are doubled first, or those added for line
// breaks would be doubled too. CR LF goes before the single characters, so that it becomes one \n
// and not \r\n.
QString escaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    out.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    out.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    return out;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + escaped(text) + QLatin1Char('"');
}

} // namespace

QString workstationHost()
{
    return QSysInfo::machineHostName().left(kNameLength);
}

QString systemUser()
{
    // The account the process runs as, not a variable anyone may set.
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(kNameLength);
    // An account without a passwd entry is recorded by its effective user id in digits.
    return QString::number(geteuid());
}

QString programVersion()
{
    return QStringLiteral("%1.%2.%3").arg(KRIOTRAKR_VERSION_MAJOR).arg(KRIOTRAKR_VERSION_MINOR).arg(KRIOTRAKR_VERSION_PATCH);
}

bool journalPresent(DataModule &dm)
{
    return tableExists(dm, QStringLiteral("EVENT_JOURNAL"));
}

bool appendJournalEvent(DataModule &dm, fb::Transaction &tr, const JournalEvent &event)
{
    // Asked before the insert is prepared, so that a missing table gives false rather than a
    // DbError that would undo the caller's change.
    if (!journalPresent(dm))
        return false;
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral(
        "insert into EVENT_JOURNAL (ID, EVENT_TIME, HOST_NAME, OS_USER, PROGRAM_VERSION, EVENT_KIND, NR_REJ, "
        "IMAGE_ID, DETAILS) values (next value for EVENT_JOURNAL_SEQ, :T, :HOST, :USR, :VER, :KIND, :NR_REJ, "
        ":IMAGE, :DETAILS)"));
    q.param(u"T").setDateTime(wallTimeNow());
    q.param(u"HOST").setString(workstationHost());
    q.param(u"USR").setString(systemUser());
    q.param(u"VER").setString(programVersion());
    q.param(u"KIND").setString(event.kind);
    // A recorder or image of 0 means none, so its parameter is left without a value instead of
    // storing the number 0.
    if (event.recorder > 0)
        q.param(u"NR_REJ").setInt(event.recorder);
    if (event.imageId > 0)
        q.param(u"IMAGE").setInt(event.imageId);
    q.param(u"DETAILS").setString(event.details);
    q.execute();
    return true;
}

// The event goes into the transaction of the change itself. If that is already active, work
// pending in it is committed or rolled back along with the two.
bool executeJournaledAndCommit(DataModule &dm, fb::Query &change, const JournalEvent &event)
{
    fb::Transaction &tr = change.transaction();
    if (!tr.active())
        tr.start();  // an error here goes to the caller
    try {
        change.execute();
        // The result is ignored on purpose of the return value: true tells that the change was
        // committed, even where there is no journal to take the event.
        appendJournalEvent(dm, tr, event);
        tr.commit();
        return true;
    } catch (const fb::DbError &) {
        tr.rollbackOrAbandon();
        return false;
    }
}

bool recordJournalEvent(DataModule &dm, const JournalEvent &event)
{
    if (!dm.database.connected())
        return false;
    // Shares the edit transaction, so edits still pending there are committed with the event, or
    // lost if it is refused.
    fb::Transaction &tr = dm.editTransaction;
    if (!tr.active())
        tr.start();
    try {
        const bool written = appendJournalEvent(dm, tr, event);
        tr.commit();
        return written;
    } catch (const fb::DbError &) {
        tr.rollbackOrAbandon();
        return false;
    }
}

bool recordConfigurationWritten(DataModule &dm, int recorder, const QByteArray &block, const QStringList &changes)
{
    // The changes are joined as given, so an empty text from changeLine would leave a blank line
    // in the details.
    const QStringList lines = QStringList{QStringLiteral("BLOCK_SHA256=") + sha256Text(block)} + changes;
    return recordJournalEvent(dm, {eventkind::ConfigurationWritten, recorder, 0, lines.join(QLatin1Char('\n'))});
}

// The raw texts are compared, and a null QString equals an empty one. For X, "a" followed by CR LF
// and then "b" gives X: "a\n" -> "b".
QString changeLine(const QString &name, const QString &before, const QString &after)
{
    if (before == after)
        return QString();
    return name + QStringLiteral(": ") + quoted(before) + QStringLiteral(" -> ") + quoted(after);
}

QString valueLine(const QString &name, const QString &value)
{
    return name + QLatin1Char('=') + quoted(value);
}

QVector<JournalEntry> readJournal(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // The order of this select list is the order of the field numbers read below. The left join
    // keeps events without an image, and "where 1 = 1" lets each optional condition begin with
    // "and".
    QString sql = QStringLiteral("select j.ID, j.EVENT_TIME, ") + fb::storedText(QStringLiteral("j.HOST_NAME"), 255, QStringLiteral("HOST_NAME")) +
                  QStringLiteral(", ") + fb::storedText(QStringLiteral("j.OS_USER"), 255, QStringLiteral("OS_USER")) +
                  QStringLiteral(", j.PROGRAM_VERSION, j.EVENT_KIND, j.NR_REJ, j.IMAGE_ID, j.DETAILS, m.SHA256 "
                                 "from EVENT_JOURNAL j left join MEMORY_IMAGES m on m.ID = j.IMAGE_ID where 1 = 1");
    if (recorder > 0)
        sql += QStringLiteral(" and j.NR_REJ = ") + QString::number(recorder);
    if (from.isValid())
        sql += QStringLiteral(" and j.EVENT_TIME >= :OD");
    if (to.isValid())
        sql += QStringLiteral(" and j.EVENT_TIME <= :DO");
    // The ID settles the order of events with the same time.
    sql += QStringLiteral(" order by j.EVENT_TIME desc, j.ID desc");
    q.setSql(sql);
    // Each bound is set under the same test that added its condition, as the parameter exists only
    // then.
    if (from.isValid())
        q.param(u"OD").setDateTime(from);
    if (to.isValid())
        q.param(u"DO").setDateTime(to);
    QVector<JournalEntry> rows;
    for (q.open(); !q.eof(); q.next()) {
        JournalEntry e;
        e.id = q.field(0).toInt64();
        e.time = q.field(1).toDateTime();
        e.host = q.field(2).toString();
        e.user = q.field(3).toString();
        e.version = q.field(4).toString();
        e.event.kind = q.field(5).toString();
        e.event.recorder = q.field(6).toInt();
        e.event.imageId = q.field(7).toInt64();
        e.event.details = q.field(8).toString();
        e.imageSha256 = q.field(9).toString();
        rows << e;
    }
    return rows;
}
