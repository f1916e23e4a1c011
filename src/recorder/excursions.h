#pragma once
// Excursions: a delivery that went out of its limits. The limits are the
// recorder's own: a sample's alarm bits say whether a probe was above (high
// alarm) or below (low alarm) its limits, so the time out of limits is the
// summary's alarm time (recorder/summary.h). Doors count as an excursion when
// one was open longer than a threshold the user chooses. Free of SQL and widgets:
// the excursions window, its export and printout and the command-line tool
// share these rules.
#include "recorder/summary.h"

#include <QLocale>
#include <QStringList>

// The door threshold when the user sets none: a door open longer than this many
// minutes in one delivery counts as an excursion.
constexpr int kDefaultExcursionDoorMinutes = 30;

// Whole minutes of a duration, a started minute counted: an excursion of a few
// seconds never reads as 0 minutes.
qint64 excursionMinutes(qint64 secs);

// The seconds all probes spent above and below their limits together.
qint64 outOfLimitsSecs(const SampleSummary &summary);
// The seconds all doors stood open together.
qint64 doorOpenSecs(const SampleSummary &summary);

// True when a probe has time above or below its limits, or a door stood open
// longer than `doorMinutes` minutes. It reads only the probes' alarm times and
// the doors' open times, so kept summaries can be sifted by those alone.
bool hasExcursion(const SampleSummary &summary, int doorMinutes);

// The order of the excursions list: more time out of limits first, then more
// door-open time; false for equals (the caller orders those by start).
bool worseExcursion(const SampleSummary &a, const SampleSummary &b);

// The figure columns of one row: per probe 1..4 the minutes above and below its
// limits, the highest and the lowest reading; then the open minutes of doors
// 1..4. A probe without readings has empty highest and lowest readings, one
// without readings or alarm time empty minutes too; a door not fitted is empty.
// `plain`: readings with two decimals and a point, as the command-line tool
// writes them; otherwise as the table prints them ("5,1" in a Russian locale).
QStringList excursionFigureTexts(const SampleSummary &summary, bool plain, const QLocale &locale = QLocale());
