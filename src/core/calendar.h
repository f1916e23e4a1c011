#pragma once
// Month calendars: the Russian month names, the 42 cells of a month page (six
// weeks, Monday first) and the text of a day's total duration. Shared by the
// browser's calendars and the command-line tool's calendar lines.
#include <QDate>
#include <QString>

#include <array>

// The month's Russian name ("Январь" .. "Декабрь"); any other number gives
// "(" + number + ")". A length above 0 cuts the name to that many characters.
QString monthName(int month, int length = 0);

// One of the 42 cells of a month page.
struct CalendarCell {
    int day = 0;          // the day number the cell shows
    bool inMonth = false; // false: a day of the month before or after
};

// Cells 1..42 (index 0..41) of month `month` of `year`: the leading days of the
// month before, the month's own days, then 1, 2, 3 ... of the month after.
std::array<CalendarCell, 42> monthCells(int year, int month);

// The index (0..41) of the cell showing day 1 of the month.
int firstCellOfMonth(int year, int month);

// A day's total duration of whole minutes as "%d:%2.2d" (hours without limit, two-
// digit minutes: 125 gives "2:05"); empty when there is none (0 or less).
QString durationText(qint64 minutes);
