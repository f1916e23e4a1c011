#include "ui/perioddialog.h"

#include "core/messages.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/recorders.h"
#include "ui/pictures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>

namespace {

const QTime kStartTime(14, 31, 50);

QToolButton *requestButton(QWidget *parent, const QString &name, const QString &picture, const QString &hint, int x)
{
    QToolButton *b = pictureButton(parent, name, picture, 26);
    b->setToolTip(hint);
    b->setGeometry(x, 149, 34, 34);
    return b;
}

} // namespace

PeriodDialog::PeriodDialog(int recorder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("periodDialog"));
    setWindowTitle(QStringLiteral("Обзор регистрации"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(302, 190);

    auto *recorderLabel = new QLabel(QStringLiteral("Регистратор"), this);
    recorderLabel->setGeometry(16, 6, 200, 18);
    recorderBox = new QComboBox(this);
    recorderBox->setObjectName(QStringLiteral("recorderBox"));
    recorderBox->setGeometry(8, 24, 281, 24);
    recorderBox->setMaxVisibleItems(8);
    for (const RecorderRow &r : listRecordersByName(dataModule()))
        recorderBox->addItem(r.name + QStringLiteral("   ") + QString::number(r.number), r.number);
    recorderBox->setCurrentIndex(recorder > 0 ? recorderBox->findData(recorder) : -1);
    // A long name would hide the number: the list drops down as wide as its lines.
    recorderBox->view()->setMinimumWidth(recorderBox->view()->sizeHintForColumn(0) + 24);

    auto *group = new QGroupBox(QStringLiteral("Диапазон дат анализа"), this);
    group->setGeometry(8, 50, 281, 96);
    const QDate today = wallTimeNow().date();
    const auto addRow = [group, today](int y, const QString &label, QDateEdit *&date, QTimeEdit *&time) {
        auto *l = new QLabel(label, group);
        l->setGeometry(8, y, 52, 24);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        date = new QDateEdit(today, group);
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        date->setGeometry(67, y, 121, 24);
        time = new QTimeEdit(kStartTime, group);
        time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        time->setGeometry(195, y, 76, 24);
    };
    addRow(24, QStringLiteral("От"), fromDateEdit, fromTimeEdit);
    addRow(60, QStringLiteral("До"), toDateEdit, toTimeEdit);
    fromDateEdit->setObjectName(QStringLiteral("fromDateEdit"));
    fromTimeEdit->setObjectName(QStringLiteral("fromTimeEdit"));
    toDateEdit->setObjectName(QStringLiteral("toDateEdit"));
    toTimeEdit->setObjectName(QStringLiteral("toTimeEdit"));

    chartButton = requestButton(this, QStringLiteral("chartButton"), QStringLiteral("chart"), QStringLiteral("Рисунок"), 12);
    printButton = requestButton(this, QStringLiteral("printButton"), QStringLiteral("print"), QStringLiteral("Печать"), 52);
    closeButton = pictureButton(this, QStringLiteral("closeButton"), QStringLiteral("cancel"), 30);
    closeButton->setGeometry(253, 147, 40, 40);
    closeButton->setToolTip(QStringLiteral("Закрой"));
    connect(chartButton, &QToolButton::clicked, this, [this] {
        if (checkRequest())
            emit chartRequested(selectedRecorder(), periodStart(), periodEnd());
    });
    connect(printButton, &QToolButton::clicked, this, [this] {
        if (checkRequest())
            emit printRequested(selectedRecorder(), periodStart(), periodEnd());
    });
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
}

int PeriodDialog::selectedRecorder() const
{
    return recorderBox->currentIndex() < 0 ? 0 : recorderBox->currentData().toInt();
}

QDateTime PeriodDialog::periodStart() const
{
    return wallTime(fromDateEdit->date(), fromTimeEdit->time());
}

QDateTime PeriodDialog::periodEnd() const
{
    return wallTime(toDateEdit->date(), toTimeEdit->time());
}

bool PeriodDialog::checkRequest()
{
    if (selectedRecorder() <= 0) {
        MessageService::instance().showMessage(QStringLiteral("Выберите регистратор"));
        return false;
    }
    if (periodStart() > periodEnd()) {
        MessageService::instance().showMessage(QStringLiteral("Выберите нужный диапазон дат"));
        return false;
    }
    return true;
}
