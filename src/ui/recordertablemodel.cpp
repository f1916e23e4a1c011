/*
 * Feeds the recorder grid from one table of columns, kColumns, that holds each column's title,
 * width and the function producing its text. attach(), data() and headerData() all index that
 * table by column, while setRecorders() swaps the rows as a whole.
 */
#include "ui/recordertablemodel.h"

#include <QHeaderView>
#include <QTableView>

#include <iterator>

namespace {

struct Column {
    const char *title;
    int width;  // initial width in pixels, at least the title's; -1: the toolkit's default
    QString (*text)(const RecorderRow &row);
};

// The order here is the order on screen; a column added here is counted, titled and sized without
// further changes.
const Column kColumns[] = {
    {"Номер регистратора", 115, [](const RecorderRow &r) { return QString::number(r.number); }},
    {"Название регистратора", 349, [](const RecorderRow &r) { return r.name; }},
    {"Номер регистрационный", -1, [](const RecorderRow &r) { return r.registration; }},
    {"Номер прицепа", 221, [](const RecorderRow &r) { return r.trailer; }},
    {"Тип регистратора", 223, [](const RecorderRow &r) { return r.model; }},
};
constexpr int kColumnCount = int(std::size(kColumns));

} // namespace

RecorderTableModel::RecorderTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void RecorderTableModel::setRecorders(QList<RecorderRow> rows)
{
    // Views drop their indexes and selection with the reset, so the new rows may differ freely in
    // number and order.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RecorderTableModel::number(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].number : 0;
}

void RecorderTableModel::attach(QTableView *view)
{
    view->setModel(this);
    QHeaderView *header = view->horizontalHeader();
    // The given widths, widened where the font needs more room for a title.
    for (int c = 0; c < kColumnCount; ++c) {
        const int width = kColumns[c].width > 0 ? kColumns[c].width : header->defaultSectionSize();
        const int title = header->fontMetrics().horizontalAdvance(QString::fromUtf8(kColumns[c].title)) + 16;
        // With a title 130 pixels wide the first column gets max(115, 130 + 16) = 146 pixels; with
        // one of 90 it keeps 115.
        header->resizeSection(c, qMax(width, title));
    }
}

int RecorderTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells have no rows below them.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecorderTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant RecorderTableModel::data(const QModelIndex &index, int role) const
{
    // The tooltip holds the whole text of a cell the grid cuts with "…".
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid())
        return {};
    return kColumns[index.column()].text(m_rows[index.row()]);
}

QVariant RecorderTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    return QString::fromUtf8(kColumns[section].title);
}
