/*
 * Times three window operations from inside the process by pumping the Qt event loop until event
 * filters have seen the paint events that mark the end of each one. The day page and the chart
 * opening are driven by loops in the functions themselves, while the print preview is measured by
 * a callback that runs in the dialog's own event loop. Clocks count nanoseconds and results are
 * given as milliseconds. The filters return false, so watching does not stop a widget from
 * painting.
 */
#include "windowtiming.h"

#include "chart/chartplot.h"
#include "db/datamodule.h"
#include "ui/chartwindow.h"
#include "ui/datasource.h"
#include "ui/daypage.h"
#include "ui/deliverybrowser.h"
#include "ui/deliverycard.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <functional>

namespace {

// Records the moments the day page's cards and their charts are painted.
class DayPageWatch : public QObject {
public:
    QElapsedTimer clock;
    qint64 firstPaint = -1;
    qint64 lastChart = -1;
    int chartsPainted = 0;

protected:
    // Installed on the application, so it sees events of every widget and picks out cards and
    // charts by type. The moment is taken before the widget handles the paint. The clock must be
    // started first, or paints are ignored.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !clock.isValid())
            return false;
        if (firstPaint < 0 && qobject_cast<DeliveryCard *>(watched))
            firstPaint = clock.nsecsElapsed();
        if (auto *chart = qobject_cast<QCustomPlot *>(watched)) {
            auto *card = qobject_cast<DeliveryCard *>(chart->parentWidget());
            // A chart painted while its card is still loading does not count, so lastChart ends at
            // the latest paint of a chart with its data.
            if (card && card->loaded()) {
                lastChart = clock.nsecsElapsed();
                ++chartsPainted;
            }
        }
        return false;
    }
};

// Notes that a widget has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

DayPageTimes timeDayPage(int recorderFilter, const QDate &day)
{
    DatabaseSource source(dataModule());
    DeliveryBrowser browser(recorderFilter, source);
    browser.resize(1400, 1000);
    browser.show();
    // Waits out the browser's own startup, so that its work is not counted in the day page's
    // times.
    while (!browser.started() || browser.busy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

    DayPageWatch watch;
    qint64 loadedAt = 0;
    QCoreApplication::instance()->installEventFilter(&watch);
    watch.clock.start();
    browser.showDay(day.year(), day.month(), day.day());
    DayPage *page = browser.currentDayPage();
    QObject::connect(page, &DayPage::loadingFinished, [&] { loadedAt = watch.clock.nsecsElapsed(); });
    QElapsedTimer limit;
    limit.start();
    // Until every card has its chart and the charts in view have been painted.
    while (page->loading() && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Loading can end with repaints still queued; these rounds deliver them while the filter is
    // still installed.
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    QCoreApplication::instance()->removeEventFilter(&watch);
    DayPageTimes times;
    times.firstPaint = double(watch.firstPaint) / 1e6;
    // The later of the last chart paint and the end of loading: 135 ms and 120 ms give 135. With
    // neither seen, -1 and 0 give 0.
    times.lastCard = double(std::max({watch.lastChart, loadedAt, qint64(0)})) / 1e6;
    times.chartsPainted = watch.chartsPainted;
    browser.close();
    return times;
}

double timeChartOpening(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    PaintWatch watch;
    QElapsedTimer clock;
    clock.start();
    chart::ChartData data = chart::loadPeriod(dm, recorder, from, to);
    ChartWindow window(data);
    QWidget *plot = window.findChild<chart::Plot *>();
    // Must be in place before show(), or the first paint could pass unseen and the loop below
    // would not end.
    plot->installEventFilter(&watch);
    window.show();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    plot->removeEventFilter(&watch);
    return ms;
}

PreviewTimes timeChartPrintPreview(ChartWindow &window)
{
    PreviewTimes times;
    QElapsedTimer clock;
    // Tries again every millisecond until the modal dialog is up. It captures locals by reference,
    // so it has to finish before the function returns.
    std::function<void()> measure = [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(1, measure);
            return;
        }
        auto *preview = dialog->findChild<QPrintPreviewWidget *>();
        QWidget *viewport = preview->findChild<QGraphicsView *>()->viewport();
        PaintWatch watch;
        viewport->installEventFilter(&watch);
        const auto untilPainted = [&] {
            while (!watch.painted)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // Cleared so that the next wait needs a fresh paint, one per zoom step.
            watch.painted = false;
        };
        untilPainted();
        times.open = double(clock.nsecsElapsed()) / 1e6;
        for (int step = 0; step < 10; ++step) {
            clock.restart();
            if (step < 8)
                preview->zoomIn();
            else
                preview->zoomOut();
            untilPainted();
            times.zoomSteps.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        viewport->removeEventFilter(&watch);
        dialog->reject();
    };
    // Queued before the click, because the dialog's event loop holds up the lines after it until
    // reject() closes the dialog.
    QTimer::singleShot(0, measure);
    clock.start();
    window.findChild<QPushButton *>(QStringLiteral("previewButton"))->click();
    QCoreApplication::processEvents();
    return times;
}
