/*
 * Opens, reopens or creates the database behind the program's connection and runs single changes
 * on it. Each way of connecting closes the current connection first, then leaves the choice
 * between server and embedded engine to the connection namespace, except connectLike, which
 * repeats a choice already made. Credentials are plain parameters of the database object, so they
 * have to be set before connecting.
 */
#include "db/datamodule.h"

#include "core/messages.h"
#include "core/walltime.h"
#include "db/connection.h"

#include <QFileInfo>

DataModule::DataModule() = default;

DataModule &dataModule()
{
    static DataModule module;
    return module;
}

void DataModule::setCredentials(const QString &userName, const QString &password)
{
    database.params.userName = userName;
    database.params.password = password;
}

bool DataModule::executeAndCommit(fb::Query &statement)
{
    fb::Transaction &tr = statement.transaction();
    if (!tr.active())
        tr.start();  // an error here goes to the caller
    try {
        statement.execute();
        if (tr.active())
            tr.commit();
        return true;
    } catch (const fb::DbError &) {
        // A failed commit lands here as well as a failed statement, so false means that the change
        // was not kept.
        tr.rollbackOrAbandon();
        return false;
    }
}

void DataModule::connect(const QString &connectionString)
{
    database.close();
    connection::open(database, connectionString);
}

void DataModule::connectLike(const DataModule &other)
{
    database.close();
    // The name and parameters are those the other connection ended up with, including the embedded
    // flag, so this opens by the same route without trying the server first.
    database.databaseName = other.database.databaseName;
    database.params = other.database.params;
    database.open();
}

bool DataModule::connectOrCreate(const QString &connectionString)
{
    database.close();
    const QString file = connection::localFile(connectionString);
    if (!file.isEmpty() && !QFileInfo::exists(file)) {
        connection::create(database, connectionString);
        return true;
    }
    try {
        connection::open(database, connectionString);
    } catch (const fb::DbError &e) {
        // A database on a server is made there when the server has no such file.
        if (!file.isEmpty() || !e.isMissingFile())
            throw;
        connection::create(database, connectionString);
        return true;
    }
    return false;
}

bool DataModule::connectDatabase(const QString &connectionString, bool createMissing)
{
    try {
        if (createMissing)
            connectOrCreate(connectionString);
        else
            connect(connectionString);
        return true;
    } catch (const Error &e) {
        MessageService::instance().showMessage(dateTimeText(wallTimeNow(), false) + QStringLiteral(" : ") + e.text());
        return false;
    }
}
