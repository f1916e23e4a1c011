#pragma once
// The journal window "Журнал событий": the journal's events newest first,
// filtered by recorder and period, the details of the selected event, and the
// check of the stored rows against the recorders' original memory for the same
// recorder and period. A child window of the main window's multi-document area.
#include <QDateTime>
#include <QVector>
#include <QWidget>

#include "db/journal.h"

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QToolButton;
struct VerifyResult;

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget *parent = nullptr);

    // Lists the recorders and reads the events of the filter again.
    void reload();
    // Sets the filter: a recorder (0: all) and a period (invalid: none), then reloads.
    void setFilter(int recorder, const QDateTime &from, const QDateTime &to);
    // Checks the filter's recorder and period against the originals and lists
    // what the check found.
    void verify();

    // The Russian caption of an event kind, the kind itself when unknown.
    static QString eventCaption(const QString &kind);

signals:
    // The window is closing: the main window shows its tile area again.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    int selectedRecorder() const;
    QDateTime periodStart() const;  // invalid without a period
    QDateTime periodEnd() const;
    void showEvents();
    void showDetails();
    void showFindings(const VerifyResult &result);

    QComboBox *m_recorderBox;
    QCheckBox *m_periodCheck;
    QDateTimeEdit *m_fromEdit;
    QDateTimeEdit *m_toEdit;
    QTableWidget *m_eventTable;
    QPlainTextEdit *m_detailsView;
    QPushButton *m_verifyButton;
    QProgressBar *m_verifyProgress;
    QLabel *m_verifySummary;
    QTableWidget *m_findingTable;
    QToolButton *m_closeButton;
    QVector<JournalEntry> m_entries;
};
