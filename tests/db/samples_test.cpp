// Which of a recorder's sample times are stored: the bulk look-up against a
// plain reading of the table, on regular runs, broken runs and scattered times.
#include "db/fb.h"
#include "db/samples.h"
#include "db/datamodule.h"
#include "support/testdb.h"

#include <random>
#include <set>


namespace {

// Seconds since 1970, the unit of all times here; the inserts add them to the 1970 timestamp.
constexpr qint64 T0 = 1700000000;

// The default fraction lets rows() and the scattered case give just a recorder and a time.
struct StoredRow {
    int recorder;
    qint64 secs;
    int fractionMs = 0;
};

// For example run(T0, 60, 3) gives T0, T0 + 60 and T0 + 120.
std::vector<qint64> run(qint64 first, qint64 step, int n)
{
    std::vector<qint64> times;
    for (int i = 0; i < n; ++i)
        times.push_back(first + i * step);
    return times;
}

std::vector<StoredRow> rows(int recorder, const std::vector<qint64> &times)
{
    std::vector<StoredRow> r;
    for (qint64 t : times)
        r.push_back({recorder, t});
    return r;
}

// Joins the lists in order and keeps repeats, which the unsorted case relies on.
template <typename T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The index must be below the size of the list; the later times move up by one.
std::vector<qint64> without(std::vector<qint64> times, size_t index)
{
    times.erase(times.begin() + long(index));
    return times;
}

struct Case {
    const char *name;
    std::vector<StoredRow> stored;
    std::vector<qint64> asked;
};

std::vector<Case> cases()
{
    // A fixed seed gives the same data on each run. One draw makes the time and the next decides
    // whether it is stored, so an added draw changes all that follow.
    std::mt19937 rng(7);
    std::vector<qint64> scattered;  // no common step worth counting: read back over their span
    std::vector<StoredRow> someScattered;
    for (int i = 0; i < 700; ++i) {
        scattered.push_back(T0 + qint64(rng() % 500000));
        if (rng() % 2)
            someScattered.push_back({5, scattered.back()});
    }
    const auto grid = run(T0, 300, 100);
    // T0 + 3007 lies between grid points 10 (T0 + 3000) and 11 (T0 + 3300). Its case stores it in
    // place of point 10, so the table still holds 100 rows over the span although one asked grid
    // point is missing; a look-up that trusted the row count alone would be wrong.
    const qint64 offGrid = T0 + 10 * 300 + 7;
    auto reversed = grid;
    std::reverse(reversed.begin(), reversed.end());
    return {
        {"a run fully stored", rows(5, grid), grid},
        {"a run stored but for one point", rows(5, without(grid, 50)), grid},
        {"a run stored for another recorder only", rows(6, grid), grid},
        {"a point replaced by a time off the grid", rows(5, without(grid, 10)) + rows(5, {offGrid}),
         grid + std::vector<qint64>{offGrid, T0 + 20 * 300 + 11}},
        {"a point stored with a fraction of a second",
         rows(5, without(grid, 5)) + std::vector<StoredRow>{{5, T0 + 5 * 300, 500}}, grid},
        {"the interval changed midway", rows(5, grid) + rows(5, run(T0 + 40000, 120, 60)),
         grid + run(T0 + 40000, 120, 60) + run(T0 + 60001, 120, 40)},
        {"short runs and gaps", rows(5, run(T0, 60, 10) + run(T0 + 1000, 60, 20)),
         run(T0, 60, 20) + run(T0 + 1000, 60, 40) + run(T0 + 5000, 60, 5)},
        {"scattered times", someScattered, scattered},
        {"unsorted, with repeats", rows(5, grid), reversed + grid},
        {"nothing asked", rows(5, grid), {}},
    };
}

class StoredTimes : public testsupport::DatabaseTest {};

TEST_P(StoredTimes, EqualReadingTheTable)
{
    for (const Case &c : cases()) {
        // The cases share one database, so the rows of the case before have to go first.
        QStringList inserts = {QStringLiteral("delete from POZYCJE")};
        std::set<qint64> expected;
        const std::set<qint64> asked(c.asked.begin(), c.asked.end());
        for (const StoredRow &r : c.stored) {
            inserts << QStringLiteral("insert into POZYCJE (ID_REJ, DATA) values (%1, dateadd(%2 millisecond to "
                                      "dateadd(%3 second to timestamp '1970-01-01 00:00:00')))")
                           .arg(r.recorder).arg(r.fractionMs).arg(r.secs);
            // A row counts only for recorder 5 and on a whole second: the one at T0 + 1500 with
            // 500 ms does not make T0 + 1500 a stored time.
            if (r.recorder == 5 && r.fractionMs == 0 && asked.count(r.secs))
                expected.insert(r.secs);
        }
        db->exec(inserts);
        // Made anew after the inserts, so nothing is carried over from the case before.
        StoredSampleTimes lookUp(dm, dm.browseTransaction, 5);
        const auto found = lookUp.lookUp(c.asked);
        // Compared as sets: neither the order of the answer nor repeats in it matter.
        EXPECT_EQ(std::set<qint64>(found.begin(), found.end()), expected) << c.name;
    }
}

INSTANTIATE_ON_EACH_ENGINE(StoredTimes);

} // namespace
