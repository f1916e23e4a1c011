#pragma once
// The main window: the start-up sequence (settings, connection, schema upgrade),
// the seven command buttons, the main menu, the three context buttons of the
// recorder list, the tile area and the multi-document area of the child windows,
// and the timer of the recorder drive search.
#include "db/settings.h"

#include <QMainWindow>

#include <memory>

class CommandButton;
class RecorderTiles;
class ProgressWindow;
class DriveSearchThread;
class QMdiArea;
class QMdiSubWindow;
class QScrollArea;
class QTimer;
class QToolButton;
class RecorderList;

// "v" + major + "." + minor with at least two digits: 6.9 gives "v6.09".
QString versionText(int major, int minor);

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The create step: components, texts, pictures; the idle flag is set.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The in-memory copy of the settings, read by the show step.
    const ProgramSettings &settings() const { return m_settings; }

    // True while no read-out and no recorder set-up runs: the drive search starts only then.
    bool idle() const { return m_idle; }
    void setIdle(bool idle) { m_idle = idle; }
    // True while a drive search runs: the read-out and the set-up wait for its end.
    bool searchRunning() const { return m_searchRunning; }

    // Child windows of the multi-document area cover the tile area while open.
    void hideTileArea();
    void showTileArea();
    // Asks every child window, first to last, to close; those that destroy
    // themselves are destroyed after the current command.
    void closeAllChildWindows();
    void showRecorderList();

    // The tiles of the connected recorders.
    RecorderTiles &tiles() const { return *m_tiles; }
    // The progress window of the imports, hidden between them.
    ProgressWindow *progressWindow;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Commands.
    void addRecorder();          // "Добавь регистратор"
    void showRecorderListCommand();          // "Список регистраторов"
    void setUpRecorder();          // "Настройка параметров": the recorder set-up
    void readOutRecorder();          // "Считывание регистрации": the read-out
    void importFile();           // "Импорт файла..."
    void editSelectedRecorder();                // edit the recorder selected in the list
    void deleteSelectedRecorder();                // delete it
    void changeProgramSettings();   // the settings command

    void startUp();
    void Timer1Timer();
    void searchTimerTimeout();
    void startDriveSearch();
    void driveSearchDone(DriveSearchThread *search);
    void setContextButtons(bool listActive);
    RecorderList *activeRecorderList() const;

    ProgramSettings m_settings;
    bool m_idle = true;
    bool m_searchRunning = false;
    bool m_started = false;

    QTimer *Timer1;
    QTimer *searchTimer;
    QMdiArea *m_mdiArea;
    QScrollArea *tileArea;
    QList<CommandButton *> m_commandButtons;  // ImageButton1 .. ImageButton7
    QToolButton *editButton;
    QToolButton *deleteButton;
    QToolButton *deliveriesButton;
    std::unique_ptr<RecorderTiles> m_tiles;
};
