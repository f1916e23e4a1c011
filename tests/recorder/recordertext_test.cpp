/*
 * Checks the conversion between QString and the recorder's one-byte text in both directions, with
 * chosen strings and then over all 256 byte values and all 65536 UTF-16 units. What has no
 * counterpart on the other side vanishes without a placeholder, so a result can be shorter than
 * its input. The display form also cuts at the first NUL and drops trailing spaces.
 */
#include "recorder/recordertext.h"

#include <gtest/gtest.h>

namespace {

TEST(RecorderText, EncodesByTheTable)
{
    const std::pair<QString, QByteArray> cases[] = {
        {QStringLiteral("Холод 1"), "\x95\xAE\xAB\xAE\xA4\x20\x31"},
        {QStringLiteral("АЯапряЁёЄєЇїЎў°№"), "\x80\x9F\xA0\xAF\xE0\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xFC"},
        {QStringLiteral("AҐIІBłC"), "AIBC"}, // Ґ, Cyrillic І and ł have no byte
        {QStringLiteral("€ «»"), " "},
        {QString(), QByteArray()},
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(encodeRecorderText(text), bytes) << qPrintable(text);
}

TEST(RecorderText, DecodesByTheTable)
{
    // The literal "A\xC4" "B" is split because a hex escape swallows every hex digit after it, and
    // B is one. The explicit length 3 keeps the NUL, where a plain literal would end.
    const std::pair<QByteArray, QString> cases[] = {
        {"\x95\xAE\xAB\xAE\xA4\x20\x31", QStringLiteral("Холод 1")},
        {"\xF8\xF9\xFA", QStringLiteral("°°°")},
        {"A\xC4" "B", QStringLiteral("AB")}, // box drawing: one character shorter
        {"\xB0\xDF\xFB\xFD\xFE\xFF", QString()},
        {QByteArray("a\0b", 3), QStringLiteral("a") + QChar(0) + QStringLiteral("b")},
        {QByteArray(), QString()},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(decodeRecorderText(bytes), text) << bytes.toHex().constData();
}

TEST(RecorderText, EveryCharacterOfTheTableRoundTrips)
{
    int characters = 0;
    for (int b = 0; b < 256; ++b) {
        const QByteArray byte(1, char(b));
        const QString decoded = decodeRecorderText(byte);
        // 0x00-0xAF give 176 characters, 0xE0-0xF8 give 25 and 0xFC one: 202 in all.
        const bool inTable = b < 0xB0 || (b >= 0xE0 && b <= 0xF8) || b == 0xFC;
        if (b == 0xF9 || b == 0xFA) {
            EXPECT_EQ(encodeRecorderText(decoded), "\xF8"); // the dots come back as degrees
        } else if (inTable) {
            ASSERT_EQ(decoded.size(), 1) << b;
            EXPECT_EQ(encodeRecorderText(decoded), byte) << b;
            ++characters;
        } else {
            EXPECT_TRUE(decoded.isEmpty()) << b;
        }
    }
    EXPECT_EQ(characters, 202);

    // No other character of the basic plane has a byte.
    int encodable = 0;
    for (int c = 0; c <= 0xFFFF; ++c) {
        const QByteArray bytes = encodeRecorderText(QString(QChar(char16_t(c))));
        if (bytes.isEmpty())
            continue;
        ++encodable;
        EXPECT_EQ(decodeRecorderText(bytes), QString(QChar(char16_t(c)))) << c;
    }
    // The first loop already found 202 different characters that encode, so an equal count leaves
    // room for no other.
    EXPECT_EQ(encodable, 202);
}

TEST(RecorderText, DisplayStopsAtNulAndDropsTrailingSpaces)
{
    // In the last case \xC4 decodes to nothing between two spaces. Trimming the bytes before
    // decoding would leave the first of them in the result.
    const std::pair<QByteArray, QString> cases[] = {
        {"  Kam 1   ", QStringLiteral("  Kam 1")},
        {QByteArray("AB\0CD  ", 7), QStringLiteral("AB")},
        {QByteArray(16, ' '), QString()},
        {QByteArray(16, '\0'), QString()},
        {"\x84\xA2\xA5\xE0\xA8 \xC4 ", QStringLiteral("Двери")},
    };
    for (const auto &[field, shown] : cases)
        EXPECT_EQ(displayRecorderText(field), shown) << field.toHex().constData();
}

} // namespace
