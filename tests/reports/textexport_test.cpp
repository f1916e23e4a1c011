// The text export's bytes: Windows-1251, CR LF, a tab after every heading,
// none after a data line's last column.
#include "reports/deliveryreport.h"
#include "reports/textexport.h"

#include "core/codepage1251.h"
#include "core/walltime.h"
#include "reportfixture.h"
#include "support/testsupport.h"

using namespace reportfixture;
using testsupport::readFile;

namespace {

// Nine columns: the time, four probes, four inputs. The third probe has no name, so its heading is
// the empty text between two tabs. As the last heading also ends in a tab, splitting this line at
// tabs gives ten pieces, while a data line gives nine.
const QString kHeading = QStringLiteral("Дата и время измерения\tКамера 1\tКамера 2\t\tДатчик 4\tД 1\tД 2\tД 3\tД 4\t\r\n");

QDateTime at(int day, int hour, int minute)
{
    return wallTime(QDate(2024, 3, day), QTime(hour, minute));
}

class TextExport : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base SetUp returns from that call alone. Without this check the lines
        // below would use db, which stays null for a skipped test.
        if (IsSkipped())
            return;
        addRecorder(dm, {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"), QString(), QStringLiteral("Датчик 4")});
        path = db->folder() + QStringLiteral("/export.txt");
    }
    QString exported(int id)
    {
        exportDeliveryText(dm, id, path);
        return fromWindows1251(readFile(path));
    }
    QString path;
};

TEST_P(TextExport, DeliveryLinesAreThoseOfTheReport)
{
    addDelivery(*db, 1, at(1, 10, 0), at(1, 10, 2));
    // The third value holds two bits per probe, the first probe lowest: 1 prints ">", 2 prints
    // "<", 0 a blank. So 0b0110'1010 reads 2, 2, 2, 1 and gives "<", "<", "<", ">". A value below
    // -100 prints as a single blank without its mark, while -100 itself is printed. Of the inputs,
    // -1 gives a blank, 0 a dot, 1 and 9 an "X", 8 an "O".
    addSamples(*db, {
                        {at(1, 9, 59), {1, 1, 1, 1}, 0, {0, 0, 0, 0}},  // before the start
                        {at(1, 10, 0), {-18.25, 3.04, -100.01, -100}, 0b1001'0001, {-1, 1, 8, 0}},
                        {at(1, 10, 1), {-5, 0, 12.5, 4.55}, 0b0110'1010, {9, -1, -1, -1}},
                        {at(1, 10, 2), {-300, -300, -300, -300}, 0xFF, {0, 0, 0, 0}},  // the end is included
                        {at(1, 10, 3), {2, 2, 2, 2}, 0, {0, 0, 0, 0}},               // after it
                    });
    // The comma operator runs the export before the path is handed to readFile.
    const QByteArray bytes = readFile((exportDeliveryText(dm, 1, path), path));
    EXPECT_EQ(bytes, toWindows1251(kHeading + QStringLiteral("1 Mar 2024 10:00:00\t-18.3>\t3.0 \t \t-100.0<\t \tX\tO\t.\r\n"
                                                              "1 Mar 2024 10:01:00\t-5.0<\t0.0<\t12.5<\t4.6>\tX\t \t \t \r\n"
                                                              "1 Mar 2024 10:02:00\t \t \t \t \t.\t.\t.\t.\r\n")));
}

TEST_P(TextExport, TheReportPrintsTheLargestStoredValuesAsTheExportDoes)
{
    addDelivery(*db, 4, at(4, 10, 0), at(4, 10, 0));
    // A NUMERIC(9,2) is kept in 32 bits: the engine takes up to 21474836.47.
    addSamples(*db, {{at(4, 10, 0), {0, 0, 0, 0}, 0b0000'0001, {0, 0, 0, 0}}});
    db->exec({QStringLiteral("update POZYCJE set P1 = 21474836.47, P2 = 1000000.05, P3 = -21474836.48, P4 = -99.95 "
                             "where DATA = '2024-03-04 10:00:00'")});
    // value(1) gives an empty string when there is no data line, so the size check below fails
    // instead of an index running out of range.
    const QStringList line = exported(4).split(QStringLiteral("\r\n")).value(1).split(QLatin1Char('\t'));
    ASSERT_EQ(line.size(), 9);
    // Halves round away from zero: 1000000.05 gives 1000000.1 and -99.95 gives -100.0. The third
    // value lies below -100 and prints as a blank.
    EXPECT_EQ(line.mid(1, 4), (QStringList{"21474836.5>", "1000000.1 ", " ", "-100.0 "}));
    const auto report = DeliveryReport::forDelivery(dm, 4);
    ASSERT_TRUE(report);
    report->fetchAll();
    ASSERT_EQ(report->rowCount(), 1);
    QVector<QString> texts(9);
    report->rowTexts(0, texts);
    EXPECT_EQ(QStringList(texts.begin(), texts.end()), line);
}

TEST_P(TextExport, EmptyDeliveryGivesTheHeadingAlone)
{
    addDelivery(*db, 2, at(2, 10, 0), at(2, 11, 0));
    addSamples(*db, {{at(2, 11, 1), {1, 1, 1, 1}, 0, {0, 0, 0, 0}}});
    EXPECT_EQ(exported(2), kHeading);
}

TEST_P(TextExport, OpenDeliveryRunsToNow)
{
    const QDateTime now = wallTimeNow();
    // Cut to the whole minute, then two minutes back: at 10:05:37 the start is 10:03:00 and its
    // sample 10:04:00, which has passed whatever the second.
    const QDateTime start = wallTimeFromSecs(now.toSecsSinceEpoch() / 60 * 60 - 120);
    addDelivery(*db, 3, start, QDateTime());
    addSamples(*db, {{start.addSecs(60), {1, 1, 1, 1}, 0, {0, 0, 0, 0}},
                     {now.addSecs(3600), {2, 2, 2, 2}, 0, {0, 0, 0, 0}}});  // not yet
    const QStringList lines = exported(3).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);  // heading, one sample, and the empty rest after the last CR LF
    EXPECT_EQ(lines[1], dateTimeText(start.addSecs(60)) + QStringLiteral("\t1.0 \t1.0 \t1.0 \t1.0 \t.\t.\t.\t."));
}

TEST_P(TextExport, MissingDeliveryOrUnwritableFileLeavesNoFile)
{
    addDelivery(*db, 4, at(4, 10, 0), at(4, 11, 0));
    EXPECT_FALSE(testsupport::errorText([&] { exportDeliveryText(dm, 99, path); }).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    const QString missingFolder = db->folder() + QStringLiteral("/no/such/folder/x.txt");
    // Delivery 4 exists, so here the folder alone can make the export fail.
    EXPECT_FALSE(testsupport::errorText([&] { exportDeliveryText(dm, 4, missingFolder); }).isEmpty());
    // An existing file is replaced only by a complete export.
    testsupport::writeFile(path, "old");
    EXPECT_FALSE(testsupport::errorText([&] { exportDeliveryText(dm, 99, path); }).isEmpty());
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

INSTANTIATE_ON_EACH_ENGINE(TextExport);

} // namespace
