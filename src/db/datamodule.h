#pragma once
// The data module: one connection and its two transactions, used by every window
// and by the command-line tool. Each operation of src/db owns the statements it runs.
#include "db/fb.h"

#include <QStringList>

class DataModule {
public:
    DataModule();
    DataModule(const DataModule &) = delete;
    DataModule &operator=(const DataModule &) = delete;

    fb::Database database;
    // Reads: read-only, sees committed changes at once, never waits for locks.
    fb::Transaction browseTransaction{database, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                                    QStringLiteral("nowait"), QStringLiteral("read")}};
    // Changes: the server's default (snapshot, waits for locks, read-write).
    fb::Transaction editTransaction{database};

    // User name and password of the connection (the password is never shown or stored here).
    void setCredentials(const QString &userName, const QString &password);

    // Runs one prepared change in its transaction and commits it. On an error while
    // executing or committing, rolls back and returns false without a message; an
    // error while starting the transaction goes to the caller.
    bool executeAndCommit(fb::Query &statement);

    // (Re)opens the connection; on failure shows "<local date and time> : <error>"
    // through the message service and returns false. With createMissing, a
    // direct-mode file that does not exist yet is created first (connectOrCreate).
    bool connectDatabase(const QString &connectionString, bool createMissing = false);

    // The same without the message: throws fb::DbError.
    void connect(const QString &connectionString);

    // Opens a connection of its own to the database `other` is connected to, with
    // its credentials (for a thread of its own: a connection serves one thread at
    // a time). Throws fb::DbError.
    void connectLike(const DataModule &other);

    // Opens the database, creating it with the base tables when it does not
    // exist yet: a local file, or a database the server has no file of (made
    // there by the server, with the connection's credentials). Throws
    // fb::DbError. Returns true when it created the database.
    bool connectOrCreate(const QString &connectionString);
};

// The data module of the running program.
DataModule &dataModule();
