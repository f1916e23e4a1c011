// Reading deliveries for the browser and its calendars: the years of the tree,
// the grouped day counts and minutes against a day-by-day walk, the listings.
#include "core/calendar.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "support/testdb.h"

#include <map>
#include <ostream>
#include <random>

// Days print as dates in failure messages.
inline void PrintTo(const QDate &day, std::ostream *os)
{
    *os << day.toString(Qt::ISODate).toStdString();
}

namespace {

// Times in the engine's own unit, 1/10000 s since 1970-01-01 00:00:00, so that
// fractions finer than Qt's milliseconds can be stored and checked.
constexpr qint64 kTicksPerSecond = 10000;
// A product of 64-bit values, 864,000,000 ticks. Each day counts as exactly 86400 seconds, so
// daylight saving time has no part in the tick arithmetic.
constexpr qint64 kTicksPerDay = 86400 * kTicksPerSecond;

// The seconds of the day stay in int (at most 86399) and widen to 64 bits when multiplied by
// kTicksPerSecond. The fraction is in ticks, so 5000 is half a second: 1970-01-02 00:00:01 with
// fraction 5 gives 864,010,005.
qint64 ticksOf(QDate day, int h, int m, int s, int fraction = 0)
{
    return QDate(1970, 1, 1).daysTo(day) * kTicksPerDay + ((h * 60 + m) * 60 + s) * kTicksPerSecond + fraction;
}

// The inverse of ticksOf, as a quoted SQL literal: 288,000,005 becomes '1970-01-01 08:00:00.0005'.
// Ticks must not be negative, since / and % round toward zero and would put a time before 1970 on
// the wrong day.
QString literalOf(qint64 ticks)
{
    const QDate day = QDate(1970, 1, 1).addDays(ticks / kTicksPerDay);
    const qint64 t = ticks % kTicksPerDay;
    const qint64 secs = t / kTicksPerSecond;
    // The fraction is padded to four digits because it is read as decimals: 5 ticks must print as
    // .0005, while .5 would mean 5000 ticks.
    return QStringLiteral("'%1 %2:%3:%4.%5'")
        .arg(day.toString(Qt::ISODate))
        .arg(secs / 3600, 2, 10, QLatin1Char('0'))
        .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secs % 60, 2, 10, QLatin1Char('0'))
        .arg(t % kTicksPerSecond, 4, 10, QLatin1Char('0'));
}

// The model of one DOSTAWY row, from which the expected results are computed without asking the
// database. Tests fill it by position in braces, so the order of the fields matters.
struct StoredDelivery {
    int id;
    int recorder;
    qint64 start;                 // ticks
    // Empty is stored as SQL null, an open delivery. A value may also lie at or before the start,
    // which counts as 0 minutes.
    std::optional<qint64> end;    // ticks
    std::optional<int> printNumber;
};

// Whole minutes from start to end, rounded down; 0 without a later end.
qint64 expectedMinutes(const StoredDelivery &d)
{
    return d.end && *d.end > d.start ? (*d.end - d.start) / (60 * kTicksPerSecond) : 0;
}

// The day a start counts for: none when it lies after 23:59:59 of its day.
std::optional<QDate> expectedDay(qint64 start)
{
    // Exactly 23:59:59.0000 still belongs to its day; one tick later belongs to none. This matches
    // a day read as the closed range from 00:00:00 to 23:59:59.
    if (start % kTicksPerDay > 86399 * kTicksPerSecond)
        return std::nullopt;
    return QDate(1970, 1, 1).addDays(start / kTicksPerDay);
}

// Rows go in through db and are read back through dm, both from the base fixture, so the reading
// functions see committed data as the program would.
class DeliveryBrowsing : public testsupport::DatabaseTest {
protected:
    // Adds to what the table already holds, so a test may call it again with ids not used before.
    void store(const std::vector<StoredDelivery> &rows)
    {
        // One block per 200 rows: a block's statements count against the engine's
        // limit of 256 contexts.
        QStringList blocks;
        QString block;
        for (const StoredDelivery &d : rows) {
            // The opening line has a newline of its own, so a block closes after 199 inserts: 400
            // rows become blocks of 199, 199 and 2.
            if (block.count(u'\n') == 200) {
                blocks << block + QStringLiteral("end");
                block.clear();
            }
            // The opening line is written only when a row follows, so a list that ends just at a
            // block's limit leaves no block without inserts.
            if (block.isEmpty())
                block = QStringLiteral("execute block as begin\n");
            block += QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, "
                                    "NR_DOSTAWY_DRUK) values (%1, %2, %3, %4, %5);\n")
                         .arg(d.id)
                         .arg(d.recorder)
                         .arg(literalOf(d.start), d.end ? literalOf(*d.end) : QStringLiteral("null"),
                              d.printNumber ? QString::number(*d.printNumber) : QStringLiteral("null"));
        }
        if (!block.isEmpty())
            blocks << block + QStringLiteral("end");
        db->exec(blocks);
    }

    // Can be called after the deliveries are stored: a delivery may name a recorder that has no
    // row here, and its listing then has an empty name.
    void registerRecorder(int number, const QString &name)
    {
        db->exec({QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (%1, '%2')").arg(number).arg(name)});
    }
};

// A month of deliveries of three recorders (the third unregistered) with the
// starts and ends where rounding and day bounds go wrong.
std::vector<StoredDelivery> randomDeliveries(QDate first, int days, int count, unsigned seed)
{
    // The standard fixes this generator's sequence for a given seed, so a failure can be repeated.
    // The tests work out their expectations from the returned rows and do not rely on particular
    // ones.
    std::mt19937 rng(seed);
    // Gives 0 to n - 1, and n must be above 0. The modulo is taken unsigned, so the result cannot
    // be negative.
    auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const qint64 minute = 60 * kTicksPerSecond;
    std::vector<StoredDelivery> rows;
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(pick(days));
        qint64 start;
        // Five of the eight draws give an edge of the day; the other three fall to the default, an
        // arbitrary time.
        switch (pick(8)) {
        case 0: start = ticksOf(day, 0, 0, 0); break;
        case 1: start = ticksOf(day, 23, 59, 59); break;
        case 2: start = ticksOf(day, 23, 59, 59, 5000); break;          // on no day
        case 3: start = ticksOf(day, 23, 59, 59, 9999); break;          // on no day
        case 4: start = ticksOf(day, 0, 0, 0, 1); break;
        // One time in four the fraction is any tick, otherwise a whole tenth of a second.
        default: start = ticksOf(day, pick(24), pick(60), pick(60), pick(4) == 0 ? pick(10000) : pick(10) * 1000);
        }
        std::optional<qint64> end;
        switch (pick(9)) {
        case 0: break;                                                  // open
        case 1: end = start; break;
        // The final - 1 keeps the end strictly before the start even when 0 is drawn; it lies 1 to
        // 3,000,000 ticks (five minutes) earlier.
        case 2: end = start - pick(5 * int(minute)) - 1; break;          // before its start
        case 3: end = start + pick(600) * minute; break;                // whole minutes
        // Shows whether minutes are rounded down: a draw of 9 gives ten minutes less one tick,
        // which must count as 9.
        case 4: end = start + (pick(600) + 1) * minute - 1; break;      // a tick short of a whole minute
        // At most 58.9999 s, so the minutes must be 0 although the end is later than the start.
        case 5: end = start + pick(59) * kTicksPerSecond + pick(10000); break; // under a minute
        // Up to three days long, so many of these end on a later day; all their minutes still
        // count for the day of the start.
        default: end = start + qint64(pick(3 * 24 * 60)) * minute + pick(60) * kTicksPerSecond + pick(10000);
        }
        // Ids run from 1 without gaps, which the listing test uses to find each row again. About a
        // quarter of the rows have no print number.
        rows.push_back({i + 1, 1 + pick(3), start, end, pick(4) == 0 ? std::nullopt : std::optional<int>(i + 100)});
    }
    return rows;
}

// Compares three results for the same rows: the model's, the grouped query's and a walk that lists
// each day by itself.
TEST_P(DeliveryBrowsing, GroupedDaysEqualTheDayByDayWalk)
{
    // Twelve days from 25 February 2021 run to 8 March, so the days cross the end of a month.
    const QDate first(2021, 2, 25);
    const int span = 12;
    const auto rows = randomDeliveries(first, span, 400, 15);
    store(rows);
    registerRecorder(1, QStringLiteral("Первый"));
    registerRecorder(2, QStringLiteral("Второй"));

    struct Range {
        QDate from, to;
    };
    // The whole span, and a range whose first and last days hold deliveries
    // just outside it (the day before at 23:59:59.xxxx, the day after at 00:00:00).
    const Range ranges[] = {{first.addDays(-3), first.addDays(span + 3)}, {first.addDays(3), first.addDays(7)}};
    // -1 and 0 both mean every recorder, 3 has deliveries but is not registered, and 9 has none,
    // so both ways of reading must then return nothing.
    for (const int filter : {-1, 0, 1, 2, 3, 9}) {
        for (const Range &range : ranges) {
            SCOPED_TRACE(QStringLiteral("filter %1, %2 to %3")
                             .arg(filter)
                             .arg(range.from.toString(Qt::ISODate), range.to.toString(Qt::ISODate))
                             .toStdString());
            std::map<QDate, std::pair<int, qint64>> expected;
            for (const StoredDelivery &d : rows) {
                const auto day = expectedDay(d.start);
                if (day && *day >= range.from && *day <= range.to && (filter <= 0 || d.recorder == filter)) {
                    ++expected[*day].first;
                    // Minutes are rounded for each delivery before they are added: two deliveries
                    // of 90 seconds make 2 minutes, not 3.
                    expected[*day].second += expectedMinutes(d);
                }
            }
            std::map<QDate, std::pair<int, qint64>> grouped;
            // A null QDate sorts before every valid one, so the first day passes the comparison
            // below.
            QDate previous;
            for (const DayDeliveries &day : readDayDeliveries(dm, range.from, range.to, filter)) {
                EXPECT_GT(day.day, previous) << "days come once each, in date order";
                previous = day.day;
                // The assignment would hide a day returned twice, which is why the strictly rising
                // order is checked first.
                grouped[day.day] = {day.count, day.minutes};
            }
            // The maps must have the same keys too, so a day returned with a count of 0 also
            // fails.
            EXPECT_EQ(grouped, expected);

            // The walk of the calendars: each day's deliveries read, counted and summed.
            std::map<QDate, std::pair<int, qint64>> walked;
            for (QDate day = range.from; day <= range.to; day = day.addDays(1)) {
                // Ending at 23:59:59 leaves out starts such as 23:59:59.5000, the ones expectedDay
                // puts on no day.
                const QDateTime s = wallTime(day, QTime(0, 0)), e = wallTime(day, QTime(23, 59, 59));
                const QVector<DeliveryListing> listed = readDeliveries(dm, filter, s, e);
                const int count = int(listed.size());
                qint64 minutes = 0;
                for (const DeliveryListing &d : listed)
                    minutes += d.minutes;
                // Empty days are left out because the expected map has no entry for them.
                if (count > 0)
                    walked[day] = {count, minutes};
            }
            EXPECT_EQ(walked, expected);
        }
    }
}

TEST_P(DeliveryBrowsing, ListingsCarryEachDeliverysMinutesAndRecorder)
{
    const auto rows = randomDeliveries(QDate(2022, 12, 28), 7, 150, 4);
    store(rows);
    registerRecorder(1, QStringLiteral("Рефрижератор №1"));
    registerRecorder(2, QStringLiteral("Все"));
    const QMap<int, QString> names = {{1, QStringLiteral("Рефрижератор №1")}, {2, QStringLiteral("Все")}};

    // Null times leave the range open at both ends, so starts after 23:59:59, which the day counts
    // leave out, are listed here as well.
    const QVector<DeliveryListing> all = readDeliveries(dm, 0, QDateTime(), QDateTime());
    ASSERT_EQ(all.size(), qsizetype(rows.size()));
    // The pointers refer to elements of rows, which is const and outlives the map.
    std::map<int, const StoredDelivery *> byId;
    for (const StoredDelivery &d : rows)
        byId[d.id] = &d;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const DeliveryListing &l = all[i];
        const StoredDelivery &d = *byId.at(l.id);
        SCOPED_TRACE(l.id);
        EXPECT_EQ(l.recorder, d.recorder);
        EXPECT_EQ(l.recorderName, names.value(d.recorder));  // empty for the unregistered one
        // Ten ticks make a millisecond and the rest is cut off: .9999 reads as 999 ms. The
        // equality also shows that stored times are read without any time zone offset.
        EXPECT_EQ(l.start.toMSecsSinceEpoch(), d.start / 10);
        EXPECT_EQ(l.end.isValid(), d.end.has_value());
        if (d.end) {
            EXPECT_EQ(l.end.toMSecsSinceEpoch(), *d.end / 10);
        }
        EXPECT_EQ(l.printNumber, d.printNumber);
        EXPECT_EQ(l.minutes, expectedMinutes(d));
        if (i > 0) {
            const StoredDelivery &p = *byId.at(all[i - 1].id);
            // The order is checked on stored ticks, so it must hold even between starts that read
            // as the same millisecond.
            EXPECT_TRUE(p.start < d.start || (p.start == d.start && p.id < d.id)) << "ordered by start, then id";
        }
        // A delivery read alone must agree with its entry in the listing.
        const auto one = readDelivery(dm, l.id);
        ASSERT_TRUE(one);
        EXPECT_EQ(one->start, l.start);
        EXPECT_EQ(one->minutes, l.minutes);
        EXPECT_EQ(one->recorderName, l.recorderName);
    }
    EXPECT_FALSE(readDelivery(dm, 100000));
}

TEST_P(DeliveryBrowsing, ListingRangesIncludeBothEnds)
{
    const QDate day(2023, 6, 1);
    // The ids do not follow the times, so an order by id alone, or by insertion, cannot pass for
    // the right one, which is 3, 5, 4, 1, 2.
    store({{5, 1, ticksOf(day, 8, 0, 0), std::nullopt, 1},
           {3, 1, ticksOf(day, 8, 0, 0), ticksOf(day, 9, 10, 0), 2},  // same start, smaller id: first
           {4, 2, ticksOf(day, 8, 0, 1), ticksOf(day, 8, 0, 0), 3},
           {1, 1, ticksOf(day, 12, 0, 0, 5), ticksOf(day, 12, 1, 0, 4), 4},
           {2, 2, ticksOf(day, 12, 0, 1), ticksOf(day, 12, 1, 1), std::nullopt}});
    // Keeps the order of the listing, so the comparisons below check the order as well as the
    // selection.
    auto ids = [&](int filter, const QDateTime &from, const QDateTime &to) {
        QList<int> result;
        for (const DeliveryListing &d : readDeliveries(dm, filter, from, to))
            result << d.id;
        return result;
    };
    const QDateTime eight = wallTime(day, QTime(8, 0)), noonAndOne = wallTime(day, QTime(12, 0, 1));
    struct Case {
        int filter;
        QDateTime from, to;
        QList<int> ids;
    };
    // The range from eight to eight is a single instant and still finds 3 and 5. Starting a second
    // later drops both but keeps 4, which starts at exactly 08:00:01.
    const Case cases[] = {
        {0, {}, {}, {3, 5, 4, 1, 2}},
        {-1, eight, eight, {3, 5}},
        {0, eight.addSecs(1), noonAndOne, {4, 1, 2}},
        {0, {}, wallTime(day, QTime(12, 0)), {3, 5, 4}},  // 12:00:00.0005 lies after 12:00:00
        {0, noonAndOne, {}, {2}},
        {1, {}, {}, {3, 5, 1}},
        {2, eight, noonAndOne, {4, 2}},
        {7, {}, {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ids(c.filter, c.from, c.to), c.ids) << c.filter << " " << c.from.toString().toStdString() << " "
                                                      << c.to.toString().toStdString();
    const auto listed = readDeliveries(dm, 0, {}, {});
    // Delivery 1 shows that minutes must come from stored ticks: cut to milliseconds,
    // 12:00:00.0005 and 12:01:00.0004 would be a full minute apart.
    const QList<qint64> minutes = {70, 0, 0, 0, 1};  // ids 3, 5 (open), 4 (ends before), 1 (59.9999 s), 2
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(listed[i].minutes, minutes[i]) << listed[i].id;
    EXPECT_TRUE(listed[0].recorderName.isEmpty());
}

TEST_P(DeliveryBrowsing, YearsOfTheTreeStartStrictlyAfterTheCutOff)
{
    EXPECT_FALSE(readDeliveryYears(dm, 0)) << "an empty table";
    const QDate cutOff(2010, 1, 1);
    store({{1, 1, ticksOf(cutOff, 0, 0, 0), std::nullopt, 1},
           {2, 2, ticksOf(QDate(2005, 3, 3), 10, 0, 0), std::nullopt, 1}});
    // The row of 2005 lies before the cut-off and does not count either, so there is still no year
    // to return.
    EXPECT_FALSE(readDeliveryYears(dm, 0)) << "a delivery at the cut-off itself does not count";
    EXPECT_FALSE(readDeliveryYears(dm, -1));

    // Added to the two rows above. One tick past the cut-off is enough for 2010 to count.
    store({{3, 1, ticksOf(cutOff, 0, 0, 0, 1), std::nullopt, 1},
           {4, 2, ticksOf(QDate(2014, 12, 31), 23, 59, 59, 9999), std::nullopt, 1},
           {5, 3, ticksOf(QDate(2012, 7, 1), 0, 0, 0), std::nullopt, 1},
           {6, 2, ticksOf(QDate(2013, 1, 1), 0, 0, 0), std::nullopt, 1}});
    struct Case {
        int filter;
        std::optional<std::pair<int, int>> years;  // newest, oldest
    };
    // Recorder 2 gives 2014 to 2013 because its row of 2005 is passed over; recorder 4 has no
    // deliveries and so no years.
    const Case cases[] = {{0, {{2014, 2010}}}, {-1, {{2014, 2010}}}, {1, {{2010, 2010}}},
                          {2, {{2014, 2013}}}, {3, {{2012, 2012}}}, {4, std::nullopt}};
    for (const Case &c : cases) {
        const auto years = readDeliveryYears(dm, c.filter);
        // Stops here on a mismatch, so that *c.years below is read only when it holds a value.
        ASSERT_EQ(years.has_value(), c.years.has_value()) << c.filter;
        if (years) {
            EXPECT_EQ(std::make_pair(years->newest, years->oldest), *c.years) << c.filter;
        }
    }
}

INSTANTIATE_ON_EACH_ENGINE(DeliveryBrowsing);

} // namespace
