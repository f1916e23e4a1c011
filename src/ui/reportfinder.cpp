#include "ui/reportfinder.h"

#include "reports/layout.h"

#include <QElapsedTimer>
#include <QTimer>

namespace {

constexpr int kTurnMs = 12;  // the longest a turn of the event loop searches

} // namespace

ReportFinder::ReportFinder(const report::Layout &layout, QObject *parent)
    : QObject(parent), m_layout(layout), m_timer(new QTimer(this))
{
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &ReportFinder::step);
}

void ReportFinder::find(const QString &text, int page, int hit, bool forward)
{
    m_text = text;
    m_forward = forward;
    m_page = std::clamp(page, 0, m_layout.pageCount() - 1);
    m_after = forward ? hit : -1;
    m_before = forward ? -1 : hit;
    // Every page once, and the first page once more for the hits on the other side of `hit`.
    m_pagesLeft = m_layout.pageCount() + 1;
    if (text.isEmpty())
        cancel();
    else
        m_timer->start();
}

void ReportFinder::cancel()
{
    m_timer->stop();
    m_pagesLeft = 0;
}

bool ReportFinder::searching() const
{
    return m_timer->isActive();
}

void ReportFinder::step()
{
    QElapsedTimer turn;
    turn.start();
    while (m_pagesLeft > 0) {
        const int pages = m_layout.pageCount();
        const QVector<QRectF> hits = m_layout.find(m_page, m_text);
        const bool first = m_pagesLeft == pages + 1;
        const bool last = m_pagesLeft == 1;
        int chosen = -1;
        if (m_forward) {
            // The first page counts after the hit shown, and its hits up to it count at the end.
            const int from = first ? m_after + 1 : 0;
            const int to = last && m_after >= 0 ? m_after + 1 : int(hits.size());
            if (from < std::min(to, int(hits.size())))
                chosen = from;
        } else {
            const int to = first && m_before >= 0 ? m_before : int(hits.size());
            const int from = last && m_before >= 0 ? m_before : 0;
            if (std::min(to, int(hits.size())) > from)
                chosen = std::min(to, int(hits.size())) - 1;
        }
        if (chosen >= 0) {
            cancel();
            emit found(m_page, chosen, hits[chosen]);
            return;
        }
        --m_pagesLeft;
        if (m_pagesLeft > 0)
            m_page = m_forward ? (m_page + 1) % pages : (m_page - 1 + pages) % pages;
        if (turn.elapsed() >= kTurnMs)
            return;
    }
    cancel();
    emit notFound();
}
