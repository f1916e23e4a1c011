/*
 * Turns a delivery's summary into the excursion verdict, the sort order and the table figures.
 * Verdict and order work on exact seconds; rounding to minutes happens only for the texts.
 */
#include "recorder/excursions.h"

#include "recorder/presentation.h"

// Adding 59 before dividing rounds up: 1 and 60 seconds give 1 minute, 61 gives 2.
qint64 excursionMinutes(qint64 secs)
{
    return secs <= 0 ? 0 : (secs + 59) / 60;
}

qint64 outOfLimitsSecs(const SampleSummary &summary)
{
    qint64 secs = 0;
    for (const std::optional<ProbeSummary> &p : summary.probes)
        if (p)
            secs += p->highAlarmSecs + p->lowAlarmSecs;
    return secs;
}

qint64 doorOpenSecs(const SampleSummary &summary)
{
    qint64 secs = 0;
    for (const std::optional<DoorSummary> &d : summary.doors)
        if (d)
            secs += d->openSecs;
    return secs;
}

bool hasExcursion(const SampleSummary &summary, int doorMinutes)
{
    if (outOfLimitsSecs(summary) > 0)
        return true;
    // Each door is judged alone, not the sum, and the comparison is strict: with 30 minutes, 1800
    // seconds pass and 1801 count.
    for (const std::optional<DoorSummary> &d : summary.doors)
        if (d && d->openSecs > qint64(doorMinutes) * 60)
            return true;
    return false;
}

bool worseExcursion(const SampleSummary &a, const SampleSummary &b)
{
    const qint64 outA = outOfLimitsSecs(a), outB = outOfLimitsSecs(b);
    if (outA != outB)
        return outA > outB;
    return doorOpenSecs(a) > doorOpenSecs(b);
}

QStringList excursionFigureTexts(const SampleSummary &summary, bool plain, const QLocale &locale)
{
    QStringList texts;
    const auto reading = [&](double value) { return plain ? plainDecimalText(value, 2) : storedValueText(value, locale); };
    for (const std::optional<ProbeSummary> &p : summary.probes) {
        if (!p) {
            // Four empty texts keep the later columns in place.
            texts << QString() << QString() << QString() << QString();
            continue;
        }
        // Alarm minutes are shown even without readings, but the highest and lowest values then
        // have no meaning.
        const bool read = p->readings > 0;
        texts << QString::number(excursionMinutes(p->highAlarmSecs)) << QString::number(excursionMinutes(p->lowAlarmSecs))
              << (read ? reading(p->max) : QString()) << (read ? reading(p->min) : QString());
    }
    for (const std::optional<DoorSummary> &d : summary.doors)
        texts << (d ? QString::number(excursionMinutes(d->openSecs)) : QString());
    return texts;
}
