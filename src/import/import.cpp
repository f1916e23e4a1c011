#include "import/import.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/deliverysummaries.h"
#include "db/evidence.h"
#include "db/recorders.h"
#include "db/samples.h"
#include "recorder/importrules.h"
#include "recorder/memoryimage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>

#include <algorithm>
#include <future>
#include <limits>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

namespace {

// Records one transaction covers at most: the whole memory of the largest
// recorder (32 MiB). Counted in records, not time: a busy machine would
// otherwise commit more often, and every commit waits for the engine to write
// all the pages the transaction changed (a quarter-second on this kind of disk).
constexpr qint64 kBatchRecords = 1 << 20;
// Records examined as committed, without a lock, at a batch's start: when all
// of them are stored (a re-import) the batch ends there, with no transaction.
constexpr qint64 kLookRecords = 65536;
// Records the batch stores at a time, reporting progress and asking whether to
// cancel between two steps.
constexpr qint64 kStepRecords = 4096;
constexpr qint64 kProgressMs = 50;
constexpr int kMaxAttempts = 1000;       // of one batch, each after a conflict with another import

class Importer {
public:
    Importer(DataModule &dm, const MemoryImage &image, const QString &source, const ImportCallbacks &cb)
        : m_dm(dm), m_image(image), m_source(source), m_cb(cb), m_serial(int(image.header().serialNumber()))
    {
    }

    ImportSummary run();

private:
    bool ensureRegistered();
    void importBatch(qint64 first, qint64 last);
    void loadDeliveries(DeliveryBook &book, fb::Transaction &tr);
    enum class Pass { Look, Store };  // as committed without a lock; or in the batch's transaction
    qint64 walkRecords(qint64 first, qint64 last, Pass pass, DeliveryBook &book, std::vector<Sample> &samples);
    std::unordered_set<qint64> storedTimes(qint64 first, qint64 last, Pass pass);
    void reportProgress(qint64 record);
    void storeDeliveries(DeliveryBook &book);
    std::vector<int> changedDeliveries(const DeliveryBook &book, std::vector<qint64> times) const;
    void keepSummaries();

    DataModule &m_dm;
    const MemoryImage &m_image;
    const QString m_source;
    const ImportCallbacks &m_cb;
    const int m_serial;
    std::future<PackedImage> m_packedImage;  // made on a thread of its own meanwhile
    ImportSummary m_sum;
    ImportSummary m_batch;  // this batch's counts, added to m_sum at its commit
    std::set<int> m_endsSet;
    std::set<int> m_batchEnds;
    std::vector<int> m_batchTouched;  // deliveries whose summaries the batch changed
    std::set<int> m_touched;          // the same of the committed batches
    std::vector<qint64> m_batchStored;  // the records whose samples the batch stores
    std::vector<bool> m_stored;         // by record: its sample stored by this import
    std::vector<qint64> m_skippedTimes; // times of samples examined and found stored already
    bool m_storedAll = true;            // no sample row refused
    bool m_cancelled = false;
    qint64 m_walked = -1;  // the end of the records the batch covers, -1 until it is known
    QElapsedTimer m_progressClock;

    // Reads committed rows at every statement and waits for another
    // transaction's lock (the recorder's row, a delivery identifier).
    fb::Transaction m_tr{m_dm.database, {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
                                         QStringLiteral("wait"), QStringLiteral("write")}};
    StoredSampleTimes m_committedTimes{m_dm, m_dm.browseTransaction, m_serial};
    StoredSampleTimes m_batchTimes{m_dm, m_tr, m_serial};  // with the batch's own samples
    SampleWriter m_samples{m_dm, m_tr, m_serial};
    DeliveryWriter m_deliveries{m_dm, m_tr};
};

// True when the recorder is registered, asking the caller to register it when
// it is not; the model text is brought up to date.
bool Importer::ensureRegistered()
{
    std::optional<RecorderRow> recorder = readRecorder(m_dm, m_serial);
    if (!recorder) {
        if (!m_cb.registerRecorder || !m_cb.registerRecorder(m_serial, m_image.header()))
            return false;
        recorder = readRecorder(m_dm, m_serial);
        if (!recorder)
            return false;
    }
    // The model text is written when it changes (a write costs a synchronous
    // page write at its commit, and a re-import should write nothing).
    const QString text = modelText(m_image.header().modelFlag());
    if (recorder->model != text)
        updateRecorderModel(m_dm, m_serial, text);
    return true;
}

ImportSummary Importer::run()
{
    m_sum.serialNumber = m_serial;
    if (!ensureRegistered()) {
        m_sum.abandoned = true;
        return m_sum;
    }
    m_packedImage = std::async(std::launch::async, packImage, m_image.bytes());
    const qint64 count = m_image.recordCount();
    m_stored.assign(size_t(count), false);
    m_progressClock.start();
    for (qint64 first = 0; first < count && !m_sum.cancelled;) {
        m_walked = -1;
        for (int attempt = 1;; ++attempt) {
            try {
                importBatch(first, std::min(count, first + kBatchRecords));
                break;
            } catch (const fb::DbError &e) {
                m_tr.rollbackOrAbandon();
                if (!e.isConflict() || attempt >= kMaxAttempts)
                    throw;
            }
        }
        const qint64 end = m_walked;
        m_sum.samplesStored += m_batch.samplesStored;
        m_sum.samplesSkipped += m_batch.samplesSkipped;
        m_sum.deliveriesOpened += m_batch.deliveriesOpened;
        m_sum.cancelled = m_cancelled && end < count;
        m_endsSet.insert(m_batchEnds.begin(), m_batchEnds.end());
        m_touched.insert(m_batchTouched.begin(), m_batchTouched.end());
        for (const qint64 record : m_batchStored)
            m_stored[size_t(record)] = true;
        first = end;
    }
    m_sum.endsSet = int(m_endsSet.size());
    // The summaries of the deliveries the import changed, each read once however
    // many batches it spans, and the image as read and what this import did, kept
    // as evidence: one transaction, under the recorder's lock when there are
    // summaries to keep.
    m_tr.start();
    if (m_cb.keepSummaries && !m_touched.empty())
        keepSummaries();
    recordImport(m_dm, m_tr, {m_serial, m_packedImage.get(), m_source, m_sum.samplesStored, m_sum.samplesSkipped,
                              m_sum.deliveriesOpened, m_sum.endsSet, m_sum.cancelled});
    m_tr.commit();
    if (m_cb.progress && count > 0)
        m_cb.progress(count * RecordSize, count * RecordSize);
    return m_sum;
}

// One batch: the records from `first` up to `last`, or until the caller
// cancels; m_walked is where it ended. The batch's start is examined first as
// committed, without a lock: when all of it is stored (a re-import) the batch
// ends there. Otherwise the batch is examined again in one transaction under the
// recorder's lock, its samples stored a step at a time, and its changes are
// committed. A batch tried again after a conflict covers the records its first
// attempt had come to when it was cancelled, or all of them.
void Importer::importBatch(qint64 first, qint64 last)
{
    m_batch = ImportSummary();
    m_batchEnds.clear();
    m_batchTouched.clear();
    m_batchStored.clear();
    DeliveryBook book;
    std::vector<Sample> samples;
    if (m_walked < 0) {
        loadDeliveries(book, m_dm.browseTransaction);
        const qint64 lookEnd = std::min(last, first + kLookRecords);
        const qint64 looked = walkRecords(first, lookEnd, Pass::Look, book, samples);
        if (looked < lookEnd)
            m_walked = looked;  // cancelled
        if (samples.empty() && !book.hasChanges()) {
            m_walked = looked;
            reportProgress(looked);
            return;
        }
        m_batch = ImportSummary();
        book = DeliveryBook();
        samples.clear();
    }
    m_tr.start();
    lockRecorder(m_dm, m_tr, m_serial);
    loadDeliveries(book, m_tr);
    std::vector<qint64> times;  // of the samples stored
    qint64 end = m_walked >= 0 ? m_walked : last;
    for (qint64 step = first; step < end;) {
        const qint64 stepEnd = std::min(end, step + kStepRecords);
        samples.clear();
        const qint64 walked = walkRecords(step, stepEnd, Pass::Store, book, samples);
        const SampleWriter::Result written = m_samples.insert(samples);
        m_batch.samplesStored += written.stored;
        m_batch.samplesSkipped += written.refused;
        if (written.refused > 0)
            m_storedAll = false;
        for (const Sample &s : samples)
            times.push_back(s.time);
        if (walked < stepEnd)
            end = m_walked = walked;  // cancelled
        step = walked;
        reportProgress(step);
    }
    m_walked = end;
    if (times.empty() && !book.hasChanges()) {
        m_tr.rollback();  // another import stored it meanwhile; a commit writes pages even without changes
        return;
    }
    storeDeliveries(book);
    m_batchTouched = changedDeliveries(book, std::move(times));
    m_tr.commit();
}

void Importer::loadDeliveries(DeliveryBook &book, fb::Transaction &tr)
{
    for (const Delivery &d : readRecorderDeliveries(m_dm, tr, m_serial))
        book.addStored(d);
}

// Examines the records from `first` to `last`: new samples into `samples`,
// starts and ends into the book. Until the batch's end is known it asks after
// every record whether to cancel; it returns where it ended.
qint64 Importer::walkRecords(qint64 first, qint64 last, Pass pass, DeliveryBook &book, std::vector<Sample> &samples)
{
    std::unordered_set<qint64> taken = storedTimes(first, last, pass);
    const bool mayCancel = m_walked < 0 && m_cb.cancelRequested;
    for (qint64 i = first; i < last; ++i) {
        const Record r = m_image.record(i);
        switch (r.kind()) {
        case RecordKind::Sample:
            // A recorder has at most one sample per instant: the first one wins.
            if (taken.insert(r.rawTime).second) {
                samples.push_back(sampleOf(r, m_image.header()));
                if (pass == Pass::Store)
                    m_batchStored.push_back(i);
            } else {
                ++m_batch.samplesSkipped;
                m_skippedTimes.push_back(r.rawTime);
            }
            break;
        case RecordKind::DeliveryStart: book.start(r.rawTime, r.deliveryNumber); break;
        case RecordKind::DeliveryEnd: book.end(r.rawTime, r.deliveryNumber); break;
        case RecordKind::Empty:
        case RecordKind::Ignored: break;
        }
        if (mayCancel && m_cb.cancelRequested()) {
            m_cancelled = true;
            return i + 1;
        }
    }
    return last;
}

// Which sample times of the records this recorder has stored already: as
// committed, or with the samples the batch stored in its earlier steps.
std::unordered_set<qint64> Importer::storedTimes(qint64 first, qint64 last, Pass pass)
{
    std::vector<qint64> times;
    times.reserve(size_t(last - first));
    for (qint64 i = first; i < last; ++i) {
        const char *b = m_image.recordBytes(i);
        if (b[0] == SampleRecord || b[0] == SampleRecord2)
            times.push_back(decodeRecord(b).rawTime);
    }
    return (pass == Pass::Look ? m_committedTimes : m_batchTimes).lookUp(std::move(times));
}

void Importer::reportProgress(qint64 record)
{
    if (m_cb.progress && m_progressClock.elapsed() >= kProgressMs) {
        m_cb.progress(record * RecordSize, m_image.recordCount() * RecordSize);
        m_progressClock.restart();
    }
}

// New deliveries take the largest identifier plus one, which other
// workstations rely on; the largest is read once per batch (reading it reads
// the whole table) and again when another program took an identifier meanwhile.
// Once the largest whole number, 2147483647, is taken, they take the free
// identifiers below it, smallest first: an identifier never wraps round to a
// negative one, and a delivery is never stored under one already taken.
void Importer::storeDeliveries(DeliveryBook &book)
{
    constexpr int kLargestId = std::numeric_limits<int>::max();
    int lastId = book.opened().empty() ? 0 : m_deliveries.largestId();
    bool below = false;  // taking free identifiers below the largest one
    for (Delivery *d : book.opened()) {
        for (int attempt = 0; attempt < 100 && d->id == 0; ++attempt) {
            if (!below && lastId == kLargestId) {
                below = true;
                lastId = 0;
            }
            const std::optional<int> id = below ? m_deliveries.freeIdAbove(lastId) : lastId + 1;
            if (!id)
                throw Error(QCoreApplication::translate(
                    "import", "The import stopped: every delivery identifier from 1 to 2147483647 is taken, "
                              "so no new delivery can be stored. What was stored before is kept."));
            lastId = *id;
            const DeliveryWriter::Outcome outcome = m_deliveries.insert(*id, m_serial, *d);
            if (outcome == DeliveryWriter::Outcome::Stored)
                d->id = *id;
            else if (outcome == DeliveryWriter::Outcome::IdTaken && !below)
                lastId = std::max(lastId, m_deliveries.largestId());
            else if (outcome == DeliveryWriter::Outcome::Refused)
                break;  // refused: lost as a refused change is
        }
        if (d->id == 0)
            continue;
        ++m_batch.deliveriesOpened;
        if (d->end)
            m_batchEnds.insert(d->id);
        d->storedEnd = d->end;
    }
    for (Delivery *d : book.changedEnds()) {
        if (m_deliveries.updateEnd(d->id, *d->end))
            m_batchEnds.insert(d->id);
        d->storedEnd = d->end;
    }
}

// The stored deliveries whose summaries the batch changed: those it opened or
// whose end it set, and those the times of its new samples fall in.
std::vector<int> Importer::changedDeliveries(const DeliveryBook &book, std::vector<qint64> times) const
{
    std::sort(times.begin(), times.end());
    std::vector<int> ids(m_batchEnds.begin(), m_batchEnds.end());
    for (const Delivery *d : book.opened())
        if (d->id != 0)
            ids.push_back(d->id);
    for (const Delivery *d : book.all()) {
        const auto first = std::lower_bound(times.begin(), times.end(), d->start);
        if (d->id != 0 && first != times.end() && (!d->end || *first <= *d->end))
            ids.push_back(d->id);
    }
    return ids;
}

// Keeps the summaries of the deliveries the import changed, under the
// recorder's lock. A delivery is summarised from the image, without reading its
// samples back, when this import stored every sample it examined in the
// delivery's range (none found stored already) and the range begins within the
// image; an import that stopped early, or had a sample refused, reads them all
// back. Samples another program stored in the range at other times make the
// kept summary stale by its count, and the next look computes it again.
void Importer::keepSummaries()
{
    lockRecorder(m_dm, m_tr, m_serial);
    std::vector<std::pair<qint64, qint64>> byTime;  // time and record of each stored sample
    for (qint64 i = 0; i < qint64(m_stored.size()); ++i)
        if (m_stored[size_t(i)])
            byTime.emplace_back(m_image.record(i).rawTime, i);
    std::sort(byTime.begin(), byTime.end());
    std::sort(m_skippedTimes.begin(), m_skippedTimes.end());
    qint64 earliest = std::numeric_limits<qint64>::max();
    if (!byTime.empty())
        earliest = byTime.front().first;
    if (!m_skippedTimes.empty())
        earliest = std::min(earliest, m_skippedTimes.front());
    const KnownSummary known = [&](int, const QDateTime &from, const QDateTime &to) -> std::optional<SampleSummary> {
        const qint64 fromSecs = from.toSecsSinceEpoch(), toSecs = to.toSecsSinceEpoch();
        const auto skipped = std::lower_bound(m_skippedTimes.begin(), m_skippedTimes.end(), fromSecs);
        if (!m_storedAll || m_sum.cancelled || fromSecs < earliest ||
            (skipped != m_skippedTimes.end() && *skipped <= toSecs))
            return std::nullopt;
        const auto first = std::lower_bound(byTime.begin(), byTime.end(), std::pair(fromSecs, qint64(-1)));
        const auto last = std::upper_bound(first, byTime.end(), std::pair(toSecs, std::numeric_limits<qint64>::max()));
        SummaryBuilder builder;
        for (auto it = first; it != last; ++it)
            addToSummary(builder, storedReadingOf(sampleOf(m_image.record(it->second), m_image.header())));
        return builder.result();
    };
    keepDeliverySummaries(m_dm, m_tr, std::vector<int>(m_touched.begin(), m_touched.end()), wallTimeNow(), known);
}

bool isBlank(const QByteArray &bytes)
{
    return bytes.count('\0') == bytes.size() || bytes.count('\xFF') == bytes.size();
}

} // namespace

ImportSummary importImage(DataModule &dm, const QString &path, const ImportCallbacks &callbacks)
{
    const MemoryImage image = MemoryImage::load(path);
    if (isBlank(image.header().bytes()))
        throw Error(QCoreApplication::translate("import", "%1 holds no recorder data: its header is blank (an erased recorder); "
                                   "nothing was imported")
                        .arg(QDir::toNativeSeparators(path)));
    Importer importer(dm, image, QFileInfo(path).absoluteFilePath(), callbacks);
    try {
        return importer.run();
    } catch (const fb::DbError &e) {
        if (!e.isNetworkError())
            throw;
        throw fb::DbError(QCoreApplication::translate("import", "The import of %1 stopped: the database connection was lost (%2). "
                                         "What was stored so far is kept; importing the same image again completes it.")
                              .arg(QDir::toNativeSeparators(path), e.text()),
                          e.codes());
    }
}
