#include "ui/recorderlist.h"

#include "core/messages.h"
#include "db/recorders.h"
#include "db/tfdm.h"
#include "recorder/headerblock.h"
#include "ui/pictures.h"
#include "ui/querymodel.h"
#include "ui/recorderdialog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

Tflistarejestratorow::Tflistarejestratorow(QWidget *parent)
    : QWidget(parent), qRejestratory(fdm().IBDatabase1, fdm().TransBrowse)
{
    setObjectName(QStringLiteral("flistarejestratorow"));
    setWindowTitle(QStringLiteral("Список регистраторов"));
    qRejestratory.setSql(QStringLiteral("select * from rejestratory"));
    m_model = new QueryModel({{QStringLiteral("NR_REJ"), QStringLiteral("Номер регистратора"), 115},
                              {QStringLiteral("NAZWA"), QStringLiteral("Название регистратора"), 349},
                              {QStringLiteral("REJESTRACJA"), QStringLiteral("Номер регистрационный")},
                              {QStringLiteral("NR_NACZEPY"), QStringLiteral("Номер прицепа"), 221},
                              {QStringLiteral("TYP_REJ"), QStringLiteral("Тип регистратора"), 223}},
                             this);

    RxDBGrid1 = new QTableView(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setShowGrid(true);
    RxDBGrid1->verticalHeader()->hide();
    RxDBGrid1->verticalHeader()->setDefaultSectionSize(24);
    RxDBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    RxDBGrid1->horizontalHeader()->setHighlightSections(false);
    RxDBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_model->attach(RxDBGrid1);

    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    SpeedButton4->setIcon(pictureIcon(QStringLiteral("cancel"), {26, 26}));
    SpeedButton4->setIconSize({26, 26});
    SpeedButton4->setFixedSize(42, 36);
    SpeedButton4->setCursor(Qt::PointingHandCursor);
    connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        // In the multi-document area the child window closes, and with it the list.
        if (auto *child = qobject_cast<QMdiSubWindow *>(parentWidget()))
            child->close();
        else
            close();
    });

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->addWidget(SpeedButton4);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(RxDBGrid1);
    layout->addLayout(bottom);
}

void Tflistarejestratorow::Reload()
{
    m_model->load(qRejestratory);
    if (m_model->rowCount() > 0)
        RxDBGrid1->selectRow(0);
}

int Tflistarejestratorow::SelectedNumber() const
{
    const QModelIndexList rows = RxDBGrid1->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->text(rows.first().row(), QStringLiteral("NR_REJ")).toInt();
}

void Tflistarejestratorow::EditSelectedRecorder()
{
    const int number = SelectedNumber();
    if (number <= 0)
        return;
    EditRecorder(number, 0, HeaderBlock());
    Reload();
}

void Tflistarejestratorow::DeleteRecorder()
{
    const int number = SelectedNumber();
    if (number <= 0)
        return;
    if (!MessageService::instance().ask(QStringLiteral("Удаление\n\nХочешь удалить регистратор?")))
        return;
    ::DeleteRecorder(fdm(), number);  // a refused delete is rolled back silently
    Reload();
}

void Tflistarejestratorow::closeEvent(QCloseEvent *event)
{
    emit closing();
    event->accept();
}
