#pragma once
// A month calendar of the delivery browser: a title band, the weekday row and 42
// day cells (six weeks, Monday first). Each day of the month with deliveries
// shows their number on a small mark; the large calendar also shows the day's
// total duration. A click on a day of the shown month asks for that day.
#include "db/deliveries.h"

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
    // Reads the month's days with one query and shows them.
    void fill(int year, int month, int recorderFilter);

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
    QLabel *titleText() const { return m_title; }
    QLabel *weekdayText(int column) const { return m_weekdays[column]; }

    // Day numbers of days outside the month.
    static inline const QColor kOtherMonthColour{44, 148, 187};

signals:
    // A cell of the shown month (or one of its labels) was clicked.
    void dayClicked(int year, int month, int day);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Sizes and places the mark and the count of a cell with deliveries.
    void placeCount(Cell &c) const;

    Size m_size;
    QPoint m_markPos;
    int m_year = 0;
    int m_month = 0;
    QLabel *m_title;
    std::array<QLabel *, 7> m_weekdays{};
    std::array<Cell, 42> m_cells{};
};
