// The command-line tool when the database server ends in the middle of a long
// command: a message saying so and exit status 1, no file written, and no crash
// of the client library at the program's end. Each case starts a private server
// of its own (scripts/test-server.sh), stops the tool while it reads, kills that
// server (by the process id its start recorded), and lets the tool go on.
#include "db/connection.h"
#include "db/datamodule.h"
#include "db/schema.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

const QString kScript = QStringLiteral(KRIOTRAKR_TEST_SERVER_SCRIPT);

// A Firebird server of the test's own, stopped (and its folders removed) at the end.
class PrivateServer {
public:
    PrivateServer()
    {
        QProcess start;
        start.start(QStringLiteral("bash"), {kScript, QStringLiteral("start"), m_state.path()});
        start.waitForFinished(-1);
        m_startStatus = start.exitCode();
        m_startOutput = start.readAllStandardError();
        if (m_startStatus != 0)
            return;
        const QSettings env(m_state.filePath(QStringLiteral("server.env")), QSettings::IniFormat);
        m_server = env.value(QStringLiteral("KRIOTRAKR_TEST_SERVER")).toString();
        m_data = env.value(QStringLiteral("KRIOTRAKR_TEST_SERVER_DATA")).toString();
        m_password = env.value(QStringLiteral("KRIOTRAKR_TEST_SERVER_PASSWORD")).toString();
        m_pid = testsupport::readFile(m_state.filePath(QStringLiteral("server.pid"))).trimmed().toLongLong();
    }
    ~PrivateServer()
    {
        QProcess stop;
        stop.start(QStringLiteral("bash"), {kScript, QStringLiteral("stop"), m_state.path()});
        stop.waitForFinished(-1);
    }

    // 0 when it runs; 3 when no server is installed; else the start failed.
    int startStatus() const { return m_startStatus; }
    const QByteArray &startOutput() const { return m_startOutput; }
    QString connectionString(const QString &name) const { return m_server + QLatin1Char(':') + m_data + '/' + name; }
    const QString &password() const { return m_password; }

    // Kills the server this test started, and waits until it is gone.
    void kill() const
    {
        const QString proc = QStringLiteral("/proc/%1").arg(m_pid);
        ASSERT_EQ(QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget(), QStringLiteral("/usr/sbin/firebird"));
        ASSERT_EQ(::kill(pid_t(m_pid), SIGKILL), 0);
        // Gone, or a zombie waiting for the process that adopted it.
        while (QFileInfo::exists(proc) && !testsupport::readFile(proc + QStringLiteral("/stat")).contains(") Z "))
            QThread::msleep(10);
    }

private:
    QTemporaryDir m_state;
    int m_startStatus = -1;
    QByteArray m_startOutput;
    QString m_server, m_data, m_password;
    qint64 m_pid = 0;
};

// A database on the server with one delivery of `days` days of one-minute samples.
void makeDelivery(const PrivateServer &server, const QString &connection, int days)
{
    fb::Database db;
    db.params.password = server.password();
    connection::create(db, connection);
    db.close();
    DataModule dm;
    dm.setCredentials(QStringLiteral("SYSDBA"), server.password());
    dm.connect(connection);
    upgradeSchema(dm);
    fb::Query q(dm.database, dm.editTransaction);
    q.setNamedParams(false);  // the block's own :t and :i
    for (const QString &sql : {
             QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, NAZWAK1) values (7, 'Truck', 'K1')"),
             QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK) "
                            "values (1, 7, '2024-01-01 00:00:00', dateadd(%1 day to timestamp '2024-01-01 00:00:00'), 1)")
                 .arg(days),
             QStringLiteral("execute block as declare t timestamp = '2024-01-01 00:00:00'; declare i integer = 0; "
                            "begin while (i < %1) do begin "
                            "insert into POZYCJE (ID_REJ, DATA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI) "
                            "values (7, :t, mod(:i, 100) / 10.0, -5, -100, -100, 0, 0, 0, 0, 0); "
                            "t = dateadd(minute, 1, t); i = i + 1; end end")
                 .arg(days * 1440),
         }) {
        q.setSql(sql);
        q.execute();
    }
    dm.editTransaction.commit();
}

// Waits until the process reads the samples on the server. Any active statement
// would not do: a short read before them (the delivery, the recorder) may be
// caught, and the report then opens a second connection before it reads the
// samples; a server killed during that handshake is not the case tested here.
bool waitUntilReading(const PrivateServer &server, const QString &connection, QProcess &tool)
{
    DataModule admin;
    admin.setCredentials(QStringLiteral("SYSDBA"), server.password());
    admin.connect(connection);
    fb::Query q(admin.database, admin.browseTransaction);
    q.setSql(QStringLiteral("select count(*) from MON$STATEMENTS s join MON$ATTACHMENTS a on a.MON$ATTACHMENT_ID = "
                            "s.MON$ATTACHMENT_ID where a.MON$REMOTE_PID = :PID and s.MON$STATE > 0 "
                            "and s.MON$SQL_TEXT containing 'from POZYCJE'"));
    q.param(u"PID").setInt(tool.processId());
    for (;;) {
        q.open();
        const bool reading = q.field(0).toInt() > 0;
        admin.browseTransaction.commit();  // the next look takes a new snapshot
        if (reading)
            return true;
        if (tool.waitForFinished(5))
            return false;
    }
}

TEST(LostServer, EveryLongCommandEndsWithAMessageAndStatusOne)
{
    struct Case {
        QStringList args;
        const char *output;  // the file the command writes, none for the summary; none is left
    } const cases[] = {
        {{QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1")}, nullptr},
        {{QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png")}, "c.png"},
        {{QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--pdf")}, "r.pdf"},
        {{QStringLiteral("export"), QStringLiteral("1")}, "e.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.first().toStdString());
        PrivateServer server;
        if (server.startStatus() == 3)
            GTEST_SKIP() << "no Firebird server installed";
        ASSERT_EQ(server.startStatus(), 0) << server.startOutput().constData();
        const QString connection = server.connectionString(QStringLiteral("lost.fdb"));
        makeDelivery(server, connection, 60);

        QTemporaryDir dir;
        const QString output = c.output ? dir.filePath(QString::fromLatin1(c.output)) : QString();
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KRIOTRAKR_PASSWORD"), server.password());
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(KRIOTRAKR_CLI), QStringList{QStringLiteral("--database"), connection} + c.args +
                                                      (c.output ? QStringList{output} : QStringList()));
        ASSERT_TRUE(waitUntilReading(server, connection, tool)) << "the command ended before it read";
        ASSERT_EQ(::kill(pid_t(tool.processId()), SIGSTOP), 0);
        server.kill();
        ASSERT_EQ(::kill(pid_t(tool.processId()), SIGCONT), 0);
        tool.waitForFinished(-1);

        const QByteArray err = tool.readAllStandardError();
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << err.constData();
        EXPECT_EQ(tool.exitCode(), 1) << err.constData();
        EXPECT_TRUE(err.contains(c.args.first().toUtf8() + " stopped: the database connection was lost ("))
            << err.constData();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }
}

} // namespace
