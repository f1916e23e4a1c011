#pragma once
// Find in a laid-out report: from the hit shown (or the page in view) to the
// next or the previous place a text stands, page by page around the report. The
// pages are searched a few at a time, each turn of the event loop given at most
// a few milliseconds, so that a year's report of thousands of pages is searched
// while the window stays responsive.
#include <QObject>
#include <QRectF>
#include <QString>

class QTimer;

namespace report {
class Layout;
}

class ReportFinder : public QObject {
    Q_OBJECT
public:
    explicit ReportFinder(const report::Layout &layout, QObject *parent = nullptr);

    // Searches for `text` after (forward) or before the hit `hit` of page `page`;
    // hit -1 with forward: from the top of the page, with backward: from its end
    // (the page itself searched again last). Replaces a search under way.
    void find(const QString &text, int page, int hit, bool forward);
    void cancel();
    bool searching() const;

signals:
    // The hit: its page, its index among the page's hits, its box (mm on the paper).
    void found(int page, int hit, const QRectF &box);
    void notFound();

private:
    void step();

    const report::Layout &m_layout;
    QTimer *m_timer;
    QString m_text;
    bool m_forward = true;
    int m_page = 0;      // the page to search next
    int m_after = -1;    // on the first page searched: hits up to this one do not count (forward)
    int m_before = -1;   // on the first page searched: hits from this one on do not count (backward)
    int m_pagesLeft = 0; // pages still to search, the first page searched once more at the end
};
