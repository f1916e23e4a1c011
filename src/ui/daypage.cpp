/*
 * Lays out one day's deliveries as cards and fills in their charts little by little. setDeliveries
 * keeps the list, adds the tabs and calls reflow, which picks the deliveries matching m_filter and
 * gives each a place from flowCards. makeCardsNearView then makes the cards missing near the view,
 * after each reflow and each scroll. Every new card joins m_pending, from which loadNextCard takes
 * one per timer turn once startLoading has been called. m_deliveries and m_cardAt share one index,
 * the delivery's, while m_shown and m_flow.positions share another, the place in the filtered
 * order.
 */
#include "ui/daypage.h"

#include "ui/cardflow.h"
#include "ui/deliverycard.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace {

constexpr int kHeaderHeight = 38;
constexpr int kTabsHeight = 25;

// The recorder tabs. A fleet's day has hundreds of recorders, and the tab bar
// asks every tab's size again for each tab added; a tab's size follows from its
// text alone here, so each is measured once.
class RecorderTabs : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override { return measured(index, false); }
    QSize minimumTabSizeHint(int index) const override { return measured(index, true); }
    void changeEvent(QEvent *event) override
    {
        // The cached sizes are keyed by text alone, so a new font or style would leave them stale.
        // They are dropped before the base class lays the tabs out again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_sizes.clear();
            m_minimumSizes.clear();
        }
        QTabBar::changeEvent(event);
    }

private:
    QSize measured(int index, bool minimum) const
    {
        // A reference to one of the two caches, so that the insert below lands in the member. Both
        // are mutable because Qt's size hints are const.
        QHash<QString, QSize> &sizes = minimum ? m_minimumSizes : m_sizes;
        const QString text = tabText(index);
        if (auto it = sizes.constFind(text); it != sizes.cend())
            return *it;
        const QSize size = minimum ? QTabBar::minimumTabSizeHint(index) : QTabBar::tabSizeHint(index);
        sizes.insert(text, size);
        return size;
    }

    // A wheel turn over the strip scrolls the page rather than switching the tab,
    // and so the filter.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

    mutable QHash<QString, QSize> m_sizes;
    mutable QHash<QString, QSize> m_minimumSizes;
};

// The scroll area of the cards. The cards stand on the view's own ground, a calm
// picture filling the view, still while the cards scroll over it; the cards
// flow anew when the view's width changes.
class CardArea : public QScrollArea {
public:
    CardArea(QWidget *parent, std::function<void()> onResize) : QScrollArea(parent), m_onResize(std::move(onResize)) {}

protected:
    // The ground is painted while the viewport's own paint event is being delivered, the time when
    // a painter may be opened on it. The cards' widget lies above it and fills no background, so
    // the picture shows between the cards.
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_onResize();
        else if (event->type() == QEvent::Paint)
            paintGround(static_cast<QPaintEvent *>(event));
        return QScrollArea::viewportEvent(event);
    }

private:
    void paintGround(QPaintEvent *event)
    {
        QWidget *view = viewport();
        // Rendered once per size: a card drawing its chart repaints only its part.
        if (m_ground.size() != view->size() * view->devicePixelRatio())
            m_ground = picturePixmap(QStringLiteral("daypage-background"), view->size(), view->devicePixelRatio());
        QPainter p(view);
        // The target is in logical pixels, the source in the pixmap's device pixels. At a ratio of
        // 1.5, an update at (10, 20) of 100 by 40 is read from (15, 30), 150 by 60.
        p.drawPixmap(event->rect(), m_ground,
                     QRectF(event->rect().topLeft() * view->devicePixelRatio(),
                            event->rect().size() * view->devicePixelRatio()));
    }

    std::function<void()> m_onResize;
    QPixmap m_ground;
};

} // namespace

DayPage::DayPage(QDate day, DataSource &source, QWidget *parent)
    : QWidget(parent), m_day(day), m_source(source), m_filter(kAllRecorders)
{
    setObjectName(QStringLiteral("dayPage"));

    m_header = new QLabel(QLocale().toString(day, QLocale::ShortFormat), this);
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setObjectName(QStringLiteral("dayHeader"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(16);
    font.setBold(true);
    m_header->setFont(font);
    m_header->setAlignment(Qt::AlignCenter);
    m_header->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_header->setAutoFillBackground(true);
    QPalette palette = m_header->palette();
    palette.setColor(QPalette::Window, QColor(229, 229, 229));
    palette.setColor(QPalette::WindowText, Qt::black);
    m_header->setPalette(palette);

    m_tabs = new RecorderTabs(this);
    m_tabs->setFixedHeight(kTabsHeight);
    m_tabs->setObjectName(QStringLiteral("recorderTabs"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->setElideMode(Qt::ElideRight);  // a long name is cut, whole in its tooltip
    m_tabs->setAutoFillBackground(true);
    m_tabs->setStyleSheet(QStringLiteral(
        "QTabBar { background: white; }"
        "QTabBar::tab { background: white; color: black; border: 1px solid #b9c8d8; border-radius: 3px;"
        "  padding: 2px 12px; margin: 1px 2px; min-width: 40px; max-width: 240px; height: 19px; }"
        "QTabBar::tab:hover { background: #e3eefa; border-color: #1f68b6; }"
        "QTabBar::tab:selected { background: #1f68b6; color: white; border-color: #1f68b6; }"));
    // Added before currentChanged is connected: the first tab of an empty bar becomes current by
    // itself, and filterByRecorder would then use m_area, which is not made yet.
    m_tabs->addTab(kAllRecorders);

    m_area = new CardArea(this, [this] { reflow(); });
    m_area->setObjectName(QStringLiteral("dayArea"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // reflow sets the size of the cards' widget itself, from the height the flow takes.
    m_area->setWidgetResizable(false);
    m_area->setAutoFillBackground(true);
    m_area->setPalette(QPalette(Qt::white));
    m_area->viewport()->setAutoFillBackground(false);
    m_cardsWidget = new QWidget;
    m_cardsWidget->setObjectName(QStringLiteral("dayCards"));
    m_area->setWidget(m_cardsWidget);
    m_cardsWidget->setAutoFillBackground(false);  // setWidget() turns it on
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &DayPage::makeCardsNearView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_tabs);
    layout->addWidget(m_area, 1);

    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            filterByRecorder(m_tabs->tabText(index));
    });
}

DayPage::~DayPage() = default;

void DayPage::setDeliveries(const QVector<DeliveryListing> &deliveries)
{
    const QSignalBlocker block(m_tabs);
    m_deliveries = deliveries;
    // Resizes as well as clears, so that m_cardAt has one slot per delivery and any index in
    // m_shown is valid in both lists.
    m_cardAt.fill(nullptr, deliveries.size());
    // A tab for each name not seen yet; the name "Все" meets the first tab.
    QSet<QString> names{kAllRecorders};
    for (const DeliveryListing &d : deliveries)
        if (!names.contains(d.recorderName)) {
            names.insert(d.recorderName);
            m_tabs->setTabToolTip(m_tabs->addTab(d.recorderName), d.recorderName);
        }
    reflow();
}

QList<DeliveryCard *> DayPage::cards() const
{
    QList<DeliveryCard *> made;
    for (DeliveryCard *card : m_cardAt)
        if (card)
            made << card;
    return made;
}

// Expects the slot at `index` to be empty and leaves the card unplaced and hidden; the caller
// moves and shows it. The card is a child of m_cardsWidget, which deletes it.
DeliveryCard *DayPage::makeCard(int index)
{
    auto *card = new DeliveryCard(m_source, m_cardsWidget);
    card->setDelivery(m_deliveries[index]);
    connect(card, &DeliveryCard::printRequested, this, &DayPage::printRequested);
    connect(card, &DeliveryCard::exportRequested, this, &DayPage::exportRequested);
    connect(card, &DeliveryCard::chartRequested, this, &DayPage::chartRequested);
    m_cardAt[index] = card;
    m_pending << card;
    scheduleLoading();
    return card;
}

void DayPage::scrollToTop()
{
    m_area->verticalScrollBar()->setValue(0);
}

QList<DeliveryCard *> DayPage::shownCards() const
{
    QList<DeliveryCard *> shown;
    for (int index : m_shown)
        if (DeliveryCard *card = m_cardAt[index])
            shown << card;
    return shown;
}

// Reached from a click on a tab and by direct call. After a click the tab is already current and
// the loop changes nothing; otherwise the tab is selected with signals blocked, so the method is
// not entered a second time. A name without a tab leaves the tabs alone and shows no cards.
void DayPage::filterByRecorder(const QString &name)
{
    m_filter = name;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->tabText(i) == name && m_tabs->currentIndex() != i) {
            const QSignalBlocker block(m_tabs);
            m_tabs->setCurrentIndex(i);
        }
    // Scrolled before the reflow, so that the cards are made around the top and not around the old
    // position.
    scrollToTop();
    reflow();
}

// With deliveries of A, B, A, B and the filter B, m_shown becomes {1, 3}, and positions[1] is the
// place of delivery 3. Cards already made are moved, not made again.
void DayPage::reflow()
{
    m_shown.clear();
    for (int i = 0; i < m_deliveries.size(); ++i)
        if (m_filter == kAllRecorders || m_deliveries[i].recorderName == m_filter)
            m_shown << i;
    const int width = m_area->viewport()->width();
    m_flow = flowCards(int(m_shown.size()), QSize(DeliveryCard::Width, DeliveryCard::Height), width);
    // All are hidden first, since a card outside the filter has no place in the new flow.
    for (DeliveryCard *card : m_cardAt)
        if (card)
            card->hide();
    for (int i = 0; i < m_shown.size(); ++i)
        if (DeliveryCard *card = m_cardAt[m_shown[i]]) {
            card->move(m_flow.positions[i]);
            card->show();
        }
    // Never lower than the view, even when few or no cards are shown.
    m_cardsWidget->resize(width, std::max(m_flow.height, m_area->viewport()->height()));
    makeCardsNearView();
}

void DayPage::makeCardsNearView()
{
    // The view and one view's height above and below it; a screenful at least,
    // as the view has no size before it is first shown.
    const int height = std::max(m_area->viewport()->height(), 1200);
    // For a view 700 high scrolled to 5000, the height counts as 1200, so cards are made from 3800
    // to 7400.
    const int top = m_area->verticalScrollBar()->value() - height;
    const int bottom = m_area->verticalScrollBar()->value() + 2 * height;
    for (int i = 0; i < m_shown.size(); ++i) {
        const int y = m_flow.positions[i].y();
        if (y + DeliveryCard::Height < top || m_cardAt[m_shown[i]])
            continue;
        // Stopping here relies on the places running downwards in the order of m_shown.
        if (y > bottom)
            break;
        DeliveryCard *card = makeCard(m_shown[i]);
        card->move(m_flow.positions[i]);
        card->show();
    }
}

// May be called again for a page shown again: with nothing waiting it reports the end at once,
// otherwise scheduleLoading keeps to a single timer.
void DayPage::startLoading()
{
    m_loadingStarted = true;
    if (m_pending.isEmpty())
        emit loadingFinished();
    else
        scheduleLoading();
}

// Keeps at most one timer under way, however many cards are made in one turn. Cards made before
// startLoading just wait in m_pending.
void DayPage::scheduleLoading()
{
    if (!m_loadingStarted || m_loadingScheduled || m_pending.isEmpty())
        return;
    m_loadingScheduled = true;
    QTimer::singleShot(0, this, &DayPage::loadNextCard);
}

void DayPage::loadNextCard()
{
    // Cleared first, so that the next turn can be scheduled from here or by a card made meanwhile.
    m_loadingScheduled = false;
    while (!m_pending.isEmpty() && m_pending.first().isNull())
        m_pending.removeFirst();
    if (m_pending.isEmpty()) {
        emit loadingFinished();
        return;
    }
    QPointer<DeliveryCard> card = m_pending.takeFirst();
    // After a failure the waiting cards stay without charts, but m_loadingStarted remains set, so
    // a card made by later scrolling is tried again.
    if (!runCommand([&card] { card->loadSamples(); }))
        m_pending.clear();  // one message for a failing connection, not one per card
    // Sent each time the queue runs dry, so it can come more than once for a page, for instance
    // after scrolling has made more cards.
    if (m_pending.isEmpty())
        emit loadingFinished();
    else
        scheduleLoading();
}
