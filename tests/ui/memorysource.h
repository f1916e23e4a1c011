/*
 * Answers a widget's queries from public containers that a test fills directly. The delivery
 * queries share one private filter by recorder and start time, which hands on the rows in their
 * stored order; the per-day totals then join neighbouring rows of the same day, so the rows have
 * to be in start order before the query. Results are built anew at each call, so a change to the
 * containers shows in the next one.
 */
#pragma once
// A small data source held in memory, for the widgets that read through a
// DataSource: what a test puts in is what the widget reads, no database needed.
#include "ui/datasource.h"

#include <QHash>

#include <algorithm>

namespace uitest {

class MemorySource final : public DataSource {
public:
    QList<RecorderRow> recorderRows;
    QVector<DeliveryListing> deliveryRows;  // in start order
    QHash<int, QVector<SampleReading>> sampleRows;  // per recorder, in time order

    QList<RecorderRow> recorders() override { return recorderRows; }
    std::optional<RecorderRow> recorder(int number) override
    {
        for (const RecorderRow &r : std::as_const(recorderRows))
            if (r.number == number)
                return r;
        return std::nullopt;
    }
    bool removeRecorder(int number) override
    {
        return recorderRows.removeIf([number](const RecorderRow &r) { return r.number == number; }) > 0;
    }
    std::optional<DeliveryYears> deliveryYears(int recorderFilter) override
    {
        // Stays empty when no row passes the filter, which tells "no deliveries" apart from a real
        // span of years.
        std::optional<DeliveryYears> years;
        for (const DeliveryListing &d : matching(recorderFilter, {}, {})) {
            if (!years)
                years = DeliveryYears{d.start.date().year(), d.start.date().year(), d.start.date()};
            years->oldest = std::min(years->oldest, d.start.date().year());
            if (d.start.date() >= years->newestDay) {
                years->newest = d.start.date().year();
                years->newestDay = d.start.date();
            }
        }
        return years;
    }
    QVector<DayDeliveries> dayDeliveries(QDate from, QDate to, int recorderFilter) override
    {
        QVector<DayDeliveries> days;
        for (const DeliveryListing &d : matching(recorderFilter, {}, {})) {
            if (d.start.date() < from || d.start.date() > to)
                continue;
            // Compares with the last group alone: starts on 1, 1 and 2 May give counts 2 and 1,
            // while a 1 May row after 2 May would open a second group for its day.
            if (days.isEmpty() || days.last().day != d.start.date())
                days.append(DayDeliveries{d.start.date(), 0, 0});
            ++days.last().count;
            days.last().minutes += d.minutes;
        }
        return days;
    }
    QVector<DeliveryListing> deliveries(int recorderFilter, const QDateTime &from, const QDateTime &to) override
    {
        return matching(recorderFilter, from, to);
    }
    QVector<SampleReading> samples(int recorder, const QDateTime &from, const QDateTime &to) override
    {
        QVector<SampleReading> found;
        // A recorder without an entry gives an empty list; a reading exactly on either end is
        // kept.
        for (const SampleReading &s : sampleRows.value(recorder))
            if (s.time >= from && s.time <= to)
                found.append(s);
        return found;
    }

private:
    QVector<DeliveryListing> matching(int recorderFilter, const QDateTime &from, const QDateTime &to) const
    {
        QVector<DeliveryListing> found;
        // A negative filter lets the rows of all recorders pass, and an invalid date leaves its
        // end of the span open.
        for (const DeliveryListing &d : deliveryRows)
            if ((recorderFilter < 0 || d.recorder == recorderFilter) && (!from.isValid() || d.start >= from) &&
                (!to.isValid() || d.start <= to))
                found.append(d);
        return found;
    }
};

} // namespace uitest
