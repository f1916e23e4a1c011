#pragma once
// Fresh databases for tests, on the embedded engine or on the test server that
// scripts/test-server.sh started (its variables KRIOTRAKR_TEST_SERVER,
// KRIOTRAKR_TEST_SERVER_DATA and KRIOTRAKR_TEST_SERVER_PASSWORD).
#include "db/datamodule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace testsupport {

enum class Engine { Embedded, Server };

inline std::string engineName(const testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Embedded ? "Embedded" : "Server";
}

bool serverAvailable();
QString serverPassword();
// The password a database of the engine wants ("" for the embedded engine).
QString passwordFor(Engine engine);

// A database made for one test and dropped after it.
class TestDatabase {
public:
    // Empty: no table; BaseTables: the three base tables only; Upgraded: then upgradeSchema too.
    enum Content { Empty, BaseTables, Upgraded };
    TestDatabase(Engine engine, Content content = Upgraded);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    Engine engine() const { return m_engine; }
    // The connection string that reaches it (a plain path or "localhost:path").
    const QString &connectionString() const { return m_connection; }
    // A local folder for other files of the test.
    QString folder() const { return m_dir.path(); }
    // Connects a data module to it.
    void connect(DataModule &dm) const;
    // Opens a connection of the caller's own to it.
    void open(fb::Database &db) const;
    // Runs statements, each committed, on a connection of its own.
    void exec(const QStringList &statements) const;
    // The number of rows a query returns, on a connection of its own.
    int countRows(const QString &sql) const;

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connection;
};

// Ends a data module's session from a connection of its own, as an
// administrator ending a user's session does (a delete from MON$ATTACHMENTS).
class SessionEnder {
public:
    SessionEnder(const TestDatabase &db, DataModule &session);
    // True when the server took the delete.
    bool endSession();

private:
    DataModule m_admin;
    fb::Query m_delete{m_admin.database, m_admin.editTransaction};
};

// Skips the running test when the engine is the server and none runs.
#define SKIP_WITHOUT_SERVER(engine)                                                        \
    do {                                                                                   \
        if ((engine) == testsupport::Engine::Server && !testsupport::serverAvailable())     \
            GTEST_SKIP() << "no test server (scripts/test-server.sh start sets it up)";     \
    } while (0)

// A test run once on each engine; its server case is skipped when no test server runs.
// A fixture that overrides SetUp calls this one first and stops when IsSkipped().
class EngineTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override { SKIP_WITHOUT_SERVER(GetParam()); }
};

// An engine test on a fresh upgraded database of its own, with a data module
// connected to it: one of the test's own, or the one given (the program's, for
// window tests). The connection is closed and the database dropped after the test.
class DatabaseTest : public EngineTest {
protected:
    explicit DatabaseTest(DataModule *module = nullptr);
    ~DatabaseTest() override;
    void SetUp() override;
    void TearDown() override;

private:
    std::unique_ptr<DataModule> m_ownModule;

protected:
    DataModule &dm;
    std::unique_ptr<TestDatabase> db;
};

// Instantiates an engine test suite for the embedded engine and the server.
#define INSTANTIATE_ON_EACH_ENGINE(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                               \
                             testing::Values(testsupport::Engine::Embedded, testsupport::Engine::Server), \
                             testsupport::engineName)

} // namespace testsupport
