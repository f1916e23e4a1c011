/*
 * Replays the stored images into the originals they imply and compares these with the database
 * rows. RecorderCheck does this for one recorder: its constructor decodes the images and settles
 * the deliveries, then addStored() merges the stored samples, in time order, against the sorted
 * originals, and finish() reports what is left and joins both parts. verifyAgainstOriginals() runs
 * one such check per recorder and adds up the results. Every finding passes through add(), which
 * keeps the count and the list in step.
 */
#include "import/verify.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/samples.h"
#include "recorder/importrules.h"
#include "recorder/memoryimage.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

// Open bounds of a check: before and after any recorder's time.
const QDateTime kEarliest = wallTime(QDate(1900, 1, 1), QTime(0, 0));
const QDateTime kLatest = wallTime(QDate(9999, 12, 31), QTime(23, 59, 59));

// NaN stands for a database NULL here.
QString numberText(double v)
{
    return std::isnan(v) ? QStringLiteral("NULL") : QString::number(v, 'f', 2);
}

// "NAME stored X, original Y".
QString differenceText(const QString &name, const QString &stored, const QString &original)
{
    return QCoreApplication::translate("verify", "%1 stored %2, original %3").arg(name, stored, original);
}

void compare(QStringList &out, const QString &name, int stored, int original)
{
    if (stored != original)
        out << differenceText(name, QString::number(stored), QString::number(original));
}

// A stored NULL matches no original value. A stored 4.2500001 equals 4.25, while 4.26 is 0.01 away
// and differs.
bool sameProbe(double stored, double original)
{
    // Both are hundredths at most: a difference below half a hundredth is none.
    return !std::isnan(stored) && std::abs(stored - original) < 0.005;
}

// Decides whether a sample is confirmed. It must cover the same columns as sampleDifferences():
// one checked only here would give a finding with an empty detail, one listed only there would
// never be reported.
bool sameAsOriginal(const SampleReading &stored, const Sample &original)
{
    for (int i = 0; i < 4; ++i)
        if (!sameProbe(stored.probe[size_t(i)], original.probeValue(i))
            || stored.probeType[size_t(i)] != original.probeType(i) || stored.door[size_t(i)] != original.door(i))
            return false;
    return stored.ambient == original.ambient && stored.alarms == original.alarms()
        && stored.recordType == original.recordType() && stored.flag == original.flag();
}

// The columns in which a stored sample differs from its original.
QString sampleDifferences(const SampleReading &stored, const Sample &original)
{
    if (sameAsOriginal(stored, original))
        return QString();
    QStringList out;
    compare(out, QStringLiteral("TEMP_OTOCZENIA"), stored.ambient, original.ambient);
    for (int i = 0; i < 4; ++i) {
        const double value = stored.probe[size_t(i)];
        if (!sameProbe(value, original.probeValue(i)))
            out << differenceText(QStringLiteral("P%1").arg(i + 1), numberText(value),
                                  numberText(original.probeValue(i)));
        compare(out, QStringLiteral("TYP%1").arg(i + 1), stored.probeType[size_t(i)], original.probeType(i));
    }
    // The first door's column has no digit: DRZWI, DRZWI2, DRZWI3, DRZWI4.
    for (int i = 0; i < 4; ++i)
        compare(out, i == 0 ? QStringLiteral("DRZWI") : QStringLiteral("DRZWI%1").arg(i + 1), stored.door[size_t(i)],
                original.door(i));
    compare(out, QStringLiteral("ALARMY"), stored.alarms, original.alarms());
    compare(out, QStringLiteral("TYP_REKORDU"), stored.recordType, original.recordType());
    compare(out, QStringLiteral("FLAGA"), stored.flag, original.flag());
    return out.join(QStringLiteral("; "));
}

QString timeText(const std::optional<qint64> &t)
{
    return t ? wallTimeFromSecs(*t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("NULL");
}

// An empty text means the delivery is confirmed, so this is the comparison itself and not only its
// wording. Two open deliveries, both without an end, agree; an end on one side only is a
// difference.
QString deliveryDifferences(const Delivery &stored, const Delivery &original)
{
    QStringList out;
    if (stored.end != original.end)
        out << differenceText(QStringLiteral("DATA_KONIEC"), timeText(stored.end), timeText(original.end));
    compare(out, QStringLiteral("NR_DOSTAWY_DRUK"), stored.number, original.number);
    return out.join(QStringLiteral("; "));
}

} // namespace

// The bounds are kept as whole seconds, the unit in which all times are compared here.
// m_confirmedBy has one counter per image, at the same index as in m_images.
RecorderCheck::RecorderCheck(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                             const QVector<StoredImage> &images, Findings findings,
                             const std::function<void()> &imageDone)
    : m_recorder(recorder), m_from(from.toSecsSinceEpoch()), m_to(to.toSecsSinceEpoch()), m_listing(findings),
      m_images(images), m_confirmedBy(size_t(images.size()), 0)
{
    ImportReplay replay(m_from, m_to);
    for (int i = 0; i < images.size(); ++i) {
        // The index passed along comes back as an original's source and leads addStored() to the
        // image's counter. The images must go in as they were stored, since the replay follows the
        // imports in their order.
        replay.add(MemoryImage(readImageBytes(dm, images[i])), i);
        if (imageDone)
            imageDone();
    }
    m_originals = replay.samples();
    compareDeliveries(dm, replay.deliveries());
}

void RecorderCheck::add(VerifyFinding::Row row, VerifyFinding::Status status, qint64 time, int delivery,
                        const QString &detail)
{
    // Samples and deliveries are collected apart because the deliveries are compared first, in the
    // constructor, but follow the samples in the result.
    VerifyResult &result = row == VerifyFinding::Row::Sample ? m_result : m_deliveries;
    ++result.unconfirmed;
    if (m_listing == Findings::Listed)
        result.findings.push_back({row, status, m_recorder, wallTimeFromSecs(time), delivery, detail});
}

// Moves m_next past each original it reports, so none is reported twice. An original at exactly
// `before` stays, for the caller to match.
void RecorderCheck::unstoredBefore(qint64 before)
{
    for (; m_next < m_originals.size() && m_originals[m_next].sample.time < before; ++m_next)
        add(VerifyFinding::Row::Sample, VerifyFinding::Status::Missing, m_originals[m_next].sample.time, 0,
            m_listing == Findings::Listed ? QCoreApplication::translate("verify", "in the original, not stored")
                                          : QString());
}

// One step of a merge over two time-ordered lists. With originals at 10, 20 and 30 and stored
// samples at 10 and 25, the first pair is compared; at 25 the original at 20 is reported missing
// and 25 is unbacked; finish() then reports 30. A stored sample out of order would find its
// original already passed.
void RecorderCheck::addStored(const SampleReading &stored)
{
    const qint64 time = stored.time.toSecsSinceEpoch();
    unstoredBefore(time);
    // The detail texts are built only when findings are listed, which spares the work for a caller
    // that just counts.
    const bool listed = m_listing == Findings::Listed;
    if (m_next == m_originals.size() || m_originals[m_next].sample.time != time) {
        add(VerifyFinding::Row::Sample, VerifyFinding::Status::Unbacked, time, 0,
            listed ? QCoreApplication::translate("verify", "no stored image holds a sample at this time") : QString());
        // m_next stays where it is: the original waiting there is later and may meet the next
        // stored sample.
        return;
    }
    // The original is used up even when its values differ, so it is not reported as missing too.
    const ImportReplay::Original &original = m_originals[m_next++];
    if (sameAsOriginal(stored, original.sample)) {
        ++m_result.confirmed;
        ++m_confirmedBy[size_t(original.source)];
    } else {
        add(VerifyFinding::Row::Sample, VerifyFinding::Status::Differs, time, 0,
            listed ? sampleDifferences(stored, original.sample) : QString());
    }
}

// To be called once, after the last addStored(): the result is moved out.
VerifyResult RecorderCheck::finish()
{
    // No sample time reaches this bound, so all remaining originals are reported.
    unstoredBefore(std::numeric_limits<qint64>::max());
    // On a tie the earliest stored image wins, as max_element returns the first maximum. Without a
    // confirmed sample no image is named.
    const auto best = std::max_element(m_confirmedBy.begin(), m_confirmedBy.end());
    if (best != m_confirmedBy.end() && *best > 0)
        m_result.image = m_images[qsizetype(best - m_confirmedBy.begin())];
    m_result.confirmed += m_deliveries.confirmed;
    m_result.unconfirmed += m_deliveries.unconfirmed;
    m_result.findings += m_deliveries.findings;
    m_deliveries = {};
    return std::move(m_result);
}

void RecorderCheck::compareDeliveries(DataModule &dm, const std::vector<Delivery> &originals)
{
    std::map<qint64, Delivery> expected;
    // The stored deliveries are read for the same range, so an original starting outside it would
    // wrongly count as missing. For a repeated start, emplace keeps the first.
    for (const Delivery &d : originals)
        if (d.start >= m_from && d.start <= m_to)
            expected.emplace(d.start, d);
    // Rows are grouped by start because the table may hold several with one start, and each needs
    // its own verdict.
    std::map<qint64, std::vector<Delivery>> stored;
    for (const Delivery &d :
         readRecorderDeliveries(dm, dm.browseTransaction, m_recorder, wallTimeFromSecs(m_from), wallTimeFromSecs(m_to)))
        stored[d.start].push_back(d);
    for (const auto &[start, rows] : stored) {
        const auto it = expected.find(start);
        for (size_t i = 0; i < rows.size(); ++i) {
            // Of two stored with one start the first serves; the other is no original's.
            if (it == expected.end() || i > 0) {
                add(VerifyFinding::Row::Delivery, VerifyFinding::Status::Unbacked, start, rows[i].id,
                    QCoreApplication::translate("verify", "no stored image starts a delivery at this time"));
                continue;
            }
            const QString differences = deliveryDifferences(rows[i], it->second);
            if (differences.isEmpty())
                ++m_deliveries.confirmed;
            else
                add(VerifyFinding::Row::Delivery, VerifyFinding::Status::Differs, start, rows[i].id, differences);
        }
    }
    // The other direction: originals whose start no stored row has. They have no row id, hence the
    // 0.
    for (const auto &[start, d] : expected)
        if (!stored.count(start))
            add(VerifyFinding::Row::Delivery, VerifyFinding::Status::Missing, start, 0,
                QCoreApplication::translate("verify", "in the original, not stored (end %1, number %2)")
                    .arg(timeText(d.end))
                    .arg(d.number));
}

QString findingRowText(VerifyFinding::Row row)
{
    return row == VerifyFinding::Row::Sample ? QStringLiteral("sample") : QStringLiteral("delivery");
}

QString findingStatusText(VerifyFinding::Status status)
{
    switch (status) {
    case VerifyFinding::Status::Differs: return QStringLiteral("differs");
    case VerifyFinding::Status::Missing: return QStringLiteral("missing");
    case VerifyFinding::Status::Unbacked: return QStringLiteral("unbacked");
    }
    return QString();
}

VerifyResult verifyAgainstOriginals(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to,
                                    const std::function<void(int done, int total)> &progress)
{
    // The same two bounds go to the check and to the reading of samples below; different ones
    // would produce false missing or unbacked rows.
    const QDateTime first = from.isValid() ? from : kEarliest;
    const QDateTime last = to.isValid() ? to : kLatest;
    const QVector<int> recorders = recorder > 0 ? QVector<int>{recorder} : recordersWithEvidenceOrRows(dm, first, last);
    // A step per image and one per recorder's comparison.
    std::map<int, QVector<StoredImage>> images;
    for (const StoredImage &image : readStoredImages(dm, recorder))
        images[image.recorder].push_back(image);
    // Two recorders with three images and one make 2 + 3 + 1 = 6 steps. A recorder without images
    // gets an empty list here and is still checked, its rows then being unbacked.
    int total = int(recorders.size());
    for (int r : recorders)
        total += int(images[r].size());
    int done = 0;
    const auto step = [&] {
        ++done;
        if (progress)
            progress(done, total);
    };
    VerifyResult result;
    for (int r : recorders) {
        RecorderCheck check(dm, r, first, last, images[r], RecorderCheck::Findings::Listed, step);
        // Must hand over the samples by rising time, as addStored() needs.
        forEachSample(dm, r, first, last, [&check](const SampleReading &s) { check.addStored(s); });
        VerifyResult one = check.finish();
        result.confirmed += one.confirmed;
        result.unconfirmed += one.unconfirmed;
        result.findings += one.findings;
        // Across several recorders the most recently stored of their images is kept.
        if (one.image && (!result.image || one.image->storedAt > result.image->storedAt))
            result.image = one.image;
        step();
    }
    return result;
}
