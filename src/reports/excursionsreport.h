#pragma once
// The excursions table as the window shows it, the text export writes it and
// the printout prints it: one home for its headings, its row texts and its line
// of totals.
#include "db/deliverysummaries.h"

#include "reports/layout.h"

#include <QLocale>
#include <QStringList>

#include <memory>

// The headings: recorder, start, end, per probe 1..4 the minutes above and below
// its limits and the highest and lowest reading, the open minutes of doors 1..4.
QStringList excursionHeadings();
// A row's texts under those headings (dates and readings in the locale's form).
QStringList excursionRowTexts(const DeliverySummaryRow &row, const QLocale &locale = QLocale());
// "Проверено рейсов: N, с отклонениями: M (P %)".
QString excursionTotalsText(const ExcursionList &list, const QLocale &locale = QLocale());

// Writes the table to `path` as the delivery's text export does: tab-separated,
// Windows-1251, CR LF line ends, the headings first; the file is replaced only
// when complete. Throws Error when it cannot be written.
void exportExcursionsText(const ExcursionList &list, const QString &path);

// The printout: a title with the period, the table in landscape, the totals.
class ExcursionsReport : public report::RowSource {
public:
    ExcursionsReport(const ExcursionList &list, const QDateTime &from, const QDateTime &to);
    ~ExcursionsReport() override;

    const report::Layout &layout() const { return *m_layout; }
    report::Layout &layout() { return *m_layout; }
    QString title() const;

    int rowCount() const override { return int(m_rows.size()); }
    bool complete() const override { return true; }
    void rowTexts(int row, QVector<QString> &texts) const override;

private:
    QVector<QStringList> m_rows;
    QDateTime m_from, m_to;
    std::unique_ptr<report::Layout> m_layout;
};
