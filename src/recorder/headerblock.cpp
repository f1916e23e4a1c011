/*
 * Describes the recorder's header as a table of named fields and gives typed access to the bytes
 * behind them. Readers and writers pass a HeaderField from headerFields() to HeaderBlock, which
 * uses its kind to interpret the bytes and its offset and width to place them. Setters do not
 * touch the check word, so updateChecksum comes after the last change.
 */
#include "recorder/headerblock.h"

#include "core/error.h"
#include "recorder/recordertext.h"

#include <QCoreApplication>
#include <QFile>

namespace {

struct FieldGroup {
    const char *name;
    int offset;
    int count; // 1: a single field, named without a number
    int width;
    FieldKind kind;
};

QList<HeaderField> buildFieldTable()
{
    using namespace HeaderLayout;
    static const FieldGroup groups[] = {
        {"RecordInterval", RecordInterval, 1, 1, FieldKind::Interval},
        {"DoorFitted", DoorFitted, 4, 2, FieldKind::Word},
        {"HeaderLine1", HeaderLine1, 1, LineWidth, FieldKind::Text},
        {"HeaderLine2", HeaderLine2, 1, LineWidth, FieldKind::Text},
        {"FooterLine1", FooterLine1, 1, LineWidth, FieldKind::Text},
        {"FooterLine2", FooterLine2, 1, LineWidth, FieldKind::Text},
        {"AlarmEnabled", AlarmEnabled, 4, 1, FieldKind::Enable},
        {"AlarmMax", AlarmMax, 4, 2, FieldKind::Limit},
        {"AlarmMin", AlarmMin, 4, 2, FieldKind::Limit},
        {"ModelFlag", ModelFlag, 1, 1, FieldKind::Byte},
        {"SerialNumber", SerialNumber, 1, 3, FieldKind::Serial},
        {"ProbeName", ProbeName, 4, NameWidth, FieldKind::Text},
        {"DoorName", DoorName, 4, NameWidth, FieldKind::Text},
        {"AlarmDelay", AlarmDelay, 4, 1, FieldKind::Delay},
        {"PreAlarmDelay", PreAlarmDelay, 4, 1, FieldKind::Delay},
        {"ExtraAlarmMaxShift", ExtraAlarmMaxShift, 4, 1, FieldKind::Shift},
        {"ExtraAlarmMinShift", ExtraAlarmMinShift, 4, 1, FieldKind::Shift},
        {"ExtraAlarmDelay", ExtraAlarmDelay, 4, 1, FieldKind::Delay},
        {"ExtraAlarmEnabled", ExtraAlarmEnabled, 4, 1, FieldKind::Enable},
        {"PreAlarmEnabled", PreAlarmEnabled, 4, 1, FieldKind::Enable},
        {"PreAlarmMax", PreAlarmMax, 4, 2, FieldKind::Limit},
        {"PreAlarmMin", PreAlarmMin, 4, 2, FieldKind::Limit},
        {"Checksum", Checksum, 1, 2, FieldKind::Word},
    };
    // Each group is expanded into consecutive fields numbered from 1: AlarmMax, two bytes wide,
    // yields AlarmMax1 to AlarmMax4 at 0, 2, 4 and 6 bytes from the group's offset. The table's
    // order is also the order in which changes are listed.
    QList<HeaderField> fields;
    for (const FieldGroup &g : groups) {
        for (int i = 0; i < g.count; ++i) {
            QString name = QString::fromLatin1(g.name);
            if (g.count > 1)
                name += QString::number(i + 1);
            fields.append({name, g.offset + i * g.width, g.width, g.kind, g.offset, i});
        }
    }
    return fields;
}

} // namespace

// Must agree with settingOf in configblock.cpp: a kind let through here needs a settings member
// for each of its fields.
bool isEditable(FieldKind kind)
{
    return kind != FieldKind::Byte && kind != FieldKind::Word && kind != FieldKind::Serial;
}

// Built once on first use and constant afterwards, so the pointers findHeaderField returns stay
// valid and must not be deleted.
const QList<HeaderField> &headerFields()
{
    static const QList<HeaderField> fields = buildFieldTable();
    return fields;
}

// The match is exact and case-sensitive, number included: "AlarmMax1" is found, "AlarmMax" gives
// null.
const HeaderField *findHeaderField(const QString &name)
{
    for (const HeaderField &f : headerFields())
        if (f.name == name)
            return &f;
    return nullptr;
}

quint16 crc16Modbus(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        // The cast stops a byte of 0x80 or above from being sign-extended and flipping the upper
        // half of the CRC.
        crc ^= static_cast<quint8>(c);
        // Works from the lowest bit up, hence the right shift and the bit-reversed polynomial
        // 0xA001. Empty input leaves the start value 0xFFFF.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc;
}

HeaderBlock::HeaderBlock() : m_bytes(Size, '\0') {}

// Takes a copy of the first Size bytes and ignores the rest, so a whole memory image may be passed
// in.
HeaderBlock::HeaderBlock(QByteArrayView bytes)
{
    if (bytes.size() < Size)
        throw Error(QCoreApplication::translate("HeaderBlock", "Not a recorder image: %1 bytes hold no 512-byte header block").arg(bytes.size()));
    m_bytes = bytes.first(Size).toByteArray();
}

qint64 HeaderBlock::value(const HeaderField &f) const
{
    switch (f.kind) {
    case FieldKind::Interval:
    case FieldKind::Enable:
    case FieldKind::Delay:
    case FieldKind::Byte:
        return u8(f.offset);
    case FieldKind::Word:
        return u16(f.offset);
    case FieldKind::Limit:
        return s16(f.offset);
    case FieldKind::Shift:
        return s8(f.offset);
    case FieldKind::Serial:
        // The serial number is three bytes wide; the mask drops the fourth.
        return u32(f.offset) & 0xFFFFFF;
    case FieldKind::Text:
        break;
    }
    return 0;
}

QString HeaderBlock::displayValue(const HeaderField &f) const
{
    switch (f.kind) {
    case FieldKind::Text:
        return displayRecorderText(text(f));
    case FieldKind::Limit:
    case FieldKind::Shift:
        return formatTenths(int(value(f)));
    default:
        return QString::number(value(f));
    }
}

// Stores the low byte first; a negative value comes out in two's complement, so -5 in two bytes is
// FB FF. Bits beyond the width are lost without an error, so callers check the range beforehand.
void HeaderBlock::put(int offset, int width, qint64 value)
{
    for (int i = 0; i < width; ++i)
        m_bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

void HeaderBlock::setValue(const HeaderField &f, qint64 value)
{
    put(f.offset, f.width, value);
}

void HeaderBlock::setText(const HeaderField &f, const QByteArray &bytes)
{
    // Cut and padded to exactly the field's width: a replacement of another length would shift all
    // the bytes behind it.
    const QByteArray filled = bytes.left(f.width).leftJustified(f.width, ' ');
    m_bytes.replace(f.offset, f.width, filled);
}

void HeaderBlock::updateChecksum()
{
    // Covers the bytes before the check word only, so the result does not depend on the old check
    // word.
    put(HeaderLayout::Checksum, 2, crc16Modbus(QByteArrayView(m_bytes).first(HeaderLayout::Checksum)));
}

QString formatTenths(int tenths)
{
    const int magnitude = tenths < 0 ? -tenths : tenths;
    // The sign is handled apart because -5 / 10 is 0 and would lose it: -5 gives "-0.5", 50 gives
    // "5".
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 10);
    if (magnitude % 10 != 0)
        text += QLatin1Char('.') + QString::number(magnitude % 10);
    return text;
}

// A negative maxBytes reads the whole file; a limit below the header size always ends in the "not
// a recorder image" Error.
QByteArray readRecorderFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QCoreApplication::translate("HeaderBlock", "Cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    // Tested before the size, so that a failed read is not reported as a file that is too short.
    if (file.error() != QFileDevice::NoError)
        throw Error(QCoreApplication::translate("HeaderBlock", "Cannot read %1: %2").arg(path, file.errorString()));
    if (bytes.size() < HeaderBlock::Size)
        throw Error(QCoreApplication::translate("HeaderBlock", "%1 is not a recorder image: it has no 512-byte header block").arg(path));
    return bytes;
}

HeaderBlock readHeaderBlock(const QString &path)
{
    return HeaderBlock(readRecorderFile(path, HeaderBlock::Size));
}
