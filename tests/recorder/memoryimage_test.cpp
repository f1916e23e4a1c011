/*
 * Checks how a recorder image is decoded: a 512-byte header block, then 32-byte records from a
 * start that depends on the image size. The tests lay out bytes by hand and compare what
 * HeaderBlock, MemoryImage and decodeRecord make of them with worked values, which pins offsets,
 * signedness and the little-endian byte order. They share two byte-building helpers but no state,
 * so they can run in any order.
 */
#include "core/error.h"
#include "recorder/memoryimage.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The image is taken by value, so the caller's array stays as it was. Equal lengths are swapped,
// which keeps the size as long as offset plus bytes stays inside the image; the Checksum case, two
// bytes at 510, just fits in 512.
QByteArray bytesAt(QByteArray image, int offset, const QByteArray &bytes)
{
    image.replace(offset, bytes.size(), bytes);
    return image;
}

// A field is read in two ways, by its own accessor and by its entry in the field table, and both
// must give the same raw value. qint64 holds the signed 16-bit limits as well as the unsigned
// words without wrapping.
struct HeaderCase {
    const char *field;
    int expectedOffset;
    // A QByteArray made from a plain literal ends at the first NUL, so values with a zero byte
    // need the explicit length.
    QByteArray bytes; // written at the field's offset
    std::function<qint64(const HeaderBlock &)> accessor;
    qint64 value;
    // Temperatures are stored in tenths and shown without a trailing zero: raw 253 gives "25.3",
    // raw 250 gives "25".
    QString shown;
};

TEST(RecorderImage, HeaderFieldsDecodeThroughTableAndAccessors)
{
    // The numbers in names and accessors count from 1. Signedness differs by field: 01 80 in
    // DoorFitted4 is 0x8001, unsigned 32769, while D3 FF in AlarmMin2 is 0xFFD3, signed -45. The
    // extra alarm shifts are signed single bytes, so 0x9C is 156 - 256 = -100, shown as "-10".
    const std::vector<HeaderCase> cases = {
        {"RecordInterval", 2, "\xFF", [](const HeaderBlock &h) { return h.recordInterval(); }, 255, "255"},
        {"DoorFitted4", 18, QByteArray("\x01\x80", 2), [](const HeaderBlock &h) { return h.doorFitted(4); }, 0x8001, "32769"},
        {"AlarmEnabled3", 190, "\x02", [](const HeaderBlock &h) { return h.alarmEnabled(3); }, 2, "2"},
        {"AlarmMax1", 192, QByteArray("\xFD\x00", 2), [](const HeaderBlock &h) { return h.alarmMax(1); }, 253, "25.3"},
        {"AlarmMax2", 194, QByteArray("\xFA\x00", 2), [](const HeaderBlock &h) { return h.alarmMax(2); }, 250, "25"},
        {"AlarmMin2", 202, "\xD3\xFF", [](const HeaderBlock &h) { return h.alarmMin(2); }, -45, "-4.5"},
        {"ModelFlag", 211, "\x07", [](const HeaderBlock &h) { return h.modelFlag(); }, 7, "7"},
        // The top byte of the u32 at 212 is not part of the serial number.
        {"SerialNumber", 212, QByteArray("\x39\x30\x00\x7F", 4), [](const HeaderBlock &h) { return h.serialNumber(); }, 12345, "12345"},
        {"SerialNumber", 212, "\xFF\xFF\xFF\xFF", [](const HeaderBlock &h) { return h.serialNumber(); }, 0xFFFFFF, "16777215"},
        {"AlarmDelay4", 359, "\xC8", [](const HeaderBlock &h) { return h.alarmDelay(4); }, 200, "200"},
        {"PreAlarmDelay1", 360, "\x05", [](const HeaderBlock &h) { return h.preAlarmDelay(1); }, 5, "5"},
        {"ExtraAlarmMaxShift2", 365, "\x9C", [](const HeaderBlock &h) { return h.extraAlarmMaxShift(2); }, -100, "-10"},
        {"ExtraAlarmMinShift4", 371, "\xFB", [](const HeaderBlock &h) { return h.extraAlarmMinShift(4); }, -5, "-0.5"},
        {"ExtraAlarmDelay3", 374, "\x1E", [](const HeaderBlock &h) { return h.extraAlarmDelay(3); }, 30, "30"},
        {"ExtraAlarmEnabled4", 379, "\x01", [](const HeaderBlock &h) { return h.extraAlarmEnabled(4); }, 1, "1"},
        {"PreAlarmEnabled2", 485, "\x01", [](const HeaderBlock &h) { return h.preAlarmEnabled(2); }, 1, "1"},
        {"PreAlarmMax4", 494, "\xFF\x7F", [](const HeaderBlock &h) { return h.preAlarmMax(4); }, 32767, "3276.7"},
        {"PreAlarmMin2", 498, QByteArray("\x00\x80", 2), [](const HeaderBlock &h) { return h.preAlarmMin(2); }, -32768, "-3276.8"},
        {"Checksum", 510, "\x37\x4B", [](const HeaderBlock &h) { return h.checksum(); }, 0x4B37, "19255"},
    };
    for (const HeaderCase &c : cases) {
        SCOPED_TRACE(c.field);
        const HeaderField *f = findHeaderField(QString::fromLatin1(c.field));
        // The pointer is dereferenced below, so an unknown name has to end the test here.
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->offset, c.expectedOffset);
        // All other bytes are zero, so a decoder reading some distant offset would return 0
        // instead of the expected value.
        const HeaderBlock h(bytesAt(QByteArray(512, '\0'), c.expectedOffset, c.bytes));
        EXPECT_EQ(c.accessor(h), c.value);
        EXPECT_EQ(h.value(*f), c.value);
        EXPECT_EQ(h.displayValue(*f), c.shown);
    }
}

TEST(RecorderImage, TextFieldsAreShownUpToNulWithoutTrailingSpaces)
{
    // Spaces are the padding of text fields, so a field left alone here counts as blank.
    QByteArray image(512, ' ');
    image.replace(60, 9, QByteArray("ABC\0XYZ  ", 9)); // HeaderLine1
    image.replace(216, 7, "\x95\xAE\xAB\xAE\xA4\x20\x31"); // ProbeName1: Холод 1
    const HeaderBlock h(image);
    // The accessor returns the full 32 bytes with the NUL, what follows it and the padding;
    // cutting and trimming happen in displayValue.
    EXPECT_EQ(h.headerLine1(), QByteArray("ABC\0XYZ", 7) + QByteArray(25, ' '));
    EXPECT_EQ(h.displayValue(*findHeaderField("HeaderLine1")), "ABC");
    EXPECT_EQ(h.displayValue(*findHeaderField("ProbeName1")), QStringLiteral("Холод 1"));
    EXPECT_EQ(h.displayValue(*findHeaderField("FooterLine2")), "");
    EXPECT_EQ(h.probeName(1).size(), 16);
    EXPECT_EQ(h.doorName(4), QByteArray(16, ' '));
}

// Gaps between fields are allowed. What fails is a byte claimed by two fields or a field that runs
// past byte 511.
TEST(RecorderImage, FieldTableCoversTheHeaderInOrderWithoutOverlap)
{
    const QList<HeaderField> &fields = headerFields();
    ASSERT_EQ(fields.size(), 68);
    EXPECT_EQ(fields.first().name, "RecordInterval");
    EXPECT_EQ(fields.last().name, "Checksum");
    QByteArray used(512, '\0');
    for (const HeaderField &f : fields) {
        for (int i = f.offset; i < f.offset + f.width; ++i) {
            // This must stop the test before used[i] is touched, since the index would lie outside
            // the array.
            ASSERT_LT(i, 512) << qPrintable(f.name);
            EXPECT_EQ(used[i], '\0') << qPrintable(f.name) << " overlaps at " << i;
            used[i] = 1;
        }
    }
}

TEST(RecorderImage, RecordsStartAtFourKilobytesUpToTwoMebibytes)
{
    // The limit is inclusive: 2097152 bytes still start at 4096, one byte more moves the start to
    // 1048576. A 512-byte image also gets 4096, so the start can lie beyond the end of the data.
    const std::pair<qint64, qint64> cases[] = {
        {512, 4096}, {4096, 4096}, {2097152, 4096}, {2097153, 1048576}, {32 * 1024 * 1024, 1048576},
    };
    for (const auto &[size, start] : cases)
        EXPECT_EQ(recordsStartOf(size), start) << size;
}

TEST(RecorderImage, WholeRecordsAreCountedAndAShortTailIgnored)
{
    // The count is (size - start) / 32 rounded down, and 0 when the image ends before the start.
    // For 2097152 that is 2093056 / 32 = 65408; one byte more moves the start, leaving 1048577 /
    // 32 = 32768.
    const std::pair<qint64, qint64> cases[] = {
        {512, 0}, {4095, 0}, {4096, 0}, {4096 + 31, 0}, {4096 + 32, 1}, {4096 + 3 * 32 + 31, 3},
        {2097152, 65408}, {2097153, 32768},
    };
    // The 0xFF filling makes these records empty, yet they count: the number comes from the size,
    // not the contents.
    for (const auto &[size, count] : cases)
        EXPECT_EQ(MemoryImage(QByteArray(size, '\xFF')).recordCount(), count) << size;
}

TEST(RecorderImage, ShortFilesAreRefused)
{
    EXPECT_THROW(MemoryImage(QByteArray(511, '\0')), Error);
    QTemporaryDir dir;
    const QString path = dir.filePath("short.bin");
    testsupport::writeFile(path, QByteArray(100, '\0'));
    const QString text = testsupport::errorText([&] { readHeaderBlock(path); });
    // The message has to carry both the reason and the path, so that a user can tell which file
    // was refused.
    EXPECT_TRUE(text.contains("not a recorder image")) << qPrintable(text);
    EXPECT_TRUE(text.contains(path)) << qPrintable(text);
    EXPECT_THROW(MemoryImage::load(path), Error);
    EXPECT_THROW(readHeaderBlock(dir.filePath("missing.bin")), Error);

    // Exactly 512 bytes are enough for the header, with no records behind it, and the block comes
    // back byte for byte.
    testsupport::writeFile(path, QByteArray(512, '\x01'));
    EXPECT_EQ(readHeaderBlock(path).bytes(), QByteArray(512, '\x01'));
}

QByteArray sampleBytes()
{
    // The length is given because the data contains NULs. Bytes 4 and 7 hold 0xEE and belong to no
    // field. The last value, 48 F4, is 0xF448 = 62536, which as a signed word is 62536 - 65536 =
    // -3000.
    return QByteArray("\x02\x81\xC8\x96\xEE\x07\xF4\xEE"   // type, flag, ambient, alarms, -, delivery, invalid, -
                      "\x01\x08\x09\x00"                   // door states
                      "\xC3\xB2\xA1\x65"                   // time 0x65A1B2C3
                      "\x01\x00\x00\x00\x00\x80\x01\x80"   // status words
                      "\xD3\xFF\x39\x00\xD2\x04\x48\xF4",  // values -45, 57, 1234, -3000
                      32);
}

TEST(RecorderImage, SampleRecordDecodesEveryField)
{
    // decodeRecord gets a bare pointer and no length, so the caller must provide 32 readable
    // bytes. The temporary array is gone after this statement, so the record cannot lean on it.
    const Record r = decodeRecord(sampleBytes().constData());
    EXPECT_EQ(r.recordType, 2);
    EXPECT_EQ(r.kind(), RecordKind::Sample);
    EXPECT_EQ(r.recordFlag, 0x81);
    EXPECT_EQ(r.ambientByte, 200);
    EXPECT_EQ(r.alarmBits, 0x96);
    EXPECT_EQ(r.deliveryNumber, 7);
    EXPECT_EQ(r.probeInvalid, 0xF4);
    EXPECT_EQ(r.doorState, (std::array<quint8, 4>{1, 8, 9, 0}));
    EXPECT_EQ(r.rawTime, 0x65A1B2C3u);
    EXPECT_EQ(r.probeStatus, (std::array<quint16, 4>{1, 0, 0x8000, 0x8001}));
    EXPECT_EQ(r.probeValue, (std::array<qint16, 4>{-45, 57, 1234, -3000}));
    // Status 0 makes probe 2 absent whatever its value; 0x8000 alone makes probe 3
    // a raw integer, but its invalid bit (bit 2 of 0xF4) is set.
    EXPECT_TRUE(r.probeValid(0));
    // Probe indexes start at 0 here, unlike the header accessors, which start at 1.
    EXPECT_FALSE(r.probeRaw(0));
    EXPECT_FALSE(r.probeValid(1));
    EXPECT_TRUE(r.probeRaw(2));
    EXPECT_FALSE(r.probeValid(2));
    EXPECT_TRUE(r.probeRaw(3));
    EXPECT_TRUE(r.probeValid(3)); // bits 4 to 7 of probeInvalid belong to no probe
}

TEST(RecorderImage, RecordTimesAreNaiveAndUnsigned)
{
    // The second case guards the sign: read as a signed number, 0xFFFFFFFF would be one second
    // before 1970.
    const std::pair<quint32, const char *> cases[] = {
        {0, "1970-01-01 00:00:00"},
        {0xFFFFFFFF, "2106-02-07 06:28:15"},
        {1711848600, "2024-03-31 01:30:00"},
        {1711852200, "2024-03-31 02:30:00"}, // in the spring gap of Central Europe: kept as is
    };
    for (const auto &[raw, text] : cases) {
        QByteArray bytes(32, '\0');
        qToLittleEndian<quint32>(raw, bytes.data() + 12);
        const Record r = decodeRecord(bytes.constData());
        EXPECT_EQ(r.rawTime, raw);
        EXPECT_EQ(r.recordTime().toString("yyyy-MM-dd HH:mm:ss"), text);
        // Together with the text this rules out a zone shift: a local-time result could have the
        // right epoch seconds and still print another hour.
        EXPECT_EQ(r.recordTime().toSecsSinceEpoch(), qint64(raw));
    }
}

TEST(RecorderImage, RecordKindsByType)
{
    for (int type = 0; type < 256; ++type) {
        // The filler is neither zero nor 0xFF, so the kind has to follow from byte 0 alone.
        QByteArray bytes(32, '\x5A');
        bytes[0] = char(type);
        const RecordKind expected = type == 1 || type == 2 ? RecordKind::Sample
                                    : type == 15           ? RecordKind::DeliveryStart
                                    : type == 16           ? RecordKind::DeliveryEnd
                                    : type == 255          ? RecordKind::Empty
                                                           : RecordKind::Ignored;
        EXPECT_EQ(decodeRecord(bytes.constData()).kind(), expected) << type;
    }
}

TEST(RecorderImage, EncodeRecordIsTheInverseOfDecode)
{
    QByteArray bytes = sampleBytes();
    // Record has no place for these two bytes, so the 0xEE in them could not come back.
    bytes[4] = bytes[7] = '\0'; // not carried
    const Record r = decodeRecord(bytes.constData());
    // The target starts with 0x11 so that a byte encodeRecord leaves unwritten shows up; bytes 4
    // and 7 must therefore be written as zero.
    QByteArray again(32, '\x11');
    encodeRecord(r, again.data());
    EXPECT_EQ(again, bytes);
}

TEST(RecorderImage, ImageDecodesRecordsFromTheRecordStart)
{
    QByteArray image(4096, '\0');
    image[2] = 9; // interval
    QByteArray start(32, '\0');
    start[0] = 15;
    // Above 127 on purpose: a signed read would give -56 instead of 200.
    start[5] = char(200);
    qToLittleEndian<quint32>(1000, start.data() + 12);
    // The 20 tail bytes hold 0x0F, the type of a delivery start, so counting them as a record
    // would be noticed.
    image += sampleBytes() + QByteArray(32, '\xFF') + start + QByteArray(20, '\x0F');

    const MemoryImage m(image);
    EXPECT_EQ(m.header().recordInterval(), 9);
    EXPECT_EQ(m.recordsStart(), 4096);
    ASSERT_EQ(m.recordCount(), 3);
    EXPECT_EQ(m.record(0).probeValue[1], 57);
    EXPECT_EQ(m.record(1).kind(), RecordKind::Empty);
    EXPECT_EQ(m.record(2).kind(), RecordKind::DeliveryStart);
    EXPECT_EQ(m.record(2).deliveryNumber, 200);
    EXPECT_EQ(m.record(2).rawTime, 1000u);
    // Records lie back to back in one buffer, so two records further is 64 bytes.
    EXPECT_EQ(m.recordBytes(2), m.recordBytes(0) + 64);

    QTemporaryDir dir;
    testsupport::writeFile(dir.filePath("dump0.bin"), image);
    const MemoryImage loaded = MemoryImage::load(dir.filePath("dump0.bin"));
    EXPECT_EQ(loaded.recordCount(), 3);
    // The size includes the ignored tail: 4096 + 3 * 32 + 20 = 4212.
    EXPECT_EQ(loaded.size(), image.size());
}

} // namespace
