#pragma once
// The registered recorders as a read-only table for the recorder list: number,
// name, registration, trailer and model, one row per recorder.
#include "db/recorders.h"

#include <QAbstractTableModel>
#include <QList>

class QTableView;

class RecorderTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecorderTableModel(QObject *parent = nullptr);

    void setRecorders(QList<RecorderRow> rows);
    // The recorder number of the row; 0 for a row that does not exist.
    int number(int row) const;

    // Shows the model in a grid with the columns' titles and widths.
    void attach(QTableView *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<RecorderRow> m_rows;
};
