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
class TpasekPostepu;
class cWatek;
class QMdiArea;
class QMdiSubWindow;
class QScrollArea;
class QTimer;
class QToolButton;
class Tflistarejestratorow;

// "v" + major + "." + minor with at least two digits: 6.9 gives "v6.09".
QString VersionText(int major, int minor);

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // The create step: components, texts, pictures; the idle flag is set.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The in-memory copy of the settings, read by the show step.
    const ProgramSettings &settings() const { return m_settings; }

    // True while no read-out and no recorder set-up runs: the drive search starts only then.
    bool idle() const { return m_idle; }
    void setIdle(bool idle) { m_idle = idle; }
    // True while a drive search runs: the read-out and the set-up wait for its end.
    bool searchRunning() const { return m_searchRunning; }

    // Child windows of the multi-document area cover the tile area while open.
    void HideTileArea();
    void ShowTileArea();
    // Asks every child window, first to last, to close; those that destroy
    // themselves are destroyed after the current command.
    void CloseAllChildWindows();
    void ShowRecorderList();

    // The tiles of the connected recorders.
    RecorderTiles &tiles() const { return *m_tiles; }
    // The progress window of the imports, hidden between them.
    TpasekPostepu *pasekPostepu;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Commands.
    void ImageButton1Click();          // "Добавь регистратор"
    void ImageButton2Click();          // "Список регистраторов"
    void ImageButton3Click();          // "Настройка параметров": the recorder set-up
    void ImageButton4Click();          // "Считывание регистрации": the read-out
    void ImportFile1Click();           // "Импорт файла..."
    void ibEditClick();                // edit the recorder selected in the list
    void ibusunClick();                // delete it
    void Ustawieniaprogramu1Click();   // the settings command

    void FormShow();
    void Timer1Timer();
    void TimerwyszukiwanieTimer();
    void StartDriveSearch();
    void DriveSearchDone(cWatek *search);
    void setContextButtons(bool listActive);
    Tflistarejestratorow *activeRecorderList() const;

    ProgramSettings m_settings;
    bool m_idle = true;
    bool m_searchRunning = false;
    bool m_started = false;

    QTimer *Timer1;
    QTimer *Timerwyszukiwanie;
    QMdiArea *m_mdiArea;
    QScrollArea *ScrollBox1;
    QList<CommandButton *> m_commandButtons;  // ImageButton1 .. ImageButton7
    QToolButton *ibEdit;
    QToolButton *ibusun;
    QToolButton *ibDostawy;
    std::unique_ptr<RecorderTiles> m_tiles;
};
