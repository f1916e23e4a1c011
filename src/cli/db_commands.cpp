// Database commands: init-db, upgrade.
#include "cli/commands.h"

#include "db/connection.h"
#include "db/schema.h"
#include "db/settings.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"

#include <QFileInfo>

namespace cli {

namespace {

// The connection string of the settings, or the one --database names. Only a
// command that writes makes a missing program folder.
QString connectionOf(const Options &o, DataModule &dm, bool writes)
{
    const QString folder = initProgramFolder(o.dataDir, writes);
    const ProgramSettings s = readSettings(folder);
    dm.setCredentials(s.userName, s.password);
    return o.database.isEmpty() ? connectionStringFor(s.workMode, s.serverName, folder) : o.database;
}

int runUpgrade(DataModule &dm)
{
    int refused = 0;
    for (const UpgradeStep &step : upgradeSchema(dm)) {
        out(step.statement);
        if (!step.done) {
            err(QStringLiteral("refused by the database: ") + step.statement);
            ++refused;
        }
    }
    if (refused > 0) {
        err(QStringLiteral("the schema is not up to date: %1 statement(s) refused").arg(refused));
        return ExitError;
    }
    return ExitOk;
}

QString cannotOpen(const QString &connection, const Error &e)
{
    return QStringLiteral("cannot open the database %1: %2").arg(connection, e.text());
}

} // namespace

int cmdInitDb(const Options &o)
{
    if (!o.args.isEmpty())
        return usageError(QStringLiteral("init-db takes no arguments"));
    DataModule &dm = dataModule();
    const QString connection = connectionOf(o, dm, true);
    const QString file = connection::localFile(connection);
    const bool missing = !file.isEmpty() && !QFileInfo::exists(file);
    try {
        if (dm.connectOrCreate(connection))
            err(QStringLiteral("created the database ") + dm.database.databaseName);
    } catch (const fb::DbError &e) {
        if (!missing)
            err(cannotOpen(connection, e));
        else if (e.text().contains(file))  // the cause names the file already
            err(e.text());
        else
            err(QStringLiteral("cannot create the database %1: %2").arg(connection, e.text()));
        return ExitError;
    }
    return runUpgrade(dm);
}

bool openDatabase(const Options &o, DataModule &dm, bool writes)
{
    const QString connection = connectionOf(o, dm, writes);
    try {
        dm.connect(connection);
        return true;
    } catch (const fb::DbError &e) {
        err(cannotOpen(connection, e));
        return false;
    }
}

int cmdUpgrade(const Options &o)
{
    if (!o.args.isEmpty())
        return usageError(QStringLiteral("upgrade takes no arguments"));
    DataModule &dm = dataModule();
    return openDatabase(o, dm) ? runUpgrade(dm) : ExitError;
}

} // namespace cli
