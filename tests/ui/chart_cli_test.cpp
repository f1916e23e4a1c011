// The chart command of kriotrakr-cli: the lines drawn where the data says, the
// file formats and sizes, and its exit statuses.
#include "../reports/reportfixture.h"
#include "chart/chartplot.h"
#include "core/walltime.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace reportfixture;

namespace {

class ChartCli : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        addRecorder(dm, {QStringLiteral("Камера 1"), QStringLiteral("Камера 2")});
        // Red at 10 throughout, green at -10 throughout, black without readings,
        // blue at 0 from minute 30 on.
        const QDateTime start = wallTime(QDate(2024, 6, 1), QTime(8, 0));
        addDelivery(*db, 1, start, start.addSecs(3600));
        QVector<Row> rows;
        for (int m = 0; m <= 60; ++m)
            rows << Row{start.addSecs(60 * m), {10, -10, -100, m >= 30 ? 0.0 : -200}, 0, {-1, -1, -1, -1}};
        addSamples(*db, rows);
        dm.database.close();  // the embedded engine lets one process at a time open the file
    }
    testsupport::CliResult cli(const QStringList &args, const std::function<void()> &inChild = {})
    {
        return run(QStringList{QStringLiteral("chart")} + args, inChild);
    }
    testsupport::CliResult run(const QStringList &args, const std::function<void()> &inChild = {})
    {
        return testsupport::runCli(QStringList{QStringLiteral("--database"), db->connectionString()} + args,
                                   {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()}, inChild);
    }
    QString file(const char *name) const { return db->folder() + QLatin1Char('/') + QLatin1String(name); }
};

// The rows of column x above the legend's strip under the plot whose pixel has
// the colour, from the top.
QList<int> rowsOf(const QImage &image, int x, bool (*colour)(QColor))
{
    constexpr int kLegendStrip = 40;
    QList<int> rows;
    for (int y = 0; y < image.height() - kLegendStrip; ++y)
        if (colour(image.pixelColor(x, y)))
            rows << y;
    return rows;
}
// A colour that stands out in one channel, also where antialiasing blends it with white.
bool red(QColor c) { return c.red() - std::max(c.green(), c.blue()) > 80; }
bool green(QColor c) { return c.green() - std::max(c.red(), c.blue()) > 50; }
bool blue(QColor c) { return c.blue() - std::max(c.red(), c.green()) > 80; }

TEST_P(ChartCli, DrawsEachProbeInItsColourWhereItHasReadings)
{
    const auto r = cli({QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"), file("c.png"),
                        QStringLiteral("--size"), QStringLiteral("800x500")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QImage image(file("c.png"));
    ASSERT_EQ(image.size(), QSize(800, 500));
    // A column early in the hour and one after minute 30.
    for (const int x : {200, 560}) {
        const QList<int> r = rowsOf(image, x, red), g = rowsOf(image, x, green), b = rowsOf(image, x, blue);
        ASSERT_FALSE(r.isEmpty()) << x;
        ASSERT_FALSE(g.isEmpty()) << x;
        EXPECT_LT(r.last(), g.first()) << x;  // 10 above -10
        if (x < 400) {
            EXPECT_TRUE(b.isEmpty()) << x;
        } else {
            ASSERT_FALSE(b.isEmpty()) << x;
            EXPECT_LT(r.last(), b.first()) << x;  // 0 between them
            EXPECT_LT(b.last(), g.first()) << x;
            // Half way: the temperature axis runs from -12 to 12.
            EXPECT_NEAR(b.first() - r.last(), g.first() - b.last(), 3) << x;
        }
    }
}

TEST_P(ChartCli, WritesAPdfOrAPngOfTheDefaultSize)
{
    const auto png = cli({QStringLiteral("--recorder"), QString::number(kRecorder), QStringLiteral("--from"),
                          QStringLiteral("2024-06-01 08:10:00"), QStringLiteral("--to"),
                          QStringLiteral("2024-06-01 08:10:00"), QStringLiteral("--png"), file("p.png")});
    ASSERT_EQ(png.status, 0) << png.err.constData();
    EXPECT_EQ(QImage(file("p.png")).size(), QSize(1600, 900));
    const auto pdf = cli({QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--pdf"), file("c.pdf")});
    ASSERT_EQ(pdf.status, 0) << pdf.err.constData();
    EXPECT_TRUE(testsupport::readFile(file("c.pdf")).startsWith("%PDF"));
}

TEST_P(ChartCli, RefusesMissingDeliveriesReversedSpansAndBadArguments)
{
    const QString out = file("x.png");
    struct Case {
        QStringList args;
        int status;
    } const cases[] = {
        {{QStringLiteral("--delivery"), QStringLiteral("99"), QStringLiteral("--png"), out}, 1},
        {{QStringLiteral("--recorder"), QString::number(kRecorder), QStringLiteral("--from"),
          QStringLiteral("2024-06-01 09:00:01"), QStringLiteral("--to"), QStringLiteral("2024-06-01 09:00:00"),
          QStringLiteral("--png"), out},
         1},
        {{QStringLiteral("--delivery"), QStringLiteral("1")}, 2},
        {{QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"), out, QStringLiteral("--pdf"), out}, 2},
        {{QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"), out, QStringLiteral("--size"),
          QStringLiteral("800")},
         2},
        {{QStringLiteral("--delivery"), QStringLiteral("0"), QStringLiteral("--png"), out}, 2},
        {{QStringLiteral("--recorder"), QString::number(kRecorder), QStringLiteral("--from"),
          QStringLiteral("2024-06-01"), QStringLiteral("--to"), QStringLiteral("2024-06-01 09:00:00"),
          QStringLiteral("--png"), out},
         2},
        {{QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--recorder"), QStringLiteral("5"),
          QStringLiteral("--png"), out},
         2},
    };
    for (const Case &c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(r.err.isEmpty()) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.args.join(QLatin1Char(' ')).toStdString();
    }
}

// A chart that cannot be written whole (a full disk, here a file size limit of
// 1 KB on the tool) ends with status 1 and a message naming the file and the
// cause; the file of that name stays as it was, and no temporary file is left.
TEST_P(ChartCli, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    if (GetParam() == testsupport::Engine::Embedded)
        GTEST_SKIP() << "the tool's own engine writes its database beyond the limit";
    const auto limitFileSize = [] {
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);  // a write past it fails instead of ending the process
    };
    for (const QString &format : {QStringLiteral("--png"), QStringLiteral("--pdf")}) {
        const QString out = file("old.chart");
        testsupport::writeFile(out, "the chart before");
        const auto r = cli({QStringLiteral("--delivery"), QStringLiteral("1"), format, out}, limitFileSize);
        EXPECT_EQ(r.status, 1) << format.toStdString();
        EXPECT_EQ(r.err.toStdString(), ("Cannot write the file " + out + ": File too large\n").toStdString());
        EXPECT_EQ(testsupport::readFile(out), "the chart before");
        EXPECT_EQ(QDir(db->folder()).entryList({QStringLiteral("old.chart*")}, QDir::Files),
                  QStringList{QStringLiteral("old.chart")});
    }
}

// Writing to a device is writing to it as it stands, never replacing it: a
// device that takes no bytes (a twin of /dev/full) fails the chart, the report
// and the export with status 1, and stays a device.
TEST_P(ChartCli, ADeviceThatTakesNothingFailsEveryOutput)
{
    const QString full = file("full");
    if (mknod(QFile::encodeName(full).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "no device can be made here (only root may)";
    const QStringList outputs[] = {
        {QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"), full},
        {QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--pdf"), full},
        {QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--pdf"), full},
        {QStringLiteral("export"), QStringLiteral("1"), full},
    };
    for (const QStringList &args : outputs) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 1) << args.join(u' ').toStdString();
        EXPECT_EQ(r.err.toStdString(), ("Cannot write the file " + full + ": No space left on device\n").toStdString());
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_FALSE(QFileInfo(full).isFile());
    }
}

INSTANTIATE_ON_EACH_ENGINE(ChartCli);

// The chart's title and legend draw a space for each control character of a
// stored name or header line (a font would draw a box).
TEST(ChartTexts, ControlCharactersOfStoredNamesAreDrawnAsSpaces)
{
    chart::ChartData data;
    data.from = wallTime(QDate(2024, 6, 1), QTime(8, 0));
    data.to = data.from.addSecs(60);
    data.titleLines = {QStringLiteral("Cold\tchain\x1b[H"), QStringLiteral("Название:       Truck\r7")};
    data.probes[0].name = QStringLiteral("Front\nleft");
    data.probes[0].present = true;
    data.probes[0].keys = {chart::axisTime(data.from)};
    data.probes[0].values = {1};
    chart::Plot plot;
    plot.showChart(data);
    EXPECT_EQ(plot.title()->text(), QStringLiteral("Cold chain [H\nНазвание:       Truck 7"));
    EXPECT_EQ(plot.probeGraph(0)->name(), QStringLiteral("Front left"));
    EXPECT_EQ(plot.chart().probes[0].name, QStringLiteral("Front left"));
}

} // namespace
