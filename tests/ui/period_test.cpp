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
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QToolButton>

using uitest::whenModal;

namespace {

struct Request {
    QString kind;
    int recorder = 0;
    QDateTime from, to;
};

class PeriodSelection : public uitest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        program->db.exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, NAZWAK1) values (30, 'Борей', 'Камера')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (10, 'Арктика')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (20, 'Арктика')"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (7, 30, '2024-05-01 08:00:00')"),
            QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1, TYP1) values (30, '2024-05-01 08:00:00', -18.5, 0)"),
            QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1, TYP1) values (30, '2024-05-01 08:05:00', -18.4, 0)"),
        });
    }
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
    PeriodDialog none(-1, window);
    EXPECT_EQ(none.windowTitle(), QStringLiteral("Обзор регистрации"));
    ASSERT_EQ(none.recorderBox->count(), 3);
    // In the alphabet's order; two recorders of one name are told apart by the number beside it.
    EXPECT_EQ(none.recorderBox->itemText(0), QStringLiteral("Арктика   10"));
    EXPECT_EQ(none.recorderBox->itemText(1), QStringLiteral("Арктика   20"));
    EXPECT_EQ(none.recorderBox->itemText(2), QStringLiteral("Борей   30"));
    EXPECT_EQ(none.selectedRecorder(), 0);
    EXPECT_EQ(none.fromTimeEdit->time(), QTime(14, 31, 50));
    EXPECT_EQ(none.toTimeEdit->time(), QTime(14, 31, 50));
    EXPECT_TRUE(none.fromDateEdit->calendarPopup());

    PeriodDialog preselected(20, window);
    EXPECT_EQ(preselected.selectedRecorder(), 20);
}

TEST_P(PeriodSelection, BothRequestsCheckTheRecorderFirstThenTheSpan)
{
    PeriodDialog d(-1, window);
    record(d);
    d.show();
    const QDate day(2024, 5, 1);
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
    for (QToolButton *button : {d.chartButton, d.printButton}) {
        const QString kind = button == d.chartButton ? QStringLiteral("chart") : QStringLiteral("print");
        for (const Case &c : cases) {
            program->messages.shown.clear();
            requests.clear();
            d.recorderBox->setCurrentIndex(c.recorderIndex);
            d.fromDateEdit->setDate(day);
            d.toDateEdit->setDate(day);
            d.fromTimeEdit->setTime(c.from);
            d.toTimeEdit->setTime(c.to);
            button->click();
            if (c.message.isEmpty()) {
                EXPECT_TRUE(program->messages.shown.isEmpty()) << c.what;
                ASSERT_EQ(requests.size(), 1) << c.what;
                EXPECT_EQ(requests[0].kind, kind);
                EXPECT_EQ(requests[0].recorder, d.recorderBox->itemData(c.recorderIndex).toInt()) << c.what;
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
    bool charted = false;
    bool stayedOpen = false;
    whenModal<PeriodDialog>([&](PeriodDialog &d) {
        EXPECT_EQ(d.selectedRecorder(), 0);  // from the main window: none preselected
        d.recorderBox->setCurrentIndex(d.recorderBox->findData(30));
        d.fromDateEdit->setDate(QDate(2024, 5, 1));
        d.fromTimeEdit->setTime(QTime(7, 0));
        d.toDateEdit->setDate(QDate(2024, 5, 1));
        d.toTimeEdit->setTime(QTime(9, 0));
        whenModal<ChartWindow>([&](ChartWindow &w) {
            charted = true;
            EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
            EXPECT_TRUE(w.probeBoxes[0]->isVisible());
            EXPECT_EQ(w.probeBoxes[0]->text(), QStringLiteral("Камера"));
            EXPECT_FALSE(w.probeBoxes[1]->isVisible());
            EXPECT_EQ(w.plot->yAxis->range(), QCPRange(-18.5 - 2, -18.4 + 2));
            EXPECT_TRUE(w.plot->title()->text().endsWith(QStringLiteral("Название:       Борей")));
            w.closeButton->click();
        });
        d.chartButton->click();
        stayedOpen = d.isVisible();
        d.closeButton->click();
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
        const chart::ChartData &c = w.plot->chart();
        EXPECT_EQ(c.from, wallTime(QDate(2024, 5, 1), QTime(8, 0)));
        EXPECT_LE(qAbs(c.to.secsTo(wallTimeNow())), 60);
        EXPECT_TRUE(w.plot->title()->text().contains(QStringLiteral("Рейс:    ") + dateTimeText(c.from) +
                                                     QStringLiteral("  -  ") + dateTimeText(c.to)));
        w.closeButton->click();
    });
    window->showDeliveryChart(7);
    EXPECT_TRUE(charted);
}

INSTANTIATE_ON_EACH_ENGINE(PeriodSelection);

} // namespace
