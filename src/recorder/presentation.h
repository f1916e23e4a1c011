#pragma once
// How stored samples are told: the rules that the delivery report, the text
// export, the charts, the delivery card, the summary and the command-line tool
// share, so the same samples read the same everywhere. Free of SQL and widgets.
//
// A probe value is stored as NUMERIC(9,2), hundredths of a degree (or of the
// unscaled unit). -100 and below stand for a probe that is missing or broken:
// -100 itself is still printed in the table (the recorder's own floor), but it is
// no reading for the chart or the summary; below -100 nothing is printed.
#include "recorder/summary.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cmath>

// --- Readings ---------------------------------------------------------------

// A value the sample table and the text export print: -100 and above.
inline bool isPrintedReading(double value)
{
    return !std::isnan(value) && value >= -100.0;
}

// A value the charts draw and the summary counts: above -100.
inline bool isPlottedReading(double value)
{
    return !std::isnan(value) && value > -100.0;
}

// The stored hundredths of a value read from the database as a double.
inline qint64 storedHundredths(double value)
{
    return std::llround(value * 100);
}

// The text of a stored value with one decimal: its hundredths rounded to tenths
// half away from zero (5.05 reads "5,1", -18.25 "-18,3"), the locale's decimal
// separator and no group separator.
QString storedValueText(double value, const QLocale &locale = QLocale());
QString hundredthsText(qint64 hundredths, const QLocale &locale = QLocale());

// A computed value (a mean, a mean kinetic temperature) with one decimal,
// rounded half away from zero.
QString computedValueText(double value, const QLocale &locale = QLocale());

// A value with a fixed number of decimals and a point, as the command-line tool
// prints it; never "-0.00".
QString plainDecimalText(double value, int decimals);

// The alarm mark of probe `probe` (0..3) in `alarms`: bit 2*probe is the high
// alarm (">"), bit 2*probe+1 the low alarm ("<"), else a space; ">" wins when
// both are set.
QChar alarmMark(int alarms, int probe);

// The table's text of a probe: a single space when the value is not printed
// (below -100, or NULL); else the value's text followed by its alarm mark.
QString probeText(double value, int alarms, int probe, const QLocale &locale = QLocale());
QString probeTextOfHundredths(qint64 hundredths, int alarms, int probe, const QLocale &locale = QLocale());

// --- Doors ------------------------------------------------------------------

// The mark of a door contact: " " when the contact is not fitted (-1), "X" when
// bit 0 is set (open), "O" when bit 3 is set, "." otherwise.
QString doorMark(int door);

// "Д 1".."Д 4": a door's column heading, and its name where the recorder names none.
QString defaultDoorLabel(int door);
// The door's name: the recorder's stored name (NAZWAD1..NAZWAD4) when it has one,
// else the default label.
QString doorLabel(const QString &storedName, int door);

// --- Periods ----------------------------------------------------------------

// The end of the period a delivery covers: its end, or for an open delivery (an
// invalid end) the current time.
QDateTime deliveryPeriodEnd(const QDateTime &end, const QDateTime &now);
QDateTime deliveryPeriodEnd(const QDateTime &end);

// The chart's end of its time axis: the delivery's period end, except that an
// open delivery whose start lies after the current time runs to its start plus
// one day.
QDateTime chartPeriodEnd(const QDateTime &from, const QDateTime &to, const QDateTime &now);

// --- Title lines ------------------------------------------------------------

// The printout header as stored (lines separated by CR LF or LF) as its lines,
// without the empty lines at its end.
QStringList headerLines(const QString &stored);

// "Рейс:" and "Распечатка за период:", the labels of the trip line.
QString tripLabel();
QString periodLabel();
// What a report or a chart says of a range without samples:
// "Нет данных за выбранный период".
QString noDataText();
// The trip line: label + "    " + start + "  -  " + end, as date-time texts.
QString tripLine(const QString &label, const QDateTime &start, const QDateTime &end,
                 const QLocale &locale = QLocale());
// "№ серийный: N".
QString serialLine(int recorder);
// "Название:       " + the recorder's name.
QString nameLine(const QString &recorderName);

// The title of a delivery's document, its file's proposed name and its print
// job's title: the recorder's name (with its number when the name does not hold
// it), "рейс" and the start date: "Рефрижератор 1001 — рейс 2026-11-13".
QString deliveryDocumentTitle(const QString &recorderName, int recorder, const QDateTime &start);
// The same of a period: "Рефрижератор 1001 — 2026-11-01 – 2026-11-13".
QString periodDocumentTitle(const QString &recorderName, int recorder, const QDateTime &from,
                            const QDateTime &to);

// --- The summary's texts ----------------------------------------------------

// A duration as hours:minutes:seconds, the hours not limited to a day.
QString summaryDurationText(qint64 secs);
// A moment (milliseconds of a naive wall-clock time) as the locale's date-time text.
QString summaryMomentText(qint64 msecs, const QLocale &locale = QLocale());
// The lines under a summary: how long a sample counts, and what is no reading.
QString summaryRuleLine();
QString summaryNoReadingLine();
// The line after a report's summary: its rows confirmed by the recorder's
// original memory (read at `readAt`, its SHA-256's first 16 digits), or how
// many rows are not. Empty when nothing is to confirm (no row, no image).
QString originalsLine(qint64 unconfirmed, const QDateTime &readAt, const QString &sha256);

// A probe's row of a summary as the report and the chart window show it: the
// values with one decimal like the table ("-" where the probe has no reading or
// no mean kinetic temperature), the moments the extremes were first reached.
struct ProbeSummaryTexts {
    QString readings;
    QString min, minMoment;
    QString max, maxMoment;
    QString mean;
    QString mkt;
    QString highAlarm, lowAlarm;
};
ProbeSummaryTexts probeSummaryTexts(const ProbeSummary &summary, const QLocale &locale = QLocale());
