#pragma once
// The recorder list: every registered recorder in a grid, a child window of the
// main window's multi-document area. The main window's context buttons edit
// and delete the selected recorder while the list is active.
#include <QWidget>

class DataSource;
class QTableView;
class QToolButton;
class RecorderTableModel;

class RecorderList : public QWidget {
    Q_OBJECT
public:
    // source: where the list reads and deletes registrations.
    explicit RecorderList(DataSource &source, QWidget *parent = nullptr);

    // Reads the registered recorders again; the first row is selected.
    void reload();
    // The number of the selected recorder; 0 when no row is selected.
    int selectedNumber() const;

    // Edits the selected recorder in the recorder dialog, then reloads.
    void editSelectedRecorder();
    // Deletes the selected recorder's registration after asking, then reloads;
    // its deliveries and samples stay.
    void deleteSelectedRecorder();

signals:
    // The list is closing: the main window shows its tile area again.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    DataSource &m_source;
    RecorderTableModel *m_model;
    QTableView *m_grid;
    QToolButton *m_closeButton;
};
