#pragma once
// Backups and restores of the program's database from its windows: a progress
// dialog over the service manager's work (db/backup.h), and the backup before a
// schema upgrade changes a database.
#include "db/fb.h"

class DataModule;
class QWidget;

// Writes a backup of the database to `file` with a progress dialog. Throws Error.
void backUpWithProgress(QWidget *parent, const QString &connection, const fb::ConnectParams &credentials,
                        const QString &file);

// Restores the backup file over the database (or into a new one) with a
// progress dialog. Nobody may be connected to a database it replaces. Throws Error.
void restoreWithProgress(QWidget *parent, const QString &file, const QString &connection,
                         const fb::ConnectParams &credentials);

// Before the schema upgrade changes the connected database: in direct mode a
// backup "KRIOTRAKR-YYYYMMDD-HHMMSS.fbk" in the program folder, told with its
// place; in network mode the administrator is told what the upgrade changes
// and asked once whether to make that backup first. False when the upgrade
// must wait (the backup failed; the reason was shown). Nothing is done, and
// true returned, when no upgrade is pending or no database is connected.
bool backUpBeforeUpgrade(QWidget *parent, DataModule &dm, const QString &connection, bool directMode,
                         const QString &programFolder);
