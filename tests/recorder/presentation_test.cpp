// How stored samples are told: the reading predicates, value texts, probe texts
// with their alarm marks, door marks and labels, periods and title lines.
#include "recorder/presentation.h"

#include "core/walltime.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ProbeText, ValuesAndAlarmMarks)
{
    const QLocale c = QLocale::c();
    struct Case {
        double value;
        int alarms;
        int probe;
        const char *text;
    } const cases[] = {
        {-100.0, 0, 0, "-100.0 "},      // the lowest reading is printed
        {-100.01, 0, 0, " "},           // below it the probe has no reading
        {-300.0, 3, 2, " "},            // no reading: no mark either
        {std::numeric_limits<double>::quiet_NaN(), 0, 1, " "},
        {-18.25, 1, 0, "-18.3>"},       // halves away from zero; bit 0: high alarm
        {18.25, 2, 0, "18.3<"},         // bit 1: low alarm
        {5.0, 3, 0, "5.0>"},            // both bits: ">" wins
        {-0.04, 0, 0, "0.0 "},
        {-0.05, 0, 0, "-0.1 "},
        {5.05, 0, 0, "5.1 "},           // 5.05 is 5.0499999... as a double: rounded from its hundredths
        {0.15, 0, 0, "0.2 "},
        {2.675, 0, 0, "2.7 "},
        {-18.35, 0, 0, "-18.4 "},
        {21474836.47, 1, 0, "21474836.5>"},  // the largest value the engine keeps in a NUMERIC(9,2)
        {12.0, 0b0000'0100, 1, "12.0>"},  // probe 2: bits 2 and 3
        {12.0, 0b0000'1000, 1, "12.0<"},
        {12.0, 0b0001'0000, 2, "12.0>"},  // probe 3: bits 4 and 5
        {12.0, 0b0010'0000, 2, "12.0<"},
        {12.0, 0b0100'0000, 3, "12.0>"},  // probe 4: bits 6 and 7
        {12.0, 0b1000'0000, 3, "12.0<"},
        {12.0, 0b1111'1100, 0, "12.0 "},  // the other probes' bits do not count
        {12.0, 0b0000'0011, 3, "12.0 "},
    };
    for (const Case &c0 : cases)
        EXPECT_EQ(probeText(c0.value, c0.alarms, c0.probe, c), QString::fromLatin1(c0.text))
            << c0.value << " alarms " << c0.alarms << " probe " << c0.probe;
}

TEST(ProbeText, TakesTheLocalesDecimalSeparator)
{
    EXPECT_EQ(probeText(-18.25, 1, 0, QLocale(QLocale::Russian, QLocale::Russia)), QStringLiteral("-18,3>"));
    EXPECT_EQ(probeText(1234.5, 0, 0, QLocale(QLocale::German)), QStringLiteral("1234,5 "));  // no group separator
}

TEST(Readings, PrintedAndPlotted)
{
    constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        bool printed, plotted;
    } const cases[] = {
        {5.0, true, true}, {-99.99, true, true}, {-100.0, true, false}, {-100.01, false, false},
        {-300.0, false, false}, {kNull, false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isPrintedReading(c.value), c.printed) << c.value;
        EXPECT_EQ(isPlottedReading(c.value), c.plotted) << c.value;
    }
}

TEST(ValueText, StoredComputedAndPlain)
{
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(storedValueText(5.05, ru), QStringLiteral("5,1"));
    EXPECT_EQ(storedValueText(-18.25, ru), QStringLiteral("-18,3"));
    EXPECT_EQ(storedValueText(-0.04, ru), QStringLiteral("0,0"));
    // A computed value is rounded as it is: 5.049 is not first made 5.05.
    EXPECT_EQ(computedValueText(5.049, ru), QStringLiteral("5,0"));
    EXPECT_EQ(computedValueText(-2.25, ru), QStringLiteral("-2,3"));
    EXPECT_EQ(computedValueText(-0.04, ru), QStringLiteral("0,0"));
    EXPECT_EQ(plainDecimalText(-0.001, 2), QStringLiteral("0.00"));
    EXPECT_EQ(plainDecimalText(-100.0, 2), QStringLiteral("-100.00"));
    EXPECT_EQ(plainDecimalText(20.0, 2), QStringLiteral("20.00"));
    EXPECT_EQ(plainDecimalText(5.05, 2), QStringLiteral("5.05"));
}

TEST(Periods, AnOpenDeliveryRunsToNowAndTheChartsToADayAfterAStartAhead)
{
    const QDateTime start = wallTime(QDate(2024, 6, 1), QTime(8, 0));
    const QDateTime later = start.addSecs(7200);
    EXPECT_EQ(deliveryPeriodEnd(later, later.addDays(5)), later);
    EXPECT_EQ(deliveryPeriodEnd(QDateTime(), later), later);
    EXPECT_EQ(chartPeriodEnd(start, later, later.addDays(5)), later);
    EXPECT_EQ(chartPeriodEnd(start, QDateTime(), later), later);
    EXPECT_EQ(chartPeriodEnd(start, QDateTime(), start), start);
    EXPECT_EQ(chartPeriodEnd(start, QDateTime(), start.addSecs(-60)), start.addDays(1));
    EXPECT_EQ(deliveryPeriodEnd(QDateTime(), start.addSecs(-60)), start.addSecs(-60));  // the report's is empty
}

TEST(TitleLines, HeaderLinesAndLabels)
{
    EXPECT_EQ(headerLines(QStringLiteral("ООО Холод\r\nг. Тверь\r\n\r\n")),
              (QStringList{QStringLiteral("ООО Холод"), QStringLiteral("г. Тверь")}));
    EXPECT_EQ(headerLines(QStringLiteral("A\n\nB\r")), (QStringList{"A", "", "B"}));
    EXPECT_TRUE(headerLines(QString()).isEmpty());
    EXPECT_EQ(doorLabel(QStringLiteral("  "), 2), QStringLiteral("Д 3"));
    EXPECT_EQ(doorLabel(QStringLiteral(" Задняя "), 0), QStringLiteral("Задняя"));
    EXPECT_EQ(serialLine(1001), QStringLiteral("№ серийный: 1001"));
    EXPECT_EQ(nameLine(QStringLiteral("Тест")), QStringLiteral("Название:       Тест"));
    EXPECT_EQ(tripLine(tripLabel(), wallTime(QDate(2024, 6, 1), QTime(8, 0)), wallTime(QDate(2024, 6, 2), QTime()),
                       QLocale::c()),
              QStringLiteral("Рейс:    1 Jun 2024 08:00:00  -  2 Jun 2024"));
}

// A document's title names the recorder once (its number only when the name
// lacks it) with the trip's start date or the period's two dates.
TEST(DocumentTitle, NamesTheRecorderOnceWithItsDates)
{
    const QDateTime start = wallTime(QDate(2026, 11, 13), QTime(23, 10));
    const QDateTime end = wallTime(QDate(2026, 11, 20), QTime(6, 0));
    const struct {
        const char *name;
        const char *delivery;
    } cases[] = {
        {"Рефрижератор", "Рефрижератор 1001 — рейс 2026-11-13"},
        {"Рефрижератор № 1001", "Рефрижератор № 1001 — рейс 2026-11-13"},
        {"Фура 10010", "Фура 10010 1001 — рейс 2026-11-13"},  // another number
        {"  Две\tстроки\nимени ", "Две строки имени 1001 — рейс 2026-11-13"},
        {"", "Регистратор 1001 — рейс 2026-11-13"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deliveryDocumentTitle(QString::fromUtf8(c.name), 1001, start), QString::fromUtf8(c.delivery)) << c.name;
    EXPECT_EQ(periodDocumentTitle(QStringLiteral("Рефрижератор"), 1001, start, end),
              QStringLiteral("Рефрижератор 1001 — 2026-11-13 – 2026-11-20"));
}

TEST(DoorMark, NotFittedOpenClosedAndBitThree)
{
    const std::pair<int, const char *> cases[] = {{-1, " "}, {0, "."}, {1, "X"}, {8, "O"}, {9, "X"},
                                                  {2, "."},  {4, "."}, {3, "X"}, {24, "O"}};
    for (const auto &[door, mark] : cases)
        EXPECT_EQ(doorMark(door), QString::fromLatin1(mark)) << door;
}

} // namespace
