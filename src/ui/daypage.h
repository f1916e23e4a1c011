#pragma once
// A day page of the delivery browser: a header band with the date, a strip of
// recorder tabs ("Все" first, then each recorder name in order of first
// appearance) and a scroll area with one delivery card per delivery starting on
// the day. The cards show at once and draw their charts afterwards, one card per
// turn of the event loop, so the window stays responsive meanwhile. A fleet's day
// holds hundreds of deliveries: a card is made only when its place comes near
// the view, so the page opens as fast for 500 deliveries as for 5.
#include "db/deliveries.h"
#include "ui/cardflow.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class DataSource;
class DeliveryCard;
class QLabel;
class QScrollArea;
class QTabBar;

class DayPage : public QWidget {
    Q_OBJECT
public:
    // source: where the cards read their samples.
    DayPage(QDate day, DataSource &source, QWidget *parent = nullptr);
    ~DayPage() override;

    QDate day() const { return m_day; }

    // Takes the day's deliveries, in order, and makes the tabs of their recorders
    // and the cards in view.
    void setDeliveries(const QVector<DeliveryListing> &deliveries);
    int deliveryCount() const { return int(m_deliveries.size()); }
    // The cards made so far, in the order of the deliveries.
    QList<DeliveryCard *> cards() const;

    // Scrolls the cards back to the top.
    void scrollToTop();

    // Shows only the cards of the recorder named (kAllRecorders: all), re-flowed
    // from the top; the tab of that name is selected.
    void filterByRecorder(const QString &name);
    // The cards made so far that the selected tab shows, in order.
    QList<DeliveryCard *> shownCards() const;

    // Draws the charts of the cards made, one card per turn of the event loop,
    // and of each card made later; a card destroyed meanwhile is skipped. An
    // error stops the loading and is shown.
    void startLoading();
    bool loading() const { return !m_pending.isEmpty(); }

    // The scroll area of the cards.
    QScrollArea *cardArea() const { return m_area; }

    static inline const QString kAllRecorders = QStringLiteral("Все");

signals:
    // Every card made has its chart (or the loading stopped).
    void loadingFinished();
    // A card's buttons or chart.
    void printRequested(int deliveryId);
    void exportRequested(int deliveryId);
    void chartRequested(int deliveryId);

private:
    void loadNextCard();
    void scheduleLoading();
    void reflow();
    // Makes the shown cards whose places lie in or near the view.
    void makeCardsNearView();
    DeliveryCard *makeCard(int index);

    QDate m_day;
    DataSource &m_source;
    QLabel *m_header;
    QTabBar *m_tabs;
    QScrollArea *m_area;
    QWidget *m_cardsWidget;
    QVector<DeliveryListing> m_deliveries;
    QVector<DeliveryCard *> m_cardAt;  // per delivery; null until made
    QVector<int> m_shown;              // the deliveries the selected tab shows
    QString m_filter;                  // the recorder shown, or kAllRecorders
    CardFlow m_flow;                   // the places of the shown cards
    QList<QPointer<DeliveryCard>> m_pending;
    bool m_loadingStarted = false;
    bool m_loadingScheduled = false;
};
