#include "ui/recorderlist.h"

#include "core/messages.h"
#include "db/recorders.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "ui/pictures.h"
#include "ui/recorderdialog.h"
#include "ui/recordertablemodel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

RecorderList::RecorderList(QWidget *parent) : QWidget(parent), m_model(new RecorderTableModel(this))
{
    setObjectName(QStringLiteral("recorderList"));
    setWindowTitle(QStringLiteral("Список регистраторов"));

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("grid"));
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

    closeButton = dialogPictureButton(this, QStringLiteral("closeButton"), QStringLiteral("cancel"));
    connect(closeButton, &QToolButton::clicked, this, [this] {
        // In the multi-document area the child window closes, and with it the list.
        if (auto *child = qobject_cast<QMdiSubWindow *>(parentWidget()))
            child->close();
        else
            close();
    });

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->addWidget(closeButton);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid);
    layout->addLayout(bottom);
}

void RecorderList::reload()
{
    m_model->setRecorders(listRecorders(dataModule()));
    if (m_model->rowCount() > 0)
        grid->selectRow(0);
}

int RecorderList::selectedNumber() const
{
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->number(rows.first().row());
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
