#pragma once
// How a connection string reaches a database.
//  - "host:path" goes to the server on host;
//  - a plain path opens the file through the embedded engine;
//  - "localhost:path" goes to the local server when one answers, else the same
//    file is opened through the embedded engine.
#include "db/fb.h"

#include <functional>

namespace connection {

// The local file behind a connection string: the path of a plain path or of
// "localhost:path"; empty for another host.
QString localFile(const QString &connectionString);

bool isPlainPath(const QString &connectionString);

// Opens db under the connection string with the rules above.
void open(fb::Database &db, const QString &connectionString);

// Creates the database file (dialect 3, default character set UNICODE_FSS) with
// the three base tables, by the same rules, and leaves it open.
void create(fb::Database &db, const QString &connectionString);

// Runs an action on db (its databaseName and params.embedded set) by the same
// rules: the server first, then, for a local file that no server may serve us,
// the embedded engine.
void reach(fb::Database &db, const QString &connectionString, const std::function<void()> &action);

// The statements that create the base tables of a new database.
const QStringList &baseTables();

} // namespace connection
