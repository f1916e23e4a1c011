#pragma once
// Recorder times and every stored TIMESTAMP are naive wall-clock values: no time
// zone, no daylight-saving shift. In memory they are QDateTime values in Qt::UTC
// used as plain values, so that no conversion through the system zone can move
// them (a local QDateTime would shift a time inside a daylight-saving gap).
#include <QDateTime>
#include <QLocale>

// The naive wall-clock time of a count of seconds since 1970-01-01 00:00:00.
inline QDateTime wallTimeFromSecs(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
}

inline QDateTime wallTime(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// What the clock on the wall shows now.
QDateTime wallTimeNow();

// The locale's time format with seconds and without a zone name.
QString timeFormatWithSeconds(const QLocale &locale = QLocale());

// A moment as the locale's short date, a space and the time with seconds;
// with dateAloneAtMidnight a moment at exactly midnight is the date alone.
QString dateTimeText(const QDateTime &moment, bool dateAloneAtMidnight = true,
                     const QLocale &locale = QLocale());
