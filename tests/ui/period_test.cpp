// The period selection and the chart window opened from the main window: the
// recorder list, the checks of both requests in their order, the dialog staying
// open, and the charts of a period and of a delivery.
#include "uitest.h"

#include "chart/chartplot.h"
#include "core/walltime.h"
#include "ui/chartwindow.h"
#include "ui/mainwindow.h"
#include "ui/perioddialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QDateEdit>
#include <QTimeEdit>
#include <QToolButton>

using uitest::whenModal;

namespace {

// The dialog's fields, found by their object names.
using uitest::child;
QComboBox *recorderBox(const PeriodDialog &d) { return child<QComboBox>(d, "recorderBox"); }
QDateEdit *fromDateEdit(const PeriodDialog &d) { return child<QDateEdit>(d, "fromDateEdit"); }
QTimeEdit *fromTimeEdit(const PeriodDialog &d) { return child<QTimeEdit>(d, "fromTimeEdit"); }
QDateEdit *toDateEdit(const PeriodDialog &d) { return child<QDateEdit>(d, "toDateEdit"); }
QTimeEdit *toTimeEdit(const PeriodDialog &d) { return child<QTimeEdit>(d, "toTimeEdit"); }

// One signal from the dialog, with kind telling which of the two it was, so a test can check both
// buttons against the same fields.
struct Request {
    QString kind;
    int recorder = 0;
    QDateTime from, to;
};

// Fills the database before each test and gathers the dialog's requests. The rows are chosen so
// that sorting, equal names, an open delivery and a short period can all be tested on them.
class PeriodSelection : public uitest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it uses the database.
        if (IsSkipped())
            return;
        // The recorders go in as 30, 10, 20, unlike the order expected in the list, so a list in
        // insertion order would fail. Delivery 7 is stored without an end, which makes it the open
        // one, and the two readings of recorder 30 lie five minutes apart from its start on.
        program->db.exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, NAZWAK1) values (30, 'Борей', 'Камера')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (10, 'Арктика')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (20, 'Арктика')"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (7, 30, '2024-05-01 08:00:00')"),
            QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1, TYP1) values (30, '2024-05-01 08:00:00', -18.5, 0)"),
            QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1, TYP1) values (30, '2024-05-01 08:05:00', -18.4, 0)"),
        });
    }
    // Notes each request instead of acting on it. The dialog is also the context object of both
    // connections, so they end with it; the fixture has to outlive the dialog, as the lambdas
    // write to its list.
    void record(PeriodDialog &d)
    {
        QObject::connect(&d, &PeriodDialog::chartRequested, &d, [this](int r, const QDateTime &f, const QDateTime &t) {
            requests << Request{QStringLiteral("chart"), r, f, t};
        });
        QObject::connect(&d, &PeriodDialog::printRequested, &d, [this](int r, const QDateTime &f, const QDateTime &t) {
            requests << Request{QStringLiteral("print"), r, f, t};
        });
    }
    QList<Request> requests;
};

TEST_P(PeriodSelection, ListsRecordersByNameWithTheirNumbers)
{
    // With -1 nothing is preselected, and selectedRecorder() then answers 0 rather than the number
    // of the first line.
    PeriodDialog none(-1, window);
    EXPECT_EQ(none.windowTitle(), QStringLiteral("Обзор регистрации"));
    ASSERT_EQ(recorderBox(none)->count(), 3);
    // In the alphabet's order; two recorders of one name are told apart by the number beside it.
    EXPECT_EQ(recorderBox(none)->itemText(0), QStringLiteral("Арктика   10"));
    EXPECT_EQ(recorderBox(none)->itemText(1), QStringLiteral("Арктика   20"));
    EXPECT_EQ(recorderBox(none)->itemText(2), QStringLiteral("Борей   30"));
    EXPECT_EQ(none.selectedRecorder(), 0);
    // Today, the whole of it.
    EXPECT_EQ(fromTimeEdit(none)->time(), QTime(0, 0, 0));
    EXPECT_EQ(toTimeEdit(none)->time(), QTime(23, 59, 59));
    EXPECT_TRUE(fromDateEdit(none)->calendarPopup());

    PeriodDialog preselected(20, window);
    EXPECT_EQ(preselected.selectedRecorder(), 20);
}

// Types the text key by key into the widget with the focus.
void typeKeys(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        // The event carries the character as text and 0 as its key code, so the widget has to go
        // by the text. sendEvent() returns after the widget has handled the key, so the value can
        // be checked without running the event loop.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

void pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A whole date or time typed over a selected field is taken as typed, with or
// without its separators; a half-typed one gives way to the value before.
TEST_P(PeriodSelection, AWholeDateOrTimeTypedOverTheSelectedFieldReplacesIt)
{
    PeriodDialog d(-1, window);
    d.show();
    QDateEdit *date = fromDateEdit(d);
    QTimeEdit *time = toTimeEdit(d);
    // Starting values that differ from what is typed below, so that a field ignoring the keys
    // would fail.
    date->setDate(QDate(2026, 5, 17));
    time->setTime(QTime(14, 0, 0));
    struct Case {
        const char *typed;
        QDate date;
    } const dates[] = {{"01.05.2026", QDate(2026, 5, 1)}, {"31122025", QDate(2025, 12, 31)},
                       {"31.02.2026", QDate(2025, 12, 31)}};  // no such day: the value stays
    // The cases build on each other in one dialog: the third expects 31 December 2025 because the
    // second left it there. Reordering them changes what the impossible date has to fall back to.
    for (const Case &c : dates) {
        date->setFocus();
        date->selectAll();
        typeKeys(date, QString::fromLatin1(c.typed));
        EXPECT_EQ(date->date(), c.date) << c.typed;
    }
    time->setFocus();
    time->selectAll();
    typeKeys(time, QStringLiteral("00:00:00"));
    EXPECT_EQ(time->time(), QTime(0, 0, 0));
    time->selectAll();
    typeKeys(time, QStringLiteral("0730"));
    // The field puts in the separators itself: four digits already show as two full sections, with
    // the colon before the seconds.
    EXPECT_EQ(time->text(), QStringLiteral("07:30:"));
    // One Backspace takes the trailing colon together with the digit before it, from "07:30:" to
    // "07:3"; otherwise the user would be stuck at the separator.
    pressKey(time, Qt::Key_Backspace);
    EXPECT_EQ(time->text(), QStringLiteral("07:3"));
    typeKeys(time, QStringLiteral("1"));
    // The value before is the midnight typed above, not the 14:00 set at the start, since 00:00:00
    // was complete and had been taken over.
    pressKey(time, Qt::Key_Escape);  // half-typed: the value before
    EXPECT_EQ(time->text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(time->time(), QTime(0, 0, 0));
}

// A long name gives way in the closed box; the number stays in view and the
// whole line is in the tooltip.
TEST_P(PeriodSelection, ALongNameKeepsItsNumberInViewAndItsWholeTextInTheTooltip)
{
    const QString name = QStringLiteral("ООО Холодтранс Северо-Запад Рефрижератор № 1001 Полуприцеп");
    program->db.exec({QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (1001, '%1')").arg(name)});
    PeriodDialog d(1001, window);
    d.show();
    EXPECT_EQ(recorderBox(d)->toolTip(), name + QStringLiteral("   1001"));
    EXPECT_EQ(recorderBox(d)->currentText(), name + QStringLiteral("   1001"));
    // The tooltip and the current text hold the full line; this is the shortened one as the closed
    // box shows it.
    const QString line = shownRecorderLine(*recorderBox(d));
    EXPECT_TRUE(line.endsWith(QStringLiteral("…   1001"))) << line.toStdString();
    // What stands before the ellipsis has to be the unchanged beginning of the name, so the cut
    // falls at its end and not in the middle of the number.
    EXPECT_TRUE(name.startsWith(line.section(QChar(u'…'), 0, 0)));
}

TEST_P(PeriodSelection, BothRequestsCheckTheRecorderFirstThenTheSpan)
{
    PeriodDialog d(-1, window);
    record(d);
    d.show();
    const QDate day(2024, 5, 1);
    // Indexes follow the sorted list: 0 is recorder 10 and 2 is recorder 30. The first case breaks
    // both rules at once and expects the recorder's message, which proves the order of the checks.
    // In the third the start is one second late, so seconds count; equal ends are accepted.
    struct Case {
        const char *what;
        int recorderIndex;  // -1: none picked
        QTime from, to;
        QString message;    // empty: the request is made
    } const cases[] = {
        {"no recorder, and a bad span", -1, QTime(15, 0), QTime(14, 0), QStringLiteral("Выберите регистратор")},
        {"no recorder", -1, QTime(14, 0), QTime(15, 0), QStringLiteral("Выберите регистратор")},
        {"start later on the same day", 2, QTime(15, 0, 1), QTime(15, 0), QStringLiteral("Выберите нужный диапазон дат")},
        {"start equal to end", 2, QTime(15, 0), QTime(15, 0), QString()},
        {"start before end", 0, QTime(8, 0), QTime(9, 0), QString()},
    };
    // Both buttons go through the same table, since they have to apply the same checks and differ
    // in the signal they send.
    for (const char *name : {"chartButton", "printButton"}) {
        QAbstractButton *button = uitest::button(d, name);
        const QString kind = QString::fromLatin1(name).startsWith(u'c') ? QStringLiteral("chart") : QStringLiteral("print");
        for (const Case &c : cases) {
            // The dialog is shared by all cases, so messages and requests of the case before have
            // to go first.
            program->messages.shown.clear();
            requests.clear();
            recorderBox(d)->setCurrentIndex(c.recorderIndex);
            fromDateEdit(d)->setDate(day);
            toDateEdit(d)->setDate(day);
            fromTimeEdit(d)->setTime(c.from);
            toTimeEdit(d)->setTime(c.to);
            button->click();
            if (c.message.isEmpty()) {
                EXPECT_TRUE(program->messages.shown.isEmpty()) << c.what;
                // Stops here if the count is wrong, since the next lines index the list.
                ASSERT_EQ(requests.size(), 1) << c.what;
                EXPECT_EQ(requests[0].kind, kind);
                EXPECT_EQ(requests[0].recorder, recorderBox(d)->itemData(c.recorderIndex).toInt()) << c.what;
                EXPECT_EQ(requests[0].from, wallTime(day, c.from)) << c.what;
                EXPECT_EQ(requests[0].to, wallTime(day, c.to)) << c.what;
            } else {
                EXPECT_EQ(program->messages.shown, QStringList{c.message}) << c.what;
                EXPECT_TRUE(requests.isEmpty()) << c.what;
            }
            EXPECT_TRUE(d.isVisible()) << c.what;  // open after each request
        }
    }
}

TEST_P(PeriodSelection, TheReviewCommandChartsAPeriodAndTheDialogStaysOpen)
{
    // Set inside the handlers and checked at the end: if a window did not open, the checks in its
    // handler would not run, and these flags make the test fail.
    bool charted = false;
    bool stayedOpen = false;
    // Each handler is registered before the click that opens its window, and the chart's inside
    // the dialog's. The clicks have to return after the opened window is closed, as the flags are
    // read right behind them.
    whenModal<PeriodDialog>([&](PeriodDialog &d) {
        EXPECT_EQ(d.selectedRecorder(), 0);  // from the main window: none preselected
        recorderBox(d)->setCurrentIndex(recorderBox(d)->findData(30));
        // The span from 07:00 to 09:00 encloses both readings, at 08:00 and 08:05.
        fromDateEdit(d)->setDate(QDate(2024, 5, 1));
        fromTimeEdit(d)->setTime(QTime(7, 0));
        toDateEdit(d)->setDate(QDate(2024, 5, 1));
        toTimeEdit(d)->setTime(QTime(9, 0));
        whenModal<ChartWindow>([&](ChartWindow &w) {
            charted = true;
            EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
            const chart::Plot *plot = uitest::child<chart::Plot>(w, "chart");
            EXPECT_TRUE(uitest::child<QCheckBox>(w, "probeBox1")->isVisible());
            EXPECT_EQ(uitest::child<QCheckBox>(w, "probeBox1")->text(), QStringLiteral("Камера"));
            EXPECT_FALSE(uitest::child<QCheckBox>(w, "probeBox2")->isVisible());
            // The lowest and highest reading with two degrees of room on each side: -20.5 to
            // -16.4.
            EXPECT_EQ(plot->yAxis->range(), QCPRange(-18.5 - 2, -18.4 + 2));
            EXPECT_TRUE(plot->title()->text().endsWith(QStringLiteral("Название:       Борей")));
            // A period's title, as the report has it; its print job names itself.
            EXPECT_TRUE(plot->title()->text().contains(QStringLiteral("Распечатка за период:    ")));
            EXPECT_EQ(plot->chart().documentTitle, QStringLiteral("Борей 30 — 2024-05-01 – 2024-05-01"));
            uitest::button(w, "closeButton")->click();
        });
        uitest::button(d, "chartButton")->click();
        // Read after the chart window has been closed and before the dialog's own close button,
        // the one moment that shows whether the request left it open.
        stayedOpen = d.isVisible();
        uitest::button(d, "closeButton")->click();
    });
    uitest::child<QAbstractButton>(*window, "reviewButton")->click();
    EXPECT_TRUE(charted);
    EXPECT_TRUE(stayedOpen);
}

TEST_P(PeriodSelection, AnOpenDeliveryIsChartedUpToNow)
{
    bool charted = false;
    whenModal<ChartWindow>([&](ChartWindow &w) {
        charted = true;
        const chart::Plot *plot = uitest::child<chart::Plot>(w, "chart");
        const chart::ChartData &c = plot->chart();
        EXPECT_EQ(c.from, wallTime(QDate(2024, 5, 1), QTime(8, 0)));
        // The end is taken from the clock while the chart is built, so it can't be compared
        // exactly; a minute's difference is allowed.
        EXPECT_LE(qAbs(c.to.secsTo(wallTimeNow())), 60);
        // The expected text is made from the chart's own ends, so the running clock doesn't matter
        // here.
        EXPECT_TRUE(plot->title()->text().contains(QStringLiteral("Рейс:    ") + dateTimeText(c.from) +
                                                     QStringLiteral("  -  ") + dateTimeText(c.to)));
        EXPECT_EQ(c.documentTitle, QStringLiteral("Борей 30 — рейс 2024-05-01"));
        uitest::button(w, "closeButton")->click();
    });
    // Delivery 7 has a start and no end in the database.
    window->showDeliveryChart(7);
    EXPECT_TRUE(charted);
}

// The TEST_P bodies above run through this instantiation, once for each engine it supplies.
INSTANTIATE_ON_EACH_ENGINE(PeriodSelection);

} // namespace
