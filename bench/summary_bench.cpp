// The summary benchmark: the summary of a period as the summary command makes it
// (the rows summarised batch by batch as they come), next to the same rows
// fetched the same way without a summary, in turn in each run.
//   kriotrakr-summary-bench DATABASE RECORDER FROM TO [RUNS]   (times "YYYY-MM-DD HH:MM:SS")
// Prints the medians and a verdict on the goal; exits 1 when it is missed.
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/reportdata.h"
#include "db/samples.h"
#include "verdict.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QDateTime moment(const char *text)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return wallTime(t.date(), t.time());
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

// The rows fetched as summarizePeriod fetches them, and nothing done with them.
qsizetype fetchOnly(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    SampleCursor cursor(dm, recorder, from, to);
    QVector<SampleReading> batch;
    qsizetype rows = 0;
    while (!cursor.atEnd()) {
        batch.clear();
        rows += cursor.fetch(batch, 20000);
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: kriotrakr-summary-bench DATABASE RECORDER FROM TO [RUNS]\n");
        return 2;
    }
    DataModule &dm = dataModule();
    dm.connect(QString::fromLocal8Bit(argv[1]));
    const int recorder = QByteArray(argv[2]).toInt();
    const QDateTime from = moment(argv[3]);
    const QDateTime to = moment(argv[4]);
    const int runs = argc == 6 ? std::max(1, atoi(argv[5])) : 5;

    // One unmeasured round warms the cache; then the two ways in turn.
    qsizetype rows = fetchOnly(dm, recorder, from, to);
    SampleSummary summary = summarizePeriod(dm, recorder, from, to);
    std::vector<double> fetched, summarised;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        rows = fetchOnly(dm, recorder, from, to);
        fetched.push_back(ms(t));
        t.restart();
        summary = summarizePeriod(dm, recorder, from, to);
        summarised.push_back(ms(t));
    }
    const double f = median(fetched), s = median(summarised);
    const double overhead = 100 * (s - f) / f;
    std::printf("samples %lld, median of %d runs\n", static_cast<long long>(rows), runs);
    std::printf("rows fetched batch by batch alone       %8.1f ms\n", f);
    std::printf("the same rows summarised as they come   %8.1f ms   %5.1f %% on top\n", s, overhead);
    Verdicts verdicts;
    verdicts.judge(overhead <= 25, "summary of a period at most 25 % on top of its sample query",
                   "%.1f %% (%.1f ms against %.1f ms)", overhead, s, f);
    verdicts.print();
    dm.database.close();
    return verdicts.exitCode();
}
