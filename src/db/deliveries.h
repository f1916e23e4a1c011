#pragma once
// Deliveries, table DOSTAWY: one row per delivery of a recorder, from its start
// to its end (NULL while open). Identifiers are the largest stored one plus one,
// counted over all recorders, which other workstations rely on.
#include "recorder/importrules.h"

#include "db/fb.h"

#include <vector>

class DataModule;

// The recorder's deliveries that have a start (a row without one is never picked
// by any rule), in the order of their identifiers, read in the transaction tr.
std::vector<Delivery> readRecorderDeliveries(DataModule &dm, fb::Transaction &tr, int recorder);

// Inserts new deliveries and moves ends, in the transaction of the caller.
class DeliveryWriter {
public:
    DeliveryWriter(DataModule &dm, fb::Transaction &tr);

    // The largest stored identifier, 0 for an empty table (this transaction's
    // own rows included).
    int largestId();

    enum class Outcome { Stored, IdTaken, Refused };
    // Inserts the delivery under id; IdTaken when another program stored that
    // identifier meanwhile. A lost connection throws.
    Outcome insert(int id, int recorder, const Delivery &d);

    // Sets the end of the delivery; false when refused. A lost connection throws.
    bool updateEnd(int id, qint64 end);

private:
    fb::Query m_largest;
    fb::Query m_insert;
    fb::Query m_update;
};
