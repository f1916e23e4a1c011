/*
 * Registers a new recorder or edits a stored one in a modal dialog. editRecorder shows the dialog,
 * fill puts in the values to start from, and save checks the input in turn, writes the row and
 * closes. What fill leaves in m_number decides the rest: above 0 save updates that recorder,
 * otherwise it inserts a new one. askToRegisterRecorder is the entry for the import, which gives
 * the serial number and the header block of an unregistered recorder. The caller learns the
 * outcome from the saved flag.
 */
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

// QLineEdit also cuts a text set by the program to its maximum length, so the limit is raised
// first. A name of 120 characters lifts the limit of 100 to 120; one of 40 leaves it at 100.
void setFilledText(QLineEdit *edit, const QString &text, int typingLimit)
{
    edit->setMaxLength(qMax(typingLimit, int(text.size())));
    edit->setText(text);
}

// Adds a caption with the edit below it to the layout. A width of 0 leaves the edit as wide as the
// layout makes it.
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

} // namespace

RecorderDialog::RecorderDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("recorderDialog"));
    setWindowTitle(QStringLiteral("Новый регистратор"));
    setFixedSize(585, 419);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(3);
    layout->setContentsMargins(18, 14, 18, 14);
    m_numberEdit = labelledEdit(layout, this, "numberEdit", QStringLiteral("Номер регистратора"), 11, 140);
    m_numberEdit->setValidator(new QIntValidator(m_numberEdit));
    m_numberEdit->setText(QStringLiteral("0"));
    m_nameEdit = labelledEdit(layout, this, "nameEdit", QStringLiteral("Название регистратора"), kNameLimit, 0);
    m_registrationEdit =
        labelledEdit(layout, this, "registrationEdit", QStringLiteral("Номер регистрационный"), kPlateLimit, 220);
    m_trailerEdit = labelledEdit(layout, this, "trailerEdit", QStringLiteral("Номер прицепа"), kPlateLimit, 220);

    auto *group = new QGroupBox(QStringLiteral(" Измерительные каналы "), this);
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(6);
    for (int i = 0; i < 4; ++i) {
        m_channelEdits[i] = new QLineEdit(group);
        m_channelEdits[i]->setObjectName(QStringLiteral("channel%1Edit").arg(i + 1));
        m_channelEdits[i]->setMaxLength(kChannelLimit);
        auto *number = new QLabel(QString::number(i + 1), group);
        number->setBuddy(m_channelEdits[i]);
        grid->addWidget(number, i, 0);
        grid->addWidget(m_channelEdits[i], i, 1);
    }
    layout->addWidget(group);
    layout->addStretch();

    m_saveButton = dialogPictureButton(this, QStringLiteral("saveButton"), QStringLiteral("save"));
    m_cancelButton = dialogPictureButton(this, QStringLiteral("cancelButton"), QStringLiteral("cancel"));
    connect(m_saveButton, &QToolButton::clicked, this, commandSlot([this] { save(); }));
    connect(m_cancelButton, &QToolButton::clicked, this, &RecorderDialog::cancel);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveButton);
    buttons->addWidget(m_cancelButton);
    buttons->addStretch();
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

void RecorderDialog::setNumberFixed(int number)
{
    m_numberEdit->setText(QString::number(number));
    m_numberEdit->setReadOnly(true);
    // Being read-only does not change the edit's background, so the base colour is taken from the
    // buttons to make the fixed number stand out.
    QPalette p = m_numberEdit->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    m_numberEdit->setPalette(p);
}

void RecorderDialog::fill(int number, int presetSerial, const HeaderBlock &header)
{
    // Stays at 0 or below for a preset serial number, so that save still inserts the recorder and
    // checks for a duplicate.
    m_number = number;
    RecorderRow row;
    if (number > 0) {
        // A number without a stored row gives empty fields.
        row = readRecorder(dataModule(), number).value_or(RecorderRow{});
        setNumberFixed(number);
    } else if (presetSerial > 0) {
        row = proposeRecorder(presetSerial, header);
        setNumberFixed(presetSerial);
    } else {
        // Neither number is given: the fields stay empty and the number can be typed.
        return;
    }
    m_nameEdit->setFocus();  // the number is fixed: the name comes first
    setFilledText(m_nameEdit, row.name, kNameLimit);
    setFilledText(m_registrationEdit, row.registration, kPlateLimit);
    setFilledText(m_trailerEdit, row.trailer, kPlateLimit);
    for (int i = 0; i < 4; ++i)
        setFilledText(m_channelEdits[i], row.probeNames[size_t(i)], kChannelLimit);
}

void RecorderDialog::refuse(const QString &message, QLineEdit *focus)
{
    MessageService::instance().showMessage(message);
    focus->setFocus();
}

void RecorderDialog::save()
{
    // The recorder keeps its number in 24 bits.
    constexpr qint64 highestNumber = 0xFFFFFF;
    bool typed = false;
    const qint64 typedNumber = m_numberEdit->text().trimmed().toLongLong(&typed);
    // Compared in 64 bits, before the cast to int: 16777215 passes, 16777216 is refused.
    if (typed && typedNumber > highestNumber)
        return refuse(QStringLiteral("Номер регистратора не может быть больше %1").arg(highestNumber), m_numberEdit);
    const int number = int(typedNumber);
    // A text that is no number was read as 0 and ends up here too.
    if (number <= 0)
        return refuse(QStringLiteral("Proszę wprowadzić numer seryjny"), m_numberEdit);
    // An edited recorder is in the table already, so the search for a duplicate is for new ones.
    if (m_number <= 0 && recorderExists(dataModule(), number))
        return refuse(QStringLiteral("Регистратор с этим серийным номером уже зарегистрирован"), m_numberEdit);
    if (m_nameEdit->text().trimmed().isEmpty())
        return refuse(QStringLiteral("Proszę wprowadzić nazwę"), m_nameEdit);

    RecorderRow row;
    row.number = number;
    row.name = m_nameEdit->text();
    row.registration = m_registrationEdit->text();
    row.trailer = m_trailerEdit->text();
    for (int i = 0; i < 4; ++i)
        row.probeNames[size_t(i)] = m_channelEdits[i]->text();
    // A refused change has been rolled back: the dialog stays open.
    if (!(m_number > 0 ? updateRecorder(dataModule(), row) : insertRecorder(dataModule(), row)))
        return;
    m_saved = true;
    accept();
}

void RecorderDialog::cancel()
{
    m_saved = false;
    // Calls the base class by name; a plain reject() would come back here through the override
    // without end.
    QDialog::reject();
}

// Escape arrives here, so it counts as a cancel just as the button does.
void RecorderDialog::reject()
{
    cancel();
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
    // The -1 makes fill take the branch for a preset serial number.
    return editRecorder(-1, serialNumber, header);
}
