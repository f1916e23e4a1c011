#pragma once
// The excursions window ("Отклонения"): the deliveries of a period that went out
// of their limits or had a door open too long, of all recorders or of one, worst
// first, with a line of totals. A child window of the main window; it asks for a
// delivery's report preview and chart by signals, and exports and prints its
// table itself.
#include "db/deliverysummaries.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QSpinBox;
class QTableWidget;
class QTimeEdit;
class QToolButton;

class ExcursionsWindow : public QWidget {
    Q_OBJECT
public:
    // Opens on the last seven days (from the start of the day a week ago to the
    // end of today), all recorders; the table fills at the first refresh().
    explicit ExcursionsWindow(QWidget *parent = nullptr);

    // Reads the excursions of the chosen recorder and period again.
    void refresh();
    // The list shown.
    const ExcursionList &excursions() const { return m_list; }
    // The delivery of the selected row, 0 with none.
    int selectedDelivery() const;

    // Writes the table to a file as the text export does.
    void exportTo(const QString &path);

signals:
    // The window is closing: the main window shows its tile area again.
    void closing();
    // A row's delivery: its report preview (a double-click) and its chart.
    void reportRequested(int deliveryId);
    void chartRequested(int deliveryId);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillTable();
    void exportTable();
    void printTable();
    QDateTime periodStart() const;
    QDateTime periodEnd() const;

    ExcursionList m_list;
    QDateTime m_shownFrom, m_shownTo;

    QComboBox *m_recorderBox;
    QDateEdit *m_fromDate;
    QTimeEdit *m_fromTime;
    QDateEdit *m_toDate;
    QTimeEdit *m_toTime;
    QSpinBox *m_doorMinutes;
    QToolButton *m_showButton;
    QTableWidget *m_table;
    QLabel *m_totals;
    QToolButton *m_chartButton;
    QToolButton *m_exportButton;
    QToolButton *m_printButton;
    QToolButton *m_closeButton;
};
