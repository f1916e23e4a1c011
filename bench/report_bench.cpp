// The report benchmark: a period report of a recorder with many samples as the
// preview shows it (offscreen) and as PDF, next to the sample query alone, in
// turn in each run.
//   kriotrakr-report-bench DATABASE RECORDER FROM TO [RUNS [PDF_TO]]
// (times "YYYY-MM-DD HH:MM:SS"). The sample query alone is the preview's own
// cursor fetched in the preview's batches with nothing done with the rows; the
// preview's background fetch runs through the event loop as the window meets it,
// each pass of the loop timed. The PDF is of the period from FROM to PDF_TO (all
// of it without), timed from the request through the fetch and the layout to the
// written file. Prints medians of the runs and a verdict per goal; exits 1 when
// one is missed.
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/reportdata.h"
#include "db/samples.h"
#include "reports/deliveryreport.h"
#include "reports/output.h"
#include "ui/reportpreview.h"
#include "verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QDateTime moment(const char *text)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return wallTime(t.date(), t.time());
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Milliseconds of CPU time of the process (every thread) or of the calling thread.
double cpuMs(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct QueryTimes {
    double wall = 0;
    double cpu = 0;
    qsizetype rows = 0;
};

// The sample query alone: the rows fetched as the preview fetches them.
QueryTimes timeQuery(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    QueryTimes q;
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    SampleCursor cursor(dm, recorder, from, to);
    QVector<SampleReading> batch;
    while (!cursor.atEnd()) {
        batch.clear();
        q.rows += cursor.fetch(batch, ReportPreview::kFetchBatch);
    }
    q.cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    q.wall = ms(t);
    return q;
}

struct PreviewTimes {
    double firstPage = 0;   // ms from the request to page 1 on the screen
    double fetchWall = 0;   // ms from the request to every row in
    double fetchCpu = 0;    // the same in CPU time of the process
    double longestPass = 0; // CPU ms of the window's thread in its longest pass of the event loop
    double longestPassWall = 0;
    int passes = 0;
    int pages = 0;
    long memoryKiB = 0;
};

// The preview as the user meets it: page 1 on screen, then the rest fetched in the
// background of the event loop until every row is in.
PreviewTimes timePreview(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                         std::unique_ptr<DeliveryReport> &report)
{
    PreviewTimes p;
    report.reset();
    const long before = residentKiB();
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    report = DeliveryReport::forPeriod(dm, recorder, from, to);
    DeliveryReport *r = report.get();
    ReportPreview preview(r->layout(), [r] { return r->fetchMore(ReportPreview::kFetchBatch); }, r->texts().trip);
    preview.resize(1280, 1000);
    preview.show();
    preview.pageView()->viewport()->grab();
    QCoreApplication::processEvents();  // the window's own first paint, on screen
    p.firstPage = ms(t);
    while (!preview.complete()) {
        QElapsedTimer pass;
        pass.start();
        const double passCpu0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        QCoreApplication::processEvents();
        p.longestPass = std::max(p.longestPass, cpuMs(CLOCK_THREAD_CPUTIME_ID) - passCpu0);
        p.longestPassWall = std::max(p.longestPassWall, ms(pass));
        ++p.passes;
    }
    p.fetchCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
    p.fetchWall = ms(t);
    p.pages = r->layout().pageCount();
    p.memoryKiB = residentKiB() - before;
    return p;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 5 || argc > 7) {
        std::fprintf(stderr, "usage: kriotrakr-report-bench DATABASE RECORDER FROM TO [RUNS [PDF_TO]]\n");
        return 2;
    }
    DataModule &dm = dataModule();
    dm.connect(QString::fromLocal8Bit(argv[1]));
    const int recorder = QByteArray(argv[2]).toInt();
    const QDateTime from = moment(argv[3]);
    const QDateTime to = moment(argv[4]);
    const int runs = argc > 5 ? std::max(1, atoi(argv[5])) : 3;
    const QDateTime pdfTo = argc > 6 ? moment(argv[6]) : to;

    // One unmeasured query warms the cache; then the query and the preview in turn.
    timeQuery(dm, recorder, from, to);
    std::unique_ptr<DeliveryReport> report;
    std::vector<double> queryWall, queryCpu, firstPage, fetchWall, fetchCpu, longestPass, longestPassWall;
    qsizetype samples = 0;
    long memoryKiB = 0;  // of the first run: later ones reuse what the earlier report freed
    PreviewTimes last;
    for (int run = 0; run < runs; ++run) {
        const QueryTimes q = timeQuery(dm, recorder, from, to);
        samples = q.rows;
        queryWall.push_back(q.wall);
        queryCpu.push_back(q.cpu);
        last = timePreview(dm, recorder, from, to, report);
        if (run == 0)
            memoryKiB = last.memoryKiB;
        firstPage.push_back(last.firstPage);
        fetchWall.push_back(last.fetchWall);
        fetchCpu.push_back(last.fetchCpu);
        longestPass.push_back(last.longestPass);
        longestPassWall.push_back(last.longestPassWall);
        std::printf("run %d: query %.0f ms (CPU %.0f ms); preview page 1 %.0f ms, every row in %.0f ms (CPU %.0f ms) "
                    "in %d passes, the longest %.1f ms of CPU (%.1f ms)\n",
                    run + 1, q.wall, q.cpu, last.firstPage, last.fetchWall, last.fetchCpu, last.passes,
                    last.longestPass, last.longestPassWall);
        std::fflush(stdout);
    }
    const int pages = last.pages;

    // Pages drawn on demand, at the screen's resolution and 100 %.
    QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> pageTimes;
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 50; ++i) {
        const int page = i == 0 ? pages - 1 : int(rng->bounded(pages));
        image.fill(Qt::white);
        QElapsedTimer t;
        t.start();
        QPainter painter(&image);
        report->layout().drawPage(painter, page);
        painter.end();
        pageTimes.push_back(ms(t));
    }
    report.reset();

    // The PDF: from the request through the fetch and the layout to the file.
    const QString pdfPath = QString::fromLocal8Bit(qgetenv("BENCH_PDF"));
    QElapsedTimer t;
    t.start();
    const double pdfCpu0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    std::unique_ptr<DeliveryReport> pdfReport = DeliveryReport::forPeriod(dm, recorder, from, pdfTo);
    pdfReport->fetchAll();
    report::writePdfFile(pdfReport->layout(), pdfPath, pdfReport->texts().trip);
    const double pdfTime = ms(t);
    const double pdfCpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - pdfCpu0;
    const int pdfPages = pdfReport->layout().pageCount();
    const qint64 pdfSize = QFileInfo(pdfPath).size();

    const double queryMs = median(queryWall), queryCpuMs = median(queryCpu);
    const double fetchRatio = median(fetchCpu) / queryCpuMs;
    std::printf("\n%lld samples, %d pages; medians of %d runs\n", static_cast<long long>(samples), pages, runs);
    std::printf("sample query alone (every row)        %8.1f ms   CPU %8.1f ms\n", queryMs, queryCpuMs);
    std::printf("preview: page 1 on screen             %8.1f ms\n", median(firstPage));
    std::printf("preview: every row in (background)    %8.1f ms   CPU %8.1f ms = %.2f x the query's\n",
                median(fetchWall), median(fetchCpu), fetchRatio);
    std::printf("preview: longest pass of the event loop while fetching: %.1f ms of the window's thread's CPU "
                "(%.1f ms)\n",
                median(longestPass), median(longestPassWall));
    std::printf("page drawn on demand: median %.2f ms, max %.2f ms\n", median(pageTimes),
                *std::max_element(pageTimes.begin(), pageTimes.end()));
    std::printf("PDF of %d pages with fetch and layout %8.1f ms = %.2f ms a page (CPU %.0f ms = %.2f ms a page), "
                "%lld KiB\n",
                pdfPages, pdfTime, pdfTime / pdfPages, pdfCpu, pdfCpu / pdfPages, static_cast<long long>(pdfSize / 1024));
    std::printf("memory of the report (first run)      %8ld KiB = %.0f bytes a sample (no page images)\n",
                memoryKiB, memoryKiB * 1024.0 / std::max<qsizetype>(1, samples));

    Verdicts verdicts;
    verdicts.judge(median(firstPage) <= 500, "report preview: page 1 on screen within 500 ms", "%.1f ms",
                   median(firstPage));
    verdicts.judge(median(longestPass) < 16, "report preview: every pass of the window's thread under 16 ms while it fetches",
                   "longest %.1f ms of CPU (%.1f ms wall)", median(longestPass), median(longestPassWall));
    verdicts.judge(fetchRatio <= 1.3, "report preview: the whole fetch at most 1.3x the sample query's CPU",
                   "%.2fx (%.0f ms against %.0f ms, %lld samples)", fetchRatio, median(fetchCpu), queryCpuMs,
                   static_cast<long long>(samples));
    verdicts.judge(median(pageTimes) <= 50, "report: a page drawn on demand within 50 ms", "median %.2f ms",
                   median(pageTimes));
    verdicts.judge(pdfTime / pdfPages <= 5, "report: PDF at most 5 ms a page with fetch and layout",
                   "%.2f ms (%d pages in %.0f ms)", pdfTime / pdfPages, pdfPages, pdfTime);
    verdicts.print();
    pdfReport.reset();
    dm.database.close();
    fb::shutdownClient();
    return verdicts.exitCode();
}
