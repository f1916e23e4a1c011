// The texts of a sample line: probe texts with their alarm marks, door marks.
#include "reports/sampletext.h"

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

TEST(DoorMark, NotFittedOpenClosedAndBitThree)
{
    const std::pair<int, const char *> cases[] = {{-1, " "}, {0, "."}, {1, "X"}, {8, "O"}, {9, "X"},
                                                  {2, "."},  {4, "."}, {3, "X"}, {24, "O"}};
    for (const auto &[door, mark] : cases)
        EXPECT_EQ(doorMark(door), QString::fromLatin1(mark)) << door;
}

} // namespace
