#pragma once
// The main window: the start-up (settings, connection, schema upgrade), the
// command buttons of the left panel, the main menu, the context buttons of the
// recorder list, the tile area of the connected recorders and the
// multi-document area of the child windows.
#include "db/settings.h"

#include <QDateTime>
#include <QMainWindow>

#include <memory>

class DataSource;
class DeliveryReport;
namespace chart {
struct ChartData;
}
class DriveSearch;
class ProgressWindow;
class QMdiArea;
class QScrollArea;
class QTimer;
class QToolButton;
class RecorderList;
class RecorderTiles;

class QFileDialog;

// The file dialog of the import of an image file: Qt's own dialog, the same
// under every desktop (and under none), in Russian through Qt's translations,
// wide enough for its name, size, type and date columns.
void prepareImageFileDialog(QFileDialog &dialog);

// "v" + major + "." + minor with at least two digits: 6.9 gives "v6.09".
QString versionText(int major, int minor);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The in-memory copy of the settings, read at start-up.
    const ProgramSettings &settings() const { return m_settings; }

    // The recorder drive search that keeps the tiles in step; it runs once the
    // start-up has succeeded.
    DriveSearch &driveSearch() const { return *m_driveSearch; }
    // The tiles of the connected recorders.
    RecorderTiles &tiles() const { return *m_tiles; }
    // The progress window of the imports, hidden between them.
    ProgressWindow *progressWindow() const { return m_progressWindow; }

    // Asks every child window, first to last, to close; those that destroy
    // themselves are destroyed after the current command.
    void closeAllChildWindows();

    // Opens the delivery browser over the tile area, for one recorder or, with -1,
    // for all recorders.
    void openDeliveryBrowser(int recorder);

    // The reports, shown in the modal preview; they return when it closes. The
    // report of one delivery (an open one runs to the current time), and the
    // report of every sample of a recorder from `from` to `to` (both included).
    void printDelivery(int id);
    void printPeriod(int recorder, const QDateTime &from, const QDateTime &to);
    // The text export of a delivery to a file the user chooses in a save dialog.
    void exportDeliveryText(int id);
    // The printout header dialog.
    void editPrintHeader();
    // The chart window, modal: of a delivery (an open one runs to the current
    // time), and of a recorder's samples from `from` to `to` (both included).
    void showDeliveryChart(int deliveryId);
    void showPeriodChart(int recorder, const QDateTime &from, const QDateTime &to);
    // The period selection, modal; a recorder number above 0 is preselected.
    void selectPeriod(int recorder);

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Handler = void (MainWindow::*)();

    // Commands.
    void addRecorder();
    void showRecorderList();  // closes the child windows, then opens the list
    void setUpRecorder();
    void readOutRecorder();
    void importFile();
    void editSelectedRecorder();    // of the recorder list
    void deleteSelectedRecorder();  // of the recorder list
    void showAllDeliveries();
    void showSelectedRecorderDeliveries();  // of the recorder list
    void showExcursions();  // closes the child windows, then opens the excursions window
    void selectPeriodOfAnyRecorder();
    void changeProgramSettings();
    void showEventJournal();  // closes the child windows, then opens the journal
    void backUpDatabase();
    void restoreDatabase();
    void closeProgram();
    void showWindowHelp();    // the guide at the page of the window in front
    void showHelpContents();

    void addCommandButtons(QWidget *panel);
    void addContextButtons(QWidget *panel);
    void addMenuCommands();
    // Runs the handler as a command on the control's signal; without one the control is disabled.
    template <typename Control, typename Signal>
    void bindCommand(Control *control, Signal signal, Handler handler);

    void connectAndStart();
    void hideTileArea();
    void showTileArea();
    void showContextButtons(bool listActive);
    RecorderList *activeRecorderList() const;
    // Hides the tile area and shows the window maximised in its place, as the
    // active child window.
    void showOverTileArea(QWidget *window);
    // The preview of the report; a delivery's (id above 0) offers its text export.
    void showReport(DeliveryReport &report, int deliveryId);
    void showChart(chart::ChartData &data);

    struct ContextButton {
        QToolButton *button;
        bool available;  // has a command: enabled while the list is active
    };

    ProgramSettings m_settings;
    // What the tiles, the recorder list and the browser read: the database.
    std::unique_ptr<DataSource> m_source;
    bool m_started = false;

    QTimer *m_maximiseTimer;
    DriveSearch *m_driveSearch;
    QMdiArea *m_mdiArea;
    QScrollArea *m_tileArea;
    QList<ContextButton> m_contextButtons;
    std::unique_ptr<RecorderTiles> m_tiles;
    ProgressWindow *m_progressWindow;
};
