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

// The columns in which a stored sample differs from its original.
QString sampleDifferences(const SampleReading &stored, const Sample &original)
{
    QStringList out;
    compare(out, QStringLiteral("TEMP_OTOCZENIA"), stored.ambient, original.ambient);
    for (int i = 0; i < 4; ++i) {
        const double value = stored.probe[size_t(i)];
        // Both are hundredths at most: a difference below half a hundredth is none.
        if (std::isnan(value) || std::abs(value - original.probeValue(i)) >= 0.005)
            out << differenceText(QStringLiteral("P%1").arg(i + 1), numberText(value),
                                  numberText(original.probeValue(i)));
        compare(out, QStringLiteral("TYP%1").arg(i + 1), stored.probeType[size_t(i)], original.probeType(i));
    }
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

QString deliveryDifferences(const Delivery &stored, const Delivery &original)
{
    QStringList out;
    if (stored.end != original.end)
        out << differenceText(QStringLiteral("DATA_KONIEC"), timeText(stored.end), timeText(original.end));
    compare(out, QStringLiteral("NR_DOSTAWY_DRUK"), stored.number, original.number);
    return out.join(QStringLiteral("; "));
}

class RecorderCheck {
public:
    RecorderCheck(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to, VerifyResult &result)
        : m_dm(dm), m_recorder(recorder), m_from(from), m_to(to), m_result(result)
    {
    }

    // Decodes the recorder's images, then compares.
    void run(const QVector<StoredImage> &images, const std::function<void()> &imageDone)
    {
        ImportReplay replay(m_from.toSecsSinceEpoch(), m_to.toSecsSinceEpoch());
        for (int i = 0; i < images.size(); ++i) {
            replay.add(MemoryImage(readImageBytes(m_dm, images[i])), i);
            imageDone();
        }
        compareSamples(replay.samples(), images);
        compareDeliveries(replay.deliveries());
    }

private:
    void add(VerifyFinding::Row row, VerifyFinding::Status status, qint64 time, int delivery, const QString &detail)
    {
        m_result.findings.push_back({row, status, m_recorder, wallTimeFromSecs(time), delivery, detail});
    }

    void compareSamples(const std::vector<ImportReplay::Original> &originals, const QVector<StoredImage> &images)
    {
        std::vector<qint64> confirmedBy(size_t(images.size()), 0);
        fb::Query q(m_dm.database, m_dm.browseTransaction);
        selectSamples(q, m_recorder, m_from, m_to);
        auto original = originals.begin();
        const auto unstored = [&](qint64 before) {
            for (; original != originals.end() && original->sample.time < before; ++original)
                add(VerifyFinding::Row::Sample, VerifyFinding::Status::Missing, original->sample.time, 0,
                    QCoreApplication::translate("verify", "in the original, not stored"));
        };
        for (q.open(); !q.eof(); q.next()) {
            const SampleReading stored = sampleReadingOf(q);
            const qint64 time = stored.time.toSecsSinceEpoch();
            unstored(time);
            if (original == originals.end() || original->sample.time != time) {
                add(VerifyFinding::Row::Sample, VerifyFinding::Status::Unbacked, time, 0,
                    QCoreApplication::translate("verify", "no stored image holds a sample at this time"));
                continue;
            }
            const QString differences = sampleDifferences(stored, original->sample);
            if (differences.isEmpty()) {
                ++m_result.confirmed;
                ++confirmedBy[size_t(original->source)];
            } else {
                add(VerifyFinding::Row::Sample, VerifyFinding::Status::Differs, time, 0, differences);
            }
            ++original;
        }
        unstored(std::numeric_limits<qint64>::max());
        const auto best = std::max_element(confirmedBy.begin(), confirmedBy.end());
        if (best != confirmedBy.end() && *best > 0) {
            const StoredImage &image = images[qsizetype(best - confirmedBy.begin())];
            if (!m_result.image || image.storedAt > m_result.image->storedAt)
                m_result.image = image;
        }
    }

    void compareDeliveries(const std::vector<Delivery> &originals)
    {
        const qint64 from = m_from.toSecsSinceEpoch();
        const qint64 to = m_to.toSecsSinceEpoch();
        std::map<qint64, Delivery> expected;
        for (const Delivery &d : originals)
            if (d.start >= from && d.start <= to)
                expected.emplace(d.start, d);
        std::map<qint64, std::vector<Delivery>> stored;
        for (const Delivery &d : readRecorderDeliveries(m_dm, m_dm.browseTransaction, m_recorder))
            if (d.start >= from && d.start <= to)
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
                    ++m_result.confirmed;
                else
                    add(VerifyFinding::Row::Delivery, VerifyFinding::Status::Differs, start, rows[i].id, differences);
            }
        }
        for (const auto &[start, d] : expected)
            if (!stored.count(start))
                add(VerifyFinding::Row::Delivery, VerifyFinding::Status::Missing, start, 0,
                    QCoreApplication::translate("verify", "in the original, not stored (end %1, number %2)")
                        .arg(timeText(d.end))
                        .arg(d.number));
    }

    DataModule &m_dm;
    const int m_recorder;
    const QDateTime m_from;
    const QDateTime m_to;
    VerifyResult &m_result;
};

} // namespace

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
    const QDateTime first = from.isValid() ? from : kEarliest;
    const QDateTime last = to.isValid() ? to : kLatest;
    const QVector<int> recorders = recorder > 0 ? QVector<int>{recorder} : recordersWithEvidenceOrRows(dm, first, last);
    // A step per image and one per recorder's comparison.
    std::map<int, QVector<StoredImage>> images;
    for (const StoredImage &image : readStoredImages(dm, recorder))
        images[image.recorder].push_back(image);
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
        RecorderCheck(dm, r, first, last, result).run(images[r], step);
        step();
    }
    return result;
}
