#pragma once
// Brings a database made by an earlier release up to date: each later table,
// column and index is probed for and added when missing, each change committed
// on its own.
// No version is stored; on an up-to-date database nothing runs.
#include <QString>
#include <QStringList>
#include <QVector>

class DataModule;

struct UpgradeStep {
    QString statement;
    bool done = false;  // false: the database refused it (rolled back, nothing shown)
};

// Runs the steps in order; returns the statements that ran. A refused
// statement does not stop the run; an error starting the edit transaction (no
// connection) is not caught.
QVector<UpgradeStep> upgradeSchema(DataModule &dm);

// True when the database has a table of that name (upper case, as stored).
bool tableExists(DataModule &dm, const QString &table);
// The statements upgradeSchema() would run now, found by the same probes
// without changing anything; empty for an up-to-date database.
QStringList pendingUpgrade(DataModule &dm);
