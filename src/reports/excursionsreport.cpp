/*
 * Turns an ExcursionList into rows of text under 23 fixed headings, and these into either a
 * tab-separated file or a printed report. The headings and the row texts share one column order,
 * so a column added to one must be added to the other and to columnRects. ExcursionsReport
 * converts the rows once in its constructor, then hands itself to a report::Layout as the source
 * of those rows. The layout asks for them by index whenever a page is drawn or searched.
 */
#include "reports/excursionsreport.h"

#include "core/codepage1251.h"
#include "core/outputfile.h"
#include "core/plaintext.h"
#include "core/walltime.h"
#include "recorder/excursions.h"
#include "recorder/presentation.h"
#include "reports/fonts.h"

namespace {

// A4 landscape, margins of 15 mm: 267 mm of printable width.
constexpr double kWidth = 267.0;
constexpr double kRowHeight = 4.2;
constexpr double kRecorderWidth = 57.0;
constexpr double kTimeWidth = 25.0;
constexpr int kFigureColumns = 20;
// With the values above, (267 - 57 - 50) / 20 gives 8 mm a column. The 20 columns have to match
// the 16 probe headings and 4 door headings.
constexpr double kFigureWidth = (kWidth - kRecorderWidth - 2 * kTimeWidth) / kFigureColumns;

using report::sansFont;

// The left edges and widths of the columns, in the order of the headings.
QVector<QRectF> columnRects(double height)
{
    QVector<QRectF> rects;
    double x = 0;
    const auto add = [&](double width) {
        // The 0.6 mm left free on both sides keeps neighbouring texts apart: the first figure
        // column starts at 107 mm, so its box runs from 107.6 to 114.4.
        rects << QRectF(x + 0.6, 0, width - 1.2, height);
        x += width;
    };
    add(kRecorderWidth);
    add(kTimeWidth);
    add(kTimeWidth);
    for (int i = 0; i < kFigureColumns; ++i)
        add(kFigureWidth);
    return rects;
}

Qt::Alignment columnAlignment(int column)
{
    return (column < 3 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
}

} // namespace

QStringList excursionHeadings()
{
    QStringList headings{QStringLiteral("Регистратор"), QStringLiteral("Начало"), QStringLiteral("Конец")};
    for (int p = 1; p <= 4; ++p)
        headings << QStringLiteral("К%1 выше, мин").arg(p) << QStringLiteral("К%1 ниже, мин").arg(p)
                 << QStringLiteral("К%1 макс.").arg(p) << QStringLiteral("К%1 мин.").arg(p);
    for (int d = 0; d < 4; ++d)
        headings << defaultDoorLabel(d) + QStringLiteral(" откр., мин");
    return headings;
}

QStringList excursionRowTexts(const DeliverySummaryRow &row, const QLocale &locale)
{
    const DeliveryListing &d = row.delivery;
    const QString recorder = d.recorderName.isEmpty()
                                 ? QString::number(d.recorder)
                                 : oneLineText(d.recorderName) + QStringLiteral("   ") + QString::number(d.recorder);
    // A delivery without a valid end gets an empty text, not a missing one, so the figures stay
    // under their headings. excursionFigureTexts has to supply the other 20.
    return QStringList{recorder, dateTimeText(d.start, false, locale),
                       d.end.isValid() ? dateTimeText(d.end, false, locale) : QString()} +
           excursionFigureTexts(row.summary, false, locale);
}

QString excursionTotalsText(const ExcursionList &list, const QLocale &locale)
{
    // With nothing checked the share is 0, which avoids a division by zero; 2 rows out of 8
    // checked give 25.
    const double share = list.checked > 0 ? 100.0 * double(list.rows.size()) / list.checked : 0.0;
    return QStringLiteral("Проверено рейсов: %1, с отклонениями: %2 (%3 %)")
        .arg(list.checked)
        .arg(list.rows.size())
        .arg(computedValueText(share, locale));
}

void exportExcursionsText(const ExcursionList &list, const QString &path)
{
    OutputFile file(path);
    QByteArray bytes = toWindows1251(excursionHeadings().join(QLatin1Char('\t'))) + "\r\n";
    for (const DeliverySummaryRow &row : list.rows)
        bytes += toWindows1251(excursionRowTexts(row).join(QLatin1Char('\t'))) + "\r\n";
    file.writeAll(bytes);
    file.commit();
}

ExcursionsReport::ExcursionsReport(const ExcursionList &list, const QDateTime &from, const QDateTime &to)
    : m_from(from), m_to(to)
{
    // The rows must be in place before the layout is made, because its constructor already calls
    // rowCount() and complete() on this object.
    for (const DeliverySummaryRow &row : list.rows)
        m_rows << excursionRowTexts(row);

    using report::Band;
    using report::TextBox;
    Band title;
    title.height = 12;
    title.grows = true;
    title.frame = true;
    title.texts << TextBox{QRectF(2, 1, kWidth - 4, 10), this->title() + QLatin1Char('\n') + excursionTotalsText(list),
                           sansFont(11, true), Qt::AlignLeft | Qt::AlignTop, true};

    Band columns;
    columns.height = 8;
    columns.grows = true;
    columns.frame = true;
    columns.onlyWithRows = true;
    const QStringList headings = excursionHeadings();
    // Boxes of 7.6 mm in a band of 8 leave 0.4 mm below them, a gap that bandHeight keeps when a
    // wrapped heading makes the band grow.
    const QVector<QRectF> headingRects = columnRects(7.6);
    for (int c = 0; c < headings.size(); ++c)
        columns.texts << TextBox{headingRects[c], headings[c], sansFont(6.5, true),
                                 (c < 3 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, true};

    Band detail;
    detail.height = kRowHeight;
    const QVector<QRectF> rects = columnRects(kRowHeight);
    // These boxes do not grow, since the layout finds a row by multiplying its index by the fixed
    // row height; a text too wide is shrunk and cut instead.
    for (int c = 0; c < rects.size(); ++c)
        detail.texts << TextBox{rects[c], {}, sansFont(7, false), columnAlignment(c), false, true};
    detail.lines << QLineF(0, kRowHeight, kWidth, kRowHeight);

    report::PageSetup page;
    page.paper = QSizeF(297, 210);
    // The layout keeps a reference to this object, so the report has to outlive it. There are no
    // closing bands: the totals stand in the title.
    m_layout = std::make_unique<report::Layout>(page, QVector<Band>{title, columns}, detail, QVector<Band>{}, *this);
    m_layout->update();
}

ExcursionsReport::~ExcursionsReport() = default;

QString ExcursionsReport::title() const
{
    return QStringLiteral("Отклонения: рейсы с %1 по %2")
        .arg(dateTimeText(m_from, false, QLocale()), dateTimeText(m_to, false, QLocale()));
}

void ExcursionsReport::rowTexts(int row, QVector<QString> &texts) const
{
    // The vector arrives already sized to the detail boxes, so it is emptied before the row's
    // texts are appended.
    texts.clear();
    for (const QString &t : m_rows[row])
        texts << t;
}
