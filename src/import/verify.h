#pragma once
// The check of the stored rows against the recorders' original memory: the
// images the imports kept (db/evidence.h) are decoded by the import's own
// rules, in the order they were first imported, and compared row by row with
// the samples (POZYCJE) and deliveries (DOSTAWY) of the range.
#include "db/evidence.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class DataModule;

// A stored row that the originals do not confirm, or an original row not stored.
struct VerifyFinding {
    enum class Row { Sample, Delivery };
    enum class Status {
        Differs,   // stored with other values than the original's
        Missing,   // in an original, not stored
        Unbacked,  // stored, in no stored image (imported before images were kept, or written by hand)
    };
    Row row = Row::Sample;
    Status status = Status::Differs;
    int recorder = 0;
    QDateTime time;       // the sample's time or the delivery's start
    int delivery = 0;     // ID_DOSTAWY of a stored delivery, else 0
    QString detail;       // what differs: "NAME stored X, original Y; ..."
};

struct VerifyResult {
    qint64 confirmed = 0;             // rows equal to their original
    QVector<VerifyFinding> findings;  // in order of recorder, then row kind, then time
    // The image behind most of the confirmed samples, when any.
    std::optional<StoredImage> image;
    bool allConfirmed() const { return findings.isEmpty(); }
};

// The texts of a finding's row kind and status as the tool prints them:
// "sample"/"delivery", "differs"/"missing"/"unbacked".
QString findingRowText(VerifyFinding::Row row);
QString findingStatusText(VerifyFinding::Status status);

// Checks the samples of a recorder (0: every recorder with images or rows in the
// range) from `from` to `to` (both included; an invalid bound leaves that side
// open) and the deliveries starting then. `progress` gets the steps done and
// their count. Throws Error for a stored image that no longer matches its
// SHA-256, fb::DbError when the database fails.
VerifyResult verifyAgainstOriginals(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                                    const std::function<void(int done, int total)> &progress = {});
