/*
 * Builds one month as 42 fixed cells in the constructor and only refills them afterwards:
 * showMonth sets the year and month, settles the selected day and rewrites every cell. Mouse
 * releases reach the calendar through an event filter on the cells, and cellDate turns the cell's
 * index into the date that dayClicked reports. The keys work from the selected day instead and
 * either move the frame within the month or emit monthRequested. The calendar never changes its
 * own month: whoever receives that signal has to call showMonth. Until the first showMonth the
 * year is 0, which cellDate answers with an invalid date, so clicks report nothing.
 */
#include "ui/monthcalendar.h"

#include "core/calendar.h"
#include "ui/pictures.h"

#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {

const QColor kBackground(59, 175, 218);
const QColor kBand(32, 109, 190);
const QColor kWeekdayBand(21, 59, 102);
const QColor kCellColour(32, 109, 190);

// Geometry of one calendar size.
struct Geometry {
    // All values are pixels. The cell steps exceed the cell sizes by one, which leaves a one-pixel
    // line of background between cells. The grid has to fit the fixed size: on the small calendar
    // the last column ends at 2 + 6 * 47 + 46 = 330 of 332, and the last row at 89 + 5 * 44 + 43 =
    // 352 of 353.
    QSize size;
    int bandHeight;
    int titlePixels;
    int weekdayY, weekdayX0, weekdayWidth, weekdayStep, weekdayPixels;
    int cellX0, cellY0, cellWidth, cellHeight, cellStepX, cellStepY;
    bool dayCentred;          // the day number centred at the top, else at (5, 2)
    QRect countRect;
    QPoint markPos;
    int durationY;            // -1: no duration label
};

const Geometry kSmall{{332, 353}, 60, 13, 61, 2, 47, 47, 13, 2, 89, 46, 43, 47, 44, true,
                      QRect(25, 23, 17, 18), QPoint(26, 23), -1};
const Geometry kLarge{{757, 594}, 91, 16, 92, 1, 107, 108, 16, 1, 120, 107, 78, 108, 79, false,
                      QRect(83, 59, 21, 18), QPoint(86, 59), 42};

// The size is set in pixels, not points, because the geometry around the text is fixed in pixels
// too.
QFont boldFont(int pixels)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

QLabel *label(QWidget *parent, const QFont &font, Qt::Alignment alignment)
{
    auto *l = new QLabel(parent);
    l->setFont(font);
    l->setAlignment(alignment);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    // A click on a label counts as a click on its cell.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// A plain QWidget paints no background of its own, so the palette colour shows only with
// autoFillBackground on.
void setColour(QWidget *w, const QColor &c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
}

// This replaces the label's whole style sheet, so the transparent background from label() has to
// be repeated here.
void setTextColour(QLabel *l, const QColor &c)
{
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name()));
}

constexpr int kMarkSize = 16;

// The day mark `width` pixels wide: the round mark for a count of one or two
// digits; for a longer count (a fleet's day) its middle is stretched into a pill.
QPixmap dayMark(int width, qreal devicePixelRatio)
{
    // One cache serves all calendars. The pixel ratio is part of the key, so a screen with another
    // scaling gets its own sharp mark.
    static QHash<QPair<int, qreal>, QPixmap> marks;
    const auto key = qMakePair(width, devicePixelRatio);
    if (const auto it = marks.constFind(key); it != marks.cend())
        return *it;
    const QPixmap round = picturePixmap(QStringLiteral("day-mark"), {kMarkSize, kMarkSize}, devicePixelRatio);
    QPixmap mark = round;
    if (width > kMarkSize) {
        const qreal d = devicePixelRatio;
        const qreal half = kMarkSize / 2.0;
        mark = QPixmap(QSize(width, kMarkSize) * d);
        mark.setDevicePixelRatio(d);
        // A new pixmap has undefined contents; without this the corners around the rounded ends
        // would show them.
        mark.fill(Qt::transparent);
        QPainter p(&mark);
        // Targets are in logical pixels, sources in device pixels, hence the factor d on the
        // sources only. For width 24 the left 8 and right 8 pixels are copied unstretched, and a
        // single device column from the middle of the round mark is stretched over the 8 between
        // them.
        p.drawPixmap(QRectF(0, 0, half, kMarkSize), round, QRectF(0, 0, half * d, kMarkSize * d));
        p.drawPixmap(QRectF(half, 0, width - kMarkSize, kMarkSize), round, QRectF(half * d, 0, 1, kMarkSize * d));
        p.drawPixmap(QRectF(width - half, 0, half, kMarkSize), round, QRectF(half * d, 0, half * d, kMarkSize * d));
    }
    marks.insert(key, mark);
    return mark;
}

} // namespace

// Creation order matters here, since later siblings lie on top: in a cell the count is created
// after the mark, and the selection frame after all cells. Qt's parent ownership deletes all these
// widgets.
MonthCalendar::MonthCalendar(Size size, QWidget *parent) : QFrame(parent), m_size(size)
{
    const Geometry &g = size == Size::Small ? kSmall : kLarge;
    setObjectName(size == Size::Small ? QStringLiteral("smallCalendar") : QStringLiteral("largeCalendar"));
    setFixedSize(g.size);
    setColour(this, kBackground);

    auto *band = new QWidget(this);
    band->setGeometry(0, 0, g.size.width(), g.bandHeight);
    setColour(band, kBand);
    m_title = label(band, boldFont(g.titlePixels), Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("titleText"));
    m_title->setGeometry(band->rect());

    static const char *const names[] = {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"};
    for (int c = 0; c < 7; ++c) {
        auto *cellBand = new QWidget(this);
        cellBand->setGeometry(g.weekdayX0 + g.weekdayStep * c, g.weekdayY, g.weekdayWidth, 27);
        setColour(cellBand, kWeekdayBand);
        m_weekdays[c] = label(cellBand, boldFont(g.weekdayPixels), Qt::AlignCenter);
        m_weekdays[c]->setGeometry(cellBand->rect());
        m_weekdays[c]->setText(QString::fromUtf8(names[c]));
    }

    m_markPos = g.markPos;
    const QFont dayFont = boldFont(13);
    QFont countFont = boldFont(size == Size::Small ? 11 : 12);
    // Cells run row by row, n % 7 being the column and n / 7 the week. Cell 9 of the large
    // calendar is column 2 of row 1, at x = 1 + 2 * 108 = 217 and y = 120 + 79 = 199.
    for (int n = 0; n < 42; ++n) {
        Cell &c = m_cells[n];
        c.cell = new QWidget(this);
        c.cell->setObjectName(QStringLiteral("cell%1").arg(n + 1));
        c.cell->setGeometry(g.cellX0 + g.cellStepX * (n % 7), g.cellY0 + g.cellStepY * (n / 7), g.cellWidth,
                            g.cellHeight);
        setColour(c.cell, kCellColour);
        c.cell->setCursor(Qt::PointingHandCursor);
        // The cells are plain widgets without a click signal; eventFilter turns their mouse
        // releases into dayClicked.
        c.cell->installEventFilter(this);

        if (g.dayCentred) {
            c.dayText = label(c.cell, dayFont, Qt::AlignHCenter | Qt::AlignTop);
            c.dayText->setGeometry(0, 2, g.cellWidth, 18);
        } else {
            c.dayText = label(c.cell, dayFont, Qt::AlignLeft | Qt::AlignTop);
            c.dayText->setGeometry(5, 2, 40, 18);
        }
        c.mark = new QLabel(c.cell);
        c.mark->setAttribute(Qt::WA_TransparentForMouseEvents);
        c.mark->hide();
        c.countText = label(c.cell, countFont, Qt::AlignCenter);
        c.countText->hide();
        // On the small calendar durationText stays null, and showMonth tests for that.
        if (g.durationY >= 0) {
            c.durationText = label(c.cell, boldFont(13), Qt::AlignCenter);
            c.durationText->setGeometry(0, g.durationY, g.cellWidth, 18);
            c.durationText->hide();
        }
    }
    m_selectionFrame = new QLabel(this);
    m_selectionFrame->setObjectName(QStringLiteral("selectedDayFrame"));
    m_selectionFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectionFrame->setStyleSheet(QStringLiteral("border: 3px solid #ffb000; background: transparent;"));
    m_selectionFrame->hide();
    if (size == Size::Large)  // the month view's calendar takes the keys
        setFocusPolicy(Qt::StrongFocus);
}

QDate MonthCalendar::cellDate(int index) const
{
    if (m_year == 0)
        return QDate();
    // Cells before the 1st give a negative offset and so a day of the month before: with the 1st
    // in cell 2, cell 0 is two days earlier.
    return QDate(m_year, m_month, 1).addDays(index - firstCellOfMonth(m_year, m_month));
}

// The day is stored even when it lies outside the shown month; just the frame is hidden then. No
// signal is emitted.
void MonthCalendar::setSelectedDay(QDate day)
{
    m_selected = day;
    // The validity test comes before the comparison because an invalid date has year 0, as m_year
    // has before the first showMonth.
    const bool shown =
        m_size == Size::Large && day.isValid() && day.year() == m_year && day.month() == m_month;
    if (shown) {
        // With the 1st in cell 2, day 15 lies in cell 2 + 15 - 1 = 16. Cell and frame share the
        // calendar as parent, so the cell's geometry fits the frame unchanged.
        const QWidget *cell = m_cells[size_t(firstCellOfMonth(m_year, m_month) + day.day() - 1)].cell;
        m_selectionFrame->setGeometry(cell->geometry());
        m_selectionFrame->raise();
    }
    m_selectionFrame->setVisible(shown);
}

void MonthCalendar::keyPressEvent(QKeyEvent *event)
{
    if (!m_selected.isValid()) {
        QFrame::keyPressEvent(event);
        return;
    }
    QDate next;
    switch (event->key()) {
    case Qt::Key_Left: next = m_selected.addDays(-1); break;
    case Qt::Key_Right: next = m_selected.addDays(1); break;
    case Qt::Key_Up: next = m_selected.addDays(-7); break;
    case Qt::Key_Down: next = m_selected.addDays(7); break;
    // addMonths cuts the day to the length of the target month: from 31 March one month back is
    // the last day of February.
    case Qt::Key_PageUp: next = m_selected.addMonths(event->modifiers() & Qt::ControlModifier ? -12 : -1); break;
    case Qt::Key_PageDown: next = m_selected.addMonths(event->modifiers() & Qt::ControlModifier ? 12 : 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit dayClicked(m_selected.year(), m_selected.month(), m_selected.day());
        return;
    default:
        QFrame::keyPressEvent(event);
        return;
    }
    // Outside the shown month the selection stays as it is; the receiver of monthRequested gets
    // the day to select.
    if (next.year() == m_year && next.month() == m_month)
        setSelectedDay(next);
    else
        emit monthRequested(next);
}

void MonthCalendar::showMonth(int year, int month, const QVector<DayDeliveries> &days)
{
    // Set before anything else, since setSelectedDay below reads both to find the cell and to
    // decide whether the frame shows.
    m_year = year;
    m_month = month;
    m_title->setText(monthName(month) + QStringLiteral("  ") + QString::number(year));

    // Indexed by day number 1 to 31, slot 0 staying empty. The pointers lead into `days` and are
    // used during this call only. If a day occurs twice, the later entry wins.
    QVector<const DayDeliveries *> byDay(32, nullptr);
    for (const DayDeliveries &d : days)
        if (d.day.year() == year && d.day.month() == month)
            byDay[d.day.day()] = &d;

    // A selection already in this month survives a refresh; any other falls back to the 1st.
    if (!(m_selected.year() == year && m_selected.month() == month))
        m_selected = QDate(year, month, 1);
    setSelectedDay(m_selected);
    const std::array<CalendarCell, 42> cells = monthCells(year, month);
    for (int n = 0; n < 42; ++n) {
        Cell &c = m_cells[n];
        c.inMonth = cells[n].inMonth;
        c.day = cells[n].day;
        c.dayText->setText(QString::number(c.day));
        // The inMonth test is needed because neighbouring days reuse the numbers: a leading 30
        // would otherwise show the count of this month's 30th.
        const DayDeliveries *d = c.inMonth ? byDay[c.day] : nullptr;
        setTextColour(c.dayText, c.inMonth ? QColor(Qt::white) : kOtherMonthColour);
        const bool any = d && d->count > 0;
        c.countText->setText(any ? QString::number(d->count) : QString());
        // The count text has to be set before this call, which measures it.
        if (any)
            placeCount(c);
        c.countText->setVisible(any);
        c.mark->setVisible(any);
        if (c.durationText) {
            const QString duration = d ? durationText(d->minutes) : QString();
            c.durationText->setText(duration);
            c.durationText->setVisible(!duration.isEmpty());
        }
    }
}

void MonthCalendar::placeCount(Cell &c) const
{
    // The count lies over the mark, centred on it. A longer count widens the
    // mark to the left, keeping its right edge inside the cell.
    const QString count = c.countText->text();
    // If "123" is 20 pixels wide, the mark becomes 28 wide. On the large calendar it then starts
    // at 86 + 16 - 28 = 74 and still ends at 102, like the round mark.
    const int width = count.size() <= 2 ? kMarkSize : c.countText->fontMetrics().horizontalAdvance(count) + 8;
    const QRect mark(m_markPos.x() + kMarkSize - width, m_markPos.y(), width, kMarkSize);
    c.mark->setPixmap(dayMark(width, devicePixelRatio()));
    c.mark->setGeometry(mark);
    // The label reaches 3 pixels past the mark on both sides and 1 above and below, which keeps
    // its centre on the mark's.
    c.countText->setGeometry(mark.x() - 3, mark.y() - 1, mark.width() + 6, kMarkSize + 2);
}

bool MonthCalendar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        for (int n = 0; n < 42; ++n) {
            const Cell &c = m_cells[size_t(n)];
            if (c.cell != watched)
                continue;
            const QDate day = cellDate(n);
            // Qt sends the release to the cell where the button went down, even if the pointer has
            // left it. The position is relative to that cell, so dragging off it before letting go
            // cancels the click.
            if (day.isValid() && c.cell->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                emit dayClicked(day.year(), day.month(), day.day());
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
