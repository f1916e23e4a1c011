#include "db/samples.h"

#include "core/walltime.h"
#include "db/datamodule.h"

#include <algorithm>
#include <map>

namespace {

constexpr size_t kMinRun = 32;         // shorter runs are not worth a count of their own
constexpr int kPointsPerQuery = 16;    // times looked up by one point query
constexpr size_t kMaxPointTimes = 512; // beyond this, a span is read back instead

// The most frequent gap between neighbouring times (sorted, distinct), 0 for none.
qint64 commonStep(const std::vector<qint64> &times)
{
    std::map<qint64, int> gaps;
    for (size_t i = 1; i < times.size(); ++i)
        ++gaps[times[i] - times[i - 1]];
    qint64 step = 0;
    int seen = 0;
    for (const auto &[gap, n] : gaps)
        if (n > seen) {
            step = gap;
            seen = n;
        }
    return step;
}

// Keeps the stored whole-second times among `wanted` (sorted).
void keepWanted(fb::Query &q, const std::vector<qint64> &wanted, std::unordered_set<qint64> &stored)
{
    for (q.open(); !q.eof(); q.next()) {
        const qint64 ms = q.field(0).toDateTime().toMSecsSinceEpoch();
        if (ms % 1000 == 0 && std::binary_search(wanted.begin(), wanted.end(), ms / 1000))
            stored.insert(ms / 1000);  // a time with a fraction never equals a sample's time
    }
    q.close();
}

} // namespace

StoredSampleTimes::StoredSampleTimes(DataModule &dm, int recorder)
    : m_grid(dm.database, dm.browseTransaction), m_points(dm.database, dm.browseTransaction),
      m_span(dm.database, dm.browseTransaction)
{
    const QString rows = QStringLiteral("from POZYCJE where ID_REJ = %1 and ").arg(recorder);
    // Whole seconds only: a stored time with a fraction is no point of any grid.
    m_grid.setSql(QStringLiteral("select count(*) ") + rows +
                  QStringLiteral("DATA between :A and :B and extract(millisecond from DATA) = 0 "
                                 "and mod(datediff(second from cast(:A as timestamp) to DATA), :STEP) = 0"));
    QStringList points;
    for (int i = 0; i < kPointsPerQuery; ++i)
        points << QStringLiteral(":T%1").arg(i);
    m_points.setSql(QStringLiteral("select DATA ") + rows + QStringLiteral("DATA in (%1)").arg(points.join(u',')));
    m_span.setSql(QStringLiteral("select DATA ") + rows + QStringLiteral("DATA between :A and :B"));
}

std::unordered_set<qint64> StoredSampleTimes::lookUp(std::vector<qint64> times)
{
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    std::unordered_set<qint64> stored;
    const qint64 step = commonStep(times);
    if (step == 0) {
        fetch(times, stored);
        return stored;
    }
    // The grid: the times in step with the first time that has a neighbour one
    // step on. The times off it, and runs on it that are short or only partly
    // stored, are fetched.
    qint64 phase = times.front() % step;
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] == step) {
            phase = times[i] % step;
            break;
        }
    std::vector<qint64> rest;
    std::vector<qint64> run;
    auto endRun = [&] {
        if (run.size() >= kMinRun) {
            const qint64 n = countOnGrid(run.front(), run.back(), step);
            if (n == qint64(run.size())) {
                stored.insert(run.begin(), run.end());
                run.clear();
                return;
            }
            if (n == 0) {
                run.clear();
                return;
            }
        }
        rest.insert(rest.end(), run.begin(), run.end());
        run.clear();
    };
    for (const qint64 t : times) {
        if (t % step != phase) {
            rest.push_back(t);
            continue;
        }
        if (!run.empty() && t - run.back() != step)
            endRun();
        run.push_back(t);
    }
    endRun();
    std::sort(rest.begin(), rest.end());
    fetch(rest, stored);
    return stored;
}

// The stored rows on the grid first, first + step, ..., last. The key holds one
// row per recorder and time, so the count equals the number of grid points
// exactly when every one of them is stored.
qint64 StoredSampleTimes::countOnGrid(qint64 first, qint64 last, qint64 step)
{
    m_grid.param(u"A").setDateTime(wallTimeFromSecs(first));
    m_grid.param(u"B").setDateTime(wallTimeFromSecs(last));
    m_grid.param(u"STEP").setInt(step);
    m_grid.open();
    const qint64 n = m_grid.field(0).toInt64();
    m_grid.close();
    return n;
}

void StoredSampleTimes::fetch(const std::vector<qint64> &times, std::unordered_set<qint64> &stored)
{
    if (times.empty())
        return;
    if (times.size() <= kMaxPointTimes)
        pointLookUp(times, stored);
    else
        spanLookUp(times, stored);
}

void StoredSampleTimes::pointLookUp(const std::vector<qint64> &times, std::unordered_set<qint64> &stored)
{
    for (size_t i = 0; i < times.size(); i += kPointsPerQuery) {
        for (int k = 0; k < kPointsPerQuery; ++k)  // the last time fills the places left
            m_points.param(k).setDateTime(wallTimeFromSecs(times[std::min(i + size_t(k), times.size() - 1)]));
        keepWanted(m_points, times, stored);
    }
}

void StoredSampleTimes::spanLookUp(const std::vector<qint64> &times, std::unordered_set<qint64> &stored)
{
    m_span.param(u"A").setDateTime(wallTimeFromSecs(times.front()));
    m_span.param(u"B").setDateTime(wallTimeFromSecs(times.back()));
    keepWanted(m_span, times, stored);
}
