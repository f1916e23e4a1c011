#pragma once
// A day page of the delivery browser: a header band with the date, a strip of
// recorder tabs ("Все" first, then each recorder name in order of first
// appearance) and a scroll area with one delivery card per delivery starting on
// the day. The cards show at once and draw their charts afterwards, one card per
// turn of the event loop, so the window stays responsive meanwhile.
#include "db/deliveries.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

class DeliveryCard;
class QLabel;
class QScrollArea;
class QTabBar;

class DayPage : public QObject {
    Q_OBJECT
public:
    // The header, tabs and scroll area are made children of `content`, hidden.
    DayPage(QDate day, QWidget *content);
    ~DayPage() override;

    QDate day() const { return m_day; }

    // Makes one card per delivery, in order, and the tabs of their recorders.
    void setDeliveries(const QVector<DeliveryListing> &deliveries);
    const QList<DeliveryCard *> &cards() const { return m_cards; }

    // Lays the page over the content area: header and tabs at the top, the scroll area below.
    void setGeometry(const QRect &area);
    // Shows or hides the whole page (header, tabs and scroll area).
    void setPageVisible(bool visible);
    bool isPageVisible() const;
    // Scrolls the cards back to the top.
    void scrollToTop();

    // Shows only the cards of the recorder named by the tab ("Все": all), re-flowed.
    void filterByRecorder(const QString &name);
    // The cards the selected tab shows, in order.
    QList<DeliveryCard *> shownCards() const;

    // Draws the cards' charts, one card per turn of the event loop; a card
    // destroyed meanwhile is skipped. An error stops the loading and is shown.
    void startLoading();
    bool loading() const { return !m_pending.isEmpty(); }

    QLabel *header;
    QTabBar *tabs;
    QScrollArea *area;

    static inline const QString kAllRecorders = QStringLiteral("Все");

signals:
    // Every card has its chart (or the loading stopped).
    void loadingFinished();

private:
    void loadNextCard();
    void reflow();
    bool eventFilter(QObject *watched, QEvent *event) override;

    QDate m_day;
    QWidget *m_cardsWidget;
    QList<DeliveryCard *> m_cards;
    QList<QPointer<DeliveryCard>> m_pending;
};
