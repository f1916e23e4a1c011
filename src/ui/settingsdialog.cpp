#include "ui/settingsdialog.h"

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
    setObjectName(QStringLiteral("fkonfigprogramu"));
    setWindowTitle(QStringLiteral("Настройки программы"));

    auto *group = new QGroupBox(QStringLiteral("Режим работы"), this);
    group->setObjectName(QStringLiteral("RadioGroup1"));
    auto *groupLayout = new QHBoxLayout(group);
    RadioGroup1 = new QButtonGroup(this);
    int id = 0;
    for (const QString &item : {QStringLiteral("Прямой"), QStringLiteral("Сетевой")}) {
        auto *radio = new QRadioButton(item, group);
        RadioGroup1->addButton(radio, id++);
        groupLayout->addWidget(radio);
    }
    groupLayout->addStretch();

    auto *label3 = new QLabel(QStringLiteral("Название сервера (сервер:<путь на сервере >):"), this);
    label3->setObjectName(QStringLiteral("Label3"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    label3->setBuddy(Edit1);

    editUser = new QLineEdit(this);
    editUser->setObjectName(QStringLiteral("editUser"));
    editPassword = new QLineEdit(this);
    editPassword->setObjectName(QStringLiteral("editPassword"));
    editPassword->setEchoMode(QLineEdit::Password);
    auto *credentials = new QFormLayout;
    credentials->addRow(QStringLiteral("Пользователь:"), editUser);
    credentials->addRow(QStringLiteral("Пароль:"), editPassword);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Аннулируй"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(label3);
    layout->addWidget(Edit1);
    layout->addLayout(credentials);
    layout->addSpacing(4);
    layout->addLayout(buttons);
    setMinimumWidth(313);
}

void SettingsDialog::setSettings(const ProgramSettings &s)
{
    const int index = radioIndexOfWorkMode(s.workMode);
    RadioGroup1->setExclusive(false);  // lets "no item" be shown
    for (QAbstractButton *b : RadioGroup1->buttons())
        b->setChecked(RadioGroup1->id(b) == index);
    RadioGroup1->setExclusive(true);
    Edit1->setText(s.serverName);
    Edit1->setCursorPosition(0);
    editUser->setText(s.userName);
    editPassword->setText(s.password);
}

ProgramSettings SettingsDialog::settings(ProgramSettings s) const
{
    s.workMode = workModeOfRadioIndex(RadioGroup1->checkedId());
    s.serverName = Edit1->text();
    s.userName = editUser->text().trimmed();
    s.password = editPassword->text();
    return s;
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
