// The report commands of kriotrakr-cli, run as a user would run them.
#include "core/walltime.h"
#include "reportfixture.h"
#include "reports/textexport.h"
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>

using namespace reportfixture;
using testsupport::readFile;
using testsupport::runCli;

namespace {

class ReportCli : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        addRecorder(dm, {QStringLiteral("Камера 1")});
        const QDateTime start = wallTime(QDate(2024, 6, 1), QTime(8, 0));
        addDelivery(*db, 1, start, start.addSecs(3600));
        addMinuteSamples(*db, start, 90);
        // The embedded engine lets one process at a time open the file.
        dm.database.close();
    }
    testsupport::CliResult cli(const QStringList &args)
    {
        return runCli(QStringList{QStringLiteral("--database"), db->connectionString()} + args,
                      {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
    }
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
    for (const Case &c : cases) {
        const auto set = cli({QStringLiteral("print-header"), QStringLiteral("--set"), c.set});
        ASSERT_EQ(set.status, 0) << set.err.constData();
        const auto shown = cli({QStringLiteral("print-header")});
        EXPECT_EQ(shown.status, 0) << shown.err.constData();
        EXPECT_EQ(shown.out, c.printed);
    }
    db->connect(dm);
    EXPECT_EQ(db->countRows(QStringLiteral("select * from WYDRUKI where NR = 1")), 1);
}

TEST_P(ReportCli, ExportWritesTheSameBytesAsTheWindow)
{
    const auto r = cli({QStringLiteral("export"), QStringLiteral("1"), file("cli.txt")});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    db->connect(dm);
    exportDeliveryText(dm, 1, file("direct.txt"));
    EXPECT_EQ(readFile(file("cli.txt")), readFile(file("direct.txt")));
    EXPECT_EQ(readFile(file("cli.txt")).count("\r\n"), 62);  // heading and 08:00 .. 09:00
}

TEST_P(ReportCli, ReportWritesASearchablePdfWithEmbeddedFonts)
{
    const auto byDelivery = cli({QStringLiteral("report"), QStringLiteral("--delivery"), QStringLiteral("1"),
                                 QStringLiteral("--pdf"), file("d.pdf")});
    ASSERT_EQ(byDelivery.status, 0) << byDelivery.err.constData();
    const QStringList pages = pdfPages(file("d.pdf"));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Рейс:")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("1 Jun 2024 09:00:00")));

    const auto byPeriod = cli({QStringLiteral("report"), QStringLiteral("--recorder"), QStringLiteral("501"),
                               QStringLiteral("--from"), QStringLiteral("2024-06-01 08:30:00"), QStringLiteral("--to"),
                               QStringLiteral("2024-06-01 08:30:00"), QStringLiteral("--pdf"), file("p.pdf")});
    ASSERT_EQ(byPeriod.status, 0) << byPeriod.err.constData();
    const QString period = pdfPages(file("p.pdf")).join(QString());
    EXPECT_TRUE(period.contains(QStringLiteral("Распечатка за период:")));
    EXPECT_TRUE(period.contains(QStringLiteral("1 Jun 2024 08:30:00")));  // start = end: that moment alone
    EXPECT_FALSE(period.contains(QStringLiteral("08:31:00")));

    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {file("d.pdf")});
    ASSERT_TRUE(fonts.waitForFinished());
    const QStringList rows = QString::fromUtf8(fonts.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString &row : rows)  // name, type, encoding, then "emb"
        EXPECT_TRUE(row.contains(QStringLiteral(" yes "))) << row.toStdString();
}

TEST_P(ReportCli, RefusesAMissingDeliveryAndAStartAfterTheEnd)
{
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
    for (const Case &c : cases) {
        const auto r = cli(QStringList{QStringLiteral("report")} + c.args + QStringList{QStringLiteral("--pdf"), file("x.pdf")});
        EXPECT_EQ(r.status, c.status) << c.args.join(u' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        EXPECT_FALSE(QFile::exists(file("x.pdf")));
    }
    const auto r = cli({QStringLiteral("export"), QStringLiteral("99"), file("x.txt")});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(QFile::exists(file("x.txt")));
}

INSTANTIATE_ON_EACH_ENGINE(ReportCli);

} // namespace
