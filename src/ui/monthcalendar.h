#pragma once
// A month calendar of the delivery browser: a title band, the weekday row and 42
// day cells (six weeks, Monday first). Each day of the month with deliveries
// shows their number on a small mark; the large calendar also shows the day's
// total duration. A click on a day asks for that day, also on a day of the
// neighbouring months. One day is selected: the arrow keys move it, Enter asks
// for it, PageUp and PageDown ask for the month before or after (with Ctrl the
// year).
#include "db/deliveries.h"

#include <QDate>
#include <QFrame>
#include <QVector>

#include <array>

class QLabel;

class MonthCalendar : public QFrame {
    Q_OBJECT
public:
    enum class Size { Small, Large };

    explicit MonthCalendar(Size size, QWidget *parent = nullptr);

    Size calendarSize() const { return m_size; }
    int year() const { return m_year; }
    int month() const { return m_month; }

    // Shows the month with the counts (and, when large, durations) of `days`;
    // days outside the month are ignored, so one year's list serves all twelve.
    void showMonth(int year, int month, const QVector<DayDeliveries> &days);

    // One day cell with its labels, exposed for the tests and the screenshots.
    struct Cell {
        QWidget *cell = nullptr;
        QLabel *dayText = nullptr;
        QLabel *mark = nullptr;
        QLabel *countText = nullptr;
        QLabel *durationText = nullptr;  // large calendar only
        int day = 0;                     // the day number the cell shows
        bool inMonth = false;
    };
    const Cell &cell(int index) const { return m_cells[index]; }
    // The date cell `index` (0..41) shows, in the shown month or a neighbouring one.
    QDate cellDate(int index) const;

    // The selected day, marked by a frame on the large calendar when it lies in
    // the shown month.
    QDate selectedDay() const { return m_selected; }
    void setSelectedDay(QDate day);
    QLabel *titleText() const { return m_title; }
    QLabel *weekdayText(int column) const { return m_weekdays[column]; }

    // Day numbers of days outside the month.
    static inline const QColor kOtherMonthColour{44, 148, 187};

signals:
    // A cell (or one of its labels) was clicked, or Enter pressed on the selected day.
    void dayClicked(int year, int month, int day);
    // The keys moved the selection to a day of another month: that month is
    // asked for, with the day to select in it.
    void monthRequested(QDate day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Sizes and places the mark and the count of a cell with deliveries.
    void placeCount(Cell &c) const;

    Size m_size;
    QPoint m_markPos;
    QDate m_selected;
    QLabel *m_selectionFrame;
    int m_year = 0;
    int m_month = 0;
    QLabel *m_title;
    std::array<QLabel *, 7> m_weekdays{};
    std::array<Cell, 42> m_cells{};
};
