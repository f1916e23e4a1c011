// The schema upgrade on databases of every age, embedded and on the server.
#include "db/schema.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "support/testdb.h"

using testsupport::TestDatabase;

namespace {

// The order is part of the expectation: the tests compare this list with the statements as the
// upgrade runs them, and allBut() picks an index by its position.
const QStringList kIndexStatements = {
    QStringLiteral("create index DOSTAWY_DATA_START on DOSTAWY (DATA_START)"),
    QStringLiteral("create index DOSTAWY_NR_REJ_START on DOSTAWY (NR_REJ, DATA_START)"),
    QStringLiteral("create descending index DOSTAWY_DATA_START_DESC on DOSTAWY (DATA_START)"),
    QStringLiteral("create descending index DOSTAWY_NR_REJ_START_DESC on DOSTAWY (NR_REJ, DATA_START)"),
    QStringLiteral("create descending index DOSTAWY_ID_DESC on DOSTAWY (ID_DOSTAWY)"),
};

// Takes an upgraded database back to one that lacks just the five indexes.
const QStringList kDropIndexes = {
    QStringLiteral("drop index DOSTAWY_DATA_START"),
    QStringLiteral("drop index DOSTAWY_NR_REJ_START"),
    QStringLiteral("drop index DOSTAWY_DATA_START_DESC"),
    QStringLiteral("drop index DOSTAWY_NR_REJ_START_DESC"),
    QStringLiteral("drop index DOSTAWY_ID_DESC"),
};

// A case calls prepare() to make a database in a known state, runs upgradeSchema() on dm and
// compares the steps it returns. The member dm is declared after db and is therefore destroyed
// first, while the database is still there.
class Upgrade : public testsupport::EngineTest {
protected:
    // Besides collecting the texts it expects each step to have succeeded, so cases in which steps
    // are refused read the steps directly. A failed step is reported but stays in the list.
    static QStringList statements(const QVector<UpgradeStep> &steps)
    {
        QStringList list;
        for (const UpgradeStep &s : steps) {
            EXPECT_TRUE(s.done) << s.statement.toStdString();
            list << s.statement;
        }
        return list;
    }
    // A database of the content, changed by the statements, with dm connected to it.
    void prepare(TestDatabase::Content content, const QStringList &changes)
    {
        // The new database is made before the assignment destroys the previous one. A case that
        // calls this again must close dm first, as the connection still belongs to the old
        // database.
        db = std::make_unique<TestDatabase>(GetParam(), content);
        db->exec(changes);
        db->connect(dm);
    }

    std::unique_ptr<TestDatabase> db;
    DataModule dm;
};

TEST_P(Upgrade, BaseTablesOnlyGetEverythingAndExistingRowsGetNull)
{
    // The rows go in before the upgrade, to show what the added columns hold for data that was
    // already there.
    prepare(TestDatabase::BaseTables,
            {QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (1, 'R1')"),
             QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1) values (1, '2024-05-01 10:00:00', 4.5)")});
    const QStringList ran = statements(upgradeSchema(dm));
    // The checks below go by position, so a wrong count has to stop the case here. Step 0 makes
    // WYDRUKI, 1 to 9 add the columns of REJESTRATORY, 12 adds the last one of POZYCJE, 13 makes
    // the summaries, 14 to 18 the indexes and 19 to 27 the evidence.
    ASSERT_EQ(ran.size(), 28);
    EXPECT_TRUE(ran[0].startsWith(QStringLiteral("create table WYDRUKI (  NR INTEGER not null,")));
    // The two spaces after "add" belong to the statement; the comparison is exact.
    EXPECT_EQ(ran[4], QStringLiteral("alter table REJESTRATORY add  NAZWAK3 VARCHAR(100)"));
    EXPECT_EQ(ran[12], QStringLiteral("alter table POZYCJE add  DRZWI4 INTEGER"));
    EXPECT_TRUE(ran[13].startsWith(QStringLiteral("create table DELIVERY_SUMMARIES (ID_DOSTAWY INTEGER not null,")));
    EXPECT_EQ(ran.mid(14, 5), kIndexStatements);
    // Then the evidence: images, journal, their sequences and index, the
    // exception and the triggers that keep both append-only.
    EXPECT_TRUE(ran[19].startsWith(QStringLiteral("create table MEMORY_IMAGES (")));
    EXPECT_TRUE(ran[22].startsWith(QStringLiteral("create table EVENT_JOURNAL (")));
    EXPECT_TRUE(ran[27].startsWith(QStringLiteral("create or alter trigger EVENT_JOURNAL_PERMANENT")));

    // Reads in a transaction other than the one for edits, so the new columns must have been
    // committed to be seen.
    fb::Query readRows{dm.database, dm.browseTransaction};
    readRows.setSql(QStringLiteral("select * from REJESTRATORY"));
    readRows.open();
    for (const char *column : {"TYP_REJ", "NAZWAK1", "NAZWAK4", "NAZWAD1", "NAZWAD4"})
        EXPECT_TRUE(readRows.field(QString::fromLatin1(column)).isNull()) << column;
    EXPECT_EQ(readRows.field(u"NAZWA").toString(), QStringLiteral("R1"));
    readRows.setSql(QStringLiteral("select * from POZYCJE"));
    readRows.open();
    EXPECT_TRUE(readRows.field(u"DRZWI2").isNull());
    EXPECT_TRUE(readRows.field(u"DRZWI4").isNull());
    EXPECT_FALSE(readPrintoutHeader(dm).has_value());  // the new table is there, empty

    // Up to date now: every probe succeeds, nothing runs.
    EXPECT_TRUE(upgradeSchema(dm).isEmpty());
}

TEST_P(Upgrade, OneMissingColumnRunsOneStep)
{
    prepare(TestDatabase::Upgraded, {QStringLiteral("alter table REJESTRATORY drop NAZWAK3")});
    // Comparing the whole list also shows that no other step was taken for missing.
    EXPECT_EQ(statements(upgradeSchema(dm)), QStringList{QStringLiteral("alter table REJESTRATORY add  NAZWAK3 VARCHAR(100)")});
}

TEST_P(Upgrade, ADatabaseOfAnEarlierReleaseGetsTheKeptSummaries)
{
    prepare(TestDatabase::Upgraded, {QStringLiteral("drop table DELIVERY_SUMMARIES")});
    const QStringList ran = statements(upgradeSchema(dm));
    ASSERT_EQ(ran.size(), 1);
    EXPECT_TRUE(ran[0].startsWith(QStringLiteral("create table DELIVERY_SUMMARIES")));
    // The second upgrade has to recognise the table which the first one made.
    EXPECT_TRUE(upgradeSchema(dm).isEmpty());
}

TEST_P(Upgrade, RefusedStatementsDoNotStopTheRest)
{
    // No REJESTRATORY table: its nine columns cannot be added, the rest still is.
    prepare(TestDatabase::BaseTables, {QStringLiteral("drop table REJESTRATORY")});
    // Not passed through statements(), which would report the nine expected refusals as failures.
    const QVector<UpgradeStep> ran = upgradeSchema(dm);
    ASSERT_EQ(ran.size(), 28);
    // Only steps 1 to 9 touch the missing table. Step 0 comes before them and steps 10 to 27
    // after, so both sides of the refusals are checked.
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(ran[i].done, i == 0 || i >= 10) << ran[i].statement.toStdString();
    // A refused statement must not leave its transaction open.
    EXPECT_FALSE(dm.editTransaction.active());
    fb::Query readNewColumn{dm.database, dm.browseTransaction};
    readNewColumn.setSql(QStringLiteral("select DRZWI4 from POZYCJE"));
    EXPECT_NO_THROW(readNewColumn.open());
}

// Each case drops our five indexes, makes one by hand and looks at which of ours the upgrade still
// adds. The second upgrade must then find nothing to do, so the index made by hand has to be
// accepted each time and not just once.
TEST_P(Upgrade, AnIndexMadeByHandStandsForOursOnlyWhenItServesTheSameWay)
{
    struct Case {
        const char *made;      // the index someone made, after ours were dropped
        QStringList expected;  // the index statements the upgrade then runs
    };
    const QStringList all = kIndexStatements;
    // Leaves out one statement by its position and keeps the order: allBut(2) gives statements 0,
    // 1, 3 and 4.
    const auto allBut = [&](int i) {
        QStringList list = all;
        list.removeAt(i);
        return list;
    };
    // An index stands in for ours when its leading columns and its direction are the same. One on
    // (DATA_START, DATA_KONIEC) replaces statement 0, but the descending statement 2 still runs.
    // One on (DATA_START, NR_REJ) also replaces 0, yet not 1, which starts with NR_REJ. One on
    // NR_REJ alone is too short for statement 1, so all five run.
    const Case cases[] = {
        // Starting with the same columns the same way serves the same look-ups.
        {"create index MY_START on DOSTAWY (DATA_START, DATA_KONIEC)", allBut(0)},
        {"create index MY_REJ on DOSTAWY (NR_REJ, DATA_START, DATA_KONIEC)", allBut(1)},
        {"create descending index MY_START on DOSTAWY (DATA_START)", allBut(2)},
        {"create descending index MY_ID on DOSTAWY (ID_DOSTAWY)", allBut(4)},
        // The columns in the other order or a shorter start do not.
        {"create index MY_REJ on DOSTAWY (DATA_START, NR_REJ)", allBut(0)},
        {"create index MY_REJ on DOSTAWY (NR_REJ)", all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.made);
        prepare(TestDatabase::Upgraded, kDropIndexes + QStringList{QString::fromLatin1(c.made)});
        EXPECT_EQ(statements(upgradeSchema(dm)), c.expected);
        EXPECT_TRUE(upgradeSchema(dm).isEmpty());
        // The next prepare() replaces the database and connects dm again, so this connection has
        // to end first.
        dm.database.close();
    }

    // An inactive index serves nothing: ours is made beside it.
    prepare(TestDatabase::Upgraded, kDropIndexes + QStringList{QStringLiteral("create index MY_START on DOSTAWY (DATA_START)"),
                                                               QStringLiteral("alter index MY_START inactive")});
    EXPECT_EQ(statements(upgradeSchema(dm)), all);
}

// A second connection holds an uncommitted row in DOSTAWY while the upgrade wants to index that
// table. The index steps must come back as not done, and a later upgrade must make them up.
TEST_P(Upgrade, AnotherWorkstationsUnfinishedChangeDelaysTheIndexesWithoutWaiting)
{
    prepare(TestDatabase::Upgraded, kDropIndexes);
    DataModule other;
    db->connect(other);
    fb::Query insert{other.database, other.editTransaction};
    insert.setSql(QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START) values (1, 1, '2024-05-01 10:00:00')"));
    insert.execute();  // not committed yet

    const QVector<UpgradeStep> busy = upgradeSchema(dm);  // returns: no waiting for the other
    // The rest of the schema is up to date, so the five indexes are the only steps tried. One that
    // fails must not keep the others from being tried and reported.
    ASSERT_EQ(busy.size(), kIndexStatements.size());
    for (const UpgradeStep &s : busy)
        EXPECT_FALSE(s.done) << s.statement.toStdString();

    other.editTransaction.commit();
    // Nothing has to be reset after the failed attempt: once the table is free, the same call
    // makes all five in the usual order.
    EXPECT_EQ(statements(upgradeSchema(dm)), kIndexStatements);
    // The other workstation's row has come through the failed and the successful attempt.
    EXPECT_EQ(db->countRows(QStringLiteral("select * from DOSTAWY")), 1);
}

// Asks the server for the plan of each query before and after the upgrade. The index must be
// missing from the first plan and present in the second, which shows that the upgrade brought it.
TEST_P(Upgrade, BrowsingReportAndImportQueriesUseAnIndex)
{
    // Enough rows of many recorders that reading a table would be the worse plan.
    prepare(TestDatabase::BaseTables, {});
    // Makes 20000 deliveries 3000 seconds apart, spread over 200 recorders, so recorder 7 of the
    // queries has 100 of them. The insert names no columns and so depends on the column order of
    // the base table.
    fb::Query fill{dm.database, dm.editTransaction};
    fill.setNamedParams(false);  // the block's own variables
    fill.setSql(QStringLiteral("execute block as declare i integer = 0; declare s timestamp; begin\n"
                               " while (i < 20000) do begin i = i + 1;\n"
                               "  s = dateadd(i * 3000 second to timestamp '2020-01-01 00:00:00');\n"
                               "  insert into DOSTAWY values (:i, mod(:i, 200) + 1, :s, dateadd(3600 second to :s), :i);\n"
                               " end end"));
    // The rows must be in place before the upgrade: Firebird works out an index's selectivity when
    // it creates the index, and the planner chooses by it.
    ASSERT_TRUE(dm.executeAndCommit(fill));
    // The second member is a piece of the plan's text. INDEX means the rows are looked up through
    // the index, ORDER that they are read in its order. The closing bracket in
    // "DOSTAWY_NR_REJ_START)" matters, as without it the text would also match the index whose
    // name goes on with _DESC.
    const struct {
        const char *query;
        const char *index;
    } cases[] = {
        // the day page, with and without a recorder filter
        {"select m.ID_DOSTAWY, r.NAZWA from DOSTAWY m left join REJESTRATORY r on r.NR_REJ = m.NR_REJ"
         " where m.DATA_START is not null and m.DATA_START >= ? and m.DATA_START <= ? order by m.DATA_START, m.ID_DOSTAWY",
         "M INDEX (DOSTAWY_DATA_START)"},
        {"select m.ID_DOSTAWY from DOSTAWY m where m.DATA_START is not null and m.NR_REJ = 7"
         " and m.DATA_START >= ? and m.DATA_START <= ? order by m.DATA_START, m.ID_DOSTAWY",
         "M INDEX (DOSTAWY_NR_REJ_START)"},
        // the calendars' grouped counts and a day's count
        {"select DZIEN, count(*) from (select cast(DATA_START as date) as DZIEN from DOSTAWY where DATA_START between ? and ?"
         " and cast(DATA_START as time) <= time '23:59:59') group by DZIEN order by DZIEN",
         "DOSTAWY INDEX (DOSTAWY_DATA_START)"},
        {"select count(*) from DOSTAWY where NR_REJ = 7 and DATA_START between ? and ?", "DOSTAWY INDEX (DOSTAWY_NR_REJ_START)"},
        // the tree's range
        {"select (select max(DATA_START) from DOSTAWY where DATA_START > ?) from RDB$DATABASE",
         "DOSTAWY ORDER DOSTAWY_DATA_START_DESC"},
        {"select (select min(DATA_START) from DOSTAWY where NR_REJ = 7 and DATA_START > ?) from RDB$DATABASE",
         "DOSTAWY ORDER DOSTAWY_NR_REJ_START)"},
        {"select (select max(DATA_START) from DOSTAWY where NR_REJ = 7 and DATA_START > ?) from RDB$DATABASE",
         "DOSTAWY ORDER DOSTAWY_NR_REJ_START_DESC"},
        // the import: the largest identifier and a recorder's deliveries
        {"select max(ID_DOSTAWY) from DOSTAWY", "DOSTAWY ORDER DOSTAWY_ID_DESC"},
        {"select ID_DOSTAWY from DOSTAWY where NR_REJ = 7 and DATA_START is not null order by ID_DOSTAWY",
         "INDEX (DOSTAWY_NR_REJ_START)"},
        // a report's or chart's samples of one recorder and period
        {"select DATA, P1 from POZYCJE where ID_REJ = 7 and DATA between ? and ? order by DATA", "POZYCJE ORDER PK_POZYCJE"},
    };
    // The queries are never opened, only their plans are read, so the question marks need no
    // values.
    fb::Query q{dm.database, dm.browseTransaction};
    for (const auto &c : cases) {
        q.setSql(QString::fromLatin1(c.query));
        // Leaves out the POZYCJE query: its index, PK_POZYCJE, is not one that the upgrade makes.
        if (QLatin1String(c.index).contains(QLatin1String("DOSTAWY_"))) {  // not before the upgrade
            EXPECT_FALSE(q.plan().contains(QLatin1String(c.index))) << c.query;
        }
    }
    // The list is not needed here, but the call still checks that each step succeeded.
    statements(upgradeSchema(dm));
    for (const auto &c : cases) {
        // Set again, so that the plan is made with the new indexes in place.
        q.setSql(QString::fromLatin1(c.query));
        const QString plan = q.plan();
        EXPECT_TRUE(plan.contains(QLatin1String(c.index))) << c.query << "\n" << plan.toStdString();
        // The expected index may serve one part of a query while another part still reads a whole
        // table, so full reads are ruled out separately. M is the alias of DOSTAWY in the day page
        // queries; a full read of REJESTRATORY is not checked.
        for (const char *table : {"(DOSTAWY NATURAL", "(M NATURAL", "(POZYCJE NATURAL"})
            EXPECT_FALSE(plan.contains(QLatin1String(table))) << c.query << "\n" << plan.toStdString();
    }
}

INSTANTIATE_ON_EACH_ENGINE(Upgrade);

// A plain test outside the fixture, as it needs neither a database nor an engine.
TEST(UpgradeWithoutConnection, TheFirstStatementsErrorReachesTheCaller)
{
    DataModule dm;
    // Here the error must be thrown, not recorded as a step that was not done, which is what
    // happens to a statement refused on an open connection.
    EXPECT_THROW(upgradeSchema(dm), fb::DbError);
}

} // namespace
