// kriotrakr-cli deliveries and calendar on a small database, as a user runs them.
#include "support/testdb.h"
#include "support/testsupport.h"

#include <memory>

using testsupport::runCli;
using testsupport::TestDatabase;

namespace {

// Lines as the tool prints them.
std::string text(const QStringList &lines)
{
    // The last line ends with a newline too, and an empty list gives an empty text, which is what
    // a run without results prints.
    QString t;
    for (const QString &line : lines)
        t += line + QLatin1Char('\n');
    return t.toStdString();
}

// Runs the tool per engine against seven deliveries chosen for their edge cases. Tests that expect
// success go through output(), which checks the status and the streams; those that expect errors
// call cli() and look for themselves.
class CliBrowse : public testsupport::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base SetUp does not leave this function, so it is asked for here before a
        // database is made.
        if (IsSkipped())
            return;
        db = std::make_unique<TestDatabase>(GetParam(), TestDatabase::Upgraded);
        // Recorder 9 has a delivery but no row in REJESTRATORY: it is listed without a name, yet
        // counts as known. Recorder 8 has "Все" as its name, an ordinary name here.
        db->exec({
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (7, 'Рефрижератор №7')"),
            QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (8, 'Все')"),
            QStringLiteral(
                "execute block as begin\n"
                // 2021-03-05: 70 and 55 minutes (the second 55:59.9999), one open
                "insert into DOSTAWY values (10, 7, '2021-03-05 08:00:00', '2021-03-05 09:10:00', 501);\n"
                "insert into DOSTAWY values (11, 8, '2021-03-05 08:00:00', '2021-03-05 08:55:59.9999', null);\n"
                "insert into DOSTAWY values (12, 9, '2021-03-05 00:00:00', null, 502);\n"
                // 23:59:59 counts for its day, 23:59:59.5 for none; an end before its start adds nothing
                "insert into DOSTAWY values (13, 7, '2021-03-06 23:59:59', '2021-03-06 23:00:00', 503);\n"
                "insert into DOSTAWY values (14, 7, '2021-03-06 23:59:59.5', '2021-03-07 02:00:00', 504);\n"
                // a delivery over several days counts for the day it starts
                "insert into DOSTAWY values (15, 8, '2021-03-31 22:00:00', '2021-04-02 00:30:00', 505);\n"
                "insert into DOSTAWY values (16, 7, '2020-12-31 23:59:59', '2021-01-01 00:00:59', 506);\n"
                "end"),
        });
    }

    testsupport::CliResult cli(const QStringList &args)
    {
        // The shared options come first, the command and its arguments after them. The temporary
        // data folder keeps the runs away from the user's own.
        return runCli(QStringList{QStringLiteral("--data-dir"), data.path(), QStringLiteral("--database"),
                                  db->connectionString()} + args,
                      {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
    }

    // The output of a successful run; an empty one says so on stderr.
    std::string output(const QStringList &args)
    {
        const auto r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        // Exactly one of the two streams may hold text: rows on standard output, or, when there
        // are none, a message on the error stream.
        EXPECT_EQ(r.err.isEmpty(), !r.out.isEmpty()) << r.err.constData();
        return r.out.toStdString();
    }

    // A pointer, because the database is made in SetUp and only when the engine is not skipped.
    std::unique_ptr<TestDatabase> db;
    QTemporaryDir data;
};

TEST_P(CliBrowse, DeliveriesListsEachDeliveryInOrderOfStart)
{
    // The last column is whole minutes, the rest dropped: 55:59.9999 gives 55, and 22:00 to 00:30
    // two days on gives 26.5 hours, 1590. An open delivery or an end before the start gives 0.
    // Deliveries 10 and 11 start together and come in the order of their numbers.
    const QStringList all = {
        QStringLiteral("16\t7\tРефрижератор №7\t2020-12-31 23:59:59\t2021-01-01 00:00:59\t506\t1"),
        QStringLiteral("12\t9\t\t2021-03-05 00:00:00\t\t502\t0"),
        QStringLiteral("10\t7\tРефрижератор №7\t2021-03-05 08:00:00\t2021-03-05 09:10:00\t501\t70"),
        QStringLiteral("11\t8\tВсе\t2021-03-05 08:00:00\t2021-03-05 08:55:59\t\t55"),
        QStringLiteral("13\t7\tРефрижератор №7\t2021-03-06 23:59:59\t2021-03-06 23:00:00\t503\t0"),
        QStringLiteral("14\t7\tРефрижератор №7\t2021-03-06 23:59:59\t2021-03-07 02:00:00\t504\t120"),
        QStringLiteral("15\t8\tВсе\t2021-03-31 22:00:00\t2021-04-02 00:30:00\t505\t1590"),
    };
    EXPECT_EQ(output({QStringLiteral("deliveries")}), text(all));

    // Recorder 0 stands for all recorders. Fractions are dropped in print but not in the
    // comparison: delivery 14 prints 23:59:59 and is still left out by --to 23:59:59.
    const struct {
        QStringList args;
        QList<int> rows;  // indexes into `all`
    } cases[] = {
        {{QStringLiteral("--recorder"), QStringLiteral("7")}, {0, 2, 4, 5}},
        {{QStringLiteral("--recorder"), QStringLiteral("9")}, {1}},
        {{QStringLiteral("--recorder"), QStringLiteral("0")}, {0, 1, 2, 3, 4, 5, 6}},
        {{QStringLiteral("--from"), QStringLiteral("2021-03-05 08:00:00"), QStringLiteral("--to"),
          QStringLiteral("2021-03-06 23:59:59")},
         {2, 3, 4}},  // both ends included; 23:59:59.5 lies after the end
        {{QStringLiteral("--to"), QStringLiteral("2021-03-05 00:00:00")}, {0, 1}},
        {{QStringLiteral("--from"), QStringLiteral("2021-03-06 23:59:59"), QStringLiteral("--recorder"),
          QStringLiteral("8")},
         {6}},
        {{QStringLiteral("--from"), QStringLiteral("2022-01-01 00:00:00")}, {}},
    };
    for (const auto &c : cases) {
        QStringList expected;
        for (int row : c.rows)
            expected << all[row];
        // An empty row list expects empty output; output() then also requires a message on the
        // error stream.
        EXPECT_EQ(output(QStringList{QStringLiteral("deliveries")} + c.args), text(expected)) << c.args.join(u' ').toStdString();
    }
}

TEST_P(CliBrowse, CalendarPrintsTheDaysWithDeliveries)
{
    const QString calendar = QStringLiteral("calendar");
    // Columns are day, number of deliveries and duration. On 5 March 70 + 55 minutes make 2:05,
    // and the open delivery counts as the third without adding time. On 6 March delivery 14 is not
    // counted and 13 adds nothing, so the duration stays blank. Delivery 16 ends in 2021 but
    // belongs to 2020.
    EXPECT_EQ(output({calendar, QStringLiteral("2021")}),
              text({QStringLiteral("2021-03-05\t3\t2:05"), QStringLiteral("2021-03-06\t1\t"),
                    QStringLiteral("2021-03-31\t1\t26:30")}));
    // Of the March days recorder 7 keeps two: its 70 minutes on the 5th give 1:10, and the 31st
    // belongs to recorder 8.
    EXPECT_EQ(output({calendar, QStringLiteral("2021"), QStringLiteral("3"), QStringLiteral("--recorder"),
                     QStringLiteral("7")}),
              text({QStringLiteral("2021-03-05\t1\t1:10"), QStringLiteral("2021-03-06\t1\t")}));
    // Options may stand before the year, and the month may have a leading zero.
    EXPECT_EQ(output({calendar, QStringLiteral("--recorder"), QStringLiteral("9"), QStringLiteral("2021"),
                     QStringLiteral("03")}),
              text({QStringLiteral("2021-03-05\t1\t")}));
    // From 23:59:59 to 00:00:59 is 60 seconds, one full minute, booked on the day of the start.
    EXPECT_EQ(output({calendar, QStringLiteral("2020"), QStringLiteral("12")}),
              text({QStringLiteral("2020-12-31\t1\t0:01")}));
    // Delivery 15 runs until 2 April but started in March, so April has no day to print.
    EXPECT_EQ(output({calendar, QStringLiteral("2021"), QStringLiteral("4")}), "");
}

TEST_P(CliBrowse, BadArgumentsAreUsageErrorsAndAMissingDatabaseAnError)
{
    // Covers missing, surplus and unreadable arguments. A time needs both date and clock, 30
    // February is refused rather than moved to March, and "7x" is not read as 7.
    const QStringList bad[] = {
        {QStringLiteral("calendar")},
        {QStringLiteral("calendar"), QStringLiteral("abc")},
        {QStringLiteral("calendar"), QStringLiteral("2021"), QStringLiteral("13")},
        {QStringLiteral("calendar"), QStringLiteral("2021"), QStringLiteral("1"), QStringLiteral("2")},
        {QStringLiteral("calendar"), QStringLiteral("2021"), QStringLiteral("--recorder")},
        {QStringLiteral("calendar"), QStringLiteral("2021"), QStringLiteral("--recorder"), QStringLiteral("x")},
        {QStringLiteral("deliveries"), QStringLiteral("--from"), QStringLiteral("2021-03-05")},
        {QStringLiteral("deliveries"), QStringLiteral("--to"), QStringLiteral("2021-02-30 00:00:00")},
        {QStringLiteral("deliveries"), QStringLiteral("--to")},
        {QStringLiteral("deliveries"), QStringLiteral("--recorder"), QStringLiteral("7x")},
        {QStringLiteral("deliveries"), QStringLiteral("--since"), QStringLiteral("2021-03-05 00:00:00")},
        {QStringLiteral("deliveries"), QStringLiteral("7")},
    };
    for (const QStringList &args : bad) {
        // The database given is a good one, so a status of 2 can come from the arguments alone.
        const auto r = cli(args);
        EXPECT_EQ(r.status, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("kriotrakr-cli: ")) << r.err.constData();
    }
    for (const QString &command : {QStringLiteral("deliveries"), QStringLiteral("calendar")}) {
        // Asking for help is a success, and its text goes to standard output.
        const auto help = cli({command, QStringLiteral("--help")});
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.contains(command.toUtf8() + " ")) << help.out.constData();

        // Calls runCli directly, since cli() would name the existing database.
        const auto missing = runCli({QStringLiteral("--data-dir"), data.path(), QStringLiteral("--database"),
                                     db->connectionString() + QStringLiteral(".missing"), command,
                                     QStringLiteral("2021")},
                                    {QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::serverPassword()});
        // Both commands get "2021". For calendar it is the year, so the run gets as far as the
        // missing database and ends with 1; deliveries takes no such argument and stops with 2.
        EXPECT_EQ(missing.status, command == QLatin1String("calendar") ? 1 : 2);
        EXPECT_FALSE(missing.err.isEmpty());
    }
}

TEST_P(CliBrowse, AnUnknownRecorderAReversedPeriodOrAnEmptyOneIsSaid)
{
    // An unknown recorder or a reversed period is an error, status 1; a valid question without
    // results is a success with a note. Recorder 9's one delivery is on 5 March, before the start
    // asked for. April is spelled out from its first second to 30 April 23:59:59.
    const struct {
        QStringList args;
        int status;
        const char *message;
    } cases[] = {
        {{QStringLiteral("deliveries"), QStringLiteral("--recorder"), QStringLiteral("404")}, 1,
         "there is no recorder 404\n"},
        {{QStringLiteral("calendar"), QStringLiteral("2021"), QStringLiteral("--recorder"), QStringLiteral("404")}, 1,
         "there is no recorder 404\n"},
        {{QStringLiteral("deliveries"), QStringLiteral("--from"), QStringLiteral("2021-03-06 00:00:00"),
          QStringLiteral("--to"), QStringLiteral("2021-03-05 23:59:59")},
         1, "the start 2021-03-06 00:00:00 is later than the end 2021-03-05 23:59:59\n"},
        {{QStringLiteral("deliveries"), QStringLiteral("--recorder"), QStringLiteral("9"), QStringLiteral("--from"),
          QStringLiteral("2021-03-06 00:00:00")},
         0, "there are no deliveries of recorder 9 from 2021-03-06 00:00:00\n"},
        {{QStringLiteral("calendar"), QStringLiteral("2021"), QStringLiteral("4")}, 0,
         "there are no deliveries from 2021-04-01 00:00:00 to 2021-04-30 23:59:59\n"},
    };
    for (const auto &c : cases) {
        // Uses cli(), because output() would fail the cases that end with status 1.
        const auto r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.err.toStdString(), c.message);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// Supplies the engines; without it the TEST_P bodies above would not run.
INSTANTIATE_ON_EACH_ENGINE(CliBrowse);

} // namespace
