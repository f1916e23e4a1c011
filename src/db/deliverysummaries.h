#pragma once
// Kept delivery summaries, table DELIVERY_SUMMARIES: the summary of each
// delivery's samples (recorder/summary.h), so that a fleet's month of deliveries
// is told without reading its tens of millions of samples again.
//
// A kept summary is never trusted blindly: it carries what it was computed from,
// the delivery's recorder, start, end and the number of its samples, and is
// computed again whenever those no longer match DOSTAWY and POZYCJE (another
// program's import added samples or moved an end, an earlier release imported
// the delivery). Its figures and that number come from one read of the samples,
// so a summary kept from a moment when samples were still arriving carries the
// count of that moment and is recomputed at the next look.
//
// A delivery covers its samples from its start to its end, both included; an
// open one to the moment given as `now` (see deliveryPeriodEnd()).
#include "db/deliveries.h"
#include "db/fb.h"
#include "recorder/summary.h"

#include <QDateTime>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

class DataModule;

// A delivery with the summary of its samples.
struct DeliverySummaryRow {
    DeliveryListing delivery;
    SampleSummary summary;
};

// What a caller knows of a recorder's samples without reading them back (the
// import, of the samples it has just stored): the summary of those from `from`
// to `to`, both included, when they are all samples it stored there as far as
// it can tell; else nothing, and they are read. A summary kept from it carries
// the number of samples it was made of, so if the database holds others in the
// range after all (another program's), the next look finds it stale by its
// count and computes it again.
using KnownSummary = std::function<std::optional<SampleSummary>(int recorder, const QDateTime &from, const QDateTime &to)>;

// Computes the summaries of the deliveries `ids` from their samples and keeps
// them, in the transaction of the caller (the import's, which holds its
// recorder's lock); an identifier with no delivery is left out. A lost
// connection or a conflict with another transaction throws.
void keepDeliverySummaries(DataModule &dm, fb::Transaction &tr, const std::vector<int> &ids, const QDateTime &now,
                           const KnownSummary &known = {});

// The deliveries starting from `from` to `to` (both included) of one recorder
// (a filter above 0) or of all, each with its summary: the kept one where it is
// still right, else computed from the samples and kept for the next time (a
// kept summary another workstation is writing at the same moment is left to it).
// Ordered by start, then identifier.
QVector<DeliverySummaryRow> readDeliverySummaries(DataModule &dm, int recorderFilter, const QDateTime &from,
                                                  const QDateTime &to, const QDateTime &now);

// The excursions of a period: the deliveries it checked and those among them
// that went out of their limits or had a door open longer than `doorMinutes`,
// worst first (recorder/excursions.h), then by start.
struct ExcursionList {
    int checked = 0;
    QVector<DeliverySummaryRow> rows;
};
ExcursionList readExcursions(DataModule &dm, int recorderFilter, const QDateTime &from, const QDateTime &to,
                             int doorMinutes, const QDateTime &now);

// What the table holds for a delivery as it stands, stale or not (for checks).
struct KeptSummary {
    int recorder = 0;
    QDateTime start, end;  // end invalid: the delivery was open
    SampleSummary summary; // its sample count is the number it was computed from
};
std::optional<KeptSummary> readKeptSummary(DataModule &dm, int id);
