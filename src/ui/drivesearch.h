#pragma once
// The recorder drive search of the main window: while the program is idle, one
// search at a time on a thread of its own, the next one due an interval after
// the previous one has ended. The read-out and the recorder set-up clear the
// idle flag while they run, and wait for the end of a search under way before
// they touch the drive.
#include "import/readout.h"

#include <QObject>

#include <functional>

class QThread;
class QTimer;

class DriveSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultInterval = 4000;  // ms
    using SearchFunction = std::function<DriveSearchResult()>;

    // search runs on the search thread; the recorder drive search unless told otherwise.
    explicit DriveSearch(QObject *parent = nullptr, SearchFunction search = searchRecorderDrive);
    // Waits for a search under way.
    ~DriveSearch() override;

    // The first search is due an interval from now.
    void start();
    // No further search starts; one under way ends as usual.
    void stop();
    // A search is due: the interval is running.
    bool scheduled() const;
    int interval() const;
    void setInterval(int ms);

    // A due search starts only while idle; otherwise it is due again an interval later.
    bool idle() const { return m_idle; }
    void setIdle(bool idle) { m_idle = idle; }
    bool searchRunning() const { return m_thread != nullptr; }

    // Clears the idle flag for its lifetime, then restores it.
    class Pause {
    public:
        explicit Pause(DriveSearch &search) : m_search(search), m_wasIdle(search.idle()) { search.setIdle(false); }
        ~Pause() { m_search.setIdle(m_wasIdle); }
        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        DriveSearch &m_search;
        bool m_wasIdle;
    };

signals:
    // After each search, on the owner's thread: the recorders it found.
    void found(const QList<int> &serials, const QList<HeaderBlock> &headers);
    // After found: no search runs any more.
    void searchEnded();

private:
    void due();
    void searchDone(const DriveSearchResult &result);

    SearchFunction m_search;
    QTimer *m_timer;
    QThread *m_thread = nullptr;
    bool m_idle = true;
    bool m_started = false;
};

// Calls proceed from the event loop once no drive search runs: at its next turn
// when none does (or search is null), else after the running search has ended.
// Nothing is called once context is gone.
void whenNoDriveSearchRuns(DriveSearch *search, QObject *context, std::function<void()> proceed);
