/*
 * Runs a search function repeatedly on short-lived threads, driven by a timer that stands still
 * while a search runs. due() starts the thread, and searchDone() clears it, emits the results and
 * restarts the timer unless stop() was called meanwhile.
 */
#include "ui/drivesearch.h"

#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <memory>

DriveSearch::DriveSearch(QObject *parent, SearchFunction search)
    : QObject(parent), m_search(std::move(search)), m_timer(new QTimer(this))
{
    m_timer->setInterval(DefaultInterval);
    connect(m_timer, &QTimer::timeout, this, &DriveSearch::due);
}

DriveSearch::~DriveSearch()
{
    // Destroying a QThread that still runs would abort the program.
    if (m_thread)
        m_thread->wait();
}

void DriveSearch::start()
{
    m_started = true;
    // During a search the timer is left alone; searchDone() starts it.
    if (!m_thread)
        m_timer->start();
}

void DriveSearch::stop()
{
    m_started = false;
    m_timer->stop();
}

bool DriveSearch::scheduled() const
{
    return m_timer->isActive();
}

int DriveSearch::interval() const
{
    return m_timer->interval();
}

void DriveSearch::setInterval(int ms)
{
    m_timer->setInterval(ms);
}

void DriveSearch::due()
{
    if (!m_idle)
        return;
    m_timer->stop();
    auto result = std::make_shared<DriveSearchResult>();
    // The thread works on its own copy of the function and a shared result, never on this object's
    // members.
    m_thread = QThread::create([search = m_search, result] { *result = search(); });
    m_thread->setParent(this);
    // finished arrives on this object's thread.
    connect(m_thread, &QThread::finished, this, [this, result] { searchDone(*result); });
    m_thread->start();
}

void DriveSearch::searchDone(const DriveSearchResult &result)
{
    m_thread->deleteLater();
    // Cleared before the signals, so that slots of searchEnded already see searchRunning() as
    // false.
    m_thread = nullptr;
    // The next search is due an interval after this one's results are handled.
    const auto next = qScopeGuard([this] {
        if (m_started)
            m_timer->start();
    });
    emit found(result.serials.mid(0, result.count), result.headers.mid(0, result.count));
    emit searchEnded();
}

void whenNoDriveSearchRuns(DriveSearch *search, QObject *context, std::function<void()> proceed)
{
    QTimer::singleShot(0, context, [search = QPointer<DriveSearch>(search), context, proceed = std::move(proceed)] {
        if (search && search->searchRunning())
            QObject::connect(
                search.data(), &DriveSearch::searchEnded, context,
                [search, context, proceed] { whenNoDriveSearchRuns(search, context, proceed); },
                Qt::SingleShotConnection);
        else
            proceed();
    });
}
