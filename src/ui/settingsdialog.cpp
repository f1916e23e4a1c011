/*
 * Lets the user edit the work mode, the server and the login, and create the database on the
 * server from the same form. editProgramSettings runs the exchange: setSettings fills the widgets,
 * the dialog runs modally, and settings reads them back only after OK. The two radio helpers
 * translate between the stored mode number and the button ids, which must keep to the order the
 * buttons are built in. createDatabase works on the texts as typed, before any OK, and leaves the
 * dialog open.
 */
#include "ui/settingsdialog.h"

#include "core/messages.h"
#include "db/datamodule.h"
#include "db/schema.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Mode 1 gives index 0, mode 2 and above give 1, and mode 0 gives -1, an id neither button has, so
// that none is shown as chosen.
int radioIndexOfWorkMode(quint8 workMode)
{
    return qMin(int(workMode) - 1, 1);
}

// With no button checked the index is -1, which turns back into mode 0; the indexes 0 and 1 give
// the modes 1 and 2.
quint8 workModeOfRadioIndex(int index)
{
    return quint8(index + 1);
}

SettingsDialog::SettingsDialog(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Настройки программы"));

    auto *group = new QGroupBox(QStringLiteral("Режим работы"), this);
    group->setObjectName(QStringLiteral("workModeGroup"));
    auto *groupLayout = new QHBoxLayout(group);
    m_workModeButtons = new QButtonGroup(this);
    int id = 0;
    for (const auto &[item, name] : {std::pair(QStringLiteral("Прямой"), QStringLiteral("directModeRadio")),
                                     std::pair(QStringLiteral("Сетевой"), QStringLiteral("networkModeRadio"))}) {
        auto *radio = new QRadioButton(item, group);
        radio->setObjectName(name);
        // The ids 0 and 1 are set explicitly because the radio helpers count on them; left to
        // itself, QButtonGroup hands out negative ids.
        m_workModeButtons->addButton(radio, id++);
        groupLayout->addWidget(radio);
    }
    groupLayout->addStretch();

    auto *serverLabel = new QLabel(QStringLiteral("Название сервера (сервер:<путь на сервере >):"), this);
    serverLabel->setObjectName(QStringLiteral("serverLabel"));
    m_serverEdit = new QLineEdit(this);
    m_serverEdit->setObjectName(QStringLiteral("serverEdit"));
    serverLabel->setBuddy(m_serverEdit);
    m_createDatabaseButton = new QPushButton(QStringLiteral("Создать базу на сервере"), this);
    m_createDatabaseButton->setObjectName(QStringLiteral("createDatabaseButton"));
    // Push buttons in a dialog are auto-default, so Enter with the focus here would start the
    // creation; with this off, Enter goes to the OK button.
    m_createDatabaseButton->setAutoDefault(false);
    connect(m_createDatabaseButton, &QPushButton::clicked, this, &SettingsDialog::createDatabase);
    auto *serverRow = new QHBoxLayout;
    serverRow->addStretch();
    serverRow->addWidget(m_createDatabaseButton);

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("userEdit"));
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *credentials = new QFormLayout;
    credentials->addRow(QStringLiteral("Пользователь:"), m_userEdit);
    credentials->addRow(QStringLiteral("Пароль:"), m_passwordEdit);

    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    m_cancelButton = new QPushButton(QStringLiteral("Аннулируй"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(serverLabel);
    layout->addWidget(m_serverEdit);
    layout->addLayout(serverRow);
    layout->addLayout(credentials);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    setMinimumWidth(313);
}

void SettingsDialog::setSettings(const ProgramSettings &s)
{
    const int index = radioIndexOfWorkMode(s.workMode);
    m_workModeButtons->setExclusive(false);  // lets "no item" be shown
    for (QAbstractButton *b : m_workModeButtons->buttons())
        b->setChecked(m_workModeButtons->id(b) == index);
    m_workModeButtons->setExclusive(true);
    m_serverEdit->setText(s.serverName);
    // setText leaves the cursor at the end; moving it back shows the beginning of a server text
    // longer than the field.
    m_serverEdit->setCursorPosition(0);
    m_userEdit->setText(s.userName);
    m_passwordEdit->setText(s.password);
}

// Takes a copy and overwrites only the four edited fields, so the rest come back as they were
// passed in. The password is kept exactly as typed, since a space may belong to it, while the user
// name loses its outer spaces.
ProgramSettings SettingsDialog::settings(ProgramSettings s) const
{
    s.workMode = workModeOfRadioIndex(m_workModeButtons->checkedId());
    s.serverName = m_serverEdit->text();
    s.userName = m_userEdit->text().trimmed();
    s.password = m_passwordEdit->text();
    return s;
}

void SettingsDialog::createDatabase()
{
    const QString connection = m_serverEdit->text().trimmed();
    if (connection.isEmpty()) {
        MessageService::instance().showMessage(QStringLiteral("Введите название сервера и путь к базе на нём"));
        return;
    }
    // The module lives for this call only and gets the login from the fields, not from stored
    // settings.
    DataModule dm;
    dm.setCredentials(m_userEdit->text().trimmed(), m_passwordEdit->text());
    QString text;
    try {
        const bool created = dm.connectOrCreate(connection);
        int refused = 0;
        // The upgrade runs for a new database and an existing one alike. A step not done is
        // counted and doesn't turn the result into a failure: with three steps and one not done,
        // refused is 1 and the message gains a line.
        for (const UpgradeStep &step : upgradeSchema(dm))
            refused += step.done ? 0 : 1;
        dm.database.close();
        text = created ? QStringLiteral("База %1 создана").arg(connection)
                       : QStringLiteral("База %1 уже существует, её данные не изменены").arg(connection);
        if (refused > 0)
            text += QStringLiteral(";\nсервер отказал в %1 изменениях структуры базы").arg(refused);
    } catch (const Error &e) {
        text = QStringLiteral("Не удалось создать базу %1:\n%2").arg(connection, e.text());
    }
    MessageService::instance().showMessage(text);
}

// On cancel s stays untouched and the result is false; after OK only s in memory has changed, and
// storing it is up to the caller.
bool editProgramSettings(ProgramSettings &s, QWidget *parent)
{
    SettingsDialog dialog(parent);
    dialog.setSettings(s);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    s = dialog.settings(s);
    return true;
}
