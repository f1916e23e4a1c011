#pragma once
// A drive search whose searches wait at a gate the test opens, and then find
// what the test has set: to hold a search under way for as long as a test needs.
#include "uitest.h"

#include "ui/drivesearch.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>

#include <atomic>
#include <memory>

namespace uitest {

class GatedSearch {
public:
    GatedSearch() : search(nullptr, [state = m_state] { return state->run(); }) {}
    // Opens the gate first, so that a search held there ends.
    ~GatedSearch() { open(); }

    // Starts searching at once; true when a search then waits at the gate.
    bool startAndHold()
    {
        search.setInterval(0);
        search.start();
        return waitUntil([this] { return search.searchRunning(); });
    }
    // Lets searches through the gate, one each.
    void pass(int searches = 1) { m_state->gate.release(searches); }
    // Lets every search through from now on.
    void open() { m_state->gate.release(1 << 20); }
    void setResult(const DriveSearchResult &result)
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->result = result;
    }

    // Searches started so far, and when each one did (ms on the clock).
    int started() const { return m_state->started; }
    qint64 startTime(int search) const
    {
        QMutexLocker lock(&m_state->mutex);
        return m_state->startTimes.value(search, -1);
    }
    // Two searches ran at the same time.
    bool overlapped() const { return m_state->overlapped; }
    const QElapsedTimer &clock() const { return m_state->clock; }

private:
    struct State {
        State() { clock.start(); }
        DriveSearchResult run()
        {
            if (running.fetch_add(1) > 0)
                overlapped = true;
            {
                QMutexLocker lock(&mutex);
                startTimes << clock.elapsed();
            }
            ++started;
            gate.acquire();
            QMutexLocker lock(&mutex);
            --running;
            return result;
        }

        QSemaphore gate;
        mutable QMutex mutex;
        QElapsedTimer clock;
        QList<qint64> startTimes;
        DriveSearchResult result;
        std::atomic<int> started{0};
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();

public:
    DriveSearch search;  // after the state it uses
};

} // namespace uitest
