#pragma once
// The 512-byte header block at the start of a recorder memory image: the
// recorder's identity and settings. A configuration file is a header block too.
// Numbers are little-endian; temperatures and limits are tenths of a degree.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Offsets of the header fields. A group of four (one per probe or door) starts
// at its offset; the elements follow each other at the element's width.
namespace HeaderLayout {
inline constexpr int RecordInterval = 2;
inline constexpr int DoorFitted = 12;        // 4 x u16
inline constexpr int HeaderLine1 = 60;
inline constexpr int HeaderLine2 = 92;
inline constexpr int FooterLine1 = 124;
inline constexpr int FooterLine2 = 156;
inline constexpr int AlarmEnabled = 188;     // 4 x u8
inline constexpr int AlarmMax = 192;         // 4 x s16
inline constexpr int AlarmMin = 200;         // 4 x s16
inline constexpr int ModelFlag = 211;
inline constexpr int SerialNumber = 212;     // low 24 bits of a u32
inline constexpr int ProbeName = 216;        // 4 x 16 bytes
inline constexpr int DoorName = 280;         // 4 x 16 bytes
inline constexpr int AlarmDelay = 356;       // 4 x u8
inline constexpr int PreAlarmDelay = 360;    // 4 x u8
inline constexpr int ExtraAlarmMaxShift = 364; // 4 x s8
inline constexpr int ExtraAlarmMinShift = 368; // 4 x s8
inline constexpr int ExtraAlarmDelay = 372;  // 4 x u8
inline constexpr int ExtraAlarmEnabled = 376; // 4 x u8
inline constexpr int PreAlarmEnabled = 484;  // 4 x u8
inline constexpr int PreAlarmMax = 488;      // 4 x s16
inline constexpr int PreAlarmMin = 496;      // 4 x s16
inline constexpr int Checksum = 510;         // u16
inline constexpr int LineWidth = 32;
inline constexpr int NameWidth = 16;
} // namespace HeaderLayout

// How a field is stored and whether the set-up edits it.
enum class FieldKind {
    Interval, // u8; the set-up writes 1 .. 255
    Enable,   // u8; on when exactly 1
    Delay,    // u8, 0 .. 255
    Limit,    // s16, tenths of a degree
    Shift,    // s8, tenths of a degree, -100 .. 100
    Text,     // code page 866, `width` bytes filled with spaces
    Byte,     // u8 the set-up keeps (ModelFlag)
    Word,     // u16 the set-up does not edit (DoorFitted; Checksum is computed)
    Serial,   // low 24 bits of the u32
};

bool isEditable(FieldKind kind);

struct HeaderField {
    QString name;    // "RecordInterval", "AlarmMax2", ...
    int offset;      // of this field
    int width;       // bytes
    FieldKind kind;
    int group;       // offset of the field's group (HeaderLayout)
    int index;       // 0 .. 3 within a group of four, else 0
};

// Every header field in the order of the recorder's documentation: the order in
// which the header is printed.
const QList<HeaderField> &headerFields();
// The field of that name, or nullptr.
const HeaderField *findHeaderField(const QString &name);

// CRC-16/MODBUS: polynomial 0xA001 reflected, initial value 0xFFFF, no final XOR.
quint16 crc16Modbus(QByteArrayView bytes);

class HeaderBlock {
public:
    static constexpr int Size = 512;

    HeaderBlock(); // all zero
    // The first 512 bytes; a shorter array is refused with an Error.
    explicit HeaderBlock(QByteArrayView bytes);

    const QByteArray &bytes() const { return m_bytes; }
    bool operator==(const HeaderBlock &) const = default;

    // Typed fields; n is the probe or door number, 1 .. 4.
    int recordInterval() const { return u8(HeaderLayout::RecordInterval); }
    int doorFitted(int n) const { return u16(HeaderLayout::DoorFitted + 2 * (n - 1)); }
    QByteArray headerLine1() const { return raw(HeaderLayout::HeaderLine1, HeaderLayout::LineWidth); }
    QByteArray headerLine2() const { return raw(HeaderLayout::HeaderLine2, HeaderLayout::LineWidth); }
    QByteArray footerLine1() const { return raw(HeaderLayout::FooterLine1, HeaderLayout::LineWidth); }
    QByteArray footerLine2() const { return raw(HeaderLayout::FooterLine2, HeaderLayout::LineWidth); }
    int alarmEnabled(int n) const { return u8(HeaderLayout::AlarmEnabled + n - 1); }
    int alarmMax(int n) const { return s16(HeaderLayout::AlarmMax + 2 * (n - 1)); }
    int alarmMin(int n) const { return s16(HeaderLayout::AlarmMin + 2 * (n - 1)); }
    int modelFlag() const { return u8(HeaderLayout::ModelFlag); }
    quint32 serialNumber() const { return u32(HeaderLayout::SerialNumber) & 0xFFFFFF; }
    QByteArray probeName(int n) const { return raw(HeaderLayout::ProbeName + HeaderLayout::NameWidth * (n - 1), HeaderLayout::NameWidth); }
    QByteArray doorName(int n) const { return raw(HeaderLayout::DoorName + HeaderLayout::NameWidth * (n - 1), HeaderLayout::NameWidth); }
    int alarmDelay(int n) const { return u8(HeaderLayout::AlarmDelay + n - 1); }
    int preAlarmDelay(int n) const { return u8(HeaderLayout::PreAlarmDelay + n - 1); }
    int extraAlarmMaxShift(int n) const { return s8(HeaderLayout::ExtraAlarmMaxShift + n - 1); }
    int extraAlarmMinShift(int n) const { return s8(HeaderLayout::ExtraAlarmMinShift + n - 1); }
    int extraAlarmDelay(int n) const { return u8(HeaderLayout::ExtraAlarmDelay + n - 1); }
    int extraAlarmEnabled(int n) const { return u8(HeaderLayout::ExtraAlarmEnabled + n - 1); }
    int preAlarmEnabled(int n) const { return u8(HeaderLayout::PreAlarmEnabled + n - 1); }
    int preAlarmMax(int n) const { return s16(HeaderLayout::PreAlarmMax + 2 * (n - 1)); }
    int preAlarmMin(int n) const { return s16(HeaderLayout::PreAlarmMin + 2 * (n - 1)); }
    int checksum() const { return u16(HeaderLayout::Checksum); }

    // Any field of the table: its number (not for texts) or its raw bytes.
    qint64 value(const HeaderField &f) const;
    QByteArray text(const HeaderField &f) const { return raw(f.offset, f.width); }
    // The field's value as the header command prints it: integers in decimal,
    // limits and shifts in degrees, texts as displayRecorderText shows them.
    QString displayValue(const HeaderField &f) const;

    // Stores a number in its field's width (the caller checks the range).
    void setValue(const HeaderField &f, qint64 value);
    // Stores text bytes, filled with spaces or cut to the field's width.
    void setText(const HeaderField &f, const QByteArray &bytes);
    // Stores the CRC-16/MODBUS of bytes 0 .. 509 at 510, low byte first.
    void updateChecksum();

private:
    int u8(int offset) const { return static_cast<quint8>(m_bytes[offset]); }
    int s8(int offset) const { return static_cast<qint8>(m_bytes[offset]); }
    int u16(int offset) const { return u8(offset) | u8(offset + 1) << 8; }
    int s16(int offset) const { return static_cast<qint16>(u16(offset)); }
    quint32 u32(int offset) const { return quint32(u16(offset)) | quint32(u16(offset + 2)) << 16; }
    QByteArray raw(int offset, int width) const { return m_bytes.mid(offset, width); }
    void put(int offset, int width, qint64 value);

    QByteArray m_bytes;
};

// Tenths of a degree in the shortest form with a point: 253 "25.3", 250 "25", -45 "-4.5".
QString formatTenths(int tenths);

// A whole recorder file (or its first maxBytes). A file that cannot be read, or
// is shorter than 512 bytes, is refused with an Error naming it.
QByteArray readRecorderFile(const QString &path, qint64 maxBytes = -1);

// The first 512 bytes of an image or configuration file. A file that cannot be
// read, or is shorter than 512 bytes, is refused with an Error.
HeaderBlock readHeaderBlock(const QString &path);
