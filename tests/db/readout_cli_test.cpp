// kriotrakr-cli readout against a folder standing in for the recorder drive.
#include "support/recorderdrive.h"
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <memory>

using testsupport::RecorderDrive;
using testsupport::runCli;
using testsupport::TestDatabase;

namespace {

// Each case gets an upgraded database and a temporary data folder of its own, both passed to the
// command-line tool by readout(). The cases judge a run by its exit status, its two output streams
// and whether the dump file is there, and never query the database themselves.
class CliReadout : public testsupport::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so without this check
        // the database would still be created for an engine that is to be skipped.
        if (!IsSkipped())
            db = std::make_unique<TestDatabase>(GetParam(), TestDatabase::Upgraded);
    }

    // The extra arguments follow the readout command, so they reach it as its own options or
    // operands. The password travels in the environment, not on the command line.
    testsupport::CliResult readout(const QStringList &extra = {})
    {
        return runCli(QStringList{QStringLiteral("--data-dir"), data.path(), QStringLiteral("--database"),
                                  db->connectionString(), QStringLiteral("readout")} + extra,
                      {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
    }
    QString dump() const { return data.filePath(QStringLiteral("dump0.bin")); }

    std::unique_ptr<TestDatabase> db;
    QTemporaryDir data;
};

TEST_P(CliReadout, CopiesTheImageToDumpAndImportsItOnce)
{
    const QByteArray image = RecorderDrive::simulated(4242);
    // Lives to the end of the case, so all three runs read the same image.
    RecorderDrive drive(image);

    const auto unregistered = readout();
    // Without --register an unknown recorder ends the run with status 3, and the message has to
    // name its number.
    EXPECT_EQ(unregistered.status, 3) << unregistered.err.constData();
    EXPECT_TRUE(unregistered.err.contains("4242")) << unregistered.err.constData();
    EXPECT_EQ(testsupport::readFile(dump()), image);  // the copy stays for the next attempt

    const auto first = readout({QStringLiteral("--register")});
    ASSERT_EQ(first.status, 0) << first.err.constData();
    // Anchored at the start and at the final line break, so a further line of text in the output
    // fails the match. The groups are the path, the samples stored, the samples skipped, the
    // deliveries opened and the ends set.
    const QRegularExpression summary(QStringLiteral("^(.*): recorder 4242: (\\d+) samples stored, (\\d+) skipped, "
                                                    "(\\d+) deliveries opened, (\\d+) ends set\\n$"));
    const QRegularExpressionMatch m1 = summary.match(QString::fromUtf8(first.out));
    ASSERT_TRUE(m1.hasMatch()) << first.out.constData();
    EXPECT_EQ(m1.captured(1), dump());
    const int stored = m1.captured(2).toInt();
    EXPECT_GT(stored, 500);
    EXPECT_GT(m1.captured(4).toInt(), 0);

    // No --register this time: the first run has already entered the recorder. Each sample stored
    // then must now count as skipped, and no delivery may open.
    const auto second = readout();
    ASSERT_EQ(second.status, 0) << second.err.constData();
    const QRegularExpressionMatch m2 = summary.match(QString::fromUtf8(second.out));
    ASSERT_TRUE(m2.hasMatch()) << second.out.constData();
    EXPECT_EQ(m2.captured(2).toInt(), 0);
    EXPECT_EQ(m2.captured(3).toInt(), stored);
    EXPECT_EQ(m2.captured(4).toInt(), 0);
}

TEST_P(CliReadout, WithoutARecorderDriveOrImage)
{
    RecorderDrive::pullOut();
    const auto none = readout();
    EXPECT_EQ(none.status, 4);
    EXPECT_EQ(none.err, QStringLiteral("Подключите регистратор KRIOTRAK к порту USB\n").toUtf8());
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_FALSE(QFile::exists(dump()));

    // Unlike a missing drive, this is no error: status 0, no output and no dump file.
    RecorderDrive empty;  // a recorder drive holding no image
    const auto nothing = readout();
    EXPECT_EQ(nothing.status, 0) << nothing.err.constData();
    EXPECT_TRUE(nothing.out.isEmpty()) << nothing.out.constData();
    EXPECT_FALSE(QFile::exists(dump()));

    // An operand that readout does not take is a usage error, with a status different from those
    // above.
    const auto usage = readout({QStringLiteral("image.bin")});
    EXPECT_EQ(usage.status, 2);
}

INSTANTIATE_ON_EACH_ENGINE(CliReadout);

} // namespace
