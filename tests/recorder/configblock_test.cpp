/*
 * Checks how recorder settings become a 512-byte configuration block and how that block reaches
 * the program folder and the drive. A synthetic header supplies the data: settingsFromHeader turns
 * it into editable settings, setSettingFromText applies edits given as text, and buildConfigBlock
 * combines the settings with the header's other bytes and puts the check word in bytes 510 and
 * 511. Results are compared byte for byte or read back through HeaderBlock. The last group hands a
 * finished block to sendConfigurationFiles and checks both the outcome and the files left on disk.
 */
#include "core/error.h"
#include "recorder/configblock.h"
#include "recorder/recordertext.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::errorText;

namespace {

// A header as a recorder would hold it: every byte set, the unread areas
// included, so that a byte the configuration should keep shows when it moves.
QByteArray recorderHeaderBytes()
{
    QByteArray b(512, '\0');
    for (int i = 0; i < 512; ++i)
        b[i] = char((i * 7 + 3) & 0xFF);
    // From here on the pattern gives way to values the settings can hold as they are: enable bytes
    // 0 or 1, shifts within 10 degrees, encodable text. Otherwise reading and rebuilding would
    // normalise them, and the unedited round trip would fail.
    b[2] = 10; // interval
    for (int n = 0; n < 4; ++n) {
        b[188 + n] = char(n % 2);        // AlarmEnabled
        b[376 + n] = char((n + 1) % 2);  // ExtraAlarmEnabled
        b[484 + n] = 1;                  // PreAlarmEnabled
        b[364 + n] = char(-20 - n);      // ExtraAlarmMaxShift
        b[368 + n] = char(15 + n);       // ExtraAlarmMinShift
    }
    // 8 letters and 24 spaces fill the 32-byte field exactly. Each replacement here must be as
    // long as what it replaces, or every later offset would move.
    const QByteArray line = "Kriotrak" + QByteArray(24, ' ');
    for (int offset = 60; offset < 188; offset += 32)
        b.replace(offset, 32, line);
    for (int offset = 216; offset < 344; offset += 16)
        b.replace(offset, 16, encodeRecorderText(QStringLiteral("Камера")) + QByteArray(10, ' '));
    // The length is given because the literal contains a zero byte. The non-zero top byte shows
    // whether all four bytes of the serial survive.
    b.replace(212, 4, QByteArray("\x39\x30\x00\x7F", 4));
    return b;
}

// Takes the path of a real edit, from header to settings to text edits to block. Edits apply in
// list order, and an Error from either the parsing or the building reaches the caller, so the
// refusal tests can use it too.
QByteArray withEdits(const HeaderBlock &header, const QList<std::pair<QString, QString>> &edits)
{
    RecorderSettings s = settingsFromHeader(header);
    for (const auto &[name, value] : edits)
        setSettingFromText(s, name, value);
    return buildConfigBlock(header, s).bytes();
}

TEST(ConfigBlock, Crc16ModbusMatchesThePublishedCheckValue)
{
    EXPECT_EQ(crc16Modbus("123456789"), 0x4B37);
    // Without input the register keeps its starting value, 0xFFFF.
    EXPECT_EQ(crc16Modbus(QByteArrayView()), 0xFFFF);
}

TEST(ConfigBlock, FieldsAreEncodedByteForByte)
{
    const HeaderBlock header(recorderHeaderBytes());
    const QByteArray block = withEdits(header, {
        {"RecordInterval", "255"},
        {"HeaderLine1", "ABC"},
        {"ProbeName1", "ABCDEFGHIJKLMNOP"},
        {"ProbeName2", "ABCDEFGHIJKLMNOPQ"},
        {"ProbeName3", QStringLiteral("AҐB")},
        {"DoorName2", ""},
        {"FooterLine2", QStringLiteral("Холод 1")},
        {"AlarmMax1", "25.3"},
        {"AlarmMin1", "-4.5"},
        {"PreAlarmMax2", "2.25"},
        {"ExtraAlarmMaxShift2", "-10.0"},
        {"ExtraAlarmMinShift1", "10"},
        {"AlarmEnabled4", "1"},
        {"PreAlarmEnabled3", "0"},
        {"AlarmDelay2", "0"},
        {"ExtraAlarmDelay3", "255"},
    });
    // Stops the test here on a wrong size, since the checks below read at fixed offsets.
    ASSERT_EQ(block.size(), 512);
    const auto at = [&](int offset, int width) { return block.mid(offset, width); };
    EXPECT_EQ(at(2, 1), "\xFF");
    EXPECT_EQ(at(60, 32), "ABC" + QByteArray(29, ' '));
    // 16 characters fill the field with no terminator; in the next field the 17th, Q, is cut off.
    EXPECT_EQ(at(216, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(at(232, 16), "ABCDEFGHIJKLMNOP");
    // Ґ has no byte in the recorder's encoding, so it is left out and the letters around it close
    // up; the padding then makes up 16 bytes.
    EXPECT_EQ(at(248, 16), "AB" + QByteArray(14, ' '));
    EXPECT_EQ(at(296, 16), QByteArray(16, ' '));
    EXPECT_EQ(at(156, 32), "\x95\xAE\xAB\xAE\xA4\x20\x31" + QByteArray(25, ' '));
    // Temperatures are signed 16-bit tenths, low byte first: 25.3 is 253, or 0x00FD, and -4.5 is
    // -45, or 0xFFD3.
    EXPECT_EQ(at(192, 2), QByteArray("\xFD\x00", 2));
    EXPECT_EQ(at(200, 2), "\xD3\xFF");
    EXPECT_EQ(at(490, 2), QByteArray("\x16\x00", 2)); // 22: the half goes to the even neighbour
    // Shifts take one signed byte in tenths: -10.0 is -100, stored as 0x9C, and 10 is 100, stored
    // as 0x64.
    EXPECT_EQ(at(365, 1), "\x9C");
    EXPECT_EQ(at(368, 1), "\x64");
    EXPECT_EQ(at(191, 1), "\x01");
    EXPECT_EQ(at(486, 1), QByteArray(1, '\0'));
    EXPECT_EQ(at(357, 1), QByteArray(1, '\0'));
    EXPECT_EQ(at(374, 1), "\xFF");
    EXPECT_EQ(at(212, 4), QByteArray("\x39\x30\x00\x7F", 4)); // serial kept, its top byte too
    const quint16 crc = crc16Modbus(QByteArrayView(block).first(510));
    // The check word is stored low byte first. The cast to quint8 keeps a byte of 0x80 or more
    // from comparing as a negative number where char is signed.
    EXPECT_EQ(quint8(block[510]), crc & 0xFF);
    EXPECT_EQ(quint8(block[511]), crc >> 8);
}

TEST(ConfigBlock, DegreesRoundToTenthsHalfToEven)
{
    // Ties show the rule: 2.25 is 22.5 tenths and goes down to 22, while 2.35 is 23.5 and goes up
    // to 24. The range applies after rounding, so -3276.85, a tie at -32768.5, still lands on
    // -32768.
    const std::pair<double, int> cases[] = {
        {25.3, 253},   {2.25, 22},     {-2.25, -22},   {2.35, 24},      {0.05, 0},
        {0.15, 2},     {25.35, 254},   {-4.5, -45},    {1.26, 13},      {-0.04, 0},
        {3276.7, 32767}, {-3276.8, -32768}, {3276.74, 32767}, {-3276.85, -32768},
    };
    const HeaderBlock header(recorderHeaderBytes());
    for (const auto &[degrees, tenths] : cases) {
        RecorderSettings s = settingsFromHeader(header);
        // Settings arrays count from 0 and the HeaderBlock accessors from 1, so index 2 is read
        // back as alarmMax(3).
        s.alarmMax[2] = degrees;
        EXPECT_EQ(buildConfigBlock(header, s).alarmMax(3), tenths) << degrees;
    }
}

TEST(ConfigBlock, ValuesThatDoNotFitAreRefusedNamingTheField)
{
    const HeaderBlock header(recorderHeaderBytes());
    // Several values lie just past a bound once rounded: 3276.75 is 32767.5 tenths and goes to the
    // even 32768, one too many. 10.06 becomes 101 tenths, past the limit of 100, whereas 10.05
    // rounds to 100 and is accepted below.
    const std::pair<QString, QString> cases[] = {
        {"AlarmMax2", "3300"},        {"AlarmMin1", "-3276.9"},      {"PreAlarmMax4", "3276.75"},
        {"RecordInterval", "0"},      {"RecordInterval", "256"},     {"AlarmDelay1", "-1"},
        {"PreAlarmDelay3", "256"},    {"ExtraAlarmMinShift3", "-10.1"}, {"ExtraAlarmMaxShift1", "10.06"},
    };
    for (const auto &[name, value] : cases) {
        SCOPED_TRACE(qPrintable(name + "=" + value));
        const QString text = errorText([&] { withEdits(header, {{name, value}}); });
        EXPECT_TRUE(text.startsWith(name + ": " + value + " is out of range")) << qPrintable(text);
    }
    EXPECT_EQ(errorText([&] { withEdits(header, {{"AlarmMax2", "3300"}}); }),
              "AlarmMax2: 3300 is out of range -3276.8 .. 3276.7");
    RecorderSettings s = settingsFromHeader(header);
    // Set directly, past the text parsing, so buildConfigBlock has to refuse it itself. NaN
    // compares false with both bounds, so a test for "below the minimum or above the maximum"
    // would let it through.
    s.preAlarmMin[0] = std::nan("");
    EXPECT_THROW(buildConfigBlock(header, s), Error);
    // The bounds themselves fit.
    EXPECT_NO_THROW(withEdits(header, {{"ExtraAlarmMinShift3", "-10"}, {"RecordInterval", "1"},
                                       {"AlarmDelay1", "255"}, {"ExtraAlarmMaxShift1", "10.05"}}));
}

TEST(ConfigBlock, SettingFromTextRefusesFieldsAndValuesItCannotSet)
{
    // Names must match exactly, case included, and belong to a field that can be set. Values are
    // strict as well: an enable takes 0 or 1, the decimal sign is a point, and an empty or
    // infinite number is refused.
    const std::pair<QString, QString> cases[] = {
        {"SerialNumber", "5"}, {"ModelFlag", "1"}, {"DoorFitted1", "0"}, {"Checksum", "0"},
        {"Bogus", "1"},        {"alarmmax1", "1"}, {"AlarmEnabled1", "2"}, {"AlarmEnabled1", "yes"},
        {"AlarmMax1", "abc"},  {"AlarmMax1", "25,3"}, {"AlarmMax1", "inf"}, {"RecordInterval", "1.5"},
        {"AlarmDelay1", ""},
    };
    for (const auto &[name, value] : cases) {
        SCOPED_TRACE(qPrintable(name + "=" + value));
        RecorderSettings s;
        const QString text = errorText([&] { setSettingFromText(s, name, value); });
        EXPECT_TRUE(text.startsWith(name + ":")) << qPrintable(text);
    }
}

TEST(ConfigBlock, UneditedHeaderComesBackUnchangedButForTheCheckWord)
{
    const HeaderBlock header(recorderHeaderBytes());
    const QByteArray block = buildConfigBlock(header, settingsFromHeader(header)).bytes();
    // The last two bytes are left out because the header holds pattern bytes there, while the
    // block holds a computed check word.
    EXPECT_EQ(block.first(510), header.bytes().first(510));
}

TEST(ConfigBlock, EditingOneFieldChangesOnlyThatFieldAndTheCheckWord)
{
    const HeaderBlock header(recorderHeaderBytes());
    // Each value must differ from what the header holds, or the check for a change fails;
    // AlarmEnabled1, for one, starts at 0. It must also be spelled as displayValue prints it, such
    // as -30 without a decimal, because the strings are compared.
    const std::pair<QString, QString> cases[] = {
        {"RecordInterval", "77"},  {"HeaderLine2", QStringLiteral("Рейс")}, {"DoorName4", "Rear"},
        {"AlarmEnabled1", "1"},    {"AlarmMax3", "-18.5"},    {"AlarmMin4", "12.5"},
        {"AlarmDelay3", "99"},     {"PreAlarmDelay1", "1"},   {"ExtraAlarmMaxShift4", "-0.5"},
        {"ExtraAlarmMinShift2", "3"}, {"ExtraAlarmDelay1", "7"}, {"ExtraAlarmEnabled1", "0"},
        {"PreAlarmEnabled4", "0"}, {"PreAlarmMax1", "6.6"},   {"PreAlarmMin3", "-30"},
    };
    for (const auto &[name, value] : cases) {
        SCOPED_TRACE(qPrintable(name));
        const HeaderField &f = *findHeaderField(name);
        const QByteArray block = withEdits(header, {{name, value}});
        for (int i = 0; i < 510; ++i) {
            // The field covers offset up to, but not including, offset + width. AlarmMax3 starts
            // at 196 and is 2 wide, so bytes 196 and 197 may change and 195 and 198 may not.
            if (i < f.offset || i >= f.offset + f.width) {
                ASSERT_EQ(block[i], header.bytes()[i]) << "byte " << i;
            }
        }
        EXPECT_NE(block.mid(f.offset, f.width), header.bytes().mid(f.offset, f.width));
        EXPECT_EQ(HeaderBlock(block).displayValue(f), value); // and reads back as set
        EXPECT_EQ(crc16Modbus(QByteArrayView(block).first(510)), HeaderBlock(block).checksum());
    }
}

// What the journal records of a configuration sent: the fields changed, old
// and new, the check word left out.
TEST(ConfigBlock, ChangedFieldsNameOnlyTheEditedOnes)
{
    const HeaderBlock header(recorderHeaderBytes());
    EXPECT_TRUE(changedFields(header, buildConfigBlock(header, settingsFromHeader(header))).isEmpty());
    const HeaderBlock edited(withEdits(header, {{"AlarmMax3", "-18.5"}, {"DoorName4", "Rear"}}));
    // The old values are taken from the header because they come from the pattern: bytes 196 and
    // 197 are 0x5F and 0x66, which make 26207 tenths.
    const QString oldMax = header.displayValue(*findHeaderField(QStringLiteral("AlarmMax3")));
    const QString oldDoor = header.displayValue(*findHeaderField(QStringLiteral("DoorName4")));
    EXPECT_EQ(changedFields(header, edited),
              (QStringList{QStringLiteral("AlarmMax3: %1 -> -18.5").arg(oldMax),
                           QStringLiteral("DoorName4: %1 -> Rear").arg(oldDoor)}));
}

TEST(ConfigBlock, SettingsAreReadAsTheSetupShowsThem)
{
    QByteArray b = recorderHeaderBytes();
    b[2] = 0;                // interval 0: shown as 1
    b[188] = 2;              // enable byte 2: off
    b[364] = char(0x80);     // shift -12.8: brought to -10
    b[369] = 0x70;           // shift 11.2: brought to 10
    // The literal is split because B is a hex digit: written together, the escape would run on and
    // take it in.
    b.replace(216, 16, "A\xC4" "B" + QByteArray(13, ' ')); // a box-drawing byte: dropped
    b.replace(192, 2, QByteArray("\xFD\x00", 2));
    const HeaderBlock header(b);
    const RecorderSettings s = settingsFromHeader(header);
    EXPECT_EQ(s.recordInterval, 1);
    EXPECT_FALSE(s.alarmEnabled[0]);
    EXPECT_TRUE(s.alarmEnabled[1]);
    EXPECT_EQ(s.extraAlarmMaxShift[0], -10.0);
    EXPECT_EQ(s.extraAlarmMinShift[1], 10.0);
    // An exact comparison of doubles: 253 divided by 10.0 gives the double nearest to 25.3, which
    // is also what the literal is.
    EXPECT_EQ(s.alarmMax[0], 25.3);
    // Trailing spaces stay in the settings. Dropping one byte of 16 leaves AB and 13 spaces, and
    // the block pads this back to 16 with a 14th.
    EXPECT_EQ(s.probeNames[0], "AB" + QString(13, ' '));
    EXPECT_EQ(s.headerLines[0], "Kriotrak" + QString(24, ' '));

    // The block stores the adjusted values, so building from unedited settings can still change a
    // header whose bytes were out of range.
    const HeaderBlock block = buildConfigBlock(header, s);
    EXPECT_EQ(block.recordInterval(), 1);
    EXPECT_EQ(block.alarmEnabled(1), 0);
    EXPECT_EQ(block.extraAlarmMaxShift(1), -100);
    EXPECT_EQ(block.extraAlarmMinShift(2), 100);
    EXPECT_EQ(block.alarmMax(1), 253);
    EXPECT_EQ(block.probeName(1), "AB" + QByteArray(14, ' '));
}

TEST(ConfigBlock, CheckWordCoversBytesZeroTo509Only)
{
    const HeaderBlock header(recorderHeaderBytes());
    HeaderBlock sealed = header;
    sealed.updateChecksum();
    for (int i = 0; i < 510; ++i) {
        QByteArray changed = header.bytes();
        // A CRC detects any single flipped bit, so an unchanged check word would mean that this
        // byte was not covered.
        changed[i] = char(changed[i] ^ 0x01);
        HeaderBlock other(changed);
        other.updateChecksum();
        ASSERT_NE(other.checksum(), sealed.checksum()) << "byte " << i;
    }
    QByteArray zeros = header.bytes(), ones = header.bytes();
    zeros[510] = zeros[511] = '\0';
    ones[510] = ones[511] = '\xFF';
    const RecorderSettings s = settingsFromHeader(header);
    // The headers differ in the check word alone. Equal blocks prove that the old word neither
    // enters the new one nor survives into the result.
    EXPECT_EQ(buildConfigBlock(HeaderBlock(zeros), s), buildConfigBlock(HeaderBlock(ones), s));
}

// GoogleTest constructs a new fixture for each test, so each starts with an empty folder of its
// own, removed afterwards, and a freshly built block.
class SendConfigurationTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    const QByteArray block = buildConfigBlock(HeaderBlock(recorderHeaderBytes()),
                                              settingsFromHeader(HeaderBlock(recorderHeaderBytes()))).bytes();
};

TEST_F(SendConfigurationTest, WritesLocallyAndReplacesTheFileOnTheDrive)
{
    QDir().mkpath(path("program"));
    QDir().mkpath(path("drive"));
    testsupport::writeFile(path("program/config11.bin"), "an older and longer configuration file");
    testsupport::writeFile(path("drive/config11.bin"), "old");
    // Both folders already hold a config11.bin, so the local write and the copy each have to
    // replace a file.
    const SendResult r = sendConfigurationFiles(block, path("program/"), path("drive/"));
    EXPECT_EQ(r.outcome, SendResult::Ok) << qPrintable(r.errorText);
    EXPECT_EQ(testsupport::readFile(path("program/config11.bin")), block);
    EXPECT_EQ(testsupport::readFile(path("drive/config11.bin")), block);

    // Folders without their trailing separator work too.
    QDir().mkpath(path("drive2"));
    EXPECT_EQ(sendConfigurationFiles(block, path("program"), path("drive2")).outcome, SendResult::Ok);
    EXPECT_EQ(testsupport::readFile(path("drive2/config11.bin")), block);
}

TEST_F(SendConfigurationTest, FailedCopyKeepsTheLocalFile)
{
    QDir().mkpath(path("program"));
    testsupport::writeFile(path("plain-file"), "x");
    // A drive root below a regular file cannot be written, not even by root.
    for (const QString &drive : {path("plain-file/"), path("unplugged/")}) {
        // Removed before each round, so that the file found afterwards was written by this call
        // and not by the previous one.
        QFile::remove(path("program/config11.bin"));
        const SendResult r = sendConfigurationFiles(block, path("program/"), drive);
        EXPECT_EQ(r.outcome, SendResult::CopyFailed) << qPrintable(drive);
        EXPECT_FALSE(r.errorText.isEmpty());
        EXPECT_EQ(testsupport::readFile(path("program/config11.bin")), block);
    }
    // A missing drive root has to fail without being created; otherwise the copy would succeed
    // into an ordinary folder with no drive there.
    EXPECT_FALSE(QFile::exists(path("unplugged")));
}

TEST_F(SendConfigurationTest, UnwritableProgramFolderCopiesNothing)
{
    QDir().mkpath(path("drive"));
    testsupport::writeFile(path("plain-file"), "x");
    // The drive folder exists and can be written, so the absent file below shows that the failed
    // local write ended the job before the copy.
    const SendResult r = sendConfigurationFiles(block, path("plain-file/"), path("drive/"));
    EXPECT_EQ(r.outcome, SendResult::LocalWriteFailed);
    EXPECT_FALSE(r.errorText.isEmpty());
    EXPECT_FALSE(QFile::exists(path("drive/config11.bin")));
}

TEST_F(SendConfigurationTest, ProgramFolderOnTheDriveItself)
{
    QDir().mkpath(path("drive"));
    // Source and target are the same file here. A copy that first deleted or emptied its target
    // would destroy the block just written, so the content is checked as well as the outcome.
    EXPECT_EQ(sendConfigurationFiles(block, path("drive/"), path("drive/")).outcome, SendResult::Ok);
    EXPECT_EQ(testsupport::readFile(path("drive/config11.bin")), block);
}

} // namespace
