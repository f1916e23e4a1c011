/*
 * Builds the dialog that edits a recorder's settings, reads them from the recorder drive and sends
 * them back. The first show arranges for loadSettings to run, which stores the header block and
 * drive root that sendSettings later works from, so a send needs a load that succeeded. Values
 * reach the controls through showSettings and return through settingsFromControls, and both walk
 * one table of member pointers with a row per alarm tab. A waiting panel covers the tabs until the
 * load is done and again during a send.
 */
#include "ui/setupdialog.h"

#include "core/error.h"
#include "core/messages.h"
#include "db/datamodule.h"
#include "db/journal.h"
#include "platform/programfolder.h"
#include "platform/unbufferedread.h"
#include "import/drive.h"
#include "ui/drivesearch.h"
#include "ui/errorhandler.h"
#include "ui/numberedit.h"
#include "ui/windowplacement.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

using RS = RecorderSettings;

// What one tab of alarm settings shows, and where its values live.
struct AlarmSet {
    // Read with fromLatin1, so it must stay plain ASCII; it begins object names such as
    // "alarmProbe1Max".
    const char *name;  // of the tab's controls
    const char *caption;
    // Pointers to members let a single loop serve the three alarm sets: (s.*set.max)[n] is the
    // upper value of probe n in whichever set the row describes.
    std::array<bool, 4> RS::*enabled;
    std::array<double, 4> RS::*max;
    std::array<double, 4> RS::*min;
    std::array<int, 4> RS::*delay;
    bool shifts;  // "Макс" and "Мин" are shifts of -10.0 .. 10.0
};

// The row number is also the tab's position and the first index of alarms, and it matches the
// order of AlarmTab in the header. Reordering rows means reordering that enum as well.
const AlarmSet kAlarmSets[3] = {
    {"alarm", "Сигнализация", &RS::alarmEnabled, &RS::alarmMax, &RS::alarmMin, &RS::alarmDelay, false},
    {"extraAlarm", "Дополнительные тревоги", &RS::extraAlarmEnabled, &RS::extraAlarmMaxShift, &RS::extraAlarmMinShift,
     &RS::extraAlarmDelay, true},
    {"preAlarm", "Предв.тревоги", &RS::preAlarmEnabled, &RS::preAlarmMax, &RS::preAlarmMin, &RS::preAlarmDelay, false},
};

// Serves both as the longest header or footer line that can be typed and as the width centredLine
// works to, so the two cannot drift apart.
constexpr int kLineWidth = HeaderLayout::LineWidth;
constexpr int kNameWidth = HeaderLayout::NameWidth;
// Limits are stored as signed 16-bit tenths of a degree.
constexpr double kLowestLimit = std::numeric_limits<qint16>::min() / 10.0;
// The two ends come to -3276.8 and 3276.7; the range is not symmetrical because a signed 16-bit
// value reaches one step further below zero.
constexpr double kHighestLimit = std::numeric_limits<qint16>::max() / 10.0;

// n counts from zero while the user sees numbers from one: 0 gives "Датчик 1".
QString probeCaption(int n)
{
    return QStringLiteral("Датчик %1").arg(n + 1);
}

// emptyValue is what an empty field stands for; std::nullopt means there is no such value and the
// field must be filled in. fieldName becomes the accessible name, which refuse() quotes in its
// message, so it has to make sense to the user without the surrounding captions.
NumberEdit *numberEdit(QWidget *parent, NumberEdit::Kind kind, std::optional<double> emptyValue, const QString &name,
                       const QString &fieldName)
{
    auto *e = new NumberEdit(kind, emptyValue, parent);
    e->setObjectName(name);
    e->setAccessibleName(fieldName);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(62);
    return e;
}

// width counts characters, not pixels. QLineEdit applies the maximum length to text set by the
// program too, so a longer text from the recorder is cut on display.
QLineEdit *textEdit(QWidget *parent, const QString &name, int width, const QString &fieldName)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(width);
    e->setAccessibleName(fieldName);
    return e;
}

QToolButton *centreButton(QWidget *parent, const QString &name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("Центрировать"));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// One pair of lines under its heading, with its centring button.
QVBoxLayout *linePair(QWidget *parent, const QString &heading, QLineEdit *first, QLineEdit *second, QToolButton *centre)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *label = new QLabel(heading, parent);
    label->setBuddy(first);
    column->addWidget(label);
    column->addWidget(first);
    column->addWidget(second);
    column->addWidget(centre, 0, Qt::AlignLeft);
    return column;
}

} // namespace

// Blanks at the ends are dropped before the new ones are counted, so centring a line again gives
// the same result. For example, 10 characters get 5 + (27 - 10) / 2 = 13 spaces, and 30 characters
// get (32 - 30) / 2 = 1. A line of blanks alone counts as length 0 and becomes 5 + 13 = 18 spaces.
QString centredLine(const QString &line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && line[end - 1].unicode() <= 0x20)
        --end;
    const QString text = line.mid(begin, end - begin);
    const int length = int(text.size());
    const int lead = length <= kLineWidth - 5 ? 5 + (kLineWidth - 5 - length) / 2 : (kLineWidth - length) / 2;
    // The floor of zero matters only for texts longer than the line: 35 characters would give a
    // lead of -1. The dialog's own edits cannot hold that many.
    return QString(qMax(lead, 0), QLatin1Char(' ')) + text;
}

// Creates the controls without any recorder values; those arrive with showSettings. The control
// pointers have no initial values in the class, so each has to be assigned in this body before a
// method uses it.
SetupDialog::SetupDialog(DriveSearch *search, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_search(search)
{
    setObjectName(QStringLiteral("setupDialog"));
    setWindowTitle(QStringLiteral("Setup"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *intervalLabel = new QLabel(QStringLiteral("Частота регистрации"), this);
    // An empty interval counts as 1, the lowest value its range allows, whereas an empty alarm
    // limit has no such substitute.
    m_intervalEdit = numberEdit(this, NumberEdit::Integer, 1, QStringLiteral("intervalEdit"), intervalLabel->text());
    m_intervalEdit->setRange(1, 255);
    m_intervalEdit->setFixedWidth(62);
    intervalLabel->setBuddy(m_intervalEdit);
    top->addWidget(intervalLabel);
    top->addWidget(m_intervalEdit);
    top->addStretch();
    layout->addLayout(top);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    const QString rowCaptions[3] = {QStringLiteral("Макс"), QStringLiteral("Мин"), QStringLiteral("Задержка")};
    for (int t = 0; t < 3; ++t) {
        const QString caption = QString::fromUtf8(kAlarmSets[t].caption);
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(kAlarmSets[t].name) + QStringLiteral("Page"));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(6, 6, 6, 6);
        auto *group = new QGroupBox(caption, page);
        group->setObjectName(QString::fromLatin1(kAlarmSets[t].name) + QStringLiteral("Group"));
        auto *grid = new QGridLayout(group);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(5);
        for (int r = 0; r < 3; ++r)
            grid->addWidget(new QLabel(rowCaptions[r], group), r + 1, 0);
        for (int n = 0; n < 4; ++n) {
            // Makes each field's accessible name tell tab, probe and row, as in "Сигнализация,
            // Датчик 1, Макс", because the same row captions occur on every tab.
            const QString where = caption + QStringLiteral(", ") + probeCaption(n) + QStringLiteral(", ");
            AlarmColumn &c = alarms[size_t(t)][size_t(n)];
            c.enabled = new QCheckBox(probeCaption(n), group);
            const QString name = QString::fromLatin1(kAlarmSets[t].name) + QStringLiteral("Probe%1").arg(n + 1);
            c.enabled->setObjectName(name + QStringLiteral("Enabled"));
            // An empty limit is refused, never sent as 0.
            c.max = numberEdit(group, NumberEdit::Decimal, std::nullopt, name + QStringLiteral("Max"), where + rowCaptions[0]);
            c.min = numberEdit(group, NumberEdit::Decimal, std::nullopt, name + QStringLiteral("Min"), where + rowCaptions[1]);
            c.delay = numberEdit(group, NumberEdit::Integer, 0, name + QStringLiteral("Delay"), where + rowCaptions[2]);
            c.delay->setRange(0, 255);
            // Only the two limits depend on the kind of tab: shifts stay within -10 to 10, the
            // others within what the recorder's format can store. The delay has its own range
            // already.
            for (NumberEdit *limit : {c.max, c.min}) {
                if (kAlarmSets[t].shifts)
                    limit->setRange(-10, 10);
                else
                    limit->setLimits(kLowestLimit, kHighestLimit);
            }
            // Grid column 0 holds the row captions and row 0 the check boxes, hence n + 1 here and
            // r + 1 for the captions.
            grid->addWidget(c.enabled, 0, n + 1);
            grid->addWidget(c.max, 1, n + 1);
            grid->addWidget(c.min, 2, n + 1);
            grid->addWidget(c.delay, 3, n + 1);
            grid->setColumnStretch(n + 1, 1);
        }
        pageLayout->addWidget(group);
        // The page was created without a parent; addTab makes it a child of the tab widget, which
        // then owns it.
        m_tabs->addTab(page, caption);
    }

    m_waitPanel = new QLabel(QStringLiteral("Ожидайте..."), this);
    m_waitPanel->setObjectName(QStringLiteral("waitPanel"));
    m_waitPanel->setAlignment(Qt::AlignCenter);
    // A label paints no background of its own by default, so the tabs beneath would show through
    // the text.
    m_waitPanel->setAutoFillBackground(true);
    m_waitPanel->setFrameShape(QFrame::StyledPanel);
    QFont waitFont = m_waitPanel->font();
    waitFont.setPointSizeF(waitFont.pointSizeF() * 1.5);
    waitFont.setBold(true);
    m_waitPanel->setFont(waitFont);
    auto *pages = new QGridLayout;  // the waiting panel lies over the tabs
    pages->addWidget(m_tabs, 0, 0);
    pages->addWidget(m_waitPanel, 0, 0);
    // Both widgets share one grid cell, so only the stacking order decides which is seen. Hiding
    // the panel is then enough to uncover the tabs, with no change of layout.
    m_waitPanel->raise();
    layout->addLayout(pages);

    auto *namesGroup = new QGroupBox(QStringLiteral("Название датчиков"), this);
    namesGroup->setObjectName(QStringLiteral("namesGroup"));
    auto *names = new QGridLayout(namesGroup);
    names->setHorizontalSpacing(8);
    names->setVerticalSpacing(4);
    for (int n = 0; n < 4; ++n) {
        const QString probe = probeCaption(n);
        const QString door = QStringLiteral("Двери %1").arg(n + 1);
        probeNames[size_t(n)] = textEdit(namesGroup, QStringLiteral("probeName%1Edit").arg(n + 1), kNameWidth, probe);
        doorNames[size_t(n)] = textEdit(namesGroup, QStringLiteral("doorName%1Edit").arg(n + 1), kNameWidth, door);
        names->addWidget(new QLabel(probe, namesGroup), n, 0);
        names->addWidget(probeNames[size_t(n)], n, 1);
        names->addWidget(new QLabel(door, namesGroup), n, 2);
        names->addWidget(doorNames[size_t(n)], n, 3);
    }
    names->setColumnStretch(1, 1);
    names->setColumnStretch(3, 1);
    names->setColumnMinimumWidth(2, 60);
    layout->addWidget(namesGroup);

    const QString headerCaption = QStringLiteral("Верхний колонтитул");
    const QString footerCaption = QStringLiteral("Нижний колонтитул");
    headerLine1Edit = textEdit(this, QStringLiteral("headerLine1Edit"), kLineWidth, headerCaption + QStringLiteral(" 1"));
    headerLine2Edit = textEdit(this, QStringLiteral("headerLine2Edit"), kLineWidth, headerCaption + QStringLiteral(" 2"));
    footerLine1Edit = textEdit(this, QStringLiteral("footerLine1Edit"), kLineWidth, footerCaption + QStringLiteral(" 1"));
    footerLine2Edit = textEdit(this, QStringLiteral("footerLine2Edit"), kLineWidth, footerCaption + QStringLiteral(" 2"));
    m_centreHeaderButton = centreButton(this, QStringLiteral("centreHeaderButton"));
    m_centreFooterButton = centreButton(this, QStringLiteral("centreFooterButton"));
    auto *lines = new QHBoxLayout;
    lines->setSpacing(12);
    lines->addLayout(linePair(this, headerCaption, headerLine1Edit, headerLine2Edit, m_centreHeaderButton), 1);
    lines->addLayout(linePair(this, footerCaption, footerLine1Edit, footerLine2Edit, m_centreFooterButton), 1);
    layout->addLayout(lines);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("buttonPanel"));
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 6, 6, 6);
    m_sendButton = new QPushButton(QStringLiteral("Отправить"), bottom);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setMinimumWidth(110);
    // Push buttons in a QDialog are auto-default, so without this line pressing Enter in any edit
    // field would send the settings.
    m_sendButton->setAutoDefault(false);
    bottomLayout->addStretch();
    bottomLayout->addWidget(m_sendButton);
    bottomLayout->addStretch();
    layout->addWidget(bottom);

    connect(m_sendButton, &QPushButton::clicked, this, commandSlot([this] { sendSettings(); }));
    connect(m_centreFooterButton, &QToolButton::clicked, this, [this] { centreFooterLines(); });
    connect(m_centreHeaderButton, &QToolButton::clicked, this, [this] { centreHeaderLines(); });

    // At least 473 x 474, more where the fonts need it.
    setFixedSize(sizeHint().expandedTo(QSize(473, 474)));
    centreOnScreen(this);
}

// A window can receive several show events, so the flag limits the request to one per dialog. It
// is set before the wait for the drive search begins, which keeps a second show during that wait
// from asking again. If loadSettings was called directly before the dialog was shown, the panel is
// already hidden and the drive is not read again.
void SetupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_loadRequested || !m_waitPanel->isVisible())
        return;
    m_loadRequested = true;
    whenNoDriveSearchRuns(m_search, this, commandSlot([this] { loadSettings(); }));
}

// The block goes into a local optional first, so the members change only when everything has been
// read. No drive, no image file, a read error and a short read all end in the same message and a
// rejected dialog.
void SetupDialog::loadSettings()
{
    const QString root = findRecorderDrive();
    std::optional<HeaderBlock> header;
    if (!root.isEmpty() && QFileInfo(root + kImageFileName).isFile()) {
        try {
            const QByteArray bytes = readUnbuffered(root + kImageFileName, HeaderBlock::Size).bytes;
            // Only a complete block is accepted; a shorter read leaves header empty and counts as
            // no recorder.
            if (bytes.size() == HeaderBlock::Size)
                header = HeaderBlock(bytes);
        } catch (const Error &) {
            // unreadable: as without a recorder
        }
    }
    if (!header) {
        MessageService::instance().showMessage(kConnectRecorderMessage);
        reject();
        return;
    }
    // The root and the block are stored together, so a later send goes to the drive the block came
    // from. The panel is hidden last, when the controls already show the values.
    m_driveRoot = root;
    m_header = *header;
    showSettings(settingsFromHeader(m_header));
    m_waitPanel->hide();
}

// Fills every control, including the limits of probes whose check box is off. A text stored as
// "Cold", NUL, "x" is shown as "Cold".
void SetupDialog::showSettings(const RecorderSettings &s)
{
    // A NUL byte ends a recorder text where it is shown; what is shown is sent.
    const auto show = [](QLineEdit *edit, const QString &text) { edit->setText(text.section(QChar(0), 0, 0)); };
    m_intervalEdit->setValue(s.recordInterval);
    show(headerLine1Edit, s.headerLines[0]);
    show(headerLine2Edit, s.headerLines[1]);
    show(footerLine1Edit, s.footerLines[0]);
    show(footerLine2Edit, s.footerLines[1]);
    for (size_t n = 0; n < 4; ++n) {
        show(probeNames[n], s.probeNames[n]);
        show(doorNames[n], s.doorNames[n]);
    }
    for (size_t t = 0; t < 3; ++t) {
        const AlarmSet &set = kAlarmSets[t];
        for (size_t n = 0; n < 4; ++n) {
            const AlarmColumn &c = alarms[t][n];
            c.enabled->setChecked((s.*set.enabled)[n]);
            c.max->setValue((s.*set.max)[n]);
            c.min->setValue((s.*set.min)[n]);
            c.delay->setValue((s.*set.delay)[n]);
        }
    }
}

// Returns false in every case, so that the reader in settingsFromControls can report and fail in
// one statement.
bool SetupDialog::refuse(NumberEdit *field)
{
    // A field on a hidden page could not be seen when it gets the focus, so its tab is brought to
    // the front first. The interval field lies on no page and leaves the current tab as it is.
    for (int t = 0; t < m_tabs->count(); ++t)
        if (m_tabs->widget(t)->isAncestorOf(field))
            m_tabs->setCurrentIndex(t);
    QLocale locale;
    // Without group separators a limit such as 3276.7 is not split at the thousands, and the
    // shortest form below prints 10 rather than 10.000000.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&](double v) { return locale.toString(v, 'f', QLocale::FloatingPointShortest); };
    const QString range = QStringLiteral("от %1 до %2").arg(number(field->minimum()), number(field->maximum()));
    // The arg() call with several texts fills all places in one pass, so a "%1" typed by the user
    // is shown as typed and not replaced.
    MessageService::instance().showMessage(
        field->missing() ? QStringLiteral("%1: введите значение %2").arg(field->accessibleName(), range)
                         : QStringLiteral("%1: значение «%2» не подходит, допустимо %3")
                               .arg(field->accessibleName(), field->text(), range));
    // The focus moves after the message has been shown, and the text is selected so that the next
    // key replaces the refused value.
    field->setFocus();
    field->selectAll();
    return false;
}

// Stops at the first field that fails, in the order interval, then tab by tab and probe by probe,
// so the user sees one message at a time. The partly filled record is dropped.
std::optional<RecorderSettings> SetupDialog::settingsFromControls()
{
    RecorderSettings s;
    const auto read = [this](NumberEdit *field, auto &target) {
        const std::optional<double> v = field->value();
        if (!v)
            return refuse(field);
        // The field yields a double, but targets may be integers. decltype(target) is a reference
        // type, which has to be stripped before it can be used for the conversion.
        target = std::remove_reference_t<decltype(target)>(*v);
        return true;
    };
    if (!read(m_intervalEdit, s.recordInterval))
        return std::nullopt;
    for (size_t t = 0; t < 3; ++t) {
        const AlarmSet &set = kAlarmSets[t];
        for (size_t n = 0; n < 4; ++n) {
            const AlarmColumn &c = alarms[t][n];
            (s.*set.enabled)[n] = c.enabled->isChecked();
            // The limits are read whether or not the probe is enabled, so an empty limit of a
            // switched-off probe also prevents sending.
            if (!read(c.max, (s.*set.max)[n]) || !read(c.min, (s.*set.min)[n]) || !read(c.delay, (s.*set.delay)[n]))
                return std::nullopt;
        }
    }
    // Texts need no check, as the edits cap their length. They are not trimmed either, because the
    // centring consists of the leading spaces.
    s.headerLines = {headerLine1Edit->text(), headerLine2Edit->text()};
    s.footerLines = {footerLine1Edit->text(), footerLine2Edit->text()};
    for (size_t n = 0; n < 4; ++n) {
        s.probeNames[n] = probeNames[n]->text();
        s.doorNames[n] = doorNames[n]->text();
    }
    return s;
}

// Only a successful send closes the dialog; after a refused field or a failed send it stays open
// with the typed values, ready for another try.
void SetupDialog::sendSettings()
{
    m_waitPanel->show();
    // repaint() draws at once. The work below does not return to the event loop first, so a merely
    // scheduled update would come too late.
    m_waitPanel->repaint();
    // Hides the panel on every way out, including the early return and an exception.
    const auto hidePanel = qScopeGuard([this] { m_waitPanel->hide(); });

    const std::optional<RecorderSettings> settings = settingsFromControls();
    if (!settings)
        return;
    // m_header itself stays as loaded, so changedFields below can compare it with the new block
    // and a second try starts from the same base.
    const HeaderBlock block = buildConfigBlock(m_header, *settings);
    const SendResult result = sendConfigurationFiles(block.bytes(), programFolder(), m_driveRoot);
    switch (result.outcome) {
    case SendResult::Ok:
        // The journal entry is made only for this outcome, so a failed send is not recorded as a
        // written configuration.
        recordConfigurationWritten(dataModule(), int(m_header.serialNumber()), block.bytes(),
                                   changedFields(m_header, block));
        MessageService::instance().showMessage(QStringLiteral("OK"));
        accept();
        break;
    case SendResult::CopyFailed:
        MessageService::instance().showMessage(QStringLiteral("Ошибка отправки данных"));
        break;
    // Here the text comes with the result, unlike the fixed message for a failed copy.
    case SendResult::LocalWriteFailed:
        MessageService::instance().showMessage(result.errorText);
        break;
    }
}

// Each line is centred by its own length. Only the edits change; the recorder gets the result with
// the next send.
void SetupDialog::centreFooterLines()
{
    footerLine1Edit->setText(centredLine(footerLine1Edit->text()));
    footerLine2Edit->setText(centredLine(footerLine2Edit->text()));
}

void SetupDialog::centreHeaderLines()
{
    headerLine1Edit->setText(centredLine(headerLine1Edit->text()));
    headerLine2Edit->setText(centredLine(headerLine2Edit->text()));
}

// exec() shows the dialog, and that show event is what starts the load, so nothing has to be
// loaded here. The call returns once the dialog is accepted or rejected.
void showSetupDialog(DriveSearch *search, QWidget *parent)
{
    SetupDialog dialog(search, parent);
    dialog.exec();
}
