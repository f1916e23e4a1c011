/*
 * Shows the registrations in a single-selection grid and edits or deletes the selected one.
 * reload() moves the rows from the data source into the table model, and the model turns the
 * selected row back into a recorder number, which is what the dialog and the source are given. The
 * grid is empty until reload() is first called. Editing and deleting both end in a reload, so the
 * selection goes back to the first row afterwards.
 */
#include "ui/recorderlist.h"

#include "core/messages.h"
#include "recorder/headerblock.h"
#include "ui/datasource.h"
#include "ui/pictures.h"
#include "ui/recorderdialog.h"
#include "ui/recordertablemodel.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

RecorderList::RecorderList(DataSource &source, QWidget *parent)
    : QWidget(parent), m_source(source), m_model(new RecorderTableModel(this))
{
    setObjectName(QStringLiteral("recorderList"));
    setWindowTitle(QStringLiteral("Список регистраторов"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setShowGrid(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(24);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The grid gets its selection model from this call; selectedNumber() and reload() need it.
    m_model->attach(m_grid);

    m_closeButton = dialogPictureButton(this, QStringLiteral("closeButton"), QStringLiteral("cancel"));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeChildWindow(this); });

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->addWidget(m_closeButton);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid);
    layout->addLayout(bottom);
}

void RecorderList::reload()
{
    // The model reset drops the old selection, so a row has to be selected again below.
    m_model->setRecorders(m_source.recorders());
    if (m_model->rowCount() > 0)
        m_grid->selectRow(0);
}

int RecorderList::selectedNumber() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return rows.isEmpty() ? 0 : m_model->number(rows.first().row());
}

void RecorderList::editSelectedRecorder()
{
    const int number = selectedNumber();
    if (number <= 0)
        return;
    // A number above 0 alone decides what the dialog shows, so the preset and the header stay
    // empty. The list is read again even after a cancel.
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
    m_source.removeRecorder(number);  // a refused delete is rolled back silently
    reload();
}

void RecorderList::closeEvent(QCloseEvent *event)
{
    emit closing();
    event->accept();
}
