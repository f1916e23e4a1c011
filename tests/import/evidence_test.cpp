// The evidence an inspector asks for, on both engines: each import keeps the
// image it read (once per SHA-256) and an event; the check finds every stored
// row the originals do not confirm; the journal's rows and the images cannot
// be changed or deleted; the journal tells a recorder's change.
#include "core/walltime.h"
#include "db/deliveries.h"
#include "db/evidence.h"
#include "db/journal.h"
#include "db/recorders.h"
#include "db/samples.h"
#include "db/schema.h"
#include "import/import.h"
#include "import/registration.h"
#include "import/verify.h"
#include "recorder/simulator.h"
#include "support/testdb.h"
#include "support/testsupport.h"

using testsupport::Engine;
using testsupport::TestDatabase;

namespace {

// The raw SQL below uses it as ID_REJ. The tool's test also spells it out as 4711 in the output it
// expects, so a new value has to be written there too.
constexpr int kSerial = 4711;

// The helpers work through dm as the program does, while db->exec sends plain SQL around the
// import and the recorder functions. That is how a test makes a change that the check, the
// triggers or the upgrade must then notice.
class EvidenceTest : public testsupport::DatabaseTest {
protected:
    // Writes dump0.bin, a simulated image of kSerial (two days of 5-minute
    // samples), and returns its path.
    QString simulatedImage()
    {
        SimulatorOptions options;
        options.serial = kSerial;
        options.days = 2;
        // The name is fixed, so that a test can import the same file again later by its path
        // without simulating it anew.
        const QString path = db->folder() + QStringLiteral("/dump0.bin");
        testsupport::writeFile(path, simulateImage(options));
        return path;
    }

    ImportSummary import(const QString &path)
    {
        // An unknown recorder is registered from its header without a question. The first import
        // of an image therefore leaves two events, the registration and the import, and a later
        // one leaves only the import.
        ImportCallbacks callbacks;
        callbacks.registerRecorder = [this](int serial, const HeaderBlock &header) {
            return registerFromHeader(dm, serial, header);
        };
        return importImage(dm, path, callbacks);
    }

    // Null times leave the period open at both ends.
    VerifyResult verifyAll() { return verifyAgainstOriginals(dm, kSerial, QDateTime(), QDateTime()); }

    // The same check with its findings counted only, fed the samples by its caller
    // as the delivery report feeds it.
    VerifyResult countAll()
    {
        // The samples read and the check must cover the same period: an original inside the
        // check's period that nobody hands in counts as missing. A century around the simulated
        // days stands in for the open ends of verifyAll, so both must confirm the same number of
        // rows.
        const QDateTime from = wallTime(QDate(2000, 1, 1), QTime(0, 0)), to = wallTime(QDate(2100, 1, 1), QTime(0, 0));
        RecorderCheck check(dm, kSerial, from, to, readStoredImages(dm, kSerial), RecorderCheck::Findings::Counted);
        for (const SampleReading &s : readSamples(dm, kSerial, from, to))
            check.addStored(s);
        // Missing rows can be told only after the last stored sample has been added, so finish
        // comes after the loop.
        return check.finish();
    }

    QVector<JournalEntry> events(const char *kind)
    {
        // Recorder 0 and null times limit nothing, so events that belong to no single recorder are
        // found too. The journal comes newest first and appending keeps that order, so index 0 is
        // the latest event.
        QVector<JournalEntry> found;
        for (const JournalEntry &e : readJournal(dm, 0, QDateTime(), QDateTime()))
            if (e.event.kind == QLatin1String(kind))
                found << e;
        return found;
    }

    // The n-th stored sample's time of the recorder, as SQL text.
    QString sampleTime(int n)
    {
        // n counts from 0 and must be below the number of stored samples, because at() does not
        // allow for a missing element. Deleting a row moves the later ones down, so the same n can
        // then name another sample.
        const QVector<SampleReading> rows = readSamples(dm, kSerial, wallTime(QDate(2000, 1, 1), QTime(0, 0)),
                                                        wallTime(QDate(2100, 1, 1), QTime(0, 0)));
        // The date takes the first 10 characters and the time begins at character 11. Callers cut
        // the text apart at these places, so the format must keep its widths.
        return rows.at(n).time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
};

TEST_P(EvidenceTest, AnImageIsStoredOnceAndEveryImportHasItsEvent)
{
    const QString path = simulatedImage();
    const ImportSummary first = import(path);
    // If the first import stored nothing, the two imports would look alike and the counts compared
    // below would tell nothing.
    ASSERT_GT(first.samplesStored, 0);
    import(path);

    // Both imports read the same bytes, so the second finds the SHA-256 already stored and adds no
    // image.
    const QVector<StoredImage> images = readStoredImages(dm, kSerial);
    ASSERT_EQ(images.size(), 1);
    const QByteArray bytes = testsupport::readFile(path);
    EXPECT_EQ(images[0].sha256, sha256Text(bytes));
    EXPECT_EQ(images[0].size, bytes.size());
    // The image takes less room in the database than the file does, yet must come back byte for
    // byte, as the next check shows.
    EXPECT_LT(images[0].storedSize, bytes.size());
    EXPECT_EQ(readImageBytes(dm, images[0]), bytes);

    const QVector<JournalEntry> imports = events(eventkind::Import);  // newest first
    ASSERT_EQ(imports.size(), 2);
    // The second import stored no image, but its event still points to the one kept by the first.
    // Every event can so be traced to the bytes it was made from.
    for (const JournalEntry &e : imports) {
        EXPECT_EQ(e.event.imageId, images[0].id);
        EXPECT_EQ(e.event.recorder, kSerial);
        EXPECT_EQ(e.imageSha256, images[0].sha256);
        EXPECT_EQ(e.host, workstationHost());
        EXPECT_EQ(e.user, systemUser());
        EXPECT_EQ(e.version, programVersion());
    }
    // Index 1 is the older import, which added the samples. Index 0 is the repeated one, which
    // added none and says that the image was there before.
    EXPECT_TRUE(imports[1].event.details.contains(QStringLiteral("SAMPLES_ADDED=%1").arg(first.samplesStored)));
    EXPECT_TRUE(imports[0].event.details.contains(QStringLiteral("SAMPLES_ADDED=0")));
    EXPECT_TRUE(imports[0].event.details.contains(QStringLiteral("IMAGE_STORED=before")));
    // The second import found the recorder registered, so the callback did not run again.
    EXPECT_EQ(events(eventkind::RecorderRegistered).size(), 1);
}

TEST_P(EvidenceTest, ACleanImportIsConfirmed)
{
    const ImportSummary s = import(simulatedImage());
    const VerifyResult result = verifyAll();
    EXPECT_TRUE(result.allConfirmed());
    // Samples and deliveries are counted together, one for each row. The end of a delivery belongs
    // to its row and adds nothing to the count.
    EXPECT_EQ(result.confirmed, s.samplesStored + s.deliveriesOpened);
    ASSERT_TRUE(result.image.has_value());
    EXPECT_EQ(result.image->sha256, readStoredImages(dm, kSerial).value(0).sha256);
}

// Each change made behind the program's back is found, once, with its time.
TEST_P(EvidenceTest, TheCheckFindsEveryChangedRow)
{
    import(simulatedImage());
    const std::vector<Delivery> deliveries = readRecorderDeliveries(dm, dm.browseTransaction, kSerial);
    ASSERT_GE(deliveries.size(), 2u);
    const Delivery &closed = deliveries[0];
    // The last case moves this delivery's end, so it needs one that has an end.
    ASSERT_TRUE(closed.end.has_value());
    const QString deliveryStart = wallTimeFromSecs(closed.start).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // All times are read before the first case changes a row, while the indexes still name the
    // intended samples. Rows 10, 20 and 30 lie apart, so no case touches the row of another.
    const QString changed = sampleTime(10), deleted = sampleTime(20);
    // A time between two samples, where the recorder stored none.
    const QString inserted =
        wallTime(QDate::fromString(sampleTime(30).left(10), Qt::ISODate), QTime::fromString(sampleTime(30).mid(11)))
            .addSecs(7)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // The detail is only a part of the text expected in the finding, so the wording around it and
    // the values may vary.
    struct Case {
        const char *name;
        QString statement;
        VerifyFinding::Row row;
        VerifyFinding::Status status;
        QString time;
        const char *detail;
    };
    // Each statement leaves exactly one row wrong. Firebird counts whole days when a number is
    // added to a date, so DATA_KONIEC - 1 puts the end one day earlier, and the + 1 further down
    // puts it back.
    const Case cases[] = {
        {"changed value", QStringLiteral("update POZYCJE set P1 = P1 + 0.5 where ID_REJ = %1 and DATA = '%2'").arg(kSerial).arg(changed),
         VerifyFinding::Row::Sample, VerifyFinding::Status::Differs, changed, "P1 stored"},
        {"deleted sample", QStringLiteral("delete from POZYCJE where ID_REJ = %1 and DATA = '%2'").arg(kSerial).arg(deleted),
         VerifyFinding::Row::Sample, VerifyFinding::Status::Missing, deleted, "not stored"},
        {"inserted sample",
         QStringLiteral("insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, "
                        "ALARMY, TYP_REKORDU, FLAGA) values (%1, '%2', 0, 4.0, 4.0, 4.0, 4.0, 0, 0, 0, 0, 0, 0, 1, 0)")
             .arg(kSerial)
             .arg(inserted),
         VerifyFinding::Row::Sample, VerifyFinding::Status::Unbacked, inserted, "no stored image"},
        {"changed delivery end",
         QStringLiteral("update DOSTAWY set DATA_KONIEC = DATA_KONIEC - 1 where ID_DOSTAWY = %1").arg(closed.id),
         VerifyFinding::Row::Delivery, VerifyFinding::Status::Differs, deliveryStart, "DATA_KONIEC stored"},
    };
    // The cases share one database. Each one changes a row, checks, imports again and undoes the
    // change, and relies on the case before it having left everything confirmed.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db->exec({c.statement});
        const VerifyResult result = verifyAll();
        // This must stop the test on failure, because findings[0] is read below.
        ASSERT_EQ(result.findings.size(), 1);
        EXPECT_EQ(result.unconfirmed, 1);
        // Counting must reach the same numbers as listing. Only the list of findings stays empty.
        const VerifyResult counted = countAll();
        EXPECT_EQ(counted.unconfirmed, 1);
        EXPECT_TRUE(counted.findings.isEmpty());
        EXPECT_EQ(counted.confirmed, result.confirmed);
        const VerifyFinding &f = result.findings[0];
        EXPECT_EQ(f.row, c.row);
        EXPECT_EQ(f.status, c.status);
        EXPECT_EQ(f.recorder, kSerial);
        EXPECT_EQ(f.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), c.time);
        EXPECT_TRUE(f.detail.contains(QLatin1String(c.detail))) << f.detail.toStdString();
        // Importing the image again mends a deleted sample only (an end moves only
        // earlier, so an end moved earlier stays); the others stay found.
        import(db->folder() + QStringLiteral("/dump0.bin"));
        const VerifyResult after = verifyAll();
        // A missing sample is stored again by the import, which leaves 0 findings. A changed
        // sample keeps its wrong value, because the import skips a time that is already stored,
        // and it never removes an inserted row, so 1 finding remains.
        EXPECT_EQ(after.findings.size(), c.status == VerifyFinding::Status::Missing ? 0 : 1);
        // Undo, so that the next case starts clean.
        if (c.status == VerifyFinding::Status::Differs && c.row == VerifyFinding::Row::Sample)
            db->exec({QStringLiteral("update POZYCJE set P1 = P1 - 0.5 where ID_REJ = %1 and DATA = '%2'").arg(kSerial).arg(changed)});
        else if (c.status == VerifyFinding::Status::Unbacked)
            db->exec({QStringLiteral("delete from POZYCJE where ID_REJ = %1 and DATA = '%2'").arg(kSerial).arg(inserted)});
        else if (c.row == VerifyFinding::Row::Delivery)
            db->exec({QStringLiteral("update DOSTAWY set DATA_KONIEC = DATA_KONIEC + 1 where ID_DOSTAWY = %1").arg(closed.id)});
        // The deleted sample needs no undo of its own, since the second import has put it back.
        // Both ways of checking must be content before the next case starts.
        EXPECT_TRUE(verifyAll().allConfirmed());
        EXPECT_TRUE(countAll().allConfirmed());
    }
    // A period check sees only its own rows.
    db->exec({QStringLiteral("delete from POZYCJE where ID_REJ = %1 and DATA = '%2'").arg(kSerial).arg(deleted)});
    const QDateTime at = wallTime(QDate::fromString(deleted.left(10), Qt::ISODate), QTime::fromString(deleted.mid(11)));
    // The period begins one second after the deleted sample, so its absence is not looked at.
    EXPECT_EQ(verifyAgainstOriginals(dm, kSerial, at.addSecs(1), QDateTime()).findings.size(), 0);
    // Both ends belong to the period: from and to are the same second, and the sample of that
    // second is still reported.
    EXPECT_EQ(verifyAgainstOriginals(dm, kSerial, at, at).findings.size(), 1);
    // Recorder 0 checks without naming a recorder and comes to the same single finding.
    EXPECT_EQ(verifyAgainstOriginals(dm, 0, QDateTime(), QDateTime()).findings.size(), 1);
}

// A database of an earlier release: rows imported before images were kept are
// backed by none, and an image imported later confirms what it holds.
TEST_P(EvidenceTest, RowsImportedBeforeTheTablesExistedAreUnbacked)
{
    // Without these two tables the database is like one from before evidence was kept.
    db->exec({QStringLiteral("drop table MEMORY_IMAGES"), QStringLiteral("drop table EVENT_JOURNAL")});
    dm.database.close();
    db->connect(dm);
    const ImportSummary s = import(simulatedImage());
    // The upgrade has to come after the import. Made first, it would create the tables, the import
    // would keep its image, and the rows would be confirmed at once.
    upgradeSchema(dm);
    const VerifyResult result = verifyAll();
    EXPECT_EQ(result.confirmed, 0);
    // Every sample and every delivery is a finding of its own, so the number equals all that the
    // import stored.
    EXPECT_EQ(result.findings.size(), s.samplesStored + s.deliveriesOpened);
    for (const VerifyFinding &f : result.findings)
        EXPECT_EQ(f.status, VerifyFinding::Status::Unbacked);
    EXPECT_FALSE(result.image.has_value());

    // The same image imported now is kept, and confirms every row.
    import(db->folder() + QStringLiteral("/dump0.bin"));
    // The second import adds no row, since all of them are there. Keeping the image is enough to
    // turn every finding into a confirmed row.
    EXPECT_TRUE(verifyAll().allConfirmed());
    // The upgrade that made the tables is in the journal.
    const QVector<JournalEntry> upgrades = events(eventkind::SchemaUpgraded);
    // Dropping the journal took its earlier events with it, so only the upgrade made in this test
    // can be found.
    ASSERT_EQ(upgrades.size(), 1);
    EXPECT_TRUE(upgrades[0].event.details.contains(QStringLiteral("create table EVENT_JOURNAL")));
}

TEST_P(EvidenceTest, TriggersRefuseChangingOrDeletingEvidence)
{
    import(simulatedImage());
    // Firebird runs such triggers once for each row touched, so an empty table would refuse
    // nothing. The import above gives both tables rows, and the statements have no condition, so
    // they reach all of them.
    const QStringList statements{
        QStringLiteral("update EVENT_JOURNAL set DETAILS = 'nothing happened'"),
        QStringLiteral("delete from EVENT_JOURNAL"),
        QStringLiteral("update MEMORY_IMAGES set NR_REJ = 1"),
        QStringLiteral("delete from MEMORY_IMAGES"),
    };
    for (const QString &statement : statements) {
        SCOPED_TRACE(statement.toStdString());
        const std::optional<fb::DbError> e = testsupport::errorFrom<fb::DbError>([&] { db->exec({statement}); });
        ASSERT_TRUE(e.has_value());
        // The name in the text shows that the trigger refused the statement and that it did not
        // fail for some other reason.
        EXPECT_TRUE(e->text().contains(QStringLiteral("EVIDENCE_IS_PERMANENT"))) << e->text().toStdString();
    }
    // The refused statements left everything in place: the one image and at least the events of
    // the registration and the import.
    EXPECT_EQ(db->countRows(QStringLiteral("select ID from MEMORY_IMAGES")), 1);
    EXPECT_GE(db->countRows(QStringLiteral("select ID from EVENT_JOURNAL")), 2);
    // The upgrade switches a trigger someone switched off on again.
    db->exec({QStringLiteral("alter trigger EVENT_JOURNAL_PERMANENT inactive")});
    upgradeSchema(dm);
    // With the trigger still off, this delete would go through and empty the journal. An error of
    // the database shows that the upgrade has switched it on.
    EXPECT_TRUE(testsupport::errorFrom<fb::DbError>([&] { db->exec({statements[1]}); }).has_value());
}

TEST_P(EvidenceTest, TheJournalTellsARecordersChangesWithOldAndNewValues)
{
    // Four calls follow, an insert, a change, the same change again and a deletion. They must
    // leave three events.
    RecorderRow row;
    row.number = 77;
    row.name = QStringLiteral("Рефрижератор 1");
    row.registration = QStringLiteral("WX 1234");
    ASSERT_TRUE(insertRecorder(dm, row));
    row.name = QStringLiteral("Рефрижератор 2");
    // Index 1 is the second probe, column NAZWAK2. The line break in the name has to be written as
    // a backslash and an n, because each changed column takes one line of the details.
    row.probeNames[1] = QStringLiteral("Камера\nзадняя");
    ASSERT_TRUE(updateRecorder(dm, row));
    ASSERT_TRUE(updateRecorder(dm, row));  // unchanged: no event
    ASSERT_TRUE(deleteRecorder(dm, 77));

    const QVector<JournalEntry> entries = readJournal(dm, 77, QDateTime(), QDateTime());
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[2].event.kind, QLatin1String(eventkind::RecorderRegistered));
    // A new recorder has no old values, so each old value is shown as empty. The deletion below
    // shows the reverse, with the new value empty.
    EXPECT_TRUE(entries[2].event.details.contains(QStringLiteral("NAZWA: \"\" -> \"Рефрижератор 1\"")));
    EXPECT_EQ(entries[1].event.kind, QLatin1String(eventkind::RecorderChanged));
    // The whole text is compared, so a column that did not change, such as REJESTRACJA, must not
    // appear.
    EXPECT_EQ(entries[1].event.details, QStringLiteral("NAZWA: \"Рефрижератор 1\" -> \"Рефрижератор 2\"\n"
                                                       "NAZWAK2: \"\" -> \"Камера\\nзадняя\""));
    EXPECT_EQ(entries[0].event.kind, QLatin1String(eventkind::RecorderDeleted));
    EXPECT_TRUE(entries[0].event.details.contains(QStringLiteral("REJESTRACJA: \"WX 1234\" -> \"\"")));
    // Filters: another recorder's events, a period before them.
    EXPECT_TRUE(readJournal(dm, 78, QDateTime(), QDateTime()).isEmpty());
    EXPECT_TRUE(readJournal(dm, 77, QDateTime(), wallTime(QDate(2000, 1, 1), QTime(0, 0))).isEmpty());
    // Only the beginning is set. An hour back leaves ample room for events written moments ago.
    EXPECT_EQ(readJournal(dm, 77, wallTimeNow().addSecs(-3600), QDateTime()).size(), 3);
}

TEST_P(EvidenceTest, TheToolVerifiesAndListsTheJournal)
{
    const QString image = simulatedImage();
    const QString database = db->connectionString();
    // The password reaches the tool through its environment and so stays out of its arguments.
    const QStringList env{QStringLiteral("KRIOTRAKR_PASSWORD=") + testsupport::passwordFor(GetParam())};
    dm.database.close();  // the embedded engine opens a file in one process at a time
    auto cli = [&](QStringList args) {
        return testsupport::runCli(QStringList{QStringLiteral("--database"), database} + args, env);
    };
    ASSERT_EQ(cli({QStringLiteral("import"), QStringLiteral("--register"), image}).status, 0);
    testsupport::CliResult clean = cli({QStringLiteral("verify"), QStringLiteral("--recorder"), QString::number(kSerial)});
    EXPECT_EQ(clean.status, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.isEmpty());

    // The time must be that of a simulated sample. If it matched no row, nothing would change and
    // the next check would find nothing.
    db->exec({QStringLiteral("update POZYCJE set P2 = -12.5 where ID_REJ = %1 and DATA = '2024-01-08 07:00:00'").arg(kSerial)});
    const testsupport::CliResult found = cli({QStringLiteral("verify")});
    // The statuses expected here are 0 when all is confirmed, 3 when something is found, 2 when
    // --delivery and --from are given together, and 1 for delivery 999.
    EXPECT_EQ(found.status, 3);
    const QList<QByteArray> lines = found.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << found.out.toStdString();
    // Tabs separate the fields, and the two in a row enclose an empty one. The value -12.5 is
    // written with two decimals. The comparison stops before the original value, which depends on
    // the simulation.
    EXPECT_TRUE(lines[0].startsWith(QByteArray("sample\t4711\t2024-01-08 07:00:00\tdiffers\t\tP2 stored -12.50, original ")))
        << lines[0].toStdString();
    // A delivery's range, a period that leaves the sample out.
    EXPECT_EQ(cli({QStringLiteral("verify"), QStringLiteral("--from"), QStringLiteral("2024-01-08 07:00:01")}).status, 0);
    EXPECT_EQ(cli({QStringLiteral("verify"), QStringLiteral("--delivery"), QStringLiteral("1"), QStringLiteral("--from"),
                   QStringLiteral("2024-01-08 07:00:01")})
                  .status,
              2);
    EXPECT_EQ(cli({QStringLiteral("verify"), QStringLiteral("--delivery"), QStringLiteral("999")}).status, 1);

    const testsupport::CliResult journal = cli({QStringLiteral("journal"), QStringLiteral("--recorder"), QString::number(kSerial)});
    ASSERT_EQ(journal.status, 0) << journal.err.toStdString();
    const QList<QByteArray> events = journal.out.trimmed().split('\n');
    // The runs of verify above have left no event for this recorder. Each event takes one line,
    // although its details may hold several.
    ASSERT_EQ(events.size(), 2);  // newest first: the import, the registration
    const QList<QByteArray> fields = events[0].split('\t');
    ASSERT_EQ(fields.size(), 9);
    EXPECT_EQ(fields[2], "import");
    EXPECT_EQ(fields[3], "4711");
    EXPECT_EQ(fields[7], sha256Text(testsupport::readFile(image)).toLatin1());
    EXPECT_TRUE(fields[8].contains("SAMPLES_ADDED="));
    EXPECT_EQ(events[1].split('\t').value(2), "recorder registered");
    // The fixture handed dm over connected, so it is connected again before the test ends.
    db->connect(dm);
}

// A TEST_P runs only once it is instantiated. This gives each test above one run for each engine,
// which it reads with GetParam.
INSTANTIATE_ON_EACH_ENGINE(EvidenceTest);

} // namespace
