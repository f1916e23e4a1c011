/*
 * Lets the user pick a year or month in a tree and shows its deliveries as calendars, from which a
 * clicked day opens a page of cards. The first show schedules start, which builds the tree and
 * selects the newest month; from then on a selection change leads to handleSelection and a day
 * click to showDay. m_lastShown names what the content area shows or is about to show. m_yearKey
 * and m_monthKey name what the calendars hold, so a view already filled needs no query. m_busy
 * bars a second selection until endSelection has finished the first.
 */
#include "ui/deliverybrowser.h"

#include "core/calendar.h"
#include "core/walltime.h"
#include "ui/datasource.h"
#include "ui/daypage.h"
#include "ui/deliverycard.h"
#include "ui/errorhandler.h"
#include "ui/monthcalendar.h"
#include "ui/pictures.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

constexpr int kLeftPanelWidth = 201;
constexpr int kCloseBarHeight = 43;
constexpr int kOpeningDelayMs = 100;

// The data of a tree node.
constexpr int kKindRole = Qt::UserRole;
// A year node holds its year here and 0 as its parent year; a month node holds 1 to 12 here and
// its year as parent. March 2015 is thus View::Month, 3, 2015.
constexpr int kValueRole = Qt::UserRole + 1;
constexpr int kParentYearRole = Qt::UserRole + 2;

// Item views draw the icon of a selected row in Selected mode, so the picture changes with the
// selection and needs no code for it.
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

// The year view's twelve calendars, as many side by side as the width holds (at
// most four, at least one), as a layout with a height for each width, so that the
// year area scrolls vertically only while one column fits.
class CalendarGrid : public QLayout {
public:
    explicit CalendarGrid(QWidget *parent) : QLayout(parent) { setContentsMargins(kMargin, kMargin, kMargin, kMargin); }
    // Deletes the layout items only; the calendars are children of the parent widget.
    ~CalendarGrid() override { qDeleteAll(m_items); }

    static constexpr int kMargin = 10;
    static constexpr int kSpacing = 9;
    static constexpr int kMostColumns = 4;

    void addItem(QLayoutItem *item) override { m_items << item; }
    int count() const override { return int(m_items.size()); }
    // Qt walks a layout until it gets null, so an index out of range must give null, as value()
    // does here.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Runs the same placing without moving anything, so the height promised for a width is the
    // height setGeometry uses.
    int heightForWidth(int width) const override { return place(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return {width(kMostColumns), heightForWidth(width(kMostColumns))}; }
    QSize minimumSize() const override { return {width(1), heightForWidth(width(1))}; }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        place(rect, true);
    }

    // How many columns a width holds.
    int columnsFor(int width) const
    {
        const QSize cell = cellSize();
        // n columns need n cells, n - 1 gaps and two margins, so one gap is added to the width
        // before dividing by cell plus gap. With cells 200 wide, a width of 638 gives 627 / 209 =
        // 3 columns and 637 gives 2. A width too small for one column still gives one.
        return std::clamp((width - 2 * kMargin + kSpacing) / std::max(1, cell.width() + kSpacing), 1, kMostColumns);
    }

private:
    // The first calendar's size stands for all, so the grid needs items of equal size.
    QSize cellSize() const { return m_items.isEmpty() ? QSize() : m_items.first()->sizeHint(); }
    int width(int columns) const { return 2 * kMargin + columns * cellSize().width() + (columns - 1) * kSpacing; }
    // Places the calendars (when `apply`) and gives the height they take.
    int place(const QRect &rect, bool apply) const
    {
        const QSize cell = cellSize();
        // In a width of 700 with cells 200 wide, three columns take 638 with their margins. The
        // left edge is then (700 - 638) / 2 + 10 = 41, with 41 left on the right too. Item 7 lands
        // in row 2, column 1, both counted from 0.
        const int columns = columnsFor(rect.width());
        // The columns centred in the width.
        const int left = rect.x() + std::max(kMargin, (rect.width() - width(columns)) / 2 + kMargin);
        int rows = 0;
        for (int i = 0; i < m_items.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            if (apply)
                m_items[i]->setGeometry(QRect(QPoint(left + column * (cell.width() + kSpacing),
                                                     rect.y() + kMargin + row * (cell.height() + kSpacing)),
                                              cell));
            rows = row + 1;
        }
        // Without items rows stays 0 and only the two margins remain; std::max keeps the gaps from
        // going negative.
        return 2 * kMargin + rows * cell.height() + std::max(0, rows - 1) * kSpacing;
    }

    QList<QLayoutItem *> m_items;
};

QScrollArea *viewArea(QWidget *parent, const QString &name)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(name);
    area->setFrameShape(QFrame::NoFrame);
    // The inner widget follows the width of the view, which lets CalendarGrid choose its columns
    // and the month layout centre its calendar.
    area->setWidgetResizable(true);
    area->setAutoFillBackground(true);
    area->setPalette(QPalette(Qt::white));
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
    // Timer ids from startTimer are not 0 on success, so 0 means stopped. A second start keeps the
    // running timer instead of adding one that stop would never kill.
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

void BusySpinner::timerEvent(QTimerEvent *)
{
    // A step equals the angle between two spokes, so the pattern moves on by one spoke; a full
    // turn takes 12 steps of 60 ms, about 720 ms.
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
        // The opacity runs from 0.15 for the first spoke drawn to 1.0 for the twelfth. Since each
        // is drawn 30 degrees further clockwise, the brightest leads the rotation.
        c.setAlphaF(0.15 + 0.85 * (i / 11.0));
        p.setPen(QPen(c, 4.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(0, -14), QPointF(0, -24));
        p.rotate(30);
    }
}

// Builds the widgets and connections without reading from the source; the first query waits for
// start, so the window can appear before it.
DeliveryBrowser::DeliveryBrowser(int recorderFilter, DataSource &source, QWidget *parent)
    : QWidget(parent), m_recorderFilter(recorderFilter), m_source(source)
{
    setObjectName(QStringLiteral("deliveryBrowser"));
    setWindowTitle(QStringLiteral("Список рейсов"));
    resize(870, 640);

    m_leftPanel = new QWidget(this);
    m_leftPanel->setObjectName(QStringLiteral("browserLeftPanel"));
    m_leftPanel->setFixedWidth(kLeftPanelWidth);
    m_leftPanel->setAutoFillBackground(true);
    m_leftPanel->setPalette(QPalette(QColor(236, 241, 246)));
    m_tree = new QTreeWidget(m_leftPanel);
    m_tree->setObjectName(QStringLiteral("yearTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIndentation(27);
    m_tree->setIconSize(QSize(24, 24));
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont treeFont(QStringLiteral("Arial"));
    treeFont.setPixelSize(13);
    m_tree->setFont(treeFont);
    m_tree->setStyleSheet(QStringLiteral(
        "QTreeWidget { background: white; border: none; border-right: 1px solid #c8d3df; }"
        "QTreeWidget::item { height: 26px; }"
        "QTreeWidget::item:selected { background: #1f68b6; color: white; }"));
    auto *bar = new QWidget(m_leftPanel);
    bar->setFixedHeight(kCloseBarHeight);
    m_closeButton = pictureButton(bar, QStringLiteral("closeButton"), QStringLiteral("cancel"), 26);
    m_closeButton->setToolTip(QStringLiteral("Закрой"));
    m_closeButton->setFixedSize(40, 40);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 1, 4, 2);
    barLayout->addWidget(m_closeButton);
    barLayout->addStretch();
    // The recorder a browser opened for one recorder shows.
    m_recorderText = new QLabel(m_leftPanel);
    m_recorderText->setObjectName(QStringLiteral("recorderFilterText"));
    m_recorderText->setWordWrap(true);
    m_recorderText->setContentsMargins(8, 6, 8, 6);
    QFont recorderFont(QStringLiteral("Arial"));
    recorderFont.setPixelSize(13);
    recorderFont.setBold(true);
    m_recorderText->setFont(recorderFont);
    m_recorderText->setStyleSheet(QStringLiteral("background: #1f68b6; color: white;"));
    m_recorderText->hide();
    auto *leftLayout = new QVBoxLayout(m_leftPanel);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    leftLayout->addWidget(m_recorderText);
    leftLayout->addWidget(m_tree, 1);
    leftLayout->addWidget(bar);

    // The views stacked in the content area: the busy page (the spinner on white),
    // the note of an empty browser, the year view, the month view, and a page per
    // day opened.
    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("browserContent"));
    m_content->setAutoFillBackground(true);
    m_content->setPalette(QPalette(Qt::white));
    m_busyPage = new QWidget;
    m_busyPage->setObjectName(QStringLiteral("busyPage"));
    m_spinner = new BusySpinner(m_busyPage);
    m_spinner->hide();
    auto *busyLayout = new QGridLayout(m_busyPage);
    busyLayout->addWidget(m_spinner, 0, 0, Qt::AlignCenter);
    m_content->addWidget(m_busyPage);

    m_emptyNote = new QLabel(QStringLiteral("Нет рейсов после 01.01.2010"));
    m_emptyNote->setObjectName(QStringLiteral("emptyNote"));
    m_emptyNote->setAlignment(Qt::AlignCenter);
    QFont noteFont(QStringLiteral("Arial"));
    noteFont.setPixelSize(16);
    m_emptyNote->setFont(noteFont);
    m_emptyNote->setStyleSheet(QStringLiteral("color: #4a5a6a;"));
    m_content->addWidget(m_emptyNote);

    m_yearArea = viewArea(m_content, QStringLiteral("yearArea"));
    auto *yearWidget = new QWidget;
    yearWidget->setAutoFillBackground(true);
    yearWidget->setPalette(QPalette(Qt::white));
    auto *grid = new CalendarGrid(yearWidget);
    for (int m = 0; m < 12; ++m) {
        auto *calendar = new MonthCalendar(MonthCalendar::Size::Small, yearWidget);
        calendar->setObjectName(QStringLiteral("smallCalendar%1").arg(m + 1));
        grid->addWidget(calendar);
        // January is at index 0, so month m is found at m - 1 when handleSelection fills the
        // calendars.
        m_smallCalendars[m] = calendar;
    }
    m_yearArea->setWidget(yearWidget);
    m_content->addWidget(m_yearArea);

    m_monthArea = viewArea(m_content, QStringLiteral("monthArea"));
    auto *monthWidget = new QWidget;
    monthWidget->setAutoFillBackground(true);
    monthWidget->setPalette(QPalette(Qt::white));
    m_largeCalendar = new MonthCalendar(MonthCalendar::Size::Large, monthWidget);
    m_largeCalendar->setObjectName(QStringLiteral("largeCalendar"));
    // Centred, at the origin when the area is smaller.
    auto *monthLayout = new QGridLayout(monthWidget);
    monthLayout->setContentsMargins(0, 0, 0, 0);
    monthLayout->addWidget(m_largeCalendar, 0, 0, Qt::AlignCenter);
    m_monthArea->setWidget(monthWidget);
    m_content->addWidget(m_monthArea);
    m_content->setCurrentWidget(m_busyPage);

    // showDay reads the database and may throw, and an exception must not travel through Qt's
    // signal delivery; hence runCommand around it.
    for (MonthCalendar *c : m_smallCalendars)
        connect(c, &MonthCalendar::dayClicked, this,
                [this](int y, int m, int d) { runCommand([=, this] { showDay(y, m, d); }); });
    connect(m_largeCalendar, &MonthCalendar::dayClicked, this,
            [this](int y, int m, int d) { runCommand([=, this] { showDay(y, m, d); }); });
    // The request goes through the tree's selection, so the tree and the calendar stay on the same
    // month.
    connect(m_largeCalendar, &MonthCalendar::monthRequested, this, &DeliveryBrowser::showMonth);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_leftPanel);
    layout->addWidget(m_content, 1);

    // A click that changes the selection is handled once, as a change; a click on
    // the selected node handles it again (back from a day page, or after an error).
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        // A mouse press sets m_pressed before the tree changes its current item, so this is true
        // only for a change made by the mouse. A change by key or by code leaves it false.
        m_changedByPress = m_pressed;
        runCommand([this] { handleSelection(); });
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this] {
        const bool handled = m_changedByPress;
        // Both are reset, so that a later change by key is not taken for part of this click.
        m_pressed = m_changedByPress = false;
        if (!handled)
            runCommand([this] { handleSelection(); });
    });
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeChildWindow(this); });

    // A press on the tree, to tell a click that changes the selection.
    m_tree->viewport()->installEventFilter(this);
}

DeliveryBrowser::~DeliveryBrowser() = default;

void DeliveryBrowser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the window again must not build the tree a second time.
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    // The window opens at once with an empty tree and the busy animation.
    m_spinner->start();
    // The delay returns control to the event loop, so the window and spinner can be painted before
    // the queries block it. With `this` as context, the call is dropped if the browser is
    // destroyed first.
    QTimer::singleShot(kOpeningDelayMs, this, [this] { runCommand([this] { start(); }); });
}

void DeliveryBrowser::start()
{
    // Runs on every way out, a thrown error included. The spinner is stopped here only when no
    // view came up and no selection is under way, as for an empty result; a selection still
    // waiting stops it itself.
    const auto done = qScopeGuard([this] {
        m_started = true;
        if (m_lastShown.view == View::None && !m_busy)
            m_spinner->stop();
    });
    // A registered recorder reads as "№ 12 name". Without a registration or with a blank name just
    // the number is shown, and its deliveries are listed all the same.
    if (m_recorderFilter > 0) {
        const std::optional<RecorderRow> row = m_source.recorder(m_recorderFilter);
        const QString name = row ? row->name.trimmed() : QString();
        const QString recorder = QStringLiteral("№ %1").arg(m_recorderFilter) +
                                 (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
        setWindowTitle(QStringLiteral("Список рейсов — ") + recorder);
        m_recorderText->setText(recorder);
        m_recorderText->setToolTip(recorder);
        m_recorderText->show();
    }
    const std::optional<DeliveryYears> years = m_source.deliveryYears(m_recorderFilter);
    if (!years) {
        m_content->setCurrentWidget(m_emptyNote);
        return;
    }
    // The tree must be filled before showMonth, which looks for the month among its nodes and does
    // nothing when the year is missing.
    buildTree(*years);
    // The month of the newest delivery, its day selected.
    showMonth(years->newestDay);
}

void DeliveryBrowser::showMonth(QDate day)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *year = m_tree->topLevelItem(i);
        if (year->data(0, kValueRole).toInt() != day.year())
            continue;
        year->setExpanded(true);
        // Changing the current item runs handleSelection before this call returns, so the large
        // calendar is already on the new month when the day is selected below. January is child 0.
        m_tree->setCurrentItem(year->child(day.month() - 1));
        m_largeCalendar->setSelectedDay(day);
        return;
    }
}

void DeliveryBrowser::buildTree(const DeliveryYears &years)
{
    const QIcon yearIcon = nodeIcon(QStringLiteral("year"));
    const QIcon monthIcon = nodeIcon(QStringLiteral("month"));
    // No selection change may reach handleSelection while the nodes are being added; the first one
    // is to come from showMonth.
    const QSignalBlocker block(m_tree);
    // Newest year first, each with all twelve months whether or not they have deliveries.
    for (int y = years.newest; y >= years.oldest; --y) {
        auto *yearItem = new QTreeWidgetItem(m_tree, {QString::number(y)});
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
    // Keeps the tree from being clicked until the view is revealed; endSelection enables it again.
    m_leftPanel->setEnabled(false);
    bool revealLater = false;
    // Covers the early returns and a throwing query alike, so the browser cannot stay locked. When
    // the reveal is put off, the timer takes over the duty of calling endSelection.
    const auto end = qScopeGuard([this, &revealLater] {
        if (!revealLater)
            endSelection();
    });

    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    const ShownView node{View(item->data(0, kKindRole).toInt()), item->data(0, kValueRole).toInt(),
                         item->data(0, kParentYearRole).toInt()};
    if (node == m_lastShown) {
        showView(node.view == View::Year ? m_yearArea : m_monthArea);  // back from a day page
        return;
    }

    // Started before the query, so its time counts towards MinimumBusyMs: after a query of 120 ms
    // only the rest is waited.
    QElapsedTimer elapsed;
    elapsed.start();
    // Until the view is shown, no view counts as shown: a failed filling is retried.
    m_lastShown = ShownView();
    QScrollArea *shown = nullptr;
    bool filled = false;
    if (node.view == View::Year) {
        const int year = node.value;
        m_yearArea->verticalScrollBar()->setValue(0);
        shown = m_yearArea;
        // After a day page m_lastShown no longer matches the node but the key still does, so the
        // calendars return without a query or the spinner.
        if (m_yearKey != year) {
            showBusy();
            // Cleared before the query and set after the last calendar is filled. If something
            // throws in between, the calendars do not pass for a finished year and the next
            // selection fills them again.
            m_yearKey = 0;
            // One query for the whole year, shared by the twelve calendars.
            const QVector<DayDeliveries> days =
                m_source.dayDeliveries(QDate(year, 1, 1), QDate(year, 12, 31), m_recorderFilter);
            for (int m = 1; m <= 12; ++m)
                m_smallCalendars[m - 1]->showMonth(year, m, days);
            m_yearKey = year;
            filled = true;
        }
    } else if (node.view == View::Month) {
        // March 2015 gives 3 + 100 * 2015 = 201503. Months stay below 100, so no two months share
        // a key, and none equals 0, which marks an unfilled calendar.
        const int key = node.value + 100 * node.parentYear;
        m_monthArea->verticalScrollBar()->setValue(0);
        m_monthArea->horizontalScrollBar()->setValue(0);
        shown = m_monthArea;
        if (m_monthKey != key) {
            showBusy();
            m_monthKey = 0;
            const QDate first(node.parentYear, node.value, 1);
            // The last day is found by going a month on and a day back: for February 2012 that is
            // 1 March less one day, 29 February.
            m_largeCalendar->showMonth(node.parentYear, node.value,
                                       m_source.dayDeliveries(first, first.addMonths(1).addDays(-1), m_recorderFilter));
            m_monthKey = key;
            filled = true;
        }
    }
    // Set before a delayed reveal, so that a day opened during the wait can replace it and the
    // timer can tell.
    m_lastShown = node;
    if (!shown)
        return;

    const auto reveal = [this, shown] { showView(shown); };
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
            m_spinner->stop();
        endSelection();
    });
}

void DeliveryBrowser::endSelection()
{
    // A revealed year or month has stopped the spinner through showView; this is for a selection
    // that failed or found no node.
    if (m_lastShown.view != View::Year && m_lastShown.view != View::Month)
        m_spinner->stop();
    // Must come before the focus is set, as a disabled widget does not take it.
    m_leftPanel->setEnabled(true);
    // The month view takes the keys that move between its days.
    if (m_lastShown.view == View::Month)
        m_largeCalendar->setFocus();
    else
        m_tree->setFocus();
    // Cleared last, so that a selection change raised while the focus moves is still ignored.
    m_busy = false;
}

void DeliveryBrowser::showDay(int year, int month, int day)
{
    const QDate date(year, month, day);
    DayPage *page = nullptr;
    // Each day keeps its one page once opened, so coming back to it shows the same cards without
    // another query.
    for (DayPage *p : m_dayPages)
        if (p->day() == date)
            page = p;
    if (page) {
        page->scrollToTop();
    } else {
        // The deliveries first: a failing query leaves the shown view as it was.
        const QVector<DeliveryListing> deliveries =
            m_source.deliveries(m_recorderFilter, wallTime(date, QTime(0, 0, 0)),
                           wallTime(date, QTime(23, 59, 59)));
        page = new DayPage(date, m_source);
        page->setDeliveries(deliveries);
        connectCards(page);
        // The stack takes ownership of the page; m_dayPages only serves to find it again.
        m_content->addWidget(page);
        m_dayPages << page;
    }
    showView(page);
    m_currentDay = page;
    // Marks that no tree node is on show, so a click on the selected node is handled as a new
    // selection, and wheel turns go to the day page.
    m_lastShown = ShownView{View::Day, 0, 0};
    // The page paints with its cards empty, then the cards draw one by one.
    page->startLoading();
}

void DeliveryBrowser::showBusy()
{
    m_content->setCurrentWidget(m_busyPage);
    m_spinner->start();
    // Painted at once, because the query that follows blocks the event loop and a queued paint
    // would come too late.
    m_spinner->repaint();
}

void DeliveryBrowser::showView(QWidget *view)
{
    m_spinner->stop();
    m_content->setCurrentWidget(view);
}

// Passes the cards' requests on as the browser's own signals, dropping ids that are 0 or negative.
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

QScrollArea *DeliveryBrowser::wheelTarget() const
{
    if (m_content->currentWidget() == m_yearArea)
        return m_yearArea;
    if (m_lastShown.view == View::Day && m_currentDay)
        return m_currentDay->cardArea();
    return nullptr;
}

// A wheel turn that no widget of the browser took for itself (over the tree's
// empty part, the panels, the tab strip) scrolls the year view or the day page;
// the month view stays. A turn in another window never reaches the browser.
void DeliveryBrowser::wheelEvent(QWheelEvent *event)
{
    QScrollArea *target = wheelTarget();
    if (!target) {
        // Left unaccepted, the event goes on to the parent widget.
        event->ignore();
        return;
    }
    QScrollBar *bar = target->verticalScrollBar();
    // One notch towards the user is usually -120, which moves the view down by 120; the scroll bar
    // keeps the value within its range.
    bar->setValue(bar->value() - event->angleDelta().y());
    event->accept();
}

bool DeliveryBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse presses on an item view arrive at its viewport. The filter sees them before the tree
    // does, so the flags are ready when the current item changes, and the event is passed on for
    // normal handling.
    if (event->type() == QEvent::MouseButtonPress && watched == m_tree->viewport()) {
        m_pressed = true;
        m_changedByPress = false;
    }
    return QWidget::eventFilter(watched, event);
}

void DeliveryBrowser::closeEvent(QCloseEvent *event)
{
    // Sent before the base class handles the event, while the browser and its pages still exist.
    emit closing();
    QWidget::closeEvent(event);
}
