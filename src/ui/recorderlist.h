#pragma once
// The recorder list: every registered recorder in a grid, a child window of the
// main window's multi-document area. The main window's context buttons edit
// and delete the selected recorder while the list is active.
#include "db/fb.h"

#include <QWidget>

class QTableView;
class QToolButton;
class QueryModel;

class RecorderList : public QWidget {
    Q_OBJECT
public:
    explicit RecorderList(QWidget *parent = nullptr);

    // Closes and reopens the query "select * from rejestratory"; the first row is selected.
    void reload();
    // NR_REJ of the selected row; 0 when no row is selected.
    int selectedNumber() const;

    // Edits the selected recorder in the recorder dialog, then reloads.
    void editSelectedRecorder();
    // Deletes the selected recorder's registration after asking, then reloads;
    // its deliveries and samples stay.
    void deleteSelectedRecorder();

    QTableView *grid;
    QToolButton *SpeedButton4;  // closes the list

signals:
    // The list is closing: the main window shows its tile area again.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    fb::Query recorderQuery;
    QueryModel *m_model;
};
