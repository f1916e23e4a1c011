#pragma once
// Deliveries, table DOSTAWY: one row per delivery of a recorder, from its start
// to its end (NULL while open). Identifiers are the largest stored one plus one,
// counted over all recorders, which other workstations rely on.
#include "recorder/importrules.h"

#include "db/fb.h"

#include <QDate>
#include <QDateTime>
#include <QVector>

#include <optional>
#include <vector>

class DataModule;

// The recorder's deliveries that have a start (a row without one is never picked
// by any rule), in the order of their identifiers, read in the transaction tr;
// with `from` and `to` only those starting from `from` to `to`, both included
// (read along the recorder's index of starts: a fleet's recorder has thousands
// of deliveries, each on a page of its own).
std::vector<Delivery> readRecorderDeliveries(DataModule &dm, fb::Transaction &tr, int recorder,
                                             const QDateTime &from = {}, const QDateTime &to = {});

// Inserts new deliveries and moves ends, in the transaction of the caller.
class DeliveryWriter {
public:
    DeliveryWriter(DataModule &dm, fb::Transaction &tr);

    // The largest stored identifier, 0 for an empty table (this transaction's
    // own rows included).
    int largestId();

    // The smallest identifier above `id` (0 or more) that no delivery has, this
    // transaction's own rows included; nothing when every one up to the largest
    // whole number, 2147483647, is taken. Reads from `id` up to the first gap.
    std::optional<int> freeIdAbove(int id);

    enum class Outcome { Stored, IdTaken, Refused };
    // Inserts the delivery under id; IdTaken when another program stored that
    // identifier meanwhile. A lost connection throws.
    Outcome insert(int id, int recorder, const Delivery &d);

    // Sets the end of the delivery; false when refused. A lost connection throws.
    bool updateEnd(int id, qint64 end);

private:
    fb::Query m_largest;
    fb::Query m_taken;
    fb::Query m_gap;
    fb::Query m_insert;
    fb::Query m_update;
};

// ---- Browsing: the delivery browser, its calendars and the command-line tool.
// Each reads on browseTransaction. A recorder filter above 0 restricts to that
// recorder's deliveries; 0 or less means all recorders.

// The newest and the oldest year in which a delivery starts strictly after
// 2010-01-01 00:00:00 (deliveries at or before that never count).
struct DeliveryYears {
    int newest = 0;
    int oldest = 0;
    QDate newestDay;  // the day the newest delivery starts
};
// nullopt when no delivery starts after the cut-off.
std::optional<DeliveryYears> readDeliveryYears(DataModule &dm, int recorderFilter);

// What a calendar shows for one day: the deliveries starting on it (between
// 00:00:00 and 23:59:59 of the day, both included) and the sum of their whole
// minutes, each delivery rounded down on its own; a delivery without an end, or
// with an end not later than its start, adds nothing to the minutes.
struct DayDeliveries {
    QDate day;
    int count = 0;
    qint64 minutes = 0;
};
// The days from `from` to `to` (both included) that have at least one delivery,
// in date order, from one grouped query.
QVector<DayDeliveries> readDayDeliveries(DataModule &dm, QDate from, QDate to, int recorderFilter);

// One delivery with its recorder's name, as the day pages and the tool list it.
struct DeliveryListing {
    int id = 0;
    int recorder = 0;
    QString recorderName;       // empty when the recorder has no row
    QDateTime start;            // naive wall-clock time
    QDateTime end;              // invalid while the delivery is open
    std::optional<int> printNumber;
    qint64 minutes = 0;         // whole minutes, as the calendar counts them
};
// The deliveries whose start lies from `from` to `to` (both included; an invalid
// bound leaves that side open), ordered by start, then identifier.
QVector<DeliveryListing> readDeliveries(DataModule &dm, int recorderFilter, const QDateTime &from,
                                        const QDateTime &to);
// For the other modules of src/db: the listing's select list over DOSTAWY m
// joined with REJESTRATORY r (its columns 0 to 6), and the listing of a row read
// with it.
QString deliveryListingColumns();
DeliveryListing deliveryListingOf(const fb::Query &q);
// One delivery by its identifier; nullopt when there is none.
std::optional<DeliveryListing> readDelivery(DataModule &dm, int id);

