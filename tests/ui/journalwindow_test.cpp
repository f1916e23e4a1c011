// The journal window from the main window's menu: the events newest first, the
// filter, an event's details, and the check against the originals pointing at
// a sample changed behind the program's back.
#include "uitest.h"

#include "db/datamodule.h"
#include "db/journal.h"
#include "db/recorders.h"
#include "import/import.h"
#include "import/registration.h"
#include "recorder/simulator.h"
#include "support/testsupport.h"
#include "ui/journalwindow.h"
#include "ui/mainwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

namespace {

using uitest::child;

// Builds a short history of known events and checks what the journal window shows of it. The test
// imports a simulated recorder image, registers a second recorder, then alters one stored sample
// by plain SQL, so that the check against the originals has exactly one difference to report. The
// helpers look the journal up afresh on each call, as the active MDI subwindow, and read its
// tables by object name. They therefore work only while the journal is open and in front, and
// closing it comes last.
class JournalWindowTest : public uitest::WindowTest {
protected:
    JournalWindow *journal() const
    {
        QMdiSubWindow *sub = window->findChild<QMdiArea *>()->activeSubWindow();
        // Null when no subwindow is active or the active one holds something else. table()
        // dereferences the result unchecked, so the test asserts it before reading cells.
        return sub ? qobject_cast<JournalWindow *>(sub->widget()) : nullptr;
    }
    QTableWidget *table(const char *name) const { return child<QTableWidget>(*journal(), name); }
    QString cell(const char *name, int row, int column) const
    {
        // A cell without an item, or outside the table, reads as an empty string.
        const QTableWidgetItem *item = table(name)->item(row, column);
        return item ? item->text() : QString();
    }
};

TEST_P(JournalWindowTest, ListsEventsChecksAndPointsAtAChangedSample)
{
    DataModule &dm = dataModule();
    SimulatorOptions options;
    options.serial = 4711;
    options.days = 1;
    const QString image = program->folder.path() + QStringLiteral("/dump0.bin");
    testsupport::writeFile(image, simulateImage(options));
    ImportCallbacks callbacks;
    // The recorder is not registered yet, so the import registers it from the image's header. This
    // adds a registration event older than the import's own.
    callbacks.registerRecorder = [&dm](int serial, const HeaderBlock &header) {
        return registerFromHeader(dm, serial, header);
    };
    importImage(dm, image, callbacks);
    RecorderRow other;
    other.number = 12;
    other.name = QStringLiteral("Второй");
    // Inserted after the import, so its event becomes row 0.
    ASSERT_TRUE(insertRecorder(dm, other));
    // Plain SQL goes around the program's own functions and leaves no event, so the journal still
    // has four rows.
    program->db.exec({QStringLiteral("update POZYCJE set P1 = 99.9 where ID_REJ = 4711 and DATA = '2024-01-08 08:00:00'")});

    child<QAction>(*window, "eventJournalAction")->trigger();
    ASSERT_NE(journal(), nullptr);
    EXPECT_EQ(journal()->windowTitle(), QStringLiteral("Журнал событий"));
    EXPECT_FALSE(child<QScrollArea>(*window, "tileArea")->isVisible());

    // Newest first: the second registration, the import, the first registration,
    // the upgrade that made the test's database.
    ASSERT_EQ(table("eventTable")->rowCount(), 4);
    EXPECT_EQ(cell("eventTable", 3, 1), QStringLiteral("Схема базы обновлена"));
    EXPECT_EQ(cell("eventTable", 0, 1), QStringLiteral("Регистратор зарегистрирован"));
    EXPECT_EQ(cell("eventTable", 0, 2), QStringLiteral("12"));
    EXPECT_EQ(cell("eventTable", 1, 1), QStringLiteral("Импорт"));
    EXPECT_EQ(cell("eventTable", 1, 3), workstationHost());
    EXPECT_EQ(cell("eventTable", 1, 4), systemUser());
    // The details view follows the selected row; row 1 is the import.
    table("eventTable")->selectRow(1);
    const QString details = child<QPlainTextEdit>(*journal(), "detailsView")->toPlainText();
    EXPECT_TRUE(details.contains(QStringLiteral("SHA-256 "))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("SAMPLES_ADDED="))) << details.toStdString();

    auto *recorders = child<QComboBox>(*journal(), "recorderBox");
    // Looks the recorder up by the entry's data, not its visible text.
    recorders->setCurrentIndex(recorders->findData(4711));
    // The registration and the import of 4711 stay; the registration of 12 and the schema upgrade
    // drop out.
    EXPECT_EQ(table("eventTable")->rowCount(), 2);
    // A period before every event shows none.
    journal()->setFilter(4711, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC),
                         QDateTime(QDate(2001, 1, 2), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(table("eventTable")->rowCount(), 0);
    // Null times mean no period limit, which also unticks the period box.
    journal()->setFilter(4711, QDateTime(), QDateTime());
    EXPECT_FALSE(child<QCheckBox>(*journal(), "periodCheck")->isChecked());

    child<QPushButton>(*journal(), "verifyButton")->click();
    // Stops the test unless there is exactly one row, as the cells of row 0 are read next.
    ASSERT_EQ(table("findingTable")->rowCount(), 1);
    EXPECT_EQ(cell("findingTable", 0, 0), QStringLiteral("измерение"));
    EXPECT_EQ(cell("findingTable", 0, 1), QStringLiteral("4711"));
    EXPECT_EQ(cell("findingTable", 0, 2), QStringLiteral("08.01.2024 08:00:00"));
    EXPECT_EQ(cell("findingTable", 0, 3), QStringLiteral("отличается от оригинала"));
    // The stored 99.9 is shown with two decimals, as 99.90.
    EXPECT_TRUE(cell("findingTable", 0, 5).contains(QStringLiteral("99.90"))) << cell("findingTable", 0, 5).toStdString();
    const auto *progress = child<QProgressBar>(*journal(), "verifyProgress");
    // The bar must end full, wherever its maximum lies.
    EXPECT_EQ(progress->value(), progress->maximum());
    EXPECT_TRUE(child<QLabel>(*journal(), "verifySummary")->text().contains(QStringLiteral("Не подтверждено: 1")));

    child<QAbstractButton>(*journal(), "closeButton")->click();
    // Lets pending events run, so that the closing is complete before the tiles are expected back.
    uitest::processEvents();
    EXPECT_TRUE(child<QScrollArea>(*window, "tileArea")->isVisible());
}

INSTANTIATE_ON_EACH_ENGINE(JournalWindowTest);

} // namespace
