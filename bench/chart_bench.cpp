// Chart benchmark: a year of one-minute samples of one recorder (525,600 rows,
// four probes, made inside the engine), on a 1920x1080 screen (offscreen), then in
// one run:
//  - the sample query alone: the rows fetched through the database layer;
//  - the chart window's opening: the same query, the series, the window and its
//    first frame, in turn with the query, and its ratio to it (goal: at most 1.25);
//  - zoom and pan repaints of the whole plot and the read-out at the pointer with
//    its markers (goal: each within 20 ms, median), the frame of the whole range
//    on its own (the same goal), and the summary under the chart after a zoom with
//    the year in view: the window's thread's longest pass of its event loop until
//    it shows (goal: within 5 ms);
//  - the chart's print preview of the year: from the button to its page painted
//    (goal: within 1 s), and each zoom step until its page is painted again
//    (goal: the slowest within 0.3 s);
//  - the memory of the chart's first opening in the process: its peak resident
//    size against the resident size just before it, the database's cache warmed
//    by a count of the samples beforehand (goal: a rise of at most 80 MB). Later
//    openings would find memory an earlier one left to the allocator, and a peak
//    read after the sample query's runs would be theirs.
// Medians of RUNS runs; ends with a verdict per goal and exits 1 when one is missed.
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
#include "ui/summarytable.h"
#include "verdict.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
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

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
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

// From here on the peak resident memory is counted anew.
void resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Milliseconds of CPU the window's thread spends in its longest pass of the event
// loop from a zoom to the range (a year in view) until the summary under the chart
// shows it.
double summaryAfterZoom(ChartWindow &window, QCustomPlot &plot, double from, double to)
{
    const SummaryTable *table = window.findChild<SummaryTable *>(QStringLiteral("summaryTable"));
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 1000)  // a summary of earlier moves shown first
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QString before = table->text();
    plot.xAxis->setRange(from, to);
    double longest = 0;
    limit.restart();
    while (table->text() == before && limit.elapsed() < 10000) {
        const double cpu0 = threadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longest = std::max(longest, threadCpuMs() - cpu0);
    }
    return longest;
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

    // The memory of the first opening.
    {
        fb::Query count(dm.database, dm.browseTransaction);
        count.setSql(QStringLiteral("select count(*) from POZYCJE where ID_REJ = %1").arg(kRecorder));
        count.open();
    }
    const double rssBefore = memoryMb("VmRSS:");
    resetPeakMemory();
    timeChartOpening(dm, kRecorder, kFrom, to);
    const double peakAfterOpening = memoryMb("VmHWM:");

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

    // Zoom and pan repaints, read-outs and summaries on one window.
    chart::ChartData data = chart::loadPeriod(dm, kRecorder, kFrom, to);
    ChartWindow window(data);
    window.show();
    QCoreApplication::processEvents();
    QCustomPlot &plot = *window.findChild<chart::Plot *>();
    const QCPRange whole = plot.xAxis->range();
    std::vector<double> zoom, pan, readOut, wholeFrame, summary;
    const double spans[] = {whole.size() / 12, whole.size() / 52, 86400, 3600 * 6, 3600};
    for (int run = 0; run < runs; ++run) {
        clock.restart();
        window.showWholeRange();
        QCoreApplication::processEvents();
        wholeFrame.push_back(clock.nsecsElapsed() / 1e6);
        summary.push_back(summaryAfterZoom(window, plot, whole.lower + 60 * (run + 1), whole.upper));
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
    }
    // The print preview, on the same window and range.
    window.showWholeRange();
    std::vector<double> previewOpen, previewZoom, previewSlowestZoom;
    for (int run = 0; run < runs; ++run) {
        const PreviewTimes t = timeChartPrintPreview(window);
        previewOpen.push_back(t.open);
        previewZoom.insert(previewZoom.end(), t.zoomSteps.begin(), t.zoomSteps.end());
        previewSlowestZoom.push_back(*std::max_element(t.zoomSteps.begin(), t.zoomSteps.end()));
        std::printf("run %d: print preview open %.1f ms, zoom steps median %.1f ms, slowest %.1f ms\n", run + 1,
                    t.open, median(t.zoomSteps), previewSlowestZoom.back());
    }
    const double samplesMb = double(rows) * sizeof(SampleReading) / 1048576.0;
    const double plotMb = 4.0 * double(rows) * sizeof(QCPGraphData) / 1048576.0;
    const double rise = peakAfterOpening - rssBefore;
    const QSize screen = window.screen()->size();
    std::printf("%lld rows on a %dx%d screen; medians of %d runs:\n", qint64(rows), screen.width(), screen.height(),
                runs);
    std::printf("  sample query               %8.1f ms\n", median(query));
    std::printf("  chart window, first frame  %8.1f ms   ratio %.2f\n", median(opening),
                median(opening) / median(query));
    std::printf("  zoom repaint               %8.2f ms   (%zu repaints, slowest %.1f ms)\n", median(zoom), zoom.size(),
                *std::max_element(zoom.begin(), zoom.end()));
    std::printf("  pan repaint                %8.2f ms   (%zu repaints, slowest %.1f ms)\n", median(pan), pan.size(),
                *std::max_element(pan.begin(), pan.end()));
    std::printf("  whole-range frame          %8.2f ms\n", median(wholeFrame));
    std::printf("  summary after a zoom, the year in view: longest pass of the window's thread %.2f ms of CPU\n",
                median(summary));
    std::printf("  read-out with markers      %8.2f ms   (%zu read-outs)\n", median(readOut), readOut.size());
    std::printf("  print preview, open        %8.1f ms\n", median(previewOpen));
    std::printf("  print preview, zoom step   %8.1f ms   (%zu steps, slowest of a run %.1f ms)\n", median(previewZoom),
                previewZoom.size(), median(previewSlowestZoom));
    std::printf("memory: resident %.0f MB before the first chart, peak %.0f MB while it opened (a rise of %.0f MB); "
                "the samples' own size %.0f MB, the plot's copy %.0f MB\n",
                rssBefore, peakAfterOpening, rise, samplesMb, plotMb);
    Verdicts verdicts;
    verdicts.judge(median(opening) <= 1.25 * median(query), "chart window: first frame at most 1.25x the sample query",
                   "%.2fx (%.0f ms against %.0f ms)", median(opening) / median(query), median(opening), median(query));
    verdicts.judge(median(zoom) <= 20, "chart window: zoom repaint within 20 ms", "median %.2f ms", median(zoom));
    verdicts.judge(median(pan) <= 20, "chart window: pan repaint within 20 ms", "median %.2f ms", median(pan));
    verdicts.judge(median(wholeFrame) <= 20, "chart window: the whole range's frame within 20 ms", "median %.2f ms",
                   median(wholeFrame));
    verdicts.judge(median(readOut) <= 20, "chart window: read-out with markers within 20 ms", "median %.2f ms",
                   median(readOut));
    verdicts.judge(median(summary) <= 5,
                   "chart window: summary after a zoom off the window's thread or within 5 ms (the year in view)",
                   "longest pass of the window's thread %.2f ms of CPU", median(summary));
    verdicts.judge(median(previewOpen) <= 1000, "chart print preview: open within 1 s (a year)",
                   "median %.0f ms from the button to the page painted", median(previewOpen));
    verdicts.judge(median(previewSlowestZoom) <= 300, "chart print preview: each zoom step within 0.3 s (a year)",
                   "slowest step %.0f ms (median of runs; %zu steps' median %.0f ms)", median(previewSlowestZoom),
                   previewZoom.size(), median(previewZoom));
    verdicts.judge(rise <= 80, "chart window: memory rise at most 80 MB for 4 x 525,600 points",
                   "%.0f MB (peak %.0f MB)", rise, peakAfterOpening);
    verdicts.print();
    dm.database.close();
    return verdicts.exitCode();
}
