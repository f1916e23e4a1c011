#include "db/schema.h"

#include "db/datamodule.h"

namespace {

struct Step {
    const char *probe;
    const char *statement;
};

const Step kSteps[] = {
    {"select * from wydruki",
     "create table WYDRUKI (  NR INTEGER not null,  NAGLOWEK               BLOB SUB_TYPE 1,  STOPKA                "
     "BLOB SUB_TYPE 1,  constraint PK_NR_WYD primary key (NR) ) "},
    {"select TYP_REJ from REJESTRATORY", "alter table REJESTRATORY add  TYP_REJ VARCHAR(50)"},
    {"select NAZWAK1 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAK1 VARCHAR(100)"},
    {"select NAZWAK2 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAK2 VARCHAR(100)"},
    {"select NAZWAK3 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAK3 VARCHAR(100)"},
    {"select NAZWAK4 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAK4 VARCHAR(100)"},
    {"select NAZWAD1 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAD1 VARCHAR(100)"},
    {"select NAZWAD2 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAD2 VARCHAR(100)"},
    {"select NAZWAD3 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAD3 VARCHAR(100)"},
    {"select NAZWAD4 from REJESTRATORY", "alter table REJESTRATORY add  NAZWAD4 VARCHAR(100)"},
    {"select DRZWI2 from POZYCJE", "alter table POZYCJE add  DRZWI2 INTEGER"},
    {"select DRZWI3 from POZYCJE", "alter table POZYCJE add  DRZWI3 INTEGER"},
    {"select DRZWI4 from POZYCJE", "alter table POZYCJE add  DRZWI4 INTEGER"},
};

// A probe fails when opening it raises any error; a missing table or column is
// the expected cause.
bool probe(fb::Query &q)
{
    try {
        q.open();
        q.close();
        return true;
    } catch (const fb::DbError &) {
        q.close();
        return false;
    }
}

} // namespace

QVector<UpgradeStep> upgradeSchema(DataModule &dm)
{
    QVector<UpgradeStep> ran;
    fb::Query probeQuery(dm.database, dm.browseTransaction);
    fb::Query change(dm.database, dm.editTransaction);
    for (const Step &step : kSteps) {
        probeQuery.setSql(QString::fromLatin1(step.probe));
        if (probe(probeQuery))
            continue;
        change.setSql(QString::fromLatin1(step.statement));
        const bool done = dm.executeAndCommit(change);
        ran.push_back({change.sql(), done});
    }
    return ran;
}
