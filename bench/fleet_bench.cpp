// Fleet benchmark: the browser's, the tree's, a report's and the chart's reads on
// a fleet's database (1,000 recorders x 10 years, 2 million deliveries) next to
// the same on the small database of the browser benchmark (4 recorders, 18,265
// deliveries), from one run. Both have one year of one-minute samples of recorder
// 1 (the fleet's also of recorders 2 and 3, so its sample table is three times
// larger) and the same day of 20 deliveries of recorder 5000 with their samples.
// The fleet's figures are measured first without the upgrade's indexes, once,
// then with them. The databases are connection strings: a file for the embedded
// engine or server:path (password in KRIOTRAKR_PASSWORD); both are made anew.
//   kriotrakr-fleet-bench SMALL FLEET [RUNS]
// leaves both databases for bench/fleet.sh (the import).
//   kriotrakr-fleet-bench --excursions FLEET [RUNS]
// runs the excursions' goals alone on a fleet's database made before (it imports
// new recorders into it).
#include "core/error.h"
#include "core/walltime.h"
#include "db/connection.h"
#include "db/datamodule.h"
#include "recorder/excursions.h"
#include "db/deliveries.h"
#include "db/deliverysummaries.h"
#include "db/recorders.h"
#include "db/schema.h"
#include "import/import.h"
#include "import/registration.h"
#include "recorder/simulator.h"
#include "platform/programfolder.h"
#include "reports/deliveryreport.h"
#include "reports/layout.h"
#include "ui/errorhandler.h"
#include "ui/excursionswindow.h"
#include "verdict.h"
#include "windowtiming.h"

#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimeEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kFirstYear = 2015;
constexpr int kYears = 10;
constexpr int kSampleYear = 2024;
// The day page of 20 deliveries: recorder 5000's day, 72 minutes each, one
// sample a minute.
constexpr int kDayRecorder = 5000;
constexpr int kDayDeliveries = 20;
const QDate kDay(2024, 5, 1);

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
// and over the recorders, about an hour and a half long; each recorder's last one
// is still open, as a recorder leaves its current delivery. (An open delivery
// covers its recorder's samples up to the present: open deliveries followed by
// months of samples would measure those samples, not the fleet.)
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
                           "              iif(:i > %5, null, dateadd(600 + mod(:i * 131, 9600) second to :s)), :i);\n"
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
                .arg(s.recorders)
                .arg(days * s.perDay - s.recorders));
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
    run(dm, QStringLiteral("execute block as\n"
                           "declare k integer = 0; declare m integer = 0; declare s timestamp;\n"
                           "begin\n"
                           "  insert into REJESTRATORY (NR_REJ, NAZWA) values (%1, 'Рефрижератор дня');\n"
                           "  while (k < %2) do begin\n"
                           "    s = dateadd(k * 72 minute to timestamp '%3 00:00:00');\n"
                           "    insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC, NR_DOSTAWY_DRUK)\n"
                           "    values (90000000 + :k, %1, :s, dateadd(71 minute to :s), :k + 1);\n"
                           "    k = k + 1;\n"
                           "  end\n"
                           "  while (m < %2 * 72) do begin\n"
                           "    insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4,\n"
                           "                         DRZWI, ALARMY, TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4)\n"
                           "    values (%1, dateadd(:m minute to timestamp '%3 00:00:00'), 20, -18 + mod(:m, 50) / 10.0,\n"
                           "            -14 + mod(:m, 37) / 10.0, 2 + mod(:m, 23) / 10.0, 5, 0, 0, 0, 0, 0, 0, 1, 0,\n"
                           "            null, null, null);\n"
                           "    m = m + 1;\n"
                           "  end\n"
                           "end")
                .arg(kDayRecorder)
                .arg(kDayDeliveries)
                .arg(kDay.toString(Qt::ISODate)));
}

// One figure of the table: seconds of one run. A row over all recorders is there
// for information: the fleet holds 110 times the small database's deliveries, so
// the 2x goal cannot hold for it by construction.
struct Measurement {
    const char *name;
    std::function<double(DataModule &)> time;
    bool judged = true;
};
constexpr bool kInformation = false;

QDateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return wallTime(QDate(y, m, d), QTime(h, min, s));
}

// The seconds a read takes: the mean of as many reads as fill 20 ms (one at
// least), as one read of a fraction of a millisecond is timed mostly by the
// scheduler.
std::function<double(DataModule &)> timed(std::function<void(DataModule &)> read)
{
    return [read](DataModule &dm) {
        QElapsedTimer t;
        t.start();
        int reads = 0;
        do {
            read(dm);
            ++reads;
        } while (t.nsecsElapsed() < 20'000'000);
        return seconds(t) / reads;
    };
}

const std::vector<Measurement> &measurements()
{
    static const std::vector<Measurement> list = {
        {"year view 2020, all recorders",
         timed([](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 1, 1), QDate(2020, 12, 31), -1); }), kInformation},
        {"year view 2020, recorder 3",
         timed([](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 1, 1), QDate(2020, 12, 31), 3); })},
        {"month view 2020-03, all recorders",
         timed([](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 3, 1), QDate(2020, 3, 31), -1); }), kInformation},
        {"month view 2020-03, recorder 3",
         timed([](DataModule &dm) { readDayDeliveries(dm, QDate(2020, 3, 1), QDate(2020, 3, 31), 3); })},
        {"day query 2020-03-17, all (548 against 5)",
         timed([](DataModule &dm) { readDeliveries(dm, -1, at(2020, 3, 17), at(2020, 3, 17, 23, 59, 59)); }),
         kInformation},
        {"day query 2020-03-17, recorder 3",
         timed([](DataModule &dm) { readDeliveries(dm, 3, at(2020, 3, 17), at(2020, 3, 17, 23, 59, 59)); })},
        {"day page 2020-03-17, all (548/5): first paint",
         [](DataModule &) { return timeDayPage(-1, QDate(2020, 3, 17)).firstPaint / 1000; }, kInformation},
        {"day page 2020-03-17, all (548/5): last card",
         [](DataModule &) { return timeDayPage(-1, QDate(2020, 3, 17)).lastCard / 1000; }, kInformation},
        {"day page of 20 deliveries: first paint",
         [](DataModule &) { return timeDayPage(kDayRecorder, kDay).firstPaint / 1000; }},
        {"day page of 20 deliveries: last card drawn",
         [](DataModule &) { return timeDayPage(kDayRecorder, kDay).lastCard / 1000; }},
        {"tree, all recorders", timed([](DataModule &dm) { readDeliveryYears(dm, -1); }), kInformation},
        {"tree, recorder 3", timed([](DataModule &dm) { readDeliveryYears(dm, 3); })},
        {"period report page 1 (recorder 1, 2024-03)", timed([](DataModule &dm) {
             auto report = DeliveryReport::forPeriod(dm, 1, at(2024, 3, 1), at(2024, 3, 31, 23, 59, 59));
             QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
             image.fill(Qt::white);
             QPainter painter(&image);
             report->layout().drawPage(painter, 0);
         })},
        {"year chart's opening (recorder 1, 2024)",
         [](DataModule &dm) {
             return timeChartOpening(dm, 1, at(kSampleYear, 1, 1), at(kSampleYear, 12, 31, 23, 59, 59)) / 1000;
         }},
    };
    return list;
}

// Median seconds of `runs` runs after one unmeasured.
double measure(DataModule &dm, const Measurement &m, int runs)
{
    m.time(dm);
    std::vector<double> s;
    for (int i = 0; i < runs; ++i)
        s.push_back(m.time(dm));
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

std::vector<double> measureAll(DataModule &dm, int runs)
{
    std::vector<double> figures;
    for (const Measurement &m : measurements())
        figures.push_back(runs > 0 ? measure(dm, m, runs) : m.time(dm));
    return figures;
}

// Makes the database anew in the shape and leaves it open; returns seconds
// spent generating. The later columns come without the later indexes: those are
// made after the filling, as on an existing database the upgrade makes them.
double build(DataModule &dm, const QString &connectionString, const Shape &s)
{
    dm.database.close();
    if (const QString file = connection::localFile(connectionString); !file.isEmpty())
        QFile::remove(file);
    connection::create(dm.database, connectionString);
    for (const UpgradeStep &step : upgradeSchema(dm))
        if (step.statement.startsWith(QLatin1String("create ")) && step.statement.contains(QLatin1String(" index ")))
            run(dm, QStringLiteral("drop index ") + step.statement.section(QLatin1String(" index "), 1).section(u' ', 0, 0));
    QElapsedTimer t;
    t.start();
    generate(dm, s);
    return seconds(t);
}

int countAll(DataModule &dm)
{
    fb::Transaction tr(dm.database);
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral("select count(*) from DOSTAWY"));
    q.open();
    const int n = q.field(0).toInt();
    tr.commit();
    return n;
}

// "the embedded engine" or "a server over" its protocol.
QString engineOf(DataModule &dm)
{
    fb::Transaction tr(dm.database);
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral("select rdb$get_context('SYSTEM', 'NETWORK_PROTOCOL') from RDB$DATABASE"));
    q.open();
    const QString protocol = q.field(0).isNull() ? QStringLiteral("the embedded engine")
                                              : QStringLiteral("a server over ") + q.field(0).toString();
    tr.commit();
    return protocol;
}

// Seconds the upgrade took; names any step refused.
double upgrade(DataModule &dm)
{
    QElapsedTimer t;
    t.start();
    for (const UpgradeStep &step : upgradeSchema(dm))
        if (!step.done)
            std::printf("  refused: %s\n", qPrintable(step.statement));
    return seconds(t);
}

// ---- Excursions: a month of the fleet once its summaries are kept, in the
// excursions window and through the data layer the tool calls (goal: at most
// 1 s each); the import of a new image with its summaries against the same
// import without them (goal: at most 5 % slower). A verdict line per goal;
// returns 1 when one is missed.

double median(std::vector<double> s)
{
    std::sort(s.begin(), s.end());
    return s[s.size() / 2];
}

int excursionsBlock(DataModule &dm, int runs, const QString &folder)
{
    const QDateTime from = at(2024, 3, 1), to = at(2024, 3, 31, 23, 59, 59);
    QElapsedTimer t;
    t.start();
    const ExcursionList first = readExcursions(dm, -1, from, to, kDefaultExcursionDoorMinutes, wallTimeNow());
    const double firstLook = seconds(t);
    std::vector<double> reads, windows;
    for (int i = 0; i < runs; ++i) {
        t.restart();
        readExcursions(dm, -1, from, to, kDefaultExcursionDoorMinutes, wallTimeNow());
        reads.push_back(seconds(t));
        t.restart();
        ExcursionsWindow window;
        window.findChild<QDateEdit *>(QStringLiteral("fromDateEdit"))->setDate(from.date());
        window.findChild<QTimeEdit *>(QStringLiteral("fromTimeEdit"))->setTime(from.time());
        window.findChild<QDateEdit *>(QStringLiteral("toDateEdit"))->setDate(to.date());
        window.findChild<QTimeEdit *>(QStringLiteral("toTimeEdit"))->setTime(to.time());
        window.show();
        window.refresh();
        QCoreApplication::processEvents();
        windows.push_back(seconds(t));
    }
    const double read = median(reads), window = median(windows);
    std::printf("\nexcursions 2024-03, all recorders: %d deliveries checked, %d with excursions\n", first.checked,
                int(first.rows.size()));
    std::printf("  first look (summaries computed and kept)   %8.4f s\n", firstLook);
    std::printf("  data layer, summaries kept (median)        %8.4f s\n", read);
    std::printf("  window opened and filled, kept (median)    %8.4f s\n", window);

    // The import of a new 2 MiB image, with and without its summaries, in turns
    // (without, with, with, without, ...: the database grows as they run, so
    // neither always comes second); each run a recorder of its own, registered
    // before the clock starts. An import's time varies by a tenth or more from run
    // to run with the disk's synchronous writes, twice the goal and ten times what
    // the summaries cost: sixteen runs of each at least.
    const int importRuns = std::max(runs, 16);
    std::vector<double> with, without;
    // Recorders of their own, past those of an earlier run on the same database.
    const auto taken = [&](int first) {
        for (int i = 0; i < 2 * importRuns; ++i)
            if (readRecorder(dm, first + i))
                return true;
        return false;
    };
    int firstSerial = 700000;
    while (taken(firstSerial))
        firstSerial += 2 * importRuns;
    for (int i = 0; i < 2 * importRuns; ++i) {
        SimulatorOptions o;
        o.serial = firstSerial + i;
        o.days = 400;
        o.intervalSeconds = 300;
        const QString path = folder + QStringLiteral("/import-%1.bin").arg(i);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(simulateImage(o)) < 0)
            throw Error(QStringLiteral("cannot write ") + path);
        file.close();
        RecorderRow recorder;
        recorder.number = int(o.serial);
        recorder.name = QStringLiteral("Импорт %1").arg(i);
        insertRecorder(dm, recorder);
        ImportCallbacks cb;
        cb.keepSummaries = i % 4 == 1 || i % 4 == 2;
        t.restart();
        importImage(dm, path, cb);
        (cb.keepSummaries ? with : without).push_back(seconds(t));
    }
    const double importWith = median(with), importWithout = median(without);
    const double ratio = importWith / importWithout;
    std::printf("  import of a 2 MiB image without summaries   %8.4f s (median of %d)\n", importWithout, importRuns);
    std::printf("  the same with its summaries kept           %8.4f s (median of %d)\n", importWith, importRuns);

    Verdicts verdicts;
    verdicts.judge(read <= 1.0, "excursions of a fleet's month at most 1 s (data layer)", "%.3f s", read);
    verdicts.judge(window <= 1.0, "excursions of a fleet's month at most 1 s (window)", "%.3f s", window);
    verdicts.judge(ratio <= 1.05, "import with summaries at most 5 % slower", "%+.1f %%", 100 * (ratio - 1));
    verdicts.print();
    return verdicts.exitCode();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KriotrakrApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: kriotrakr-fleet-bench SMALL FLEET [RUNS]\n"
                             "       kriotrakr-fleet-bench --excursions FLEET [RUNS]\n");
        return 2;
    }
    const bool excursionsAlone = qstrcmp(argv[1], "--excursions") == 0;
    const QString smallDatabase = QString::fromLocal8Bit(argv[1]);
    const QString fleetDatabase = QString::fromLocal8Bit(argv[2]);
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    QTemporaryDir programFolder;
    initProgramFolder(programFolder.path());
    fb::prepareEmbeddedEngine();
    int status = 0;
    try {
        // The windows read through the program's data module: one database at a time.
        DataModule &dm = dataModule();
        dm.setCredentials(QStringLiteral("SYSDBA"), qEnvironmentVariable("KRIOTRAKR_PASSWORD"));
        if (excursionsAlone) {
            dm.connect(fleetDatabase);
            status = excursionsBlock(dm, runs, programFolder.path());
            dm.database.close();
            fb::shutdownClient();
            return status;
        }
        const double smallMade = build(dm, smallDatabase, kSmall);
        const double smallUpgrade = upgrade(dm);
        std::printf("small: %d deliveries, made in %.1f s, upgraded in %.1f s, through %s\n", countAll(dm),
                    smallMade, smallUpgrade, qPrintable(engineOf(dm)));

        const double fleetMade = build(dm, fleetDatabase, kFleet);
        std::printf("fleet: %d deliveries, made in %.1f s, through %s\n", countAll(dm), fleetMade,
                    qPrintable(engineOf(dm)));
        const std::vector<double> before = measureAll(dm, 0);
        std::printf("fleet: the upgrade's index steps took %.1f s\n", upgrade(dm));
        const std::vector<double> fleet = measureAll(dm, runs);
        if (excursionsBlock(dm, runs, programFolder.path()) != 0)
            status = 1;
        dm.connect(smallDatabase);
        const std::vector<double> small = measureAll(dm, runs);

        std::printf("median of %d runs (the fleet without indexes: one run)\n\n", runs);
        std::printf("%-46s %10s %10s %8s %14s\n", "", "small s", "fleet s", "ratio", "fleet no index");
        Verdicts verdicts;
        for (size_t i = 0; i < measurements().size(); ++i) {
            const Measurement &m = measurements()[i];
            const double ratio = fleet[i] / std::max(small[i], 1e-6);
            std::printf("%-46s %10.4f %10.4f %8.2f %14.4f %s\n", m.name, small[i], fleet[i], ratio, before[i],
                        !m.judged ? "(information)" : ratio <= 2.0 ? "ok" : "over 2x");
            const std::string goal = std::string("fleet within 2x the small database, ") + m.name;
            if (m.judged)
                verdicts.judge(ratio <= 2.0, goal.c_str(), "%.2fx (%.4f s against %.4f s)", ratio, fleet[i], small[i]);
            else
                verdicts.inform(goal.c_str(), "%.2fx (%.4f s against %.4f s; 110 times the deliveries)", ratio,
                                fleet[i], small[i]);
        }
        verdicts.print();
        status = std::max(status, verdicts.exitCode());
        dm.database.close();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 2;
    }
    fb::shutdownClient();
    return status;
}
