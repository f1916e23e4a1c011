// The read-out of the main window, the file import command and the progress
// window, against a real database and a folder standing in for the recorder drive.
#include "searchingprogram.h"

#include "gatedsearch.h"

#include "db/recorders.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "import/import.h"
#include "support/recorderdrive.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"
#include "ui/progresswindow.h"
#include "ui/readoutdialog.h"
#include "ui/recorderdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

using testsupport::readFile;
using testsupport::RecorderDrive;
using testsupport::writeFile;

namespace {

// The progress window's parts, found by their object names.
QProgressBar *progressBar(const ProgressWindow &w) { return uitest::child<QProgressBar>(w, "progressBar"); }
QLabel *textLabel(const ProgressWindow &w) { return uitest::child<QLabel>(w, "textLabel"); }
QToolButton *cancelButton(const ProgressWindow &w) { return uitest::child<QToolButton>(w, "cancelButton"); }

using uitest::kConnectRecorder;

// Drives the main window through its own button and menu action, as a user would, and looks at the
// results in the database and the program folder.
class ReadOut : public SearchingProgram {
protected:
    void readOut() const { uitest::child<QAbstractButton>(*window, "readOutButton")->click(); }
    void importFile() const { uitest::child<QAction>(*window, "importFileAction")->trigger(); }
    int rows(const QString &sql) const { return program->db.countRows(sql); }
    // Where the read-out leaves its copy of the recorder's image; the tests compare it byte for
    // byte or check that it isn't there.
    QString dump() const { return QDir(program->folder.path()).absoluteFilePath(QStringLiteral("dump0.bin")); }
};

TEST_P(ReadOut, ImportsTheRecorderOnceShowsOKAndSetsTheIdleFlagAgain)
{
    const QByteArray image = RecorderDrive::simulated(5151);
    RecorderDrive drive(image);

    // Each flag starts with the value that fails the checks below, so a dialog that didn't open
    // can't pass unnoticed.
    bool idleDuring = true, searchDuring = true, scheduledDuring = false;
    uitest::whenModal<RecorderDialog>([&](RecorderDialog &d) {
        // Searches fall due while the import waits for the user: none starts.
        searchDuring = uitest::waitUntil([&] { return search().searchRunning(); }, 400);
        idleDuring = search().idle();
        scheduledDuring = search().scheduled();
        // Saving registers the recorder, and the import that was waiting for the dialog goes on.
        uitest::button(d, "saveButton")->click();
    });
    readOut();

    EXPECT_EQ(program->messages.shown, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(idleDuring);
    EXPECT_FALSE(searchDuring);
    EXPECT_TRUE(scheduledDuring);
    EXPECT_TRUE(search().idle());
    EXPECT_EQ(readFile(dump()), image);
    const QString samples = QStringLiteral("select * from POZYCJE where ID_REJ = 5151");
    const int stored = rows(samples);
    // A lower bound, as the exact number depends on the simulated image; the count itself is kept
    // for comparison with the second read-out.
    EXPECT_GT(stored, 500);
    EXPECT_GT(rows(QStringLiteral("select * from DOSTAWY where NR_REJ = 5151")), 0);
    EXPECT_EQ(rows(QStringLiteral("select * from REJESTRATORY where NR_REJ = 5151 and TYP_REJ = 'Kriotrak-R'")), 1);
    // The progress window went to the end of the records and is hidden again.
    EXPECT_FALSE(window->progressWindow()->isVisible());
    // Maximum and value are both the image's size less 4096, so the bar stands exactly at its end.
    EXPECT_EQ(progressBar(*window->progressWindow())->maximum(), image.size() - 4096);
    EXPECT_EQ(progressBar(*window->progressWindow())->value(), image.size() - 4096);

    // A second read-out finds everything stored: no dialog, nothing added.
    readOut();
    // The list isn't cleared in between, so the second "OK" stands behind the first. The recorder
    // is registered by now, so no handler for its dialog is set up.
    EXPECT_EQ(program->messages.shown, (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
    EXPECT_EQ(rows(samples), stored);
    EXPECT_TRUE(search().idle());
}

TEST_P(ReadOut, WithoutARecorderTheUserIsToldToConnectItAndTheSearchGoesOn)
{
    readOut();
    EXPECT_EQ(program->messages.shown, QStringList{kConnectRecorder});
    EXPECT_TRUE(search().idle());
    // The search has to go on by itself after the message, so one more is waited for, not just the
    // idle flag.
    EXPECT_TRUE(searchesEnded(1));

    // A recorder drive without an image: "OK" and nothing imported.
    RecorderDrive drive;
    readOut();
    EXPECT_EQ(program->messages.shown, (QStringList{kConnectRecorder, QStringLiteral("OK")}));
    // Without an image on the drive no copy may be left behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(dump()));
}

TEST_P(ReadOut, AFailedCopyShowsTheFileSystemsTextImportsNothingAndKeepsTheLastCopy)
{
    RecorderDrive drive;
    // A directory under the name of the image file: it is found, but opening it to read fails,
    // which brings out the file system's own error text.
    QDir(drive.root.path()).mkdir(QStringLiteral("data0000.bin"));  // there, but no file to read
    const QByteArray last = RecorderDrive::simulated(6161);
    writeFile(dump(), last);

    readOut();
    // Both messages are indexed below, so the test has to stop if there are fewer.
    ASSERT_EQ(program->messages.shown.size(), 2) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(program->messages.shown[0].contains(QStringLiteral("data0000.bin"))) << program->messages.shown[0].toStdString();
    EXPECT_TRUE(program->messages.shown[0].contains(QStringLiteral("directory"))) << program->messages.shown[0].toStdString();
    EXPECT_EQ(program->messages.shown[1], kConnectRecorder);  // the drive-found flag stayed false
    EXPECT_TRUE(search().idle());
    // The earlier copy has to survive unchanged, so a failed copy must not write over it before
    // the new one is complete.
    EXPECT_EQ(readFile(dump()), last);
    EXPECT_EQ(rows(QStringLiteral("select * from POZYCJE")), 0);
    // The trailing star also catches a partly written file with a suffix added to the name; the
    // one entry expected is the old copy.
    EXPECT_EQ(QDir(program->folder.path()).entryList({QStringLiteral("dump0.bin*")}, QDir::Files),
              QStringList{QStringLiteral("dump0.bin")});
}

TEST_P(ReadOut, TheFileImportCommandImportsTheChosenFileTheSameWay)
{
    QTemporaryDir mail;
    const QString file = mail.filePath(QStringLiteral("from the driver.bin"));
    writeFile(file, RecorderDrive::simulated(7171));
    uitest::whenModal<QFileDialog>([&](QFileDialog &d) {
        uitest::selectFileIn(d, file);
        // QFileDialog declares accept() as protected, while it is public in QDialog. The call
        // through the base class compiles and, being virtual, still runs the file dialog's own
        // version.
        static_cast<QDialog &>(d).accept();
    });
    bool idleDuring = true;
    // The second handler is set up before the command as well, since the recorder's dialog opens
    // during the same call, after the file has been chosen.
    uitest::whenModal<RecorderDialog>([&](RecorderDialog &d) {
        idleDuring = search().idle();
        uitest::button(d, "saveButton")->click();
    });
    importFile();

    EXPECT_EQ(program->messages.shown, QStringList{QStringLiteral("OK")});
    EXPECT_GT(rows(QStringLiteral("select * from POZYCJE where ID_REJ = 7171")), 500);
    EXPECT_FALSE(idleDuring);
    EXPECT_TRUE(search().idle());

    // A cancelled choice does nothing.
    uitest::whenModal<QFileDialog>([](QFileDialog &d) { d.reject(); });
    importFile();
    // Still the single "OK" of the import above: the cancelled choice added no message.
    EXPECT_EQ(program->messages.shown, QStringList{QStringLiteral("OK")});
}

TEST_P(ReadOut, CancellingEndsTheImportAfterTheCurrentRecordAndTheNextImportCompletesIt)
{
    SimulatorOptions o;
    o.serial = 8181;
    o.days = 365;  // a full record area: long enough to be cancelled
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("full.bin"));
    writeFile(file, simulateImage(o));
    RecorderRow row;
    row.number = 8181;
    row.name = QStringLiteral("Полный");
    // The recorder is registered beforehand, so the import doesn't stop to ask for it and the
    // cancel button is the one thing the user touches.
    ASSERT_TRUE(insertRecorder(dataModule(), row));

    ProgressWindow &progress = *window->progressWindow();
    bool shown = false;
    QTimer::singleShot(0, [&] {  // runs once the progress window lets events through
        shown = progress.isVisible();
        cancelButton(progress)->click();
    });
    // Called directly rather than through the menu, because the summary it returns is what the
    // test compares.
    const ImportSummary first = importWithProgress(dataModule(), file, progress);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(first.cancelled);
    EXPECT_FALSE(progress.isVisible());
    const ImportSummary second = importWithProgress(dataModule(), file, progress);
    // The click on the cancel button belongs to the first import; its request must not carry over
    // and end the second one.
    EXPECT_FALSE(second.cancelled);
    // What the first run stored is exactly what the second one skips, so the cancelled import kept
    // its finished records and none is stored twice. For example, 1000 stored before the cancel
    // means 1000 skipped afterwards.
    EXPECT_EQ(second.samplesSkipped, first.samplesStored);
    EXPECT_GT(second.samplesStored, 0);
}

INSTANTIATE_ON_EACH_ENGINE(ReadOut);

TEST(ReadOutDialog, WaitsForASearchUnderWayThenCopies)
{
    QTemporaryDir folder;
    // Set before the dialog runs, since the copy goes into the program folder.
    setProgramFolder(folder.path());
    RecorderDrive drive(RecorderDrive::simulated(9191));
    uitest::GatedSearch gated;
    // The search has to be under way and held before the dialog opens, or there would be nothing
    // to wait for.
    ASSERT_TRUE(gated.startAndHold());
    const DriveSearch::Pause pause(gated.search);  // as the read-out command: no search after this one

    bool visibleWhileSearching = false, copiedWhileSearching = true;
    uitest::whenModal<ReadOutDialog>([&](ReadOutDialog &d) {
        // Lets the dialog get on with its work while the search is still held; a copy made too
        // early would show in the check below.
        uitest::processEvents();
        visibleWhileSearching = d.isVisible() && d.size() == QSize(285, 155) &&
                                d.windowTitle() == QStringLiteral("Считывание данных...");
        copiedWhileSearching = QFile::exists(QDir(folder.path()).filePath(QStringLiteral("dump0.bin")));
        // Releases the search at the end of the handler. Up to here the dialog can't finish, and
        // without this it would wait on.
        gated.pass();
    });
    const std::optional<QStringList> files = runReadOutDialog(&gated.search);
    EXPECT_TRUE(visibleWhileSearching);
    EXPECT_FALSE(copiedWhileSearching);
    // Holds if the optional has a value and the list in it is this one path.
    EXPECT_EQ(files, QStringList{QDir(folder.path()).absoluteFilePath(QStringLiteral("dump0.bin"))});
}

TEST(ProgressWindow, AStayOnTopToolWindowWithTheBarAndTheCancelButton)
{
    ProgressWindow w;
    EXPECT_EQ(w.size(), QSize(306, 86));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(w.windowType(), Qt::Tool);
    EXPECT_EQ(cancelButton(w)->text(), QStringLiteral("Аннулируй"));
    EXPECT_FALSE(w.isVisible());

    w.showProgress(50, 200, QStringLiteral("data"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(progressBar(w)->maximum(), 200);
    EXPECT_EQ(progressBar(w)->value(), 50);
    EXPECT_EQ(textLabel(w)->text(), QStringLiteral("data"));
    // Positions beyond int are scaled.
    w.showProgress(3'000'000'000LL, 6'000'000'000LL, QString());
    // Both numbers are above the largest int, 2147483647, so the bar can't take them as they are.
    // The ratio is checked instead, as 3 of 6 thousand million has to stay one half whatever the
    // scale.
    EXPECT_NEAR(double(progressBar(w)->value()) / progressBar(w)->maximum(), 0.5, 1e-6);

    EXPECT_FALSE(w.cancelRequested());
    cancelButton(w)->click();
    // The request stays set after the click until resetCancel() takes it back, so an import can
    // ask for it between two records.
    EXPECT_TRUE(w.cancelRequested());
    w.resetCancel();
    EXPECT_FALSE(w.cancelRequested());
}

} // namespace
