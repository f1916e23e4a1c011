/*
 * Converts recorder text fields between single bytes and QString through one table built at
 * compile time. Decoding looks a byte up directly, while encoding searches the same table
 * backwards, so both directions stay in step. Bytes and characters without a counterpart are
 * skipped, so a result can be shorter than its input. The two field readers add the cut at the
 * first NUL on top of the decoder.
 */
#include "recorder/recordertext.h"

#include <array>

namespace {

// U+FFFF is a Unicode noncharacter, so it cannot clash with a real letter in the table.
constexpr char16_t NoChar = 0xFFFF;

// Code page 866 byte to Unicode, restricted to what the recorder carries.
constexpr std::array<char16_t, 256> makeDecodeTable()
{
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[b] = NoChar;
    for (int b = 0x00; b <= 0x7F; ++b)
        t[b] = char16_t(b);
    // The Cyrillic letters lie in two runs, with a gap from 0xB0 to 0xDF: 0xAF gives U+043F, and
    // 0xE0 carries on at U+0440.
    for (int b = 0x80; b <= 0xAF; ++b) // А .. Я, а .. п
        t[b] = char16_t(0x0410 + (b - 0x80));
    for (int b = 0xE0; b <= 0xEF; ++b) // р .. я
        t[b] = char16_t(0x0440 + (b - 0xE0));
    t[0xF0] = u'Ё';
    t[0xF1] = u'ё';
    t[0xF2] = u'Є';
    t[0xF3] = u'є';
    t[0xF4] = u'Ї';
    t[0xF5] = u'ї';
    t[0xF6] = u'Ў';
    t[0xF7] = u'ў';
    t[0xF8] = u'°';
    t[0xFC] = u'№';
    return t;
}

constexpr std::array<char16_t, 256> DecodeTable = makeDecodeTable();

// The small dot signs read as degrees too, but degrees are written as 0xF8.
char16_t decodeByte(unsigned char b)
{
    return b == 0xF9 || b == 0xFA ? u'°' : DecodeTable[b];
}

int encodeChar(char16_t c)
{
    if (c <= 0x7F)
        return c;
    // Without this test, U+FFFF would match the first unassigned slot and be written as that byte.
    if (c == NoChar)
        return -1;
    // Bytes 0xF9 and 0xFA are unassigned in the table itself, so a degree sign is found at 0xF8
    // alone.
    for (int b = 0x80; b < 256; ++b)
        if (DecodeTable[b] == c)
            return b;
    return -1;
}

} // namespace

QString decodeRecorderText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const char16_t c = decodeByte(static_cast<unsigned char>(b));
        if (c != NoChar)
            text.append(QChar(c));
    }
    return text;
}

QByteArray encodeRecorderText(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const int b = encodeChar(c.unicode());
        if (b >= 0)
            bytes.append(char(b));
    }
    return bytes;
}

QString displayRecorderText(const QByteArray &field)
{
    // The cut comes before decoding, so leftover bytes behind the NUL never reach the text.
    const qsizetype nul = field.indexOf('\0');
    QString text = decodeRecorderText(nul < 0 ? field : field.left(nul));
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

QString recorderTextUpToNul(const QByteArray &field)
{
    // NUL decodes to U+0000 and so survives as the separator. Trailing spaces are kept here,
    // unlike in displayRecorderText.
    return decodeRecorderText(field).section(QChar(0), 0, 0);
}
