// The recorder dialog in its three uses, its validation and the import's call-out.
#include "uitest.h"

#include "db/recorders.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "recorder/recordertext.h"
#include "ui/recorderdialog.h"

#include <QLineEdit>
#include <QToolButton>


namespace {

// Written out in full, so a change of wording in the dialog shows up as a failing test.
const QString kMsgNumber = QStringLiteral("Proszę wprowadzić numer seryjny");
const QString kMsgTooLarge = QStringLiteral("Номер регистратора не может быть больше 16777215");
const QString kMsgRegistered = QStringLiteral("Регистратор с этим серийным номером уже зарегистрирован");
const QString kMsgName = QStringLiteral("Proszę wprowadzić nazwę");

// A header block with the two text lines and the probe names as given bytes.
HeaderBlock header(const QByteArray &line1, const QByteArray &line2, const QStringList &probes = {})
{
    // Starts with NUL bytes throughout, so whatever isn't given, such as the names of further
    // probes, reads as unset.
    QByteArray bytes(HeaderBlock::Size, '\0');
    // leftJustified() with truncation gives exactly LineWidth bytes, as many as replace() takes
    // out. A shorter or longer text would shift all fields behind it and change the size of the
    // block. Lines are filled up with NUL bytes, probe names with blanks.
    bytes.replace(HeaderLayout::HeaderLine1, HeaderLayout::LineWidth, line1.leftJustified(HeaderLayout::LineWidth, '\0', true));
    bytes.replace(HeaderLayout::HeaderLine2, HeaderLayout::LineWidth, line2.leftJustified(HeaderLayout::LineWidth, '\0', true));
    for (int i = 0; i < probes.size(); ++i)
        bytes.replace(HeaderLayout::ProbeName + HeaderLayout::NameWidth * i, HeaderLayout::NameWidth,
                      encodeRecorderText(probes[i]).leftJustified(HeaderLayout::NameWidth, ' ', true));
    return HeaderBlock(bytes);
}

// Runs the dialog against the program's own data module, with one registered recorder and with
// messages recorded instead of shown.
class RecorderDialogTest : public testsupport::DatabaseTest {
protected:
    RecorderDialogTest() : DatabaseTest(&dataModule()) {}
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The base may have skipped the test, and its skip doesn't leave this function; the insert
        // needs the database.
        if (IsSkipped())
            return;
        // Recorder 500 has a trailer text longer than the user may type and a NULL second channel,
        // for the test that edits it.
        db->exec({QStringLiteral("insert into REJESTRATORY (NR_REJ, NAZWA, REJESTRACJA, NR_NACZEPY, NAZWAK1, NAZWAK2) "
                                 "values (500, 'Рефрижератор 1', 'WX 1234', 'NACZEPA-0000000000000000000029', 'Перед', NULL)")});
        MessageService::install(&messages);
    }
    void TearDown() override
    {
        // The service holds a pointer to a member of this fixture, so it has to be taken back
        // before the fixture is destroyed.
        MessageService::install(nullptr);
        DatabaseTest::TearDown();
    }
    int recorders() const { return db->countRows(QStringLiteral("select * from REJESTRATORY")); }

    RecordingMessages messages;
};

TEST_P(RecorderDialogTest, ValidationStopsAtTheFirstFailureAndKeepsTheDialogOpen)
{
    // 16777215 is the largest number of 24 bits: with it the check moves on to the name, while
    // 16777216 is refused. 99999999999 doesn't fit a 32-bit int either and still has to be called
    // too large. Rows with two faults, such as 500 without a name, fix the order of the checks.
    const struct {
        int number;         // > 0: edit that recorder; else a new one
        const char *typed;  // into the number field for a new recorder
        const char *name;
        QString message;
        const char *focus;
    } cases[] = {
        {0, "0", "Nazwa", kMsgNumber, "numberEdit"},
        {0, "-7", "", kMsgNumber, "numberEdit"},
        {0, "", "Nazwa", kMsgNumber, "numberEdit"},
        // Beyond the recorder's 24 bits: said so, not taken for a missing number.
        {0, "16777216", "Nazwa", kMsgTooLarge, "numberEdit"},
        {0, "99999999999", "Nazwa", kMsgTooLarge, "numberEdit"},
        {0, "16777215", "", kMsgName, "nameEdit"},
        {0, "500", "", kMsgRegistered, "numberEdit"},  // before the name
        {0, "501", "", kMsgName, "nameEdit"},
        {0, "501", " \t  ", kMsgName, "nameEdit"},      // blanks only count as empty
        {500, nullptr, "   ", kMsgName, "nameEdit"},    // an edited recorder is never "registered already"
    };
    for (const auto &c : cases) {
        messages.shown.clear();
        RecorderDialog d;
        d.fill(c.number, 0, HeaderBlock());
        // A null text stands for an edited recorder, whose number is filled in by the dialog and
        // can't be typed.
        if (c.typed)
            uitest::child<QLineEdit>(d, "numberEdit")->setText(QString::fromLatin1(c.typed));
        uitest::child<QLineEdit>(d, "nameEdit")->setText(QString::fromUtf8(c.name));
        // Shown before the click, as the test also checks that the dialog is still visible after
        // the refusal.
        d.show();
        uitest::button(d, "saveButton")->click();
        EXPECT_EQ(messages.shown, QStringList{c.message}) << c.number << " " << c.typed << " '" << c.name << "'";
        // The focus widget is dereferenced next, so the test stops here if nothing has the focus.
        ASSERT_NE(d.focusWidget(), nullptr);
        EXPECT_EQ(d.focusWidget()->objectName(), QString::fromLatin1(c.focus)) << c.message.toStdString();
        EXPECT_FALSE(d.saved());
        EXPECT_TRUE(d.isVisible());
    }
    // The one recorder from SetUp: none of the refused entries reached the table.
    EXPECT_EQ(recorders(), 1);
}

TEST_P(RecorderDialogTest, EditFillsFromTheRegistryAndSavesTrimmedTexts)
{
    RecorderDialog d;
    // A number above 0 means editing: the fields come from the registry, so the serial number and
    // the header block passed along are left at nothing.
    d.fill(500, 0, HeaderBlock());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Новый регистратор"));
    EXPECT_EQ(uitest::child<QLineEdit>(d, "numberEdit")->text(), QStringLiteral("500"));
    EXPECT_TRUE(uitest::child<QLineEdit>(d, "numberEdit")->isReadOnly());
    // The read-only number field has to look like the dialog's surface rather than like a field
    // that takes input.
    EXPECT_EQ(uitest::child<QLineEdit>(d, "numberEdit")->palette().color(QPalette::Base), uitest::child<QLineEdit>(d, "numberEdit")->palette().color(QPalette::Button));
    EXPECT_EQ(uitest::child<QLineEdit>(d, "nameEdit")->text(), QStringLiteral("Рефрижератор 1"));
    EXPECT_EQ(uitest::child<QLineEdit>(d, "registrationEdit")->text(), QStringLiteral("WX 1234"));
    EXPECT_EQ(uitest::child<QLineEdit>(d, "trailerEdit")->text(), QStringLiteral("NACZEPA-0000000000000000000029"));  // not cut to the 15 typed
    EXPECT_EQ(uitest::child<QLineEdit>(d, "channel1Edit")->text(), QStringLiteral("Перед"));
    EXPECT_EQ(uitest::child<QLineEdit>(d, "channel2Edit")->text(), QString());  // NULL

    // The quotes and the semicolon have to arrive in the database as plain text. The outer blanks
    // are dropped on saving, while those within the name stay.
    uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("  Камера 'A'; drop table X  "));
    uitest::child<QLineEdit>(d, "channel4Edit")->setText(QStringLiteral(" Дверь "));
    uitest::button(d, "saveButton")->click();
    EXPECT_TRUE(d.saved());
    EXPECT_TRUE(messages.shown.isEmpty());
    const RecorderRow row = readRecorder(dataModule(), 500).value();
    EXPECT_EQ(row.name, QStringLiteral("Камера 'A'; drop table X"));
    EXPECT_EQ(row.trailer, QStringLiteral("NACZEPA-0000000000000000000029"));
    // The probe names count from 0, so the fourth channel's field is found at index 3.
    EXPECT_EQ(row.probeNames[3], QStringLiteral("Дверь"));
}

TEST_P(RecorderDialogTest, EditingARecorderDeletedMeanwhileChangesNoRow)
{
    RecorderDialog d;
    // Number 777 isn't in the registry, as if it had been deleted after the list was shown: the
    // dialog still opens with the number and empty texts.
    d.fill(777, 0, HeaderBlock());
    EXPECT_EQ(uitest::child<QLineEdit>(d, "numberEdit")->text(), QStringLiteral("777"));
    EXPECT_TRUE(uitest::child<QLineEdit>(d, "nameEdit")->text().isEmpty());
    uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("Nowa"));
    uitest::button(d, "saveButton")->click();
    // The change matches no row, and that counts as saved. The check below makes sure the dialog
    // doesn't bring the recorder back by inserting it.
    EXPECT_TRUE(d.saved());
    EXPECT_FALSE(recorderExists(dataModule(), 777));
}

TEST_P(RecorderDialogTest, PresetNumberTakesTheNameAndChannelsFromTheHeader)
{
    // In the second case both lines are full, so the name has 32 + 1 + 32 = 65 characters.
    // Repeating the one encoded letter 32 times fills the line because it takes one byte in the
    // recorder's text.
    const struct {
        QByteArray line1, line2;
        QString name;
    } cases[] = {
        // The first line ends in NUL bytes: the edit shows it alone.
        {encodeRecorderText(QStringLiteral("ХОЛОД")), encodeRecorderText(QStringLiteral("Рейс 7")), QStringLiteral("ХОЛОД")},
        // Both lines filled to 32 characters: first line, a space, second line.
        {QByteArray(32, 'A'), encodeRecorderText(QStringLiteral("Б")).repeated(32),
         QString(32, QLatin1Char('A')) + QLatin1Char(' ') + QString(32, QChar(0x0411))},
    };
    int serial = 1000;
    for (const auto &c : cases) {
        RecorderDialog d;
        // With -1 the number comes from the second argument. It is raised before each use, so the
        // cases register 1001 and 1002; the same number twice would meet the row saved by the case
        // before.
        d.fill(-1, ++serial, header(c.line1, c.line2, {QStringLiteral("Камера"), QStringLiteral("Пол")}));
        EXPECT_EQ(uitest::child<QLineEdit>(d, "numberEdit")->text(), QString::number(serial));
        EXPECT_TRUE(uitest::child<QLineEdit>(d, "numberEdit")->isReadOnly());
        EXPECT_EQ(uitest::child<QLineEdit>(d, "nameEdit")->text(), c.name);
        // The edit shows the probe name with the blanks that fill its 16 characters; they go when
        // it is saved, as the stored name below shows.
        EXPECT_EQ(uitest::child<QLineEdit>(d, "channel1Edit")->text(), QStringLiteral("Камера").leftJustified(16));  // the whole field
        EXPECT_EQ(uitest::child<QLineEdit>(d, "channel2Edit")->text(), QStringLiteral("Пол").leftJustified(16));
        // The header gives two probe names. The third field holds NUL bytes and has to appear
        // empty, not as a row of odd characters.
        EXPECT_EQ(uitest::child<QLineEdit>(d, "channel3Edit")->text(), QString());
        uitest::button(d, "saveButton")->click();
        ASSERT_TRUE(d.saved());
        const RecorderRow row = readRecorder(dataModule(), serial).value();
        EXPECT_EQ(row.name, c.name.trimmed());
        EXPECT_EQ(row.probeNames[1], QStringLiteral("Пол"));
    }
}

TEST_P(RecorderDialogTest, NewRecorderTypedByTheUser)
{
    RecorderDialog d;
    // With 0 the user enters the number: the field shows 0 and can be edited, unlike in the other
    // two uses.
    d.fill(0, 0, HeaderBlock());
    EXPECT_EQ(uitest::child<QLineEdit>(d, "numberEdit")->text(), QStringLiteral("0"));
    EXPECT_FALSE(uitest::child<QLineEdit>(d, "numberEdit")->isReadOnly());
    EXPECT_TRUE(uitest::child<QLineEdit>(d, "nameEdit")->text().isEmpty());
    uitest::child<QLineEdit>(d, "numberEdit")->setText(QStringLiteral("4242"));
    uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral(" Холод "));
    uitest::button(d, "saveButton")->click();
    ASSERT_TRUE(d.saved());
    // The comparison with '' would fail for NULL, so the row is counted if the fields left blank
    // were stored as empty strings.
    EXPECT_EQ(db->countRows(QStringLiteral("select * from REJESTRATORY where NR_REJ = 4242 and NAZWA = "
                                                    "'Холод' and REJESTRACJA = '' and NAZWAK4 = ''")),
              1);  // empty texts are stored as empty strings
}

TEST_P(RecorderDialogTest, ARefusedChangeKeepsTheDialogOpenWithoutAMessage)
{
    // The constraint makes the database refuse one particular name. The dialog's own validation
    // lets it through, so the failure comes from the insert itself.
    db->exec({QStringLiteral("alter table REJESTRATORY add constraint CHK_TEST check (NAZWA <> 'odmowa')")});
    RecorderDialog d;
    d.fill(0, 0, HeaderBlock());
    d.show();
    uitest::child<QLineEdit>(d, "numberEdit")->setText(QStringLiteral("600"));
    uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("odmowa"));
    uitest::button(d, "saveButton")->click();
    EXPECT_FALSE(d.saved());
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());
    // A transaction left open here would get in the way of the second attempt.
    EXPECT_FALSE(dataModule().editTransaction.active());  // rolled back

    uitest::child<QLineEdit>(d, "nameEdit")->setText(QStringLiteral("zgoda"));  // corrected: saved
    // The same dialog and the same number again: this succeeds if the refused attempt left neither
    // a row 600 nor an open transaction.
    uitest::button(d, "saveButton")->click();
    EXPECT_TRUE(d.saved());
    EXPECT_TRUE(recorderExists(dataModule(), 600));
}

TEST_P(RecorderDialogTest, TheImportsCallOutRegistersOrAbandons)
{
    const HeaderBlock h = header("TRANS", "", {QStringLiteral("Sonda")});
    // Set up first, because the call below returns after the dialog has been closed.
    uitest::whenModal<RecorderDialog>([](RecorderDialog &d) { uitest::button(d, "cancelButton")->click(); });
    // False tells the import that the user gave up; the next line checks that nothing was
    // registered on the way.
    EXPECT_FALSE(askToRegisterRecorder(321, h));
    EXPECT_FALSE(recorderExists(dataModule(), 321));

    // The second round uses the same number and header, which works because the cancelled one
    // stored nothing. The name is already there from the header's first line, so adding the
    // registration is enough to save.
    uitest::whenModal<RecorderDialog>([](RecorderDialog &d) {
        EXPECT_EQ(uitest::child<QLineEdit>(d, "nameEdit")->text(), QStringLiteral("TRANS"));
        uitest::child<QLineEdit>(d, "registrationEdit")->setText(QStringLiteral("PO 12345"));
        uitest::button(d, "saveButton")->click();
    });
    EXPECT_TRUE(askToRegisterRecorder(321, h));
    const RecorderRow row = readRecorder(dataModule(), 321).value();
    EXPECT_EQ(row.name, QStringLiteral("TRANS"));
    EXPECT_EQ(row.registration, QStringLiteral("PO 12345"));
    // The header holds the name filled up with blanks; it comes back from the database without
    // them.
    EXPECT_EQ(row.probeNames[0], QStringLiteral("Sonda"));
}

// Runs each TEST_P above on the engines the macro supplies, since texts, NULLs and refused changes
// have to behave alike on them.
INSTANTIATE_ON_EACH_ENGINE(RecorderDialogTest);

} // namespace
