#include "ui/deliverybrowser.h"

#include "db/datamodule.h"
#include "db/deliveries.h"
#include "core/calendar.h"
#include "core/walltime.h"
#include "ui/daypage.h"
#include "ui/deliverycard.h"
#include "ui/errorhandler.h"
#include "ui/monthcalendar.h"
#include "ui/pictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>

namespace {

constexpr int kLeftPanelWidth = 201;
constexpr int kCloseBarHeight = 43;
constexpr int kOpeningDelayMs = 100;

// The data of a tree node.
constexpr int kKindRole = Qt::UserRole;
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kParentYearRole = Qt::UserRole + 2;

QIcon nodeIcon(const QString &picture)
{
    QIcon icon;
    const QString normal = QStringLiteral(":/pictures/%1.svg").arg(picture);
    const QString selected = QStringLiteral(":/pictures/%1-selected.svg").arg(picture);
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active})
        icon.addFile(normal, QSize(24, 24), mode);
    icon.addFile(selected, QSize(24, 24), QIcon::Selected);
    return icon;
}

// The content area: white, laying its views over its whole surface.
class ContentArea : public QWidget {
public:
    ContentArea(QWidget *parent, std::function<void()> onResize) : QWidget(parent), m_onResize(std::move(onResize))
    {
        setAutoFillBackground(true);
        setPalette(QPalette(Qt::white));
    }

protected:
    void resizeEvent(QResizeEvent *) override { m_onResize(); }

private:
    std::function<void()> m_onResize;
};

QScrollArea *viewArea(QWidget *parent, const QString &name)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setAutoFillBackground(true);
    area->setPalette(QPalette(Qt::white));
    area->hide();
    return area;
}

} // namespace

BusySpinner::BusySpinner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("busyAnimation"));
    setFixedSize(56, 56);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BusySpinner::start()
{
    if (!m_timer)
        m_timer = startTimer(60);
    show();
}

void BusySpinner::stop()
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    hide();
}

bool BusySpinner::running() const
{
    return m_timer != 0;
}

void BusySpinner::timerEvent(QTimerEvent *)
{
    m_angle = (m_angle + 30) % 360;
    update();
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(m_angle);
    // Twelve spokes fading behind the leading one.
    for (int i = 0; i < 12; ++i) {
        QColor c(31, 104, 182);
        c.setAlphaF(0.15 + 0.85 * (i / 11.0));
        p.setPen(QPen(c, 4.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -14), QPointF(0, -24));
        p.rotate(30);
    }
}

DeliveryBrowser::DeliveryBrowser(int recorderFilter, QWidget *parent)
    : QWidget(parent), m_recorderFilter(recorderFilter)
{
    setObjectName(QStringLiteral("deliveryBrowser"));
    setWindowTitle(QStringLiteral("Список рейсов"));
    resize(870, 640);

    leftPanel = new QWidget(this);
    leftPanel->setObjectName(QStringLiteral("browserLeftPanel"));
    leftPanel->setFixedWidth(kLeftPanelWidth);
    leftPanel->setAutoFillBackground(true);
    leftPanel->setPalette(QPalette(QColor(236, 241, 246)));
    tree = new QTreeWidget(leftPanel);
    tree->setObjectName(QStringLiteral("yearTree"));
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setIndentation(27);
    tree->setIconSize(QSize(24, 24));
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont treeFont(QStringLiteral("Arial"));
    treeFont.setPixelSize(13);
    tree->setFont(treeFont);
    tree->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: white; border: none; border-right: 1px solid #c8d3df; }"
        "QTreeWidget::item { height: 26px; }"
        "QTreeWidget::item:selected { background: #1f68b6; color: white; }"));
    auto *bar = new QWidget(leftPanel);
    bar->setFixedHeight(kCloseBarHeight);
    closeButton = pictureButton(bar, QStringLiteral("closeButton"), QStringLiteral("cancel"), 26);
    closeButton->setToolTip(QStringLiteral("Закрой"));
    closeButton->setFixedSize(40, 40);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 1, 4, 2);
    barLayout->addWidget(closeButton);
    barLayout->addStretch();
    auto *leftLayout = new QVBoxLayout(leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(tree, 1);
    leftLayout->addWidget(bar);

    content = new ContentArea(this, [this] { layoutContent(); });
    content->setObjectName(QStringLiteral("browserContent"));
    spinner = new BusySpinner(content);
    spinner->hide();
    emptyNote = new QLabel(QStringLiteral("Нет рейсов после 01.01.2010"), content);
    emptyNote->setObjectName(QStringLiteral("emptyNote"));
    emptyNote->setAlignment(Qt::AlignCenter);
    QFont noteFont(QStringLiteral("Arial"));
    noteFont.setPixelSize(16);
    emptyNote->setFont(noteFont);
    emptyNote->setStyleSheet(QStringLiteral("color: #4a5a6a;"));
    emptyNote->hide();

    yearArea = viewArea(content, QStringLiteral("yearArea"));
    auto *yearWidget = new QWidget;
    yearWidget->setAutoFillBackground(true);
    yearWidget->setPalette(QPalette(Qt::white));
    int left = 10;
    int top = 10;
    for (int m = 0; m < 12; ++m) {
        auto *calendar = new MonthCalendar(MonthCalendar::Size::Small, yearWidget);
        calendar->setObjectName(QStringLiteral("smallCalendar%1").arg(m + 1));
        calendar->move(left, top);
        smallCalendars[m] = calendar;
        left += 341;
        if (left > 692) {
            left = 10;
            top += calendar->height() + 10;
        }
    }
    yearWidget->resize(692 + 332 + 10, top);
    yearArea->setWidget(yearWidget);

    monthArea = viewArea(content, QStringLiteral("monthArea"));
    m_monthWidget = new QWidget;
    m_monthWidget->setAutoFillBackground(true);
    m_monthWidget->setPalette(QPalette(Qt::white));
    largeCalendar = new MonthCalendar(MonthCalendar::Size::Large, m_monthWidget);
    monthArea->setWidget(m_monthWidget);

    for (MonthCalendar *c : smallCalendars)
        connect(c, &MonthCalendar::dayClicked, this,
                [this](int y, int m, int d) { runCommand([=, this] { showDay(y, m, d); }); });
    connect(largeCalendar, &MonthCalendar::dayClicked, this,
            [this](int y, int m, int d) { runCommand([=, this] { showDay(y, m, d); }); });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(leftPanel);
    layout->addWidget(content, 1);

    // A click that changes the selection is handled once, as a change; a click on
    // the selected node handles it again (back from a day page, or after an error).
    connect(tree, &QTreeWidget::currentItemChanged, this, [this] {
        m_changedByPress = m_pressed;
        runCommand([this] { handleSelection(); });
    });
    connect(tree, &QTreeWidget::itemClicked, this, [this] {
        const bool handled = m_changedByPress;
        m_pressed = m_changedByPress = false;
        if (!handled)
            runCommand([this] { handleSelection(); });
    });
    connect(closeButton, &QToolButton::clicked, this, [this] {
        if (auto *child = qobject_cast<QMdiSubWindow *>(parentWidget()))
            child->close();
        else
            close();
    });

    // The wheel scrolls the year view or the day page wherever the mouse is.
    qApp->installEventFilter(this);
}

DeliveryBrowser::~DeliveryBrowser()
{
    qDeleteAll(m_dayPages);
}

void DeliveryBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    // The window opens at once with an empty tree and the busy animation.
    spinner->start();
    QTimer::singleShot(kOpeningDelayMs, this, [this] { runCommand([this] { start(); }); });
}

void DeliveryBrowser::start()
{
    const auto done = qScopeGuard([this] {
        m_started = true;
        if (m_lastShown.view == View::None && !m_busy)
            spinner->stop();
    });
    layoutContent();
    buildTree();
    if (tree->topLevelItemCount() == 0) {
        emptyNote->show();
        emptyNote->raise();
        return;
    }
    tree->setCurrentItem(tree->topLevelItem(0));
}

void DeliveryBrowser::buildTree()
{
    const std::optional<DeliveryYears> years = readDeliveryYears(dataModule(), m_recorderFilter);
    if (!years)
        return;
    const QIcon yearIcon = nodeIcon(QStringLiteral("year"));
    const QIcon monthIcon = nodeIcon(QStringLiteral("month"));
    const QSignalBlocker block(tree);
    for (int y = years->newest; y >= years->oldest; --y) {
        auto *yearItem = new QTreeWidgetItem(tree, {QString::number(y)});
        yearItem->setIcon(0, yearIcon);
        yearItem->setData(0, kKindRole, int(View::Year));
        yearItem->setData(0, kValueRole, y);
        yearItem->setData(0, kParentYearRole, 0);
        for (int m = 1; m <= 12; ++m) {
            auto *monthItem = new QTreeWidgetItem(yearItem, {QString::number(m) + QStringLiteral(" - ") + monthName(m)});
            monthItem->setIcon(0, monthIcon);
            monthItem->setData(0, kKindRole, int(View::Month));
            monthItem->setData(0, kValueRole, m);
            monthItem->setData(0, kParentYearRole, y);
        }
    }
}

// A view taken from its cache is revealed at once; a view that must be filled
// is revealed when filled, but no sooner than MinimumBusyMs after the selection.
void DeliveryBrowser::handleSelection()
{
    if (m_busy)
        return;
    m_busy = true;
    leftPanel->setEnabled(false);
    bool revealLater = false;
    const auto end = qScopeGuard([this, &revealLater] {
        if (!revealLater)
            endSelection();
    });

    QTreeWidgetItem *item = tree->currentItem();
    if (!item)
        return;
    for (DayPage *page : m_dayPages)
        page->setPageVisible(false);
    const ShownView node{View(item->data(0, kKindRole).toInt()), item->data(0, kValueRole).toInt(),
                         item->data(0, kParentYearRole).toInt()};
    if (node == m_lastShown)
        return;

    QElapsedTimer elapsed;
    elapsed.start();
    // Until the view is shown, no view counts as shown: a failed filling is retried.
    m_lastShown = ShownView();
    QScrollArea *shown = nullptr;
    bool filled = false;
    if (node.view == View::Year) {
        const int year = node.value;
        monthArea->hide();
        yearArea->verticalScrollBar()->setValue(0);
        shown = yearArea;
        if (m_yearKey != year) {
            yearArea->hide();
            spinner->start();
            spinner->raise();
            spinner->repaint();
            m_yearKey = 0;
            // One query for the whole year, shared by the twelve calendars.
            const QVector<DayDeliveries> days =
                readDayDeliveries(dataModule(), QDate(year, 1, 1), QDate(year, 12, 31), m_recorderFilter);
            for (int m = 1; m <= 12; ++m)
                smallCalendars[m - 1]->showMonth(year, m, days);
            m_yearKey = year;
            filled = true;
        }
    } else if (node.view == View::Month) {
        const int key = node.value + 100 * node.parentYear;
        yearArea->hide();
        monthArea->verticalScrollBar()->setValue(0);
        monthArea->horizontalScrollBar()->setValue(0);
        shown = monthArea;
        if (m_monthKey != key) {
            monthArea->hide();
            spinner->start();
            spinner->raise();
            spinner->repaint();
            m_monthKey = 0;
            largeCalendar->fill(node.parentYear, node.value, m_recorderFilter);
            m_monthKey = key;
            filled = true;
        }
    }
    m_lastShown = node;
    if (!shown)
        return;

    const auto reveal = [this, shown] {
        spinner->stop();
        shown->show();
        shown->raise();
    };
    const qint64 wait = MinimumBusyMs - elapsed.elapsed();
    if (!filled || wait <= 0) {
        reveal();
        return;
    }
    revealLater = true;
    QTimer::singleShot(int(wait), this, [this, reveal] {
        // A day opened meanwhile keeps the content area.
        if (m_lastShown.view != View::Day)
            reveal();
        else
            spinner->stop();
        endSelection();
    });
}

void DeliveryBrowser::endSelection()
{
    if (m_lastShown.view != View::Year && m_lastShown.view != View::Month)
        spinner->stop();
    leftPanel->setEnabled(true);
    tree->setFocus();
    m_busy = false;
}

void DeliveryBrowser::showDay(int year, int month, int day)
{
    const QDate date(year, month, day);
    DayPage *page = nullptr;
    for (DayPage *p : m_dayPages)
        if (p->day() == date)
            page = p;
    if (page) {
        page->scrollToTop();
    } else {
        // The deliveries first: a failing query leaves the shown view as it was.
        const QVector<DeliveryListing> deliveries =
            readDeliveries(dataModule(), m_recorderFilter, wallTime(date, QTime(0, 0, 0)),
                           wallTime(date, QTime(23, 59, 59)));
        page = new DayPage(date, content);
        page->setGeometry(content->rect());
        page->setDeliveries(deliveries);
        connectCards(page);
        m_dayPages << page;
    }
    yearArea->hide();
    monthArea->hide();
    emptyNote->hide();
    for (DayPage *p : m_dayPages)
        if (p != page)
            p->setPageVisible(false);
    page->setPageVisible(true);
    m_currentDay = page;
    m_lastShown = ShownView{View::Day, 0, 0};
    // The page paints with its cards empty, then the cards draw one by one.
    page->startLoading();
}

void DeliveryBrowser::connectCards(DayPage *page)
{
    connect(page, &DayPage::printRequested, this, [this](int id) {
        if (id > 0)
            emit printRequested(id);
    });
    connect(page, &DayPage::exportRequested, this, [this](int id) {
        if (id > 0)
            emit exportRequested(id);
    });
    connect(page, &DayPage::chartRequested, this, [this](int id) {
        if (id > 0)
            emit chartRequested(id);
    });
}

void DeliveryBrowser::layoutContent()
{
    const QRect r = content->rect();
    spinner->move((r.width() - spinner->width()) / 2, (r.height() - spinner->height()) / 2);
    emptyNote->setGeometry(r);
    yearArea->setGeometry(r);
    monthArea->setGeometry(r);
    // The large calendar centred, at the origin when the area is smaller.
    const QSize size = largeCalendar->size();
    m_monthWidget->resize(std::max(r.width(), size.width()), std::max(r.height(), size.height()));
    largeCalendar->move(std::max(0, (r.width() - size.width()) / 2), std::max(0, (r.height() - size.height()) / 2));
    for (DayPage *page : m_dayPages)
        page->setGeometry(r);
}

QScrollArea *DeliveryBrowser::wheelTarget() const
{
    if (yearArea->isVisible())
        return yearArea;
    if (m_lastShown.view == View::Day && m_currentDay)
        return m_currentDay->area;
    return nullptr;
}

// Watches the wheel turns over the browser's own widgets, never consuming them:
// a turn in another window (the chart window, a preview, a dialog) is none of
// its business. An area under the mouse scrolls itself; elsewhere in the browser
// the wheel scrolls the target.
bool DeliveryBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == tree->viewport()) {
        m_pressed = true;
        m_changedByPress = false;
    }
    if (event->type() == QEvent::Wheel && watched->isWidgetType()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A turn passes the filter once for each widget it propagates to.
        const qulonglong stamp = wheel->timestamp() ^ (qulonglong(quintptr(event)) << 1);
        if (stamp != m_lastWheel) {
            m_lastWheel = stamp;
            QScrollArea *target = wheelTarget();
            auto *widget = static_cast<QWidget *>(watched);
            if (target && (widget == this || isAncestorOf(widget)) && widget != target &&
                !target->isAncestorOf(widget)) {
                QScrollBar *bar = target->verticalScrollBar();
                bar->setValue(bar->value() - wheel->angleDelta().y());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DeliveryBrowser::closeEvent(QCloseEvent *event)
{
    qApp->removeEventFilter(this);
    qDeleteAll(m_dayPages);
    m_dayPages.clear();
    m_currentDay = nullptr;
    emit closing();
    QWidget::closeEvent(event);
}
