// The schema upgrade on databases of every age, embedded and on the server.
#include "db/schema.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "support/testdb.h"

using testsupport::TestDatabase;

namespace {

class Upgrade : public testsupport::EngineTest {
protected:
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
        db = std::make_unique<TestDatabase>(GetParam(), content);
        db->exec(changes);
        db->connect(dm);
    }

    std::unique_ptr<TestDatabase> db;
    DataModule dm;
};

TEST_P(Upgrade, BaseTablesOnlyGetEverythingAndExistingRowsGetNull)
{
    prepare(TestDatabase::BaseTables,
            {QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (1, 'R1')"),
             QStringLiteral("insert into POZYCJE (ID_REJ, DATA, P1) values (1, '2024-05-01 10:00:00', 4.5)")});
    const QStringList ran = statements(upgradeSchema(dm));
    ASSERT_EQ(ran.size(), 13);
    EXPECT_TRUE(ran[0].startsWith(QStringLiteral("create table WYDRUKI (  NR INTEGER not null,")));
    EXPECT_EQ(ran[4], QStringLiteral("alter table REJESTRATORY add  NAZWAK3 VARCHAR(100)"));
    EXPECT_EQ(ran[12], QStringLiteral("alter table POZYCJE add  DRZWI4 INTEGER"));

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

    // Up to date now: all thirteen probes succeed, nothing runs.
    EXPECT_TRUE(upgradeSchema(dm).isEmpty());
}

TEST_P(Upgrade, OneMissingColumnRunsOneStep)
{
    prepare(TestDatabase::Upgraded, {QStringLiteral("alter table REJESTRATORY drop NAZWAK3")});
    EXPECT_EQ(statements(upgradeSchema(dm)), QStringList{QStringLiteral("alter table REJESTRATORY add  NAZWAK3 VARCHAR(100)")});
}

TEST_P(Upgrade, RefusedStatementsDoNotStopTheRest)
{
    // No REJESTRATORY table: its nine columns cannot be added, the rest still is.
    prepare(TestDatabase::BaseTables, {QStringLiteral("drop table REJESTRATORY")});
    const QVector<UpgradeStep> ran = upgradeSchema(dm);
    ASSERT_EQ(ran.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(ran[i].done, i == 0 || i >= 10) << ran[i].statement.toStdString();
    EXPECT_FALSE(dm.editTransaction.active());
    fb::Query readNewColumn{dm.database, dm.browseTransaction};
    readNewColumn.setSql(QStringLiteral("select DRZWI4 from POZYCJE"));
    EXPECT_NO_THROW(readNewColumn.open());
}

INSTANTIATE_ON_EACH_ENGINE(Upgrade);

TEST(UpgradeWithoutConnection, TheFirstStatementsErrorReachesTheCaller)
{
    DataModule dm;
    EXPECT_THROW(upgradeSchema(dm), fb::DbError);
}

} // namespace
