// Chart benchmark: a year of one-minute samples of one recorder (525,600 rows,
// four probes, made inside the engine), then in one run:
//  - the sample query alone: the rows fetched through the database layer;
//  - the chart window's opening: the same query, the series, the window and its
//    first frame, and its ratio to the query (goal: at most 1.25);
//  - zoom and pan repaints of the whole plot, and the read-out at the pointer
//    with its markers (goal: each within 20 ms, median);
//  - the process's peak memory against the samples' own size and the plot's copy.
//   kriotrakr-chart-bench [RUNS]
#include "windowtiming.h"

#include "chart/chartplot.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/recorders.h"
#include "db/samples.h"
#include "db/schema.h"
#include "platform/programfolder.h"
#include "ui/chartwindow.h"
#include "ui/errorhandler.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRecorder = 77;
constexpr int kMinutes = 525600;
const QDateTime kFrom = wallTime(QDate(2023, 1, 1), QTime(0, 0));

void fillDatabase(DataModule &dm)
{
    RecorderRow row;
    row.number = kRecorder;
    row.name = QStringLiteral("Рефрижератор годовой");
    row.probeNames = {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"), QStringLiteral("Наружный"),
                      QStringLiteral("Влажность")};
    insertRecorder(dm, row);
    fb::Transaction tr(dm.database);
    fb::Query q(dm.database, tr);
    q.setNamedParams(false);  // ":i" is the block's own variable
    // Probe 1 has a gap of an hour every ten days, probe 4 stores unscaled values.
    q.setSql(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                            "insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, "
                            "DRZWI, ALARMY, TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4) values (%2, "
                            "dateadd(:i minute to timestamp '2023-01-01 00:00:00'), 20, "
                            "iif(mod(:i, 14400) < 60, -200, -18 + mod(:i, 97) / 10.0), 2 + mod(:i, 53) / 10.0, "
                            "15 + mod(:i / 60, 24) / 2.0, mod(:i, 101), 0, 0, 0, 32768, 0, 0, 1, 0, -1, -1, -1); "
                            "i = i + 1; end end")
                 .arg(kMinutes)
                 .arg(kRecorder));
    tr.start();
    q.execute();
    tr.commit();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Peak and current resident memory of the process, in MB.
double memoryMb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(strlen(key))).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KriotrakrApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir folder;
    initProgramFolder(folder.path());
    DataModule &dm = dataModule();
    dm.connectOrCreate(folder.filePath(QStringLiteral("chart.fdb")));
    upgradeSchema(dm);
    QElapsedTimer clock;
    clock.start();
    fillDatabase(dm);
    std::printf("database: %d samples of one recorder made in %.1f s\n", kMinutes, clock.elapsed() / 1000.0);
    const QDateTime to = kFrom.addSecs(60LL * (kMinutes - 1));
    const double rssBefore = memoryMb("VmRSS:");

    // The query and the window's opening, alternating, so both see the same cache.
    std::vector<double> query, opening;
    qsizetype rows = 0;
    {
        const QVector<SampleReading> warm = readSamples(dm, kRecorder, kFrom, to);
        rows = warm.size();
    }
    for (int run = 0; run < runs; ++run) {
        clock.restart();
        {
            const QVector<SampleReading> samples = readSamples(dm, kRecorder, kFrom, to);
            rows = samples.size();
        }
        query.push_back(clock.nsecsElapsed() / 1e6);

        opening.push_back(timeChartOpening(dm, kRecorder, kFrom, to));
        std::printf("run %d: query %.1f ms, chart window to its first frame %.1f ms\n", run + 1, query.back(),
                    opening.back());
    }
    const double peakAfterOpening = memoryMb("VmHWM:");

    // Zoom and pan repaints and read-outs on one window.
    chart::ChartData data = chart::loadPeriod(dm, kRecorder, kFrom, to);
    ChartWindow window(data);
    window.show();
    QCoreApplication::processEvents();
    QCustomPlot &plot = *window.plot;
    const QCPRange whole = plot.xAxis->range();
    std::vector<double> zoom, pan, readOut;
    const double spans[] = {whole.size(), whole.size() / 12, whole.size() / 52, 86400, 3600 * 6, 3600};
    for (int run = 0; run < runs; ++run)
        for (double span : spans) {
            const double centre = whole.lower + (run + 1) * whole.size() / (runs + 2);
            clock.restart();
            plot.xAxis->setRange(centre - span / 2, centre + span / 2);
            plot.replot(QCustomPlot::rpImmediateRefresh);
            zoom.push_back(clock.nsecsElapsed() / 1e6);
            for (int step = 0; step < 5; ++step) {
                clock.restart();
                plot.xAxis->moveRange(span / 10);
                plot.replot(QCustomPlot::rpImmediateRefresh);
                pan.push_back(clock.nsecsElapsed() / 1e6);
            }
            for (int step = 0; step < 5; ++step) {
                const QRect r = plot.axisRect()->rect();
                const QPointF p(r.left() + QRandomGenerator::global()->bounded(r.width()), r.center().y());
                clock.restart();
                window.readOutAt(p);
                QCoreApplication::processEvents();
                readOut.push_back(clock.nsecsElapsed() / 1e6);
            }
        }
    const double samplesMb = double(rows) * sizeof(SampleReading) / 1048576.0;
    const double plotMb = 4.0 * double(rows) * sizeof(QCPGraphData) / 1048576.0;
    std::printf("%lld rows; medians of %d runs:\n", qint64(rows), runs);
    std::printf("  sample query               %8.1f ms\n", median(query));
    std::printf("  chart window, first frame  %8.1f ms   ratio %.2f (goal: at most 1.25)\n", median(opening),
                median(opening) / median(query));
    std::printf("  zoom repaint               %8.2f ms   (goal: at most 20 ms; %zu repaints, slowest %.1f ms)\n",
                median(zoom), zoom.size(), *std::max_element(zoom.begin(), zoom.end()));
    std::printf("  pan repaint                %8.2f ms   (goal: at most 20 ms; %zu repaints, slowest %.1f ms)\n",
                median(pan), pan.size(), *std::max_element(pan.begin(), pan.end()));
    std::printf("  read-out with markers      %8.2f ms   (goal: at most 20 ms; %zu read-outs)\n", median(readOut),
                readOut.size());
    std::printf("memory: resident %.0f MB before the charts, peak %.0f MB while opening them (a rise of %.0f MB); "
                "the samples' own size %.0f MB, the plot's copy %.0f MB\n",
                rssBefore, peakAfterOpening, peakAfterOpening - rssBefore, samplesMb, plotMb);
    dm.database.close();
    return 0;
}
