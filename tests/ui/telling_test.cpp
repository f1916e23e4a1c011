// One delivery told by every surface: the report's rows and summary, the text
// export, the chart's series, read-out and summary, the delivery card's series
// and the command-line tool agree with each other and with figures worked out
// by hand.
#include "../reports/reportfixture.h"
#include "chart/chartplot.h"
#include "core/codepage1251.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "recorder/presentation.h"
#include "reports/deliveryreport.h"
#include "reports/textexport.h"
#include "support/testsupport.h"
#include "ui/chartwindow.h"
#include "ui/datasource.h"
#include "ui/deliverycard.h"
#include "ui/summarytable.h"
#include "uitest.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace reportfixture;

namespace {

constexpr double kNone = -200;  // no reading
const QDateTime kStart = wallTime(QDate(2024, 5, 1), QTime(8, 0));
const QStringList kProbeNames = {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"), QStringLiteral("Наружный"),
                                 QStringLiteral("Датчик 4")};

// The fixture's sample minutes: a minute apart, with a six-minute recording gap
// after minute 4. The most common interval is a minute, so a line joins readings
// up to two minutes apart, and the sample before the gap lasts two minutes.
const int kMinutes[] = {0, 1, 2, 3, 4, 10, 11, 12};
const qint64 kLasts[] = {60, 60, 60, 60, 120, 60, 60, 60};

QDateTime at(int minute)
{
    return kStart.addSecs(60 * minute);
}

// Probe 1 reads every other sample (NULL at minute 11); probe 2 stores 5.05 and
// -100.01 (with a high-alarm bit that no mark shows); probe 3 stores -100.0 with
// its high-alarm bit twice, then -18.25; probe 4 reads 3.0 with one low alarm.
// Door 1 and door 4 are not fitted, door 2 opens once for two samples.
QVector<Row> fixtureRows()
{
    const double p1[] = {5.0, kNone, 5.0, kNone, 5.0, 5.0, kNone, 5.0};
    const double p2[] = {5.05, -100.01, 5.05, 5.05, 5.05, -100.01, -100.01, 7.0};
    const double p3[] = {-100.0, -100.0, -18.25, -18.25, -18.25, -18.25, -18.25, -18.25};
    const int alarms[] = {16, 16 | 4, 0, 128, 0, 0, 0, 0};
    const int door2[] = {0, 0, 1, 1, 0, 0, 0, 0};
    QVector<Row> rows;
    for (int i = 0; i < 8; ++i)
        rows << Row{at(kMinutes[i]), {p1[i], p2[i], p3[i], 3.0}, alarms[i], {-1, door2[i], 0, -1}};
    return rows;
}

// The table's row texts (time, four probes, four doors), worked out by hand.
const QStringList kTableRows[] = {
    {"1 May 2024 08:00:00", "5.0 ", "5.1 ", "-100.0>", "3.0 ", " ", ".", ".", " "},
    {"1 May 2024 08:01:00", " ", " ", "-100.0>", "3.0 ", " ", ".", ".", " "},
    {"1 May 2024 08:02:00", "5.0 ", "5.1 ", "-18.3 ", "3.0 ", " ", "X", ".", " "},
    {"1 May 2024 08:03:00", " ", "5.1 ", "-18.3 ", "3.0<", " ", "X", ".", " "},
    {"1 May 2024 08:04:00", "5.0 ", "5.1 ", "-18.3 ", "3.0 ", " ", ".", ".", " "},
    {"1 May 2024 08:10:00", "5.0 ", " ", "-18.3 ", "3.0 ", " ", ".", ".", " "},
    {"1 May 2024 08:11:00", " ", " ", "-18.3 ", "3.0 ", " ", ".", ".", " "},
    {"1 May 2024 08:12:00", "5.0 ", "7.0 ", "-18.3 ", "3.0 ", " ", ".", ".", " "},
};

// The summary of each probe as the report and the chart window show it.
struct ProbeFigures {
    QString readings, min, minMoment, max, maxMoment, mean, mkt, high, low;
};
const ProbeFigures kProbeFigures[] = {
    {"5", "5.0", "1 May 2024 08:00:00", "5.0", "1 May 2024 08:00:00", "5.0", "5.0", "0:00:00", "0:00:00"},
    {"5", "5.1", "1 May 2024 08:00:00", "7.0", "1 May 2024 08:12:00", "5.4", "5.5", "0:00:00", "0:00:00"},
    {"6", "-18.3", "1 May 2024 08:02:00", "-18.3", "1 May 2024 08:02:00", "-18.3", "-18.3", "0:02:00", "0:00:00"},
    {"8", "3.0", "1 May 2024 08:00:00", "3.0", "1 May 2024 08:00:00", "3.0", "3.0", "0:00:00", "0:01:00"},
};

// A probe's line: minutes of its points (a break as -1) and of its lone readings.
struct Line {
    QList<int> minutes;  // -1: the NaN that breaks the line
    QList<int> marks;
};
const Line kLines[] = {
    {{0, 2, 4, -1, 10, 12}, {}},
    {{0, 2, 3, 4, -1, 12}, {12}},
    {{2, 3, 4, -1, 10, 11, 12}, {}},
    {{0, 1, 2, 3, 4, -1, 10, 11, 12}, {}},
};

QList<int> minutesOf(const QVector<double> &keys, const QVector<double> &values)
{
    QList<int> minutes;
    for (int i = 0; i < keys.size(); ++i)
        minutes << (std::isnan(values[i]) ? -1 : int(std::lround((keys[i] - chart::axisTime(kStart)) / 60)));
    return minutes;
}

QList<int> minutesOf(const QCPGraph *graph)
{
    QVector<double> keys, values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        keys << it->key;
        values << it->value;
    }
    return minutesOf(keys, values);
}

class DeliveryTelling : public testsupport::DatabaseTest {
protected:
    // The card reads through the program's data module.
    DeliveryTelling() : DatabaseTest(&dataModule()) {}
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        addRecorder(dm, kProbeNames);
        addDelivery(*db, 1, kStart, QDateTime());  // open: runs to now
        addSamples(*db, fixtureRows());
        db->exec({QStringLiteral("update POZYCJE set P1 = null where DATA = '2024-05-01 08:11:00'")});
    }
};

TEST_P(DeliveryTelling, TheReportsRowsAndSummaryAgreeWithTheExport)
{
    const auto report = DeliveryReport::forDelivery(dm, 1);
    ASSERT_TRUE(report);
    report->fetchAll();
    ASSERT_EQ(report->rowCount(), 8);
    QVector<QString> texts(9);
    QByteArray expectedExport = toWindows1251(QStringLiteral("Дата и время измерения\t") + kProbeNames.join('\t') +
                                              QStringLiteral("\tД 1\tД 2\tД 3\tД 4\t")) +
                                "\r\n";
    for (int row = 0; row < 8; ++row) {
        report->rowTexts(row, texts);
        EXPECT_EQ(QStringList(texts.begin(), texts.end()), kTableRows[row]) << "row " << row;
        expectedExport += toWindows1251(kTableRows[row].join('\t')) + "\r\n";
    }
    const QString exported = db->folder() + QStringLiteral("/telling.txt");
    exportDeliveryText(dm, 1, exported);
    EXPECT_EQ(testsupport::readFile(exported), expectedExport);

    // The summary counts the alarm time the table marks: each marked row lasts
    // until the next one, the row before the gap two minutes.
    const SampleSummary summary = report->summary();
    for (int k = 0; k < 4; ++k) {
        qint64 high = 0, low = 0;
        for (int row = 0; row < 8; ++row) {
            high += kTableRows[row][1 + k].endsWith('>') ? kLasts[row] : 0;
            low += kTableRows[row][1 + k].endsWith('<') ? kLasts[row] : 0;
        }
        ASSERT_TRUE(summary.probes[size_t(k)]) << k;
        EXPECT_EQ(summary.probes[size_t(k)]->highAlarmSecs, high) << k;
        EXPECT_EQ(summary.probes[size_t(k)]->lowAlarmSecs, low) << k;
        const ProbeSummaryTexts t = probeSummaryTexts(*summary.probes[size_t(k)]);
        const ProbeFigures &f = kProbeFigures[k];
        EXPECT_EQ(QStringList({t.readings, t.min, t.minMoment, t.max, t.maxMoment, t.mean, t.mkt, t.highAlarm,
                               t.lowAlarm}),
                  QStringList({f.readings, f.min, f.minMoment, f.max, f.maxMoment, f.mean, f.mkt, f.high, f.low}))
            << "probe " << k + 1;
    }
    EXPECT_FALSE(summary.doors[0]);
    ASSERT_TRUE(summary.doors[1]);
    EXPECT_EQ(summary.doors[1]->openSecs, 120);
    EXPECT_EQ(summary.doors[1]->openings, 1);
    ASSERT_TRUE(summary.doors[2]);
    EXPECT_EQ(summary.doors[2]->openSecs, 0);
    EXPECT_FALSE(summary.doors[3]);
}

TEST_P(DeliveryTelling, TheChartTheWindowAndTheCardDrawEveryReading)
{
    std::optional<chart::ChartData> data = chart::loadDelivery(dm, 1);
    ASSERT_TRUE(data);
    QVector<double> firstValues;
    for (int k = 0; k < 4; ++k) {
        const chart::ProbeSeries &p = data->probes[size_t(k)];
        EXPECT_TRUE(p.present) << k;
        QVector<double> keys, values;
        chart::forEachLinePoint(*data, size_t(k), [&](double key, double value) {
            keys << key;
            values << value;
        });
        firstValues << values.value(0);
        EXPECT_EQ(minutesOf(keys, values), kLines[k].minutes) << "probe " << k + 1;
        EXPECT_EQ(minutesOf(p.markKeys, p.markValues), kLines[k].marks) << "probe " << k + 1;
    }
    EXPECT_EQ(firstValues[1], 5.05);
    EXPECT_EQ(data->doorNames[1], QStringLiteral("Д 2"));

    DatabaseSource source(dm);
    DeliveryCard card(source);
    DeliveryListing d;
    d.id = 1;
    d.recorder = kRecorder;
    d.start = kStart;
    card.setDelivery(d);
    card.loadSamples();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(minutesOf(card.probeGraph(k)), kLines[k].minutes) << "card probe " << k + 1;
        EXPECT_EQ(minutesOf(card.probeMarks(k)), kLines[k].marks) << "card probe " << k + 1;
    }

    ChartWindow w(*data);
    w.setWindowState(Qt::WindowNoState);
    w.resize(1200, 800);
    w.show();
    uitest::processEvents();
    chart::Plot *plot = uitest::child<chart::Plot>(w, "chart");
    plot->xAxis->setRange(chart::axisTime(at(-1)), chart::axisTime(at(13)));
    plot->replot();
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(minutesOf(plot->probeGraph(k)), kLines[k].minutes) << "window probe " << k + 1;
        EXPECT_EQ(minutesOf(plot->probeMarks(k)), kLines[k].marks) << "window probe " << k + 1;
    }
    // The read-out at minute 1: probe 1 has no reading there, probe 3 its
    // unplotted -100.0; probe 4 reads, so the row is minute 1's.
    const auto readOut = [&](int minute) {
        w.readOutAt(QPointF(plot->xAxis->coordToPixel(chart::axisTime(at(minute))), 100));
        QStringList captions{uitest::child<QLabel>(w, "markerTimeLabel")->text()};
        for (int k = 1; k <= 4; ++k)
            captions << uitest::child<QCheckBox>(w, ("probeBox" + std::to_string(k)).c_str())->text();
        return captions;
    };
    EXPECT_EQ(readOut(1), (QStringList{"1 May 2024 08:01:00", "Камера 1", "Камера 2", "Наружный", "Датчик 4 3.0"}));
    EXPECT_EQ(readOut(0), (QStringList{"1 May 2024 08:00:00", "Камера 1 5.0", "Камера 2 5.1", "Наружный",
                                       "Датчик 4 3.0"}));
    // In the recording gap: the first row after it.
    EXPECT_EQ(readOut(7), (QStringList{"1 May 2024 08:10:00", "Камера 1 5.0", "Камера 2", "Наружный -18.3",
                                       "Датчик 4 3.0"}));

    // The window's summary of the whole delivery shows the report's figures.
    w.showSummary(chart::axisTime(kStart), chart::axisTime(at(60)));
    const auto *table = uitest::child<SummaryTable>(w, "summaryTable");
    ASSERT_EQ(table->rows().size(), 4);
    for (int k = 0; k < 4; ++k) {
        const ProbeFigures &f = kProbeFigures[k];
        EXPECT_EQ(table->rows()[k], (QStringList{plot->chart().probes[size_t(k)].name, f.readings,
                                                 f.min + " (" + f.minMoment + ")", f.max + " (" + f.maxMoment + ")",
                                                 f.mean, f.mkt, f.high, f.low}))
            << "probe " << k + 1;
    }
    EXPECT_EQ(table->lines(), QStringList{QStringLiteral("Д 2: открытий 1, открыта 0:02:00;   "
                                                         "Д 3: открытий 0, открыта 0:00:00")});
    EXPECT_TRUE(table->smallLine().contains(summaryNoReadingLine()));
}

TEST_P(DeliveryTelling, TheCommandLineToolTellsTheSameFigures)
{
    const QString exported = db->folder() + QStringLiteral("/window.txt");
    exportDeliveryText(dm, 1, exported);
    dm.database.close();  // the embedded engine lets one process at a time open the file
    const auto cli = [&](const QStringList &args) {
        return testsupport::runCli(QStringList{QStringLiteral("--database"), db->connectionString()} + args,
                                   {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
    };
    const auto summary = cli({QStringLiteral("summary"), QStringLiteral("--delivery"), QStringLiteral("1")});
    ASSERT_EQ(summary.status, 0) << summary.err.constData();
    // Two decimals; the same readings, moments and alarm seconds.
    EXPECT_EQ(QString::fromUtf8(summary.out).split('\n'),
              (QStringList{
                  "probe\t1\tКамера 1\t5\t5.00\t2024-05-01 08:00:00\t5.00\t2024-05-01 08:00:00\t5.00\t5.00\t0\t0",
                  "probe\t2\tКамера 2\t5\t5.05\t2024-05-01 08:00:00\t7.00\t2024-05-01 08:12:00\t5.44\t5.48\t0\t0",
                  "probe\t3\tНаружный\t6\t-18.25\t2024-05-01 08:02:00\t-18.25\t2024-05-01 08:02:00\t-18.25\t-18.25\t120\t0",
                  "probe\t4\tДатчик 4\t8\t3.00\t2024-05-01 08:00:00\t3.00\t2024-05-01 08:00:00\t3.00\t3.00\t0\t60",
                  "door\t2\tД 2\t120\t1",
                  "door\t3\tД 3\t0\t0",
                  "",
              }));
    const QString file = db->folder() + QStringLiteral("/cli.txt");
    const auto exportRun = cli({QStringLiteral("export"), QStringLiteral("1"), file});
    ASSERT_EQ(exportRun.status, 0) << exportRun.err.constData();
    EXPECT_EQ(testsupport::readFile(file), testsupport::readFile(exported));
    // The chart draws the window's points: 6 + 6 + 7 + 9 along the lines.
    const QString png = db->folder() + QStringLiteral("/chart.png");
    const auto chartRun =
        cli({QStringLiteral("chart"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--png"), png});
    ASSERT_EQ(chartRun.status, 0) << chartRun.err.constData();
    EXPECT_TRUE(QString::fromUtf8(chartRun.out).contains(QStringLiteral(", 28 point(s)"))) << chartRun.out.constData();
}

INSTANTIATE_ON_EACH_ENGINE(DeliveryTelling);

} // namespace
