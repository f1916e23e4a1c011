/*
 * Creates, opens and drops the databases the tests run on, and ties their life to a test. The
 * TestDatabase constructor picks a path or server address and fills the database as far as asked;
 * its other methods reach it through that stored connection string. DatabaseTest makes one in
 * SetUp and connects its data module; TearDown closes that connection first and then drops the
 * database. SessionEnder works beside such a module, on a second connection.
 */
#include "support/testdb.h"

#include "db/connection.h"
#include "db/schema.h"

#include <QUuid>

namespace testsupport {

namespace {

// A connection of its own to a test database, with one transaction and one statement.
struct OwnConnection {
    // The transaction and the query are built on a database that is still closed; it is opened
    // here, before either is used. Members go in reverse order, so the database outlives both.
    explicit OwnConnection(const TestDatabase &target) { target.open(db); }
    fb::Database db;
    fb::Transaction tr{db};
    fb::Query q{db, tr};
};

} // namespace

bool serverAvailable() { return !qEnvironmentVariableIsEmpty("KRIOTRAKR_TEST_SERVER"); }

QString serverPassword() { return qEnvironmentVariable("KRIOTRAKR_TEST_SERVER_PASSWORD"); }

QString passwordFor(Engine engine) { return engine == Engine::Server ? serverPassword() : QString(); }

TestDatabase::TestDatabase(Engine engine, Content content) : m_engine(engine)
{
    const QString name = QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
    if (engine == Engine::Server)
        m_connection = qEnvironmentVariable("KRIOTRAKR_TEST_SERVER") + QLatin1Char(':') +
                       qEnvironmentVariable("KRIOTRAKR_TEST_SERVER_DATA") + QLatin1Char('/') + name;
    else
        m_connection = m_dir.filePath(name);
    fb::Database db;
    db.params.password = passwordFor(engine);
    if (content == Empty) {
        db.databaseName = m_connection;
        db.params.embedded = engine == Engine::Embedded;
        db.create();
        db.close();
        // An empty database must not pass through connection::create below, which would add the
        // base tables.
        return;
    }
    connection::create(db, m_connection);
    db.close();
    if (content == Upgraded) {
        DataModule dm;
        connect(dm);
        upgradeSchema(dm);
    }
}

TestDatabase::~TestDatabase()
{
    try {
        fb::Database db;
        open(db);
        db.drop();
    } catch (const std::exception &e) {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // reported as a test failure.
        ADD_FAILURE() << "could not drop the test database: " << e.what();
    }
}

void TestDatabase::connect(DataModule &dm) const
{
    dm.setCredentials(QStringLiteral("SYSDBA"), passwordFor(m_engine));
    dm.connect(m_connection);
}

void TestDatabase::open(fb::Database &db) const
{
    db.params.password = passwordFor(m_engine);
    connection::open(db, m_connection);
}

void TestDatabase::exec(const QStringList &statements) const
{
    OwnConnection c(*this);
    for (const QString &sql : statements) {
        c.q.setSql(sql);
        c.q.execute();
        c.tr.commit();
    }
}

int TestDatabase::countRows(const QString &sql) const
{
    OwnConnection c(*this);
    c.q.setSql(sql);
    int rows = 0;
    for (c.q.open(); !c.q.eof(); c.q.next())
        ++rows;
    c.q.close();
    c.tr.commit();
    return rows;
}

DatabaseTest::DatabaseTest(DataModule *module)
    : m_ownModule(module ? nullptr : std::make_unique<DataModule>()), dm(module ? *module : *m_ownModule)
{
}

DatabaseTest::~DatabaseTest() = default;

void DatabaseTest::SetUp()
{
    EngineTest::SetUp();
    if (IsSkipped())
        return;
    db = std::make_unique<TestDatabase>(GetParam());
    db->connect(dm);
}

void DatabaseTest::TearDown()
{
    dm.database.close();  // before its database is dropped
    db.reset();
}

SessionEnder::SessionEnder(const TestDatabase &db, DataModule &session)
{
    // The session has to ask for its own connection number: the same query on m_admin would return
    // the administrator's.
    fb::Query id(session.database, session.browseTransaction);
    id.setSql(QStringLiteral("select current_connection from rdb$database"));
    id.open();
    const qint64 attachment = id.field(0).toInt64();
    db.connect(m_admin);
    m_delete.setSql(QStringLiteral("delete from mon$attachments where mon$attachment_id = %1").arg(attachment));
}

bool SessionEnder::endSession()
{
    return m_admin.executeAndCommit(m_delete);
}

} // namespace testsupport
