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

int radioIndexOfWorkMode(quint8 workMode)
{
    return qMin(int(workMode) - 1, 1);
}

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
    workModeButtons = new QButtonGroup(this);
    int id = 0;
    for (const QString &item : {QStringLiteral("Прямой"), QStringLiteral("Сетевой")}) {
        auto *radio = new QRadioButton(item, group);
        workModeButtons->addButton(radio, id++);
        groupLayout->addWidget(radio);
    }
    groupLayout->addStretch();

    auto *serverLabel = new QLabel(QStringLiteral("Название сервера (сервер:<путь на сервере >):"), this);
    serverLabel->setObjectName(QStringLiteral("serverLabel"));
    serverEdit = new QLineEdit(this);
    serverEdit->setObjectName(QStringLiteral("serverEdit"));
    serverLabel->setBuddy(serverEdit);
    m_createDatabaseButton = new QPushButton(QStringLiteral("Создать базу на сервере"), this);
    m_createDatabaseButton->setObjectName(QStringLiteral("createDatabaseButton"));
    m_createDatabaseButton->setAutoDefault(false);
    connect(m_createDatabaseButton, &QPushButton::clicked, this, &SettingsDialog::createDatabase);
    auto *serverRow = new QHBoxLayout;
    serverRow->addStretch();
    serverRow->addWidget(m_createDatabaseButton);

    userEdit = new QLineEdit(this);
    userEdit->setObjectName(QStringLiteral("userEdit"));
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    auto *credentials = new QFormLayout;
    credentials->addRow(QStringLiteral("Пользователь:"), userEdit);
    credentials->addRow(QStringLiteral("Пароль:"), passwordEdit);

    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("Аннулируй"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(serverLabel);
    layout->addWidget(serverEdit);
    layout->addLayout(serverRow);
    layout->addLayout(credentials);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    setMinimumWidth(313);
}

void SettingsDialog::setSettings(const ProgramSettings &s)
{
    const int index = radioIndexOfWorkMode(s.workMode);
    workModeButtons->setExclusive(false);  // lets "no item" be shown
    for (QAbstractButton *b : workModeButtons->buttons())
        b->setChecked(workModeButtons->id(b) == index);
    workModeButtons->setExclusive(true);
    serverEdit->setText(s.serverName);
    serverEdit->setCursorPosition(0);
    userEdit->setText(s.userName);
    passwordEdit->setText(s.password);
}

ProgramSettings SettingsDialog::settings(ProgramSettings s) const
{
    s.workMode = workModeOfRadioIndex(workModeButtons->checkedId());
    s.serverName = serverEdit->text();
    s.userName = userEdit->text().trimmed();
    s.password = passwordEdit->text();
    return s;
}

void SettingsDialog::createDatabase()
{
    const QString connection = serverEdit->text().trimmed();
    if (connection.isEmpty()) {
        MessageService::instance().showMessage(QStringLiteral("Введите название сервера и путь к базе на нём"));
        return;
    }
    DataModule dm;
    dm.setCredentials(userEdit->text().trimmed(), passwordEdit->text());
    QString text;
    try {
        const bool created = dm.connectOrCreate(connection);
        int refused = 0;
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

bool editProgramSettings(ProgramSettings &s, QWidget *parent)
{
    SettingsDialog dialog(parent);
    dialog.setSettings(s);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    s = dialog.settings(s);
    return true;
}
