/*
 * Reads and writes the rows of REJESTRATORY and journals changes of a registration. The reads run
 * on the browse transaction and share one select list, recorderColumns(), which rowOf() turns into
 * a RecorderRow. Insert and update both pass through saveRow(), which reads the row as it stands,
 * trims the new texts and hands the statement on with the differences; a deletion is compared with
 * an empty row instead. Those writes use the edit transaction, while the row lock takes its
 * transaction from the caller, who decides when it ends.
 */
#include "db/recorders.h"

#include <QCollator>
#include <algorithm>

#include "db/datamodule.h"
#include "db/journal.h"

namespace {

// Binds what the insert and the update have in common, so both statements must name all eight
// parameters. TYP_REJ and NAZWAD1 to NAZWAD4 are left out: a save here does not carry row.model or
// row.doorNames to the table.
void bindTexts(fb::Query &q, const RecorderRow &row)
{
    q.param(u"NR_REJ").setInt(row.number);
    q.param(u"NAZWA").setString(row.name);
    q.param(u"REJESTRACJA").setString(row.registration);
    q.param(u"NR_NACZEPY").setString(row.trailer);
    // The array counts from 0 and the columns from 1: probeNames[0] goes to NAZWAK1, probeNames[3]
    // to NAZWAK4.
    for (int i = 0; i < 4; ++i)
        q.param(QStringLiteral("NAZWAK%1").arg(i + 1)).setString(row.probeNames[size_t(i)]);
}

// The query must be open, stand on a row and have been selected with recorderColumns(), since the
// fields are looked up by column name.
RecorderRow rowOf(const fb::Query &q)
{
    RecorderRow row;
    row.number = q.field(u"NR_REJ").toInt();
    row.name = q.field(u"NAZWA").toString();
    row.registration = q.field(u"REJESTRACJA").toString();
    row.trailer = q.field(u"NR_NACZEPY").toString();
    for (int i = 0; i < 4; ++i)
        row.probeNames[size_t(i)] = q.field(QStringLiteral("NAZWAK%1").arg(i + 1)).toString();
    row.model = q.field(u"TYP_REJ").toString();
    for (int i = 0; i < 4; ++i)
        row.doorNames[size_t(i)] = q.field(QStringLiteral("NAZWAD%1").arg(i + 1)).toString();
    return row;
}

// The columns of a recorder row ("select *"), its texts read as stored.
const QString &recorderColumns()
{
    // Built once, on the first call, and shared afterwards. A column that rowOf() reads has to be
    // listed here too.
    static const QString columns = [] {
        QStringList c{QStringLiteral("NR_REJ"), fb::storedText(QStringLiteral("NAZWA"), 100),
                      fb::storedText(QStringLiteral("REJESTRACJA"), 15), fb::storedText(QStringLiteral("NR_NACZEPY"), 30)};
        for (int i = 1; i <= 4; ++i)
            c << fb::storedText(QStringLiteral("NAZWAK%1").arg(i), 100);
        c << fb::storedText(QStringLiteral("TYP_REJ"), 50);
        for (int i = 1; i <= 4; ++i)
            c << fb::storedText(QStringLiteral("NAZWAD%1").arg(i), 100);
        return c.join(QStringLiteral(", "));
    }();
    return columns;
}

// The journal's lines of a change of the registration: each column whose
// value differs, old and new (an empty row stands for none).
QString recorderChanges(const RecorderRow &before, const RecorderRow &after)
{
    QStringList lines{changeLine(QStringLiteral("NAZWA"), before.name, after.name),
                      changeLine(QStringLiteral("REJESTRACJA"), before.registration, after.registration),
                      changeLine(QStringLiteral("NR_NACZEPY"), before.trailer, after.trailer)};
    for (size_t i = 0; i < 4; ++i)
        lines << changeLine(QStringLiteral("NAZWAK%1").arg(i + 1), before.probeNames[i], after.probeNames[i]);
    // Unchanged columns leave empty strings, dropped here so that two equal rows give an empty
    // text, which saveRow() tests for.
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

// The row as a save stores it: every text stripped of leading and trailing blanks.
RecorderRow trimmed(RecorderRow row)
{
    row.name = row.name.trimmed();
    row.registration = row.registration.trimmed();
    row.trailer = row.trailer.trimmed();
    for (QString &name : row.probeNames)
        name = name.trimmed();
    return row;
}

// Runs an insert or update of a recorder row with its values bound, and its
// journal event with the values before and after.
bool saveRow(DataModule &dm, const QString &sql, const RecorderRow &row, const char *kind)
{
    // Read before the statement runs, because the journal needs the values it is about to replace.
    const std::optional<RecorderRow> before = readRecorder(dm, row.number);
    // The same trimmed row is bound and compared, so typing "ABC " over a stored "ABC" does not
    // count as a change.
    const RecorderRow after = trimmed(row);
    fb::Query q(dm.database, dm.editTransaction);
    q.setSql(sql);
    bindTexts(q, after);
    const QString changes = recorderChanges(before.value_or(RecorderRow()), after);
    // Both conditions matter: a first registration with blank texts also has no changes, but it
    // still gets its event.
    if (before && changes.isEmpty())
        return dm.executeAndCommit(q);  // saved unchanged: nothing to tell
    return executeJournaledAndCommit(dm, q, {kind, row.number, 0, changes});
}

} // namespace

std::optional<RecorderRow> readRecorder(DataModule &dm, int number)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select ") + recorderColumns() + QStringLiteral(" from REJESTRATORY where NR_REJ=") +
             QString::number(number));
    q.open();
    if (q.eof())
        return std::nullopt;
    return rowOf(q);
}

bool recorderExists(DataModule &dm, int number)
{
    return readRecorder(dm, number).has_value();
}

bool recorderKnown(DataModule &dm, int number)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // RDB$DATABASE holds exactly one row, so the query yields one row when any of the three tables
    // knows the number and none otherwise. N is bound once for all three places.
    q.setSql(QStringLiteral("select 1 from RDB$DATABASE where exists (select 1 from REJESTRATORY where NR_REJ = :N) "
                            "or exists (select 1 from DOSTAWY where NR_REJ = :N) "
                            "or exists (select 1 from POZYCJE where ID_REJ = :N)"));
    q.param(u"N").setInt(number);
    q.open();
    return !q.eof();
}

QList<RecorderRow> listRecorders(DataModule &dm)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select ") + recorderColumns() + QStringLiteral(" from rejestratory"));
    QList<RecorderRow> rows;
    for (q.open(); !q.eof(); q.next())
        rows << rowOf(q);
    return rows;
}

QList<RecorderRow> listRecordersByName(DataModule &dm)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select ") + recorderColumns() + QStringLiteral(" from REJESTRATORY order by NAZWA"));
    QList<RecorderRow> rows;
    for (q.open(); !q.eof(); q.next())
        rows << rowOf(q);
    // The names travel as Windows-1251 bytes that the database reads as
    // Windows-1250 characters, so its order puts Cyrillic names out of the
    // alphabet's order: they are put in order here, by name, then number.
    QCollator collator;
    // Names that collate as equal fall back to the number: two recorders of one name, 7 and 3,
    // come out as 3, 7.
    std::stable_sort(rows.begin(), rows.end(), [&collator](const RecorderRow &a, const RecorderRow &b) {
        const int byName = collator.compare(a.name, b.name);
        return byName != 0 ? byName < 0 : a.number < b.number;
    });
    return rows;
}

bool insertRecorder(DataModule &dm, const RecorderRow &row)
{
    return saveRow(dm,
                   QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, REJESTRACJA, NR_NACZEPY, NAZWAK1, NAZWAK2, "
                                  "NAZWAK3, NAZWAK4) values ( :NR_REJ, :NAZWA, :REJESTRACJA, :NR_NACZEPY, :NAZWAK1, "
                                  ":NAZWAK2, :NAZWAK3, :NAZWAK4)"),
                   row, eventkind::RecorderRegistered);
}

// The number selects the row and is not itself changed by an update.
bool updateRecorder(DataModule &dm, const RecorderRow &row)
{
    return saveRow(dm,
                   QStringLiteral("update  REJESTRATORY set  NAZWA = :NAZWA,  REJESTRACJA = :REJESTRACJA, NR_NACZEPY = "
                                  ":NR_NACZEPY,  NAZWAK1 = :NAZWAK1 , NAZWAK2 = :NAZWAK2 , NAZWAK3 = :NAZWAK3 , NAZWAK4 = "
                                  ":NAZWAK4 where NR_REJ = :NR_REJ"),
                   row, eventkind::RecorderChanged);
}

// Bypasses saveRow(), so the model text is stored as given, untrimmed.
bool updateRecorderModel(DataModule &dm, int number, const QString &model)
{
    fb::Query q(dm.database, dm.editTransaction);
    q.setSql(QStringLiteral("update REJESTRATORY set TYP_REJ = :TYP_REJ where NR_REJ=") + QString::number(number));
    q.param(u"TYP_REJ").setString(model);
    return dm.executeAndCommit(q);  // the import's own doing: its event tells it
}

bool deleteRecorder(DataModule &dm, int number)
{
    // Fetched first, since the event lists the deleted texts as old values against an empty row.
    const std::optional<RecorderRow> before = readRecorder(dm, number);
    fb::Query q(dm.database, dm.editTransaction);
    q.setSql(QStringLiteral("delete from rejestratory where nr_rej=") + QString::number(number));
    if (!before)
        return dm.executeAndCommit(q);  // nothing to delete, nothing to tell
    return executeJournaledAndCommit(dm, q, {eventkind::RecorderDeleted, number, 0, recorderChanges(*before, RecorderRow())});
}

// Firebird locks a row as it is fetched, so the query has to be opened and not merely prepared.
// The lock belongs to the transaction, not to q, and outlasts this function. On false there was no
// row to lock, so the caller holds nothing.
bool lockRecorder(DataModule &dm, fb::Transaction &tr, int number)
{
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral("select NR_REJ from REJESTRATORY where NR_REJ = ") + QString::number(number) +
             QStringLiteral(" with lock"));
    q.open();
    return !q.eof();
}
