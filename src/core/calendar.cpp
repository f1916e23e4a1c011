/*
 * Fills a month page by QDate arithmetic: the weekday of day 1 fixes how many cells go to the
 * month before, and the day counts fill the rest.
 */
#include "core/calendar.h"

QString monthName(int month, int length)
{
    static const char16_t *const names[12] = {
        u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
        u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
    QString name = month >= 1 && month <= 12 ? QString::fromUtf16(names[month - 1])
                                             : QStringLiteral("(%1)").arg(month);
    return length > 0 ? name.left(length) : name;
}

int firstCellOfMonth(int year, int month)
{
    return QDate(year, month, 1).dayOfWeek() - 1; // Qt: 1 Monday .. 7 Sunday
}

std::array<CalendarCell, 42> monthCells(int year, int month)
{
    const QDate first(year, month, 1);
    const int lead = firstCellOfMonth(year, month);
    const int days = first.daysInMonth();
    const int previousDays = first.addMonths(-1).daysInMonth();
    std::array<CalendarCell, 42> cells;
    // March 2024 begins on a Friday, so lead is 4: cells 0..3 show 26..29, cell 4 shows 1 and cell
    // 35 shows 1 again, for April. With lead at most 6 and 31 days at most, the array has room for
    // every month.
    for (int n = 0; n < 42; ++n) {
        if (n < lead)
            cells[n] = {previousDays - lead + n + 1, false};
        else if (n < lead + days)
            cells[n] = {n - lead + 1, true};
        else
            cells[n] = {n - lead - days + 1, false};
    }
    return cells;
}

QString durationText(qint64 minutes)
{
    if (minutes <= 0)
        return {};
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}
