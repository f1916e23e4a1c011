#include "ui/recorderdialog.h"

#include "core/messages.h"
#include "db/recorders.h"
#include "import/registration.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Input limits of typing; texts the program fills in are not cut to them.
constexpr int kNameLimit = 100;
constexpr int kPlateLimit = 15;
constexpr int kChannelLimit = 50;

void setFilledText(QLineEdit *edit, const QString &text, int typingLimit)
{
    edit->setMaxLength(qMax(typingLimit, int(text.size())));
    edit->setText(text);
}

QLineEdit *labelledEdit(QVBoxLayout *layout, QWidget *parent, const char *name, const QString &label, int limit,
                        int width)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(limit);
    if (width > 0)
        edit->setFixedWidth(width);
    auto *caption = new QLabel(label, parent);
    caption->setBuddy(edit);
    layout->addWidget(caption);
    layout->addWidget(edit);
    layout->addSpacing(8);
    return edit;
}

QToolButton *pictureButton(QWidget *parent, const char *name, const char *picture)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(pictureIcon(QString::fromLatin1(picture), {26, 26}));
    b->setIconSize({26, 26});
    b->setFixedSize(42, 36);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

RecorderDialog::RecorderDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("fnowyrejestrator"));
    setWindowTitle(QStringLiteral("Новый регистратор"));
    setFixedSize(585, 419);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(18, 14, 18, 14);
    IntEdit1 = labelledEdit(layout, this, "IntEdit1", QStringLiteral("Номер регистратора"), 11, 140);
    IntEdit1->setValidator(new QIntValidator(IntEdit1));
    IntEdit1->setText(QStringLiteral("0"));
    edit1 = labelledEdit(layout, this, "edit1", QStringLiteral("Название регистратора"), kNameLimit, 0);
    edit2 = labelledEdit(layout, this, "edit2", QStringLiteral("Номер регистрационный"), kPlateLimit, 220);
    edit3 = labelledEdit(layout, this, "edit3", QStringLiteral("Номер прицепа"), kPlateLimit, 220);

    auto *group = new QGroupBox(QStringLiteral(" Измерительные каналы "), this);
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < 4; ++i) {
        channels[i] = new QLineEdit(group);
        channels[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 4));
        channels[i]->setMaxLength(kChannelLimit);
        auto *number = new QLabel(QString::number(i + 1), group);
        number->setBuddy(channels[i]);
        grid->addWidget(number, i, 0);
        grid->addWidget(channels[i], i, 1);
    }
    layout->addWidget(group);
    layout->addStretch();

    SpeedButton3 = pictureButton(this, "SpeedButton3", "save");
    SpeedButton4 = pictureButton(this, "SpeedButton4", "cancel");
    connect(SpeedButton3, &QToolButton::clicked, this, Command([this] { SpeedButton3Click(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, &RecorderDialog::SpeedButton4Click);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton3);
    buttons->addWidget(SpeedButton4);
    buttons->addStretch();
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

void RecorderDialog::setNumberFixed(int number)
{
    IntEdit1->setText(QString::number(number));
    IntEdit1->setReadOnly(true);
    QPalette p = IntEdit1->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    IntEdit1->setPalette(p);
}

void RecorderDialog::fill(int number, int presetSerial, const HeaderBlock &header)
{
    m_number = number;
    RecorderRow row;
    if (number > 0) {
        row = readRecorder(dataModule(), number).value_or(RecorderRow{});
        setNumberFixed(number);
    } else if (presetSerial > 0) {
        row = proposeRecorder(presetSerial, header);
        setNumberFixed(presetSerial);
    } else {
        return;
    }
    edit1->setFocus();  // the number is fixed: the name comes first
    setFilledText(edit1, row.name, kNameLimit);
    setFilledText(edit2, row.registration, kPlateLimit);
    setFilledText(edit3, row.trailer, kPlateLimit);
    for (int i = 0; i < 4; ++i)
        setFilledText(channels[i], row.probeNames[size_t(i)], kChannelLimit);
}

void RecorderDialog::refuse(const QString &message, QLineEdit *focus)
{
    MessageService::instance().showMessage(message);
    focus->setFocus();
}

void RecorderDialog::SpeedButton3Click()
{
    const int number = IntEdit1->text().trimmed().toInt();
    if (number <= 0)
        return refuse(QStringLiteral("Proszę wprowadzić numer seryjny"), IntEdit1);
    if (m_number <= 0 && recorderExists(dataModule(), number))
        return refuse(QStringLiteral("Urządzenie o tym numerze seryjnym jest już zarejestrowane w systemie"), IntEdit1);
    if (edit1->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę wprowadzić nazwę"), edit1);

    RecorderRow row;
    row.number = number;
    row.name = edit1->text();
    row.registration = edit2->text();
    row.trailer = edit3->text();
    for (int i = 0; i < 4; ++i)
        row.probeNames[size_t(i)] = channels[i]->text();
    // A refused change has been rolled back: the dialog stays open.
    if (!(m_number > 0 ? updateRecorder(dataModule(), row) : insertRecorder(dataModule(), row)))
        return;
    m_saved = true;
    accept();
}

void RecorderDialog::SpeedButton4Click()
{
    m_saved = false;
    QDialog::reject();
}

void RecorderDialog::reject()
{
    SpeedButton4Click();
}

bool editRecorder(int number, int presetSerial, const HeaderBlock &header)
{
    RecorderDialog dialog(QApplication::activeWindow());
    dialog.fill(number, presetSerial, header);
    dialog.exec();
    return dialog.saved();
}

bool askToRegisterRecorder(int serialNumber, const HeaderBlock &header)
{
    return editRecorder(-1, serialNumber, header);
}
