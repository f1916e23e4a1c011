// The unbuffered read of the start of a file: through O_DIRECT where the file
// system allows it, after dropping the cached pages where it does not.
#include "core/error.h"
#include "platform/unbufferedread.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray pattern(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + 7) & 0xFF);
    return b;
}

TEST(UnbufferedRead, ReadsTheStartOfTheFile)
{
    QTemporaryDir dir;
    const struct {
        int fileSize, asked, expected;
    } cases[] = {{2 * 1024 * 1024, 512, 512}, {512, 512, 512}, {700, 512, 512}, {300, 512, 300},
                 {0, 512, 0}, {5000, 1024, 1024}};
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("data%1.bin").arg(c.fileSize));
        testsupport::writeFile(path, pattern(c.fileSize));
        const UnbufferedRead read = readUnbuffered(path, c.asked);
        EXPECT_EQ(read.bytes, pattern(c.fileSize).left(c.expected)) << c.fileSize << " " << c.asked;
    }
}

// procfs refuses O_DIRECT (EINVAL, as tmpfs did before Linux 6.6): the read
// falls back to a normal one.
TEST(UnbufferedRead, FallsBackWhereTheFileSystemRefusesDirectIo)
{
    const QString path = QStringLiteral("/proc/version");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray expected = file.read(512);
    const UnbufferedRead read = readUnbuffered(path);
    EXPECT_FALSE(read.direct);
    EXPECT_EQ(read.bytes, expected);
}

TEST(UnbufferedRead, RefusesWhatCannotBeRead)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const QString text = testsupport::errorText([&] { readUnbuffered(missing); });
    EXPECT_TRUE(text.startsWith(missing)) << text.toStdString();
    EXPECT_THROW(readUnbuffered(dir.path()), Error);  // a folder
    testsupport::writeFile(dir.filePath(QStringLiteral("f.bin")), pattern(1024));
    EXPECT_THROW(readUnbuffered(dir.filePath(QStringLiteral("f.bin")), 100), Error);
}

} // namespace
