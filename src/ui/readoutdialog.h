#pragma once
// The read-out dialog: a borderless picture with a progress bar that waits
// while a drive search runs, then copies the recorder's image into the program
// folder as "dump0.bin" and lists it in the data module's imageFiles.
#include <QDialog>

#include <functional>

class DriveSearch;
class QProgressBar;
class ProgressWindow;

class ReadOutDialog : public QDialog {
    Q_OBJECT
public:
    // search: the drive search whose running search the read-out waits for; none: no search runs.
    explicit ReadOutDialog(DriveSearch *search, QWidget *parent = nullptr);

    // True when the recorder drive was found and its image (if any) copied.
    bool driveFound() const { return m_driveFound; }

    QProgressBar *progressBar;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void reject() override {}  // no closing by Escape: the read-out ends it

private:
    void readOutAndClose();
    void readOut();

    DriveSearch *m_search;
    bool m_started = false;
    bool m_driveFound = false;
};

// Runs the read-out dialog modally; its drive-found flag.
bool runReadOutDialog(DriveSearch *search, QWidget *parent = nullptr);

// The read-out sequence: empties imageFiles, lets fill list the files (false: no
// recorder drive, and the user is told to connect the recorder), imports them
// in order with the progress window and shows "OK". Errors go to the caller;
// a cancelled import ends the sequence without "OK".
void runImportSequence(const std::function<bool()> &fill, ProgressWindow &progress);
