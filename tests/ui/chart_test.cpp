// The chart window's check boxes, read-out, markers, zoom and pan, and the
// delivery card's chart.
#include "../chart/chartsamples.h"
#include "chart/chartdata.h"
#include "chart/chartplot.h"
#include "core/walltime.h"
#include "recorder/presentation.h"
#include "ui/chartwindow.h"
#include "ui/deliverycard.h"
#include "ui/summarytable.h"
#include "memorysource.h"
#include "uitest.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using chart::ChartData;
using namespace chartfixture;

namespace {

// Probes 1 and 2 every minute from minute 0 to 10, probe 4 (unscaled) from
// minute 5 on, probe 3 without readings; the axis from minute -5 to 15.
ChartData windowData(bool withProbe1 = true)
{
    // Probe 1 climbs from 1.0 to 11.0 and probe 2 falls from -10.0 to -20.0, so each value names
    // its minute: minute 6 reads 7.0 and -16.0. Both -200 and -100 stand for a probe without a
    // reading.
    QVector<SampleReading> samples;
    for (int m = 0; m <= 10; ++m)
        samples << sample(m, {withProbe1 ? 1.0 + m : -200, -10.0 - m, -100, m >= 5 ? 50.0 + m : -200},
                          {0, 0, 0, kUnscaled});
    ChartData c;
    // The axis reaches five minutes past the readings on either side, which leaves room for
    // pointer positions such as minutes -3 and 13 where no probe has a point.
    c.from = kStart.addSecs(-300);
    c.to = kStart.addSecs(900);
    c.titleLines = {QStringLiteral("Шапка"), QStringLiteral("Рейс:    ..."), QStringLiteral("Название:       Тест")};
    chart::buildSeries(c, samples, kNames);
    c.doorNames = {QStringLiteral("Д 1"), QStringLiteral("Д 2"), QStringLiteral("Д 3"), QStringLiteral("Д 4")};
    return c;
}

// Opens a chart window on given data and plays the mouse on its plot. The window is owned by w,
// and the plot and the boxes are looked up by object name at each call, so they stay right when a
// test opens a second window.
class ChartWindowTest : public testing::Test {
protected:
    void open(ChartData data)
    {
        // The assignment destroys a window left from an earlier call, so pointers taken from that
        // one end here.
        w = std::make_unique<ChartWindow>(data);
        // A maximised window would not keep the size set next, and with it the pixel positions and
        // point distances the tests work with.
        w->setWindowState(Qt::WindowNoState);
        w->resize(1200, 800);
        w->show();
        uitest::processEvents();
        // QCustomPlot lays out its axis rectangles in a replot. Without one at the new size,
        // pixelAt could convert with the old layout.
        plot()->replot();
    }
    // Converts with the axis range of the moment, so a position has to be taken anew after a zoom
    // or pan. Only the time matters to the tests, so the height is a fixed 100 pixels.
    QPointF pixelAt(int minute) const { return {plot()->xAxis->coordToPixel(at(minute)), 100.0}; }
    void mouseMove(QPointF position, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // In Qt a move is caused by no button; the ones held down go in the buttons argument.
        // sendEvent delivers at once, so the plot has handled the move when this returns.
        QMouseEvent e(QEvent::MouseMove, position, plot()->mapToGlobal(position), Qt::NoButton, buttons, modifiers);
        QCoreApplication::sendEvent(plot(), &e);
    }
    void mouse(QEvent::Type type, QPointF position, Qt::MouseButton button)
    {
        // The buttons argument is the state after the event: a press or double click includes its
        // own button, a release no longer does.
        QMouseEvent e(type, position, plot()->mapToGlobal(position), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QCoreApplication::sendEvent(plot(), &e);
    }
    chart::Plot *plot() const { return uitest::child<chart::Plot>(*w, "chart"); }
    // Probes count from 0 here and from 1 in the object names: box(0) is probeBox1.
    QCheckBox *box(int k) const { return uitest::child<QCheckBox>(*w, ("probeBox" + std::to_string(k + 1)).c_str()); }
    QString caption(int k) const { return box(k)->text(); }

    std::unique_ptr<ChartWindow> w;
};

TEST_F(ChartWindowTest, ShowsACheckBoxPerProbeWithReadingsThatHidesItsLine)
{
    open(windowData());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Рисунок"));
    EXPECT_EQ(plot()->title()->text(), QStringLiteral("Шапка\nРейс:    ...\nНазвание:       Тест"));
    // Probe 3 has only -100 in its rows, so its box, tick and line must all be off while its
    // caption still holds the name.
    const bool present[4] = {true, true, false, true};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(box(k)->isVisible(), present[k]) << k;
        EXPECT_EQ(box(k)->isChecked(), present[k]) << k;
        EXPECT_EQ(plot()->probeGraph(k)->visible(), present[k]) << k;
        EXPECT_EQ(caption(k), kNames[size_t(k)]);
    }
    EXPECT_EQ(plot()->legend->itemCount(), 3);
    EXPECT_EQ(uitest::child<QLabel>(*w, "markerTimeLabel")->text(), QStringLiteral("..."));
    // The unscaled probe on the right axis, 0 to 100.
    EXPECT_EQ(plot()->probeGraph(3)->valueAxis(), plot()->yAxis2);
    EXPECT_TRUE(plot()->yAxis2->visible());
    EXPECT_EQ(plot()->yAxis2->range(), QCPRange(0, 100));
    // The left scale spans probe 2's lowest value, -20, to probe 1's highest, 11, with 2 degrees
    // to spare at each end: -22 to 13. Probe 4's 55 to 60 must not stretch it, as that probe has
    // the right axis.
    EXPECT_EQ(plot()->yAxis->range(), QCPRange(-20 - 2, 11 + 2));
    EXPECT_EQ(plot()->xAxis->range(), QCPRange(at(-5), at(15)));

    // An unticked probe leaves the legend, and comes back in its place.
    const auto legendNames = [&] {
        // Reads the names from the legend's own items in their order, so the comparisons below
        // catch a wrong place as well as a missing entry.
        QStringList names;
        for (int i = 0; i < plot()->legend->itemCount(); ++i)
            names << static_cast<QCPPlottableLegendItem *>(plot()->legend->item(i))->plottable()->name();
        return names;
    };
    EXPECT_EQ(legendNames(), (QStringList{kNames[0], kNames[1], kNames[3]}));
    // Probe 2 is the middle entry. Were it simply appended on its return, the legend would read 1,
    // 4, 2 and the last comparison would fail.
    box(1)->click();
    EXPECT_FALSE(plot()->probeGraph(1)->visible());
    EXPECT_EQ(legendNames(), (QStringList{kNames[0], kNames[3]}));
    box(1)->click();
    EXPECT_TRUE(plot()->probeGraph(1)->visible());
    EXPECT_EQ(legendNames(), (QStringList{kNames[0], kNames[1], kNames[3]}));
    // The legend stands under the plot, clear of the curves.
    plot()->replot();
    EXPECT_GE(plot()->legend->outerRect().top(), plot()->axisRect()->outerRect().bottom());
    EXPECT_FALSE(plot()->noDataNote()->visible());
}

// A range without readings says so in the plot, without a temperature scale.
TEST_F(ChartWindowTest, ARangeWithoutReadingsSaysSoInThePlot)
{
    // An hour with no rows at all: the axis still has a span from the two times, but there is
    // nothing to derive a temperature scale or a legend entry from.
    ChartData empty;
    empty.from = kStart;
    empty.to = kStart.addSecs(3600);
    chart::buildSeries(empty, {}, kNames);
    open(empty);
    EXPECT_TRUE(plot()->noDataNote()->visible());
    EXPECT_EQ(plot()->noDataNote()->text(), QStringLiteral("Нет данных за выбранный период"));
    EXPECT_FALSE(plot()->yAxis->tickLabels());
    EXPECT_EQ(plot()->legend->itemCount(), 0);
}

TEST_F(ChartWindowTest, ReadOutShowsValuesInCaptionsAndMarksTheCurves)
{
    open(windowData());
    // The read-out takes the first point at or after the pointer, and the last point when there is
    // none after it. Minute -3 gives minute 0 with 1.0 for probe 1, minute 13 gives minute 10 with
    // 11.0.
    struct Case {
        const char *what;
        int minute;       // pointer
        int pointMinute;  // probe 1's point shown
        bool probe4;      // probe 4 has a point at that time
    } const cases[] = {
        {"before the first point", -3, 0, false},
        {"on the first point", 0, 0, false},
        {"between points", 6, 6, true},
        {"on the last point", 10, 10, true},
        {"beyond the last point", 13, 10, true},
    };
    for (const Case &c : cases) {
        // Half a minute early lands between points and reads the next one, as does the point itself.
        const QPointF p = c.minute == 6 ? QPointF(plot()->xAxis->coordToPixel(at(6) - 30), 100) : pixelAt(c.minute);
        // Called directly, which skips the wait for the mouse to rest; that wait has its own test
        // below.
        w->readOutAt(p);
        const QLocale l;
        EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + l.toString(1.0 + c.pointMinute, 'f', 1)) << c.what;
        EXPECT_EQ(caption(1), kNames[1] + QLatin1Char(' ') + l.toString(-10.0 - c.pointMinute, 'f', 1)) << c.what;
        // At minute 0 probe 4 has no reading yet. Its caption must stay the bare name instead of
        // borrowing the value from minute 5.
        EXPECT_EQ(caption(3), c.probe4 ? kNames[3] + QLatin1Char(' ') + l.toString(50.0 + c.pointMinute, 'f', 1)
                                       : kNames[3])
            << c.what;
        // The label tells the time of the point shown, not of the pointer: with the pointer at
        // minute 13 it says minute 10.
        EXPECT_EQ(uitest::child<QLabel>(*w, "markerTimeLabel")->text(), dateTimeText(kStart.addSecs(60 * c.pointMinute))) << c.what;
        EXPECT_TRUE(w->markerShown(0)) << c.what;
        EXPECT_TRUE(w->markerShown(1)) << c.what;
        EXPECT_FALSE(w->markerShown(2)) << c.what;
        EXPECT_EQ(w->markerShown(3), c.probe4) << c.what;
    }
    // A marker outside the time shown is not drawn.
    plot()->xAxis->setRange(at(11), at(15));
    plot()->replot();
    // The last case left the markers at minute 10, one minute to the left of the new range.
    EXPECT_FALSE(w->markerShown(0));
}

TEST_F(ChartWindowTest, InAGapOfProbe1TheOtherProbesReadAtTheirOwnRow)
{
    // Probe 1 reads from minute 0 to 10 but not at minutes 4 to 6.
    ChartData c = windowData();
    // Stored readings are in hundredths of a degree, so -20000 is the -200 of a missing reading.
    // The rows are one minute apart from minute 0, which makes the index the minute.
    for (int m = 4; m <= 6; ++m)
        c.samples[m].hundredths[0] = -20000;
    // The series were already built from the unaltered rows. They have to be built again from
    // c.samples for the gap to reach the graphs.
    chart::buildSeries(c, kNames);
    open(c);
    w->readOutAt(pixelAt(5));
    // Probe 1's next reading is at minute 7, but probes 2 and 4 have a row at minute 5. That row
    // wins, with -10 - 5 = -15.0 and 50 + 5 = 55.0, and probe 1 shows no value.
    EXPECT_EQ(caption(0), kNames[0]);
    EXPECT_EQ(caption(1), kNames[1] + QStringLiteral(" -15.0"));
    EXPECT_EQ(caption(3), kNames[3] + QStringLiteral(" 55.0"));
    EXPECT_EQ(uitest::child<QLabel>(*w, "markerTimeLabel")->text(), dateTimeText(kStart.addSecs(5 * 60)));
    EXPECT_FALSE(w->markerShown(0));
    EXPECT_TRUE(w->markerShown(1));
    EXPECT_TRUE(w->markerShown(3));

    // With probes 2 and 4 hidden, the read-out takes probe 1's next reading.
    box(1)->click();
    // Now probe 1 is the only visible line with readings, so the pointer at minute 5 moves on to
    // minute 7: 1 + 7 = 8.0. The hidden probe 2 also loses the value from the first read-out.
    box(3)->click();
    w->readOutAt(pixelAt(5));
    EXPECT_EQ(caption(0), kNames[0] + QStringLiteral(" 8.0"));
    EXPECT_EQ(caption(1), kNames[1]);
    EXPECT_EQ(uitest::child<QLabel>(*w, "markerTimeLabel")->text(), dateTimeText(kStart.addSecs(7 * 60)));
}

TEST_F(ChartWindowTest, TheReadOutTellsAValueAsTheReportDoes)
{
    ChartData c;
    c.from = kStart;
    c.to = kStart.addSecs(120);
    // As a double, 5.05 lies just under the half, so plain rounding to one decimal would give 5.0.
    // The expected 5.1 and -18.3 round halves away from zero on both sides.
    const QVector<SampleReading> samples = {sample(0, {5.05, -18.25, -200, -200}), sample(1, {0.15, 2, -200, -200})};
    chart::buildSeries(c, samples, kNames);
    open(c);
    w->readOutAt(pixelAt(0));
    // The report's text may be padded to a column width, which the caption does not want; hence
    // the trim.
    EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + probeText(5.05, 0, 0).trimmed());
    EXPECT_EQ(caption(0), kNames[0] + QStringLiteral(" 5.1"));
    EXPECT_EQ(caption(1), kNames[1] + QStringLiteral(" -18.3"));
}

TEST_F(ChartWindowTest, ReadOutRunsOnceTheMouseRestsWithNoButtonOrModifier)
{
    open(windowData());
    // A move with a button held belongs to a drag, and one with a modifier is ruled out too, so
    // neither may start the wait for a read-out.
    mouseMove(pixelAt(3), Qt::LeftButton);
    EXPECT_FALSE(w->readOutPending());
    mouseMove(pixelAt(3), Qt::NoButton, Qt::ControlModifier);
    EXPECT_FALSE(w->readOutPending());
    mouseMove(pixelAt(3), Qt::NoButton);
    EXPECT_TRUE(w->readOutPending());
    // The plain move has only started the wait. The caption changes later, from the event loop, to
    // minute 3's value 1 + 3 = 4.0.
    EXPECT_EQ(caption(0), kNames[0]);
    ASSERT_TRUE(uitest::waitUntil([&] { return caption(0) != kNames[0]; }, 3000));
    EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + QLocale().toString(4.0, 'f', 1));
}

TEST_F(ChartWindowTest, TheSummaryFollowsTheVisibleRange)
{
    open(windowData());
    const auto *table = uitest::child<SummaryTable>(*w, "summaryTable");
    // Each row's probe and its number of readings.
    const auto readings = [table] {
        // value() gives an empty string for a column that is not there, so a short row shows up as
        // a failed comparison and not as a crash.
        QStringList cells;
        for (const QStringList &row : table->rows())
            cells << row.value(0) + QLatin1Char(' ') + row.value(1);
        return cells;
    };
    EXPECT_EQ(table->header().value(1), QStringLiteral("Измерений"));
    // Probes 1 and 2 from minute 0 to 10, probe 4 from minute 5 on, probe 3 without a reading.
    EXPECT_EQ(readings(), (QStringList{kNames[0] + " 11", kNames[1] + " 11", kNames[3] + " 6"}));
    EXPECT_TRUE(table->smallLine().contains(summaryRuleLine()));
    EXPECT_TRUE(table->text().contains(kNames[0] + "\t11\t")) << table->text().toStdString();

    // Zoomed in on minutes 2 to 4: three readings, and probe 4 is out of view.
    plot()->xAxis->setRange(at(2), at(4));
    // Both ends of the range count, which makes minutes 2, 3 and 4. The table may follow the axis
    // with a delay, so the test waits for it.
    ASSERT_TRUE(uitest::waitUntil([&] { return readings() == QStringList{kNames[0] + " 3", kNames[1] + " 3"}; }))
        << readings().join(", ").toStdString();
    uitest::button(*w, "wholeRangeButton")->click();
    // The zoomed table had two rows, so a third one proves that the table has been refreshed
    // before its first row is compared.
    ASSERT_TRUE(uitest::waitUntil([&] { return readings().size() == 3; }));
    EXPECT_EQ(readings().first(), kNames[0] + " 11");
}

TEST_F(ChartWindowTest, RightButtonPansAndDoubleClickReturnsToTheWholeRange)
{
    open(windowData());
    const QCPRange whole = plot()->xAxis->range();
    const QPointF from = pixelAt(5);
    // Press, move and release have to come in this order: the pan starts at the press and is drawn
    // from the distance moved since.
    mouse(QEvent::MouseButtonPress, from, Qt::RightButton);
    mouseMove(from + QPointF(-100, 0), Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, from + QPointF(-100, 0), Qt::RightButton);
    const QCPRange panned = plot()->xAxis->range();
    // The new limits come from a conversion of pixels to times, so the width is compared with a
    // tolerance.
    EXPECT_NEAR(panned.size(), whole.size(), 1e-6);
    EXPECT_GT(panned.lower, whole.lower);  // dragged left: later times come into view
    EXPECT_EQ(plot()->yAxis2->range(), QCPRange(0, 100));

    mouse(QEvent::MouseButtonDblClick, from, Qt::LeftButton);
    EXPECT_EQ(plot()->xAxis->range(), whole);

    // The button is tried from a zoomed range, the double click above from a panned one; both must
    // give back exactly the range the window opened with.
    plot()->xAxis->setRange(at(2), at(4));
    uitest::button(*w, "wholeRangeButton")->click();
    EXPECT_EQ(plot()->xAxis->range(), whole);
}

TEST_F(ChartWindowTest, ASpanOfOneMomentShowsAMinuteOnEitherSide)
{
    ChartData c;
    // With both times equal the axis would have no width, and QCustomPlot refuses such a range.
    // The window widens it to minute -1 to minute 1, which puts the one point in the middle.
    c.from = c.to = kStart;
    chart::buildSeries(c, {sample(0, {-18, -200, -200, -200})}, kNames);
    open(c);
    EXPECT_EQ(plot()->xAxis->range(), QCPRange(at(-1), at(1)));
    w->readOutAt(pixelAt(0));
    EXPECT_EQ(caption(0), kNames[0] + QLatin1Char(' ') + QLocale().toString(-18.0, 'f', 1));
}

TEST_F(ChartWindowTest, PrintPreviewShowsTheChartOnOnePage)
{
    open(windowData());
    // This value and the true below are the failing answers, so the test cannot pass if the
    // preview never opens.
    int pages = -1;
    // A read-out on screen: its markers stay off the paper.
    w->readOutAt(pixelAt(6));
    // Without a marker on screen the checks for a paper without markers would prove nothing.
    ASSERT_TRUE(w->markerShown(0));
    bool markersOnPaper = true;
    QImage page;
    // Set up before the click, because the preview is modal: the click returns only once this
    // handler has rejected the dialog.
    uitest::whenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog &d) {
        auto *preview = d.findChild<QPrintPreviewWidget *>();
        pages = preview ? preview->pageCount() : -1;
        // The markers' layer is hidden while the preview is open and must be back once it has
        // closed, as checked at the end.
        markersOnPaper = plot()->layer(QStringLiteral("overlay"))->visible();
        // The pixel counts depend on how large the page appears, so the preview gets a fixed size
        // and time to lay itself out before it is grabbed.
        d.setWindowState(Qt::WindowNoState);
        d.resize(1400, 1000);
        uitest::processEvents();
        if (preview)
            page = preview->grab().toImage();
        d.reject();
    });
    uitest::button(*w, "previewButton")->click();
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(markersOnPaper);
    // The page as the preview shows it: the curves of probes 1 and 2 in their
    // colours, and no marker's fill (lime, aqua).
    const auto pixels = [&page](auto matches) {
        // An image that was never grabbed has no pixels and counts 0. The curve checks then fail,
        // although the marker check alone would hold.
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                n += matches(page.pixelColor(x, y)) ? 1 : 0;
        return n;
    };
    // The limits leave room for edge pixels blended with the paper, and more than 20 matches are
    // asked for so that a few stray ones do not pass for a curve.
    EXPECT_GT(pixels([](QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; }), 20) << "probe 1";
    EXPECT_GT(pixels([](QColor c) { return c.green() > 90 && c.green() < 170 && c.red() < 90 && c.blue() < 90; }), 20)
        << "probe 2";
    // Lime (0, 255, 0) and aqua (0, 255, 255) both match, while white paper is kept out by its red
    // of 255.
    EXPECT_EQ(pixels([](QColor c) { return c.green() > 230 && c.red() < 60; }), 0) << "markers";
    EXPECT_TRUE(plot()->layer(QStringLiteral("overlay"))->visible());
    EXPECT_TRUE(w->isVisible());
}

TEST_F(ChartWindowTest, PointMarksOnlyWherePointsLieApart)
{
    open(windowData());
    // Eleven points over the width: far apart.
    EXPECT_EQ(plot()->probeGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
    QVector<SampleReading> year;
    // One reading a minute for nearly fourteen days: 20000 points in a window 1200 pixels wide are
    // over 16 to a pixel, far too close for marks.
    for (int m = 0; m < 20000; ++m)
        year << sample(m, {1, -200, -200, -200});
    ChartData dense;
    dense.from = kStart;
    dense.to = kStart.addSecs(20000 * 60);
    chart::buildSeries(dense, year, kNames);
    open(dense);
    EXPECT_EQ(plot()->probeGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssNone);
    // Zoomed in on a few of them, the marks come back.
    plot()->xAxis->setRange(at(0), at(20));
    plot()->replot();
    // Twenty minutes hold 21 points over the same width, so the choice depends on the visible
    // range and not on the size of the series.
    EXPECT_EQ(plot()->probeGraph(0)->scatterStyle().shape(), QCPScatterStyle::ssSquare);
}

TEST(DeliveryCardChart, TheChartButtonAsksForTheDeliverysChart)
{
    uitest::MemorySource source;
    // The card is given the source by reference, so the source is declared first and outlives it.
    DeliveryCard card(source);
    DeliveryListing d;
    d.id = 7;
    d.start = kStart;
    card.setDelivery(d);
    QList<int> asked;
    QObject::connect(&card, &DeliveryCard::chartRequested, [&](int id) { asked << id; });
    auto *chartButton = uitest::child<QToolButton>(card, "chartButton");
    EXPECT_TRUE(chartButton->isEnabled());
    chartButton->click();
    // The list shows that the request came exactly once and with the delivery's own number.
    EXPECT_EQ(asked, QList<int>{7});
}

// The card draws what its source gives for its recorder and period, nothing of
// another recorder's or from after the delivery's end.
TEST(DeliveryCardChart, DrawsTheSamplesItsSourceGives)
{
    uitest::MemorySource source;
    // Hides the fixture's function of the same name. Here -100.5 stands for a probe without a
    // reading, so probe 2's graph must stay empty.
    const auto sample = [](int minute, double probe1) {
        SampleReading s;
        s.time = kStart.addSecs(60 * minute);
        s.probe = {probe1, -100.5, -100.5, -100.5};
        s.door = {-1, -1, -1, -1};
        return s;
    };
    // The delivery ends at minute 2, so the row at minute 30 is left out. The row exactly at the
    // end still counts, which gives three points with 3.5 as the last.
    source.sampleRows[5] = {sample(0, 2.5), sample(1, 3.0), sample(2, 3.5), sample(30, 9.0)};
    source.sampleRows[6] = {sample(0, -18)};
    DeliveryCard card(source);
    DeliveryListing d;
    d.id = 1;
    d.recorder = 5;
    d.start = kStart;
    d.end = kStart.addSecs(120);
    card.setDelivery(d);
    // The chart is made only when the samples are loaded; setting the delivery alone does not
    // create it.
    EXPECT_EQ(card.chart(), nullptr);
    card.loadSamples();
    ASSERT_NE(card.chart(), nullptr);
    EXPECT_EQ(card.probeGraph(0)->dataCount(), 3);
    EXPECT_EQ(card.probeGraph(0)->data()->at(2)->value, 3.5);
    EXPECT_EQ(card.probeGraph(1)->dataCount(), 0);
}

} // namespace
