/*
 * Streams whole databases between the engine's service calls and a local file, with
 * connection::reach wrapped around each transfer. A backup goes into an OutputFile that is
 * committed only after the transfer returns. A restore first asks databaseExists(): a new database
 * is restored directly, while an existing one is replaced only after a trial restore under another
 * name has succeeded. Failed new databases are cleared away before the error travels on.
 */
#include "db/backup.h"

#include "core/outputfile.h"
#include "db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace backup {

namespace {

// Removes a database the failed restore may have left: dropped when it
// opens, its file removed when it is a local one that does not.
void removeLeftOver(const QString &connectionString, const fb::ConnectParams &credentials)
{
    fb::Database db;
    db.params = credentials;
    // A DbError from either opening or dropping leads on to the file removal below. Whatever the
    // name reaches is destroyed, so pass only a database that this restore made.
    try {
        connection::open(db, connectionString);
        db.drop();
        return;
    } catch (const fb::DbError &) {
    }
    if (const QString file = connection::localFile(connectionString); !file.isEmpty())
        QFile::remove(file);
}

void restoreInto(QFile &in, const QString &connectionString, const fb::ConnectParams &credentials, bool replace,
                 const std::function<void(qint64)> &sent)
{
    fb::Database target;
    target.params = credentials;
    connection::reach(target, connectionString, [&] {
        // A second pass finds the file already read by the trial, so each restore starts again
        // from its first byte.
        in.seek(0);
        fb::restoreDatabase(in, target.databaseName, target.params, replace, sent);
    });
}

} // namespace

QString backupFileName(const QDateTime &time)
{
    return QStringLiteral("KRIOTRAKR-") + time.toString(QStringLiteral("yyyyMMdd-HHmmss")) + QStringLiteral(".fbk");
}

void backupDatabase(const QString &connectionString, const fb::ConnectParams &credentials, const QString &file,
                    const Progress &progress)
{
    // Opened before the database is reached, so a path that cannot be written fails before the
    // transfer starts. An exception below skips commit(), and an existing backup of that name
    // stays.
    OutputFile out(file);
    fb::Database source;
    source.params = credentials;
    connection::reach(source, connectionString, [&] {
        fb::backupDatabase(source.databaseName, source.params, out, [&](qint64 bytes) {
            if (progress)
                progress(bytes, 0);
        });
    });
    out.commit();
}

bool databaseExists(const QString &connectionString, const fb::ConnectParams &credentials)
{
    fb::Database db;
    db.params = credentials;
    try {
        connection::open(db, connectionString);
    } catch (const fb::DbError &e) {
        // Only a missing file may count as false. If a refused login did too, restoreDatabase()
        // would treat the database as new and, on failure, try to drop it.
        if (e.isMissingFile())
            return false;
        throw;
    }
    db.close();
    return true;
}

void restoreDatabase(const QString &file, const QString &connectionString, const fb::ConnectParams &credentials,
                     bool replace, const Progress &progress)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QCoreApplication::translate("backup", "Cannot read the backup file %1: %2")
                        .arg(QDir::toNativeSeparators(file), in.errorString()));
    const bool exists = databaseExists(connectionString, credentials);
    if (exists && !replace)
        throw fb::DbError(QCoreApplication::translate("backup", "The database %1 exists already").arg(connectionString));
    const int passes = exists ? 2 : 1;
    int pass = 0;
    // Both passes share one scale, and pass is read at each call. For a file of 10 MB restored
    // twice the total is 20 MB, and 4 MB into the second pass reports 14 MB.
    auto sent = [&](qint64 bytes) {
        if (progress)
            progress(pass * in.size() + bytes, passes * in.size());
    };
    auto restoreAnew = [&](const QString &target) {
        try {
            restoreInto(in, target, credentials, false, sent);
        } catch (const std::exception &) {
            removeLeftOver(target, credentials);
            throw;
        }
    };
    if (!exists) {
        restoreAnew(connectionString);
        return;
    }
    // The file must prove whole before the database is replaced: a restore over
    // it starts by emptying it.
    const QString trial = connectionString + QStringLiteral(".restore-") +
                          QUuid::createUuid().toString(QUuid::Id128).left(8) + QStringLiteral(".tmp");
    restoreAnew(trial);
    // The trial has served its purpose once it restores without an exception; the real target is
    // filled from the backup file again, not from the trial.
    removeLeftOver(trial, credentials);
    pass = 1;
    restoreInto(in, connectionString, credentials, true, sent);
}

} // namespace backup
