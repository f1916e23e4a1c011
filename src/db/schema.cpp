#include "db/schema.h"

#include "db/datamodule.h"
#include "db/journal.h"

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
    // Kept delivery summaries (db/deliverysummaries.h): what each was computed
    // from (recorder, start, end, sample count), then its figures.
    {"select * from DELIVERY_SUMMARIES",
     "create table DELIVERY_SUMMARIES (ID_DOSTAWY INTEGER not null, NR_REJ INTEGER not null, "
     "DATA_START TIMESTAMP not null, DATA_KONIEC TIMESTAMP, SAMPLES INTEGER not null, INTERVAL_SECS INTEGER not null, "
     "P1_READINGS INTEGER, P1_MIN DOUBLE PRECISION, P1_MIN_AT TIMESTAMP, P1_MAX DOUBLE PRECISION, P1_MAX_AT TIMESTAMP, "
     "P1_MEAN DOUBLE PRECISION, P1_MKT DOUBLE PRECISION, P1_HIGH_SECS INTEGER, P1_LOW_SECS INTEGER, "
     "P2_READINGS INTEGER, P2_MIN DOUBLE PRECISION, P2_MIN_AT TIMESTAMP, P2_MAX DOUBLE PRECISION, P2_MAX_AT TIMESTAMP, "
     "P2_MEAN DOUBLE PRECISION, P2_MKT DOUBLE PRECISION, P2_HIGH_SECS INTEGER, P2_LOW_SECS INTEGER, "
     "P3_READINGS INTEGER, P3_MIN DOUBLE PRECISION, P3_MIN_AT TIMESTAMP, P3_MAX DOUBLE PRECISION, P3_MAX_AT TIMESTAMP, "
     "P3_MEAN DOUBLE PRECISION, P3_MKT DOUBLE PRECISION, P3_HIGH_SECS INTEGER, P3_LOW_SECS INTEGER, "
     "P4_READINGS INTEGER, P4_MIN DOUBLE PRECISION, P4_MIN_AT TIMESTAMP, P4_MAX DOUBLE PRECISION, P4_MAX_AT TIMESTAMP, "
     "P4_MEAN DOUBLE PRECISION, P4_MKT DOUBLE PRECISION, P4_HIGH_SECS INTEGER, P4_LOW_SECS INTEGER, "
     "D1_OPEN_SECS INTEGER, D1_OPENINGS INTEGER, D2_OPEN_SECS INTEGER, D2_OPENINGS INTEGER, "
     "D3_OPEN_SECS INTEGER, D3_OPENINGS INTEGER, D4_OPEN_SECS INTEGER, D4_OPENINGS INTEGER, "
     "constraint PK_DELIVERY_SUMMARIES primary key (ID_DOSTAWY))"},
};

// Indexes for a fleet's database (thousands of recorders, years of deliveries).
// Each is wanted only when no active index of the table already starts with the
// same columns in the same direction, whatever its name, so an index someone
// made by hand is not doubled.
struct IndexStep {
    const char *table;
    QVector<const char *> columns;
    bool descending;
    const char *statement;
};

const IndexStep kIndexSteps[] = {
    // The day page, the calendars' per-day counts and the tree's oldest delivery:
    // a day's deliveries among millions are found without reading the table.
    {"DOSTAWY", {"DATA_START"}, false, "create index DOSTAWY_DATA_START on DOSTAWY (DATA_START)"},
    // The same for one recorder, and an import's look-up of a recorder's deliveries.
    {"DOSTAWY", {"NR_REJ", "DATA_START"}, false, "create index DOSTAWY_NR_REJ_START on DOSTAWY (NR_REJ, DATA_START)"},
    // The tree's newest delivery, of all recorders and of one: max() reads a
    // descending index from its start.
    {"DOSTAWY", {"DATA_START"}, true, "create descending index DOSTAWY_DATA_START_DESC on DOSTAWY (DATA_START)"},
    {"DOSTAWY", {"NR_REJ", "DATA_START"}, true,
     "create descending index DOSTAWY_NR_REJ_START_DESC on DOSTAWY (NR_REJ, DATA_START)"},
    // The import's largest identifier: max() walks an ascending index from the
    // wrong end, so without this it reads the whole table.
    {"DOSTAWY", {"ID_DOSTAWY"}, true, "create descending index DOSTAWY_ID_DESC on DOSTAWY (ID_DOSTAWY)"},
};

// The evidence an inspector asks for: the recorders' original memory images and
// the journal of events, both append-only. Each step's probe returns a row
// when its object is there; a trigger counts only while active, so a trigger
// someone switched off is switched on again.
struct EvidenceStep {
    const char *probe;
    const char *statement;
};

#define KRIOTRAKR_RELATION_PROBE(name) "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = '" name "'"
#define KRIOTRAKR_GENERATOR_PROBE(name) "select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = '" name "'"
#define KRIOTRAKR_INDEX_PROBE(name) "select 1 from RDB$INDICES where RDB$INDEX_NAME = '" name "'"
#define KRIOTRAKR_TRIGGER_PROBE(name) \
    "select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = '" name "' and coalesce(RDB$TRIGGER_INACTIVE, 0) = 0"

const EvidenceStep kEvidenceSteps[] = {
    {KRIOTRAKR_RELATION_PROBE("MEMORY_IMAGES"),
     "create table MEMORY_IMAGES (ID BIGINT not null, SHA256 VARCHAR(64) not null, NR_REJ INTEGER not null, "
     "IMAGE_SIZE BIGINT not null, STORED_SIZE BIGINT not null, STORED_AT TIMESTAMP not null, "
     "IMAGE_DATA BLOB SUB_TYPE 0 not null, constraint PK_MEMORY_IMAGES primary key (ID), "
     "constraint UQ_MEMORY_IMAGES_SHA256 unique (SHA256))"},
    {KRIOTRAKR_GENERATOR_PROBE("MEMORY_IMAGES_SEQ"), "create sequence MEMORY_IMAGES_SEQ"},
    {KRIOTRAKR_INDEX_PROBE("MEMORY_IMAGES_NR_REJ"), "create index MEMORY_IMAGES_NR_REJ on MEMORY_IMAGES (NR_REJ)"},
    {KRIOTRAKR_RELATION_PROBE("EVENT_JOURNAL"),
     "create table EVENT_JOURNAL (ID BIGINT not null, EVENT_TIME TIMESTAMP not null, HOST_NAME VARCHAR(255), "
     "OS_USER VARCHAR(255), PROGRAM_VERSION VARCHAR(50), EVENT_KIND VARCHAR(40) not null, NR_REJ INTEGER, "
     "IMAGE_ID BIGINT, DETAILS BLOB SUB_TYPE 1, constraint PK_EVENT_JOURNAL primary key (ID))"},
    {KRIOTRAKR_GENERATOR_PROBE("EVENT_JOURNAL_SEQ"), "create sequence EVENT_JOURNAL_SEQ"},
    {KRIOTRAKR_INDEX_PROBE("EVENT_JOURNAL_TIME_DESC"),
     "create descending index EVENT_JOURNAL_TIME_DESC on EVENT_JOURNAL (EVENT_TIME)"},
    {"select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = 'EVIDENCE_IS_PERMANENT'",
     "create exception EVIDENCE_IS_PERMANENT 'Memory images and journal events are never changed or deleted'"},
    {KRIOTRAKR_TRIGGER_PROBE("MEMORY_IMAGES_PERMANENT"),
     "create or alter trigger MEMORY_IMAGES_PERMANENT for MEMORY_IMAGES active before update or delete position 0 "
     "as begin exception EVIDENCE_IS_PERMANENT; end"},
    {KRIOTRAKR_TRIGGER_PROBE("EVENT_JOURNAL_PERMANENT"),
     "create or alter trigger EVENT_JOURNAL_PERMANENT for EVENT_JOURNAL active before update or delete position 0 "
     "as begin exception EVIDENCE_IS_PERMANENT; end"},
};

#undef KRIOTRAKR_RELATION_PROBE
#undef KRIOTRAKR_GENERATOR_PROBE
#undef KRIOTRAKR_INDEX_PROBE
#undef KRIOTRAKR_TRIGGER_PROBE

// True when the probe returns a row, and when it fails (no such system table:
// not Firebird), so that its step is skipped.
bool probeFinds(fb::Query &probeQuery, const QString &sql)
{
    probeQuery.setSql(sql);
    try {
        probeQuery.open();
        const bool found = !probeQuery.eof();
        probeQuery.close();
        return found;
    } catch (const fb::DbError &) {
        probeQuery.close();
        return true;
    }
}

// Runs the evidence steps whose probe finds nothing, through `change`.
void upgradeEvidence(DataModule &dm, fb::Query &probeQuery, fb::Query &change, QVector<UpgradeStep> &ran)
{
    for (const EvidenceStep &step : kEvidenceSteps) {
        if (probeFinds(probeQuery, QString::fromLatin1(step.probe)))
            continue;
        change.setSql(QString::fromLatin1(step.statement));
        ran.push_back({change.sql(), dm.executeAndCommit(change)});
    }
}

// The probe's text: one row when an active index of the table starts with the
// columns, in their order and the direction.
QString indexProbe(const IndexStep &step)
{
    QString sql = QStringLiteral("select first 1 i.RDB$INDEX_NAME from RDB$INDICES i where i.RDB$RELATION_NAME = '%1'"
                                 " and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0 and i.RDB$EXPRESSION_BLR is null"
                                 " and coalesce(i.RDB$INDEX_TYPE, 0) = %2 and i.RDB$SEGMENT_COUNT >= %3")
                      .arg(QLatin1String(step.table))
                      .arg(step.descending ? 1 : 0)
                      .arg(step.columns.size());
    for (int position = 0; position < step.columns.size(); ++position)
        sql += QStringLiteral(" and exists (select 1 from RDB$INDEX_SEGMENTS s where s.RDB$INDEX_NAME = i.RDB$INDEX_NAME"
                              " and s.RDB$FIELD_POSITION = %1 and s.RDB$FIELD_NAME = '%2')")
                   .arg(position)
                   .arg(QLatin1String(step.columns[position]));
    return sql;
}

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
    // An index waits for no one: while another workstation has an unfinished
    // change of the table the step is refused, and the next start makes it.
    fb::Transaction indexTransaction(dm.database, {QStringLiteral("concurrency"), QStringLiteral("nowait")});
    fb::Query makeIndex(dm.database, indexTransaction);
    for (const IndexStep &step : kIndexSteps) {
        if (probeFinds(probeQuery, indexProbe(step)))
            continue;
        makeIndex.setSql(QString::fromLatin1(step.statement));
        const bool done = dm.executeAndCommit(makeIndex);
        ran.push_back({makeIndex.sql(), done});
    }
    // The evidence waits for no one either: a table in use makes its trigger at the next start.
    upgradeEvidence(dm, probeQuery, makeIndex, ran);
    // The journal tells every upgrade that changed something, once it has a journal.
    QStringList statements;
    for (const UpgradeStep &step : ran)
        if (step.done)
            statements << step.statement;
    if (!statements.isEmpty())
        recordJournalEvent(dm, {eventkind::SchemaUpgraded, 0, 0, statements.join(QLatin1Char('\n'))});
    return ran;
}

bool tableExists(DataModule &dm, const QString &table)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = :NAME"));
    q.param(u"NAME").setString(table);
    q.open();
    return !q.eof();
}

QStringList pendingUpgrade(DataModule &dm)
{
    QStringList pending;
    fb::Query probeQuery(dm.database, dm.browseTransaction);
    for (const Step &step : kSteps) {
        probeQuery.setSql(QString::fromLatin1(step.probe));
        if (!probe(probeQuery))
            pending << QString::fromLatin1(step.statement);
    }
    for (const IndexStep &step : kIndexSteps)
        if (!probeFinds(probeQuery, indexProbe(step)))
            pending << QString::fromLatin1(step.statement);
    for (const EvidenceStep &step : kEvidenceSteps)
        if (!probeFinds(probeQuery, QString::fromLatin1(step.probe)))
            pending << QString::fromLatin1(step.statement);
    return pending;
}
