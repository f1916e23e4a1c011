// Imports and registrations of one recorder by several programs at once, and
// the messages of imports and start-ups that cannot go on.
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "db/settings.h"
#include "import/import.h"
#include "import/registration.h"
#include "recorder/memoryimage.h"
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <algorithm>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

using testing::HasSubstr;
using testsupport::Engine;
using testsupport::runCli;
using testsupport::TestDatabase;

QStringList serverEnv()
{
    return {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()};
}

// Runs the command-line tool several times at once; their exit statuses.
std::vector<int> runCliTogether(const std::vector<QStringList> &runs)
{
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KRIOTRAKR_PASSWORD"), testsupport::serverPassword());
    for (const QStringList &args : runs) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessEnvironment(env);
        processes.back()->start(QStringLiteral(KRIOTRAKR_CLI), args);
    }
    std::vector<int> statuses;
    for (auto &p : processes) {
        p->waitForFinished(600000);
        if (p->exitCode() != 0)
            ADD_FAILURE() << p->readAllStandardError().toStdString();
        statuses.push_back(p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1);
    }
    return statuses;
}

struct StoredDelivery {
    int recorder;
    QDateTime start;
    QDateTime end;
    int number;
    auto key() const { return std::tuple(recorder, start.toSecsSinceEpoch(), end.isValid() ? end.toSecsSinceEpoch() : -1, number); }
    bool operator==(const StoredDelivery &o) const { return key() == o.key(); }
    bool operator<(const StoredDelivery &o) const { return key() < o.key(); }
};

// What a database holds: its deliveries without their identifiers (which depend
// on how imports interleaved), the identifiers, and a digest of the samples.
struct Content {
    std::vector<StoredDelivery> deliveries;
    std::vector<int> ids;
    QString samples;
};

Content contentOf(const TestDatabase &db)
{
    DataModule dm;
    db.connect(dm);
    Content c;
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK from DOSTAWY"));
    for (q.open(); !q.eof(); q.next()) {
        c.ids.push_back(q.field(0).toInt());
        c.deliveries.push_back({q.field(1).toInt(), q.field(2).toDateTime(), q.field(3).toDateTime(), q.field(4).toInt()});
    }
    std::sort(c.deliveries.begin(), c.deliveries.end());
    std::sort(c.ids.begin(), c.ids.end());
    q.setSql(QStringLiteral("select count(*), sum(datediff(second from timestamp '2000-01-01 00:00:00' to DATA)), "
                            "sum(P1 + 2 * P2 + 3 * P3 + 4 * P4 + TEMP_OTOCZENIA), sum(DRZWI + ALARMY + TYP_REKORDU) "
                            "from POZYCJE"));
    q.open();
    for (int i = 0; i < 4; ++i)
        c.samples += q.field(i).toString() + QLatin1Char(' ');
    return c;
}

void expectSameContent(const Content &result, const Content &reference)
{
    EXPECT_EQ(result.samples, reference.samples);
    EXPECT_TRUE(result.deliveries == reference.deliveries)
        << result.deliveries.size() << " deliveries stored, " << reference.deliveries.size() << " expected";
    std::vector<int> oneToN(result.ids.size());
    std::iota(oneToN.begin(), oneToN.end(), 1);
    EXPECT_EQ(result.ids, oneToN);  // unique, and the largest plus one each time
}

class ConcurrentImport : public testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_SERVER(Engine::Server);
        // A read-out of a recorder's whole memory, and two earlier, overlapping
        // read-outs of it: the first up to a delivery start two thirds in, the
        // second from a delivery start one third in.
        whole = path(QStringLiteral("whole.bin"));
        ASSERT_EQ(runCli({QStringLiteral("simulate"), whole, QStringLiteral("--serial"), QStringLiteral("3131"),
                          QStringLiteral("--days"), QStringLiteral("300"), QStringLiteral("--interval-s"),
                          QStringLiteral("600")})
                      .status,
                  0);
        const QByteArray bytes = testsupport::readFile(whole);
        const MemoryImage image(bytes);
        const qint64 n = image.recordCount();
        auto startAfter = [&](qint64 from) {
            for (qint64 i = from; i < n; ++i)
                if (image.record(i).kind() == RecordKind::DeliveryStart)
                    return i;
            return n;
        };
        const qint64 firstEnd = startAfter(2 * n / 3);
        const qint64 secondBegin = startAfter(n / 3);
        ASSERT_LT(secondBegin, firstEnd);
        const qint64 area = image.recordsStart();
        QByteArray first = bytes;
        first.replace(area + firstEnd * RecordSize, (n - firstEnd) * RecordSize, QByteArray((n - firstEnd) * RecordSize, '\xFF'));
        QByteArray second = bytes;
        second.replace(area, n * RecordSize,
                       bytes.mid(area + secondBegin * RecordSize, (n - secondBegin) * RecordSize) +
                           QByteArray(secondBegin * RecordSize, '\xFF'));
        earlier = path(QStringLiteral("earlier.bin"));
        later = path(QStringLiteral("later.bin"));
        testsupport::writeFile(earlier, first);
        testsupport::writeFile(later, second);

        TestDatabase reference(Engine::Server);
        ASSERT_EQ(runCli({QStringLiteral("--database"), reference.connectionString(), QStringLiteral("import"),
                          QStringLiteral("--register"), whole},
                         serverEnv())
                      .status,
                  0);
        expected = contentOf(reference);
        ASSERT_GT(expected.deliveries.size(), 20u);
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // Imports the images at once, each by a program of its own, several times
    // over; each time the database ends as one import of the whole memory.
    void importTogether(const QStringList &images)
    {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE(run);
            TestDatabase db(Engine::Server);
            std::vector<QStringList> runs;
            for (const QString &image : images)
                runs.push_back({QStringLiteral("--database"), db.connectionString(), QStringLiteral("import"),
                                QStringLiteral("--register"), image});
            EXPECT_THAT(runCliTogether(runs), testing::Each(0));
            expectSameContent(contentOf(db), expected);
        }
    }

    QTemporaryDir dir;
    QString whole, earlier, later;
    Content expected;
};

TEST_F(ConcurrentImport, TheSameImageTwiceAtOnceStoresEachDeliveryOnce)
{
    importTogether({whole, whole});
}

TEST_F(ConcurrentImport, OverlappingReadOutsAtOnceEndAsTheWholeMemory)
{
    importTogether({earlier, later, whole});
}

// Two programs registering the same new recorder at once: the one whose insert
// is refused because the row exists now goes on as registered.
TEST(ConcurrentRegistration, ARefusedRegistrationOfAnExistingRecorderGoesOn)
{
    SKIP_WITHOUT_SERVER(Engine::Server);
    QTemporaryDir dir;
    const QString image = QDir(dir.path()).filePath(QStringLiteral("r.bin"));
    ASSERT_EQ(runCli({QStringLiteral("simulate"), image, QStringLiteral("--days"), QStringLiteral("2")}).status, 0);
    for (int run = 0; run < 4; ++run) {
        TestDatabase db(Engine::Server);
        std::vector<QStringList> runs(4, {QStringLiteral("--database"), db.connectionString(), QStringLiteral("import"),
                                          QStringLiteral("--register"), image});
        EXPECT_THAT(runCliTogether(runs), testing::Each(0));
    }
    // The rule itself, on one connection: a registration of a registered recorder.
    TestDatabase db(Engine::Embedded);
    DataModule dm;
    db.connect(dm);
    const MemoryImage img(testsupport::readFile(image));
    const int serial = int(img.header().serialNumber());
    EXPECT_TRUE(registerFromHeader(dm, serial, img.header()));
    EXPECT_TRUE(registerFromHeader(dm, serial, img.header()));
}

class BadInput : public testsupport::EngineTest {};

// An erased recorder's image (a header of all 0x00 or all 0xFF) is refused
// before anything is stored, by the import and by the command-line tool.
TEST_P(BadInput, ABlankHeaderIsRefusedAndNothingIsStored)
{
    TestDatabase db(GetParam());
    QTemporaryDir dir;
    for (const char fill : {'\0', '\xFF'}) {
        SCOPED_TRACE(int(quint8(fill)));
        QByteArray bytes(65536, '\xFF');
        bytes.replace(0, 512, QByteArray(512, fill));
        // A sample record that would otherwise be stored.
        Record r;
        r.recordType = SampleRecord;
        r.rawTime = 1700000000;
        encodeRecord(r, bytes.data() + 4096);
        const QString path = QDir(dir.path()).filePath(QStringLiteral("blank.bin"));
        testsupport::writeFile(path, bytes);

        {
            DataModule dm;
            db.connect(dm);
            ImportCallbacks cb;
            bool asked = false;
            cb.registerRecorder = [&](int, const HeaderBlock &) { return asked = true; };
            EXPECT_THAT(testsupport::errorText([&] { importImage(dm, path, cb); }).toStdString(),
                        HasSubstr("header is blank"));
            EXPECT_FALSE(asked);
        }  // closed: the embedded engine lets one program at a time open the file

        const auto cli = runCli({QStringLiteral("--database"), db.connectionString(), QStringLiteral("import"),
                                 QStringLiteral("--register"), path},
                                serverEnv());
        EXPECT_EQ(cli.status, 1);
        EXPECT_THAT(cli.err.toStdString(), HasSubstr("header is blank"));
        for (const char *table : {"REJESTRATORY", "DOSTAWY", "POZYCJE"})
            EXPECT_EQ(db.countRows(QStringLiteral("select * from ") + QLatin1String(table)), 0) << table;
    }
}

INSTANTIATE_ON_EACH_ENGINE(BadInput);

// A connection cut by the server in the middle of an import: the message names
// the image and says that importing it again completes the work.
TEST(ImportMessages, ALostConnectionSaysWhatIsKeptAndHowToComplete)
{
    SKIP_WITHOUT_SERVER(Engine::Server);
    TestDatabase db(Engine::Server);
    QTemporaryDir dir;
    const QString image = QDir(dir.path()).filePath(QStringLiteral("cut.bin"));
    ASSERT_EQ(runCli({QStringLiteral("simulate"), image, QStringLiteral("--days"), QStringLiteral("300"),
                      QStringLiteral("--interval-s"), QStringLiteral("600")})
                  .status,
              0);
    DataModule dm;
    db.connect(dm);
    testsupport::SessionEnder admin(db, dm);
    ImportCallbacks cb;
    cb.registerRecorder = [&](int serial, const HeaderBlock &header) { return registerFromHeader(dm, serial, header); };
    int records = 0;
    cb.cancelRequested = [&] {
        if (++records == 20000) {  // in the second batch, after a commit
            EXPECT_TRUE(admin.endSession());
        }
        return false;
    };
    const std::optional<fb::DbError> e = testsupport::errorFrom<fb::DbError>([&] { importImage(dm, image, cb); });
    ASSERT_TRUE(e);
    EXPECT_THAT(e->text().toStdString(), HasSubstr(QDir::toNativeSeparators(image).toStdString()));
    EXPECT_THAT(e->text().toStdString(), HasSubstr("importing the same image again completes it"));
    EXPECT_TRUE(e->isNetworkError());
}

// A database file that another program's embedded engine holds open.
TEST(StartMessages, ADatabaseOpenElsewhereIsNamed)
{
    TestDatabase db(Engine::Embedded);
    QProcess holder;  // isql keeps the file open while its input stays open
    holder.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), db.connectionString()});
    ASSERT_TRUE(holder.waitForStarted());
    holder.write("select 1 from rdb$database;\n");
    bool heldOpen = false;
    for (int i = 0; i < 200 && !heldOpen; ++i) {  // until isql has answered
        holder.waitForReadyRead(100);
        heldOpen = holder.readAllStandardOutput().contains('1');
    }
    ASSERT_TRUE(heldOpen);
    const auto r = runCli({QStringLiteral("--database"), db.connectionString(), QStringLiteral("upgrade")});
    holder.closeWriteChannel();
    holder.waitForFinished();
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Another program has the database " + db.connectionString().toStdString() + " open"));
}

TEST(StartMessages, ADatabaseThatCannotBeCreatedSaysWhy)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("no-such-folder/x.fdb"));
    const auto r = runCli({QStringLiteral("--database"), missing, QStringLiteral("init-db")});
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err.toStdString(), HasSubstr("Cannot create the database " + missing.toStdString()));
    EXPECT_THAT(r.err.toStdString(), HasSubstr("does not exist"));
    EXPECT_THAT(r.err.toStdString(), testing::Not(HasSubstr("cannot open")));
}

// A settings file saved by an editor as UTF-8 with its byte-order mark keeps its
// network mode.
TEST(Settings, AUtf8ByteOrderMarkIsAccepted)
{
    QTemporaryDir dir;
    testsupport::writeFile(QDir(dir.path()).filePath(QStringLiteral("kriotrakR.ini")),
                           "\xEF\xBB\xBF[Parametry]\r\nTrybPracy=2\r\nNazwaSerwera=serwer:d:\\dane\\baza.gdb\r\n");
    const ProgramSettings s = readSettings(dir.path() + QLatin1Char('/'));
    EXPECT_EQ(s.workMode, 2);
    EXPECT_EQ(s.serverName, QStringLiteral("serwer:d:\\dane\\baza.gdb"));
}

TEST(CommandLine, EveryCommandAnswersHelp)
{
    const auto all = runCli({QStringLiteral("--help")});
    EXPECT_EQ(all.status, 0);
    for (const char *command : {"init-db", "upgrade", "import", "readout", "header", "config", "simulate"}) {
        SCOPED_TRACE(command);
        EXPECT_THAT(all.out.toStdString(), HasSubstr(std::string("  ") + command));
        const auto r = runCli({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(r.status, 0);
        EXPECT_THAT(r.out.toStdString(), HasSubstr(std::string("  ") + command));
        EXPECT_TRUE(r.err.isEmpty());
    }
}

} // namespace
