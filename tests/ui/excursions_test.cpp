// The excursions window in the main window: opened from its button and its menu
// command over the other child windows, its period and filters, the table worst
// first with its totals, the report preview and the chart of a row, the export
// and the printout.
#include "uitest.h"

#include "core/codepage1251.h"
#include "support/testsupport.h"
#include "ui/chartwindow.h"
#include "ui/excursionswindow.h"
#include "ui/mainwindow.h"
#include "ui/recorderlist.h"
#include "ui/reportpreview.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>

using uitest::child;
using uitest::whenModal;

namespace {

// Runs the excursions window inside the main window, on a database with three deliveries whose
// minutes and peaks can be worked out by hand. Each test runs once for every engine, from the same
// rows.
class ExcursionsTest : public uitest::WindowTest {
    // Copies the default locale when the fixture is constructed, before SetUp changes it, so that
    // TearDown can put it back.
    const QLocale m_locale;

protected:
    void SetUp() override
    {
        // The dates and readings as a Russian desktop shows them.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // Comes after the change of locale, since widgets and QLocale objects take up the default
        // when they are created.
        WindowTest::SetUp();
        // A skip in the base class only leaves that function, so it has to be asked for here
        // before the database is used.
        if (IsSkipped())
            return;
        // Delivery 1 above its limits for 20 minutes, 2 clean with its door open
        // 40 minutes, 3 of another recorder above for an hour.
        program->db.exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (7, 'Фура')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (8, 'Борей')"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC) "
                           "values (1, 7, '2024-05-01 08:00:00', '2024-05-01 09:00:00')"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC) "
                           "values (2, 7, '2024-05-02 08:00:00', '2024-05-02 09:00:00')"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC) "
                           "values (3, 8, '2024-05-03 08:00:00', '2024-05-03 09:00:00')"),
        });
        QStringList samples;
        const auto sample = [](int recorder, const char *day, int m, double p1, int door, int alarms) {
            // arg() writes a double with a point whatever the default locale, so 9.5 stays valid
            // SQL under the Russian one. The calls follow the order of the place numbers, lowest
            // first.
            return QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1, TYP1, DRZWI, DRZWI2, ALARMY) values "
                                  "(%1, dateadd(%2 minute to timestamp '%3 08:00:00'), %4, 0, %5, -1, %6)")
                .arg(recorder)
                .arg(m)
                .arg(QLatin1String(day))
                .arg(p1)
                .arg(door)
                .arg(alarms);
        };
        // Thirteen rows five minutes apart, each counted as five minutes. Minutes 10 to 25 are 4
        // high rows, so 20 minutes; the door is open in the 8 rows from 0 to 35, so 40 minutes;
        // delivery 3 is high in all 13, so 65.
        for (int m = 0; m <= 60; m += 5) {
            const bool high = m >= 10 && m <= 25;
            samples << sample(7, "2024-05-01", m, high ? 9.5 : 4.25, 0, high ? 1 : 0)
                    << sample(7, "2024-05-02", m, 4, m < 40 ? 1 : 0, 0) << sample(8, "2024-05-03", m, 12, 0, 1);
        }
        program->db.exec(samples);
    }
    void TearDown() override
    {
        // GoogleTest calls this after a skipped or failed SetUp too, so the locale does not leak
        // into the tests that follow.
        WindowTest::TearDown();
        QLocale::setDefault(m_locale);
    }
    QMdiArea *mdi() const { return window->findChild<QMdiArea *>(); }
    ExcursionsWindow *excursions() const
    {
        // Gives null when no child window is active or the active one is of another kind, so the
        // result also tells whether the excursions window is in front.
        QMdiSubWindow *active = mdi()->activeSubWindow();
        return active ? qobject_cast<ExcursionsWindow *>(active->widget()) : nullptr;
    }
    // Opens the window and shows May 2024 of every recorder.
    ExcursionsWindow &openOnMay()
    {
        child<QAbstractButton>(*window, "excursionsButton")->click();
        ExcursionsWindow *w = excursions();
        EXPECT_NE(w, nullptr);
        // The recorder box keeps its opening choice of all recorders. The end is set to the last
        // second of May 31 so that the whole day falls into the period.
        child<QDateEdit>(*w, "fromDateEdit")->setDate(QDate(2024, 5, 1));
        child<QTimeEdit>(*w, "fromTimeEdit")->setTime(QTime(0, 0));
        child<QDateEdit>(*w, "toDateEdit")->setDate(QDate(2024, 5, 31));
        child<QTimeEdit>(*w, "toTimeEdit")->setTime(QTime(23, 59, 59));
        child<QToolButton>(*w, "showButton")->click();
        return *w;
    }
    QStringList column(const ExcursionsWindow &w, int c) const
    {
        const auto *table = child<QTableWidget>(w, "excursionTable");
        QStringList texts;
        // Reads from the top row down, so comparing a column checks the sort order together with
        // the values.
        for (int r = 0; r < table->rowCount(); ++r)
            texts << table->item(r, c)->text();
        return texts;
    }
};

TEST_P(ExcursionsTest, OpensOverTheOtherChildWindowsOnTheLastWeek)
{
    // The recorder list is opened first to show that the excursions window takes its place:
    // afterwards only one child window is left.
    child<QAbstractButton>(*window, "recorderListButton")->click();
    ASSERT_NE(window->findChild<RecorderList *>(), nullptr);
    child<QAction>(*window, "excursionsAction")->trigger();
    uitest::processEvents();
    ExcursionsWindow *w = excursions();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(mdi()->subWindowList().size(), 1);
    EXPECT_TRUE(mdi()->activeSubWindow()->isMaximized());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Отклонения"));
    const QDate today = QDate::currentDate();
    EXPECT_EQ(child<QDateEdit>(*w, "fromDateEdit")->date(), today.addDays(-7));
    EXPECT_EQ(child<QTimeEdit>(*w, "fromTimeEdit")->time(), QTime(0, 0));
    EXPECT_EQ(child<QDateEdit>(*w, "toDateEdit")->date(), today);
    EXPECT_EQ(child<QComboBox>(*w, "recorderBox")->currentText(), QStringLiteral("Все регистраторы"));
    // The entry for all recorders and the two inserted ones, 7 and 8.
    EXPECT_EQ(child<QComboBox>(*w, "recorderBox")->count(), 3);
    EXPECT_EQ(child<QSpinBox>(*w, "doorMinutesEdit")->value(), 30);
    // With no delivery checked the share must still be a number, 0,0 %, although there is nothing
    // to divide by.
    EXPECT_EQ(child<QLabel>(*w, "totalsLabel")->text(), QStringLiteral("Проверено рейсов: 0, с отклонениями: 0 (0,0 %)"));
    child<QToolButton>(*w, "closeButton")->click();
    // The child window goes away through the event loop, and the tiles are expected back only
    // after that.
    uitest::processEvents();
    EXPECT_TRUE(mdi()->subWindowList().isEmpty());
    EXPECT_TRUE(child<QWidget>(*window, "tileArea")->isVisible());
}

TEST_P(ExcursionsTest, ShowsThePeriodWorstFirstWithItsTotals)
{
    ExcursionsWindow &w = openOnMay();
    EXPECT_EQ(column(w, 0), (QStringList{QStringLiteral("Борей   8"), QStringLiteral("Фура   7"), QStringLiteral("Фура   7")}));
    EXPECT_EQ(column(w, 1).first(), QStringLiteral("03.05.2024 08:00:00"));
    // Minutes above for probe 1 set the order here: 65, then 20, and last the delivery listed only
    // for its open door.
    EXPECT_EQ(column(w, 3), (QStringList{QStringLiteral("65"), QStringLiteral("20"), QStringLiteral("0")}));
    // The highest reading of probe 1: delivery 1 has both 4.25 and 9.5 and shows 9,5.
    EXPECT_EQ(column(w, 5), (QStringList{QStringLiteral("12,0"), QStringLiteral("9,5"), QStringLiteral("4,0")}));
    EXPECT_EQ(column(w, 19), (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("40")}));
    EXPECT_EQ(column(w, 20), (QStringList{QString(), QString(), QString()}));  // door 2 not fitted
    EXPECT_EQ(child<QLabel>(w, "totalsLabel")->text(), QStringLiteral("Проверено рейсов: 3, с отклонениями: 3 (100,0 %)"));

    // A longer door threshold, then one recorder.
    child<QSpinBox>(w, "doorMinutesEdit")->setValue(40);
    child<QToolButton>(w, "showButton")->click();
    EXPECT_EQ(column(w, 3), (QStringList{QStringLiteral("65"), QStringLiteral("20")}));
    // The delivery that dropped out of the table still counts as checked: 2 of 3 is 66,7 %.
    EXPECT_EQ(child<QLabel>(w, "totalsLabel")->text(), QStringLiteral("Проверено рейсов: 3, с отклонениями: 2 (66,7 %)"));
    auto *recorders = child<QComboBox>(w, "recorderBox");
    // The entry is found by the recorder's number and not by its place in the list. The door
    // threshold stays at 40, so one of this recorder's two deliveries is left, 50,0 %.
    recorders->setCurrentIndex(recorders->findData(7));
    child<QToolButton>(w, "showButton")->click();
    EXPECT_EQ(column(w, 0), QStringList{QStringLiteral("Фура   7")});
    EXPECT_EQ(child<QLabel>(w, "totalsLabel")->text(), QStringLiteral("Проверено рейсов: 2, с отклонениями: 1 (50,0 %)"));
}

TEST_P(ExcursionsTest, ARowOpensItsReportAndItsChart)
{
    ExcursionsWindow &w = openOnMay();
    auto *table = child<QTableWidget>(w, "excursionTable");
    // Row 0 is the worst, delivery 3, so row 1 is delivery 1. The number must come from the row
    // and not from its position.
    table->selectRow(1);
    EXPECT_EQ(w.selectedDelivery(), 1);
    QList<int> reports, charts;
    QObject::connect(&w, &ExcursionsWindow::reportRequested, &w, [&](int id) { reports << id; });
    QObject::connect(&w, &ExcursionsWindow::chartRequested, &w, [&](int id) { charts << id; });
    bool previewShown = false;
    // Set up before the signal, because the preview runs modally inside it and returns only when
    // rejected.
    whenModal<ReportPreview>([&](ReportPreview &p) {
        previewShown = true;
        p.reject();
    });
    // Emitting the table's own signal stands in for a double click without needing the cell's
    // position on screen.
    emit table->cellDoubleClicked(1, 0);
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(reports, QList<int>{1});
    bool chartShown = false;
    whenModal<ChartWindow>([&](ChartWindow &c) {
        chartShown = true;
        c.reject();
    });
    // The button takes the selected row, which is still row 1, so the chart asked for is again
    // delivery 1's.
    child<QToolButton>(w, "chartButton")->click();
    EXPECT_TRUE(chartShown);
    EXPECT_EQ(charts, QList<int>{1});
}

TEST_P(ExcursionsTest, ExportsAndPrintsTheTable)
{
    ExcursionsWindow &w = openOnMay();
    const QString path = QDir(program->folder.path()).filePath(QStringLiteral("excursions.txt"));
    // Given the path directly, the export needs no file dialog.
    w.exportTo(path);
    const QByteArray bytes = testsupport::readFile(path);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 5);  // headings, three rows, nothing after the last line end
    // The split took away the line feed, so a carriage return left at the end shows that the lines
    // end in CR LF.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    EXPECT_TRUE(lines[0].startsWith(toWindows1251(QStringLiteral("Регистратор\tНачало\tКонец\tК1 выше, мин\t"))));
    // 22 tabs separate 23 columns, so a row keeps its empty cells, such as those of a door that is
    // not fitted.
    EXPECT_EQ(lines[1].count('\t'), 22);
    EXPECT_TRUE(lines[1].startsWith(toWindows1251(QStringLiteral("Борей   8\t03.05.2024 08:00:00\t"))));

    int pages = 0;
    whenModal<ReportPreview>([&](ReportPreview &p) {
        // This is 1 when the preview has a page view at all; it does not count the pages.
        pages = p.pageView() ? 1 : 0;
        p.reject();
    });
    child<QToolButton>(w, "printButton")->click();
    EXPECT_EQ(pages, 1);
}

// A TEST_P suite runs only once it is instantiated, and this is what gives the tests above their
// engines.
INSTANTIATE_ON_EACH_ENGINE(ExcursionsTest);

} // namespace
