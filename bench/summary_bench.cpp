// The summary benchmark: the sample query of a period alone, next to the summary
// of its rows, computed in one pass over what the query returned, and next to
// the summary command's own path (rows summarised batch by batch as they come).
//   kriotrakr-summary-bench DATABASE RECORDER FROM TO     (times "YYYY-MM-DD HH:MM:SS")
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/reportdata.h"
#include "db/samples.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: kriotrakr-summary-bench DATABASE RECORDER FROM TO\n");
        return 2;
    }
    DataModule &dm = dataModule();
    dm.connect(QString::fromLocal8Bit(argv[1]));
    const int recorder = QByteArray(argv[2]).toInt();
    const QDateTime from = moment(argv[3]);
    const QDateTime to = moment(argv[4]);

    // Best of three rounds, the three ways taking turns so that all see the same cache.
    double query = 1e300, summary = 1e300, streamed = 1e300;
    qsizetype rows = 0;
    SampleSummary a, b;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer t;
        t.start();
        const QVector<SampleReading> samples = readSamples(dm, recorder, from, to);
        query = std::min(query, ms(t));
        rows = samples.size();

        t.restart();
        a = summarizeSamples(samples.constData(), samples.constData() + samples.size());
        summary = std::min(summary, ms(t));

        t.restart();
        b = summarizePeriod(dm, recorder, from, to);
        streamed = std::min(streamed, ms(t));
    }
    if (a.probes[0].has_value() != b.probes[0].has_value() ||
        (a.probes[0] && a.probes[0]->highAlarmSecs != b.probes[0]->highAlarmSecs)) {
        std::fprintf(stderr, "the two summaries differ\n");
        return 1;
    }
    std::printf("samples %lld\n", static_cast<long long>(rows));
    std::printf("sample query alone (all rows)          %8.1f ms\n", query);
    std::printf("summary of the rows (one pass)         %8.1f ms   %5.1f %% of the query (goal at most 25 %%)\n",
                summary, 100 * summary / query);
    std::printf("query and summary batch by batch       %8.1f ms   %5.1f %% on top of the query alone\n", streamed,
                100 * (streamed - query) / query);
    return 0;
}
