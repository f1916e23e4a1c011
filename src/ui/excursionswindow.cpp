/*
 * Lists excursions for a chosen recorder, period and door time, and exports or prints the list.
 * The constructor builds the filters, the table and the buttons; nothing is read until the show
 * button runs refresh(), which stores the list with its period and has fillTable() display it.
 * Export and print work from that stored list and period, not from the filter fields. Opening a
 * report or chart is left to the receivers of the window's signals, which get the delivery id of
 * the current row.
 */
#include "ui/excursionswindow.h"

#include "core/messages.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "recorder/excursions.h"
#include "reports/excursionsreport.h"
#include "ui/errorhandler.h"
#include "ui/perioddialog.h"
#include "ui/pictures.h"
#include "ui/reportpreview.h"
#include "ui/savefile.h"
#include "ui/windowplacement.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Counted back from today, whose own day is included: on the 10th the period runs from the 3rd at
// 00:00 to the 10th at 23:59:59, eight calendar days.
constexpr int kPeriodDays = 7;

QToolButton *barButton(QWidget *parent, const QString &name, const QString &picture, const QString &hint)
{
    QToolButton *b = pictureButton(parent, name, picture, 26);
    b->setToolTip(hint);
    b->setFixedSize(40, 40);
    return b;
}

} // namespace

ExcursionsWindow::ExcursionsWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("excursionsWindow"));
    setWindowTitle(QStringLiteral("Отклонения"));
    resize(1100, 640);

    m_recorderBox = makeRecorderBox(this);
    // The -1 is the item's data, which refresh() passes to the query as the recorder.
    m_recorderBox->insertItem(0, QStringLiteral("Все регистраторы"), -1);
    // Needed because inserting an item ahead of the current one does not make it current.
    m_recorderBox->setCurrentIndex(0);
    m_recorderBox->setMinimumWidth(220);

    // Read once, so that both ends of the period are based on the same day even around midnight.
    const QDate today = wallTimeNow().date();
    makeMomentFields(this, wallTime(today.addDays(-kPeriodDays), QTime(0, 0)), m_fromDate, m_fromTime);
    makeMomentFields(this, wallTime(today, QTime(23, 59, 59)), m_toDate, m_toTime);
    m_fromDate->setObjectName(QStringLiteral("fromDateEdit"));
    m_fromTime->setObjectName(QStringLiteral("fromTimeEdit"));
    m_toDate->setObjectName(QStringLiteral("toDateEdit"));
    m_toTime->setObjectName(QStringLiteral("toTimeEdit"));

    m_doorMinutes = new QSpinBox(this);
    m_doorMinutes->setObjectName(QStringLiteral("doorMinutesEdit"));
    m_doorMinutes->setRange(0, 100000);
    m_doorMinutes->setValue(kDefaultExcursionDoorMinutes);
    m_doorMinutes->setSuffix(QStringLiteral(" мин"));

    m_showButton = new QToolButton(this);
    m_showButton->setObjectName(QStringLiteral("showButton"));
    m_showButton->setText(QStringLiteral("Показать"));
    m_showButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_showButton->setMinimumHeight(28);

    auto *filters = new QHBoxLayout;
    filters->setContentsMargins(8, 6, 8, 6);
    filters->setSpacing(6);
    filters->addWidget(new QLabel(QStringLiteral("Регистратор"), this));
    filters->addWidget(m_recorderBox);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("От"), this));
    filters->addWidget(m_fromDate);
    filters->addWidget(m_fromTime);
    filters->addWidget(new QLabel(QStringLiteral("До"), this));
    filters->addWidget(m_toDate);
    filters->addWidget(m_toTime);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("Двери открыты дольше"), this));
    filters->addWidget(m_doorMinutes);
    filters->addWidget(m_showButton);
    filters->addStretch();

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("excursionTable"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(22);
    m_table->setWordWrap(false);
    // The figures' headings stacked in lines ("К1" / "выше" / "мин"), so that the
    // twenty narrow columns fit across the window.
    QStringList headings = excursionHeadings();
    // The first three headings stay on one line. In the others the first space becomes a line
    // break, and so does each comma with its space: "К1 выше, мин" turns into three lines. After a
    // leading "Д " the search starts at position 2, which keeps that letter together with the word
    // after it. Each of these headings needs a space at or after the search start, because the
    // position found is written to directly.
    for (qsizetype c = 3; c < headings.size(); ++c) {
        QString &h = headings[c];
        h[h.indexOf(u' ', h.startsWith(QStringLiteral("Д ")) ? 2 : 0)] = u'\n';
        h.replace(QStringLiteral(", "), QStringLiteral("\n"));
    }
    m_table->setColumnCount(int(headings.size()));
    m_table->setHorizontalHeaderLabels(headings);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);

    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("totalsLabel"));

    m_chartButton = barButton(this, QStringLiteral("chartButton"), QStringLiteral("chart"), QStringLiteral("Рисунок"));
    m_exportButton = barButton(this, QStringLiteral("exportButton"), QStringLiteral("export"), QStringLiteral("Экспорт"));
    m_printButton = barButton(this, QStringLiteral("printButton"), QStringLiteral("print"), QStringLiteral("Печать"));
    m_closeButton = barButton(this, QStringLiteral("closeButton"), QStringLiteral("cancel"), QStringLiteral("Закрой"));

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addWidget(m_closeButton);
    bottom->addSpacing(12);
    bottom->addWidget(m_totals, 1);
    bottom->addWidget(m_chartButton);
    bottom->addWidget(m_exportButton);
    bottom->addWidget(m_printButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);

    connect(m_showButton, &QToolButton::clicked, this, commandSlot([this] { refresh(); }));
    // Without a selected delivery a double click does nothing, while the chart button below
    // answers with a message.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] {
        if (const int id = selectedDelivery(); id > 0)
            emit reportRequested(id);
    });
    connect(m_chartButton, &QToolButton::clicked, this, [this] {
        if (const int id = selectedDelivery(); id > 0)
            emit chartRequested(id);
        else
            MessageService::instance().showMessage(QStringLiteral("Выберите рейс"));
    });
    connect(m_exportButton, &QToolButton::clicked, this, commandSlot([this] { exportTable(); }));
    connect(m_printButton, &QToolButton::clicked, this, commandSlot([this] { printTable(); }));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeChildWindow(this); });
    // Nothing has been read yet, so this leaves the table without rows and the totals empty.
    fillTable();
}

QDateTime ExcursionsWindow::periodStart() const
{
    return wallTime(m_fromDate->date(), m_fromTime->time());
}

QDateTime ExcursionsWindow::periodEnd() const
{
    return wallTime(m_toDate->date(), m_toTime->time());
}

// Replaces the list only after the query has succeeded: if it throws, the old rows and their
// period stay together, and the command slot shows the error.
void ExcursionsWindow::refresh()
{
    // Equal ends pass, a period of a single moment.
    if (periodStart() > periodEnd()) {
        MessageService::instance().showMessage(QStringLiteral("Выберите нужный диапазон дат"));
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard also restores the cursor when the query throws, before the error message appears.
    const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    m_list = readExcursions(dataModule(), m_recorderBox->currentData().toInt(), periodStart(), periodEnd(),
                            m_doorMinutes->value(), wallTimeNow());
    // Kept apart from the fields, which the user may change without pressing the show button; the
    // file name and the printout must name the period of the rows on view.
    m_shownFrom = periodStart();
    m_shownTo = periodEnd();
    fillTable();
}

// Table row r always shows m_list.rows[r]. selectedDelivery() depends on this, so sorting the
// table alone would make it return the wrong delivery.
void ExcursionsWindow::fillTable()
{
    // Removes the cells but keeps the headings set in the constructor.
    m_table->clearContents();
    m_table->setRowCount(int(m_list.rows.size()));
    for (int r = 0; r < m_list.rows.size(); ++r) {
        const QStringList texts = excursionRowTexts(m_list.rows[r]);
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            // The same boundary as for the headings: columns from the fourth on hold figures and
            // are aligned right.
            if (c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0)
                item->setData(Qt::UserRole, m_list.rows[r].delivery.id);
            m_table->setItem(r, c, item);
        }
    }
    m_table->resizeColumnsToContents();
    // With a row selected at once, the chart button works without a click in the table.
    if (!m_list.rows.isEmpty())
        m_table->selectRow(0);
    // The shown period is valid only after a refresh. A refresh that finds nothing therefore still
    // gets its totals text, unlike a window just opened.
    m_totals->setText(m_shownFrom.isValid() ? excursionTotalsText(m_list) : QString());
}

// Returns 0 when no row is current; the callers take only ids above 0 as a delivery.
int ExcursionsWindow::selectedDelivery() const
{
    const int row = m_table->currentRow();
    return row >= 0 && row < m_list.rows.size() ? m_list.rows[row].delivery.id : 0;
}

void ExcursionsWindow::exportTo(const QString &path)
{
    exportExcursionsText(m_list, path);
}

void ExcursionsWindow::exportTable()
{
    const QString path = askSavePath(this, QStringLiteral("Экспорт"), SavedKind::Text,
                                     QStringLiteral("Отклонения ") + m_shownFrom.date().toString(Qt::ISODate) +
                                         QStringLiteral(" – ") + m_shownTo.date().toString(Qt::ISODate));
    // An empty path ends the command with neither a file nor a message.
    if (path.isEmpty())
        return;
    exportTo(path);
    // Reached only when the export did not throw; otherwise the command slot shows the error in
    // place of this message.
    MessageService::instance().showMessage(QStringLiteral("Экспорт закончен"));
}

void ExcursionsWindow::printTable()
{
    // The report and the preview live on the stack: exec() returns only when the preview is
    // closed, so both last as long as they are needed.
    ExcursionsReport report(m_list, m_shownFrom, m_shownTo);
    ReportPreview preview(report.layout(), {}, report.title(), this);
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
}

void ExcursionsWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event, so directly connected slots run while the
    // window is still open.
    emit closing();
    QWidget::closeEvent(event);
}
