// The recorder tiles: kept in step with the drive search, registered in place
// from the add button, laid out by the width of the main window.
#include "searchingprogram.h"

#include "db/recorders.h"
#include "db/datamodule.h"
#include "support/recorderdrive.h"
#include "ui/elidedlabel.h"
#include "ui/mainwindow.h"
#include "ui/recorderdialog.h"
#include "ui/perioddialog.h"
#include "ui/recordertile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using testsupport::RecorderDrive;

namespace {

// A tile's parts, found by their object names.
using uitest::child;
ElidedLabel *nameText(const RecorderTile &t) { return child<ElidedLabel>(t, "nameText"); }
QLabel *trailerText(const RecorderTile &t) { return child<QLabel>(t, "trailerText"); }
QLabel *serialText(const RecorderTile &t) { return child<QLabel>(t, "serialText"); }
QPushButton *registerButton(const RecorderTile &t) { return child<QPushButton>(t, "registerButton"); }
QToolButton *reviewButton(const RecorderTile &t) { return child<QToolButton>(t, "reviewButton"); }
QToolButton *deliveriesButton(const RecorderTile &t) { return child<QToolButton>(t, "deliveriesButton"); }

class Tiles : public SearchingProgram {
protected:
    const QList<RecorderTile *> &tiles() const { return window->tiles().tiles(); }
    bool tileCount(qsizetype n) const
    {
        return uitest::waitUntil([&] { return tiles().size() == n; });
    }
    // Stops the searches, so that the test alone adds and removes tiles.
    void stopSearching() const
    {
        search().stop();
        ASSERT_TRUE(uitest::waitUntil([&] { return !search().searchRunning(); }));
    }
};

TEST_P(Tiles, AnUnregisteredRecorderIsRegisteredInPlaceAndItsTileGoesWithTheDrive)
{
    RecorderDrive drive(RecorderDrive::simulated(4711));
    ASSERT_TRUE(tileCount(1));
    RecorderTile *tile = tiles().first();
    EXPECT_EQ(tile->geometry(), QRect(10, 10, 255, 170));
    EXPECT_TRUE(tile->isVisible());
    EXPECT_EQ(nameText(*tile)->text(), QStringLiteral("..."));
    EXPECT_EQ(trailerText(*tile)->text(), QStringLiteral("..."));
    EXPECT_EQ(serialText(*tile)->text(), QStringLiteral("4711"));
    EXPECT_EQ(tile->objectName(), QStringLiteral("recorderTile4711"));
    EXPECT_TRUE(registerButton(*tile)->isVisible());
    EXPECT_EQ(registerButton(*tile)->text(), QStringLiteral("Добавить регистратор"));
    EXPECT_FALSE(reviewButton(*tile)->isVisible());
    EXPECT_FALSE(deliveriesButton(*tile)->isVisible());

    // Cancelled: still unregistered.
    uitest::whenModal<RecorderDialog>([](RecorderDialog &d) { uitest::button(d, "cancelButton")->click(); });
    registerButton(*tile)->click();
    EXPECT_FALSE(tile->registered());
    EXPECT_TRUE(registerButton(*tile)->isVisible());

    // Saved with the texts the header proposes: the same tile turns registered.
    QString proposedName, numberShown;
    uitest::whenModal<RecorderDialog>([&](RecorderDialog &d) {
        proposedName = uitest::child<QLineEdit>(d, "nameEdit")->text().trimmed();
        numberShown = uitest::child<QLineEdit>(d, "numberEdit")->text();
        uitest::child<QLineEdit>(d, "trailerEdit")->setText(QStringLiteral("NP 0042"));
        uitest::button(d, "saveButton")->click();
    });
    registerButton(*tile)->click();
    EXPECT_EQ(numberShown, QStringLiteral("4711"));
    ASSERT_EQ(tiles().size(), 1);
    EXPECT_EQ(tiles().first(), tile);
    EXPECT_TRUE(tile->registered());
    EXPECT_FALSE(proposedName.isEmpty());
    EXPECT_EQ(nameText(*tile)->fullText(), proposedName);  // a long one cut with "…" on the tile
    EXPECT_EQ(trailerText(*tile)->text(), QStringLiteral("NP 0042"));
    EXPECT_FALSE(registerButton(*tile)->isVisible());
    EXPECT_TRUE(reviewButton(*tile)->isVisible());
    EXPECT_TRUE(deliveriesButton(*tile)->isVisible());
    EXPECT_EQ(reviewButton(*tile)->toolTip(), QStringLiteral("Обзор регистрации"));
    EXPECT_EQ(deliveriesButton(*tile)->toolTip(), QStringLiteral("Рейс"));

    // Renaming changes no tile; pulled out and connected again, it is read anew.
    RecorderRow row = *readRecorder(dataModule(), 4711);
    row.name = QStringLiteral("Новое имя");
    ASSERT_TRUE(updateRecorder(dataModule(), row));
    ASSERT_TRUE(searchesEnded(3));
    EXPECT_EQ(nameText(*tiles().first())->fullText(), proposedName);
    drive.pullOut();
    ASSERT_TRUE(tileCount(0));
    drive.plugIn();
    ASSERT_TRUE(tileCount(1));
    EXPECT_EQ(nameText(*tiles().first())->text(), QStringLiteral("Новое имя"));
    EXPECT_TRUE(program->messages.shown.isEmpty()) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
}

// A read-out that registers its recorder turns the recorder's tile registered at
// once, with the name given, so that it offers no second registration.
TEST_P(Tiles, AReadOutThatRegistersItsRecorderShowsTheTileRegistered)
{
    RecorderDrive drive(RecorderDrive::simulated(4712));
    ASSERT_TRUE(tileCount(1));
    RecorderTile *tile = tiles().first();
    ASSERT_FALSE(tile->registered());
    uitest::whenModal<RecorderDialog>([](RecorderDialog &d) {
        uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("Фура 4712"));
        uitest::button(d, "saveButton")->click();
    });
    uitest::button(*window, "readOutButton")->click();
    ASSERT_EQ(tiles().size(), 1);
    EXPECT_EQ(tiles().first(), tile);
    EXPECT_TRUE(tile->registered());
    EXPECT_EQ(nameText(*tile)->text(), QStringLiteral("Фура 4712"));
    EXPECT_FALSE(registerButton(*tile)->isVisible());
    EXPECT_TRUE(deliveriesButton(*tile)->isVisible());
}

// The drive goes while the tile's own dialog is open: the search takes the tile
// away behind the dialog, and saving or cancelling then touches nothing gone.
TEST_P(Tiles, ATileWhoseDriveGoesDuringItsDialogOutlivesTheDialog)
{
    for (const bool save : {true, false}) {
        SCOPED_TRACE(save ? "save" : "cancel");
        const int number = save ? 4713 : 4714;
        RecorderDrive drive(RecorderDrive::simulated(number));
        ASSERT_TRUE(tileCount(1));
        const QPointer<RecorderTile> tile = tiles().first();
        bool goneBehindTheDialog = false;
        uitest::whenModal<RecorderDialog>([&](RecorderDialog &d) {
            drive.pullOut();
            goneBehindTheDialog = tileCount(0) && searchesEnded(2);
            uitest::button(d, save ? "saveButton" : "cancelButton")->click();
        });
        registerButton(*tile)->click();
        EXPECT_TRUE(goneBehindTheDialog);
        EXPECT_TRUE(tiles().isEmpty());
        // Destroyed once its handler has returned, never shown again.
        ASSERT_TRUE(uitest::waitUntil([&] { return tile.isNull(); }));
        EXPECT_EQ(readRecorder(dataModule(), number).has_value(), save);

        // Back again: a new tile that knows the outcome.
        drive.plugIn();
        ASSERT_TRUE(tileCount(1));
        EXPECT_EQ(tiles().first()->registered(), save);
        drive.pullOut();
        ASSERT_TRUE(tileCount(0));
    }
    EXPECT_TRUE(program->messages.shown.isEmpty()) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
}

// The same for the period selection that a registered recorder's tile opens.
TEST_P(Tiles, ATileWhoseDriveGoesDuringItsPeriodSelectionOutlivesIt)
{
    RecorderRow row;
    row.number = 4715;
    row.name = QStringLiteral("Вольво");
    insertRecorder(dataModule(), row);
    RecorderDrive drive(RecorderDrive::simulated(4715));
    ASSERT_TRUE(tileCount(1));
    const QPointer<RecorderTile> tile = tiles().first();
    ASSERT_TRUE(tile->registered());
    bool goneBehindTheDialog = false;
    uitest::whenModal<PeriodDialog>([&](PeriodDialog &d) {
        drive.pullOut();
        goneBehindTheDialog = tileCount(0) && searchesEnded(2);
        uitest::button(d, "closeButton")->click();
    });
    reviewButton(*tile)->click();
    EXPECT_TRUE(goneBehindTheDialog);
    ASSERT_TRUE(uitest::waitUntil([&] { return tile.isNull(); }));
    EXPECT_TRUE(program->messages.shown.isEmpty()) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
}

TEST_P(Tiles, AreLaidOutInRowsByTheWindowsWidth)
{
    stopSearching();
    window->showNormal();
    window->resize(1353, 835);
    RecorderTiles &t = window->tiles();
    for (int n = 1; n <= 5; ++n)
        t.addRecorderTile(n, HeaderBlock());
    t.addRecorderTile(3, HeaderBlock());  // there already
    const auto positions = [&] {
        QList<QPoint> p;
        for (const RecorderTile *tile : tiles())
            p << tile->pos();
        return p;
    };
    EXPECT_EQ(positions(), (QList<QPoint>{{10, 10}, {285, 10}, {560, 10}, {835, 10}, {10, 200}}));

    // The rule asks the window's width: 285 + 2 * 255 + 40 = 835, so a third
    // tile fits in a row of a window 835 wide and not in one 834 wide.
    window->resize(835, 835);
    t.arrangeTiles();
    EXPECT_EQ(positions(), (QList<QPoint>{{10, 10}, {285, 10}, {560, 10}, {10, 200}, {285, 200}}));
    window->resize(834, 835);
    t.arrangeTiles();
    EXPECT_EQ(positions()[1], QPoint(285, 10));
    EXPECT_EQ(positions()[2], QPoint(10, 200));

    // Two remain: they move up.
    t.removeMissingTiles({2, 5});
    ASSERT_EQ(tiles().size(), 2);
    EXPECT_EQ(tiles()[0]->number(), 2);
    EXPECT_EQ(positions(), (QList<QPoint>{{10, 10}, {285, 10}}));

    // One recorder swapped for another between two searches: the new tile first.
    t.update({9}, {HeaderBlock()});
    ASSERT_EQ(tiles().size(), 1);
    EXPECT_EQ(tiles()[0]->number(), 9);
    EXPECT_EQ(positions(), (QList<QPoint>{{10, 10}}));
}

TEST_P(Tiles, ADatabaseErrorIsShownOnceAndTheSearchGoesOn)
{
    dataModule().database.close();
    RecorderDrive drive(RecorderDrive::simulated(4712));
    ASSERT_TRUE(searchesEnded(5));
    EXPECT_EQ(program->messages.shown.size(), 1) << program->messages.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(tiles().isEmpty());
    EXPECT_TRUE(search().scheduled() || search().searchRunning());

    dataModule().connectDatabase(program->db.connectionString());
    ASSERT_TRUE(tileCount(1));
    EXPECT_EQ(serialText(*tiles().first())->text(), QStringLiteral("4712"));
    EXPECT_EQ(program->messages.shown.size(), 1);
}

INSTANTIATE_ON_EACH_ENGINE(Tiles);

} // namespace
