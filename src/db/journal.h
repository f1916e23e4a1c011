#pragma once
// The journal of events, table EVENT_JOURNAL: one row per import, change of a
// recorder's registration, configuration sent to a recorder, change of the
// printout header and schema upgrade, each with the time, the workstation, the
// system user and the program's version. Rows are only ever added: triggers of
// the database refuse their change and deletion.
//
// An event is written in the transaction of the change it tells, so the two are
// committed together or not at all. A database whose schema has no journal yet
// (an older program's, before its upgrade) takes the change without the event.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

class DataModule;
namespace fb {
class Query;
class Transaction;
} // namespace fb

// The kinds of event, as stored in EVENT_KIND.
namespace eventkind {
inline constexpr char Import[] = "import";
inline constexpr char RecorderRegistered[] = "recorder registered";
inline constexpr char RecorderChanged[] = "recorder changed";
inline constexpr char RecorderDeleted[] = "recorder deleted";
inline constexpr char ConfigurationWritten[] = "configuration written";
inline constexpr char PrintoutHeaderChanged[] = "printout header changed";
inline constexpr char SchemaUpgraded[] = "schema upgraded";
} // namespace eventkind

// What an event is about; the time, workstation, user and version are added
// when it is written.
struct JournalEvent {
    QString kind;          // one of eventkind
    int recorder = 0;      // NR_REJ, 0: none
    qint64 imageId = 0;    // the stored memory image of an import, 0: none
    QString details;       // lines "NAME=value" or "NAME: old -> new"
};

struct JournalEntry {
    qint64 id = 0;
    QDateTime time;        // naive wall-clock time of the workstation
    QString host;
    QString user;
    QString version;
    JournalEvent event;
    QString imageSha256;   // of the event's image, empty without one
};

// The workstation's host name, the system user and the program's version, as
// events record them.
QString workstationHost();
QString systemUser();
QString programVersion();

// True when the database has the journal table.
bool journalPresent(DataModule &dm);

// Adds the event in `tr`, which the caller commits; false (nothing written)
// when the database has no journal. A refusal throws fb::DbError.
bool appendJournalEvent(DataModule &dm, fb::Transaction &tr, const JournalEvent &event);

// Runs `change` (a statement on editTransaction) and adds the event in the same
// transaction, then commits both; false, rolled back, when the database refused
// either. As DataModule::executeAndCommit otherwise.
bool executeJournaledAndCommit(DataModule &dm, fb::Query &change, const JournalEvent &event);

// Adds the event on its own, committed; false when refused or without a journal.
bool recordJournalEvent(DataModule &dm, const JournalEvent &event);

// The event of a configuration block sent to a recorder: the block's SHA-256
// and the settings that changed (lines "Name: old -> new"); committed on its
// own, false when refused or without a journal or a connection.
bool recordConfigurationWritten(DataModule &dm, int recorder, const QByteArray &block, const QStringList &changes);

// "NAME: "old" -> "new"" for a changed text, nothing for an unchanged one; line
// breaks and backslashes written as \n and \\.
QString changeLine(const QString &name, const QString &before, const QString &after);
// "NAME="value"", escaped the same way.
QString valueLine(const QString &name, const QString &value);

// The events of a recorder (0: all) from `from` to `to` (both included; an
// invalid bound leaves that side open), newest first.
QVector<JournalEntry> readJournal(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to);
