/*
 * Turns a stored sample into the texts of its line: sampleLineTexts joins the time with a
 * probeText and a doorMark for each of four channels.
 */
#include "reports/sampletext.h"

#include "core/walltime.h"
#include "db/samples.h"

#include <cmath>

QString probeText(double value, int alarms, int probe, const QLocale &locale)
{
    if (std::isnan(value) || value < -100)
        return QStringLiteral(" ");
    // Probe 2 owns bits 4 and 5: alarms 32 shifted by 4 leaves 2, the low mark.
    const int bits = alarms >> (2 * probe);
    const QChar mark = (bits & 1) ? QLatin1Char('>') : (bits & 2) ? QLatin1Char('<') : QLatin1Char(' ');
    // Stored values have two decimals: round the hundredths to tenths in whole
    // numbers, so that -18.25 gives -18.3 as a person rounds it.
    const qint64 hundredths = std::llround(value * 100);
    const qint64 tenths = (std::llabs(hundredths) + 5) / 10;
    QString text;
    // -0.04 rounds to 0 tenths and reads as 0.0, without a minus.
    if (hundredths < 0 && tenths != 0)
        text += QLatin1Char('-');
    text += QString::number(tenths / 10) + locale.decimalPoint() + QString::number(tenths % 10);
    return text + mark;
}

QString doorMark(int door)
{
    // -1 has all bits set, so it must be caught before the bit tests or it would read X.
    if (door == -1)
        return QStringLiteral(" ");
    if (door & 1)
        return QStringLiteral("X");
    if (door & 8)
        return QStringLiteral("O");
    return QStringLiteral(".");
}

SampleLineTexts sampleLineTexts(const SampleReading &sample, const QLocale &locale)
{
    SampleLineTexts t;
    t.time = dateTimeText(sample.time, true, locale);
    for (int i = 0; i < 4; ++i) {
        t.probes[i] = probeText(sample.probe[size_t(i)], sample.alarms, i, locale);
        t.doors[i] = doorMark(sample.door[size_t(i)]);
    }
    return t;
}
