// Stored texts made safe for one line of output and for a file's name.
#include "core/plaintext.h"

#include <gtest/gtest.h>

namespace {

TEST(FileNameText, KeepsTheTitleAndReplacesWhatAPathOrADiskWouldMisread)
{
    // Slashes turn into dashes and leading dots go, so "../../etc/passwd" starts with "-". A text
    // with nothing left, such as " . ", gives "-": the name is not empty.
    const struct {
        const char *text;
        const char *name;
    } cases[] = {
        {"Рефрижератор 1001 — рейс 2026-11-13", "Рефрижератор 1001 — рейс 2026-11-13"},
        {"ООО А/Б: «Холод» \\ *?<>|\"", "ООО А-Б- «Холод» - ------"},
        {"../../etc/passwd", "-..-etc-passwd"},
        {"  .скрытый.  ", "скрытый"},
        {"строка\nвторая", "строка вторая"},
        {" . ", "-"},
        {"", "-"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileNameText(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
    // A long text is cut: 300 letters give 120.
    EXPECT_EQ(fileNameText(QString(300, QLatin1Char('x'))).size(), 120);
}

} // namespace
