// The database commands of kriotrakr-cli, run as a user would run them.
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using testsupport::Engine;
using testsupport::runCli;
using testsupport::TestDatabase;

namespace {

// Skipping empty parts drops the piece after the last newline, so the size of the list is the
// number of lines printed.
QStringList lines(const QByteArray &out)
{
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Passed to runCli as NAME=value entries, so the tool logs in with the test server's own password.
QStringList serverEnv()
{
    return {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()};
}

// Follows one data folder through creation, a repeated init-db and an upgrade under a different
// password.
TEST(CliInitDb, CreatesTheDirectModeDatabaseOnceAndChangesNothingAfter)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    // With a test server running, "localhost:" reaches it; it cannot write our
    // private folder, so the embedded engine takes the file over.
    const auto first = runCli({QStringLiteral("--data-dir"), data, QStringLiteral("init-db")}, serverEnv());
    ASSERT_EQ(first.status, 0) << first.err.constData();
    // One line for each statement run, the same number that an upgrade of the base tables prints
    // further down.
    EXPECT_EQ(lines(first.out).size(), 28);
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/KRIOTRAKR.GDB")));

    // Nothing is left to do the second time, which is a success with no output, not an error.
    const auto second = runCli({QStringLiteral("--data-dir"), data, QStringLiteral("init-db")}, serverEnv());
    EXPECT_EQ(second.status, 0) << second.err.constData();
    EXPECT_TRUE(second.out.isEmpty()) << second.out.constData();

    // A local server that does not know our login does not keep us from our own file.
    const auto other = runCli({QStringLiteral("--data-dir"), data, QStringLiteral("upgrade")},
                              {QStringLiteral("KRIOTRAKR_PASSWORD=not-the-servers")});
    EXPECT_EQ(other.status, 0) << other.err.constData();
}

// A database file the tool makes keeps to the user's file mode mask: with 077
// no one else may read it (the engine would make it readable by the group).
TEST(CliInitDb, ADatabaseMadeUnderAPrivateMaskIsNotReadableByOthers)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("private.fdb"));
    // The mask takes away all rights of group and others, and no password is passed for this file.
    const auto r = runCli({QStringLiteral("--database"), file, QStringLiteral("init-db")}, {}, [] { umask(077); });
    ASSERT_EQ(r.status, 0) << r.err.constData();
    // The word struct is needed because a function named stat exists as well.
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
    // Compares the whole mode, so the owner must also keep reading and writing: 0666 without the
    // bits of 077 is 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A command that only reads leaves a missing program folder missing; only one
// that writes (init-db) makes it.
TEST(CliDataFolder, OnlyACommandThatWritesMakesIt)
{
    QTemporaryDir dir;
    // Two levels are missing, so looking for the upper one shows whether any part of the path was
    // made.
    const QString data = dir.filePath(QStringLiteral("missing/data"));
    // The output files are named outside the missing folder, so writing them could not be what
    // creates it. Even upgrade belongs here: it works on an existing database and does not make
    // one.
    const QStringList reads[] = {
        {QStringLiteral("deliveries")},
        {QStringLiteral("calendar"), QStringLiteral("2024")},
        {QStringLiteral("upgrade")},
        {QStringLiteral("print-header")},
        {QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1")},
        {QStringLiteral("export"), QStringLiteral("1"), dir.filePath(QStringLiteral("out.txt"))},
        {QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--pdf"),
         dir.filePath(QStringLiteral("out.pdf"))},
        {QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"),
         dir.filePath(QStringLiteral("out.png"))},
    };
    for (const QStringList &args : reads) {
        const auto r = runCli(QStringList{QStringLiteral("--data-dir"), data} + args, serverEnv());
        // Status 1 means that a well-formed command failed; mistakes in the command line give 2.
        EXPECT_EQ(r.status, 1) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing"))))
            << args.join(QLatin1Char(' ')).toStdString();
    }
    // The same path with a command that writes: both missing levels are now made.
    const auto init = runCli({QStringLiteral("--data-dir"), data, QStringLiteral("init-db")}, serverEnv());
    EXPECT_EQ(init.status, 0) << init.err.constData();
    EXPECT_TRUE(QFileInfo(data).isDir());
}

// The fixture supplies only the engine as parameter. Each test makes its own TestDatabase in the
// state it needs, BaseTables or Upgraded.
class CliDatabase : public testsupport::EngineTest {};

TEST_P(CliDatabase, UpgradePrintsWhatRan)
{
    // Starts from the tables before any upgrade, so every upgrade statement still has to run.
    TestDatabase db(GetParam(), TestDatabase::BaseTables);
    const QStringList args = {QStringLiteral("--database"), db.connectionString(), QStringLiteral("upgrade")};
    const auto first = runCli(args, serverEnv());
    ASSERT_EQ(first.status, 0) << first.err.constData();
    const QStringList ran = lines(first.out);
    // Must stop on a wrong size, because the next line reads the second element.
    ASSERT_EQ(ran.size(), 28);
    // The statement is printed word for word, including the double space after add.
    EXPECT_EQ(ran[1], QStringLiteral("alter table REJESTRATORY add  TYP_REJ VARCHAR(50)"));
    const auto second = runCli(args, serverEnv());
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(second.out.isEmpty());
}

TEST_P(CliDatabase, InitDbOnAnExistingDatabaseOnlyUpgrades)
{
    // The database is already up to date, so init-db must neither create anything nor print a
    // statement.
    TestDatabase db(GetParam(), TestDatabase::Upgraded);
    const auto r = runCli({QStringLiteral("--database"), db.connectionString(), QStringLiteral("init-db")}, serverEnv());
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_P(CliDatabase, UnreachableDatabaseIsAnErrorWithTheServersText)
{
    TestDatabase db(GetParam(), TestDatabase::Upgraded);
    // The suffix names a file that does not exist in a place that can be reached. The command is
    // upgrade because init-db would create the database.
    const auto missing = runCli({QStringLiteral("--database"), db.connectionString() + QStringLiteral(".missing"),
                                 QStringLiteral("upgrade")}, serverEnv());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("No such file")) << missing.err.constData();
    // The error belongs on the error output alone; standard output is kept for the statements run.
    EXPECT_TRUE(missing.out.isEmpty());
    // Only the server engine is tried with a wrong password; the embedded engine opens a file even
    // when the password is not the server's.
    if (GetParam() == Engine::Server) {
        const auto refused = runCli({QStringLiteral("--database"), db.connectionString(), QStringLiteral("upgrade")},
                                    {QStringLiteral("KRIOTRAKR_PASSWORD=wrong")});
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.contains("password")) << refused.err.constData();
        // The refusal must not repeat the password that was tried.
        EXPECT_FALSE(refused.err.contains("wrong"));
    }
}

INSTANTIATE_ON_EACH_ENGINE(CliDatabase);

TEST(CliUsage, MistakesGiveStatusTwo)
{
    // The first case has no command at all, and the lone --database lacks its value. Repeats are
    // refused for options with values and for the plain switch --register alike.
    const QStringList cases[] = {
        {},
        {QStringLiteral("no-such-command")},
        {QStringLiteral("--database")},
        {QStringLiteral("--colour"), QStringLiteral("init-db")},
        {QStringLiteral("init-db"), QStringLiteral("extra")},
        {QStringLiteral("upgrade"), QStringLiteral("extra")},
        // An option given twice.
        {QStringLiteral("--database"), QStringLiteral("a.fdb"), QStringLiteral("--database"), QStringLiteral("b.fdb"),
         QStringLiteral("upgrade")},
        {QStringLiteral("deliveries"), QStringLiteral("--recorder"), QStringLiteral("1"), QStringLiteral("--recorder"),
         QStringLiteral("2")},
        {QStringLiteral("calendar"), QStringLiteral("2024"), QStringLiteral("--recorder"), QStringLiteral("1"),
         QStringLiteral("--recorder"), QStringLiteral("2")},
        {QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--delivery"),
         QStringLiteral("2")},
        {QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"),
         QStringLiteral("a.png"), QStringLiteral("--png"), QStringLiteral("b.png")},
        {QStringLiteral("import"), QStringLiteral("--register"), QStringLiteral("--register"), QStringLiteral("x.bin")},
        {QStringLiteral("simulate"), QStringLiteral("x.bin"), QStringLiteral("--days"), QStringLiteral("1"),
         QStringLiteral("--days"), QStringLiteral("2")},
    };
    for (const QStringList &args : cases) {
        // Runs without a password or a database, since the command line has to be turned down
        // before either matters.
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2) << args.join(QLatin1Char(' ')).toStdString();
        // The usage text goes to the error output, together with status 2.
        EXPECT_TRUE(r.err.contains("usage:"));
    }
}

} // namespace
