#pragma once
// Fresh databases for tests, on the embedded engine or on the test server that
// scripts/test-server.sh started (its variables KRIOTRAKR_TEST_SERVER,
// KRIOTRAKR_TEST_SERVER_DATA and KRIOTRAKR_TEST_SERVER_PASSWORD).
#include "db/datamodule.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace testsupport {

enum class Engine { Embedded, Server };

inline std::string engineName(const testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Embedded ? "Embedded" : "Server";
}

bool serverAvailable();
QString serverPassword();

// A database made for one test and dropped after it.
class TestDatabase {
public:
    // withBaseTables: the three base tables only; upgraded: then upgradeSchema too.
    enum Content { Empty, BaseTables, Upgraded };
    TestDatabase(Engine engine, Content content = Upgraded);
    ~TestDatabase();

    // The connection string that reaches it (a plain path or "localhost:path").
    const QString &connectionString() const { return m_connection; }
    // A local folder for other files of the test.
    QString folder() const { return m_dir.path(); }
    // Connects a data module to it.
    void connect(DataModule &dm) const;
    // Runs statements in their own transaction on a connection of its own.
    void exec(const QStringList &statements) const;

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_connection;
};

// Skips the running test when the engine is the server and none runs.
#define SKIP_WITHOUT_SERVER(engine)                                                        \
    do {                                                                                   \
        if ((engine) == testsupport::Engine::Server && !testsupport::serverAvailable())     \
            GTEST_SKIP() << "no test server (scripts/test-server.sh start sets it up)";     \
    } while (0)

} // namespace testsupport
