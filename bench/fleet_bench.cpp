// Fleet benchmark: the browser's, the tree's and a report's reads on a fleet's
// database (1,000 recorders x 10 years, 2 million deliveries) next to the same
// reads on the small database of the browser benchmark (4 recorders, 18,265
// deliveries), from one run. Both have one year of one-minute samples of recorder
// 1 (the fleet's also of recorders 2 and 3, so its sample table is three times
// larger). The fleet's reads are measured first without the upgrade's indexes,
// once, then with them.
//   kriotrakr-fleet-bench FOLDER [RUNS]
// leaves FOLDER/small.fdb and FOLDER/fleet.fdb for bench/fleet.sh (the import).
#include "core/walltime.h"
#include "db/connection.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/schema.h"
#include "reports/deliveryreport.h"
#include "reports/layout.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kFirstYear = 2015;
constexpr int kYears = 10;
constexpr int kSampleYear = 2024;

struct Shape {
    const char *name;
    int recorders;
    int perDay;           // deliveries a day, all recorders together
    int sampleRecorders;  // recorders 1..n get a year of one-minute samples
};

const Shape kSmall{"small", 4, 5, 1};
const Shape kFleet{"fleet", 1000, 548, 3};  // 548 a day: 2,001,296 deliveries in 10 years

double seconds(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void run(DataModule &dm, const QString &sql)
{
    fb::Transaction tr(dm.database);
    fb::Query q(dm.database, tr);
    q.setNamedParams(false);
    q.setSql(sql);
    q.execute();
    tr.commit();
}

// Fills the tables inside the engine; deliveries are spread evenly over each day
// and over the recorders, about an hour and a half long, one in fifty still open.
void generate(DataModule &dm, const Shape &s)
{
    const int days = int(QDate(kFirstYear, 1, 1).daysTo(QDate(kFirstYear + kYears, 1, 1)));
    run(dm, QStringLiteral("execute block as\n"
                           "declare d integer = 0; declare k integer; declare i integer = 0; declare s timestamp;\n"
                           "begin\n"
                           "  while (d < %1) do begin\n"
                           "    k = 0;\n"
                           "    while (k < %2) do begin\n"
                           "      i = i + 1;\n"
                           "      s = dateadd(d * 86400 + k * (86400 / %2) + mod(i * 7919, 86400 / %2) second\n"
                           "                  to timestamp '%3-01-01 00:00:00');\n"
                           "      insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK)\n"
                           "      values (:i, mod(:i, %4) + 1, :s,\n"
                           "              iif(mod(:i, 50) = 0, null, dateadd(600 + mod(:i * 131, 9600) second to :s)), :i);\n"
                           "      k = k + 1;\n"
                           "    end\n"
                           "    d = d + 1;\n"
                           "  end\n"
                           "  i = 1;\n"
                           "  while (i <= %4) do begin\n"
                           "    insert into REJESTRATORY (NR_REJ, NAZWA) values (:i, 'Рефрижератор ' || :i);\n"
                           "    i = i + 1;\n"
                           "  end\n"
                           "end")
                .arg(days)
                .arg(s.perDay)
                .arg(kFirstYear)
                .arg(s.recorders));
    for (int r = 1; r <= s.sampleRecorders; ++r)
        run(dm, QStringLiteral("execute block as\n"
                               "declare m integer = 0;\n"
                               "begin\n"
                               "  while (m < %1) do begin\n"
                               "    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4,\n"
                               "                         DRZWI, ALARMY, TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)\n"
                               "    values (%2, dateadd(:m minute to timestamp '%3-01-01 00:00:00'), 20,\n"
                               "            -4.5 + mod(:m, 90) / 10.0, 3.2, null, null, 0, 0, 0, 0, mod(:m / 240, 2), 0, 1, 0,\n"
                               "            null, null, null);\n"
                               "    m = m + 1;\n"
                               "  end\n"
                               "end")
                    .arg(QDate(kSampleYear, 1, 1).daysTo(QDate(kSampleYear + 1, 1, 1)) * 1440)
                    .arg(r)
                    .arg(kSampleYear));
}

struct Measurement {
    const char *name;
    std::function<void(DataModule &)> read;
};

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return wallTime(QDate(y, m, d), QTime(h, min, s));
}

const std::vector<Measurement> &measurements()
{
    static const std::vector<Measurement> list = {
        {"year view 2020, all recorders", [](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 1, 1), QDate(2020, 12, 31), -1); }},
        {"year view 2020, recorder 3", [](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 1, 1), QDate(2020, 12, 31), 3); }},
        {"month view 2020-03, all recorders", [](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 3, 1), QDate(2020, 3, 31), -1); }},
        {"month view 2020-03, recorder 3", [](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 3, 1), QDate(2020, 3, 31), 3); }},
        {"day page 2020-03-17, all recorders",
         [](DataModule &dm) { readDeliveries(dm, -1, at(2020, 3, 17), at(2020, 3, 17, 23, 59, 59)); }},
        {"day page 2020-03-17, recorder 3",
         [](DataModule &dm) { readDeliveries(dm, 3, at(2020, 3, 17), at(2020, 3, 17, 23, 59, 59)); }},
        {"tree, all recorders", [](DataModule &dm) { readDeliveryYears(dm, -1); }},
        {"tree, recorder 3", [](DataModule &dm) { readDeliveryYears(dm, 3); }},
        {"period report page 1 (recorder 1, 2024-03)",
         [](DataModule &dm) {
             auto report = DeliveryReport::forPeriod(dm, 1, at(2024, 3, 1), at(2024, 3, 31, 23, 59, 59));
             QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
             image.fill(Qt::white);
             QPainter painter(&image);
             report->layout().drawPage(painter, 0);
         }},
        // Year chart's opening: to come with the chart window (its reading of a
        // recorder's year of samples belongs here).
    };
    return list;
}

// Median seconds of `runs` reads after one unmeasured.
double measure(DataModule &dm, const Measurement &m, int runs)
{
    m.read(dm);
    std::vector<double> s;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        m.read(dm);
        s.push_back(seconds(t));
    }
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

// Opens or makes a database of the shape; returns seconds spent generating.
double build(DataModule &dm, const QString &file, const Shape &s)
{
    QFile::remove(file);
    dm.connectOrCreate(file);
    // The later columns without the later indexes: those are made after the
    // filling, as on an existing database the upgrade makes them.
    for (const UpgradeStep &step : upgradeSchema(dm))
        if (step.statement.startsWith(QLatin1String("create ")) && step.statement.contains(QLatin1String(" index ")))
            run(dm, QStringLiteral("drop index ") + step.statement.section(QLatin1String(" index "), 1).section(u' ', 0, 0));
    QElapsedTimer t;
    t.start();
    generate(dm, s);
    return seconds(t);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kriotrakr-fleet-bench FOLDER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    fb::prepareEmbeddedEngine();
    int status = 0;
    try {
        DataModule small, fleet;
        const double smallMade = build(small, folder.filePath(QStringLiteral("small.fdb")), kSmall);
        const double fleetMade = build(fleet, folder.filePath(QStringLiteral("fleet.fdb")), kFleet);
        QElapsedTimer t;
        t.start();
        upgradeSchema(small);
        const double smallUpgrade = seconds(t);
        const auto count = [](DataModule &dm) {
            return countDeliveries(dm, at(1900, 1, 1), at(2100, 1, 1), 0);
        };
        std::printf("small: %d deliveries, made in %.1f s, upgraded in %.1f s\n", count(small), smallMade, smallUpgrade);

        // The fleet without the indexes: one run each.
        std::vector<double> before;
        for (const Measurement &m : measurements()) {
            QElapsedTimer one;
            one.start();
            m.read(fleet);
            before.push_back(seconds(one));
        }
        t.restart();
        int stepsRun = 0;
        for (const UpgradeStep &step : upgradeSchema(fleet)) {
            ++stepsRun;
            if (!step.done)
                std::printf("  refused: %s\n", qPrintable(step.statement));
        }
        const double fleetUpgrade = seconds(t);
        std::printf("fleet: %d deliveries, made in %.1f s; the upgrade's %d steps took %.1f s\n", count(fleet), fleetMade,
                    stepsRun, fleetUpgrade);
        std::printf("median of %d runs (the fleet without indexes: one run)\n\n", runs);
        std::printf("%-44s %10s %10s %8s %14s\n", "", "small s", "fleet s", "ratio", "fleet no index");
        for (size_t i = 0; i < measurements().size(); ++i) {
            const Measurement &m = measurements()[i];
            const double a = measure(small, m, runs);
            const double b = measure(fleet, m, runs);
            const double ratio = b / std::max(a, 1e-6);
            std::printf("%-44s %10.4f %10.4f %8.2f %14.4f %s\n", m.name, a, b, ratio, before[i],
                        ratio <= 2.0 ? "ok" : "over 2x");
            if (ratio > 2.0)
                status = 1;
        }
        std::printf("%-44s %10s %10s\n", "year chart's opening", "-", "-");
        small.database.close();
        fleet.database.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 2;
    }
    fb::shutdownClient();
    return status;
}
