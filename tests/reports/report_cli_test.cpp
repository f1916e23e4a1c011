// The report commands of kriotrakr-cli, run as a user would run them.
#include "core/codepage1251.h"
#include "core/walltime.h"
#include "db/deliveries.h"
#include "db/printoutheader.h"
#include "db/recorders.h"
#include "reportfixture.h"
#include "reports/textexport.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>

using namespace reportfixture;
using testsupport::readFile;
using testsupport::runCli;

namespace {

// Gives each test recorder 501, delivery 1 from 08:00 to 09:00 on 1 June 2024 and 90 samples from
// 08:00 to 09:29. The last 29 samples lie after the delivery, so output that ignores its end shows
// too many. Tests start with dm closed: connect it only between runs of the program, and close it
// before the next run.
class ReportCli : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the code
        // below would go on without a usable database.
        if (IsSkipped())
            return;
        addRecorder(dm, {QStringLiteral("Камера 1")});
        const QDateTime start = wallTime(QDate(2024, 6, 1), QTime(8, 0));
        addDelivery(*db, 1, start, start.addSecs(3600));
        addMinuteSamples(*db, start, 90);
        // The embedded engine lets one process at a time open the file.
        dm.database.close();
    }
    // Runs the program as a separate process on the test database and returns its exit status,
    // stdout and stderr. The database option goes before the command; the password travels in the
    // environment, not among the arguments.
    testsupport::CliResult cli(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--database"), db->connectionString()} + args,
                      {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
    }
    // Output files go into the test database's folder; the name must be plain Latin-1.
    QString file(const char *name) const { return db->folder() + QLatin1Char('/') + QLatin1String(name); }
};

TEST_P(ReportCli, PrintHeaderStoresLinesWithCrLfAndPrintsThem)
{
    struct Case {
        QString set;
        QByteArray printed;
    } const cases[] = {
        {QStringLiteral("Первая\nВторая"), "Первая\nВторая\n"},
        {QStringLiteral("Одна\\nДве"), "Одна\nДве\n"},  // the two characters \n separate lines too
        {QString(), ""},
    };
    // Saving and printing are two processes, so the second sees the text only if the first
    // committed it. The last case replaces a filled header with an empty one, which prints
    // nothing, not even a line end.
    for (const Case &c : cases) {
        const auto set = cli({QStringLiteral("print-header"), QStringLiteral("--set"), c.set});
        ASSERT_EQ(set.status, 0) << set.err.constData();
        const auto shown = cli({QStringLiteral("print-header")});
        EXPECT_EQ(shown.status, 0) << shown.err.constData();
        EXPECT_EQ(shown.out, c.printed);
    }
    // The fixture left dm closed; it is opened again only now that no further run of the program
    // follows. Three saves must have left a single row with NR = 1.
    db->connect(dm);
    EXPECT_EQ(db->countRows(QStringLiteral("select * from WYDRUKI where NR = 1")), 1);
}

TEST_P(ReportCli, ExportWritesTheSameBytesAsTheWindow)
{
    const auto r = cli({QStringLiteral("export"), QStringLiteral("1"), file("cli.txt")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    // Reconnect after the program has ended: the direct export below needs dm, and both exports
    // must read the same stored samples.
    db->connect(dm);
    exportDeliveryText(dm, 1, file("direct.txt"));
    EXPECT_EQ(readFile(file("cli.txt")), readFile(file("direct.txt")));
    // Both ends of the delivery count: 08:00 to 09:00 gives 61 samples, and the heading makes 62
    // lines. The samples from 09:01 to 09:29 stay out.
    EXPECT_EQ(readFile(file("cli.txt")).count("\r\n"), 62);  // heading and 08:00 .. 09:00
}

TEST_P(ReportCli, ReportWritesASearchablePdfWithEmbeddedFonts)
{
    const auto byDelivery = cli({QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"),
                                 QStringLiteral("--pdf"), file("d.pdf")});
    ASSERT_EQ(byDelivery.status, 0) << byDelivery.err.constData();
    const QStringList pages = pdfPages(file("d.pdf"));
    // The size is asserted before the pages are indexed; pdfPages returns an empty list when it
    // fails. The sample of 09:00, the last of the delivery, must be on the second page.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Рейс:")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("1 Jun 2024 09:00:00")));

    const auto byPeriod = cli({QStringLiteral("report"), QStringLiteral("--recorder"), QStringLiteral("501"),
                               QStringLiteral("--from"), QStringLiteral("2024-06-01 08:30:00"), QStringLiteral("--to"),
                               QStringLiteral("2024-06-01 08:30:00"), QStringLiteral("--pdf"), file("p.pdf")});
    ASSERT_EQ(byPeriod.status, 0) << byPeriod.err.constData();
    // The pages are joined because these checks do not depend on where a page breaks.
    const QString period = pdfPages(file("p.pdf")).join(QString());
    EXPECT_TRUE(period.contains(QStringLiteral("Распечатка за период:")));
    EXPECT_TRUE(period.contains(QStringLiteral("1 Jun 2024 08:30:00")));  // start = end: that moment alone
    EXPECT_FALSE(period.contains(QStringLiteral("08:31:00")));

    QProcess fonts;
    // pdffonts prints two heading lines before the fonts, which mid(2) drops. The list must not be
    // empty, or the loop over it would pass without checking a font.
    fonts.start(QStringLiteral("pdffonts"), {file("d.pdf")});
    ASSERT_TRUE(fonts.waitForFinished());
    const QStringList rows = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString &row : rows)  // name, type, encoding, then "emb"
        EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
}

TEST_P(ReportCli, RefusesAMissingDeliveryAndAStartAfterTheEnd)
{
    // Status 1 is for a well-formed request that cannot be met: no such delivery, or a start after
    // the end. Status 2 is for wrong arguments: a date without a time, or a delivery and a
    // recorder together.
    struct Case {
        QStringList args;
        int status;
    } const cases[] = {
        {{QStringLiteral("--delivery"), QStringLiteral("99")}, 1},
        {{QStringLiteral("--recorder"), QStringLiteral("501"), QStringLiteral("--from"),
          QStringLiteral("2024-06-02 00:00:00"), QStringLiteral("--to"), QStringLiteral("2024-06-01 00:00:00")},
         1},
        {{QStringLiteral("--recorder"), QStringLiteral("501"), QStringLiteral("--from"), QStringLiteral("2024-06-02"),
          QStringLiteral("--to"), QStringLiteral("2024-06-03 00:00:00")},
         2},
        {{QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--recorder"), QStringLiteral("501")}, 2},
    };
    // All cases name the same PDF, so none of them may leave a file behind, not even an empty or
    // partial one.
    for (const Case &c : cases) {
        const auto r = cli(QStringList{QStringLiteral("report")} + c.args + QStringList{QStringLiteral("--pdf"), file("x.pdf")});
        EXPECT_EQ(r.status, c.status) << c.args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(file("x.pdf")));
    }
    const auto r = cli({QStringLiteral("export"), QStringLiteral("99"), file("x.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.toStdString(), "there is no delivery 99\n");  // in English, as the other commands say it
    EXPECT_FALSE(QFile::exists(file("x.txt")));
}

// A recorder the database knows nothing of is an error; a period without
// samples is not, but it is said on stderr (the report and the chart are still
// written, empty). No Qt warnings reach stderr, also without a runtime folder.
TEST_P(ReportCli, AnUnknownRecorderIsAnErrorAndAnEmptyPeriodIsSaid)
{
    // Builds the arguments that summary, report and chart share, so the same period can be put
    // after each of them.
    const auto period = [](const char *recorder, const char *from, const char *to) {
        return QStringList{QStringLiteral("--recorder"), QLatin1String(recorder), QStringLiteral("--from"),
                           QLatin1String(from), QStringLiteral("--to"), QLatin1String(to)};
    };
    // Each entry is a command with its own output option; the first word also labels a failure in
    // the loop below.
    const QStringList outputs[] = {
        {QStringLiteral("summary")},
        {QStringLiteral("report"), QStringLiteral("--pdf"), file("r.pdf")},
        {QStringLiteral("chart"), QStringLiteral("--png"), file("c.png")},
    };
    // Like cli(), but with XDG_RUNTIME_DIR set to empty as well. The checks compare the whole of
    // stderr, so a single extra warning line fails them.
    const auto run = [&](const QStringList &args) {
        return runCli(QStringList{QStringLiteral("--database"), db->connectionString()} + args,
                      {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword(),
                       QStringLiteral("XDG_RUNTIME_DIR=")});
    };
    for (const QStringList &command : outputs) {
        const std::string name = command.first().toStdString();
        const auto unknown = run(command + period("404", "2024-06-01 00:00:00", "2024-06-02 00:00:00"));
        EXPECT_EQ(unknown.status, 1) << name;
        EXPECT_EQ(unknown.err.toStdString(), "there is no recorder 404\n") << name;
        // Recorder 501 is registered, but its samples end at 09:29 on 1 June, so this period on 2
        // June holds none.
        const auto empty = run(command + period("501", "2024-06-02 00:00:00", "2024-06-02 23:59:59"));
        EXPECT_EQ(empty.status, 0) << name;
        EXPECT_EQ(empty.err.toStdString(),
                  "there are no samples of recorder 501 from 2024-06-02 00:00:00 to 2024-06-02 23:59:59\n")
            << name;
    }
}

// Texts that another program stored in real Unicode, through a UTF8 or a WIN1251
// connection, read as they are beside the names our workstations store (as
// Windows-1251 bytes through WIN1250), in every listing, report, chart and export.
TEST_P(ReportCli, TextsStoredInUnicodeByAnotherProgramReadEverywhere)
{
    // The bytes of "Грузовик 7" in UTF-8, of "Датчик" and "Шапка" in Windows-1251.
    db->exec({QStringLiteral("update REJESTRATORY set NAZWA = cast(x'D093D180D183D0B7D0BED0B2D0B8D0BA2037' as "
                             "varchar(100) character set utf8), NAZWAK2 = cast(x'C4E0F2F7E8EA' as varchar(100) "
                             "character set win1251) where NR_REJ = 501"),
              QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK) values (1, cast(x'D8E0EFEAE00D0A' as varchar(10) "
                             "character set win1251))")});
    // The first half reads through the database functions, the second through the program. dm is
    // therefore opened here and closed again before the first cli() call.
    db->connect(dm);
    const std::optional<RecorderRow> row = readRecorder(dm, kRecorder);
    // Stops the test here if the recorder was not found, since the row is dereferenced below.
    ASSERT_TRUE(row);
    EXPECT_EQ(row->name, QStringLiteral("Грузовик 7"));
    EXPECT_EQ(row->probeNames[0], QStringLiteral("Камера 1"));  // stored by us
    EXPECT_EQ(row->probeNames[1], QStringLiteral("Датчик"));
    // value(0) gives a default row when the list is empty, so a missing delivery fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(readDeliveries(dm, kRecorder, {}, {}).value(0).recorderName, QStringLiteral("Грузовик 7"));
    EXPECT_EQ(readPrintoutHeader(dm), QStringLiteral("Шапка\r\n"));
    dm.database.close();

    const auto deliveries = cli({QStringLiteral("deliveries")});
    EXPECT_EQ(deliveries.status, 0) << deliveries.err.constData();
    // The tabs on both sides make the name match a whole column, not a part of one.
    EXPECT_TRUE(deliveries.out.contains("\tГрузовик 7\t")) << deliveries.out.constData();
    const auto summary = cli({QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1")});
    EXPECT_EQ(summary.status, 0) << summary.err.constData();
    EXPECT_TRUE(summary.out.contains("probe\t2\tДатчик\t")) << summary.out.constData();
    const auto report = cli({QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"),
                             QStringLiteral("--pdf"), file("u.pdf")});
    ASSERT_EQ(report.status, 0) << report.err.constData();
    // The header, the recorder's name and the probe's name are all looked for on the first page.
    // If the PDF could not be read, value(0) is empty and the check fails.
    const QString page = pdfPages(file("u.pdf")).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Шапка")) && page.contains(QStringLiteral("Грузовик 7")) &&
                page.contains(QStringLiteral("Датчик")))
        << page.toStdString();
    // A picture has no text to search, so only the exit status is checked here.
    const auto chart = cli({QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"),
                            QStringLiteral("--png"), file("u.png")});
    EXPECT_EQ(chart.status, 0) << chart.err.constData();
    const auto exported = cli({QStringLiteral("export"), QStringLiteral("1"), file("u.txt")});
    EXPECT_EQ(exported.status, 0) << exported.err.constData();
    // The export is a Windows-1251 file, so it is decoded before the comparison; the program's
    // stdout above is compared as UTF-8.
    EXPECT_TRUE(fromWindows1251(readFile(file("u.txt"))).startsWith(
        QStringLiteral("Дата и время измерения\tКамера 1\tДатчик\t")));
}

// Names and a header holding a tab, line ends and an escape sequence: in the
// tab-separated and terminal output each control character is a space, so the
// columns stay where they are and nothing reaches the terminal; the report draws
// spaces for them too.
TEST_P(ReportCli, ControlCharactersOfStoredTextsBecomeSpaces)
{
    // ascii_char puts raw control characters into the rows: 9 is a tab, 27 is escape, 13 and 10
    // are a line end. The names get one inside the text, the header also two real line ends.
    db->exec({QStringLiteral("update REJESTRATORY set NAZWA = 'Truck' || ascii_char(9) || '7' || ascii_char(27) || "
                             "'[2J', NAZWAK1 = 'Front' || ascii_char(13) || ascii_char(10) || 'left', NAZWAD1 = "
                             "'Rear' || ascii_char(27) || '[31m' where NR_REJ = 501"),
              QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK) values (1, 'Cold' || ascii_char(9) || 'chain' || "
                             "ascii_char(27) || '[H' || ascii_char(13) || ascii_char(10) || 'Line 2' || "
                             "ascii_char(13) || ascii_char(10))")});
    const auto deliveries = cli({QStringLiteral("deliveries")});
    // The whole line is compared: the tab and the escape in the name have each become one space,
    // and the printable rest of the sequence, "[2J", stays.
    EXPECT_EQ(deliveries.out, "1\t501\tTruck 7 [2J\t2024-06-01 08:00:00\t2024-06-01 09:00:00\t\t60\n");
    const auto summary = cli({QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1")});
    const QList<QByteArray> lines = summary.out.split('\n');
    ASSERT_GE(lines.size(), 2);
    // CR and LF are replaced one by one, so "Front" and "left" end up two spaces apart.
    EXPECT_TRUE(lines.first().startsWith("probe\t1\tFront  left\t61\t")) << summary.out.constData();
    EXPECT_TRUE(summary.out.contains("\ndoor\t1\tRear [31m\t")) << summary.out.constData();
    for (const QByteArray &line : lines)
        EXPECT_TRUE(line.isEmpty() || line.count('\t') == (line.startsWith("probe") ? 11 : 4)) << line.constData();
    // In the header the CR LF pairs still separate lines and print as plain line ends; only the
    // tab and the escape become spaces.
    EXPECT_EQ(cli({QStringLiteral("print-header")}).out, "Cold chain [H\nLine 2\n");

    const auto exported = cli({QStringLiteral("export"), QStringLiteral("1"), file("c.txt")});
    ASSERT_EQ(exported.status, 0) << exported.err.constData();
    // Probes 2 to 4 have no names but keep their empty columns, hence four tabs before the door.
    // The export heads door 1 with "Д 1" although NAZWAD1 is set above; the summary shows the
    // stored name.
    EXPECT_TRUE(readFile(file("c.txt")).startsWith(toWindows1251(QStringLiteral("Дата и время измерения\tFront  left\t\t\t\tД 1\t"))));

    const auto report = cli({QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"),
                             QStringLiteral("--pdf"), file("c.pdf")});
    ASSERT_EQ(report.status, 0) << report.err.constData();
    const QString page = pdfPages(file("c.pdf")).value(0);
    EXPECT_TRUE(page.contains(QStringLiteral("Cold chain [H")) && page.contains(QStringLiteral("Truck 7 [2J")))
        << page.toStdString();
    // Finding the texts above does not rule out an escape character elsewhere on the page, so it
    // is looked for by itself.
    EXPECT_FALSE(page.contains(QChar(27)));
}

// With constant values the lowest and the highest reading are equal, and both carry the time of
// the first sample. Probe 3 gets no line at all, while probes 2 and 4 are listed with an empty
// name. Door 1 has no stored name and appears as "Д 1", with no open time and no openings.
TEST_P(ReportCli, SummaryOfPlainMinuteSamples)
{
    // Probe 3 reads -300 throughout (no reading); doors 2 to 4 are not fitted.
    const auto r = cli({QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("probe\t1\tКамера 1\t61\t-18.50\t2024-06-01 08:00:00\t-18.50\t2024-06-01 08:00:00\t-18.50\t-18.50\t0\t0\n"
                             "probe\t2\t\t61\t2.00\t2024-06-01 08:00:00\t2.00\t2024-06-01 08:00:00\t2.00\t2.00\t0\t0\n"
                             "probe\t4\t\t61\t4.00\t2024-06-01 08:00:00\t4.00\t2024-06-01 08:00:00\t4.00\t4.00\t0\t0\n"
                             "door\t1\tД 1\t0\t0\n"));
}

// Four samples of 2 June 2024, a minute apart but for a ten-minute gap before
// the last: the sample before the gap counts two minutes, the last one one.
// Probe 3 stores unscaled values, probe 4 has no reading, door 2 is not fitted
// and door 3 has a name.
class SummaryCli : public ReportCli {
protected:
    // Adds its samples on top of those of ReportCli. They go in through db, because dm is already
    // closed here.
    void SetUp() override
    {
        ReportCli::SetUp();
        if (IsSkipped())
            return;
        const QDate day(2024, 6, 2);
        // Each row is time, probes, alarm bits, doors. Bit 0 is probe 1 high, bit 1 probe 1 low
        // and bit 2 probe 2 high, so "2 | 4" is probe 1 low together with probe 2 high.
        addSamples(*db, {
                            {wallTime(day, QTime(10, 0)), {-20, 5, 100, -150}, 2, {1, -1, 0, -1}},
                            {wallTime(day, QTime(10, 1)), {-20, 6, 300, -150}, 2 | 4, {1, -1, 0, -1}},
                            {wallTime(day, QTime(10, 2)), {20, 7, 200, -150}, 1, {0, -1, 1, -1}},
                            {wallTime(day, QTime(10, 12)), {20, 5, 100, -150}, 1, {1, -1, 1, -1}},
                        });
        // Has to follow addSamples, which writes 0 to TYP3: the update reaches only rows already
        // stored. The date leaves the samples of 1 June as they are.
        db->exec({QStringLiteral("update POZYCJE set TYP3 = 32768 where DATA >= '2024-06-02 00:00:00'"),
                  QStringLiteral("update REJESTRATORY set NAZWAD3 = 'Задняя' where NR_REJ = 501")});
    }
};

TEST_P(SummaryCli, PeriodWithAlarmsGapDoorsAndAnUnscaledProbe)
{
    const auto r = cli({QStringLiteral("summary"), QStringLiteral("--recorder"), QStringLiteral("501"),
                        QStringLiteral("--from"), QStringLiteral("2024-06-02 10:00:00"), QStringLiteral("--to"),
                        QStringLiteral("2024-06-02 10:12:00")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    // The samples count 1, 1, 2 and 1 minutes. Probe 1 is high in the last two, 180 s, and low in
    // the first two, 120 s. Its extremes occur twice and show the earlier time. The mean is per
    // sample, not per minute: (5 + 6 + 7 + 5) / 4 = 5.75 for probe 2. Door 1 is open, closed,
    // open: 180 s in 2 openings. Probe 3 leaves the column after the mean empty.
    EXPECT_EQ(QString::fromUtf8(r.out).split(QLatin1Char('\n')),
              QStringList({
                  QStringLiteral("probe\t1\tКамера 1\t4\t-20.00\t2024-06-02 10:00:00\t20.00\t2024-06-02 10:02:00\t0.00\t14.20\t180\t120"),
                  QStringLiteral("probe\t2\t\t4\t5.00\t2024-06-02 10:00:00\t7.00\t2024-06-02 10:02:00\t5.75\t5.79\t60\t0"),
                  QStringLiteral("probe\t3\t\t4\t100.00\t2024-06-02 10:00:00\t300.00\t2024-06-02 10:01:00\t175.00\t\t0\t0"),
                  QStringLiteral("door\t1\tД 1\t180\t2"),
                  QStringLiteral("door\t3\tЗадняя\t180\t1"),
                  QString(),
              }));
}

TEST_P(SummaryCli, AnOpenDeliveryRunsToNow)
{
    // From the second sample of 2 June on, open; a sample dated tomorrow is not yet part of it.
    addDelivery(*db, 2, wallTime(QDate(2024, 6, 2), QTime(10, 1)), QDateTime());
    // Its 50 degrees would become the maximum and raise the count to 4 if the delivery ran past
    // the present moment.
    addSamples(*db, {{wallTimeNow().addDays(1), {50, 5, 100, -150}, 0, {1, -1, 1, -1}}});
    const auto r = cli({QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("2")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    // The first line is probe 1: column 3 is the number of samples, 4 the lowest and 6 the highest
    // value. The samples of 10:01, 10:02 and 10:12 give 3, -20 and 20.
    const QStringList probe1 = QString::fromUtf8(r.out).section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
    ASSERT_EQ(probe1.size(), 12);
    EXPECT_EQ(probe1[3], QStringLiteral("3"));
    EXPECT_EQ(probe1[4], QStringLiteral("-20.00"));
    EXPECT_EQ(probe1[6], QStringLiteral("20.00"));
}

TEST_P(SummaryCli, RefusesAMissingDeliveryAStartAfterTheEndAndBadArguments)
{
    // As for the report, status 1 means the request cannot be met and status 2 that the arguments
    // are wrong: none given, a delivery that is no number, a period beside a delivery, a date
    // without a time, or an option of another command.
    struct Case {
        QStringList args;
        int status;
    } const cases[] = {
        {{QStringLiteral("--delivery"), QStringLiteral("99")}, 1},
        {{QStringLiteral("--recorder"), QStringLiteral("501"), QStringLiteral("--from"),
          QStringLiteral("2024-06-02 10:01:00"), QStringLiteral("--to"), QStringLiteral("2024-06-02 10:00:00")},
         1},
        {{}, 2},
        {{QStringLiteral("--delivery"), QStringLiteral("x")}, 2},
        {{QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2024-06-02 10:00:00")}, 2},
        {{QStringLiteral("--recorder"), QStringLiteral("501"), QStringLiteral("--from"), QStringLiteral("2024-06-02")}, 2},
        {{QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--pdf"), file("x.pdf")}, 2},
    };
    for (const Case &c : cases) {
        const auto r = cli(QStringList{QStringLiteral("summary")} + c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        // Nothing may reach stdout on a refusal, so a reader of the table never takes a part of it
        // for a result.
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// TEST_P only defines the tests; they run once instantiated. SummaryCli inherits the fixture of
// ReportCli but not its tests, so each class needs its own line.
INSTANTIATE_ON_EACH_ENGINE(ReportCli);
INSTANTIATE_ON_EACH_ENGINE(SummaryCli);

} // namespace
