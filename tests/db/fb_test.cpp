// The database layer and the data module against a real Firebird, embedded and server.
#include "core/codepage1251.h"
#include "core/messages.h"
#include "core/walltime.h"
#include "db/fb.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "support/testdb.h"
#include "support/testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <clocale>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::errorFrom;

namespace {

// The insert of one sample row, every column a named parameter; the ones not set stay NULL.
const QString kInsertSample = QStringLiteral(
    "insert into pozycje (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY, "
    "TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4 )\n"
    "values \n"
    "( :ID_REJ,  :DATA,  :TEMP_OTOCZENIA, :P1,  :P2,  :P3,  :P4,  :TYP1,  :TYP2,  :TYP3,  :TYP4,  :DRZWI,  "
    ":ALARMY,  :TYP_REKORDU,  :FLAGA ,  :DRZWI2,  :DRZWI3,  :DRZWI4)");

// Changes go through the module's edit transaction and reads through its browse transaction, so a
// value read back here has been committed first.
class DbLayer : public testsupport::DatabaseTest {
protected:
    // The one value of a one-row query (valid until the next call).
    fb::Field one(const QString &sql)
    {
        // The single query is reused, so each call replaces the row that an earlier Field came
        // from. A missing row is reported without stopping, as the function has to return a value.
        valueQuery.setSql(sql);
        valueQuery.open();
        EXPECT_FALSE(valueQuery.eof()) << sql.toStdString();
        return valueQuery.field(0);
    }
    // Adds a recorder through the module's executeAndCommit; false when refused.
    static bool insertRecorder(DataModule &module, int nr, const QString &name)
    {
        // Uses the module passed in rather than the fixture's own, so a test can write as a second
        // workstation.
        fb::Query insert{module.database, module.editTransaction};
        insert.setSql(QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA) values (%1, :NAZWA)").arg(nr));
        insert.param(u"NAZWA").setString(name);
        return module.executeAndCommit(insert);
    }
    // The short form for the fixture's own module.
    bool insertRecorder(int nr, const QString &name) { return insertRecorder(dm, nr, name); }

    // Can be built from dm here because the base class is constructed before the members of this
    // one.
    fb::Query valueQuery{dm.database, dm.browseTransaction};
};

TEST_P(DbLayer, TextsTravelAsWindows1251)
{
    struct Case {
        QString typed;
        QString readBack;
    };
    // Each pair is the text as typed and as read back. In the last pair only the first two letters
    // become Cyrillic lookalikes; the euro sign and ђ become Latin letters. Qt treats a null
    // string as equal to an empty one, so the pair of empty strings does not tell NULL from an
    // empty text.
    const Case cases[] = {
        {QStringLiteral("Холодильник №5 «Ёлка» – ЁЖИК ёжик"), QStringLiteral("Холодильник №5 «Ёлка» – ЁЖИК ёжик")},
        {QStringLiteral("Naczepa KR 12345"), QStringLiteral("Naczepa KR 12345")},
        // Polish letters are not in the program's code page: they keep their base letter.
        {QStringLiteral("Zażółć gęślą jaźń Łódź"), QStringLiteral("Zazolc gesla jazn Lodz")},
        // Ѓ ѓ € ђ exist in Windows-1251 but the connection's WIN1250 cannot carry them.
        {QStringLiteral("Ѓѓ€ђ"), QStringLiteral("ГгEд")},
        {QString(), QString()},
    };
    fb::Query readNameAndBytes{dm.database, dm.browseTransaction};
    int nr = 0;
    for (const Case &c : cases) {
        // A new number for each case keeps the primary key unique and picks out the row to read.
        ASSERT_TRUE(insertRecorder(++nr, c.typed));
        // The inner cast gives the text in WIN1250, and the cast to octets hands over those bytes
        // without further conversion, so RAW shows what is really stored.
        readNameAndBytes.setSql(QStringLiteral(
            "select NAZWA, cast(cast(NAZWA as varchar(100) character set win1250) as varchar(100) character set octets)"
            " as RAW from REJESTRATORY where NR_REJ = %1").arg(nr));
        readNameAndBytes.open();
        EXPECT_EQ(readNameAndBytes.field(u"NAZWA").toString(), c.readBack);
        // Asking for raw where the query says RAW also shows that field names ignore case. The
        // bytes must be the Windows-1251 form of the text read back.
        EXPECT_EQ(readNameAndBytes.field(u"raw").toBytes(), toWindows1251(c.readBack));
    }
    // What another workstation sees: the same bytes read as WIN1250 by the server.
    fb::Query findByName{dm.database, dm.browseTransaction};
    findByName.setSql(QStringLiteral("select NAZWA from REJESTRATORY where NAZWA = :N"));
    // The searched text takes the same way through the code pages as the stored one, otherwise the
    // comparison on the server would find nothing.
    findByName.param(u"N").setString(QStringLiteral("Naczepa KR 12345"));
    findByName.open();
    EXPECT_FALSE(findByName.eof());
}

TEST_P(DbLayer, TextLongerThanItsColumnIsRefused)
{
    fb::Query insert{dm.database, dm.editTransaction};
    insert.setSql(QStringLiteral("insert into REJESTRATORY (NR_REJ, REJESTRACJA) values (1, :R)"));
    insert.param(u"R").setString(QStringLiteral("1234567890123456"));  // 16 for 15
    // Calls execute directly because it throws the server's error, while executeAndCommit would
    // only return false.
    if (const auto e = errorFrom<fb::DbError>([&] { insert.execute(); })) {
        EXPECT_TRUE(e->text().contains(QStringLiteral("string right truncation"))) << e->what();
    }
    // Outside executeAndCommit the caller has to end the transaction itself.
    dm.editTransaction.rollback();
}

TEST_P(DbLayer, NumericNullAndIntegerValues)
{
    // Covers negative values, zero, whole numbers and hundredths. Zero matters because a NULL also
    // reads as 0.
    const double values[] = {-300.0, -4.5, 57, 0, 25.3, -3000, 1234567.89};
    const QDateTime t0 = wallTime(QDate(2024, 1, 1), QTime(0, 0));
    fb::Query insertSample{dm.database, dm.editTransaction};
    insertSample.setSql(kInsertSample);
    int i = 0;
    for (double v : values) {
        // Clears the values of the previous row; parameters not set afterwards go in as NULL.
        insertSample.clearParams();
        insertSample.param(u"ID_REJ").setInt(7);
        // Each row is one second after the last, so ordering by DATA returns the values in the
        // order of the array.
        insertSample.param(u"DATA").setDateTime(t0.addSecs(i++));
        insertSample.param(u"P1").setDouble(v);
        // One more than the largest signed 16-bit number, so a column or a conversion of that
        // width would not give it back.
        insertSample.param(u"TYP1").setInt(32768);
        ASSERT_TRUE(dm.executeAndCommit(insertSample));
    }
    fb::Query readSamples{dm.database, dm.browseTransaction};
    readSamples.setSql(QStringLiteral("select * from POZYCJE where ID_REJ = 7 order by DATA"));
    readSamples.open();
    for (double v : values) {
        ASSERT_FALSE(readSamples.eof());
        EXPECT_DOUBLE_EQ(readSamples.field(u"P1").toDouble(), v);
        EXPECT_FALSE(readSamples.field(u"P1").isNull());
        // P2 was not set. It reads as 0 like a stored zero, so only isNull tells the two apart.
        EXPECT_TRUE(readSamples.field(u"P2").isNull());
        EXPECT_EQ(readSamples.field(u"P2").toDouble(), 0);
        EXPECT_TRUE(readSamples.field(u"DRZWI").isNull());
        EXPECT_EQ(readSamples.field(u"TYP1").toInt(), 32768);
        EXPECT_EQ(readSamples.field(u"ID_REJ").toInt(), 7);
        readSamples.next();
    }
    EXPECT_TRUE(readSamples.eof());
    // Stored as hundredths exactly.
    EXPECT_EQ(one(QStringLiteral("select cast(P1 * 100 as integer) from POZYCJE where ID_REJ = 7 and DATA = "
                                 "'2024-01-01 00:00:01'")).toInt(), -450);
    // A max over an empty table still returns one row, holding NULL, so the query is not at its
    // end.
    EXPECT_TRUE(one(QStringLiteral("select max(ID_DOSTAWY) as maxd from DOSTAWY ")).isNull());
    EXPECT_EQ(one(QStringLiteral("select count(*) from POZYCJE")).toInt64(), 7);
}

TEST_P(DbLayer, BlobTextKeepsLineEnds)
{
    // Mixes Cyrillic, Polish letters, Windows line ends and a run of 20000 characters, so that a
    // long text is read back whole.
    const QString header = QStringLiteral("ООО «Хладотранс»\r\nул. Ленина, 5\r\nLine 3 ąę\r\n") +
                           QString(20000, QLatin1Char('x')) + QStringLiteral("\r\n");
    fb::Query insertHeader{dm.database, dm.editTransaction};
    insertHeader.setSql(QStringLiteral("insert into WYDRUKI (NR, NAGLOWEK) values (1, :NAGLOWEK)"));
    insertHeader.param(u"NAGLOWEK").setString(header);
    ASSERT_TRUE(dm.executeAndCommit(insertHeader));
    // Only the two Polish letters change, one for one, so the length stays the same.
    QString expected = header;
    expected.replace(QStringLiteral("ąę"), QStringLiteral("ae"));
    EXPECT_EQ(readPrintoutHeader(dm), expected);
    EXPECT_TRUE(one(QStringLiteral("select STOPKA from WYDRUKI")).isNull());
    // The server holds the text as characters, not as raw bytes.
    EXPECT_EQ(one(QStringLiteral("select char_length(NAGLOWEK) from WYDRUKI")).toInt(), expected.size());
}

TEST_P(DbLayer, TimesStayNaiveInsideDaylightSavingGap)
{
    // 02:30 on 2021-03-28 does not exist in Warsaw (the tests run with TZ=Europe/Warsaw).
    const QDateTime times[] = {
        wallTime(QDate(2021, 3, 28), QTime(2, 30, 0)),
        wallTime(QDate(2021, 10, 31), QTime(2, 30, 0)),  // the repeated hour
        wallTimeFromSecs(0),
        wallTimeFromSecs(0xFFFFFFFFLL),  // 2106-02-07 06:28:15
        wallTime(QDate(1969, 12, 31), QTime(23, 59, 59)),
    };
    // A time tied to the local zone would move out of the missing hour. That would show in the
    // value read, in the server's own text and in the search for the exact time.
    fb::Query insertDelivery{dm.database, dm.editTransaction};
    fb::Query findDelivery{dm.database, dm.browseTransaction};
    int id = 0;
    for (const QDateTime &t : times) {
        // The id is part of the statement, so the text is set again for every row.
        insertDelivery.setSql(QStringLiteral("insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, NR_DOSTAWY_DRUK  ) "
                                             "values (%1,1, :DATA_START,0)").arg(++id));
        insertDelivery.param(u"DATA_START").setDateTime(t);
        ASSERT_TRUE(dm.executeAndCommit(insertDelivery));
        // Finding the row by equality shows that a parameter is encoded to exactly the stored
        // time. TXT is written by the server, so it does not depend on how the client decodes
        // times.
        findDelivery.setSql(QStringLiteral("select DATA_START, cast(DATA_START as varchar(30)) as TXT, DATA_KONIEC from "
                                           "DOSTAWY where DATA_START = :DATA"));
        findDelivery.param(u"DATA").setDateTime(t);
        findDelivery.open();
        ASSERT_FALSE(findDelivery.eof()) << t.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(findDelivery.field(u"DATA_START").toDateTime(), t);
        EXPECT_EQ(findDelivery.field(u"TXT").toString(), t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.0000")));
        // The end was not stored, and NULL must read as an invalid time rather than as 1970.
        EXPECT_FALSE(findDelivery.field(u"DATA_KONIEC").toDateTime().isValid());
    }
}

TEST_P(DbLayer, ExecuteAndCommitRollsBackARefusedChange)
{
    ASSERT_TRUE(insertRecorder(5, QStringLiteral("A")));
    EXPECT_FALSE(insertRecorder(5, QStringLiteral("B")));  // duplicate key
    // The refused insert must not leave its transaction open, or the next change would run inside
    // it.
    EXPECT_FALSE(dm.editTransaction.active());
    EXPECT_EQ(one(QStringLiteral("select count(*) from REJESTRATORY")).toInt(), 1);
    EXPECT_EQ(one(QStringLiteral("select NAZWA from REJESTRATORY")).toString(), QStringLiteral("A"));
    // A later change works again after the refusal, which shows that the module is still usable.
    EXPECT_TRUE(insertRecorder(6, QStringLiteral("C")));
    EXPECT_EQ(one(QStringLiteral("select count(*) from REJESTRATORY")).toInt(), 2);

    // A statement the server cannot prepare: false as well, nothing left open.
    fb::Query unpreparable{dm.database, dm.editTransaction};
    // Fails before anything is executed, a different path from the duplicate key above.
    unpreparable.setSql(QStringLiteral("update NO_SUCH_TABLE set X = 1"));
    EXPECT_FALSE(dm.executeAndCommit(unpreparable));
    EXPECT_FALSE(dm.editTransaction.active());
}

TEST_P(DbLayer, BrowseTransactionSeesLaterCommits)
{
    fb::Query countRecorders{dm.database, dm.browseTransaction};
    countRecorders.setSql(QStringLiteral("select count(*) as N from REJESTRATORY"));
    countRecorders.open();
    EXPECT_EQ(countRecorders.field(u"N").toInt(), 0);
    // Needed for the check below to mean anything: the second reading has to happen in the
    // transaction that counted 0.
    ASSERT_TRUE(dm.browseTransaction.active());

    DataModule other;  // another workstation
    db->connect(other);
    // Written and committed over a connection of its own.
    ASSERT_TRUE(insertRecorder(other, 42, QStringLiteral("R42")));

    countRecorders.open();  // the same, still active, transaction
    EXPECT_TRUE(dm.browseTransaction.active());
    // A snapshot transaction would still count 0 here; this one has to see what others have
    // committed since it began.
    EXPECT_EQ(countRecorders.field(u"N").toInt(), 1);
}

TEST_P(DbLayer, RefusalsCarryTheServersText)
{
    fb::Query readMissingTable{dm.database, dm.browseTransaction};
    readMissingTable.setSql(QStringLiteral("select * from NO_SUCH_TABLE"));
    // The refusal may come as early as open, before any row is fetched.
    if (const auto e = errorFrom<fb::DbError>([&] { readMissingTable.open(); })) {
        EXPECT_TRUE(e->text().contains(QStringLiteral("Table unknown"))) << e->what();
        EXPECT_TRUE(e->text().contains(QStringLiteral("NO_SUCH_TABLE"))) << e->what();
    }

    ASSERT_TRUE(insertRecorder(1, QStringLiteral("x")));
    fb::Query insertAgain{dm.database, dm.editTransaction};
    insertAgain.setSql(QStringLiteral("insert into REJESTRATORY (NR_REJ) values (1)"));
    if (const auto e = errorFrom<fb::DbError>([&] { insertAgain.execute(); })) {
        // The error can be told apart by kind, so callers need not search its text; the text still
        // names the violated key.
        EXPECT_TRUE(e->isDuplicateKey()) << e->what();
        EXPECT_TRUE(e->text().contains(QStringLiteral("PK_REJESTRATORY"))) << e->what();
    }
    // Ends the transaction that the refused execute left to its caller.
    dm.editTransaction.rollback();

    DataModule lost;
    // Credentials are set before connecting, so the missing file and not the login is the reason
    // for the failure.
    lost.setCredentials(QStringLiteral("SYSDBA"), testsupport::passwordFor(GetParam()));
    if (const auto e = errorFrom<fb::DbError>([&] { lost.connect(db->connectionString() + QStringLiteral(".missing")); })) {
        EXPECT_TRUE(e->text().contains(QStringLiteral("No such file"))) << e->what();
    }
    EXPECT_FALSE(lost.database.connected());
}

TEST_P(DbLayer, ConnectDatabaseReportsWithLocalTime)
{
    RecordingMessages messages;
    // The service keeps a pointer to a local object, so it has to be taken out again before the
    // test returns. That happens ahead of the ASSERT, which may leave early.
    MessageService::install(&messages);
    EXPECT_FALSE(dm.connectDatabase(db->connectionString() + QStringLiteral(".missing")));
    EXPECT_TRUE(dm.connectDatabase(db->connectionString()));
    MessageService::install(nullptr);
    // Only the failed attempt shows a message; the successful one after it stays silent.
    ASSERT_EQ(messages.shown.size(), 1);
    const QString expectedStart = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ');
    EXPECT_TRUE(messages.shown[0].startsWith(expectedStart)) << messages.shown[0].toStdString();
    // The first digit may be the last of a two-digit hour, so 9:05:07 and 19:05:07 both match.
    // After the colon there must be some text.
    EXPECT_TRUE(messages.shown[0].contains(QRegularExpression(QStringLiteral("\\d:\\d\\d:\\d\\d : \\S"))))
        << messages.shown[0].toStdString();
    EXPECT_TRUE(dm.database.connected());
}

TEST_P(DbLayer, NamedParametersRepeatAndSkipLiterals)
{
    // The name goes in as a parameter, so its apostrophe and its colon need no escaping here.
    ASSERT_TRUE(insertRecorder(1, QStringLiteral("it's :NOT a parameter")));
    fb::Query findRecorder{dm.database, dm.browseTransaction};
    // Placeholders are hidden in both kinds of comment and in a literal, where the doubled
    // apostrophe must not end the literal. Only :N is real, and it appears twice.
    findRecorder.setSql(QStringLiteral("select NR_REJ from REJESTRATORY -- :NOPE\n"
                                       "where NAZWA = 'it''s :NOT a parameter' /* :NEITHER */ and NR_REJ between :N and :N"));
    // Setting it once fills both places, and the lower-case name finds :N.
    findRecorder.param(u"n").setInt(1);
    findRecorder.open();
    ASSERT_FALSE(findRecorder.eof());
    EXPECT_EQ(findRecorder.field(u"NR_REJ").toInt(), 1);
    // Asking for a name that occurs only inside the literal throws instead of returning an empty
    // parameter.
    EXPECT_THROW(findRecorder.param(u"NOT"), fb::DbError);
}

INSTANTIATE_ON_EACH_ENGINE(DbLayer);

TEST(NamedParams, Translation)
{
    std::vector<QString> names;
    // Needs no database. Each placeholder becomes one question mark, while quoted texts, quoted
    // names and comments are copied unchanged.
    EXPECT_EQ(fb::translateNamedParams(QStringLiteral("a = :DATA and b=:x_1 and c = ':Q' and \":R\" = 1 -- :S"),
                                       &names),
              QStringLiteral("a = ? and b=? and c = ':Q' and \":R\" = 1 -- :S"));
    // Names come in the order of the question marks and in upper case: x_1 is returned as X_1.
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("DATA"), QStringLiteral("X_1")}));
}

} // namespace

// The client names the host it could not find in the bytes it was given; the
// message shows the name as the user typed it, in any alphabet.
TEST(ConnectionErrors, NameTheHostAsTyped)
{
    // Under the C locale too, as the test runs without a Qt application object.
    setlocale(LC_CTYPE, "C");
    // One Cyrillic name and one plain one; names under .invalid are reserved and do not resolve.
    for (const QString &host : {QStringLiteral("хост-сервер"), QStringLiteral("no-such-host.invalid")}) {
        SCOPED_TRACE(host.toStdString());
        DataModule dm;
        dm.setCredentials(QStringLiteral("SYSDBA"), QStringLiteral("x"));
        // The part before the colon is taken as the host, so the attempt ends at the name and the
        // path is not reached.
        if (const auto e = errorFrom<fb::DbError>([&] { dm.connect(host + QStringLiteral(":/tmp/none.fdb")); })) {
            EXPECT_TRUE(e->text().contains(host)) << e->text().toStdString();
        }
        EXPECT_FALSE(dm.database.connected());
    }
}

// The embedded engine's lock folder has a name anyone can guess in a folder
// everyone may write: it is taken only when it is the user's own, and made private.
TEST(EngineLockFolder, IsTheUsersOwnPrivateFolderOrRefused)
{
    // Both variables belong to the whole process, so their values are kept and put back at the end
    // for the tests that follow.
    const QByteArray savedLock = qgetenv("FIREBIRD_LOCK");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    QTemporaryDir temp;
    // Moves the place where the lock folder is looked for into a folder of the test's own, away
    // from one in real use.
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const QString dir = temp.filePath(QStringLiteral("kriotrakr-firebird-") + QString::number(getuid()));
    // Uses lstat, which describes a link itself rather than what it points to.
    const auto mode = [&] {
        struct stat st {};
        lstat(QFile::encodeName(dir).constData(), &st);
        return st.st_mode & 0777;
    };
    // The refusal's text, or nothing when the folder was taken.
    const auto prepare = [&]() -> std::optional<QString> {
        // The variable is cleared before each attempt, so that a folder set by the attempt before
        // is not simply kept.
        qunsetenv("FIREBIRD_LOCK");
        try {
            fb::prepareEmbeddedEngine();
            return std::nullopt;
        } catch (const fb::DbError &e) {
            return e.text();
        }
    };

    // Made when missing; an own folder left open to others is closed.
    EXPECT_FALSE(prepare());
    EXPECT_EQ(qgetenv("FIREBIRD_LOCK"), QFile::encodeName(dir));
    EXPECT_EQ(mode(), 0700u);
    // Unlike mkdir, chmod is not subject to the mask, so the folder really is open to everyone
    // before the next attempt.
    chmod(QFile::encodeName(dir).constData(), 0777);
    EXPECT_FALSE(prepare());
    EXPECT_EQ(mode(), 0700u);

    // A link in its place is refused, and leaves the variable unset.
    QDir(dir).removeRecursively();
    // The target is a folder of the user's own, so only its being a link can be the reason for the
    // refusal.
    ASSERT_TRUE(QFile::link(temp.path(), dir));
    auto refused = prepare();
    ASSERT_TRUE(refused);
    // Naming the variable tells the user which setting to use for a folder of their choice.
    EXPECT_TRUE(refused->contains(QStringLiteral("FIREBIRD_LOCK"))) << refused->toStdString();
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"));
    // Removes the link alone; the folder it points to is still needed below.
    QFile::remove(dir);

    // Another user's folder is refused (root can make one to try).
    if (getuid() == 0) {
        ASSERT_TRUE(QDir().mkdir(dir));
        ASSERT_EQ(chown(QFile::encodeName(dir).constData(), 65534, 65534), 0);
        EXPECT_TRUE(prepare());
        EXPECT_TRUE(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"));
    }

    qputenv("FIREBIRD_LOCK", savedLock);
    // An unset variable comes from qgetenv as a null array, which tells it from one set to an
    // empty value, so TMPDIR returns to exactly the state it had.
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
}
