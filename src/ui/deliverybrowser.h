#pragma once
// The delivery browser: a child window of the main window that finds the
// deliveries of one recorder, or of all recorders, by calendar. On the left a
// tree of the years in which deliveries start, each with its twelve months; on
// the right the year view (twelve small calendars), the month view (one large
// calendar) or a day page with a card per delivery. The year view keeps one
// year, the month view one month, and every day page opened stays until the
// window closes; nothing is read again while they are kept. The views lie in a
// stack: the busy page, the empty note, the year and month views, the day pages.
#include <QDate>
#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <array>

class DataSource;
class DayPage;
struct DeliveryYears;
class MonthCalendar;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// A small rotating animation shown while a view is being prepared.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    explicit BusySpinner(QWidget *parent = nullptr);
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    int m_timer = 0;
    int m_angle = 0;
};

class DeliveryBrowser : public QWidget {
    Q_OBJECT
public:
    // recorderFilter: a recorder number, or -1 for all recorders; source: what the
    // browser, its calendars and its cards read.
    DeliveryBrowser(int recorderFilter, DataSource &source, QWidget *parent = nullptr);
    ~DeliveryBrowser() override;

    int recorderFilter() const { return m_recorderFilter; }

    enum class View { None, Year, Month, Day };
    View lastShownView() const { return m_lastShown.view; }
    // A tree selection is being handled (the left panel is disabled meanwhile).
    bool busy() const { return m_busy; }
    // The tree has been built (a short moment after the window shows).
    bool started() const { return m_started; }

    // Opens the day page of the date, made on its first opening.
    void showDay(int year, int month, int day);
    // Selects the month of `day` in the tree (when its year has deliveries) and
    // the day in the month view.
    void showMonth(QDate day);
    const QList<DayPage *> &dayPages() const { return m_dayPages; }
    DayPage *currentDayPage() const { return m_currentDay; }

    // A view that must be filled is revealed no sooner than this after the selection.
    static constexpr int MinimumBusyMs = 200;

signals:
    // The window is closing: the main window shows its tile area again.
    void closing();
    // A card's buttons, passed on for deliveries with an id above 0.
    void printRequested(int deliveryId);
    void exportRequested(int deliveryId);
    void chartRequested(int deliveryId);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct ShownView {
        View view = View::None;
        int value = 0;       // the year or the month
        int parentYear = 0;  // a month's year
        bool operator==(const ShownView &) const = default;
    };

    void start();
    void buildTree(const DeliveryYears &years);
    void handleSelection();
    void endSelection();
    // The busy page with the spinner running, or a view with the spinner stopped.
    void showBusy();
    void showView(QWidget *view);
    void connectCards(DayPage *page);
    QScrollArea *wheelTarget() const;

    int m_recorderFilter;
    DataSource &m_source;
    QWidget *m_leftPanel;
    QLabel *m_recorderText;  // the recorder of a browser opened for one
    QTreeWidget *m_tree;
    QToolButton *m_closeButton;
    QStackedWidget *m_content;
    BusySpinner *m_spinner;
    QLabel *m_emptyNote;
    QScrollArea *m_yearArea;
    QScrollArea *m_monthArea;
    std::array<MonthCalendar *, 12> m_smallCalendars{};
    MonthCalendar *m_largeCalendar;
    bool m_started = false;
    bool m_startScheduled = false;
    bool m_busy = false;
    ShownView m_lastShown;
    int m_yearKey = 0;   // the year the small calendars hold
    int m_monthKey = 0;  // month + 100 x year that the large calendar holds
    QList<DayPage *> m_dayPages;
    DayPage *m_currentDay = nullptr;
    QWidget *m_busyPage;
    bool m_pressed = false;         // a mouse button went down on the tree
    bool m_changedByPress = false;  // and changed the selected node
};
