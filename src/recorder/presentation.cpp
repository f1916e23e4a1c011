/*
 * Turns probe values, door states, periods and summary figures into the texts that are shown or
 * printed. Stored values go through whole hundredths and then whole tenths, so their rounding does
 * not depend on binary fractions; computed values are rounded straight to tenths. The functions
 * keep no state between calls, and the current time is either passed in or taken from
 * wallTimeNow(). Missing readings, open periods and empty names are each settled before any text
 * is put together.
 */
#include "recorder/presentation.h"

#include "core/plaintext.h"
#include "core/walltime.h"

#include <QRegularExpression>

namespace {

// Tenths as text: sign, whole part, the separator, one decimal.
QString tenthsText(qint64 tenths, const QLocale &locale)
{
    // The sign is handled apart from the digits: -5 / 10 is 0 in integer division, so -0.5 would
    // otherwise lose its minus.
    const qint64 magnitude = tenths < 0 ? -tenths : tenths;
    QString text;
    if (tenths < 0)
        text += QLatin1Char('-');
    return text + QString::number(magnitude / 10) + locale.decimalPoint() + QString::number(magnitude % 10);
}

} // namespace

QString hundredthsText(qint64 hundredths, const QLocale &locale)
{
    // Whole numbers all the way, so a half rounds away from zero exactly.
    const qint64 magnitude = (hundredths < 0 ? -hundredths : hundredths);
    // Adding 5 before dividing rounds the magnitude: 505 gives 510 / 10 = 51, and 1825 gives 183.
    // A value such as -4 gives 0 tenths, and since -0 is plain 0 in integers, no minus is printed.
    const qint64 tenths = (magnitude + 5) / 10;
    return tenthsText(hundredths < 0 ? -tenths : tenths, locale);
}

QString storedValueText(double value, const QLocale &locale)
{
    return hundredthsText(storedHundredths(value), locale);
}

QString computedValueText(double value, const QLocale &locale)
{
    return tenthsText(std::llround(value * 10), locale);
}

QString plainDecimalText(double value, int decimals)
{
    // A small negative such as -0.001 with two decimals formats as "-0.00"; comparing the rounded
    // texts catches this for whatever number of decimals is asked.
    const QString text = QString::number(value, 'f', decimals);
    const QString zero = QString::number(0.0, 'f', decimals);
    return text.startsWith(QLatin1Char('-')) && text.mid(1) == zero ? zero : text;  // never "-0.00"
}

QChar alarmMark(int alarms, int probe)
{
    // Shifting brings the probe's pair of bits to the bottom: for probe 1, alarms 8 becomes 2, the
    // low alarm, so the mark is "<".
    const int bits = alarms >> (2 * probe);
    return (bits & 1) ? QLatin1Char('>') : (bits & 2) ? QLatin1Char('<') : QLatin1Char(' ');
}

QString probeTextOfHundredths(qint64 hundredths, int alarms, int probe, const QLocale &locale)
{
    // -10000 is -100.00 and still prints; -10001 is the first value left blank.
    if (hundredths < -10000)
        return QStringLiteral(" ");
    return hundredthsText(hundredths, locale) + alarmMark(alarms, probe);
}

QString probeText(double value, int alarms, int probe, const QLocale &locale)
{
    // NaN, which stands for NULL, has to be stopped here, because llround gives no defined result
    // for it.
    if (!isPrintedReading(value))
        return QStringLiteral(" ");
    return probeTextOfHundredths(storedHundredths(value), alarms, probe, locale);
}

QString doorMark(int door)
{
    // This test must come first: -1 has every bit set and would otherwise read as "X".
    if (door == -1)
        return QStringLiteral(" ");
    // Bit 0 outranks bit 3, so a state of 9 gives "X".
    if (door & 1)
        return QStringLiteral("X");
    if (door & 8)
        return QStringLiteral("O");
    return QStringLiteral(".");
}

QString defaultDoorLabel(int door)
{
    return QStringLiteral("Д %1").arg(door + 1);
}

QString doorLabel(const QString &storedName, int door)
{
    // A stored name made up of blanks counts as no name and gets the default label.
    const QString name = storedName.trimmed();
    return name.isEmpty() ? defaultDoorLabel(door) : name;
}

QDateTime deliveryPeriodEnd(const QDateTime &end, const QDateTime &now)
{
    return end.isValid() ? end : now;
}

QDateTime deliveryPeriodEnd(const QDateTime &end)
{
    return end.isValid() ? end : wallTimeNow();
}

QDateTime chartPeriodEnd(const QDateTime &from, const QDateTime &to, const QDateTime &now)
{
    const QDateTime end = deliveryPeriodEnd(to, now);
    // Only an open delivery is moved; one with a valid end keeps it, even where that lies before
    // the start.
    return !to.isValid() && end < from ? from.addDays(1) : end;
}

QStringList headerLines(const QString &stored)
{
    QString text = stored;
    // CR LF pairs are turned into LF before lone CRs are dropped. A lone CR therefore does not
    // split a line; the text on both sides of it is joined.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.remove(QLatin1Char('\r'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty line, which this loop removes, so an empty header
    // gives an empty list. Empty lines between others stay, as do lines holding spaces.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

QString tripLabel()
{
    return QStringLiteral("Рейс:");
}

QString periodLabel()
{
    return QStringLiteral("Распечатка за период:");
}

QString noDataText()
{
    return QStringLiteral("Нет данных за выбранный период");
}

QString tripLine(const QString &label, const QDateTime &start, const QDateTime &end, const QLocale &locale)
{
    return label + QStringLiteral("    ") + dateTimeText(start, true, locale) + QStringLiteral("  -  ") +
           dateTimeText(end, true, locale);
}

QString serialLine(int recorder)
{
    return QStringLiteral("№ серийный: ") + QString::number(recorder);
}

namespace {

QString documentRecorder(const QString &recorderName, int recorder)
{
    const QString name = oneLineText(recorderName).simplified();
    const QString number = QString::number(recorder);
    if (name.isEmpty())
        return QStringLiteral("Регистратор ") + number;
    // Whole runs of digits are compared, not substrings: "Truck 21001" does not hold number 1001,
    // so the number is still appended. A run with leading zeros such as "01001" does not match
    // either.
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    for (auto it = digits.globalMatch(name); it.hasNext();)
        if (it.next().captured() == number)
            return name;
    return name + QLatin1Char(' ') + number;
}

QString isoDate(const QDateTime &t)
{
    return t.date().toString(Qt::ISODate);
}

} // namespace

QString deliveryDocumentTitle(const QString &recorderName, int recorder, const QDateTime &start)
{
    return documentRecorder(recorderName, recorder) + QStringLiteral(" — рейс ") + isoDate(start);
}

QString periodDocumentTitle(const QString &recorderName, int recorder, const QDateTime &from, const QDateTime &to)
{
    return documentRecorder(recorderName, recorder) + QStringLiteral(" — ") + isoDate(from) + QStringLiteral(" – ") +
           isoDate(to);
}

QString nameLine(const QString &recorderName)
{
    return QStringLiteral("Название:       ") + recorderName;
}

QString summaryDurationText(qint64 secs)
{
    // 90061 seconds read "25:01:01": the hours are left unpadded and run past 24, while minutes
    // and seconds take two digits.
    return QStringLiteral("%1:%2:%3")
        .arg(secs / 3600)
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'));
}

QString summaryMomentText(qint64 msecs, const QLocale &locale)
{
    // UTC keeps the naive wall-clock value from being shifted by the computer's time zone.
    return dateTimeText(QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), false, locale);
}

QString summaryRuleLine()
{
    return QStringLiteral("Измерение длится до следующего, но не более двух обычных интервалов записи; "
                          "последнее - один интервал.");
}

QString summaryNoReadingLine()
{
    return QStringLiteral("-100,0 и ниже — нет показания");
}

QString originalsLine(qint64 unconfirmed, const QDateTime &readAt, const QString &sha256)
{
    // Unconfirmed rows take precedence: as long as one is left, the confirmation is not given,
    // even when an image has been read.
    if (unconfirmed > 0)
        return QStringLiteral("Не подтверждено оригиналом: %1 строк").arg(unconfirmed);
    if (!readAt.isValid())
        return QString();
    return QStringLiteral("Данные подтверждены оригиналом памяти регистратора (считан %1, SHA-256 %2)")
        .arg(readAt.toString(QStringLiteral("dd.MM.yyyy HH:mm")), sha256.left(16));
}

ProbeSummaryTexts probeSummaryTexts(const ProbeSummary &summary, const QLocale &locale)
{
    ProbeSummaryTexts t;
    const QString none = QStringLiteral("-");
    // Without readings the extremes and the mean hold nothing to show, so they become "-" and
    // their moments stay empty. The alarm durations are printed regardless, and mkt is tested by
    // itself because it can be absent on its own.
    const bool read = summary.readings > 0;
    t.readings = QString::number(summary.readings);
    t.min = read ? storedValueText(summary.min, locale) : none;
    t.minMoment = read ? summaryMomentText(summary.minMsecs, locale) : QString();
    t.max = read ? storedValueText(summary.max, locale) : none;
    t.maxMoment = read ? summaryMomentText(summary.maxMsecs, locale) : QString();
    t.mean = read ? computedValueText(summary.mean, locale) : none;
    t.mkt = summary.mkt ? computedValueText(*summary.mkt, locale) : none;
    t.highAlarm = summaryDurationText(summary.highAlarmSecs);
    t.lowAlarm = summaryDurationText(summary.lowAlarmSecs);
    return t;
}
