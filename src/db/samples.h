#pragma once
// Sample rows, table POZYCJE: one row per recorder and time. The import asks
// which of an image's sample times are stored already and writes new ones; the
// charts and reports read a recorder's samples over a period.
#include "db/fb.h"
#include "recorder/importrules.h"
#include "recorder/summary.h"

#include <QDateTime>
#include <QVector>

#include <functional>
#include <unordered_set>
#include <vector>

class DataModule;

// Looks a recorder's stored sample times up in bulk, as the given transaction
// sees them (browseTransaction: as committed). A recorder samples at a regular
// interval, so most times of an image lie on long runs of one step; such a run
// is checked by counting the stored rows on its grid, and when all of them are
// stored (a re-import) no time needs to travel. The other times are looked up
// one by one, or read back over their span when many.
class StoredSampleTimes {
public:
    StoredSampleTimes(DataModule &dm, fb::Transaction &tr, int recorder);

    // The times among `times` (whole seconds, as wall times since 1970) that
    // have a row of this recorder.
    std::unordered_set<qint64> lookUp(std::vector<qint64> times);

private:
    qint64 countOnGrid(qint64 first, qint64 last, qint64 step);
    void fetch(const std::vector<qint64> &times, std::unordered_set<qint64> &stored);
    void pointLookUp(const std::vector<qint64> &times, std::unordered_set<qint64> &stored);
    void spanLookUp(const std::vector<qint64> &times, std::unordered_set<qint64> &stored);

    fb::Query m_grid;
    fb::Query m_points;
    fb::Query m_span;
};

// Writes sample rows of one recorder in the caller's transaction, in time order
// (the key's pages then fill whole), 32 rows in one statement: the engine
// spends much of its time on each value that arrives as a parameter, so a block
// takes its probes' types once and each row as three whole numbers.
class SampleWriter {
public:
    SampleWriter(DataModule &dm, fb::Transaction &tr, int recorder);

    struct Result {
        qint64 stored = 0;
        qint64 refused = 0;  // stored meanwhile by another program, or refused
    };
    // A block the database refuses goes row by row, and a refused row is left
    // out. A lost connection or a conflict with another transaction throws.
    Result insert(const std::vector<Sample> &samples);

private:
    void insertBlock(const Sample *const *rows, int count, Result &result);
    void bindRow(const Sample &row);

    int m_recorder;
    fb::Query m_block;
    fb::Query m_row;
};

// A stored sample as the charts and reports read it.
struct SampleReading {
    QDateTime time;                 // naive wall-clock time
    int ambient = 0;
    std::array<double, 4> probe{};  // NaN for NULL; below -100: no valid value
    std::array<int, 4> probeType{}; // 32768: an unscaled integer probe
    std::array<int, 4> door{};      // -1 (or NULL): the contact is not fitted
    int alarms = 0;
    int recordType = 0;
    int flag = 0;
};
// Moved as bytes when a vector of them grows (QDateTime is relocatable).
Q_DECLARE_TYPEINFO(SampleReading, Q_RELOCATABLE_TYPE);

// A sample SampleWriter stores, as reading its row back gives it (the same
// values to the last bit).
SampleReading storedReadingOf(const Sample &sample);

// The query of a recorder's samples from `from` to `to` (both included), in time
// order, set on q (not opened); and the typed sample of its current row.
void selectSamples(fb::Query &q, int recorder, const QDateTime &from, const QDateTime &to);
SampleReading sampleReadingOf(const fb::Query &q);
// The select list that sampleReadingOf() reads, as its first columns.
const QString &sampleReadingColumns();

// The recorder's samples from `from` to `to` (both included), in time order.
QVector<SampleReading> readSamples(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to);
// The same samples handed to `take` one at a time as they arrive, for a reader
// that keeps less of each than a whole row.
void forEachSample(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                   const std::function<void(const SampleReading &)> &take);

// Adds a stored sample to a summary.
inline void addToSummary(SummaryBuilder &summary, const SampleReading &s)
{
    summary.add(s.time.toMSecsSinceEpoch(), s.probe, s.probeType, s.door, s.alarms);
}

// The summary of the samples [begin, end), e.g. of a time range of readSamples' result.
SampleSummary summarizeSamples(const SampleReading *begin, const SampleReading *end);
