#include "ui/recorderlist.h"

#include "core/messages.h"
#include "db/recorders.h"
#include "db/datamodule.h"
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

RecorderList::RecorderList(QWidget *parent)
    : QWidget(parent), recorderQuery(dataModule().database, dataModule().browseTransaction)
{
    setObjectName(QStringLiteral("flistarejestratorow"));
    setWindowTitle(QStringLiteral("Список регистраторов"));
    recorderQuery.setSql(QStringLiteral("select * from rejestratory"));
    m_model = new QueryModel({{QStringLiteral("NR_REJ"), QStringLiteral("Номер регистратора"), 115},
                              {QStringLiteral("NAZWA"), QStringLiteral("Название регистратора"), 349},
                              {QStringLiteral("REJESTRACJA"), QStringLiteral("Номер регистрационный")},
                              {QStringLiteral("NR_NACZEPY"), QStringLiteral("Номер прицепа"), 221},
                              {QStringLiteral("TYP_REJ"), QStringLiteral("Тип регистратора"), 223}},
                             this);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("RxDBGrid1"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_model->attach(grid);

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
    layout->addWidget(grid);
    layout->addLayout(bottom);
}

void RecorderList::reload()
{
    m_model->load(recorderQuery);
    if (m_model->rowCount() > 0)
        grid->selectRow(0);
}

int RecorderList::selectedNumber() const
{
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->text(rows.first().row(), QStringLiteral("NR_REJ")).toInt();
}

void RecorderList::editSelectedRecorder()
{
    const int number = selectedNumber();
    if (number <= 0)
        return;
    editRecorder(number, 0, HeaderBlock());
    reload();
}

void RecorderList::deleteSelectedRecorder()
{
    const int number = selectedNumber();
    if (number <= 0)
        return;
    if (!MessageService::instance().ask(QStringLiteral("Удаление\n\nХочешь удалить регистратор?")))
        return;
    ::deleteRecorder(dataModule(), number);  // a refused delete is rolled back silently
    reload();
}

void RecorderList::closeEvent(QCloseEvent *event)
{
    emit closing();
    event->accept();
}
