#pragma once
// A small table of short texts that paints itself: a bold header row, a row per
// item with its first column on the left and the figures right-aligned, and lines
// of text under it (the last in a smaller font). Setting and painting it cost
// well under a millisecond: no rich-text layout, only the cells' widths measured
// once when they are set. Texts wider than the widget are cut with "…".
#include <QList>
#include <QStringList>
#include <QWidget>

#include <vector>

class SummaryTable : public QWidget {
    Q_OBJECT
public:
    explicit SummaryTable(QWidget *parent = nullptr);

    // The header's cells, the rows' cells (as many as the header's), the lines
    // under the table (an empty one is left out) and the last line, in small print.
    void setTable(const QStringList &header, const QList<QStringList> &rows, const QStringList &lines,
                  const QString &smallLine);

    const QStringList &header() const { return m_header; }
    const QList<QStringList> &rows() const { return m_rows; }
    const QStringList &lines() const { return m_lines; }
    const QString &smallLine() const { return m_smallLine; }
    // All of it as plain text: a row's cells joined by tabs, a line each row.
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QFont boldFont() const;
    QFont smallFont() const;
    void measure();

    QStringList m_header;
    QList<QStringList> m_rows;
    QStringList m_lines;
    QString m_smallLine;
    std::vector<int> m_columnLeft;  // each column's left edge, and the table's right one at the end
};
