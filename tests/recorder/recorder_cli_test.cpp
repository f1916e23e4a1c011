/*
 * Runs the command line tool's header, config and simulate commands and checks exit status, output
 * and the files left behind. Status 0 means success, 1 that an image or a field value was refused,
 * and 2 that the command line itself was wrong. The header and config tests start from a handmade
 * image; config output is also compared with what settingsFromHeader and buildConfigBlock produce,
 * so the tool and the library cannot drift apart.
 */
#include "recorder/configblock.h"
#include "recorder/memoryimage.h"
#include "recorder/recordertext.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::runCli;
using testsupport::writeFile;

namespace {

// The width counts encoded bytes, not characters. leftJustified pads but does not cut, so a longer
// text would run into the next field; callers keep within the width.
QByteArray text(const QString &s, int width)
{
    return encodeRecorderText(s).leftJustified(width, ' ');
}

// An image of a recorder as it might come off the drive, built byte by byte.
QByteArray fixtureImage()
{
    // Room for the header area, two records and a five-byte tail too short for a third.
    QByteArray b(4096 + 2 * 32 + 5, '\0');
    // Overwrites in place, so the image keeps its size and later offsets stay right.
    const auto put = [&](int offset, const QByteArray &bytes) { b.replace(offset, bytes.size(), bytes); };
    put(2, "\x0F");
    // Four little-endian words: 1, 0, 256 and 0. The third has its bit in the high byte, so a
    // reader of single bytes would miss it.
    put(12, QByteArray("\x01\x00\x00\x00\x00\x01\x00\x00", 8));
    put(60, text(QStringLiteral("Холод 1"), 32));
    // Text behind a NUL: the header command prints "ABC", while the config command must carry the
    // rest along.
    put(92, QByteArray("ABC\0garbage", 11) + QByteArray(21, ' '));
    put(124, QByteArray(32, ' '));
    // The third enable byte is 2, which is printed as it is but sent out as 0 by config.
    put(188, QByteArray("\x01\x00\x02\x01", 4));
    // Tenths as signed words: 253, 250, -45 and -32768. With the minima that follow, both ends of
    // the 16-bit range are printed.
    put(192, QByteArray("\xFD\x00\xFA\x00\xD3\xFF\x00\x80", 8));
    put(200, QByteArray("\xFF\x7F\x00\x00\x01\x00\xFF\xFF", 8));
    put(211, "\x01");
    // The top byte, 0x7F, lies outside the serial number 12345 and has to survive a config run.
    put(212, QByteArray("\x39\x30\x00\x7F", 4));
    put(216, text(QStringLiteral("Камера 1"), 16) + text("Probe 2", 16) + text("", 16) + text("Air", 16));
    put(280, text(QStringLiteral("Двери"), 16) + text("Side", 16) + QByteArray(32, ' '));
    put(356, QByteArray("\x00\x01\x0A\xFF", 4));
    put(360, QByteArray("\x05\x06\x07\x08", 4));
    // Signed bytes in tenths: -100, 100, -5 and 0 print as -10, 10, -0.5 and 0.
    put(364, QByteArray("\x9C\x64\xFB\x00", 4));
    put(368, QByteArray("\x14\xEC\x05\x00", 4));
    put(372, QByteArray("\x1E\x00\x00\x00", 4));
    put(376, QByteArray("\x01\x00\x00\x00", 4));
    put(484, QByteArray("\x00\x01\x00\x00", 4));
    put(488, QByteArray("\x46\x00\x00\x00\x00\x00\x00\x00", 8));
    put(496, QByteArray("\x19\x00\x00\x00\x00\x00\xF6\xFF", 8));
    put(510, "\x37\x4B");
    return b;
}

// The exact expected output, compared as a whole: one line for each of the 68 table fields in
// table order, with blank texts keeping their name and "=", and a newline at the end.
const char *const FixtureHeaderText = R"(RecordInterval=15
DoorFitted1=1
DoorFitted2=0
DoorFitted3=256
DoorFitted4=0
HeaderLine1=Холод 1
HeaderLine2=ABC
FooterLine1=
FooterLine2=
AlarmEnabled1=1
AlarmEnabled2=0
AlarmEnabled3=2
AlarmEnabled4=1
AlarmMax1=25.3
AlarmMax2=25
AlarmMax3=-4.5
AlarmMax4=-3276.8
AlarmMin1=3276.7
AlarmMin2=0
AlarmMin3=0.1
AlarmMin4=-0.1
ModelFlag=1
SerialNumber=12345
ProbeName1=Камера 1
ProbeName2=Probe 2
ProbeName3=
ProbeName4=Air
DoorName1=Двери
DoorName2=Side
DoorName3=
DoorName4=
AlarmDelay1=0
AlarmDelay2=1
AlarmDelay3=10
AlarmDelay4=255
PreAlarmDelay1=5
PreAlarmDelay2=6
PreAlarmDelay3=7
PreAlarmDelay4=8
ExtraAlarmMaxShift1=-10
ExtraAlarmMaxShift2=10
ExtraAlarmMaxShift3=-0.5
ExtraAlarmMaxShift4=0
ExtraAlarmMinShift1=2
ExtraAlarmMinShift2=-2
ExtraAlarmMinShift3=0.5
ExtraAlarmMinShift4=0
ExtraAlarmDelay1=30
ExtraAlarmDelay2=0
ExtraAlarmDelay3=0
ExtraAlarmDelay4=0
ExtraAlarmEnabled1=1
ExtraAlarmEnabled2=0
ExtraAlarmEnabled3=0
ExtraAlarmEnabled4=0
PreAlarmEnabled1=0
PreAlarmEnabled2=1
PreAlarmEnabled3=0
PreAlarmEnabled4=0
PreAlarmMax1=7
PreAlarmMax2=0
PreAlarmMax3=0
PreAlarmMax4=0
PreAlarmMin1=2.5
PreAlarmMin2=0
PreAlarmMin3=0
PreAlarmMin4=-1
Checksum=19255
)";

// Each test gets its own object, hence a fresh folder and a fresh image.
class RecorderCli : public ::testing::Test {
protected:
    void SetUp() override { writeFile(image, fixtureImage()); }
    // Must stay ahead of the two paths: members are initialised in declaration order and both
    // paths are built from this folder.
    QTemporaryDir dir;
    const QString image = dir.filePath("dump0.bin");
    // Not created by SetUp, so its existence shows that config has written something.
    const QString out = dir.filePath("config11.bin");
};

TEST_F(RecorderCli, HeaderPrintsEveryFieldInOrder)
{
    const auto r = runCli({"header", image});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out), QString::fromUtf8(FixtureHeaderText));
}

TEST_F(RecorderCli, HeaderRefusesWhatIsNoImage)
{
    writeFile(dir.filePath("short.bin"), QByteArray(511, '\0'));
    auto r = runCli({"header", dir.filePath("short.bin")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("not a recorder image")) << r.err.constData();
    // Nothing may reach standard output on failure, so a script never picks up half a header.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(runCli({"header", dir.filePath("missing.bin")}).status, 1);
    EXPECT_EQ(runCli({"header"}).status, 2);
    EXPECT_EQ(runCli({"header", image, image}).status, 2);
}

TEST_F(RecorderCli, ConfigSetsTheNamedFields)
{
    const auto r = runCli({"config", image, out, "AlarmMax1=-18.25", QStringLiteral("HeaderLine2=Рейс №5"),
                           "AlarmEnabled2=1", "ExtraAlarmMinShift4=-10"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QByteArray block = readFile(out);
    // The output is the header block alone, without the image's records.
    ASSERT_EQ(block.size(), 512);
    // -18.25 degrees is -182.5 tenths, and the half is dropped: 0xFF4A, not -183.
    EXPECT_EQ(block.mid(192, 2), QByteArray("\x4A\xFF", 2)); // -182
    // A named text replaces the whole 32-byte field, including what stood behind the NUL.
    EXPECT_EQ(block.mid(92, 32), text(QStringLiteral("Рейс №5"), 32));
    EXPECT_EQ(block[189], '\x01');
    // -10 degrees is -100 tenths, 0x9C as a signed byte.
    EXPECT_EQ(block[371], '\x9C');
    EXPECT_EQ(block.mid(212, 4), QByteArray("\x39\x30\x00\x7F", 4));

    // The same as the set-up's settings with the same edits.
    const HeaderBlock header(fixtureImage());
    // Settings hold degrees and count from 0, so AlarmEnabled2 on the command line is
    // alarmEnabled[1] here.
    RecorderSettings s = settingsFromHeader(header);
    s.alarmMax[0] = -18.25;
    s.headerLines[1] = QStringLiteral("Рейс №5");
    s.alarmEnabled[1] = true;
    s.extraAlarmMinShift[3] = -10;
    EXPECT_EQ(block, buildConfigBlock(header, s).bytes());
}

TEST_F(RecorderCli, ConfigKeepsUnnamedFieldsAsTheSetupWouldSendThem)
{
    // Running without any assignment is valid and still passes the header through the settings,
    // which is where it can change.
    ASSERT_EQ(runCli({"config", image, out}).status, 0);
    const QByteArray block = readFile(out);
    const HeaderBlock header(fixtureImage());
    EXPECT_EQ(block, buildConfigBlock(header, settingsFromHeader(header)).bytes());
    // Unlike the image: enable byte 2 goes out as 0, the text after a NUL stays.
    EXPECT_EQ(block[190], '\0');
    EXPECT_EQ(block.mid(92, 11), QByteArray("ABC\0garbage", 11));
    // The checksum is computed afresh over the first 510 bytes and fills the last two.
    EXPECT_EQ(HeaderBlock(block).checksum(), crc16Modbus(QByteArrayView(block).first(510)));
}

TEST_F(RecorderCli, ConfigRefusalsWriteNothing)
{
    // Four names exist but cannot be set, and one is unknown. The rest fail by value: 3300 degrees
    // would be 33000 tenths, above 32767, whereas -10.5 is -105 and would fit a signed byte, yet
    // is refused; -10 is accepted.
    const char *const refused[] = {
        "SerialNumber=5", "ModelFlag=0",       "DoorFitted1=0",   "Checksum=1",
        "Bogus=1",        "AlarmMax2=3300",    "RecordInterval=0", "AlarmEnabled1=2",
        "AlarmMax1=abc",  "ExtraAlarmMaxShift1=-10.5",
    };
    for (const char *arg : refused) {
        // A good assignment comes first, so this also shows that one bad argument voids the whole
        // command.
        const auto r = runCli({"config", image, out, "AlarmMax1=5", arg});
        EXPECT_EQ(r.status, 1) << arg;
        const QString name = QString::fromLatin1(arg).section('=', 0, 0);
        EXPECT_TRUE(QString::fromUtf8(r.err).contains(name)) << arg << ": " << r.err.constData();
        EXPECT_FALSE(QFile::exists(out)) << arg;
    }
    // An argument without "=" or without a name is a usage error, status 2, not a refused value.
    EXPECT_EQ(runCli({"config", image, out, "AlarmMax1"}).status, 2);
    EXPECT_EQ(runCli({"config", image, out, "=5"}).status, 2);
    EXPECT_EQ(runCli({"config", image}).status, 2);
    EXPECT_FALSE(QFile::exists(out));
    writeFile(dir.filePath("short.bin"), QByteArray(100, '\0'));
    EXPECT_EQ(runCli({"config", dir.filePath("short.bin"), out}).status, 1);
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(RecorderCli, SimulateIsDeterministicAndTwoMebibytesByDefault)
{
    const QString a = dir.filePath("a.bin"), b = dir.filePath("b.bin"), c = dir.filePath("c.bin");
    ASSERT_EQ(runCli({"simulate", a, "--seed", "42"}).status, 0);
    // The options stand before the path here and after it above; the order must not matter.
    ASSERT_EQ(runCli({"simulate", "--seed", "42", b}).status, 0);
    ASSERT_EQ(runCli({"simulate", c, "--seed", "43"}).status, 0);
    const QByteArray bytes = readFile(a);
    EXPECT_EQ(bytes.size(), 2097152);
    EXPECT_EQ(readFile(b), bytes);
    EXPECT_NE(readFile(c), bytes);
    // The stretch between the header and the first record stays 0xFF.
    EXPECT_EQ(bytes.mid(512, 4096 - 512), QByteArray(4096 - 512, '\xFF'));
    EXPECT_EQ(decodeRecord(bytes.constData() + 4096).kind(), RecordKind::Sample);
}

TEST_F(RecorderCli, SimulateTakesItsOptions)
{
    const QString path = dir.filePath("big.bin");
    // The seed is 2^64 - 1, the largest unsigned 64-bit number. 3000000 bytes exceed 2097152, so
    // records must start at 1048576.
    const auto r = runCli({"simulate", path, "--serial", "777", "--start", "2023-05-06 07:08:09", "--days", "2",
                           "--interval-s", "60", "--size", "3000000", "--seed", "18446744073709551615",
                           "--model-flag", "1"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const MemoryImage m = MemoryImage::load(path);
    EXPECT_EQ(m.size(), 3000000);
    EXPECT_EQ(m.recordsStart(), 1048576);
    EXPECT_EQ(m.header().serialNumber(), 777u);
    EXPECT_EQ(m.header().modelFlag(), 1);
    EXPECT_EQ(m.record(0).recordTime().toString("yyyy-MM-dd HH:mm:ss"), "2023-05-06 07:08:09");
    // The first record carries the start time itself and the second follows one interval later.
    EXPECT_EQ(m.record(1).rawTime - m.record(0).rawTime, 60u);
}

TEST_F(RecorderCli, SimulateRefusesBadOptionValues)
{
    const QString path = dir.filePath("bad.bin");
    // Several values sit just past a limit: 16777216 is 2^24, one more than a 24-bit serial number
    // can hold, and 256 is one more than a byte. A start needs both date and time, and the last
    // entry lacks its value.
    const QStringList bad[] = {
        {"--days", "x"},        {"--days", "0"},          {"--interval-s", "0"},
        {"--size", "100"},      {"--size", "-5"},         {"--serial", "16777216"},
        {"--seed", "-1"},       {"--model-flag", "256"},  {"--start", "2023-13-01 00:00:00"},
        {"--start", "2023-05-06"}, {"--bogus", "1"},      {"--days"},
    };
    for (const QStringList &options : bad) {
        EXPECT_EQ(runCli(QStringList{"simulate", path} + options).status, 2) << qPrintable(options.join(' '));
        // Options are checked before anything is written, so a refused run leaves no file.
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(runCli({"simulate"}).status, 2);
    EXPECT_EQ(runCli({"simulate", path, path}).status, 2);
}

} // namespace
