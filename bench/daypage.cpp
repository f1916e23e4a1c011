// Day page benchmark: the delivery browser opens the page of a day with 20
// deliveries of 1,440 samples each (one a minute over a day), offscreen. Prints
// the time from the click (showDay) to the first paint with the cards still
// empty, and to the last card's chart drawn (every card's chart made and
// rendered, and those in the window's view painted on it).
//   kriotrakr-bench-daypage [RUNS]
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/recorders.h"
#include "db/samples.h"
#include "db/schema.h"
#include "platform/programfolder.h"
#include "ui/daypage.h"
#include "ui/deliverybrowser.h"
#include "ui/deliverycard.h"
#include "ui/errorhandler.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QDateTime>

#include <qcustomplot.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kDeliveries = 20;
constexpr int kSamples = 1440;

// Records the moments the page and the cards' charts are painted.
class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 firstPaint = -1;
    qint64 lastChart = -1;
    int chartsPainted = 0;
    qint64 loadedAt = 0;
    DayPage *page = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !clock.isValid())
            return false;
        if (firstPaint < 0 && qobject_cast<DeliveryCard *>(watched))
            firstPaint = clock.nsecsElapsed();
        if (auto *chart = qobject_cast<QCustomPlot *>(watched)) {
            auto *card = qobject_cast<DeliveryCard *>(chart->parentWidget());
            if (card && card->loaded()) {
                lastChart = clock.nsecsElapsed();
                ++chartsPainted;
            }
        }
        return false;
    }
};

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

    PaintWatch watch;
    app.installEventFilter(&watch);
    std::vector<double> first, last;
    for (int run = 0; run < runs; ++run) {
        // A new browser each run: the day page is made afresh.
        auto *browser = new DeliveryBrowser(-1);
        browser->resize(1400, 1000);
        browser->show();
        while (!browser->started() || browser->busy())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        watch.firstPaint = watch.lastChart = -1;
        watch.chartsPainted = 0;
        watch.loadedAt = 0;
        watch.clock.start();
        browser->showDay(day.year(), day.month(), day.day());
        QObject::connect(browser->currentDayPage(), &DayPage::loadingFinished,
                         [&watch] { watch.loadedAt = watch.clock.nsecsElapsed(); });
        DayPage *page = browser->currentDayPage();
        QElapsedTimer limit;
        limit.start();
        // Until every card has its chart and the charts in view have been painted.
        while (page->loading() && limit.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        const qint64 done = std::max(watch.lastChart, qint64(0));
        first.push_back(watch.firstPaint / 1e6);
        last.push_back(std::max(done, watch.loadedAt) / 1e6);
        std::printf("run %d: first paint %.1f ms, every card loaded and those in view (%d) painted %.1f ms\n",
                    run + 1, first.back(), watch.chartsPainted, last.back());
        watch.clock.invalidate();
        browser->close();
        delete browser;
    }
    std::sort(first.begin(), first.end());
    std::sort(last.begin(), last.end());
    std::printf("day page of %d deliveries x %d samples, median of %d runs: first paint %.1f ms (goal: at once), "
                "last card drawn %.1f ms (goal: within 1000 ms)\n",
                kDeliveries, kSamples, runs, first[first.size() / 2], last[last.size() / 2]);
    dm.database.close();
    return 0;
}
