#include "db/connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace connection {

namespace {

const QString kLocalhost = QStringLiteral("localhost:");

// A database file of this user's own, which it may open without a server: one
// it owns, or one still to be made in a folder it owns.
bool isOurs(const QString &file)
{
    const QFileInfo info(file);
    const QFileInfo owner = info.exists() ? info : QFileInfo(info.absolutePath());
    return owner.exists() && owner.ownerId() == getuid();
}

// Runs an action of the embedded engine; a file that another program's engine
// holds open is reported as such.
template <typename Action>
void embedded(fb::Database &db, const QString &file, Action action)
{
    db.databaseName = file;
    db.params.embedded = true;
    try {
        action();
    } catch (const fb::DbError &e) {
        if (!e.isOpenElsewhere())
            throw;
        throw fb::DbError(QCoreApplication::translate("connection", "Another program has the database %1 open; close it first (a database file "
                                         "in the program folder serves one program at a time)")
                              .arg(QDir::toNativeSeparators(file)),
                          e.codes());
    }
}

template <typename Action>
void viaServerOrEmbedded(fb::Database &db, const QString &connectionString, Action action)
{
    if (isPlainPath(connectionString)) {
        embedded(db, connectionString, action);
        return;
    }
    db.databaseName = connectionString;
    db.params.embedded = false;
    try {
        action();
    } catch (const fb::DbError &e) {
        const QString file = localFile(connectionString);
        if (file.isEmpty() || !(e.isNetworkError() || e.isFileAccessError() || (e.isLoginError() && isOurs(file))))
            throw;
        // No local server answers, or it may not touch the file (it runs as its own
        // user), or it does not know our login for a file that is ours anyway: the
        // same file through the embedded engine.
        embedded(db, file, action);
    }
}

// The user's file mode mask, read without changing it where the system tells it.
mode_t fileModeMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The engine makes a new database file readable and writable by its group
// whatever the user's file mode mask (for a server's group). A file of the
// user's own keeps to the mask, as any other file the user makes.
void keepToFileModeMask(const QString &file)
{
    const QByteArray path = QFile::encodeName(file);
    struct stat st {};
    if (stat(path.constData(), &st) == 0 && st.st_uid == getuid())
        chmod(path.constData(), 0666 & ~fileModeMask());
}

} // namespace

bool isPlainPath(const QString &connectionString)
{
    // "server:path" or "server/port:path"; a path holds no colon, or a slash or
    // dot before it that is no "server/port" form.
    const qsizetype colon = connectionString.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return true;
    const QStringView server = QStringView(connectionString).left(colon);
    if (server.startsWith(u'/') || server.startsWith(u'.'))
        return true;
    const qsizetype slash = server.indexOf(u'/');
    return slash >= 0 && (slash == 0 || slash == server.size() - 1 || server.indexOf(u'/', slash + 1) >= 0);
}

QString localFile(const QString &connectionString)
{
    if (isPlainPath(connectionString))
        return connectionString;
    if (connectionString.startsWith(kLocalhost, Qt::CaseInsensitive))
        return connectionString.mid(kLocalhost.size());
    return QString();
}

void reach(fb::Database &db, const QString &connectionString, const std::function<void()> &action)
{
    viaServerOrEmbedded(db, connectionString, action);
}

void open(fb::Database &db, const QString &connectionString)
{
    viaServerOrEmbedded(db, connectionString, [&] { db.open(); });
}

const QStringList &baseTables()
{
    static const QStringList statements = {
        QStringLiteral("create table REJESTRATORY ( NR_REJ INTEGER not null, NAZWA VARCHAR(100),"
                       " REJESTRACJA VARCHAR(15), NR_NACZEPY VARCHAR(30), constraint PK_REJESTRATORY primary key (NR_REJ) )"),
        QStringLiteral("create table DOSTAWY ( ID_DOSTAWY INTEGER not null, NR_REJ INTEGER, DATA_START TIMESTAMP,"
                       " DATA_KONIEC TIMESTAMP, NR_DOSTAWY_DRUK INTEGER, constraint PK_DOSTAWY primary key (ID_DOSTAWY) )"),
        QStringLiteral("create table POZYCJE ( ID_REJ INTEGER not null, DATA TIMESTAMP not null,"
                       " TEMP_OTOCZENIA NUMERIC(9,2), P1 NUMERIC(9,2), P2 NUMERIC(9,2), P3 NUMERIC(9,2), P4 NUMERIC(9,2),"
                       " TYP1 INTEGER, TYP2 INTEGER, TYP3 INTEGER, TYP4 INTEGER, DRZWI INTEGER, ALARMY INTEGER,"
                       " TYP_REKORDU INTEGER, FLAGA INTEGER, constraint PK_POZYCJE primary key (ID_REJ, DATA) )"),
    };
    return statements;
}

void create(fb::Database &db, const QString &connectionString)
{
    // A local file is made by this user's own program: a folder it may not
    // write is the real cause of any failure, whatever the server would say.
    if (const QString file = localFile(connectionString); !file.isEmpty()) {
        const QFileInfo folder(QFileInfo(file).absolutePath());
        if (!folder.isDir())
            throw fb::DbError(QCoreApplication::translate("connection", "Cannot create the database %1: the folder %2 does not exist")
                                  .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder.filePath())));
        if (!folder.isWritable())
            throw fb::DbError(QCoreApplication::translate("connection", "Cannot create the database %1: this user may not write in the folder %2")
                                  .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(folder.filePath())));
    }
    viaServerOrEmbedded(db, connectionString, [&] { db.create(); });
    if (db.params.embedded)
        keepToFileModeMask(db.databaseName);
    try {
        fb::Transaction tr(db);
        fb::Query q(db, tr);
        for (const QString &sql : baseTables()) {
            q.setSql(sql);
            q.execute();
        }
        tr.commit();
    } catch (const fb::DbError &) {
        // Leave no half-made database behind: the next start would take it as made.
        try {
            db.drop();
        } catch (const fb::DbError &) {
        }
        throw;
    }
}

} // namespace connection
