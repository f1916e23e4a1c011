/*
 * Handles date and time as separate plain fields, both to build wall-clock values and to print
 * them.
 */
#include "core/walltime.h"

QDateTime wallTimeNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    // The local clock's fields are relabelled as UTC, not converted: 14:30 stays 14:30 in any
    // zone.
    return wallTime(now.date(), now.time());
}

QString timeFormatWithSeconds(const QLocale &locale)
{
    // Drop the zone tokens ('t') outside quoted literals, with the blank before them.
    const QString long_ = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : long_) {
        // The quotes are copied too, as they still mark literals when the format is used. "h:mm:ss
        // AP t" becomes "h:mm:ss AP" after trimming.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        format += c;
    }
    format = format.trimmed();
    if (!format.contains(QLatin1Char('s')))
        format = QStringLiteral("HH:mm:ss");
    return format;
}

QString dateTimeText(const QDateTime &moment, bool dateAloneAtMidnight, const QLocale &locale)
{
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    if (dateAloneAtMidnight && moment.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(moment.time(), timeFormatWithSeconds(locale));
}
