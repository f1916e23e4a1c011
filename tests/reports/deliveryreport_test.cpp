// The delivery report laid out and written as PDF, read back as text.
#include "reports/deliveryreport.h"

#include "core/walltime.h"
#include "db/evidence.h"
#include "db/printoutheader.h"
#include "recorder/presentation.h"
#include "import/import.h"
#include "recorder/simulator.h"
#include "reportfixture.h"
#include "reports/output.h"
#include "reports/textexport.h"
#include "support/testsupport.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

using namespace reportfixture;

namespace {

const QString kHeadings = QStringLiteral("Дата и время измерения");
const QDateTime kStart = wallTime(QDate(2024, 5, 1), QTime(0, 0));

const QString kSummaryTitle = QStringLiteral("Сводка");

// The sample lines of a page: those that start with a date-time text, above the
// summary (whose times of minimum and maximum start lines too).
QStringList sampleLines(const QString &page)
{
    static const QRegularExpression time(QStringLiteral("^\\s*\\d+ \\w+ \\d{4}( \\d\\d:\\d\\d:\\d\\d)?\\s"));
    QStringList lines;
    for (const QString &line : page.section(kSummaryTitle, 0, 0).split(QLatin1Char('\n')))
        if (time.match(line).hasMatch())
            lines << line.trimmed();
    return lines;
}

class DeliveryReportTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        addRecorder(dm, {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"), QStringLiteral("Наружный"),
                         QStringLiteral("Датчик 4")});
    }
    // The period report of `samples` minute samples from kStart as PDF pages.
    QStringList periodPages(int samples, std::unique_ptr<DeliveryReport> *keep = nullptr)
    {
        addMinuteSamples(*db, kStart, samples);
        auto report = DeliveryReport::forPeriod(dm, kRecorder, kStart, kStart.addDays(400));
        report->fetchAll();
        const QString pdf = db->folder() + QStringLiteral("/report.pdf");
        report::writePdfFile(report->layout(), pdf, report->texts().trip);
        EXPECT_EQ(report->layout().pageCount(), pdfPages(pdf).size());
        if (keep)
            *keep = std::move(report);
        return pdfPages(pdf);
    }
};

TEST_P(DeliveryReportTest, TitleBlockAndLines)
{
    ASSERT_TRUE(writePrintoutHeader(dm, QStringLiteral("ООО Холод-Транс")));
    addDelivery(*db, 1, kStart, kStart.addSecs(120));
    addSamples(*db, {{kStart.addSecs(60), {-18.25, 3, -200, -100}, 0b1100'0001, {-1, 1, 8, 0}}});
    const auto report = DeliveryReport::forDelivery(dm, 1);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->texts().trip, QStringLiteral("Рейс:    1 May 2024  -  1 May 2024 00:02:00"));
    EXPECT_EQ(report->texts().serial, QStringLiteral("№ серийный: 501"));
    EXPECT_EQ(report->texts().name, QStringLiteral("Название:       Рефрижератор 7"));

    const QString pdf = db->folder() + QStringLiteral("/one.pdf");
    report::writePdfFile(report->layout(), pdf, report->texts().trip);
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    // Spaces compared apart: the text reader joins narrow neighbours ("Д 2" reads as "Д2").
    const QString text = pages[0].simplified().remove(QLatin1Char(' '));
    EXPECT_TRUE(text.startsWith(QStringLiteral("ООО Холод-Транс Рейс: 1 May 2024 - 1 May 2024 00:02:00 № серийный: "
                                               "501 Название: Рефрижератор 7 Дата и время измерения Камера 1 Камера 2 "
                                               "Наружный Датчик 4 Д 1 Д 2 Д 3 Д 4")
                                    .remove(QLatin1Char(' '))))
        << pages[0].simplified().toStdString();
    EXPECT_EQ(sampleLines(pages[0]).value(0).simplified(), QStringLiteral("1 May 2024 00:01:00 -18.3> 3.0 -100.0> X O ."));
    EXPECT_EQ(DeliveryReport::forDelivery(dm, 2), nullptr);
}

TEST_P(DeliveryReportTest, OpenDeliveryRunsToNowInTheTripLineToo)
{
    const QDateTime now = wallTimeNow();
    addDelivery(*db, 1, kStart, QDateTime());
    addSamples(*db, {{kStart.addSecs(60), {1, 1, 1, 1}, 0, {0, 0, 0, 0}},
                     {now.addSecs(3600), {2, 2, 2, 2}, 0, {0, 0, 0, 0}}});
    const auto report = DeliveryReport::forDelivery(dm, 1);
    report->fetchAll();
    EXPECT_EQ(report->sampleCount(), 1);
    const QString end = report->texts().trip.section(QStringLiteral("  -  "), 1);
    const QDateTime shown = QLocale().toDateTime(end, QLocale().dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                                          timeFormatWithSeconds());
    EXPECT_LE(std::abs(QDateTime(shown.date(), shown.time(), Qt::UTC).secsTo(now)), 5) << end.toStdString();
}

TEST_P(DeliveryReportTest, EmptyPeriodPrintsTheTitleBlockAndSaysSo)
{
    const QStringList pages = periodPages(0);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Распечатка за период:")));
    EXPECT_FALSE(pages[0].contains(kHeadings));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Нет данных за выбранный период")));
}

// The first page holds the title block, the headings and 56 lines (267 mm of
// printable height: 30 mm of title block and headings, 4.2 mm a line); the
// closing line needs 5.3 mm more, and the summary after it some 50 mm. A later
// page holds 63 lines.
TEST_P(DeliveryReportTest, PageBreaks)
{
    struct Case {
        int samples;
        QVector<int> linesPerPage;
    } const cases[] = {
        {40, {40}},          // the whole report on one page
        {55, {55, 0}},       // the table on one page, the summary on the next
        {56, {56, 0}},       // a full page: the closing line goes to the next one
        {57, {56, 1}},       // one line more
        {200, {56, 63, 63, 18}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.samples);
        db->exec({QStringLiteral("delete from POZYCJE")});
        const QStringList pages = periodPages(c.samples);
        QVector<int> counts;
        QStringList all;
        for (const QString &page : pages) {
            counts << int(sampleLines(page).size());
            all << sampleLines(page);
        }
        EXPECT_EQ(counts, c.linesPerPage);
        ASSERT_EQ(all.size(), c.samples);
        for (int i = 0; i < c.samples; ++i)  // every sample once, in order
            ASSERT_TRUE(all[i].startsWith(dateTimeText(kStart.addSecs(60 * i)) + QLatin1Char(' '))) << i;
        for (int i = 1; i < pages.size(); ++i) {  // continuation pages carry lines only
            EXPECT_FALSE(pages[i].contains(kHeadings)) << i;
            EXPECT_FALSE(pages[i].contains(QStringLiteral("Распечатка"))) << i;
        }
        EXPECT_TRUE(pages[0].contains(kHeadings));
    }
}

// Texts shaped for one device are never drawn on another: pages drawn on the
// screen and then at a printer's resolution with the same shaped texts come out
// as those drawn there afresh.
TEST_P(DeliveryReportTest, ShapedTextsFollowTheDevice)
{
    std::unique_ptr<DeliveryReport> report;
    periodPages(200, &report);
    const report::Layout &layout = report->layout();
    const auto page = [&layout](int dotsPerInch, int number, report::ShapedLines &shaped) {
        const double dotsPerMm = dotsPerInch / 25.4;
        QImage image(QSize(int(210 * dotsPerMm), int(297 * dotsPerMm)), QImage::Format_RGB32);
        image.setDotsPerMeterX(int(dotsPerMm * 1000 + 0.5));
        image.setDotsPerMeterY(int(dotsPerMm * 1000 + 0.5));
        image.fill(Qt::white);
        QPainter painter(&image);
        layout.drawPage(painter, number, shaped);
        return image;
    };
    report::ShapedLines shared;
    const QImage screen = page(96, 1, shared);
    const QImage printer = page(200, 1, shared);
    report::ShapedLines fresh;
    EXPECT_TRUE(printer == page(200, 1, fresh));
    EXPECT_FALSE(printer == page(200, 2, fresh));  // the comparison sees the texts
    EXPECT_TRUE(screen == page(96, 1, fresh));
}

// Another paper lays the same rows out anew: A4 across holds fewer lines a page,
// and the PDF's pages come out wider than high.
TEST_P(DeliveryReportTest, AnotherPaperLaysTheRowsOutAnew)
{
    std::unique_ptr<DeliveryReport> report;
    const QStringList portrait = periodPages(200, &report);
    report::Layout &layout = report->layout();
    layout.setPageSetup({QSizeF(297, 210), QMarginsF(10, 10, 10, 10)});
    const QString pdf = db->folder() + QStringLiteral("/across.pdf");
    report::writePdfFile(layout, pdf, report->texts().documentTitle);
    const QStringList across = pdfPages(pdf);
    EXPECT_EQ(int(across.size()), layout.pageCount());
    EXPECT_GT(across.size(), portrait.size());
    QStringList lines;
    for (const QString &page : across)
        lines << sampleLines(page);
    EXPECT_EQ(lines.size(), 200);
    EXPECT_EQ(layout.rowsOn(1).second - layout.rowsOn(1).first, 45);  // 190 mm between the margins, 4.2 mm a line
}

TEST_P(DeliveryReportTest, LongHeaderGrowsTheTitleBand)
{
    QStringList header;
    for (int i = 1; i <= 8; ++i)
        header << QStringLiteral("Строка заголовка %1").arg(i);
    ASSERT_TRUE(writePrintoutHeader(dm, header.join(QLatin1Char('\n'))));
    const QStringList pages = periodPages(100);
    ASSERT_EQ(pages.size(), 3);  // the summary does not fit under the rest of the lines
    QStringList shown;
    for (const QString &line : pages[0].split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("Строка заголовка")))
            shown << line.trimmed();
    EXPECT_EQ(shown, header);  // one centred line each, none cut off
    const int first = int(sampleLines(pages[0]).size());
    EXPECT_LT(first, 56 - 6);  // seven more lines of 12 pt take the room of several sample lines
    EXPECT_GT(first, 30);
    EXPECT_EQ(first + sampleLines(pages[1]).size(), 100);
    EXPECT_LT(pages[0].indexOf(shown.last()), pages[0].indexOf(QStringLiteral("Распечатка за период:")));
}

TEST_P(DeliveryReportTest, RowsArriveInBatchesAndPagesFollow)
{
    std::unique_ptr<DeliveryReport> report;
    addMinuteSamples(*db, kStart, DeliveryReport::kFirstBatch + 1000);
    report = DeliveryReport::forPeriod(dm, kRecorder, kStart, kStart.addDays(400));
    EXPECT_EQ(report->sampleCount(), DeliveryReport::kFirstBatch);
    EXPECT_FALSE(report->complete());
    const int early = report->layout().pageCount();
    EXPECT_EQ(report->layout().rowsOn(early - 1).second, DeliveryReport::kFirstBatch);
    report->fetchAll();
    EXPECT_TRUE(report->complete());
    EXPECT_GT(report->layout().pageCount(), early);
    const auto [first, last] = report->layout().rowsOn(report->layout().pageCount() - 1);
    EXPECT_EQ(last, DeliveryReport::kFirstBatch + 1000);
    EXPECT_LT(first, last);
    // The rows fetched before the check of the originals was ready are counted too.
    EXPECT_EQ(report->originalsLine(), QStringLiteral("Не подтверждено оригиналом: 1400 строк"));
    // A report closed while it fetches stops its check and goes at once.
    report = DeliveryReport::forPeriod(dm, kRecorder, kStart, kStart.addDays(400));
    report->fetchMore(100);
    report.reset();
}

TEST_P(DeliveryReportTest, PrinterGetsTheChosenPagesAsTheyAreDrawn)
{
    std::unique_ptr<DeliveryReport> report;
    const QStringList all = periodPages(200, &report);
    ASSERT_EQ(all.size(), 4);
    // A printer writing PDF stands in for a real one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = db->folder() + QStringLiteral("/printed.pdf");
    printer.setOutputFileName(printed);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    report::print(report->layout(), printer);
    const QStringList pages = pdfPages(printed);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(sampleLines(pages[0]), sampleLines(all[1]));
    EXPECT_EQ(sampleLines(pages[1]), sampleLines(all[2]));
}

// Four samples a minute apart but for a ten-minute gap before the last; probe
// 3 without a reading, doors 2 and 4 not fitted, door 3 named.
TEST_P(DeliveryReportTest, SummaryFollowsTheClosingLine)
{
    const QDateTime t = kStart;
    addDelivery(*db, 1, t, t.addSecs(3600));
    addSamples(*db, {
                        {t, {-20, 5, -150, 1}, 2, {1, -1, 0, -1}},
                        {t.addSecs(60), {-20, 6, -150, 1}, 2 | 64, {1, -1, 0, -1}},
                        {t.addSecs(120), {20, 7, -150, 1}, 1, {0, -1, 1, -1}},
                        {t.addSecs(720), {20, 5, -150, 1}, 1, {1, -1, 1, -1}},
                    });
    db->exec({QStringLiteral("update REJESTRATORY set NAZWAD3 = 'Задняя' where NR_REJ = 501")});
    const auto report = DeliveryReport::forDelivery(dm, 1);
    ASSERT_TRUE(report->complete());
    const QString pdf = db->folder() + QStringLiteral("/summary.pdf");
    report::writePdfFile(report->layout(), pdf, report->texts().trip);
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1);
    const QString summary = pages[0].section(kSummaryTitle, 1);
    ASSERT_FALSE(summary.isEmpty()) << pages[0].toStdString();
    EXPECT_EQ(sampleLines(pages[0]).size(), 4);
    QStringList rows;
    for (const QString &line : summary.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            rows << line.simplified();
    // Name, readings, minimum, maximum, mean, mean kinetic temperature, high
    // and low alarm; the times of minimum and maximum on the line below.
    const QStringList expected = {
        QStringLiteral("Датчик Измерений Минимум Максимум Среднее СКТ Выше нормы Ниже нормы"),
        QStringLiteral("Камера 1 4 -20.0 20.0 0.0 14.2 0:03:00 0:02:00"),
        QStringLiteral("1 May 2024 00:00:00 1 May 2024 00:02:00"),
        QStringLiteral("Камера 2 4 5.0 7.0 5.8 5.8 0:00:00 0:00:00"),
        QStringLiteral("1 May 2024 00:00:00 1 May 2024 00:02:00"),
        QStringLiteral("Датчик 4 4 1.0 1.0 1.0 1.0 0:01:00 0:00:00"),
        QStringLiteral("1 May 2024 00:00:00 1 May 2024 00:00:00"),
        QStringLiteral("Дверь Открытий Открыта"),
        QStringLiteral("Д 1 2 0:03:00"),
        QStringLiteral("Задняя 1 0:03:00"),
    };
    // Spaces compared apart: the text reader joins narrow neighbours.
    auto squeezed = [](QStringList lines) {
        for (QString &line : lines)
            line.remove(QLatin1Char(' '));
        return lines;
    };
    EXPECT_EQ(squeezed(rows.mid(0, expected.size())), squeezed(expected)) << summary.toStdString();
    EXPECT_TRUE(summary.simplified().contains(summaryRuleLine())) << summary.toStdString();
    EXPECT_TRUE(summary.simplified().contains(summaryNoReadingLine())) << summary.toStdString();

    // The text export is left as it was: no summary there.
    const QString exported = db->folder() + QStringLiteral("/summary.txt");
    exportDeliveryText(dm, 1, exported);
    EXPECT_FALSE(testsupport::readFile(exported).contains("\t14.2"));
}

TEST_P(DeliveryReportTest, SummaryOfBatchesEqualsTheSummaryOfAllSamplesAtOnce)
{
    addMinuteSamples(*db, kStart, DeliveryReport::kFirstBatch + 1000);
    db->exec({QStringLiteral("update POZYCJE set P1 = P1 + mod(extract(minute from DATA), 7), "
                             "ALARMY = mod(extract(minute from DATA), 4), DRZWI = mod(extract(hour from DATA), 2)")});
    auto report = DeliveryReport::forPeriod(dm, kRecorder, kStart, kStart.addDays(400));
    ASSERT_FALSE(report->complete());
    report->fetchAll();
    const QVector<SampleReading> all = readSamples(dm, kRecorder, kStart, kStart.addDays(400));
    ASSERT_EQ(all.size(), DeliveryReport::kFirstBatch + 1000);
    const SampleSummary whole = summarizeSamples(all.constData(), all.constData() + all.size());
    const SampleSummary batched = report->summary();
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(batched.probes[i].has_value(), whole.probes[i].has_value()) << i;
        if (!whole.probes[i])
            continue;
        const ProbeSummary &a = *batched.probes[i];
        const ProbeSummary &b = *whole.probes[i];
        EXPECT_EQ(a.readings, b.readings);
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.minMsecs, b.minMsecs);
        EXPECT_EQ(a.max, b.max);
        EXPECT_EQ(a.maxMsecs, b.maxMsecs);
        EXPECT_DOUBLE_EQ(a.mean, b.mean);
        EXPECT_DOUBLE_EQ(*a.mkt, *b.mkt);
        EXPECT_EQ(a.highAlarmSecs, b.highAlarmSecs);
        EXPECT_EQ(a.lowAlarmSecs, b.lowAlarmSecs);
    }
    EXPECT_GT(whole.probes[0]->highAlarmSecs, 0);
    ASSERT_TRUE(whole.doors[0] && batched.doors[0]);
    EXPECT_GT(whole.doors[0]->openings, 0);
    EXPECT_EQ(batched.doors[0]->openings, whole.doors[0]->openings);
    EXPECT_EQ(batched.doors[0]->openSecs, whole.doors[0]->openSecs);
}

// The line after the summary: rows written by hand are not confirmed; an
// imported image confirms its rows, named by its read-out time and SHA-256.
TEST_P(DeliveryReportTest, TheLineOfTheOriginalsFollowsTheSummary)
{
    addDelivery(*db, 1, kStart, kStart.addSecs(3600));
    addMinuteSamples(*db, kStart, 4);
    const auto handMade = DeliveryReport::forDelivery(dm, 1);
    ASSERT_TRUE(handMade->complete());
    EXPECT_EQ(handMade->originalsLine(), QStringLiteral("Не подтверждено оригиналом: 5 строк"));
    const QString pdf = db->folder() + QStringLiteral("/unconfirmed.pdf");
    report::writePdfFile(handMade->layout(), pdf, handMade->texts().trip);
    const QString page = pdfPages(pdf).value(0);
    EXPECT_TRUE(page.section(kSummaryTitle, 1).simplified().contains(handMade->originalsLine())) << page.toStdString();

    SimulatorOptions options;
    options.serial = kRecorder;
    options.days = 1;
    options.intervalSeconds = 60;  // more samples than the first batch: checked as they arrive
    const QString image = db->folder() + QStringLiteral("/dump0.bin");
    testsupport::writeFile(image, simulateImage(options));
    importImage(dm, image);
    const StoredImage stored = readStoredImages(dm, kRecorder).value(0);
    const QDateTime day = wallTime(options.start.date(), QTime(0, 0));
    auto confirmed = DeliveryReport::forPeriod(dm, kRecorder, day, day.addDays(1));
    ASSERT_FALSE(confirmed->complete());
    confirmed->fetchAll();
    const QString confirmedLine =
        QStringLiteral("Данные подтверждены оригиналом памяти регистратора (считан %1, SHA-256 %2)")
            .arg(stored.storedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), stored.sha256.left(16));
    EXPECT_EQ(confirmed->originalsLine(), confirmedLine);
    // Its first hour, checked at once.
    const QDateTime first = wallTime(options.start.date(), options.start.time());
    const auto hour = DeliveryReport::forPeriod(dm, kRecorder, first, first.addSecs(3600));
    ASSERT_TRUE(hour->complete());
    EXPECT_EQ(hour->originalsLine(), confirmedLine);
    // The hand-made period stays unconfirmed beside it.
    EXPECT_EQ(DeliveryReport::forDelivery(dm, 1)->originalsLine(), handMade->originalsLine());

    // A kept image that no longer matches its SHA-256 stops the report with the
    // check's message, at a later call too.
    db->exec({QStringLiteral("alter trigger MEMORY_IMAGES_PERMANENT inactive"),
              QStringLiteral("update MEMORY_IMAGES set SHA256 = '%1'").arg(QString(64, QLatin1Char('0')))});
    auto damaged = DeliveryReport::forPeriod(dm, kRecorder, day, day.addDays(1));
    ASSERT_FALSE(damaged->complete());
    EXPECT_TRUE(testsupport::errorText([&] { damaged->fetchAll(); }).contains(QStringLiteral("is damaged")));
    EXPECT_TRUE(testsupport::errorText([&] { damaged->fetchAll(); }).contains(QStringLiteral("is damaged")));
    EXPECT_FALSE(damaged->complete());
}

INSTANTIATE_ON_EACH_ENGINE(DeliveryReportTest);

} // namespace
