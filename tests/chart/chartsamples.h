/*
 * Builds chart samples and axis keys from minute numbers counted from one fixed start, so that
 * sample(3, ...) and at(3) name the same moment, and compares the series made from them, gaps
 * included.
 */
#pragma once
// Samples of the chart tests: a start, probe names and samples minute by minute.
#include "chart/chartdata.h"
#include "core/walltime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chartfixture {

constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
constexpr int kUnscaled = 32768;
const QDateTime kStart = wallTime(QDate(2024, 6, 1), QTime(8, 0));
const std::array<QString, 4> kNames = {QStringLiteral("Камера 1"), QStringLiteral("Камера 2"),
                                       QStringLiteral("Наружный"), QStringLiteral("Влажность")};

inline SampleReading sample(int minute, std::array<double, 4> probes, std::array<int, 4> types = {})
{
    SampleReading s;
    s.time = kStart.addSecs(60 * minute);
    s.probe = probes;
    s.probeType = types;
    return s;
}

inline double at(int minute)
{
    return chart::axisTime(kStart.addSecs(60 * minute));
}

// Values compared with NaN equal to NaN.
inline void expectValues(const QVector<double> &actual, const QVector<double> &expected, const char *what)
{
    // A different size ends this helper here, so the loop below cannot index past the shorter
    // list; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int i = 0; i < actual.size(); ++i) {
        // NaN is unequal to itself: EXPECT_EQ would fail at a gap that is right.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " point " << i;
        else
            EXPECT_EQ(actual[i], expected[i]) << what << " point " << i;
    }
}

} // namespace chartfixture
