#pragma once
// The progress window of the import: a small tool window on top of the
// program's windows with a text line, a gauge and the button "Аннулируй",
// which asks the running import to end after its current record.
#include <QWidget>

class QLabel;
class QProgressBar;
class QToolButton;
class DataModule;
struct ImportSummary;

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    // Sets the gauge and the text, shows the window when hidden, brings it to
    // the front and lets the windows repaint.
    void showProgress(qint64 position, qint64 maximum, const QString &text);

    // "Аннулируй" was pressed since the last reset.
    bool cancelRequested() const { return m_cancelRequested; }
    void resetCancel() { m_cancelRequested = false; }

private:
    bool m_cancelRequested = false;
    QLabel *m_textLabel;
    QProgressBar *m_progressBar;
    QToolButton *m_cancelButton;
};

// Sets a bar that counts in int to a position of a 64-bit maximum.
void setBarPosition(QProgressBar *bar, qint64 position, qint64 maximum);

// Imports one image file with this window showing the progress: an unregistered
// recorder goes through the recorder dialog, "Аннулируй" ends the import early.
// The window is hidden at the end, also after an error.
ImportSummary importWithProgress(DataModule &dm, const QString &path, ProgressWindow &progress);
