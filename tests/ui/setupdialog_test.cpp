// The recorder set-up dialog against a folder standing in for the recorder
// drive: what it shows, what it sends, centring, refusals and failures.
#include "uitest.h"

#include "gatedsearch.h"

#include "platform/programfolder.h"
#include "recorder/configblock.h"
#include "recorder/recordertext.h"
#include "recorder/simulator.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"
#include "ui/numberedit.h"
#include "ui/setupdialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The dialog's parts, found by their object names.
using uitest::child;
NumberEdit *intervalEdit(const SetupDialog &d) { return child<NumberEdit>(d, "intervalEdit"); }
QTabWidget *tabs(const SetupDialog &d) { return child<QTabWidget>(d, "tabs"); }
// Visible while the dialog waits for the recorder drive. The tests take its disappearance as the
// sign that the controls are filled.
QLabel *waitPanel(const SetupDialog &d) { return child<QLabel>(d, "waitPanel"); }

using uitest::kConnectRecorder;
const QString kSendError = QStringLiteral("Ошибка отправки данных");

// Stores a 16-bit value low byte first, negative ones in two's complement: 253 becomes FD 00 and
// -45 becomes D3 FF. The check word goes through here too, as only the low 16 bits are used.
void putS16(QByteArray &b, int offset, int value)
{
    b[offset] = char(value & 0xFF);
    b[offset + 1] = char((value >> 8) & 0xFF);
}

// A simulated recorder's header with the values the tests look for.
QByteArray recorderHeader()
{
    QByteArray b = simulateImage(SimulatorOptions{}).left(HeaderBlock::Size);
    // Zero lies outside the interval's range of 1 to 255, so the dialog has to show 1 for it.
    b[HeaderLayout::RecordInterval] = 0;
    // Limits are held in tenths, two bytes for each probe: 253 shows as 25.3 and -45 as -4.5.
    putS16(b, HeaderLayout::AlarmMax, 253);
    putS16(b, HeaderLayout::AlarmMin, -45);
    // The extra alarm limits take one signed byte for each probe, also in tenths. 0x9C is -100, so
    // probe 2 shows -10.
    b[HeaderLayout::ExtraAlarmMaxShift + 1] = char(0x9C);
    // Only a byte of exactly 1 counts as switched on, so probe 3 with its 2 must show as off.
    b[HeaderLayout::AlarmEnabled + 2] = 2;
    b[HeaderLayout::AlarmEnabled + 3] = 1;
    // A value above 127 shows whether the delay is read as unsigned; as a signed byte it would
    // come out as -56.
    b[HeaderLayout::PreAlarmDelay + 3] = char(200);
    b.replace(HeaderLayout::HeaderLine1, 32, QByteArray(32, ' '));
    b.replace(HeaderLayout::HeaderLine2, 32, encodeRecorderText(QStringLiteral("Холод 1")).leftJustified(32, ' '));
    // A box-drawing byte has no character: the name comes back one space longer.
    b.replace(HeaderLayout::DoorName, 16, "AB\xC4" "CD" + QByteArray(11, ' '));
    // A NUL ends the text; what follows it is not shown.
    b.replace(HeaderLayout::ProbeName + 32, 16, QByteArray("Pol\0\0xyz", 9) + QByteArray(7, '\0'));
    return b;
}

// The block a send of the unchanged dialog writes: the header as read with
// the enable bytes 0 or 1, the interval 1 .. 255, texts without bytes the
// recorder's code page table lacks and cut at a NUL, and the check word.
QByteArray normalised(QByteArray b)
{
    // Brings each of the twelve enable bytes to 0 or 1 by the dialog's rule: 1 stays 1, and
    // anything else, such as the 2 set in recorderHeader, becomes 0.
    for (int group : {HeaderLayout::AlarmEnabled, HeaderLayout::ExtraAlarmEnabled, HeaderLayout::PreAlarmEnabled})
        for (int n = 0; n < 4; ++n)
            b[group + n] = b[group + n] == 1 ? 1 : 0;
    if (b[HeaderLayout::RecordInterval] == 0)
        b[HeaderLayout::RecordInterval] = 1;
    // Each name again fills its 16 bytes, with spaces where the dropped byte, the NULs and the
    // text behind them were.
    b.replace(HeaderLayout::DoorName, 16, "ABCD" + QByteArray(12, ' '));
    b.replace(HeaderLayout::ProbeName + 32, 16, "Pol" + QByteArray(13, ' '));
    // Has to come last, because the check word covers the first 510 bytes, including those changed
    // above.
    putS16(b, HeaderLayout::Checksum, crc16Modbus(QByteArrayView(b).first(510)));
    return b;
}

// Sets up three temporary folders: the program folder, the recorder's drive and a drive with
// another label. The members are public because the lambdas in the table of arrangements reach
// them through a SetupDialogTest reference, which protected access would not allow from a derived
// test class.
class SetupDialogTest : public testing::Test {
public:
    void SetUp() override
    {
        setProgramFolder(program.path());
        // The list holds label=path entries parted by semicolons. The other drive stands first, so
        // the dialog has to pass over it, and the lower-case label here and the upper-case one in
        // the SetupCommand test must both be recognised.
        qputenv("KRIOTRAKR_REMOVABLE_VOLUMES", ("OTHER=" + other.path() + ";zidizevizid=" + drive.path()).toUtf8());
        MessageService::install(&messages);
        // The image is the 512-byte header with filler behind it. The tests read settings only
        // from the header.
        writeFile(drivePath(QStringLiteral("data0000.bin")), recorderHeader() + QByteArray(8192, char(0xFF)));
    }
    void TearDown() override
    {
        // The service points at a member of this fixture, so it has to be released before the
        // fixture is destroyed. The environment variable belongs to the whole process and would
        // otherwise reach later tests.
        MessageService::install(nullptr);
        qunsetenv("KRIOTRAKR_REMOVABLE_VOLUMES");
    }

    QString drivePath(const QString &name) const { return QDir(drive.path()).filePath(name); }
    // Asks for the program folder at each call, so it follows a test that sets another one. A send
    // writes this file first and then the one on the drive.
    QString localConfig() const { return QDir(programFolder()).filePath(QStringLiteral("config11.bin")); }

    // Opens the dialog and waits until it has loaded or closed itself.
    std::unique_ptr<SetupDialog> open()
    {
        // Uses show() and not exec(), so the test keeps control and can work the open dialog. The
        // event loop turns only while waitUntil runs.
        auto dialog = std::make_unique<SetupDialog>();
        dialog->show();
        // Either outcome ends the wait. The caller learns from isVisible() of the dialog whether
        // the settings were loaded or the dialog gave up.
        uitest::waitUntil([&] { return !waitPanel(*dialog)->isVisible() || !dialog->isVisible(); });
        return dialog;
    }

    QTemporaryDir program, drive, other;
    RecordingMessages messages;
};

TEST(centredLine, CentresWithinTheLast27ColumnsOrAll32)
{
    const struct {
        QString line;
        int lead;
        QString text;
    } cases[] = {
        {QStringLiteral("ABC"), 17, QStringLiteral("ABC")},
        {QString(), 18, QString()},
        {QString(32, QLatin1Char(' ')), 18, QString()},
        {QString(27, QLatin1Char('x')), 5, QString(27, QLatin1Char('x'))},
        {QString(28, QLatin1Char('x')), 2, QString(28, QLatin1Char('x'))},
        {QString(32, QLatin1Char('x')), 0, QString(32, QLatin1Char('x'))},
        {QLatin1Char(' ') + QString(31, QLatin1Char('x')), 0, QString(31, QLatin1Char('x'))},
        {QStringLiteral("\t Холод \x01  "), 16, QStringLiteral("Холод")},
        {QStringLiteral("  a  b "), 16, QStringLiteral("a  b")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(centredLine(c.line), QString(c.lead, QLatin1Char(' ')) + c.text) << c.line.toStdString();
}

TEST_F(SetupDialogTest, ShowsTheSettingsOfTheRecorder)
{
    const auto d = open();
    ASSERT_TRUE(d->isVisible());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(waitPanel(*d)->isVisible());
    EXPECT_EQ(d->driveRoot(), drive.path() + QLatin1Char('/'));
    // The dialog keeps the header exactly as read; the corrections for 0, 2 and unknown characters
    // appear in the controls and in what is sent.
    EXPECT_EQ(d->header().bytes(), recorderHeader());

    EXPECT_EQ(intervalEdit(*d)->text(), QStringLiteral("1"));  // a byte of 0
    EXPECT_EQ(d->alarms[SetupDialog::MainAlarms][0].max->text(), QStringLiteral("25.3"));
    EXPECT_EQ(d->alarms[SetupDialog::MainAlarms][0].min->text(), QStringLiteral("-4.5"));
    EXPECT_EQ(d->alarms[SetupDialog::ExtraAlarms][1].max->text(), QStringLiteral("-10"));  // 0x9C
    EXPECT_FALSE(d->alarms[SetupDialog::MainAlarms][2].enabled->isChecked());  // a byte of 2
    EXPECT_TRUE(d->alarms[SetupDialog::MainAlarms][3].enabled->isChecked());
    EXPECT_EQ(d->alarms[SetupDialog::PreAlarms][3].delay->text(), QStringLiteral("200"));
    EXPECT_EQ(d->headerLine1Edit->text(), QString(32, QLatin1Char(' ')));
    EXPECT_EQ(d->headerLine2Edit->text(), QStringLiteral("Холод 1") + QString(25, QLatin1Char(' ')));
    // Sixteen bytes give only fifteen characters here, four letters and eleven spaces, because the
    // box-drawing byte is lost. Spaces at the end stay in the field.
    EXPECT_EQ(d->doorNames[0]->text(), QStringLiteral("ABCD") + QString(11, QLatin1Char(' ')));

    // Every control shows its field as the header reads.
    const HeaderBlock h(recorderHeader());
    RecorderSettings expected = settingsFromHeader(h);
    EXPECT_EQ(d->probeNames[2]->text(), QStringLiteral("Pol"));
    // The third name is set to what the control shows, so the comparison of the whole does not
    // depend on how settingsFromHeader treats the bytes after the NUL.
    expected.probeNames[2] = QStringLiteral("Pol");
    const std::optional<RecorderSettings> shown = d->settingsFromControls();
    // Must hold before the next line, which dereferences the optional.
    ASSERT_TRUE(shown);
    EXPECT_TRUE(*shown == expected);
}

// Opening and sending without an edit is not a plain copy: the block on the drive must equal the
// header after normalised(), and the local file must hold the same bytes.
TEST_F(SetupDialogTest, SendingUnchangedWritesTheBlockAsReadNormalised)
{
    const auto d = open();
    uitest::button(*d, "sendButton")->click();
    EXPECT_EQ(messages.shown, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    const QByteArray sent = readFile(drivePath(QStringLiteral("config11.bin")));
    // Compared as spaced hex so that a failure shows which byte differs.
    EXPECT_EQ(sent.toHex(' '), normalised(recorderHeader()).toHex(' '));
    EXPECT_EQ(readFile(localConfig()), sent);
    // The settings travel in a file of their own, and the recorder's image stays as it was.
    EXPECT_EQ(readFile(drivePath(QStringLiteral("data0000.bin"))).left(512), recorderHeader());
}

TEST_F(SetupDialogTest, EditedFieldsLandInTheirBytes)
{
    const auto d = open();
    // Each row types one text and names the bytes it must become. Limits go to tenths: "2.25" is
    // 22.5 tenths and lands as 22 (16 00), "-3276.8" is -32768, the lowest 16-bit value (00 80),
    // and "-2.5" fits one signed byte as -25. Text fields are filled up with spaces, so an empty
    // name becomes 16 of them, while "Камера морозная!" uses its 16 exactly.
    const struct {
        QLineEdit *edit;
        const char *text;
        // Offset of the probe's first byte: the main and pre-alarm limits step by two bytes,
        // delays and extra alarm limits by one, probe names by 16.
        int offset;
        QByteArray bytes;
    } edits[] = {
        {intervalEdit(*d), "200", HeaderLayout::RecordInterval, QByteArray(1, char(200))},
        {d->alarms[SetupDialog::MainAlarms][1].max, "2.25", HeaderLayout::AlarmMax + 2, QByteArray("\x16\x00", 2)},
        {d->alarms[SetupDialog::MainAlarms][3].min, "-3276.8", HeaderLayout::AlarmMin + 6, QByteArray("\x00\x80", 2)},
        {d->alarms[SetupDialog::MainAlarms][2].delay, "9", HeaderLayout::AlarmDelay + 2, QByteArray(1, 9)},
        {d->alarms[SetupDialog::ExtraAlarms][0].min, "-2.5", HeaderLayout::ExtraAlarmMinShift, QByteArray(1, char(-25))},
        {d->alarms[SetupDialog::ExtraAlarms][3].delay, "255", HeaderLayout::ExtraAlarmDelay + 3, QByteArray(1, char(255))},
        {d->alarms[SetupDialog::PreAlarms][2].max, "25.3", HeaderLayout::PreAlarmMax + 4, QByteArray("\xFD\x00", 2)},
        {d->alarms[SetupDialog::PreAlarms][0].min, "-4.5", HeaderLayout::PreAlarmMin, QByteArray("\xD3\xFF", 2)},
        {d->headerLine1Edit, "ABC", HeaderLayout::HeaderLine1, "ABC" + QByteArray(29, ' ')},
        {d->footerLine2Edit, "Ёж°№", HeaderLayout::FooterLine2, "\xF0\xA6\xF8\xFC" + QByteArray(28, ' ')},
        {d->probeNames[3], "Камера морозная!", HeaderLayout::ProbeName + 48,
         encodeRecorderText(QStringLiteral("Камера морозная!"))},
        {d->doorNames[1], "", HeaderLayout::DoorName + 16, QByteArray(16, ' ')},
    };
    for (const auto &e : edits)
        e.edit->setText(QString::fromUtf8(e.text));
    d->alarms[SetupDialog::ExtraAlarms][2].enabled->setChecked(true);
    d->alarms[SetupDialog::PreAlarms][1].enabled->setChecked(false);

    uitest::button(*d, "sendButton")->click();
    // Without the "OK" no block was sent, and the comparisons below would have nothing to read.
    ASSERT_EQ(messages.shown, QStringList{QStringLiteral("OK")});
    const QByteArray sent = readFile(drivePath(QStringLiteral("config11.bin")));
    ASSERT_EQ(sent.size(), 512);
    QByteArray expected = normalised(recorderHeader());
    for (const auto &e : edits) {
        EXPECT_EQ(sent.mid(e.offset, e.bytes.size()).toHex(' '), e.bytes.toHex(' ')) << e.text;
        // Removes as many bytes as it inserts, so the offsets of the later rows stay valid.
        expected.replace(e.offset, e.bytes.size(), e.bytes);
    }
    expected[HeaderLayout::ExtraAlarmEnabled + 2] = 1;
    expected[HeaderLayout::PreAlarmEnabled + 1] = 0;
    // The edits changed bytes under the check word, so it is worked out again after the last of
    // them.
    putS16(expected, HeaderLayout::Checksum, crc16Modbus(QByteArrayView(expected).first(510)));
    EXPECT_EQ(sent.toHex(' '), expected.toHex(' '));  // nothing else moved
}

TEST_F(SetupDialogTest, CentringButtonsCentreTheirPairOfLines)
{
    const auto d = open();
    d->headerLine1Edit->setText(QStringLiteral("ABC"));
    d->footerLine1Edit->setText(QStringLiteral("  Холод"));
    // One character more than the 27 columns hold, so this line must be centred over all 32.
    d->footerLine2Edit->setText(QString(28, QLatin1Char('x')));
    uitest::button(*d, "centreHeaderButton")->click();
    EXPECT_EQ(d->headerLine1Edit->text(), QString(17, QLatin1Char(' ')) + QStringLiteral("ABC"));
    // This line was not edited: it comes from the header with 25 spaces behind it. They are
    // stripped, and the seven characters get 5 + 20 / 2 = 15 spaces. One button handles both lines
    // of its pair.
    EXPECT_EQ(d->headerLine2Edit->text(), QString(15, QLatin1Char(' ')) + QStringLiteral("Холод 1"));
    EXPECT_EQ(d->footerLine1Edit->text(), QStringLiteral("  Холод"));  // the footer waits for its own button
    uitest::button(*d, "centreFooterButton")->click();
    EXPECT_EQ(d->footerLine1Edit->text(), QString(16, QLatin1Char(' ')) + QStringLiteral("Холод"));
    EXPECT_EQ(d->footerLine2Edit->text(), QStringLiteral("  ") + QString(28, QLatin1Char('x')));
}

TEST_F(SetupDialogTest, WaitsForADriveSearchUnderWay)
{
    // The gate holds the search until pass(), so the checks in between cannot race against its
    // end. It is declared before the pause and the dialog and therefore outlives both, which refer
    // to its search.
    uitest::GatedSearch gated;
    ASSERT_TRUE(gated.startAndHold());
    const DriveSearch::Pause pause(gated.search);  // as the set-up command: no search after this one
    SetupDialog d(&gated.search);
    d.show();
    // Gives the dialog the chance to load too early; the checks below show that it still waits
    // with empty controls.
    uitest::processEvents();
    EXPECT_TRUE(waitPanel(d)->isVisible());
    EXPECT_TRUE(intervalEdit(d)->text().isEmpty());
    EXPECT_TRUE(d.driveRoot().isEmpty());
    // Lets the held search end. Nothing else prompts the dialog, which has to load by itself on
    // that.
    gated.pass();
    EXPECT_TRUE(uitest::waitUntil([&] { return !waitPanel(d)->isVisible(); }));
    EXPECT_EQ(d.alarms[SetupDialog::MainAlarms][0].max->text(), QStringLiteral("25.3"));
}

TEST_F(SetupDialogTest, WithoutARecorderTheUserIsToldToConnectItAndTheDialogCloses)
{
    const struct {
        const char *what;
        // Breaks one thing in the set-up made by SetUp(). The fixture comes in as an argument, so
        // the lambdas need no capture.
        std::function<void(SetupDialogTest &)> arrange;
    } cases[] = {
        {"no drive", [](SetupDialogTest &t) { qputenv("KRIOTRAKR_REMOVABLE_VOLUMES", ("OTHER=" + t.other.path()).toUtf8()); }},
        {"label unreadable", [](SetupDialogTest &t) { qputenv("KRIOTRAKR_REMOVABLE_VOLUMES", t.drive.path().toUtf8()); }},
        {"no image", [](SetupDialogTest &t) { QFile::remove(t.drivePath(QStringLiteral("data0000.bin"))); }},
        {"image a folder", [](SetupDialogTest &t) {
             // The file has to go first, since a folder cannot be made under a name already in
             // use. The short image in the last case has 511 bytes, one less than a header.
             QFile::remove(t.drivePath(QStringLiteral("data0000.bin")));
             QDir(t.drive.path()).mkdir(QStringLiteral("data0000.bin"));
         }},
        {"short image", [](SetupDialogTest &t) { writeFile(t.drivePath(QStringLiteral("data0000.bin")), QByteArray(511, 'x')); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back the volume list and the image which the case before has changed or removed.
        SetUp();
        c.arrange(*this);
        const auto d = open();
        EXPECT_EQ(messages.shown, QStringList{kConnectRecorder});
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // SetUp() does not empty this list, and each case compares it as a whole.
        messages.shown.clear();
        // Removes the folder made by the "image a folder" case, so that the next SetUp() can write
        // the file there. After the other cases no folder has that name and the call does nothing.
        QDir(drive.path()).rmdir(QStringLiteral("data0000.bin"));
    }
    EXPECT_FALSE(QFile::exists(localConfig()));
}

// The drive is gone when the user sends (as root a write-protected folder
// would still take the file): the message, and the dialog keeps the user's
// values; once the drive is back, sending again sends them.
TEST_F(SetupDialogTest, AFailedCopyKeepsTheDialogOpenWithTheUsersValues)
{
    const auto d = open();
    d->alarms[SetupDialog::MainAlarms][0].max->setText(QStringLiteral("7.5"));
    d->footerLine1Edit->setText(QStringLiteral("Рейс"));
    // Read before the drive's folder is deleted, so that the same image can be put back later.
    const QByteArray image = readFile(drivePath(QStringLiteral("data0000.bin")));
    ASSERT_TRUE(QDir(drive.path()).removeRecursively());
    // A regular file now stands where the drive's folder was, so nothing can be created below that
    // path, whatever rights the user has.
    writeFile(drive.path(), "not a folder");

    uitest::button(*d, "sendButton")->click();
    EXPECT_EQ(messages.shown, QStringList{kSendError});
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(waitPanel(*d)->isVisible());
    EXPECT_EQ(d->alarms[SetupDialog::MainAlarms][0].max->text(), QStringLiteral("7.5"));
    EXPECT_EQ(d->footerLine1Edit->text(), QStringLiteral("Рейс"));
    // 7.5 is 75 tenths, 4B 00 with the low byte first. The edited value is in the local file
    // although the copy failed, because that file is written before the copy.
    EXPECT_EQ(readFile(localConfig()).mid(HeaderLayout::AlarmMax, 2), QByteArray("\x4B\x00", 2));  // the local file stays

    // The blocking file has to be removed before a folder can be made at the same path again.
    QFile::remove(drive.path());
    QDir().mkpath(drive.path());
    writeFile(drivePath(QStringLiteral("data0000.bin")), image);
    // A further edit between the two attempts shows that the second send reads the controls anew
    // and does not repeat the first block.
    d->footerLine2Edit->setText(QStringLiteral("2"));
    uitest::button(*d, "sendButton")->click();
    // The list was not cleared, so it holds the message of both attempts in order.
    EXPECT_EQ(messages.shown, (QStringList{kSendError, QStringLiteral("OK")}));
    EXPECT_FALSE(d->isVisible());
    const QByteArray sent = readFile(drivePath(QStringLiteral("config11.bin")));
    EXPECT_EQ(sent.mid(HeaderLayout::AlarmMax, 2), QByteArray("\x4B\x00", 2));
    EXPECT_EQ(sent.mid(HeaderLayout::FooterLine1, 4), encodeRecorderText(QStringLiteral("Рейс")));
    EXPECT_EQ(sent.mid(HeaderLayout::FooterLine2, 2), "2 ");
}

TEST_F(SetupDialogTest, ALocalFileThatCannotBeWrittenShowsTheFileSystemsError)
{
    const auto d = open();
    const QString blocker = QDir(program.path()).filePath(QStringLiteral("file"));
    writeFile(blocker, "x");
    // No folder can be created below a regular file, so the local write fails even for root.
    setProgramFolder(blocker + QStringLiteral("/sub"));  // a folder under a regular file

    uitest::button(*d, "sendButton")->click();
    ASSERT_EQ(messages.shown.size(), 1);
    // The wording comes from the system, so the test only asks that there is a message and that it
    // is neither of the dialog's own two.
    EXPECT_NE(messages.shown[0], QStringLiteral("OK"));
    EXPECT_NE(messages.shown[0], kSendError);
    EXPECT_FALSE(messages.shown[0].isEmpty());
    EXPECT_TRUE(d->isVisible());
    // The local file comes first, and when it fails nothing is copied to the drive.
    EXPECT_FALSE(QFile::exists(drivePath(QStringLiteral("config11.bin"))));
}

TEST_F(SetupDialogTest, AValueThatDoesNotFitItsFieldIsRefusedBeforeAnythingIsWritten)
{
    const auto d = open();
    // 3276.8 would be 32768 tenths, one more than 16 bits hold, and -3300 would be -33000, below
    // the lowest value of -32768. "1-2" could not be typed; setText puts it in past the key
    // filter. The message must begin with the tab, the probe and the column of the refused field.
    const struct {
        NumberEdit *field;
        const char *text;
        const char *name;
        int tab;
    } cases[] = {
        {d->alarms[SetupDialog::MainAlarms][0].max, "3276.8", "Сигнализация, Датчик 1, Макс", 0},
        {d->alarms[SetupDialog::PreAlarms][3].min, "-3300", "Предв.тревоги, Датчик 4, Мин", 2},
        {d->alarms[SetupDialog::MainAlarms][1].min, "1-2", "Сигнализация, Датчик 2, Мин", 0},
        // Empty, or a sign alone: no limit, never sent as 0.
        {d->alarms[SetupDialog::MainAlarms][2].max, "", "Сигнализация, Датчик 3, Макс", 0},
        {d->alarms[SetupDialog::PreAlarms][0].max, "  ", "Предв.тревоги, Датчик 1, Макс", 2},
        {d->alarms[SetupDialog::ExtraAlarms][1].min, "", "Дополнительные тревоги, Датчик 2, Мин", 1},
        {d->alarms[SetupDialog::ExtraAlarms][1].max, "-", "Дополнительные тревоги, Датчик 2, Макс", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        messages.shown.clear();
        const QString before = c.field->text();
        c.field->setText(QString::fromLatin1(c.text));
        // Starts from a tab other than the expected one, so the refusal itself has to bring the
        // field's tab to the front.
        tabs(*d)->setCurrentIndex(c.tab == 1 ? 0 : 1);
        uitest::button(*d, "sendButton")->click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_TRUE(messages.shown[0].startsWith(QString::fromUtf8(c.name) + QLatin1Char(':'))) << messages.shown[0].toStdString();
        // An empty or blank field must be answered with the request to enter a value, while "-"
        // and "1-2" must get another text.
        EXPECT_EQ(messages.shown[0].contains(QStringLiteral("введите значение")), QString::fromLatin1(c.text).trimmed().isEmpty())
            << messages.shown[0].toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(tabs(*d)->currentIndex(), c.tab);
        EXPECT_FALSE(QFile::exists(localConfig()));
        EXPECT_FALSE(QFile::exists(drivePath(QStringLiteral("config11.bin"))));
        // Puts the valid text back, so that the next case has one wrong field only and is refused
        // for that one.
        c.field->setText(before);
    }
}

// Sends a key press for each character straight to the widget, so the field needs no focus and has
// handled each one before the next. The key code is 0; the character travels as the event's text.
void typeText(QWidget *w, const QString &text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(w, &press);
    }
}

TEST_F(SetupDialogTest, FieldsTakeOnlyNumbersAndBringRangedValuesIntoRange)
{
    const auto d = open();
    // Unfit characters are dropped while typing: "3a0.0," leaves "300", as an integer field takes
    // neither a letter nor a separator. Leaving the field then brings the value to the nearest
    // limit, here 255. A value in range keeps its text, so "+12" stays, and the main alarm limit
    // has no range at all.
    const struct {
        NumberEdit *field;
        const char *typed;
        const char *shown;      // after typing
        const char *afterLeaving;
    } cases[] = {
        {intervalEdit(*d), "3a0.0,", "300", "255"},
        {intervalEdit(*d), "-7", "-7", "1"},
        {d->alarms[SetupDialog::MainAlarms][0].delay, "+1x2", "+12", "+12"},
        {d->alarms[SetupDialog::MainAlarms][0].delay, "-3", "-3", "0"},
        {d->alarms[SetupDialog::ExtraAlarms][0].max, "15.5e", "15.5", "10"},
        {d->alarms[SetupDialog::ExtraAlarms][0].min, "-12", "-12", "-10"},
        {d->alarms[SetupDialog::MainAlarms][0].max, "-1234.56 ", "-1234.56", "-1234.56"},  // no range
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        c.field->clear();
        typeText(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.shown));
        // Sent by hand, because the field never had the focus and so cannot lose it.
        emit c.field->editingFinished();
        EXPECT_EQ(c.field->text(), QString::fromLatin1(c.afterLeaving));
    }
    // An empty integer field counts as its default.
    intervalEdit(*d)->clear();
    d->alarms[SetupDialog::PreAlarms][0].delay->clear();
    const std::optional<RecorderSettings> s = d->settingsFromControls();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->recordInterval, 1);
    EXPECT_EQ(s->preAlarmDelay[0], 0);
}

// A comma and a point are both the decimal separator and show as the locale's;
// what would make the text no number cannot be typed or pasted.
TEST_F(SetupDialogTest, DecimalFieldsTakeACommaOrAPointAndShowTheLocalesSeparator)
{
    // A default-built QLocale is the current default. It is put back at the end, as the setting
    // holds for the whole process.
    const QLocale saved;
    for (const QLocale &locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Set before the dialog is opened, so that its fields are created under this locale.
        QLocale::setDefault(locale);
        const QString point = locale.decimalPoint();
        const auto d = open();
        NumberEdit *max = d->alarms[SetupDialog::MainAlarms][0].max;
        EXPECT_EQ(max->text(), QStringLiteral("25") + point + QLatin1Char('3'));
        // A sign counts only at the start and only once, so "--+-7" leaves "-7" and "7-+" leaves
        // "7". The first separator stays and later ones are dropped: "-7.2,5" gives -7.25. A sign
        // or separator alone may stand while typing, but it has no value.
        const struct {
            const char *typed;
            const char *shown;  // "." for the locale's separator
            std::optional<double> value;
        } cases[] = {
            {"-4,5", "-4.5", -4.5},
            {"-4.5", "-4.5", -4.5},
            {"-7.2,5", "-7.25", -7.25},
            {"1.2.3", "1.23", 1.23},
            {"--+-7", "-7", -7},
            {"7-+", "7", 7},
            {",5", ".5", 0.5},
            {"+3,", "+3.", 3},
            {"-", "-", std::nullopt},
            {".", ".", std::nullopt},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.typed);
            max->clear();
            typeText(max, QString::fromLatin1(c.typed));
            EXPECT_EQ(max->text(), QString::fromLatin1(c.shown).replace(QLatin1Char('.'), point));
            EXPECT_EQ(max->value(), c.value);
        }
        // Pasted text keeps to the same rule: nonsense is refused whole.
        max->clear();
        // Typed key by key, this text would lose only its second separator. Inserted in one piece
        // it is refused altogether and the field stays empty.
        max->insert(QStringLiteral("1,2.3"));
        EXPECT_EQ(max->text(), QString());
        max->insert(QStringLiteral("-12.5"));
        EXPECT_EQ(max->text(), QStringLiteral("-12") + point + QLatin1Char('5'));
        // The number read is the same under both locales, although the separator shown differs.
        EXPECT_EQ(d->settingsFromControls()->alarmMax[0], -12.5);
    }
    QLocale::setDefault(saved);
}

// Works through the real main window and its button and not the bare dialog, because the idle flag
// belongs to the window's own drive search.
TEST(SetupCommand, ClearsTheIdleFlagWhileTheDialogIsOpen)
{
    uitest::Program program(testsupport::Engine::Embedded);
    QTemporaryDir drive;
    writeFile(QDir(drive.path()).filePath(QStringLiteral("data0000.bin")), recorderHeader());
    // Set before the program starts, so the window's drive search sees the drive from the
    // beginning.
    qputenv("KRIOTRAKR_REMOVABLE_VOLUMES", ("ZIDIZEVIZID=" + drive.path()).toUtf8());
    MainWindow &w = program.start();
    // Both flags start with the value that fails the test, so it cannot pass if the dialog never
    // opens.
    bool idleWhileOpen = true;
    bool loaded = false;
    uitest::whenModal<SetupDialog>([&](SetupDialog &d) {
        idleWhileOpen = w.driveSearch().idle();
        uitest::waitUntil([&] { return !waitPanel(d)->isVisible(); });
        loaded = intervalEdit(d)->text() == QStringLiteral("1");
        d.reject();
    });
    // The click returns only when the dialog has been closed, so the flags are filled in by then.
    w.findChild<QAbstractButton *>(QStringLiteral("recorderSetupButton"))->click();
    qunsetenv("KRIOTRAKR_REMOVABLE_VOLUMES");
    EXPECT_FALSE(idleWhileOpen);
    EXPECT_TRUE(loaded);
    // The flag must come back after the dialog closes, or the drive search would go on counting as
    // busy.
    EXPECT_TRUE(w.driveSearch().idle());
    EXPECT_FALSE(QFile::exists(QDir(drive.path()).filePath(QStringLiteral("config11.bin"))));  // closing sends nothing
}

} // namespace
