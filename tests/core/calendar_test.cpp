// Month pages, month names and the duration text of the calendars.
#include "core/calendar.h"

#include <gtest/gtest.h>

namespace {

struct PageCase {
    int year, month;
    std::vector<int> leading;   // days of the month before, in cell order
    int days;                   // the month's own days
    std::vector<int> trailing;  // days of the month after
};

TEST(MonthPage, CellsHoldTheDaysAroundTheMonth)
{
    const PageCase cases[] = {
        // day 1 a Monday: no leading days; February 2021 fills exactly four weeks
        {2021, 2, {}, 28, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
        // 31 days from a Sunday: the last six days of July lead, five of September trail
        {2021, 8, {26, 27, 28, 29, 30, 31}, 31, {1, 2, 3, 4, 5}},
        // January: the leading days are December's of the year before
        {2022, 1, {27, 28, 29, 30, 31}, 31, {1, 2, 3, 4, 5, 6}},
        // after a leap February
        {2024, 3, {26, 27, 28, 29}, 31, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const PageCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month);
        const auto cells = monthCells(c.year, c.month);
        const int lead = int(c.leading.size());
        ASSERT_EQ(lead + c.days + int(c.trailing.size()), 42);
        EXPECT_EQ(firstCellOfMonth(c.year, c.month), lead);
        for (int n = 0; n < 42; ++n) {
            SCOPED_TRACE(n);
            if (n < lead) {
                EXPECT_EQ(cells[n].day, c.leading[n]);
                EXPECT_FALSE(cells[n].inMonth);
            } else if (n < lead + c.days) {
                EXPECT_EQ(cells[n].day, n - lead + 1);
                EXPECT_TRUE(cells[n].inMonth);
            } else {
                EXPECT_EQ(cells[n].day, c.trailing[n - lead - c.days]);
                EXPECT_FALSE(cells[n].inMonth);
            }
        }
    }
}

TEST(MonthPage, NamesAndTheirCuts)
{
    const struct {
        int month, length;
        const char *name;
    } cases[] = {{1, 0, "Январь"},  {2, 0, "Февраль"}, {5, 0, "Май"},    {9, 0, "Сентябрь"}, {12, 0, "Декабрь"},
                 {3, 3, "Мар"},     {9, 100, "Сентябрь"}, {12, -1, "Декабрь"}, {0, 0, "(0)"},  {13, 0, "(13)"},
                 {-4, 0, "(-4)"},   {13, 2, "(1"}};
    for (const auto &c : cases)
        EXPECT_EQ(monthName(c.month, c.length), QString::fromUtf8(c.name)) << c.month << " " << c.length;
}

TEST(MonthPage, DurationTextIsHoursAndTwoDigitMinutes)
{
    const struct {
        qint64 minutes;
        const char *text;
    } cases[] = {{125, "2:05"}, {70 + 55, "2:05"}, {59, "0:59"}, {60, "1:00"}, {1, "0:01"},
                 {6000, "100:00"}, {0, ""}, {-3, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(durationText(c.minutes), QLatin1String(c.text)) << c.minutes;
}

} // namespace
