#pragma once
// The read-out dialog: a borderless picture with a progress bar that waits
// while a drive search runs, then copies the recorder's image into the program
// folder as "dump0.bin" and lists it in the data module's imageFiles.
#include <QDialog>

#include <functional>

class QProgressBar;
class QTimer;
class ProgressWindow;

class ReadOutDialog : public QDialog {
    Q_OBJECT
public:
    // searchRunning: true while a drive search runs; the read-out waits for its end.
    explicit ReadOutDialog(std::function<bool()> searchRunning, QWidget *parent = nullptr);

    // True when the recorder drive was found and its image (if any) copied.
    bool driveFound() const { return m_driveFound; }

    QProgressBar *ProgressBar1;
    QTimer *Timer1;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void reject() override {}  // no closing by Escape: the read-out ends it

private:
    void Timer1Timer();
    void readOut();

    std::function<bool()> m_searchRunning;
    bool m_driveFound = false;
};

// Runs the read-out dialog modally; its drive-found flag.
bool runReadOutDialog(const std::function<bool()> &searchRunning, QWidget *parent = nullptr);

// The read-out sequence: empties imageFiles, lets fill list the files (false: no
// recorder drive, "Подключите регистратор KRIOTRAK к порту USB"), imports them
// in order with the progress window and shows "OK". Errors go to the caller;
// a cancelled import ends the sequence without "OK".
void runImportSequence(const std::function<bool()> &fill, ProgressWindow &progress);
