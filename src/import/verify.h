#pragma once
// The check of the stored rows against the recorders' original memory: the
// images the imports kept (db/evidence.h) are decoded by the import's own
// rules, in the order they were first imported, and compared row by row with
// the samples (POZYCJE) and deliveries (DOSTAWY) of the range.
#include "db/evidence.h"
#include "recorder/importrules.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>
#include <vector>

class DataModule;
struct SampleReading;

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
    qint64 unconfirmed = 0;           // rows with a finding, listed or not
    QVector<VerifyFinding> findings;  // in order of recorder, then row kind, then time
    // The image behind most of the confirmed samples, when any.
    std::optional<StoredImage> image;
    bool allConfirmed() const { return unconfirmed == 0; }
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

// The check of one recorder whose stored samples its caller reads and adds in
// time order: the delivery report compares the samples it fetches, so they are
// read once. The constructor reads and decodes the images and compares the
// deliveries starting in the range (it may run on a thread of its own, with a
// connection of its own); adding the samples and finishing need no database.
class RecorderCheck {
public:
    // Listed: every finding in the result; Counted: only their number, for a
    // caller that tells how many (a year of unbacked rows lists half a million).
    enum class Findings { Listed, Counted };
    // `images` are the recorder's, in the order they were stored; `imageDone` is
    // called after each one is decoded. Throws as verifyAgainstOriginals() does.
    RecorderCheck(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                  const QVector<StoredImage> &images, Findings findings = Findings::Listed,
                  const std::function<void()> &imageDone = {});
    // The next stored sample of the range, later than the one before.
    void addStored(const SampleReading &stored);
    // The result, once every stored sample of the range is added.
    VerifyResult finish();

private:
    void add(VerifyFinding::Row row, VerifyFinding::Status status, qint64 time, int delivery,
             const QString &detail);
    // Reports the originals earlier than `before` that no stored sample met.
    void unstoredBefore(qint64 before);
    void compareDeliveries(DataModule &dm, const std::vector<Delivery> &originals);

    int m_recorder;
    qint64 m_from;
    qint64 m_to;
    Findings m_listing;
    QVector<StoredImage> m_images;
    std::vector<ImportReplay::Original> m_originals;
    size_t m_next = 0;  // the first original no stored sample has reached yet
    std::vector<qint64> m_confirmedBy;  // samples confirmed per image
    VerifyResult m_result;
    VerifyResult m_deliveries;  // the deliveries' part, after the samples' in the result
};
