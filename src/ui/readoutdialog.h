#pragma once
// The read-out dialog: a borderless picture with a progress bar that waits
// while a drive search runs, then copies the recorder's image into the program
// folder as "dump0.bin"; the copy's path goes on to the import.
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class DriveSearch;
class QProgressBar;
class ProgressWindow;

class ReadOutDialog : public QDialog {
    Q_OBJECT
public:
    // search: the drive search whose running search the read-out waits for; none: no search runs.
    explicit ReadOutDialog(DriveSearch *search, QWidget *parent = nullptr);

    // The files copied (none: the drive held no image); nothing when no recorder
    // drive was found.
    const std::optional<QStringList> &copiedFiles() const { return m_files; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void reject() override {}  // no closing by Escape: the read-out ends it

private:
    void readOutAndClose();
    void readOut();

    DriveSearch *m_search;
    bool m_started = false;
    std::optional<QStringList> m_files;
    QProgressBar *m_progressBar;
};

// Runs the read-out dialog modally; the files it copied.
std::optional<QStringList> runReadOutDialog(DriveSearch *search, QWidget *parent = nullptr);

// The read-out sequence: takes the files to import from `files` (nothing: no
// recorder drive, and the user is told to connect the recorder), imports them in
// order with the progress window and shows "OK". Errors go to the caller; a
// cancelled import ends the sequence without "OK".
void runImportSequence(const std::function<std::optional<QStringList>()> &files, ProgressWindow &progress);
