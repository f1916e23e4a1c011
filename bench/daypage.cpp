// Day page benchmark: the delivery browser opens the page of a day with 20
// deliveries of 1,440 samples each (one a minute over a day), offscreen. Prints
// the time from the click (showDay) to the first paint with the cards still
// empty, and to the last card's chart drawn (every card's chart made and
// rendered, and those in the window's view painted on it), medians of the runs,
// and a verdict per goal; exits 1 when one is missed.
//   kriotrakr-bench-daypage [RUNS]
#include "windowtiming.h"

#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/recorders.h"
#include "db/samples.h"
#include "db/schema.h"
#include "platform/programfolder.h"
#include "ui/errorhandler.h"
#include "verdict.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDeliveries = 20;
constexpr int kSamples = 1440;

void fillDatabase(DataModule &dm, const QDate &day)
{
    for (int d = 0; d < kDeliveries; ++d) {
        RecorderRow row;
        row.number = 1000 + d;
        row.name = QStringLiteral("Рефрижератор %1").arg(d + 1);
        insertRecorder(dm, row);
    }
    fb::Transaction tr{dm.database};
    tr.start();
    DeliveryWriter deliveries(dm, tr);
    const qint64 dayStart = QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    for (int d = 0; d < kDeliveries; ++d) {
        const int recorder = 1000 + d;
        Delivery delivery;
        delivery.start = dayStart + d * 60;
        delivery.end = delivery.start + (kSamples - 1) * 60;
        deliveries.insert(d + 1, recorder, delivery);
        SampleWriter writer(dm, tr, recorder);
        std::vector<Sample> samples(kSamples);
        for (int i = 0; i < kSamples; ++i) {
            Sample &s = samples[size_t(i)];
            s.time = delivery.start + qint64(i) * 60;
            s.ambient = 20;
            for (int p = 0; p < 4; ++p)
                s.probe[size_t(p)] = qint16(-180 + p * 40 + (i * 7 + p * 13 + d) % 50);
            s.kind = {0, 0, 0, 0, -1, -1, -1, -1, 0, 1, 0};
        }
        writer.insert(samples);
    }
    tr.commit();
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
    dm.connectOrCreate(folder.filePath(QStringLiteral("bench.fdb")));
    upgradeSchema(dm);
    const QDate day(2024, 5, 1);
    fillDatabase(dm, day);

    std::vector<double> first, last;
    for (int run = 0; run < runs; ++run) {
        // A new browser each run: the day page is made afresh.
        const DayPageTimes t = timeDayPage(-1, day);
        first.push_back(t.firstPaint);
        last.push_back(t.lastCard);
        std::printf("run %d: first paint %.1f ms, every card loaded and those in view (%d) painted %.1f ms\n",
                    run + 1, t.firstPaint, t.chartsPainted, t.lastCard);
    }
    std::sort(first.begin(), first.end());
    std::sort(last.begin(), last.end());
    const double firstMs = first[first.size() / 2], lastMs = last[last.size() / 2];
    std::printf("day page of %d deliveries x %d samples, median of %d runs: first paint %.1f ms, "
                "last card drawn %.1f ms\n",
                kDeliveries, kSamples, runs, firstMs, lastMs);
    Verdicts verdicts;
    // "At once": within the tenth of a second a user takes for immediate.
    verdicts.judge(firstMs <= 100, "day page of 20 deliveries: first paint at once (at most 100 ms)", "%.1f ms",
                   firstMs);
    verdicts.judge(lastMs <= 1000, "day page of 20 deliveries: last card drawn within 1000 ms", "%.1f ms", lastMs);
    verdicts.print();
    dm.database.close();
    return verdicts.exitCode();
}
