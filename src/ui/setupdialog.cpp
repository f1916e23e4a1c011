#include "ui/setupdialog.h"

#include "core/error.h"
#include "core/messages.h"
#include "platform/programfolder.h"
#include "platform/unbufferedread.h"
#include "import/drive.h"
#include "ui/errorhandler.h"
#include "ui/numberedit.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

using RS = RecorderSettings;

// What one tab of alarm settings shows, and where its values live.
struct AlarmSet {
    const char *caption;
    std::array<bool, 4> RS::*enabled;
    std::array<double, 4> RS::*max;
    std::array<double, 4> RS::*min;
    std::array<int, 4> RS::*delay;
    bool shifts;  // "Макс" and "Мин" are shifts of -10.0 .. 10.0
};

const AlarmSet kAlarmSets[3] = {
    {"Сигнализация", &RS::alarmEnabled, &RS::alarmMax, &RS::alarmMin, &RS::alarmDelay, false},
    {"Дополнительные тревоги", &RS::extraAlarmEnabled, &RS::extraAlarmMaxShift, &RS::extraAlarmMinShift,
     &RS::extraAlarmDelay, true},
    {"Предв.тревоги", &RS::preAlarmEnabled, &RS::preAlarmMax, &RS::preAlarmMin, &RS::preAlarmDelay, false},
};

constexpr int kLineWidth = HeaderLayout::LineWidth;
constexpr int kNameWidth = HeaderLayout::NameWidth;
// Limits are stored as signed 16-bit tenths of a degree.
constexpr double kLowestLimit = std::numeric_limits<qint16>::min() / 10.0;
constexpr double kHighestLimit = std::numeric_limits<qint16>::max() / 10.0;

const QString kConnectRecorder = QStringLiteral("Подключите регистратор KRIOTRAK к порту USB");

QString probeCaption(int n)
{
    return QStringLiteral("Датчик %1").arg(n + 1);
}

NumberEdit *numberEdit(QWidget *parent, NumberEdit::Kind kind, double emptyValue, const QString &name,
                       const QString &fieldName)
{
    auto *e = new NumberEdit(kind, emptyValue, parent);
    e->setObjectName(name);
    e->setAccessibleName(fieldName);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(62);
    return e;
}

QLineEdit *textEdit(QWidget *parent, const QString &name, int width, const QString &fieldName)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(width);
    e->setAccessibleName(fieldName);
    return e;
}

QToolButton *centreButton(QWidget *parent, const char *name)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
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
    return QString(qMax(lead, 0), QLatin1Char(' ')) + text;
}

SetupDialog::SetupDialog(std::function<bool()> searchRunning, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_searchRunning(std::move(searchRunning))
{
    setObjectName(QStringLiteral("Fsetup"));
    setWindowTitle(QStringLiteral("Setup"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->setSpacing(8);

    auto *top = new QHBoxLayout;
    auto *intervalLabel = new QLabel(QStringLiteral("Частота регистрации"), this);
    IntEdit1 = numberEdit(this, NumberEdit::Integer, 1, QStringLiteral("IntEdit1"), intervalLabel->text());
    IntEdit1->setRange(1, 255);
    IntEdit1->setFixedWidth(62);
    intervalLabel->setBuddy(IntEdit1);
    top->addWidget(intervalLabel);
    top->addWidget(IntEdit1);
    top->addStretch();
    layout->addLayout(top);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    const QString rowCaptions[3] = {QStringLiteral("Макс"), QStringLiteral("Мин"), QStringLiteral("Задержка")};
    for (int t = 0; t < 3; ++t) {
        const QString caption = QString::fromUtf8(kAlarmSets[t].caption);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("TabSheet%1").arg(t + 1));
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(6, 6, 6, 6);
        auto *group = new QGroupBox(caption, page);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(t + 1));
        auto *grid = new QGridLayout(group);
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(5);
        for (int r = 0; r < 3; ++r)
            grid->addWidget(new QLabel(rowCaptions[r], group), r + 1, 0);
        for (int n = 0; n < 4; ++n) {
            const QString where = caption + QStringLiteral(", ") + probeCaption(n) + QStringLiteral(", ");
            AlarmColumn &c = alarms[size_t(t)][size_t(n)];
            c.enabled = new QCheckBox(probeCaption(n), group);
            c.enabled->setObjectName(QStringLiteral("CheckBox%1").arg(4 * t + n + 1));
            c.max = numberEdit(group, NumberEdit::Decimal, 0, QStringLiteral("CurrencyEdit%1").arg(8 * t + 2 * n + 1),
                               where + rowCaptions[0]);
            c.min = numberEdit(group, NumberEdit::Decimal, 0, QStringLiteral("CurrencyEdit%1").arg(8 * t + 2 * n + 2),
                               where + rowCaptions[1]);
            c.delay = numberEdit(group, NumberEdit::Integer, 0, QStringLiteral("IntEdit%1").arg(4 * t + n + 2),
                                 where + rowCaptions[2]);
            c.delay->setRange(0, 255);
            for (NumberEdit *limit : {c.max, c.min}) {
                if (kAlarmSets[t].shifts)
                    limit->setRange(-10, 10);
                else
                    limit->setLimits(kLowestLimit, kHighestLimit);
            }
            grid->addWidget(c.enabled, 0, n + 1);
            grid->addWidget(c.max, 1, n + 1);
            grid->addWidget(c.min, 2, n + 1);
            grid->addWidget(c.delay, 3, n + 1);
            grid->setColumnStretch(n + 1, 1);
        }
        pageLayout->addWidget(group);
        PageControl1->addTab(page, caption);
    }

    Panelwait = new QLabel(QStringLiteral("Ожидайте..."), this);
    Panelwait->setObjectName(QStringLiteral("Panelwait"));
    Panelwait->setAlignment(Qt::AlignCenter);
    Panelwait->setAutoFillBackground(true);
    Panelwait->setFrameShape(QFrame::StyledPanel);
    QFont waitFont = Panelwait->font();
    waitFont.setPointSizeF(waitFont.pointSizeF() * 1.5);
    waitFont.setBold(true);
    Panelwait->setFont(waitFont);
    auto *pages = new QGridLayout;  // the waiting panel lies over the page control
    pages->addWidget(PageControl1, 0, 0);
    pages->addWidget(Panelwait, 0, 0);
    Panelwait->raise();
    layout->addLayout(pages);

    auto *namesGroup = new QGroupBox(QStringLiteral("Название датчиков"), this);
    namesGroup->setObjectName(QStringLiteral("GroupBox4"));
    auto *names = new QGridLayout(namesGroup);
    names->setHorizontalSpacing(8);
    names->setVerticalSpacing(4);
    for (int n = 0; n < 4; ++n) {
        const QString probe = probeCaption(n);
        const QString door = QStringLiteral("Двери %1").arg(n + 1);
        probeNames[size_t(n)] = textEdit(namesGroup, QStringLiteral("Edit%1").arg(n + 7), kNameWidth, probe);
        doorNames[size_t(n)] = textEdit(namesGroup, QStringLiteral("Edit%1").arg(n + 11), kNameWidth, door);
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
    Edit1 = textEdit(this, QStringLiteral("Edit1"), kLineWidth, headerCaption + QStringLiteral(" 1"));
    Edit2 = textEdit(this, QStringLiteral("Edit2"), kLineWidth, headerCaption + QStringLiteral(" 2"));
    Edit5 = textEdit(this, QStringLiteral("Edit5"), kLineWidth, footerCaption + QStringLiteral(" 1"));
    Edit6 = textEdit(this, QStringLiteral("Edit6"), kLineWidth, footerCaption + QStringLiteral(" 2"));
    SpeedButton2 = centreButton(this, "SpeedButton2");
    SpeedButton1 = centreButton(this, "SpeedButton1");
    auto *lines = new QHBoxLayout;
    lines->setSpacing(12);
    lines->addLayout(linePair(this, headerCaption, Edit1, Edit2, SpeedButton2), 1);
    lines->addLayout(linePair(this, footerCaption, Edit5, Edit6, SpeedButton1), 1);
    layout->addLayout(lines);

    auto *bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    bottom->setFrameShape(QFrame::StyledPanel);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 6, 6, 6);
    BitBtn1 = new QPushButton(QStringLiteral("Отправить"), bottom);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMinimumWidth(110);
    BitBtn1->setAutoDefault(false);
    bottomLayout->addStretch();
    bottomLayout->addWidget(BitBtn1);
    bottomLayout->addStretch();
    layout->addWidget(bottom);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, Command([this] { Timer1Timer(); }));
    connect(BitBtn1, &QPushButton::clicked, this, Command([this] { BitBtn1Click(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });

    // The design's client area, or more where the fonts need it.
    setFixedSize(sizeHint().expandedTo(QSize(473, 474)));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void SetupDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (Panelwait->isVisible())
        Timer1->start();
}

void SetupDialog::Timer1Timer()
{
    Timer1->stop();
    if (m_searchRunning && m_searchRunning()) {
        Timer1->start();
        return;
    }
    loadSettings();
}

void SetupDialog::loadSettings()
{
    const QString root = findRecorderDrive();
    std::optional<HeaderBlock> header;
    if (!root.isEmpty() && QFileInfo(root + kImageFileName).isFile()) {
        try {
            const QByteArray bytes = readUnbuffered(root + kImageFileName, HeaderBlock::Size).bytes;
            if (bytes.size() == HeaderBlock::Size)
                header = HeaderBlock(bytes);
        } catch (const Error &) {
            // unreadable: as without a recorder
        }
    }
    if (!header) {
        MessageService::instance().showMessage(kConnectRecorder);
        reject();
        return;
    }
    m_driveRoot = root;
    m_header = *header;
    showSettings(settingsFromHeader(m_header));
    Panelwait->hide();
}

void SetupDialog::showSettings(const RecorderSettings &s)
{
    // A NUL byte ends a recorder text where it is shown; what is shown is sent.
    const auto show = [](QLineEdit *edit, const QString &text) { edit->setText(text.section(QChar(0), 0, 0)); };
    IntEdit1->setValue(s.recordInterval);
    show(Edit1, s.headerLines[0]);
    show(Edit2, s.headerLines[1]);
    show(Edit5, s.footerLines[0]);
    show(Edit6, s.footerLines[1]);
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

bool SetupDialog::refuse(NumberEdit *field)
{
    for (int t = 0; t < PageControl1->count(); ++t)
        if (PageControl1->widget(t)->isAncestorOf(field))
            PageControl1->setCurrentIndex(t);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&](double v) { return locale.toString(v, 'f', QLocale::FloatingPointShortest); };
    MessageService::instance().showMessage(QStringLiteral("%1: значение «%2» не подходит, допустимо от %3 до %4")
                                               .arg(field->accessibleName(), field->text(),
                                                    number(field->minimum()), number(field->maximum())));
    field->setFocus();
    field->selectAll();
    return false;
}

std::optional<RecorderSettings> SetupDialog::settingsFromControls()
{
    RecorderSettings s;
    const auto read = [this](NumberEdit *field, auto &target) {
        const std::optional<double> v = field->value();
        if (!v)
            return refuse(field);
        target = std::remove_reference_t<decltype(target)>(*v);
        return true;
    };
    if (!read(IntEdit1, s.recordInterval))
        return std::nullopt;
    for (size_t t = 0; t < 3; ++t) {
        const AlarmSet &set = kAlarmSets[t];
        for (size_t n = 0; n < 4; ++n) {
            const AlarmColumn &c = alarms[t][n];
            (s.*set.enabled)[n] = c.enabled->isChecked();
            if (!read(c.max, (s.*set.max)[n]) || !read(c.min, (s.*set.min)[n]) || !read(c.delay, (s.*set.delay)[n]))
                return std::nullopt;
        }
    }
    s.headerLines = {Edit1->text(), Edit2->text()};
    s.footerLines = {Edit5->text(), Edit6->text()};
    for (size_t n = 0; n < 4; ++n) {
        s.probeNames[n] = probeNames[n]->text();
        s.doorNames[n] = doorNames[n]->text();
    }
    return s;
}

void SetupDialog::BitBtn1Click()
{
    Panelwait->show();
    Panelwait->repaint();
    const auto hidePanel = qScopeGuard([this] { Panelwait->hide(); });

    const std::optional<RecorderSettings> settings = settingsFromControls();
    if (!settings)
        return;
    const HeaderBlock block = buildConfigBlock(m_header, *settings);
    const SendResult result = sendConfigurationFiles(block.bytes(), programFolder(), m_driveRoot);
    switch (result.outcome) {
    case SendResult::Ok:
        MessageService::instance().showMessage(QStringLiteral("OK"));
        accept();
        break;
    case SendResult::CopyFailed:
        MessageService::instance().showMessage(QStringLiteral("Ошибка отправки данных"));
        break;
    case SendResult::LocalWriteFailed:
        MessageService::instance().showMessage(result.errorText);
        break;
    }
}

void SetupDialog::SpeedButton1Click()
{
    Edit5->setText(centredLine(Edit5->text()));
    Edit6->setText(centredLine(Edit6->text()));
}

void SetupDialog::SpeedButton2Click()
{
    Edit1->setText(centredLine(Edit1->text()));
    Edit2->setText(centredLine(Edit2->text()));
}

void showSetupDialog(std::function<bool()> searchRunning, QWidget *parent)
{
    SetupDialog dialog(std::move(searchRunning), parent);
    dialog.exec();
}
