#pragma once
// A read-only table model over the rows of a query: the named columns of every
// row, read at once in the order the server returns them.
#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class QTableView;
namespace fb {
class Query;
}

struct GridColumn {
    QString field;   // column of the query
    QString title;   // run-time title
    int width = -1;  // initial width in pixels, at least the title's; -1: the toolkit's default
};

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QList<GridColumn> columns, QObject *parent = nullptr);

    // Opens the query, reads every row and closes it again.
    void load(fb::Query &query);
    // The column's value in the row as text ("" for NULL).
    QString text(int row, const QString &field) const;

    // Shows the model in a grid with the columns' titles and widths.
    void attach(QTableView *view);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<GridColumn> m_columns;
    QList<QStringList> m_rows;
};
