#include "support/testdb.h"

#include "db/connection.h"
#include "db/schema.h"

#include <QUuid>

namespace testsupport {

bool serverAvailable() { return !qEnvironmentVariableIsEmpty("KRIOTRAKR_TEST_SERVER"); }

QString serverPassword() { return qEnvironmentVariable("KRIOTRAKR_TEST_SERVER_PASSWORD"); }

TestDatabase::TestDatabase(Engine engine, Content content) : m_engine(engine)
{
    const QString name = QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb");
    if (engine == Engine::Server)
        m_connection = qEnvironmentVariable("KRIOTRAKR_TEST_SERVER") + QLatin1Char(':') +
                       qEnvironmentVariable("KRIOTRAKR_TEST_SERVER_DATA") + QLatin1Char('/') + name;
    else
        m_connection = m_dir.filePath(name);
    fb::Database db;
    db.params.password = engine == Engine::Server ? serverPassword() : QString();
    if (content == Empty) {
        db.databaseName = m_connection;
        db.params.embedded = engine == Engine::Embedded;
        db.create();
        db.close();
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
        db.params.password = m_engine == Engine::Server ? serverPassword() : QString();
        connection::open(db, m_connection);
        db.drop();
    } catch (const std::exception &e) {
        ADD_FAILURE() << "could not drop the test database: " << e.what();
    }
}

void TestDatabase::connect(DataModule &dm) const
{
    dm.setCredentials(QStringLiteral("SYSDBA"), m_engine == Engine::Server ? serverPassword() : QString());
    dm.connect(m_connection);
}

void TestDatabase::exec(const QStringList &statements) const
{
    fb::Database db;
    db.params.password = m_engine == Engine::Server ? serverPassword() : QString();
    connection::open(db, m_connection);
    fb::Transaction tr(db);
    fb::Query q(db, tr);
    for (const QString &sql : statements) {
        q.setSql(sql);
        q.execute();
        tr.commit();
    }
}

} // namespace testsupport
