/*
 * Copies the result of a query into memory as text and serves it to table views. load fills the
 * rows in the order of the given columns, so a column index means the same in m_columns, in a row
 * and in the view. attach connects a grid and sets its widths; later loads reach the grid through
 * the model reset.
 */
#include "ui/querymodel.h"

#include "db/fb.h"

#include <QHeaderView>
#include <QTableView>

QueryModel::QueryModel(QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void QueryModel::load(fb::Query &query)
{
    // The rows gather in a local list, so an exception while reading leaves the shown rows as they
    // were.
    QList<QStringList> rows;
    query.close();
    query.open();
    for (; !query.eof(); query.next()) {
        QStringList row;
        for (const GridColumn &c : m_columns)
            row << query.field(c.field).toString();
        rows << row;
    }
    query.close();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QString QueryModel::text(int row, const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field == field && row >= 0 && row < m_rows.size())
            return m_rows[row][c];
    return QString();
}

void QueryModel::attach(QTableView *view)
{
    // The header has sections to size only once the model is set.
    view->setModel(this);
    QHeaderView *header = view->horizontalHeader();
    // The given widths, widened where the font needs more room for a title.
    for (int c = 0; c < m_columns.size(); ++c) {
        const int width = m_columns[c].width > 0 ? m_columns[c].width : header->defaultSectionSize();
        // A given width of 40 with a title 50 pixels wide ends up as 66.
        const int title = header->fontMetrics().horizontalAdvance(m_columns[c].title) + 16;
        header->resizeSection(c, qMax(width, title));
    }
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_rows[index.row()][index.column()];
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    return m_columns[section].title;
}
