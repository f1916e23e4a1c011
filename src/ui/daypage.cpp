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
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            m_sizes.clear();
            m_minimumSizes.clear();
        }
        QTabBar::changeEvent(event);
    }

private:
    QSize measured(int index, bool minimum) const
    {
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
        p.drawPixmap(event->rect(), m_ground,
                     QRectF(event->rect().topLeft() * view->devicePixelRatio(),
                            event->rect().size() * view->devicePixelRatio()));
    }

    std::function<void()> m_onResize;
    QPixmap m_ground;
};

} // namespace

DayPage::DayPage(QDate day, QWidget *parent) : QWidget(parent), m_day(day), m_filter(kAllRecorders)
{
    setObjectName(QStringLiteral("dayPage"));

    header = new QLabel(QLocale().toString(day, QLocale::ShortFormat), this);
    header->setFixedHeight(kHeaderHeight);
    header->setObjectName(QStringLiteral("dayHeader"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(16);
    font.setBold(true);
    header->setFont(font);
    header->setAlignment(Qt::AlignCenter);
    header->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, QColor(229, 229, 229));
    palette.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(palette);

    tabs = new RecorderTabs(this);
    tabs->setFixedHeight(kTabsHeight);
    tabs->setObjectName(QStringLiteral("recorderTabs"));
    tabs->setDrawBase(false);
    tabs->setExpanding(false);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setAutoFillBackground(true);
    tabs->setStyleSheet(QStringLiteral(
        "QTabBar { background: white; }"
        "QTabBar::tab { background: white; color: black; border: 1px solid #b9c8d8; border-radius: 3px;"
        "  padding: 2px 12px; margin: 1px 2px; min-width: 40px; height: 19px; }"
        "QTabBar::tab:hover { background: #e3eefa; border-color: #1f68b6; }"
        "QTabBar::tab:selected { background: #1f68b6; color: white; border-color: #1f68b6; }"));
    tabs->addTab(kAllRecorders);

    area = new CardArea(this, [this] { reflow(); });
    area->setObjectName(QStringLiteral("dayArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setAutoFillBackground(true);
    area->setPalette(QPalette(Qt::white));
    area->viewport()->setAutoFillBackground(false);
    m_cardsWidget = new QWidget;
    m_cardsWidget->setObjectName(QStringLiteral("dayCards"));
    area->setWidget(m_cardsWidget);
    m_cardsWidget->setAutoFillBackground(false);  // setWidget() turns it on
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &DayPage::makeCardsNearView);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(tabs);
    layout->addWidget(area, 1);

    connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            filterByRecorder(tabs->tabText(index));
    });
}

DayPage::~DayPage() = default;

void DayPage::setDeliveries(const QVector<DeliveryListing> &deliveries)
{
    const QSignalBlocker block(tabs);
    m_deliveries = deliveries;
    m_cardAt.fill(nullptr, deliveries.size());
    // A tab for each name not seen yet; the name "Все" meets the first tab.
    QSet<QString> names{kAllRecorders};
    for (const DeliveryListing &d : deliveries)
        if (!names.contains(d.recorderName)) {
            names.insert(d.recorderName);
            tabs->addTab(d.recorderName);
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

DeliveryCard *DayPage::makeCard(int index)
{
    auto *card = new DeliveryCard(m_cardsWidget);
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
    area->verticalScrollBar()->setValue(0);
}

QList<DeliveryCard *> DayPage::shownCards() const
{
    QList<DeliveryCard *> shown;
    for (int index : m_shown)
        if (DeliveryCard *card = m_cardAt[index])
            shown << card;
    return shown;
}

void DayPage::filterByRecorder(const QString &name)
{
    m_filter = name;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == name && tabs->currentIndex() != i) {
            const QSignalBlocker block(tabs);
            tabs->setCurrentIndex(i);
        }
    scrollToTop();
    reflow();
}

void DayPage::reflow()
{
    m_shown.clear();
    for (int i = 0; i < m_deliveries.size(); ++i)
        if (m_filter == kAllRecorders || m_deliveries[i].recorderName == m_filter)
            m_shown << i;
    const int width = area->viewport()->width();
    m_flow = flowCards(int(m_shown.size()), QSize(DeliveryCard::Width, DeliveryCard::Height), width);
    for (DeliveryCard *card : m_cardAt)
        if (card)
            card->hide();
    for (int i = 0; i < m_shown.size(); ++i)
        if (DeliveryCard *card = m_cardAt[m_shown[i]]) {
            card->move(m_flow.positions[i]);
            card->show();
        }
    m_cardsWidget->resize(width, std::max(m_flow.height, area->viewport()->height()));
    makeCardsNearView();
}

void DayPage::makeCardsNearView()
{
    // The view and one view's height above and below it; a screenful at least,
    // as the view has no size before it is first shown.
    const int height = std::max(area->viewport()->height(), 1200);
    const int top = area->verticalScrollBar()->value() - height;
    const int bottom = area->verticalScrollBar()->value() + 2 * height;
    for (int i = 0; i < m_shown.size(); ++i) {
        const int y = m_flow.positions[i].y();
        if (y + DeliveryCard::Height < top || m_cardAt[m_shown[i]])
            continue;
        if (y > bottom)
            break;
        DeliveryCard *card = makeCard(m_shown[i]);
        card->move(m_flow.positions[i]);
        card->show();
    }
}

void DayPage::startLoading()
{
    m_loadingStarted = true;
    if (m_pending.isEmpty())
        emit loadingFinished();
    else
        scheduleLoading();
}

void DayPage::scheduleLoading()
{
    if (!m_loadingStarted || m_loadingScheduled || m_pending.isEmpty())
        return;
    m_loadingScheduled = true;
    QTimer::singleShot(0, this, &DayPage::loadNextCard);
}

void DayPage::loadNextCard()
{
    m_loadingScheduled = false;
    while (!m_pending.isEmpty() && m_pending.first().isNull())
        m_pending.removeFirst();
    if (m_pending.isEmpty()) {
        emit loadingFinished();
        return;
    }
    QPointer<DeliveryCard> card = m_pending.takeFirst();
    if (!runCommand([&card] { card->loadSamples(); }))
        m_pending.clear();  // one message for a failing connection, not one per card
    if (m_pending.isEmpty())
        emit loadingFinished();
    else
        scheduleLoading();
}
