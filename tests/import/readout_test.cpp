// The recorder drive, the copy of its image and the drive search.
#include "core/error.h"
#include "import/drive.h"
#include "import/readout.h"
#include "support/recorderdrive.h"
#include "support/testsupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using testsupport::errorText;
using testsupport::readFile;
using testsupport::RecorderDrive;
using testsupport::writeFile;

namespace {

TEST(findRecorderDrive, FirstVolumeWithTheWholeLabelInAnyCase)
{
    const struct {
        const char *volumes;
        const char *drive;
    } cases[] = {
        {"STICK=/media/a;ZIDIZEVIZID=/media/e;ZIDIZEVIZID=/media/f", "/media/e/"},  // two recorders: the first
        {"zidizevizid=/media/e", "/media/e/"},                                      // lower case
        {"ZiDiZeViZiD=/media/e/", "/media/e/"},
        {"ZIDIZEVIZID1=/media/e;ZIDIZEVIZI=/media/f", ""},                           // one more, one less
        {" ZIDIZEVIZID=/media/e", ""},
        {"/media/e;ZIDIZEVIZID=/media/f", "/media/f/"},                              // an unreadable label
        {"", ""},                                                                   // no drive at all
        {"STICK=/media/a;BACKUP=/media/b", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(findRecorderDrive(volumesFromText(QString::fromUtf8(c.volumes))), QString::fromUtf8(c.drive))
            << c.volumes;

    Volume unreadable;
    unreadable.label = kRecorderLabel;  // whatever it holds, a label that could not be read does not match
    unreadable.labelRead = false;
    unreadable.root = QStringLiteral("/media/e/");
    EXPECT_EQ(findRecorderDrive({unreadable}), QString());
}

TEST(findRecorderDrive, ReportsEachVolumeExaminedUntilTheRecorder)
{
    const struct {
        const char *volumes;
        QList<int> examined;
    } cases[] = {
        {"STICK=/media/a;ZIDIZEVIZID=/media/e;BACKUP=/media/f", {1, 2}},  // stops at the recorder
        {"STICK=/media/a;/media/b;BACKUP=/media/f", {1, 2, 3}},          // none: every one
        {"", {}},
    };
    for (const auto &c : cases) {
        const QList<Volume> volumes = volumesFromText(QString::fromUtf8(c.volumes));
        QList<int> examined;
        findRecorderDrive(volumes, [&](int n, int count) {
            examined << n;
            EXPECT_EQ(count, volumes.size());
        });
        EXPECT_EQ(examined, c.examined) << c.volumes;
    }
}

struct Steps {
    QList<qint64> blocks;
    QList<qint64> sizes;
    CopyProgress progress()
    {
        return [this](qint64 block, qint64 size) {
            blocks << block;
            sizes << size;
        };
    }
};

// copyImageFile from a recorder image to its copy, both in a folder of the test's own.
class ImageCopy : public testing::Test {
protected:
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("data0000.bin"));
    const QString dump = dir.filePath(QStringLiteral("dump0.bin"));
};

TEST_F(ImageCopy, AdvancesByTheBytesOfEachBlock)
{
    QByteArray image(2097152, '\0');
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + i / 4097);
    writeFile(source, image);
    Steps steps;
    copyImageFile(source, dump, steps.progress());
    ASSERT_EQ(steps.blocks.size(), 512);
    EXPECT_EQ(steps.blocks.count(4097), 511);
    EXPECT_EQ(steps.blocks.last(), 3585);
    EXPECT_EQ(steps.sizes.count(2097152), 512);
    EXPECT_EQ(readFile(dump), image);

    // An empty image gives an empty copy and no step; it replaces the last one.
    writeFile(source, QByteArray());
    Steps none;
    copyImageFile(source, dump, none.progress());
    EXPECT_TRUE(none.blocks.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dump));
    EXPECT_EQ(QFileInfo(dump).size(), 0);
}

// Writes beyond a size fail with the file system's "File too large" while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_old{};
    void (*m_signal)(int);
};

TEST_F(ImageCopy, AFailedCopyLeavesTheLastCopyAndNoTemporaryFile)
{
    const QByteArray last = RecorderDrive::simulated(1001);
    writeFile(dump, last);
    writeFile(source, RecorderDrive::simulated(1002));

    // A write failing midway, as on a full disk.
    QString text;
    {
        FileSizeLimit limit(300000);
        text = errorText([&] { copyImageFile(source, dump); });
    }
    EXPECT_TRUE(text.contains(QStringLiteral("File too large"))) << text.toStdString();
    EXPECT_EQ(readFile(dump), last);

    // The image cut short under the copy, as when the drive goes.
    int blocks = 0;
    text = errorText([&] {
        copyImageFile(source, dump, [&](qint64, qint64) {
            if (++blocks == 100)
                QFile::resize(source, 200000);
        });
    });
    EXPECT_TRUE(text.contains(QStringLiteral("ended after"))) << text.toStdString();
    EXPECT_EQ(readFile(dump), last);

    // A source that is not there.
    text = errorText([&] { copyImageFile(dir.filePath(QStringLiteral("missing.bin")), dump); });
    EXPECT_TRUE(text.contains(QStringLiteral("No such file"))) << text.toStdString();

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("data0000.bin"), QStringLiteral("dump0.bin")}));
}

TEST(readOutRecorderDrive, CopiesTheImageAndListsTheFullPath)
{
    const QByteArray image = RecorderDrive::simulated(4242);
    RecorderDrive drive(image);
    QTemporaryDir program;
    // A folder deeper than the 100 characters a list entry once held.
    const QString folder = program.filePath(QString(60, QLatin1Char('a')) + QLatin1Char('/') + QString(60, QLatin1Char('b')));
    QDir().mkpath(folder);

    QStringList files{QStringLiteral("kept")};
    qint64 copied = 0;
    EXPECT_TRUE(readOutRecorderDrive(folder, files, [&](qint64 block, qint64) { copied += block; }));
    const QString dump = folder + QStringLiteral("/dump0.bin");
    EXPECT_EQ(files, (QStringList{QStringLiteral("kept"), dump}));
    EXPECT_GT(dump.size(), 130);
    EXPECT_EQ(readFile(dump), image);
    EXPECT_EQ(copied, image.size());

    // A recorder drive without an image: found, nothing listed.
    QFile::remove(drive.imagePath());
    files.clear();
    EXPECT_TRUE(readOutRecorderDrive(folder, files));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(readFile(dump), image);  // the last copy stays

    // No recorder drive.
    drive.pullOut();
    EXPECT_FALSE(readOutRecorderDrive(folder, files));
    EXPECT_TRUE(files.isEmpty());
}

TEST(searchRecorderDrive, ReportsTheHeaderOfTheFirstRecorderDrive)
{
    const QByteArray image = RecorderDrive::simulated(0x12ABCD);
    RecorderDrive drive(image);
    RecorderDrive::pullOut();
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("data0000.bin")), RecorderDrive::simulated(77));
    qputenv("KRIOTRAKR_REMOVABLE_VOLUMES",
             "STICK=" + other.path().toUtf8() + ";zidizevizid=" + drive.root.path().toUtf8() + ";ZIDIZEVIZID=" +
                 other.path().toUtf8());

    DriveSearchResult found = searchRecorderDrive();
    ASSERT_EQ(found.count, 1);
    EXPECT_EQ(found.serials, QList<int>{0x12ABCD});
    EXPECT_EQ(found.headers, QList<HeaderBlock>{HeaderBlock(image)});

    // An image without a whole header block, no image, no drive: nothing found.
    drive.plugIn();
    drive.setImage(image.left(511));
    EXPECT_EQ(searchRecorderDrive().count, 0);
    QFile::remove(drive.imagePath());
    EXPECT_EQ(searchRecorderDrive().count, 0);
    drive.pullOut();
    found = searchRecorderDrive();
    EXPECT_EQ(found.count, 0);
    EXPECT_TRUE(found.serials.isEmpty());
}

} // namespace
