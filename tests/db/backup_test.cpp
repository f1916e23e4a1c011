// Backups and restores through the engine's service manager, embedded and on
// the server, by the library and by kriotrakr-cli.
#include "db/backup.h"
#include "db/connection.h"
#include "db/datamodule.h"
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

using testsupport::Engine;
using testsupport::runCli;
using testsupport::TestDatabase;

namespace {

// Sets the password alone; the other parameters keep the defaults of ConnectParams.
fb::ConnectParams credentials(Engine engine)
{
    fb::ConnectParams p;
    p.password = testsupport::passwordFor(engine);
    return p;
}

// The tool takes the password from its environment, not from its arguments. The tests pass this
// for the embedded engine too.
QStringList serverEnv()
{
    return {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()};
}

// A database name of the engine that no database has yet: in the folder for
// the embedded engine, in the server's data folder on the server.
QString newConnection(Engine engine, const QString &folder)
{
    // A random name keeps runs apart, also from databases an interrupted run left behind.
    const QString name = QStringLiteral("r-") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    // The server form is host:folder/name, the folder being a path on the server's machine.
    if (engine == Engine::Server)
        return qEnvironmentVariable("KRIOTRAKR_TEST_SERVER") + QLatin1Char(':') +
               qEnvironmentVariable("KRIOTRAKR_TEST_SERVER_DATA") + QLatin1Char('/') + name;
    return folder + QLatin1Char('/') + name;
}

// Every row of the four tables, in key order, each column as text (a blob as its bytes).
QStringList tableRows(const QString &connectionString, Engine engine)
{
    // Results are compared line by line, so each query needs a fixed order; without "order by" two
    // equal tables could come out differently.
    const QStringList queries = {
        QStringLiteral("select * from REJESTRATORY order by NR_REJ"),
        QStringLiteral("select * from DOSTAWY order by ID_DOSTAWY"),
        QStringLiteral("select * from POZYCJE order by ID_REJ, DATA"),
        QStringLiteral("select * from WYDRUKI order by NR"),
    };
    // A connection of its own, apart from the data module's. Query, transaction and database are
    // destroyed in the reverse order of their declaration, each before what it was built on.
    fb::Database db;
    db.params = credentials(engine);
    connection::open(db, connectionString);
    fb::Transaction tr(db);
    fb::Query q(db, tr);
    QStringList rows;
    for (const QString &sql : queries) {
        // The query's text goes in as a line of its own, so rows cannot pass for those of another
        // table. Even four empty tables give four lines.
        rows << sql;
        q.setSql(sql);
        for (q.open(); !q.eof(); q.next()) {
            QStringList row;
            // Hex digits contain neither "<" nor "|", so a value cannot be mistaken for a null or
            // for a column's end. An empty text gives an empty column, distinct from "<null>".
            for (int i = 0; i < q.fieldCount(); ++i)
                row << (q.field(i).isNull() ? QStringLiteral("<null>") : QString::fromLatin1(q.field(i).toBytes().toHex()));
            rows << row.join(QLatin1Char('|'));
        }
        // The one query object serves all four statements, so its cursor is closed before the next
        // text is set.
        q.close();
    }
    tr.commit();
    return rows;
}

// Drops a database a test made, when it exists.
void dropIfThere(const QString &connectionString, Engine engine)
{
    fb::Database db;
    db.params = credentials(engine);
    // A test may end without having made the database. Opening it then fails, and the DbError is
    // swallowed so that the clean-up does not fail the test.
    try {
        connection::open(db, connectionString);
        db.drop();
    } catch (const fb::DbError &) {
    }
}

// Runs each test once per engine on a filled database. The base class supplies `db`, the test's
// database, and `dm`, the data module connected to it; SetUp adds rows, a target name for restores
// and a path for the backup file.
class Backup : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it uses `db`.
        if (IsSkipped())
            return;
        // The rows cover what a copy could lose: nulls, Cyrillic text, quotes, and a line break
        // (characters 13 and 10) inside a stored text.
        db->exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, REJESTRACJA, NAZWAK1, NAZWAD1) values "
                           "(7, 'Грузовик 7', 'WX 1234', 'Камера', 'Задняя')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (8, null)"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) values "
                           "(1, 7, '2024-05-01 08:00:00', '2024-05-01 18:30:00', 3)"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (2, 8, '2024-05-02 06:00:00')"),
            QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK, STOPKA) values (1, 'ООО \"Холод\"' || ascii_char(13) || "
                           "ascii_char(10) || 'Варшава', null)"),
        });
        // 20,000 samples: the backup's replies fill the service's buffer many times.
        db->exec({QStringLiteral(
            "insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, TYP1, DRZWI, ALARMY, DRZWI2) "
            "with recursive n (i) as (select 0 from RDB$DATABASE union all select i + 1 from n where i < 199) "
            "select 7, dateadd(a.i * 100 + b.i minute to timestamp '2024-05-01 08:00:00'), 20 + mod(b.i, 7), "
            "-18.25 + mod(a.i, 50) / 10.0, null, 1, mod(b.i, 2), 0, 1 from n a cross join n b where b.i < 100")});
        // This makes a name, not a database: a restore without replacement needs a target that
        // does not exist yet.
        restored = newConnection(GetParam(), db->folder());
        file = db->folder() + QStringLiteral("/backup.fbk");
    }
    void TearDown() override
    {
        // After a skip `restored` is still empty, so there is nothing to drop. On the server the
        // restored database lies in the server's data folder and has to be dropped through a
        // connection.
        if (!IsSkipped())
            dropIfThere(restored, GetParam());
        DatabaseTest::TearDown();
    }

    QString restored;  // a database the test may restore into
    QString file;
};

// The data module stays connected throughout: a backup of a database in use.
TEST_P(Backup, ARestoredCopyEqualsTheOriginalTableByTable)
{
    // Keeps the last count reported. It has to equal the finished file's size, so the final report
    // must come after the last bytes.
    qint64 lastProgress = 0;
    backup::backupDatabase(db->connectionString(), credentials(GetParam()), file,
                           [&](qint64 done, qint64) { lastProgress = done; });
    ASSERT_TRUE(dm.database.connected());
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(lastProgress, QFileInfo(file).size());

    backup::restoreDatabase(file, restored, credentials(GetParam()), false);
    const QStringList original = tableRows(db->connectionString(), GetParam());
    // Four query texts, two recorders, two deliveries, 200 × 100 samples and one row of WYDRUKI.
    // The count guards against two copies that are equal because both are empty.
    EXPECT_EQ(original.size(), 4 + 2 + 2 + 20000 + 1);
    EXPECT_EQ(tableRows(restored, GetParam()), original);
}

TEST_P(Backup, AnExistingDatabaseIsReplacedOnlyWhenAsked)
{
    backup::backupDatabase(db->connectionString(), credentials(GetParam()), file);
    const QStringList original = tableRows(db->connectionString(), GetParam());
    // Recorder 99 exists in this database alone: it has to survive the refused restore and be gone
    // after the replacing one.
    TestDatabase other(GetParam(), TestDatabase::Upgraded);
    other.exec({QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (99, 'другой')")});
    const QStringList before = tableRows(other.connectionString(), GetParam());

    // With the last argument false an existing target is an error, raised before anything in it
    // changes; the rows read afterwards prove that.
    const auto refused = testsupport::errorFrom<fb::DbError>(
        [&] { backup::restoreDatabase(file, other.connectionString(), credentials(GetParam()), false); });
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->text().contains(QStringLiteral("exists already"))) << refused->text().toStdString();
    EXPECT_EQ(tableRows(other.connectionString(), GetParam()), before);

    backup::restoreDatabase(file, other.connectionString(), credentials(GetParam()), true);
    EXPECT_EQ(tableRows(other.connectionString(), GetParam()), original);
}

// A cut or foreign file fails with the service's reason, makes no database
// and leaves one it was to replace as it was.
TEST_P(Backup, ABrokenFileLeavesNoHalfMadeDatabase)
{
    backup::backupDatabase(db->connectionString(), credentials(GetParam()), file);
    const QByteArray whole = testsupport::readFile(file);
    const QString cut = db->folder() + QStringLiteral("/cut.fbk");
    // Two thirds of a real backup begin correctly and break off later, so this restore can fail
    // midway; the file of x's below is no backup from its first byte.
    testsupport::writeFile(cut, whole.left(whole.size() * 2 / 3));
    const QString foreign = db->folder() + QStringLiteral("/foreign.fbk");
    testsupport::writeFile(foreign, QByteArray(20000, 'x'));
    // Read before the first attempt, as the measure for every check in the loop.
    const QStringList original = tableRows(db->connectionString(), GetParam());
    dm.database.close();  // nobody may be connected to a database a restore replaces

    for (const QString &broken : {cut, foreign}) {
        SCOPED_TRACE(broken.toStdString());
        const QString reason = testsupport::errorText(
            [&] { backup::restoreDatabase(broken, restored, credentials(GetParam()), false); });
        EXPECT_FALSE(reason.isEmpty());
        // Asked through the engine, which works for both; the plain file test below needs a local
        // path, which `restored` is for the embedded engine alone.
        EXPECT_FALSE(backup::databaseExists(restored, credentials(GetParam())));
        if (GetParam() == Engine::Embedded) {
            EXPECT_FALSE(QFile::exists(restored));
        }

        // The same broken file, now with replacement allowed: the failure must come before the old
        // database is given up.
        EXPECT_FALSE(testsupport::errorText([&] {
                         backup::restoreDatabase(broken, db->connectionString(), credentials(GetParam()), true);
                     }).isEmpty());
        EXPECT_EQ(tableRows(db->connectionString(), GetParam()), original);
    }
    // The trial databases beside it are gone too.
    if (GetParam() == Engine::Embedded) {
        // Comparing with an empty list, not just testing for emptiness, makes a failure print the
        // names of the files left over.
        EXPECT_EQ(QDir(db->folder()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
    }
}

TEST_P(Backup, TheToolBacksUpAndRestoresAndRefusesAnExistingTarget)
{
    dm.database.close();  // an embedded database file serves one program at a time
    // The database option stands before the command word and is shared by the four runs below.
    const QStringList database{QStringLiteral("--database"), db->connectionString()};
    const auto backedUp = runCli(database + QStringList{QStringLiteral("backup"), file}, serverEnv());
    ASSERT_EQ(backedUp.status, 0) << backedUp.err.constData();
    EXPECT_TRUE(backedUp.out.startsWith("backed up ")) << backedUp.out.constData();

    // With --to the restore goes into a new database, and --database keeps its own rows for the
    // comparison.
    const auto restoredNew =
        runCli(database + QStringList{QStringLiteral("restore"), file, QStringLiteral("--to"), restored}, serverEnv());
    ASSERT_EQ(restoredNew.status, 0) << restoredNew.err.constData();
    EXPECT_EQ(tableRows(restored, GetParam()), tableRows(db->connectionString(), GetParam()));

    // Without --to the target is the --database itself. It exists, so the tool refuses with status
    // 1 and names --replace as the way to overwrite it.
    const auto refused = runCli(database + QStringList{QStringLiteral("restore"), file}, serverEnv());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("exists; nothing was restored (--replace")) << refused.err.constData();

    // The backup's folder does not exist, so the run fails while at work: status 1, not the 2 of a
    // usage error.
    const auto missing = runCli(database + QStringList{QStringLiteral("backup"), db->folder() + QStringLiteral("/no/such/folder.fbk")},
                                serverEnv());
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith("backup of ")) << missing.err.constData();
}

// TEST_P bodies run only through an instantiation; this one gives them their engines.
INSTANTIATE_ON_EACH_ENGINE(Backup);

TEST(CliUsage, BackupAndRestoreMistakesGiveStatusTwo)
{
    // In turn: no file, two files, an option that belongs to restore, no file again, --to without
    // its value, --replace given twice, and --user without its value.
    const QStringList cases[] = {
        {QStringLiteral("backup")},
        {QStringLiteral("backup"), QStringLiteral("a.fbk"), QStringLiteral("b.fbk")},
        {QStringLiteral("backup"), QStringLiteral("--replace"), QStringLiteral("a.fbk")},
        {QStringLiteral("restore")},
        {QStringLiteral("restore"), QStringLiteral("a.fbk"), QStringLiteral("--to")},
        {QStringLiteral("restore"), QStringLiteral("a.fbk"), QStringLiteral("--replace"), QStringLiteral("--replace")},
        {QStringLiteral("init-db"), QStringLiteral("--user")},
    };
    for (const QStringList &args : cases) {
        // Neither a database nor a password is given: the arguments have to be refused before
        // either is needed.
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains("usage:"));
    }
}

// The shared database made on the server by the tool alone.
TEST(CliInitDbOnServer, CreatesTheDatabaseOnceAndSaysWhyAServerRefuses)
{
    // Checked first, since the name below is built from the test server's environment variables.
    if (!testsupport::serverAvailable())
        GTEST_SKIP() << "no test server";
    const QString connection = newConnection(Engine::Server, QString());
    const auto first = runCli({QStringLiteral("--database"), connection, QStringLiteral("init-db"), QStringLiteral("--user"),
                               QStringLiteral("SYSDBA")},
                              serverEnv());
    EXPECT_EQ(first.status, 0) << first.err.constData();
    EXPECT_TRUE(first.err.contains("created the database")) << first.err.constData();
    // The listing goes to standard output and the "created" message to the error stream, so the
    // two can be checked apart.
    EXPECT_EQ(first.out.count('\n'), 28) << first.out.constData();

    // A repeated run finds the database in place and has nothing to do: status 0 and silence on
    // both streams.
    const auto second = runCli({QStringLiteral("--database"), connection, QStringLiteral("init-db")}, serverEnv());
    EXPECT_EQ(second.status, 0) << second.err.constData();
    EXPECT_TRUE(second.out.isEmpty()) << second.out.constData();
    EXPECT_TRUE(second.err.isEmpty()) << second.err.constData();
    // No fixture cleans up here. The checks above are EXPECTs, which let the test run on to this
    // line after a failure.
    dropIfThere(connection, Engine::Server);

    // Outside the server's database folders.
    const QString outside = qEnvironmentVariable("KRIOTRAKR_TEST_SERVER") + QStringLiteral(":/tmp/kriotrakr-outside-") +
                            QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".fdb");
    // The server's own reason has to reach the user, together with the database name that was
    // asked for.
    const auto refused = runCli({QStringLiteral("--database"), outside, QStringLiteral("init-db")}, serverEnv());
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("not allowed by server configuration")) << refused.err.constData();
    EXPECT_TRUE(refused.err.contains(outside.toUtf8())) << refused.err.constData();
}

} // namespace
