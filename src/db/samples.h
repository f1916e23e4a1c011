#pragma once
// Sample rows, table POZYCJE: one row per recorder and time. The import asks
// which of an image's sample times are stored already.
#include "db/fb.h"

#include <unordered_set>
#include <vector>

class DataModule;

// Looks a recorder's stored sample times up in bulk, on browseTransaction. A recorder
// samples at a regular interval, so most times of an image lie on long runs of
// one step; such a run is checked by counting the stored rows on its grid, and
// when all of them are stored (a re-import) no time needs to travel. The other
// times are looked up one by one, or read back over their span when many.
class StoredSampleTimes {
public:
    StoredSampleTimes(DataModule &dm, int recorder);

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
