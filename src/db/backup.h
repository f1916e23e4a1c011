#pragma once
// Backups of a whole database and restores from them, by the engine's service
// manager (the gbak format, portable between Firebird versions and platforms),
// never by copying database files. The connection string reaches the database
// by the rules of connection.h; the backup file is read and written on this
// machine, also when the database lies on a server.
#include "db/fb.h"

#include <QDateTime>

#include <functional>

namespace backup {

// Told the bytes moved so far and, for a restore, all there are to move.
using Progress = std::function<void(qint64 done, qint64 total)>;

// "KRIOTRAKR-YYYYMMDD-HHMMSS.fbk": the name of the backup made at that time.
QString backupFileName(const QDateTime &time);

// Writes a backup of the database to `file`, whole or not at all. Others may
// work on the database meanwhile. Throws Error (a file) or fb::DbError.
void backupDatabase(const QString &connectionString, const fb::ConnectParams &credentials, const QString &file,
                    const Progress &progress = {});

// True when the database exists (it opens); false when its engine has no such
// file. Any other failure to open it is thrown.
bool databaseExists(const QString &connectionString, const fb::ConnectParams &credentials);

// Restores the backup file into the database the connection string names: a
// new one, or with `replace` one that exists (nobody may be connected to it).
// A file that does not restore leaves no half-made database behind, and a
// database it was to replace as it was: the file is first restored beside it,
// and only then over it. Throws Error or fb::DbError.
void restoreDatabase(const QString &file, const QString &connectionString, const fb::ConnectParams &credentials,
                     bool replace, const Progress &progress = {});

} // namespace backup
