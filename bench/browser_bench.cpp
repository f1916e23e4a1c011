// Browser benchmark: how long the year view and the month view take to get their
// calendars' contents, the grouped way the program reads them against a
// day-by-day walk of one count query per day (and, for the month, one delivery
// query per day), on the same database in the same run.
//   kriotrakr-browser-bench FOLDER [RUNS]
// creates FOLDER/browser.fdb (embedded engine) with 10 years of 5 deliveries a
// day spread over 4 recorders, then prints the medians of the two ways measured
// in turn, their ratios and a verdict per goal; exits 1 when a goal is missed, 2
// when the two ways disagree or the database cannot be made.
#include "core/calendar.h"
#include "core/walltime.h"
#include "db/connection.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/schema.h"
#include "verdict.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

constexpr int kYears = 10;
constexpr int kFirstYear = 2015;
constexpr int kPerDay = 5;
constexpr int kRecorders = 4;

// Fills the tables inside the engine: one block, one transaction.
void generate(DataModule &dm)
{
    fb::Transaction tr(dm.database);
    fb::Query q(dm.database, tr);
    q.setNamedParams(false);
    const int days = int(QDate(kFirstYear, 1, 1).daysTo(QDate(kFirstYear + kYears, 1, 1)));
    q.setSql(QStringLiteral(
                 "execute block as\n"
                 "declare d integer = 0; declare k integer; declare i integer = 0; declare s timestamp;\n"
                 "begin\n"
                 "  while (d < %1) do begin\n"
                 "    k = 0;\n"
                 "    while (k < %2) do begin\n"
                 "      i = i + 1;\n"
                 "      s = dateadd(d * 86400 + k * 17280 + mod(i * 7919, 3600) second to timestamp '%3-01-01 00:00:00');\n"
                 "      insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK)\n"
                 "      values (:i, mod(:i, %4) + 1, :s,\n"
                 "              iif(mod(:i, 50) = 0, null, dateadd(600 + mod(:i * 131, 14400) second to :s)), :i);\n"
                 "      k = k + 1;\n"
                 "    end\n"
                 "    d = d + 1;\n"
                 "  end\n"
                 "end")
                 .arg(days)
                 .arg(kPerDay)
                 .arg(kFirstYear)
                 .arg(kRecorders));
    q.execute();
    for (int r = 1; r <= kRecorders; ++r) {
        q.setSql(QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (%1, 'Рефрижератор %1')").arg(r));
        q.execute();
    }
    tr.commit();
}

// What a calendar page shows in its cells: the count and the duration text of
// each day of the month (the cells of other months show neither).
struct CellText {
    int count = 0;
    QString duration;
    bool operator==(const CellText &) const = default;
};
using Page = std::map<QDate, CellText>;

// The program's way: one grouped query for the whole period, then the pages.
void fillGrouped(DataModule &dm, int year, int firstMonth, int lastMonth, int filter, bool durations, Page &page)
{
    const QDate first(year, firstMonth, 1);
    const QDate last = QDate(year, lastMonth, 1).addMonths(1).addDays(-1);
    QHash<QDate, DayDeliveries> days;
    for (const DayDeliveries &d : readDayDeliveries(dm, first, last, filter))
        days.insert(d.day, d);
    for (int m = firstMonth; m <= lastMonth; ++m) {
        const auto cells = monthCells(year, m);
        for (const CalendarCell &c : cells) {
            if (!c.inMonth)
                continue;
            const QDate day(year, m, c.day);
            const DayDeliveries d = days.value(day);
            page[day] = {d.count, durations ? durationText(d.minutes) : QString()};
        }
    }
}

// The number of deliveries starting within a period, one query per call: the
// day-by-day way of counting that the grouped reading replaces, its statement
// prepared once per month page.
class DayCounter {
public:
    DayCounter(DataModule &dm, int filter) : m_count(dm.database, dm.browseTransaction)
    {
        m_count.setSql(QStringLiteral("select count(*) as ILE from DOSTAWY where DATA_START between :S and :E") +
                       (filter > 0 ? QStringLiteral(" and NR_REJ = %1").arg(filter) : QString()));
    }
    int count(const QDateTime &from, const QDateTime &to)
    {
        m_count.param(u"S").setDateTime(from);
        m_count.param(u"E").setDateTime(to);
        m_count.open();
        const int n = m_count.field(u"ILE").toInt();
        m_count.close();
        return n;
    }

private:
    fb::Query m_count;
};

// The day-by-day walk: a count query per day, and for durations the day's
// deliveries read and summed.
void fillWalked(DataModule &dm, int year, int firstMonth, int lastMonth, int filter, bool durations, Page &page)
{
    for (int m = firstMonth; m <= lastMonth; ++m) {
        DayCounter counter(dm, filter);
        const auto cells = monthCells(year, m);
        for (const CalendarCell &c : cells) {
            if (!c.inMonth)
                continue;
            const QDate day(year, m, c.day);
            const QDateTime s = wallTime(day, QTime(0, 0)), e = wallTime(day, QTime(23, 59, 59));
            CellText cell{counter.count(s, e), QString()};
            if (durations) {
                qint64 minutes = 0;
                for (const DeliveryListing &d : readDeliveries(dm, filter, s, e))
                    minutes += d.minutes;
                cell.duration = durationText(minutes);
            }
            page[day] = cell;
        }
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// Both ways side by side: one unmeasured filling of each, then `runs` rounds of
// the two in turn; the ratio of their medians against the goal. False when the
// two ways fill different pages.
bool compare(DataModule &dm, Verdicts &verdicts, const char *what, int runs, int year, int firstMonth,
             int lastMonth, int filter, bool durations)
{
    Page grouped, walked;
    fillGrouped(dm, year, firstMonth, lastMonth, filter, durations, grouped);
    fillWalked(dm, year, firstMonth, lastMonth, filter, durations, walked);
    std::vector<double> g, w;
    for (int i = 0; i < runs; ++i) {
        Page p, q;
        g.push_back(elapsedMs([&] { fillGrouped(dm, year, firstMonth, lastMonth, filter, durations, p); }));
        w.push_back(elapsedMs([&] { fillWalked(dm, year, firstMonth, lastMonth, filter, durations, q); }));
    }
    const double ratio = median(g) / median(w);
    const QByteArray who = filter > 0 ? QStringLiteral("recorder %1").arg(filter).toUtf8() : "all recorders";
    std::printf("%-30s %-14s grouped %8.2f ms   per-day walk %8.2f ms   ratio %.3f\n", what, who.constData(),
                median(g), median(w), ratio);
    const QByteArray goal = QByteArray(what) + ", " + who + ": grouped at most 0.100 of the per-day walk";
    verdicts.judge(ratio <= 0.1, goal.constData(), "%.3f (%.2f ms against %.2f ms)", ratio, median(g), median(w));
    if (grouped != walked) {
        std::printf("  the two ways disagree\n");
        return false;
    }
    return true;
}

int countAll(DataModule &dm)
{
    DayCounter counter(dm, 0);
    return counter.count(wallTime(QDate(1900, 1, 1), QTime(0, 0)), wallTime(QDate(2100, 1, 1), QTime(0, 0)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kriotrakr-browser-bench FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 7;
    const QString file = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("browser.fdb"));
    QFile::remove(file);
    fb::prepareEmbeddedEngine();
    int status = 0;
    {
        DataModule dm;
        try {
            dm.connectOrCreate(file);
            upgradeSchema(dm);
            QElapsedTimer t;
            t.start();
            generate(dm);
            const int n = countAll(dm);
            std::printf("database: %d deliveries of %d recorders, %d-%d, embedded engine (made in %.1f s); "
                        "median of %d runs\n",
                        n, kRecorders, kFirstYear, kFirstYear + kYears - 1, double(t.elapsed()) / 1000, runs);
            bool same = true;
            Verdicts verdicts;
            // 2020 is a leap year: 366 count queries for the walk of the year view.
            same &= compare(dm, verdicts, "year view 2020 (366 days)", runs, 2020, 1, 12, -1, false);
            same &= compare(dm, verdicts, "year view 2020 (366 days)", runs, 2020, 1, 12, 3, false);
            same &= compare(dm, verdicts, "month view 2020-03 (31 days)", runs, 2020, 3, 3, -1, true);
            same &= compare(dm, verdicts, "month view 2020-03 (31 days)", runs, 2020, 3, 3, 3, true);
            verdicts.print();
            status = same ? verdicts.exitCode() : 2;
            dm.database.drop();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            status = 2;
        }
    }
    fb::shutdownClient();
    return status;
}
