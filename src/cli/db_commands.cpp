// Database commands: init-db, upgrade, backup, restore.
#include "cli/commands.h"

#include "db/backup.h"
#include "db/connection.h"
#include "db/schema.h"
#include "db/settings.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

// The connection string of the settings, or the one --database names. Only a
// command that writes makes a missing program folder. The user name is the
// settings' one unless `user` names another; the password always comes from
// the environment.
QString connectionOf(const Options &o, DataModule &dm, bool writes, const QString &user = QString())
{
    // The folder comes first because the settings are read from it, and the connection string is
    // built on it when --database is absent.
    const QString folder = initProgramFolder(o.dataDir, writes);
    const ProgramSettings s = readSettings(folder);
    // Set even when --database is given, since that option replaces the connection string alone.
    // An empty `user` counts as not given.
    dm.setCredentials(user.isEmpty() ? s.userName : user, s.password);
    return o.database.isEmpty() ? connectionStringFor(s.workMode, s.serverName, folder) : o.database;
}

// A command's options: flags and options with a value (each at most once),
// and its plain arguments.
struct CommandArgs {
    QMap<QString, QString> values;  // the options with a value; null until given
    QMap<QString, bool> flags;
    QStringList plain;

    // The accepted names become the keys of the two maps. parse() recognises an option by looking
    // it up there, so a name left out here ends in the unknown-option error.
    CommandArgs(const QStringList &valueOptions, const QStringList &flagOptions)
    {
        // A null string marks an option as not given yet. It cannot be mistaken for a given one,
        // because parse() refuses empty values.
        for (const QString &v : valueOptions)
            values.insert(v, QString());
        for (const QString &f : flagOptions)
            flags.insert(f, false);
    }
    QString value(const char *option) const { return values.value(QString::fromLatin1(option)); }
    bool flag(const char *option) const { return flags.value(QString::fromLatin1(option)); }

    // Returns the exit status of a usage error, nothing when the arguments are right.
    std::optional<int> parse(const QString &command, const QStringList &args)
    {
        // Options and plain arguments may be mixed: `FILE --to X --replace` leaves one plain
        // argument, one value and one flag.
        for (qsizetype i = 0; i < args.size(); ++i) {
            const QString &a = args[i];
            if (flags.contains(a)) {
                if (flags[a])
                    return usageError(a + QStringLiteral(" is given twice"));
                flags[a] = true;
            } else if (values.contains(a)) {
                if (!values[a].isNull())
                    return usageError(a + QStringLiteral(" is given twice"));
                // The next word is taken as the value even when it starts with two dashes. `++i`
                // below then steps over it, so that it is not read again as an argument.
                if (i + 1 >= args.size() || args[i + 1].isEmpty())
                    return usageError(a + QStringLiteral(" needs a value"));
                values[a] = args[++i];
            } else if (a.startsWith(QLatin1String("--"))) {
                // A word with a single dash is not caught here and counts as a plain argument.
                return usageError(QStringLiteral("unknown %1 option %2").arg(command, a));
            } else {
                plain << a;
            }
        }
        return std::nullopt;
    }
};

// The progress of a backup or restore on stderr, redrawn in place on a
// terminal at most five times a second; nothing elsewhere.
class ProgressLine {
public:
    // Whether to draw is decided once: with stderr going to a file or a pipe, the later calls
    // return at once. The verb is kept as a pointer and must outlive the object; the callers pass
    // string literals.
    explicit ProgressLine(const char *verb) : m_verb(verb), m_shown(isatty(fileno(stderr))) { m_clock.start(); }
    // Erases the line if one was drawn, so that the next message starts on an empty line. The
    // commands create the object inside their try block, so it is gone before the catch block
    // prints its error.
    ~ProgressLine()
    {
        if (m_drawn)
            std::fputs("\r\033[K", stderr);
    }
    // The commands pass this object with std::ref: the drawn mark and the clock must stay in the
    // one object whose destructor erases the line, not in a copy.
    void operator()(qint64 done, qint64 total)
    {
        // The first call is drawn at once, and so is one that has reached the total, so that the
        // line can end at 100%. In between, a call within 200 ms of the last drawing is dropped.
        if (!m_shown || (m_drawn && m_clock.elapsed() < 200 && done < total))
            return;
        m_clock.restart();
        m_drawn = true;
        // Without a total there is no percentage, which also avoids a division by zero. A megabyte
        // is 1,000,000 bytes here: 52428800 of 104857600 shows as "52.4 of 104.9 MB (50%)".
        if (total > 0)
            std::fprintf(stderr, "\r\033[K%s: %.1f of %.1f MB (%d%%)", m_verb, done / 1e6, total / 1e6,
                         int(done * 100 / total));
        else
            std::fprintf(stderr, "\r\033[K%s: %.1f MB", m_verb, done / 1e6);
        std::fflush(stderr);
    }

private:
    const char *m_verb;
    bool m_shown;
    bool m_drawn = false;
    QElapsedTimer m_clock;
};

// Needs an open connection, which both callers make first. A refused statement does not end the
// loop: it is counted and repeated on stderr, and one is enough to turn the exit status into
// ExitError.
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
    // Both texts go into one arg() call, so a "%2" inside the connection string is not taken for a
    // place marker.
    return QStringLiteral("cannot open the database %1: %2").arg(connection, e.text());
}

} // namespace

// Running this on an existing database is allowed: it is opened and goes through the same
// runUpgrade() as a new one.
int cmdInitDb(const Options &o)
{
    CommandArgs a({QStringLiteral("--user")}, {});
    if (const auto status = a.parse(QStringLiteral("init-db"), o.args))
        return *status;
    if (!a.plain.isEmpty())
        return usageError(QStringLiteral("init-db takes no arguments"));
    DataModule &dm = dataModule();
    const QString connection = connectionOf(o, dm, true, a.value("--user"));
    const QString file = connection::localFile(connection);
    // Looked up before the attempt, because connecting may create the file and the catch block has
    // to know how things stood. For a server's database the file name is empty and nothing is
    // looked up.
    const bool missing = !file.isEmpty() && !QFileInfo::exists(file);
    try {
        // The notice goes to stderr, which leaves stdout to the schema statements.
        if (dm.connectOrCreate(connection))
            err(QStringLiteral("created the database ") + dm.database.databaseName);
    } catch (const fb::DbError &e) {
        if (file.isEmpty())  // a server's: it may have refused to open or to make it
            err(QStringLiteral("cannot open or create the database %1: %2").arg(connection, e.text()));
        else if (!missing)
            err(cannotOpen(connection, e));
        else if (e.text().contains(file))  // the cause names the file already
            err(e.text());
        else
            err(QStringLiteral("cannot create the database %1: %2").arg(connection, e.text()));
        return ExitError;
    }
    return runUpgrade(dm);
}

// Reports a database error itself, so a caller has only to return ExitError. Other exceptions pass
// through to main().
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

// Unlike cmdInitDb(), this goes through openDatabase(), so a database that cannot be opened ends
// the command.
int cmdUpgrade(const Options &o)
{
    if (!o.args.isEmpty())
        return usageError(QStringLiteral("upgrade takes no arguments"));
    DataModule &dm = dataModule();
    return openDatabase(o, dm) ? runUpgrade(dm) : ExitError;
}

int cmdBackup(const Options &o)
{
    CommandArgs a({QStringLiteral("--user")}, {});
    if (const auto status = a.parse(QStringLiteral("backup"), o.args))
        return *status;
    if (a.plain.size() != 1)
        return usageError(QStringLiteral("backup needs one FILE"));
    DataModule &dm = dataModule();
    const QString connection = connectionOf(o, dm, false, a.value("--user"));
    const QString &file = a.plain.first();
    try {
        ProgressLine progress("backup");
        backup::backupDatabase(connection, dm.database.params, file, std::ref(progress));
    } catch (const Error &e) {
        err(QStringLiteral("backup of %1 failed: %2").arg(connection, e.text()));
        return ExitError;
    }
    // The size is that of the file on disk once the backup has returned, not the last figure of
    // the progress.
    out(QStringLiteral("backed up %1 to %2 (%3 bytes)").arg(connection, file).arg(QFileInfo(file).size()));
    return ExitOk;
}

int cmdRestore(const Options &o)
{
    CommandArgs a({QStringLiteral("--user"), QStringLiteral("--to")}, {QStringLiteral("--replace")});
    if (const auto status = a.parse(QStringLiteral("restore"), o.args))
        return *status;
    if (a.plain.size() != 1)
        return usageError(QStringLiteral("restore needs one FILE"));
    DataModule &dm = dataModule();
    const QString to = a.value("--to");
    // Called even when --to names the target, because connectionOf() also sets the credentials for
    // this run.
    const QString current = connectionOf(o, dm, false, a.value("--user"));
    const QString connection = to.isEmpty() ? current : to;
    const QString &file = a.plain.first();
    const bool replace = a.flag("--replace");
    try {
        // With --replace the question is not asked. It stands inside the try block, so an error
        // while looking ends the command before the restore starts.
        if (!replace && backup::databaseExists(connection, dm.database.params)) {
            err(QStringLiteral("the database %1 exists; nothing was restored (--replace restores over it)").arg(connection));
            return ExitError;
        }
        ProgressLine progress("restore");
        backup::restoreDatabase(file, connection, dm.database.params, replace, std::ref(progress));
    } catch (const Error &e) {
        err(QStringLiteral("restore of %1 into %2 failed: %3").arg(file, connection, e.text()));
        return ExitError;
    }
    out(QStringLiteral("restored %1 into %2").arg(file, connection));
    return ExitOk;
}

} // namespace cli
