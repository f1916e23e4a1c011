// The delivery browser: its calendars, the year tree, the views and their
// caches, the day pages with their recorder tabs, and the delivery cards' charts.
#include "memorysource.h"
#include "uitest.h"

#include "core/calendar.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "ui/cardflow.h"
#include "ui/daypage.h"
#include "ui/deliverybrowser.h"
#include "ui/deliverycard.h"
#include "ui/mainwindow.h"
#include "ui/monthcalendar.h"
#include "ui/recorderlist.h"
#include "ui/recordertile.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QKeyEvent>
#include <QSet>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <cmath>

namespace {

const QColor kWhite(Qt::white);

QColor textColour(const QLabel *label)
{
    // The day numbers take their colour from a style sheet.
    const QString sheet = label->styleSheet();
    const qsizetype at = sheet.indexOf(QStringLiteral("color: "));
    // The seven characters after "color: " are taken as "#rrggbb". A sheet without a colour gives
    // an invalid QColor, which equals none of the expected colours, so the comparison in the test
    // fails.
    return at < 0 ? QColor() : QColor(sheet.mid(at + 7, 7));
}

void click(QWidget *w, QPointF at)
{
    // Both events go straight to the widget without a search for what lies under the point, so a
    // label on top of it does not catch them. sendEvent returns after the handlers have run; a
    // caller can check their direct effects in the next line.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

void click(QWidget *w)
{
    click(w, QPointF(w->width() / 2.0, w->height() / 2.0));
}

// The windows' parts, found by their object names.
using uitest::child;
QTreeWidget *yearTree(const DeliveryBrowser &b) { return child<QTreeWidget>(b, "yearTree"); }
QWidget *leftPanel(const DeliveryBrowser &b) { return child<QWidget>(b, "browserLeftPanel"); }
QLabel *recorderText(const DeliveryBrowser &b) { return child<QLabel>(b, "recorderFilterText"); }
QToolButton *closeButton(const DeliveryBrowser &b) { return child<QToolButton>(b, "closeButton"); }
QWidget *spinner(const DeliveryBrowser &b) { return child<QWidget>(b, "busyAnimation"); }
QLabel *emptyNote(const DeliveryBrowser &b) { return child<QLabel>(b, "emptyNote"); }
QScrollArea *yearArea(const DeliveryBrowser &b) { return child<QScrollArea>(b, "yearArea"); }
QScrollArea *monthArea(const DeliveryBrowser &b) { return child<QScrollArea>(b, "monthArea"); }
MonthCalendar *largeCalendar(const DeliveryBrowser &b) { return child<MonthCalendar>(b, "largeCalendar"); }
// Month m (1..12) of the year view.
MonthCalendar *smallCalendar(const DeliveryBrowser &b, int m)
{
    // Month 5 looks for "smallCalendar5". The temporary byte array lives until the end of the full
    // expression, so the pointer into it is good for the whole call.
    return child<MonthCalendar>(b, QStringLiteral("smallCalendar%1").arg(m).toLatin1().constData());
}
QList<MonthCalendar *> smallCalendars(const DeliveryBrowser &b)
{
    QList<MonthCalendar *> all;
    for (int m = 1; m <= 12; ++m)
        all << smallCalendar(b, m);
    return all;
}
QLabel *dayHeader(const DayPage &page) { return child<QLabel>(page, "dayHeader"); }
QTabBar *recorderTabs(const DayPage &page) { return child<QTabBar>(page, "recorderTabs"); }
QScrollArea *dayArea(const DayPage &page) { return child<QScrollArea>(page, "dayArea"); }
QLabel *recorderNameText(const DeliveryCard &card) { return child<QLabel>(card, "recorderNameText"); }
QLabel *periodText(const DeliveryCard &card) { return child<QLabel>(card, "periodText"); }
QToolButton *printButton(const DeliveryCard &card) { return child<QToolButton>(card, "printButton"); }
QToolButton *exportButton(const DeliveryCard &card) { return child<QToolButton>(card, "exportButton"); }
QToolButton *chartButton(const DeliveryCard &card) { return child<QToolButton>(card, "chartButton"); }
QToolButton *deliveriesButton(const RecorderTile &tile) { return child<QToolButton>(tile, "deliveriesButton"); }
QTableView *grid(const RecorderList &list) { return child<QTableView>(list, "grid"); }

// ---- The calendars on their own.

TEST(MonthCalendar, CellsShowTheMonthBetweenTheNeighboursDaysAndEveryFillResetsColoursAndCounts)
{
    MonthCalendar small(MonthCalendar::Size::Small);
    MonthCalendar large(MonthCalendar::Size::Large);
    EXPECT_EQ(small.size(), QSize(332, 353));
    EXPECT_EQ(large.size(), QSize(757, 594));
    // Cell 8 lies in the second row and second column, so its place is the grid's corner plus one
    // step each way. The step is one pixel more than the cell, 47 by 44 for 46 by 43, which leaves
    // a line between neighbours.
    EXPECT_EQ(small.cell(8).cell->geometry(), QRect(2 + 47, 89 + 44, 46, 43));
    EXPECT_EQ(large.cell(8).cell->geometry(), QRect(1 + 108, 120 + 79, 107, 78));
    EXPECT_EQ(small.weekdayText(0)->text(), QStringLiteral("Пн"));
    EXPECT_EQ(small.weekdayText(6)->text(), QStringLiteral("Вс"));

    // Weeks start on Monday, so a month's first cell is the weekday of day 1 counted from 0.
    // January 2023 starts on a Sunday, cell 6: the six cells before it show 26 to 31 December, and
    // cell 41 lies 35 days after the first, on 5 February.
    const struct {
        int year, month;
        QString title;
        int firstCell;      // index of day 1
        int cell0Day;       // the day number the first cell shows
        int lastCellDay;    // the day number of cell 42
    } months[] = {
        {2023, 1, QStringLiteral("Январь  2023"), 6, 26, 5},    // 31 days from a Sunday, after December
        {2021, 2, QStringLiteral("Февраль  2021"), 0, 1, 14},   // 28 days from a Monday
        {2024, 7, QStringLiteral("Июль  2024"), 0, 1, 11},      // 31 days from a Monday
    };
    // Counts on January's first and last day; none for the others, which must clear them.
    const QVector<DayDeliveries> january = {{QDate(2023, 1, 1), 2, 125}, {QDate(2023, 1, 31), 1, 0},
                                            {QDate(2022, 12, 31), 7, 60}};
    // The order matters: both calendars are filled with January's counts first and then reused for
    // months without any. A count, mark or duration left over from January would show up in the
    // later rounds.
    for (const auto &m : months) {
        SCOPED_TRACE(m.title.toStdString());
        for (MonthCalendar *c : {&small, &large}) {
            c->showMonth(m.year, m.month, m.year == 2023 ? january : QVector<DayDeliveries>());
            EXPECT_EQ(c->titleText()->text(), m.title);
            EXPECT_EQ(c->cell(0).dayText->text(), QString::number(m.cell0Day));
            EXPECT_EQ(c->cell(41).dayText->text(), QString::number(m.lastCellDay));
            EXPECT_EQ(c->cell(m.firstCell).dayText->text(), QStringLiteral("1"));
            const int days = QDate(m.year, m.month, 1).daysInMonth();
            for (int n = 0; n < 42; ++n) {
                // The grid has 42 cells in each case, more than a month needs, so days before and
                // after the month must carry the other colour. In February 2021 cells 0 to 27 are
                // white and 28 to 41 are not.
                const bool inMonth = n >= m.firstCell && n < m.firstCell + days;
                EXPECT_EQ(textColour(c->cell(n).dayText), inMonth ? kWhite : MonthCalendar::kOtherMonthColour) << n;
                EXPECT_TRUE(c->cell(n).cell->isVisibleTo(c));
            }
            const MonthCalendar::Cell &first = c->cell(m.firstCell);
            const MonthCalendar::Cell &last = c->cell(m.firstCell + days - 1);
            if (m.year == 2023) {
                EXPECT_EQ(first.countText->text(), QStringLiteral("2"));
                EXPECT_TRUE(first.countText->isVisibleTo(c) && first.mark->isVisibleTo(c));
                EXPECT_EQ(last.countText->text(), QStringLiteral("1"));
                // Cell 6 shows 31 December: a day of another month has no count.
                EXPECT_FALSE(c->cell(5).countText->isVisibleTo(c));
                if (c == &large) {
                    // 125 minutes are two hours and five, with the minutes padded to two digits.
                    EXPECT_EQ(first.durationText->text(), QStringLiteral("2:05"));
                    EXPECT_TRUE(first.durationText->isVisibleTo(c));
                    EXPECT_FALSE(last.durationText->isVisibleTo(c));  // 0 minutes: no duration
                }
            } else {
                for (int n = 0; n < 42; ++n) {
                    EXPECT_FALSE(c->cell(n).countText->isVisibleTo(c)) << n;
                    EXPECT_FALSE(c->cell(n).mark->isVisibleTo(c)) << n;
                    // A cell may have no duration label, so the pointer is checked before use. The
                    // durations above are likewise tested on the large calendar alone.
                    if (c->cell(n).durationText) {
                        EXPECT_FALSE(c->cell(n).durationText->isVisibleTo(c)) << n;
                    }
                }
            }
        }
    }
}


TEST(MonthCalendar, ACountOfAnyLengthStaysReadableOnItsMarkInsideItsCell)
{
    for (const auto size : {MonthCalendar::Size::Small, MonthCalendar::Size::Large}) {
        MonthCalendar c(size);
        const struct {
            int day, count;
            bool round;  // the mark keeps its round 16 px
        } cases[] = {{1, 7, true}, {2, 42, true}, {3, 300, false}, {4, 1234, false}, {5, 99999, false}};
        QVector<DayDeliveries> days;
        for (const auto &k : cases)
            days.append({QDate(2024, 5, k.day), k.count, 60});
        c.showMonth(2024, 5, days);
        for (const auto &k : cases) {
            SCOPED_TRACE(k.count);
            // 1 May 2024 is a Wednesday, cell 2, so day 4 with its count of 1234 is found in cell
            // 2 + 4 - 1 = 5.
            const MonthCalendar::Cell &cell = c.cell(firstCellOfMonth(2024, 5) + k.day - 1);
            EXPECT_EQ(cell.countText->text(), QString::number(k.count));
            EXPECT_EQ(cell.mark->height(), 16);
            // One and two digits share the round mark, from three digits on it must be wider.
            // Comparing the two booleans tests both directions: a mark that widened for 42 fails
            // as well as one that stayed round for 300.
            EXPECT_EQ(cell.mark->width() == 16, k.round);
            EXPECT_TRUE(cell.cell->rect().contains(cell.mark->geometry()));
            EXPECT_TRUE(cell.cell->rect().contains(cell.countText->geometry()));
            // The mark has to be at least as wide as the text drawn on it, measured in the label's
            // own font, so the check holds whichever font the test machine supplies.
            EXPECT_GE(cell.mark->width(), cell.countText->fontMetrics().horizontalAdvance(cell.countText->text()));
            EXPECT_EQ(cell.countText->geometry().center(), cell.mark->geometry().center());
            // The picture must be redrawn for the widened mark. Its size is compared in device
            // independent pixels, as the raw pixel size would differ from the widget's on a scaled
            // screen.
            EXPECT_EQ(cell.mark->pixmap().deviceIndependentSize().toSize(), cell.mark->size());
        }
    }
}
TEST(MonthCalendar, AClickOpensTheDayOfItsCellAlsoInANeighbouringMonth)
{
    MonthCalendar calendar(MonthCalendar::Size::Large);
    calendar.showMonth(2023, 1, {{QDate(2023, 1, 3), 1, 10}});
    QList<QDate> clicked;
    // The lambda builds a QDate from the three numbers of the signal, so a wrong year or month for
    // a neighbouring month's cell shows in the list. Cell 0 must give December 2022, not 2023.
    QObject::connect(&calendar, &MonthCalendar::dayClicked,
                     [&](int y, int m, int d) { clicked << QDate(y, m, d); });
    click(calendar.cell(0).cell);           // 26 December
    click(calendar.cell(8).cell);           // 3 January, under its count
    click(calendar.cell(40).cell);          // 4 February
    EXPECT_EQ(clicked, (QList<QDate>{QDate(2022, 12, 26), QDate(2023, 1, 3), QDate(2023, 2, 4)}));
    // A calendar showing no month yet opens nothing.
    MonthCalendar empty(MonthCalendar::Size::Small);
    QObject::connect(&empty, &MonthCalendar::dayClicked, [&](int y, int m, int d) { clicked << QDate(y, m, d); });
    click(empty.cell(3).cell);
    // Still the three days from before: the click on the unfilled calendar added none.
    EXPECT_EQ(clicked.size(), 3);
}

TEST(CardFlow, RowsHoldTheCardsThatFitCompletely)
{
    const QSize card(320, 247);
    // 10 + 320 + 10 + 320 = 660 fit two; one pixel less fits one.
    EXPECT_EQ(flowCards(3, card, 660).positions, (QVector<QPoint>{{10, 25}, {340, 25}, {10, 277}}));
    // Down the page a card takes 247 pixels and a gap of 5, so the rows start at 25, 277 and 529.
    // In a row the step is 320 + 10 = 330.
    EXPECT_EQ(flowCards(3, card, 659).positions, (QVector<QPoint>{{10, 25}, {10, 277}, {10, 529}}));
    // A width smaller than one card still gives one card per row, so a narrow window never leaves
    // a card without a place.
    EXPECT_EQ(flowCards(2, card, 100).positions, (QVector<QPoint>{{10, 25}, {10, 277}}));
    // The height is the last row's top, the card's height and a margin of 5. Width 670 holds two
    // cards in a row, so the third starts the second row at 277 and the total is 529.
    EXPECT_EQ(flowCards(3, card, 670).height, 277 + 247 + 5);
    EXPECT_EQ(flowCards(0, card, 670).height, 0);
}

// ---- Names that do not fit.

// A name too long for its place is cut with "…" between two letters, never
// inside one (a letter and its combining accent stay together), and told whole
// in the tooltip; a name that fits shows as it is, without a tooltip.
TEST(ElidedName, ALongNameIsCutAtALetterAndToldWholeInTheTooltip)
{
    uitest::MemorySource source;
    DeliveryCard card(source);
    QLabel *name = recorderNameText(card);
    const QString decomposed = QStringLiteral("И\u0306");  // Й as И and a combining breve
    const QStringList longNames = {QStringLiteral("ООО Холодтранс   Рефрижератор № 1001 Полуприцеп"),
                                   decomposed.repeated(40)};
    // The one card is filled again and again, so each round also shows that nothing of the former
    // name stays behind.
    for (const QString &full : longNames) {
        DeliveryListing d;
        d.recorderName = full;
        card.setDelivery(d);
        const QString shown = name->text();
        ASSERT_TRUE(shown.endsWith(QChar(u'…'))) << shown.toStdString();
        // Without the closing "…" the shown text must be an unchanged beginning of the name,
        // including the run of three spaces in the first one.
        EXPECT_TRUE(full.startsWith(shown.chopped(1))) << shown.toStdString();
        // In the second name each letter is two characters. A cut inside a pair would leave the
        // bare "И" as the last character before the "…", with its breve lost.
        EXPECT_NE(shown.chopped(1).back(), QChar(u'И')) << "a letter split from its accent";
        EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
        EXPECT_EQ(name->toolTip(), full);
        // The card gives back the whole name, not the cut text of its label.
        EXPECT_EQ(card.recorderName(), full);
    }
    DeliveryListing fits;
    fits.recorderName = QStringLiteral("Фура 12");
    card.setDelivery(fits);
    EXPECT_EQ(name->text(), QStringLiteral("Фура 12"));
    // The card held a cut name just before, so its tooltip has to be cleared and not merely left
    // unset.
    EXPECT_TRUE(name->toolTip().isEmpty());
}

// ---- The browser on a source of its own.

// Everything the browser shows comes from the source it is given: its title and
// recorder, the month it opens on, the calendars' counts and the day's cards.
TEST(BrowserOnASource, OpensOnTheRecordersNewestMonthAndShowsItsDay)
{
    uitest::MemorySource source;
    RecorderRow row;
    row.number = 7;
    row.name = QStringLiteral("Рефрижератор 7");
    source.recorderRows = {row};
    // Each delivery made here lasts an hour, with end and minutes in agreement. A recorder other
    // than 7 gets another name, so a delivery that slips through the filter can be told apart.
    const auto delivery = [](int id, int recorder, QDateTime start) {
        DeliveryListing d;
        d.id = id;
        d.recorder = recorder;
        d.recorderName = recorder == 7 ? QStringLiteral("Рефрижератор 7") : QStringLiteral("Другой");
        d.start = start;
        d.end = start.addSecs(3600);
        d.minutes = 60;
        return d;
    };
    // The newest delivery of the source, in January 2026, belongs to recorder 9. A browser that
    // ignored its recorder would open on that month instead of November 2025.
    source.deliveryRows = {delivery(1, 7, wallTime(QDate(2025, 3, 2), QTime(8, 0))),
                           delivery(2, 7, wallTime(QDate(2025, 11, 20), QTime(8, 0))),
                           delivery(3, 7, wallTime(QDate(2025, 11, 20), QTime(14, 0))),
                           delivery(4, 9, wallTime(QDate(2026, 1, 5), QTime(8, 0)))};

    DeliveryBrowser b(7, source);
    b.resize(1200, 800);
    b.show();
    // The wait asks for both conditions: not being busy says nothing yet about a browser that has
    // not started to load.
    ASSERT_TRUE(uitest::waitUntil([&] { return b.started() && !b.busy(); }));
    EXPECT_EQ(b.windowTitle(), QStringLiteral("Список рейсов — № 7 Рефрижератор 7"));
    EXPECT_EQ(b.lastShownView(), DeliveryBrowser::View::Month);
    EXPECT_EQ(largeCalendar(b)->titleText()->text(), QStringLiteral("Ноябрь  2025"));
    EXPECT_EQ(largeCalendar(b)->selectedDay(), QDate(2025, 11, 20));
    // Day 20 lies 19 cells after the first of the month: 5 + 19 = 24.
    EXPECT_EQ(largeCalendar(b)->cell(24).countText->text(), QStringLiteral("2"));  // 1 November is a Saturday, in cell 5

    b.showDay(2025, 11, 20);
    ASSERT_NE(b.currentDayPage(), nullptr);
    EXPECT_EQ(b.currentDayPage()->deliveryCount(), 2);
}

// ---- The browser on a database.

class Browser : public uitest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        // Recorder 33 carries the same name as the tab that shows the cards of all recorders. The
        // numbers 44 and 55, used by a test below, are left out here on purpose of having
        // unregistered recorders.
        program->db.exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (11, 'Первый')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (22, 'Второй')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (33, 'Все')"),
        });
    }
    void TearDown() override
    {
        // The window is null when the test was skipped. Otherwise its child windows are closed and
        // pending events handled first, while the base class still has the database connected; the
        // browser reads through that connection.
        if (window)
            window->closeAllChildWindows();
        uitest::processEvents();
        WindowTest::TearDown();
    }

    void addDelivery(int id, int recorder, const char *start, const char *end = nullptr) const
    {
        // The end brings its own quotes because an open delivery needs the bare word null there:
        // '%4' in quotes would send the text "null" as a date. The last two values go in with one
        // arg call, which does not search the inserted text for further place markers.
        program->db.exec({QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC) "
                                         "values (%1, %2, '%3', %4)")
                              .arg(id)
                              .arg(recorder)
                              .arg(QString::fromLatin1(start),
                                   end ? QStringLiteral("'%1'").arg(QString::fromLatin1(end)) : QStringLiteral("null"))});
    }

    QMdiArea *mdi() const { return window->findChild<QMdiArea *>(); }
    QScrollArea *tileArea() const { return uitest::child<QScrollArea>(*window, "tileArea"); }
    DeliveryBrowser *browser() const
    {
        // Gives null both when no window is open in the area and when the active one is something
        // other than a delivery browser, so a test can use it to check that the browser has gone.
        QMdiSubWindow *child = mdi()->activeSubWindow();
        return child ? qobject_cast<DeliveryBrowser *>(child->widget()) : nullptr;
    }
    // Opens the browser and waits for its first view (or its empty tree).
    DeliveryBrowser &open(int recorder)
    {
        window->openDeliveryBrowser(recorder);
        DeliveryBrowser *b = browser();
        EXPECT_NE(b, nullptr);
        EXPECT_TRUE(settled(*b));
        return *b;
    }
    static bool settled(DeliveryBrowser &b)
    {
        // Loading goes on in the event loop, so the tests have to wait here before they look at a
        // view. open and select both end with this wait.
        return uitest::waitUntil([&] { return b.started() && !b.busy(); });
    }
    QStringList topNodes(DeliveryBrowser &b) const
    {
        QStringList texts;
        for (int i = 0; i < yearTree(b)->topLevelItemCount(); ++i)
            texts << yearTree(b)->topLevelItem(i)->text(0);
        return texts;
    }
    // Selects a node as the user does and waits until its view shows.
    static void select(DeliveryBrowser &b, int year, int month = 0)
    {
        // The year is found by the text of its top node. Its months are children counted from 0,
        // so month 5 is child 4; month 0 stands for the year node itself.
        QTreeWidgetItem *node = nullptr;
        for (int i = 0; i < yearTree(b)->topLevelItemCount(); ++i)
            if (yearTree(b)->topLevelItem(i)->text(0) == QString::number(year))
                node = yearTree(b)->topLevelItem(i);
        ASSERT_NE(node, nullptr) << year;
        if (month > 0) {
            // A child of a closed node has no rectangle on the screen, so the node is opened
            // before the click position is taken.
            node->setExpanded(true);
            node = node->child(month - 1);
        }
        // The node must lie inside the visible part for its centre to be a point a user could
        // click. Events are handled after scrolling so that the rectangle read next is the final
        // one.
        yearTree(b)->scrollToItem(node);
        uitest::processEvents();
        // The click goes to the viewport, the widget through which a Qt item view takes its mouse
        // events and to which visualItemRect refers.
        click(yearTree(b)->viewport(), yearTree(b)->visualItemRect(node).center());
        // An ASSERT in a helper ends the helper and not the test that called it, so after a
        // failure here the test's own checks still run and may fail as well.
        ASSERT_EQ(yearTree(b)->currentItem(), node);
        ASSERT_TRUE(settled(b));
    }
};

TEST_P(Browser, TheTreeListsTheYearsAfterTheCutOffNewestFirstEachWithTwelveMonths)
{
    addDelivery(1, 11, "2010-01-01 00:00:00", "2010-01-01 05:00:00");  // at the cut-off: never counts
    addDelivery(2, 11, "2012-03-05 10:00:00", "2012-03-05 11:00:00");
    addDelivery(3, 22, "2014-07-01 23:59:59");
    addDelivery(4, 22, "2009-06-01 10:00:00");

    DeliveryBrowser &all = open(-1);
    EXPECT_FALSE(tileArea()->isVisible());
    EXPECT_TRUE(mdi()->activeSubWindow()->isMaximized());
    // The years run without gaps from the newest delivery down to the oldest that counts: 2013 is
    // listed although it has none. The deliveries of 2009 and of the cut-off moment itself don't
    // lengthen the list.
    EXPECT_EQ(topNodes(all), (QStringList{"2014", "2013", "2012"}));
    QTreeWidgetItem *newest = yearTree(all)->topLevelItem(0);
    ASSERT_EQ(newest->childCount(), 12);
    EXPECT_EQ(newest->child(0)->text(0), QStringLiteral("1 - Январь"));
    EXPECT_EQ(newest->child(11)->text(0), QStringLiteral("12 - Декабрь"));
    // The month of the newest delivery is selected and shown.
    EXPECT_TRUE(newest->isExpanded());
    // Child 6 is July, the month of the open delivery of 2014-07-01. A delivery without an end
    // counts for the newest month like any other.
    EXPECT_EQ(yearTree(all)->currentItem(), newest->child(6));
    EXPECT_EQ(all.lastShownView(), DeliveryBrowser::View::Month);
    EXPECT_TRUE(monthArea(all)->isVisible());
    EXPECT_FALSE(spinner(all)->isVisible());
    EXPECT_TRUE(leftPanel(all)->isEnabled());
    EXPECT_EQ(largeCalendar(all)->titleText()->text(), QStringLiteral("Июль  2014"));
    EXPECT_EQ(all.windowTitle(), QStringLiteral("Список рейсов"));
    EXPECT_FALSE(recorderText(all)->isVisible());
    select(all, 2014);
    EXPECT_EQ(all.lastShownView(), DeliveryBrowser::View::Year);
    EXPECT_TRUE(yearArea(all)->isVisible());
    EXPECT_EQ(smallCalendar(all, 7)->titleText()->text(), QStringLiteral("Июль  2014"));
    EXPECT_EQ(smallCalendar(all, 7)->cell(1).countText->text(), QStringLiteral("1"));  // 1 July 2014, a Tuesday
    // Closing the browser must also bring the recorder tiles back, which were hidden while it was
    // open.
    closeButton(all)->click();
    uitest::processEvents();
    EXPECT_EQ(browser(), nullptr);
    EXPECT_TRUE(tileArea()->isVisible());

    // One recorder: its own years only, opened on the month of its newest
    // delivery, its name in the title and over the tree.
    DeliveryBrowser &first = open(11);
    // Recorder 22 has the delivery of 2014, so with the filter on recorder 11 both 2014 and the
    // empty 2013 drop out of the tree.
    EXPECT_EQ(topNodes(first), QStringList{"2012"});
    EXPECT_EQ(largeCalendar(first)->titleText()->text(), QStringLiteral("Март  2012"));
    EXPECT_EQ(first.windowTitle(), QStringLiteral("Список рейсов — № 11 Первый"));
    EXPECT_TRUE(recorderText(first)->isVisible());
    EXPECT_EQ(recorderText(first)->text(), QStringLiteral("№ 11 Первый"));
}

TEST_P(Browser, WithoutADeliveryAfterTheCutOffTheTreeStaysEmptyWithANote)
{
    // The single delivery lies exactly on the cut-off, so the table has a row but the browser has
    // no year to show.
    addDelivery(1, 11, "2010-01-01 00:00:00", "2010-01-01 05:00:00");
    DeliveryBrowser &b = open(-1);
    EXPECT_EQ(yearTree(b)->topLevelItemCount(), 0);
    EXPECT_TRUE(emptyNote(b)->isVisible());
    EXPECT_FALSE(yearArea(b)->isVisible());
    EXPECT_FALSE(spinner(b)->isVisible());
    EXPECT_TRUE(leftPanel(b)->isEnabled());
    // An empty tree is a normal state and must not raise a message box. On failure the messages
    // are printed to tell what went wrong.
    EXPECT_TRUE(program->messages.shown.isEmpty()) << program->messages.shown.join(u'\n').toStdString();
}

TEST_P(Browser, TheYearAndTheMonthViewComeFromTheirCachesUntilAnotherIsFilled)
{
    addDelivery(1, 11, "2024-05-01 08:00:00", "2024-05-01 09:10:00");  // 70 minutes
    // The delivery runs past midnight but counts whole on the day it starts. Its 55 minutes and 31
    // seconds count as 55, so 1 May has 70 + 55 = 125 minutes, shown as 2:05.
    addDelivery(2, 22, "2024-05-01 23:59:59", "2024-05-02 00:55:30");  // 55 minutes
    addDelivery(3, 11, "2023-02-10 08:00:00");
    DeliveryBrowser &b = open(-1);
    select(b, 2024);

    // 1 May 2024 is a Wednesday: cell 3.
    const MonthCalendar::Cell &yearCell = smallCalendar(b, 5)->cell(2);
    // This reference and the one to the month's cell below are used across several refills. That
    // works because the calendars write new texts into the same cells; if cells were made anew,
    // the references would dangle.
    EXPECT_EQ(yearCell.dayText->text(), QStringLiteral("1"));
    EXPECT_EQ(yearCell.countText->text(), QStringLiteral("2"));
    select(b, 2024, 5);
    EXPECT_EQ(b.lastShownView(), DeliveryBrowser::View::Month);
    EXPECT_TRUE(monthArea(b)->isVisible());
    EXPECT_FALSE(yearArea(b)->isVisible());
    const MonthCalendar::Cell &monthCell = largeCalendar(b)->cell(2);
    EXPECT_EQ(monthCell.countText->text(), QStringLiteral("2"));
    EXPECT_EQ(monthCell.durationText->text(), QStringLiteral("2:05"));

    // Kept views are not read again: a new delivery shows only once a view is refilled.
    addDelivery(4, 22, "2024-05-01 12:00:00", "2024-05-01 13:00:00");
    // Year and month views are kept apart: going back and forth between 2024 and May 2024 refills
    // neither, so both still show the count of 2.
    select(b, 2024);
    EXPECT_EQ(yearCell.countText->text(), QStringLiteral("2"));
    select(b, 2024, 5);
    EXPECT_EQ(monthCell.countText->text(), QStringLiteral("2"));
    EXPECT_EQ(monthCell.durationText->text(), QStringLiteral("2:05"));
    // The month view keeps one month. Filling it with June drops May, so the next visit to May
    // reads the database again and finds the third delivery: 125 + 60 = 185 minutes, 3:05.
    select(b, 2024, 6);
    EXPECT_EQ(largeCalendar(b)->titleText()->text(), QStringLiteral("Июнь  2024"));
    select(b, 2024, 5);
    EXPECT_EQ(monthCell.countText->text(), QStringLiteral("3"));
    EXPECT_EQ(monthCell.durationText->text(), QStringLiteral("3:05"));
    // The kept year is replaced in the same way. Until 2023 is shown, the year view of 2024 may go
    // on showing 2 although the month view already says 3.
    select(b, 2023);
    EXPECT_EQ(smallCalendar(b, 2)->cell(11).countText->text(), QStringLiteral("1"));  // 10 Feb 2023: 1 Feb is a Wednesday
    select(b, 2024);
    EXPECT_EQ(yearCell.countText->text(), QStringLiteral("3"));
}

TEST_P(Browser, ADayPageHasATabPerRecorderNameAndTheTabsFilterTheCards)
{
    addDelivery(1, 11, "2024-05-01 06:00:00", "2024-05-01 07:00:00");
    addDelivery(2, 22, "2024-05-01 07:00:00", "2024-05-01 08:00:00");
    addDelivery(3, 33, "2024-05-01 08:00:00", "2024-05-01 09:00:00");  // a recorder named "Все"
    addDelivery(4, 44, "2024-05-01 09:00:00", "2024-05-01 10:00:00");  // not registered
    addDelivery(5, 11, "2024-05-01 23:59:59");
    addDelivery(6, 22, "2024-05-02 00:00:00", "2024-05-02 01:00:00");  // the next day
    addDelivery(7, 55, "2024-05-01 11:00:00", "2024-05-01 12:00:00");  // not registered either
    DeliveryBrowser &b = open(-1);
    select(b, 2024);
    click(smallCalendar(b, 5)->cell(2).cell);  // 1 May 2024
    ASSERT_EQ(b.dayPages().size(), 1);
    DayPage *page = b.currentDayPage();
    EXPECT_EQ(b.lastShownView(), DeliveryBrowser::View::Day);
    EXPECT_TRUE(dayArea(*page)->isVisible());
    EXPECT_FALSE(yearArea(b)->isVisible());
    EXPECT_EQ(dayHeader(*page)->text(), QLocale().toString(QDate(2024, 5, 1), QLocale::ShortFormat));

    QStringList tabs;
    for (int i = 0; i < recorderTabs(*page)->count(); ++i)
        tabs << recorderTabs(*page)->tabText(i);
    // Four tabs for five recorders: the one named "Все" gets no tab of its own, since a second tab
    // of that name could not be told from the first, and its card shows under the first tab. The
    // unregistered recorders 44 and 55 have no name and share the last, empty tab.
    EXPECT_EQ(tabs, (QStringList{"Все", "Первый", "Второй", ""}));
    QList<int> ids;
    for (const DeliveryCard *card : page->cards())
        ids << card->deliveryId();
    // The cards follow the start times, not the ids: delivery 7 starts at 11:00 and comes before
    // delivery 5 at 23:59:59. Delivery 6 starts a second later, on the next day, and is missing.
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4, 7, 5}));

    const auto shown = [&] {
        QList<int> visible;
        // isVisibleTo asks whether the card would show if the page's inner widget did. Cards
        // scrolled out of sight therefore count as shown, and cards hidden by the tab filter do
        // not.
        for (const DeliveryCard *card : page->cards())
            if (card->isVisibleTo(dayArea(*page)->widget()))
                visible << card->deliveryId();
        return visible;
    };
    // The tabs are visited out of order and the first comes last, which also shows that cards
    // hidden by a filter come back.
    const struct {
        int tab;
        QList<int> ids;
    } filters[] = {{2, {2}}, {3, {4, 7}}, {1, {1, 5}}, {0, {1, 2, 3, 4, 7, 5}}};
    for (const auto &f : filters) {
        recorderTabs(*page)->setCurrentIndex(f.tab);
        EXPECT_EQ(shown(), f.ids) << f.tab;
        // The places are worked out for the number of filtered cards, so the shown cards must
        // close up from the first place. Keeping the places of the full list would leave holes and
        // fail here.
        const CardFlow flow =
            flowCards(int(f.ids.size()), QSize(DeliveryCard::Width, DeliveryCard::Height), dayArea(*page)->viewport()->width());
        const QList<DeliveryCard *> cards = page->shownCards();
        for (int i = 0; i < cards.size(); ++i)
            EXPECT_EQ(cards[i]->pos(), flow.positions[i]) << f.tab << " " << i;
    }

    // Reopened from the year view: the same page, scrolled to the top, its tab kept.
    recorderTabs(*page)->setCurrentIndex(3);
    // The page is moved away from the top so that the check for position 0 after reopening has
    // something to prove.
    dayArea(*page)->verticalScrollBar()->setValue(100);
    select(b, 2024);
    EXPECT_FALSE(dayArea(*page)->isVisible());
    EXPECT_FALSE(recorderTabs(*page)->isVisible());
    // A second day makes a second page. The first page is kept and must stay hidden, its tab strip
    // included.
    b.showDay(2024, 5, 2);
    ASSERT_EQ(b.dayPages().size(), 2);
    EXPECT_FALSE(recorderTabs(*page)->isVisible());
    b.showDay(2024, 5, 1);
    // Asking for 1 May again must find the kept page and not add a third; the pointer comparison
    // below shows that it is the same object, with its chosen tab.
    EXPECT_EQ(b.dayPages().size(), 2);
    EXPECT_EQ(b.currentDayPage(), page);
    EXPECT_TRUE(recorderTabs(*page)->isVisible());
    EXPECT_EQ(recorderTabs(*page)->currentIndex(), 3);
    EXPECT_EQ(dayArea(*page)->verticalScrollBar()->value(), 0);
    EXPECT_EQ(shown(), (QList<int>{4, 7}));
}

TEST_P(Browser, ACardChartsItsRecordersSamplesFromStartToEndJoiningOrBreakingAtMissingReadings)
{
    addDelivery(1, 11, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
    addDelivery(2, 22, "2024-05-01 08:10:00", "2024-05-01 08:40:00");  // another recorder, overlapping
    addDelivery(3, 22, "2024-05-01 10:00:00");                       // open
    // The readings are passed as SQL text and not as numbers, so "null" can be written for a probe
    // without a value. The columns P3 and P4 are not set at all, which leaves the last two graphs
    // empty.
    const auto sample = [](int recorder, const char *time, const char *p1, const char *p2 = "null") {
        return QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1, P2) values (%1, '%2', %3, %4)")
            .arg(recorder)
            .arg(QString::fromLatin1(time), QString::fromLatin1(p1), QString::fromLatin1(p2));
    };
    program->db.exec({
        sample(11, "2024-05-01 07:59:59", "1"),        // before the start
        sample(11, "2024-05-01 08:00:00", "-100", "4"),  // the start; -100 is no reading
        sample(11, "2024-05-01 08:10:00", "-99.9", "4.5"),
        sample(11, "2024-05-01 08:20:00", "5"),
        sample(11, "2024-05-01 08:30:00", "-150", "5"),
        sample(11, "2024-05-01 08:40:00", "-101"),
        sample(11, "2024-05-01 09:00:00", "3", "6"),   // the end
        sample(11, "2024-05-01 09:00:01", "2", "2"),   // after the end
        sample(22, "2024-05-01 08:15:00", "50", "50"),
        sample(22, "2024-05-01 10:00:00", "-20"),
        sample(22, "2024-05-01 10:05:00", "-21"),
    });
    DeliveryBrowser &b = open(-1);
    b.showDay(2024, 5, 1);
    DayPage *page = b.currentDayPage();
    ASSERT_EQ(page->cards().size(), 3);
    // The page shows at once with its cards empty; the charts follow.
    for (DeliveryCard *card : page->cards())
        EXPECT_EQ(card->chart(), nullptr);
    // From here on the charts exist; before the wait the cards have none, and probeGraph may be
    // asked for data after it.
    ASSERT_TRUE(uitest::waitUntil([&] { return !page->loading(); }));

    // The graph's key is a time in seconds and is turned back into a clock time. A gap is stored
    // as NaN, which compares unequal even to itself, so it is replaced by -999; the rounding to
    // hundredths does away with small differences in the stored readings.
    const auto points = [](const DeliveryCard *card, int probe, bool marks = false) {
        QList<std::pair<QString, double>> list;
        const auto data = (marks ? card->probeMarks(probe) : card->probeGraph(probe))->data();
        for (auto it = data->constBegin(); it != data->constEnd(); ++it)
            list << std::pair{wallTimeFromSecs(qint64(it->key)).toString(QStringLiteral("HH:mm:ss")),
                              std::isnan(it->value) ? -999.0 : std::round(it->value * 100) / 100};
        return list;
    };
    using Points = QList<std::pair<QString, double>>;
    const DeliveryCard *card = page->cards()[0];
    ASSERT_NE(card->chart(), nullptr);
    EXPECT_TRUE(card->chart()->isVisibleTo(card));
    EXPECT_EQ(recorderNameText(*card)->text(), QStringLiteral("Первый"));
    EXPECT_EQ(periodText(*card)->text(),
              dateTimeText(wallTime(QDate(2024, 5, 1), QTime(8, 0))) + QStringLiteral("   -    ")
                  + dateTimeText(wallTime(QDate(2024, 5, 1), QTime(9, 0))));
    // -999 stands for the gap that breaks a line. Samples lie ten minutes apart: a
    // line joins readings up to twenty minutes apart and breaks between those
    // further apart; a reading left alone is drawn as a mark.
    EXPECT_EQ(points(card, 0), (Points{{"08:10:00", -99.9}, {"08:20:00", 5}, {"08:40:00", -999}, {"09:00:00", 3}}));
    // The last reading has no neighbour within twenty minutes. A line needs two points, so without
    // the mark it would not be seen.
    EXPECT_EQ(points(card, 0, true), (Points{{"09:00:00", 3}}));
    // The second probe has no value at 08:20, but 08:10 and 08:30 are twenty minutes apart and
    // stay joined. From 08:30 to 09:00 it is thirty minutes, so a gap is put halfway, at 08:45.
    // For the first probe the gap from 08:20 to 09:00 has its middle at 08:40.
    EXPECT_EQ(points(card, 1),
              (Points{{"08:00:00", 4}, {"08:10:00", 4.5}, {"08:30:00", 5}, {"08:45:00", -999}, {"09:00:00", 6}}));
    EXPECT_EQ(points(card, 1, true), (Points{{"09:00:00", 6}}));
    EXPECT_TRUE(points(card, 2).isEmpty());
    EXPECT_TRUE(points(card, 3).isEmpty());
    EXPECT_EQ(card->probeGraph(0)->pen().color(), QColor(0, 0, 255));
    EXPECT_EQ(card->probeGraph(0)->pen().width(), 2);
    EXPECT_EQ(card->probeGraph(2)->pen().color(), QColor(0, 128, 0));
    EXPECT_EQ(card->probeGraph(3)->pen().width(), 1);

    // The second delivery overlaps the first in time. Its chart holds the one sample of recorder
    // 22 and none of recorder 11's, so samples are chosen by recorder as well as by period.
    EXPECT_EQ(points(page->cards()[1], 0), (Points{{"08:15:00", 50}}));
    EXPECT_EQ(points(page->cards()[1], 0, true), (Points{{"08:15:00", 50}}));  // a single sample
    const DeliveryCard *open = page->cards()[2];
    // Without an end the period closes with "..." and the chart takes the samples from the start
    // on, here two of them five minutes apart, which are joined.
    EXPECT_TRUE(periodText(*open)->text().endsWith(QStringLiteral("   -    ...")));
    EXPECT_EQ(points(open, 0), (Points{{"10:00:00", -20}, {"10:05:00", -21}}));

    EXPECT_EQ(printButton(*card)->toolTip(), QStringLiteral("Печать"));
    EXPECT_EQ(exportButton(*card)->toolTip(), QStringLiteral("Экспорт"));
    EXPECT_EQ(chartButton(*card)->toolTip(), QStringLiteral("Рисунок"));
    EXPECT_TRUE(chartButton(*card)->isEnabled());

    // The printout and export buttons pass the card's delivery on through the browser
    // (here to the test instead of the main window's modal preview and save dialog).
    QObject::disconnect(&b, &DeliveryBrowser::printRequested, nullptr, nullptr);
    QObject::disconnect(&b, &DeliveryBrowser::exportRequested, nullptr, nullptr);
    // The requests are collected in one list, so the check covers the kind, the delivery and the
    // order at once. The two clicks are on different cards to show that each passes its own id.
    QList<std::pair<QString, int>> requests;
    QObject::connect(&b, &DeliveryBrowser::printRequested, [&](int id) { requests << std::pair{QStringLiteral("print"), id}; });
    QObject::connect(&b, &DeliveryBrowser::exportRequested, [&](int id) { requests << std::pair{QStringLiteral("export"), id}; });
    printButton(*card)->click();
    exportButton(*page->cards()[2])->click();
    EXPECT_EQ(requests, (QList<std::pair<QString, int>>{{QStringLiteral("print"), card->deliveryId()},
                                                         {QStringLiteral("export"), page->cards()[2]->deliveryId()}}));
}

TEST_P(Browser, AFleetsDayMakesItsCardsAsTheyComeNearTheViewAndEachWorksAsTheFirst)
{
    // 300 deliveries of 150 recorders on one day.
    QStringList statements;
    // Recorders 1000 to 1149 are named from 1 to 150, so the last one, number 1149, is "Фура 150".
    for (int r = 0; r < 150; ++r)
        statements << QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (%1, 'Фура %2')").arg(1000 + r).arg(r + 1);
    program->db.exec(statements);
    for (int d = 1; d <= 300; ++d) {
        // Delivery d starts 4 × d minutes after midnight: the first at 00:04, the last at 1200
        // minutes, 20:00. All stay within the day, and the order of the starts is the order of the
        // ids, which the checks on the cards rely on.
        const QString start = QStringLiteral("2024-05-01 %1:%2:00").arg(d * 4 / 60, 2, 10, QLatin1Char('0')).arg(d * 4 % 60, 2, 10, QLatin1Char('0'));
        // The recorders take turns, so each gets two deliveries 150 apart: number 1149 has 150 and
        // 300.
        addDelivery(d, 1000 + (d - 1) % 150, qPrintable(start));
    }
    DeliveryBrowser &b = open(-1);
    b.showDay(2024, 5, 1);
    DayPage *page = b.currentDayPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->deliveryCount(), 300);
    // One tab for each of the 150 recorders and the first one for all of them.
    EXPECT_EQ(recorderTabs(*page)->count(), 151);
    EXPECT_EQ(recorderTabs(*page)->tabText(150), QStringLiteral("Фура 150"));

    const auto flow = [&](int count) {
        return flowCards(count, QSize(DeliveryCard::Width, DeliveryCard::Height), dayArea(*page)->viewport()->width());
    };
    // Only the first cards are made, in order, at their places.
    QList<DeliveryCard *> made = page->cards();
    ASSERT_GT(made.size(), 0);
    // deliveryCount tells how many deliveries the day has, cards how many widgets were made. The
    // second must stay below the first, or opening a fleet's day would build 300 cards at once.
    EXPECT_LT(made.size(), 300);
    const CardFlow all = flow(300);
    for (int i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i]->deliveryId(), i + 1);
        EXPECT_EQ(made[i]->pos(), all.positions[i]);
    }
    // The inner widget has the height for all 300 cards from the start, although few exist yet.
    // Otherwise the scroll bar would end at the last card made and the rest could not be reached.
    EXPECT_EQ(dayArea(*page)->widget()->height(), all.height);

    // Scrolled to the end: the last cards are made at their places and load too.
    dayArea(*page)->verticalScrollBar()->setValue(dayArea(*page)->verticalScrollBar()->maximum());
    // The list is read again because scrolling has added cards to it. The last one must sit where
    // the full layout puts delivery 300, whether or not the cards between were made.
    made = page->cards();
    ASSERT_EQ(made.last()->deliveryId(), 300);
    EXPECT_EQ(made.last()->pos(), all.positions[299]);
    EXPECT_TRUE(made.last()->isVisibleTo(dayArea(*page)->widget()));
    ASSERT_TRUE(uitest::waitUntil([&] { return !page->loading(); }));
    for (const DeliveryCard *card : page->cards())
        EXPECT_TRUE(card->loaded()) << card->deliveryId();

    // A tab shows its recorder's cards, made when first needed, from the top.
    recorderTabs(*page)->setCurrentIndex(150);
    // The first of the two cards need not have been made before, while the other was made by the
    // scrolling above. The tab must show both, closed up at the first two places.
    const QList<DeliveryCard *> shown = page->shownCards();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->deliveryId(), 150);
    EXPECT_EQ(shown[1]->deliveryId(), 300);
    const CardFlow two = flow(2);
    EXPECT_EQ(shown[0]->pos(), two.positions[0]);
    EXPECT_EQ(shown[1]->pos(), two.positions[1]);
    EXPECT_TRUE(shown[0]->isVisibleTo(dayArea(*page)->widget()));
    // The first card belongs to another recorder, so it still exists but is hidden by the tab.
    EXPECT_FALSE(page->cards().first()->isVisibleTo(dayArea(*page)->widget()));
    ASSERT_TRUE(uitest::waitUntil([&] { return !page->loading(); }));
    EXPECT_TRUE(shown[0]->loaded());

    // A card made late passes its delivery on like the first ones.
    QObject::disconnect(&b, &DeliveryBrowser::printRequested, nullptr, nullptr);
    // As in the test of the single card, the main window's receiver was taken off first, so that
    // the click does not open its preview.
    QList<int> printed;
    QObject::connect(&b, &DeliveryBrowser::printRequested, [&](int id) { printed << id; });
    printButton(*shown[0])->click();
    EXPECT_EQ(printed, QList<int>{150});
}

TEST_P(Browser, AFailingSelectionIsShownAndLeavesTheTreeUsable)
{
    addDelivery(1, 11, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
    addDelivery(2, 11, "2022-05-01 08:00:00", "2022-05-01 09:00:00");
    DeliveryBrowser &b = open(-1);
    // The connection is closed under the open browser, so the next view that has to be read fails.
    // 2022 has not been shown yet and cannot come from a kept view.
    dataModule().database.close();
    select(b, 2022);
    // One failed selection gives exactly one message, and the checks after it show that the
    // waiting state was ended: the panel takes clicks again and the animation is gone.
    EXPECT_EQ(program->messages.shown.size(), 1);
    EXPECT_TRUE(leftPanel(b)->isEnabled());
    EXPECT_FALSE(b.busy());
    EXPECT_FALSE(spinner(b)->isVisible());
    // Once the connection is back, the same node is filled.
    dataModule().connect(program->db.connectionString());
    // The tree still stands on 2022 after the failure. Another year is chosen first, so that the
    // click on 2022 is a change of selection again.
    select(b, 2024);
    select(b, 2022);
    EXPECT_EQ(smallCalendar(b, 5)->titleText()->text(), QStringLiteral("Май  2022"));
    EXPECT_TRUE(yearArea(b)->isVisible());
}

// Delivers a wheel turn as the window system does: to the widget at the point,
// then to each parent in turn while none accepts it.
bool turnWheel(QWidget *widget, QPointF at, int delta)
{
    // The climb ends at the window, as a turn in a dialog must not reach the window that owns it.
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        // Qt measures a wheel turn in eighths of a degree: 120 is one notch of a usual mouse
        // wheel, negative towards the user. The event is made anew for each widget because its
        // position is given in that widget's own coordinates.
        QWheelEvent e(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        if (QApplication::sendEvent(widget, &e) && e.isAccepted())
            return true;
        // Done before the loop steps up, while widget is still the one the point belongs to.
        at = widget->mapToParent(at);
    }
    return false;
}

TEST_P(Browser, TheWheelScrollsTheYearViewOrTheDayPageFromAnywhereInTheBrowser)
{
    // Twelve cards make the day page taller than its area, so that it has something to scroll.
    for (int i = 1; i <= 12; ++i)
        addDelivery(i, 11, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
    DeliveryBrowser &b = open(-1);
    select(b, 2024);
    b.window()->resize(1000, 500);  // the year view taller than its area
    uitest::processEvents();
    // Over the tree's empty part: the tree has nothing to scroll and passes it on.
    const auto turn = [&](int delta) { turnWheel(yearTree(b)->viewport(), QPointF(5, 200), delta); };
    QScrollBar *year = yearArea(b)->verticalScrollBar();
    // A turn moves the view by 120 pixels. With a shorter range the second turn would stop at the
    // end and the sums below would not come out.
    ASSERT_GT(year->maximum(), 240);
    turn(-120);  // towards the user: down
    turn(-120);
    EXPECT_EQ(year->value(), 240);
    turn(120);
    EXPECT_EQ(year->value(), 120);

    // A turn in another window (a dialog, the chart window, a preview) leaves the
    // browser where it is.
    QWidget other;
    other.resize(200, 200);
    other.show();
    turnWheel(&other, QPointF(5, 5), -120);
    EXPECT_EQ(year->value(), 120);

    select(b, 2024, 5);
    // The same turn at the same place does nothing here: passing the wheel on is meant for the
    // year view and the day page.
    turn(-120);  // the month view is left alone
    EXPECT_EQ(monthArea(b)->verticalScrollBar()->value(), 0);

    b.showDay(2024, 5, 1);
    DayPage *page = b.currentDayPage();
    QScrollBar *day = dayArea(*page)->verticalScrollBar();
    ASSERT_GT(day->maximum(), 240);
    turn(-120);
    EXPECT_EQ(day->value(), 120);
    // Over the tab strip the page scrolls and the tab stays.
    recorderTabs(*page)->setCurrentIndex(0);
    // A tab bar would by itself change its tab on a wheel turn. The value going from 120 to 240
    // shows that the page got the turn instead.
    turnWheel(recorderTabs(*page), QPointF(10, 10), -120);
    EXPECT_EQ(day->value(), 240);
    EXPECT_EQ(recorderTabs(*page)->currentIndex(), 0);

    // Over a card's chart the page scrolls itself: the chart declines the turn.
    ASSERT_TRUE(uitest::waitUntil([&] { return !page->loading(); }));
    QWidget *chart = page->cards().first()->chart();
    ASSERT_NE(chart, nullptr);
    // Back to the top first, so that a value above 0 can come from this turn alone.
    day->setValue(0);
    EXPECT_TRUE(turnWheel(chart, QPointF(chart->width() / 2.0, chart->height() / 2.0), -120));
    EXPECT_GT(day->value(), 0);
}

TEST_P(Browser, TheYearViewLaysItsCalendarsOutInTheColumnsItsWidthHolds)
{
    addDelivery(1, 11, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
    DeliveryBrowser &b = open(-1);
    select(b, 2024);
    const struct {
        QSize window;
        int columns;
    } cases[] = {{{1920, 1080}, 4}, {{1366, 768}, 2}, {{1024, 768}, 1}};  // beside the main window's panel
    for (const auto &c : cases) {
        // The window is brought out of any maximised state, since the sizes in the table are meant
        // for a normal window.
        window->showNormal();
        window->resize(c.window);
        uitest::processEvents();
        // The calendars of one column share their left edge, so the number of different edges is
        // the number of columns. A small calendar is 332 pixels wide: four take 1328, which would
        // fit into 1366, but the panels beside the view leave room for two.
        QSet<int> lefts;
        for (MonthCalendar *calendar : smallCalendars(b))
            lefts.insert(calendar->x());
        EXPECT_EQ(lefts.size(), c.columns) << c.window.width();
        EXPECT_FALSE(yearArea(b)->horizontalScrollBar()->isVisible()) << c.window.width();
        // Every calendar inside the area's width.
        for (MonthCalendar *calendar : smallCalendars(b))
            EXPECT_LE(calendar->geometry().right(), yearArea(b)->viewport()->width()) << c.window.width();
    }
}

TEST_P(Browser, TheMonthViewMovesByKeysAndOpensADayOfANeighbouringMonth)
{
    addDelivery(1, 11, "2024-05-31 08:00:00", "2024-05-31 09:00:00");
    addDelivery(2, 11, "2024-06-03 08:00:00", "2024-06-03 09:00:00");
    DeliveryBrowser &b = open(-1);
    MonthCalendar *calendar = largeCalendar(b);
    ASSERT_EQ(calendar->titleText()->text(), QStringLiteral("Июнь  2024"));
    EXPECT_EQ(calendar->selectedDay(), QDate(2024, 6, 3));  // the newest delivery's day
    // Focus can be checked only if the window system made the window active, which it need not do
    // in a test run; then the second half lets the check pass.
    EXPECT_TRUE(calendar->hasFocus() || !b.isActiveWindow());

    // 1 June 2024 is a Saturday: the first row starts on Monday 27 May, greyed.
    EXPECT_EQ(calendar->cellDate(4), QDate(2024, 5, 31));
    // The cell has a date although it is not in the shown month, which is what lets the click
    // below open 31 May out of June's view.
    EXPECT_FALSE(calendar->cell(4).inMonth);
    click(calendar->cell(4).cell);
    ASSERT_NE(b.currentDayPage(), nullptr);
    EXPECT_EQ(b.currentDayPage()->day(), QDate(2024, 5, 31));
    EXPECT_EQ(b.currentDayPage()->deliveryCount(), 1);

    select(b, 2024, 6);
    calendar->setSelectedDay(QDate(2024, 6, 1));
    // The key goes straight to the calendar, so the test does not depend on the focus. Each press
    // waits until the browser has settled, because a key may lead to another month that must be
    // read first.
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(calendar, &e);
        uitest::processEvents();
        ASSERT_TRUE(settled(b));
    };
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    // From 1 June one day to the right is the 2nd, one week down the 9th.
    EXPECT_EQ(calendar->selectedDay(), QDate(2024, 6, 9));
    press(Qt::Key_Up);
    press(Qt::Key_Up);  // into May: the month view follows
    EXPECT_EQ(calendar->titleText()->text(), QStringLiteral("Май  2024"));
    // Two weeks up from the 9th is 26 May: the selection moves by dates and does not stop at the
    // month's first row.
    EXPECT_EQ(calendar->selectedDay(), QDate(2024, 5, 26));
    // The tree must follow the keys, or a click on its still selected June would not bring June
    // back.
    EXPECT_EQ(yearTree(b)->currentItem(), yearTree(b)->topLevelItem(0)->child(4));
    press(Qt::Key_PageDown);
    EXPECT_EQ(calendar->titleText()->text(), QStringLiteral("Июнь  2024"));
    // A page is a month and the day number is kept: 26 May becomes 26 June.
    EXPECT_EQ(calendar->selectedDay(), QDate(2024, 6, 26));
    press(Qt::Key_PageUp, Qt::ControlModifier);  // 2023 has no deliveries: nothing to show
    // The tree holds only 2024, so a year back has no node to go to. The view stays, and so does
    // the selected day, from which the next key goes on to the 25th.
    EXPECT_EQ(calendar->titleText()->text(), QStringLiteral("Июнь  2024"));
    press(Qt::Key_Left);
    press(Qt::Key_Return);
    ASSERT_NE(b.currentDayPage(), nullptr);
    EXPECT_EQ(b.currentDayPage()->day(), QDate(2024, 6, 25));
    EXPECT_EQ(b.lastShownView(), DeliveryBrowser::View::Day);
}

TEST_P(Browser, OpeningTheDeliveryListAgainLeavesOneBrowser)
{
    addDelivery(1, 11, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
    // The second press comes while the first browser is open. Both the browser widgets and the
    // area's windows are counted, so that neither a second browser nor an empty frame left behind
    // goes unnoticed.
    for (int i = 0; i < 2; ++i) {
        uitest::child<QAbstractButton>(*window, "deliveryListButton")->click();
        uitest::processEvents();
    }
    EXPECT_EQ(window->findChildren<DeliveryBrowser *>().size(), 1);
    EXPECT_EQ(mdi()->subWindowList().size(), 1);
}

TEST_P(Browser, TheRecorderListAndATileOpenTheDeliveriesOfTheirRecorder)
{
    // The two recorders have their deliveries in different years, so the years in the tree tell
    // whose deliveries were read.
    addDelivery(1, 11, "2021-05-01 08:00:00", "2021-05-01 09:00:00");
    addDelivery(2, 22, "2024-05-01 08:00:00", "2024-05-01 09:00:00");
    uitest::child<QAbstractButton>(*window, "deliveryListButton")->click();
    ASSERT_NE(browser(), nullptr);
    // -1 means no filter: the general button lists the deliveries of every recorder.
    EXPECT_EQ(browser()->recorderFilter(), -1);
    window->closeAllChildWindows();
    uitest::processEvents();

    uitest::child<QAbstractButton>(*window, "recorderListButton")->click();
    auto *list = qobject_cast<RecorderList *>(mdi()->activeSubWindow()->widget());
    ASSERT_NE(list, nullptr);
    // The list must have a selected row before its deliveries button is pressed, as the browser
    // takes its recorder from there. The check below makes sure that row 0 is recorder 11.
    grid(*list)->selectRow(0);  // recorder 11
    ASSERT_EQ(list->selectedNumber(), 11);
    uitest::child<QAbstractButton>(*window, "recorderDeliveriesButton")->click();
    ASSERT_NE(browser(), nullptr);
    EXPECT_EQ(browser()->recorderFilter(), 11);
    uitest::processEvents();
    EXPECT_EQ(mdi()->subWindowList().size(), 1);  // the list closed first
    ASSERT_TRUE(settled(*browser()));
    EXPECT_EQ(topNodes(*browser()), QStringList{"2021"});
    window->closeAllChildWindows();
    uitest::processEvents();

    window->tiles().addRecorderTile(22, HeaderBlock());
    // The new tile is taken from the end of the list, where addRecorderTile puts it.
    RecorderTile *tile = window->tiles().tiles().last();
    ASSERT_TRUE(deliveriesButton(*tile)->isEnabled());
    deliveriesButton(*tile)->click();
    ASSERT_NE(browser(), nullptr);
    // The tile passes on its own recorder number, the same way to the browser as from the list,
    // but without a window that has to close first.
    EXPECT_EQ(browser()->recorderFilter(), 22);
}

INSTANTIATE_ON_EACH_ENGINE(Browser);

} // namespace
