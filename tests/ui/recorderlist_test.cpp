// The recorder list in the main window: its grid, the context buttons, edit,
// delete and closing.
#include "uitest.h"

#include "db/recorders.h"
#include "db/datamodule.h"
#include "ui/mainwindow.h"
#include "ui/recorderdialog.h"
#include "ui/recorderlist.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>


namespace {

// Both helpers look the widget up by object name at each call and keep nothing, since opening the
// list again puts a new RecorderList with its own grid and button in place of the old one. They
// take a reference, so list() must not be null at the call.
QTableView *grid(const RecorderList &list) { return uitest::child<QTableView>(list, "grid"); }
QToolButton *closeButton(const RecorderList &list) { return uitest::child<QToolButton>(list, "closeButton"); }

const QString kQuestion = QStringLiteral("Удаление\n\nХочешь удалить регистратор?");

class RecorderListTest : public uitest::WindowTest {
protected:
    // The base set-up comes first because program and window are used right after it. A skip
    // inside it just returns from the base method, so IsSkipped() has to stop this one too before
    // it touches either of them.
    void SetUp() override
    {
        WindowTest::SetUp();
        if (IsSkipped())
            return;
        // Recorder 22 has no registration, trailer or type, which gives the grid NULL cells, and
        // it owns one delivery and two samples, so a delete has something to leave behind.
        // Recorder 11 has a value in each grid column and no dependent rows.
        program->db.exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, REJESTRACJA, NR_NACZEPY, TYP_REJ) "
                           "values (11, 'Первый', 'AB 1', 'N-1', 'Kriotrak-R')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (22, 'Второй')"),
            QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (1, 22, '2024-05-01 08:00:00')"),
            QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1) values (22, '2024-05-01 08:00:00', -18.5)"),
            QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1) values (22, '2024-05-01 08:05:00', -18.4)"),
        });
        button("recorderListButton")->click();
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // list() without checking it first.
        ASSERT_NE(list(), nullptr);
    }
    QAbstractButton *button(const char *name) const { return uitest::child<QAbstractButton>(*window, name); }
    QMdiArea *mdi() const { return window->findChild<QMdiArea *>(); }
    QScrollArea *tileArea() const { return uitest::child<QScrollArea>(*window, "tileArea"); }
    // Gives null both when no sub-window is active and when the active one holds another kind of
    // widget. Call it afresh after anything that may replace the list.
    RecorderList *list() const
    {
        QMdiSubWindow *child = mdi()->activeSubWindow();
        return child ? qobject_cast<RecorderList *>(child->widget()) : nullptr;
    }
    QString cell(int row, int column) const
    {
        return grid(*list())->model()->index(row, column).data().toString();
    }
    // -1 stands for no selection. A row counts when all its columns are selected, which is what
    // selectRow() does.
    int selectedRow() const
    {
        const QModelIndexList rows = grid(*list())->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    int rows() const { return grid(*list())->model()->rowCount(); }
    // Counts the rows the query returns, so callers pass "select *" and not "select count(*)",
    // which would return one row whatever the table holds.
    int count(const char *sql) const { return program->db.countRows(QString::fromLatin1(sql)); }
};

TEST_P(RecorderListTest, OpensOverTheTileAreaWithItsColumnsAndTheContextButtons)
{
    EXPECT_FALSE(tileArea()->isVisible());
    QMdiSubWindow *child = mdi()->activeSubWindow();
    EXPECT_TRUE(child->isMaximized());
    EXPECT_TRUE(child->windowFlags() & Qt::FramelessWindowHint);

    const QTableView *view = grid(*list());
    const QHeaderView *header = view->horizontalHeader();
    const struct {
        const char *title;
        int width;  // at least; -1: the toolkit's default
    } columns[] = {{"Номер регистратора", 115}, {"Название регистратора", 349}, {"Номер регистрационный", -1},
                   {"Номер прицепа", 221},      {"Тип регистратора", 223}};
    ASSERT_EQ(view->model()->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(view->model()->headerData(c, Qt::Horizontal).toString(), QString::fromUtf8(columns[c].title));
        // The widths are lower bounds: a section may be wider than listed. For -1 the bound
        // becomes the header's own default section size.
        EXPECT_GE(header->sectionSize(c), columns[c].width > 0 ? columns[c].width : header->defaultSectionSize());
    }
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("11"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("Первый"));
    EXPECT_EQ(cell(0, 4), QStringLiteral("Kriotrak-R"));
    EXPECT_EQ(cell(1, 2), QString());  // NULL
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(view->editTriggers(), QAbstractItemView::NoEditTriggers);

    for (const char *name : {"editRecorderButton", "deleteRecorderButton", "recorderDeliveriesButton"})
        EXPECT_TRUE(button(name)->isVisible()) << name;
    EXPECT_TRUE(button("editRecorderButton")->isEnabled());
    EXPECT_TRUE(button("deleteRecorderButton")->isEnabled());
    EXPECT_TRUE(button("recorderDeliveriesButton")->isEnabled());
}

TEST_P(RecorderListTest, DeleteAsksAndKeepsTheRecordersDeliveriesAndSamples)
{
    // "No" has to come first, because "yes" removes the row that both passes select. Pass one
    // expects 2 rows with row 1 still selected, pass two 1 row with row 0 selected.
    for (const bool yes : {false, true}) {
        grid(*list())->selectRow(1);
        // Cleared in each pass, so that the comparison with a one-element list proves that a
        // single click asks exactly one question.
        program->messages.asked.clear();
        program->messages.answer = yes;
        button("deleteRecorderButton")->click();
        EXPECT_EQ(program->messages.asked, QStringList{kQuestion});
        EXPECT_EQ(rows(), yes ? 1 : 2);
        EXPECT_EQ(count("select * from REJESTRATORY where NR_REJ = 22"), yes ? 0 : 1);
        EXPECT_EQ(selectedRow(), yes ? 0 : 1);  // reloaded only after a delete
    }
    EXPECT_EQ(cell(0, 0), QStringLiteral("11"));
    EXPECT_EQ(count("select * from DOSTAWY where NR_REJ = 22"), 1);
    EXPECT_EQ(count("select * from POZYCJE where ID_REJ = 22"), 2);

    // The last recorder: afterwards the list is empty and the buttons do nothing.
    button("deleteRecorderButton")->click();
    // messages.answer is still true from the second pass, so the click above deleted recorder 11
    // without further set-up.
    EXPECT_EQ(rows(), 0);
    program->messages.asked.clear();
    button("deleteRecorderButton")->click();
    button("editRecorderButton")->click();
    EXPECT_TRUE(program->messages.asked.isEmpty());
    EXPECT_TRUE(program->messages.shown.isEmpty());
}

TEST_P(RecorderListTest, EditSavesAndReloadsWithTheFirstRowSelected)
{
    grid(*list())->selectRow(1);
    // Has to be armed before the click: the click runs the modal dialog and comes back once it is
    // closed, so nothing placed after it could fill in the form.
    uitest::whenModal<RecorderDialog>([](RecorderDialog &d) {
        EXPECT_EQ(uitest::child<QLineEdit>(d, "numberEdit")->text(), QStringLiteral("22"));
        // The blanks around the name are deliberate: the grid is expected to show it trimmed after
        // saving.
        uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral(" Второй, новый "));
        uitest::button(d, "saveButton")->click();
    });
    button("editRecorderButton")->click();
    EXPECT_EQ(cell(1, 1), QStringLiteral("Второй, новый"));
    // Row 1 was selected before the click, so finding row 0 selected shows that the grid was
    // loaded again.
    EXPECT_EQ(selectedRow(), 0);

    // Cancelled: reloaded all the same.
    grid(*list())->selectRow(1);
    uitest::whenModal<RecorderDialog>([](RecorderDialog &d) { uitest::button(d, "cancelButton")->click(); });
    button("editRecorderButton")->click();
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(rows(), 2);
}

TEST_P(RecorderListTest, OpeningItAgainReplacesItAndClosingShowsTheTileArea)
{
    // Kept just to compare addresses. It must not be dereferenced after the next click, which may
    // destroy the list it points to.
    RecorderList *first = list();
    button("recorderListButton")->click();
    // The old sub-window may go away later, through the event loop, hence the wait until one is
    // left.
    EXPECT_TRUE(uitest::waitUntil([&] { return mdi()->subWindowList().size() == 1; }));
    EXPECT_NE(list(), first);
    EXPECT_FALSE(tileArea()->isVisible());
    // Closing the old list must not take the context buttons away from the new one.
    EXPECT_TRUE(button("editRecorderButton")->isVisible());

    closeButton(*list())->click();
    EXPECT_TRUE(uitest::waitUntil([&] { return mdi()->subWindowList().isEmpty(); }));
    EXPECT_TRUE(tileArea()->isVisible());
    for (const char *name : {"editRecorderButton", "deleteRecorderButton", "recorderDeliveriesButton"}) {
        EXPECT_FALSE(button(name)->isVisible()) << name;
        EXPECT_FALSE(button(name)->isEnabled()) << name;
    }
}

// TEST_P cases run once instantiated with parameters; without this line none of the tests above
// would be executed.
INSTANTIATE_ON_EACH_ENGINE(RecorderListTest);

} // namespace
