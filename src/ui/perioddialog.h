#pragma once
// The period selection: one recorder and a span from a date and time to a date
// and time, for the chart or the printout of the recorder's samples over it. The
// dialog stays open after each request.
#include <QDateTime>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QTimeEdit;
class QToolButton;

// The period selection's fields, which other windows that choose a recorder
// and a period share: the recorders by name ("name   number", the number as the
// item's data), and a date field with its time field.
QComboBox *makeRecorderBox(QWidget *parent);
void makeMomentFields(QWidget *parent, const QDateTime &moment, QDateEdit *&date, QTimeEdit *&time);

// The line the closed recorder box shows: "name   number", the name cut with "…"
// where the whole line does not fit, so that the number stays in view.
QString shownRecorderLine(const QComboBox &box);

class PeriodDialog : public QDialog {
    Q_OBJECT
public:
    // Lists the recorders by name; a recorder number above 0 is preselected.
    explicit PeriodDialog(int recorder, QWidget *parent = nullptr);

    // The recorder picked, or 0 when none is.
    int selectedRecorder() const;
    QDateTime periodStart() const;
    QDateTime periodEnd() const;

signals:
    void chartRequested(int recorder, const QDateTime &from, const QDateTime &to);
    void printRequested(int recorder, const QDateTime &from, const QDateTime &to);

private:
    // The checks of both requests, in order: a recorder is picked, the start is
    // not later than the end. False after telling the user what is missing.
    bool checkRequest();

    QComboBox *m_recorderBox;
    QDateEdit *m_fromDateEdit;
    QTimeEdit *m_fromTimeEdit;
    QDateEdit *m_toDateEdit;
    QTimeEdit *m_toTimeEdit;
    QToolButton *m_chartButton;
    QToolButton *m_printButton;
    QToolButton *m_closeButton;
};
