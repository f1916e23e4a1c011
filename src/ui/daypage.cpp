#include "ui/daypage.h"

#include "ui/cardflow.h"
#include "ui/deliverycard.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"

#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>

namespace {

constexpr int kHeaderHeight = 38;
constexpr int kTabsHeight = 25;

// The cards' ground: a calm picture filling the visible area behind the cards.
class CardsWidget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Rendered once per size: a card drawing its chart repaints only its part.
        if (m_ground.size() != size() * devicePixelRatio()) {
            m_ground = picturePixmap(QStringLiteral("daypage-background"), size(), devicePixelRatio());
        }
        QPainter p(this);
        p.drawPixmap(event->rect(), m_ground,
                     QRectF(event->rect().topLeft() * devicePixelRatio(), event->rect().size() * devicePixelRatio()));
    }

private:
    QPixmap m_ground;
};

} // namespace

DayPage::DayPage(QDate day, QWidget *content) : QObject(content), m_day(day)
{
    setObjectName(QStringLiteral("dayPage"));

    header = new QLabel(QLocale().toString(day, QLocale::ShortFormat), content);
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

    tabs = new QTabBar(content);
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

    area = new QScrollArea(content);
    area->setObjectName(QStringLiteral("dayArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(false);
    area->setAutoFillBackground(true);
    area->setPalette(QPalette(Qt::white));
    m_cardsWidget = new CardsWidget;
    m_cardsWidget->setObjectName(QStringLiteral("dayCards"));
    area->setWidget(m_cardsWidget);
    area->viewport()->installEventFilter(this);

    header->hide();
    tabs->hide();
    area->hide();

    connect(tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            filterByRecorder(tabs->tabText(index));
    });
}

DayPage::~DayPage()
{
    // The cards go with the scroll area.
    delete area;
    delete tabs;
    delete header;
}

void DayPage::setDeliveries(const QVector<DeliveryListing> &deliveries)
{
    const QSignalBlocker block(tabs);
    for (const DeliveryListing &d : deliveries) {
        auto *card = new DeliveryCard(m_cardsWidget);
        card->setDelivery(d);
        m_cards << card;
        // A tab for each name not seen yet; the name "Все" meets the first tab.
        bool known = false;
        for (int i = 0; i < tabs->count() && !known; ++i)
            known = tabs->tabText(i) == d.recorderName;
        if (!known)
            tabs->addTab(d.recorderName);
    }
    reflow();
}

void DayPage::setGeometry(const QRect &r)
{
    header->setGeometry(r.x(), r.y(), r.width(), kHeaderHeight);
    tabs->setGeometry(r.x(), r.y() + kHeaderHeight, r.width(), kTabsHeight);
    const int top = kHeaderHeight + kTabsHeight;
    area->setGeometry(r.x(), r.y() + top, r.width(), std::max(0, r.height() - top));
}

void DayPage::setPageVisible(bool visible)
{
    header->setVisible(visible);
    tabs->setVisible(visible);
    area->setVisible(visible);
    if (visible) {
        header->raise();
        tabs->raise();
        area->raise();
    }
}

bool DayPage::isPageVisible() const
{
    return area->isVisible();
}

void DayPage::scrollToTop()
{
    area->verticalScrollBar()->setValue(0);
}

QList<DeliveryCard *> DayPage::shownCards() const
{
    const QString name = tabs->currentIndex() >= 0 ? tabs->tabText(tabs->currentIndex()) : kAllRecorders;
    QList<DeliveryCard *> shown;
    for (DeliveryCard *card : m_cards)
        if (name == kAllRecorders || card->recorderName() == name)
            shown << card;
    return shown;
}

void DayPage::filterByRecorder(const QString &)
{
    scrollToTop();
    reflow();
}

void DayPage::reflow()
{
    const QList<DeliveryCard *> shown = shownCards();
    const int width = area->viewport()->width();
    const CardFlow flow = flowCards(int(shown.size()), QSize(DeliveryCard::Width, DeliveryCard::Height), width);
    for (DeliveryCard *card : m_cards)
        card->setVisible(shown.contains(card));
    for (int i = 0; i < shown.size(); ++i)
        shown[i]->move(flow.positions[i]);
    m_cardsWidget->resize(width, std::max(flow.height, area->viewport()->height()));
}

bool DayPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == area->viewport() && event->type() == QEvent::Resize)
        reflow();
    return QObject::eventFilter(watched, event);
}

void DayPage::startLoading()
{
    for (DeliveryCard *card : m_cards)
        m_pending << card;
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, &DayPage::loadNextCard);
    else
        emit loadingFinished();
}

void DayPage::loadNextCard()
{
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
        QTimer::singleShot(0, this, &DayPage::loadNextCard);
}
