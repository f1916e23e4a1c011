/*
 * Lists the events of the database journal with the details of the selected one, and compares
 * stored samples and deliveries with the originals of the recorders' memory. The recorder box and
 * the period fields are the one filter for both: showEvents() and verify() read them through the
 * same three accessors. The entries read stay in m_entries, where the index equals the table row,
 * so selecting a row is enough to find its details. The constructor reads no data; reload() or
 * setFilter() brings the first rows.
 */
#include "ui/journalwindow.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/recorders.h"
#include "import/verify.h"
#include "ui/errorhandler.h"
#include "ui/pictures.h"
#include "ui/windowplacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QToolButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by the period fields and the tables, so a time can be compared with the filter as it is
// written.
const QString kTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// Makes a read-only table where one whole row is selected at a time; showDetails() counts on that
// single row.
QTableWidget *makeTable(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *table = new QTableWidget(0, int(headings.size()), parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headings);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(22);
    table->horizontalHeader()->setHighlightSections(false);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The fills size the columns to their contents, and the last column then takes the width left
    // over.
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The row must exist, so callers set the row count first. The table owns the new items and deletes
// those they replace.
void setRow(QTableWidget *table, int row, const QStringList &texts)
{
    for (int c = 0; c < texts.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(texts[c]));
}

QDateTimeEdit *makeTimeEdit(QWidget *parent, const QString &name, const QDateTime &value)
{
    auto *edit = new QDateTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(kTimeFormat);
    edit->setCalendarPopup(true);
    // Takes over the date and the clock digits into a local-time value for the field;
    // periodStart() and periodEnd() make the way back through wallTime().
    edit->setDateTime(QDateTime(value.date(), value.time()));
    return edit;
}

QString findingText(VerifyFinding::Status status)
{
    // Has no default branch, so the compiler can warn when a new status lacks its text; the return
    // below covers a value outside the enumeration.
    switch (status) {
    case VerifyFinding::Status::Differs: return QStringLiteral("отличается от оригинала");
    case VerifyFinding::Status::Missing: return QStringLiteral("нет в базе");
    case VerifyFinding::Status::Unbacked: return QStringLiteral("нет оригинала");
    }
    return QString();
}

} // namespace

JournalWindow::JournalWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("journalWindow"));
    setWindowTitle(QStringLiteral("Журнал событий"));

    m_recorderBox = new QComboBox(this);
    m_recorderBox->setObjectName(QStringLiteral("recorderBox"));
    // Keeps the box wide enough for a number with a name while it is still empty, before reload()
    // fills it.
    m_recorderBox->setMinimumContentsLength(28);
    m_periodCheck = new QCheckBox(QStringLiteral("За период с"), this);
    m_periodCheck->setObjectName(QStringLiteral("periodCheck"));
    const QDate today = wallTimeNow().date();
    // The suggested period runs from the start of the day a month ago to the last second of today;
    // on 31 May it begins on 30 April, as addMonths() stops at the end of a shorter month.
    m_fromEdit = makeTimeEdit(this, QStringLiteral("fromEdit"), wallTime(today.addMonths(-1), QTime(0, 0)));
    m_toEdit = makeTimeEdit(this, QStringLiteral("toEdit"), wallTime(today, QTime(23, 59, 59)));
    // The times count only while the box is ticked, so the fields start disabled like the unticked
    // box.
    m_fromEdit->setEnabled(false);
    m_toEdit->setEnabled(false);

    m_eventTable = makeTable(this, QStringLiteral("eventTable"),
                             {QStringLiteral("Время"), QStringLiteral("Событие"), QStringLiteral("Регистратор"),
                              QStringLiteral("Рабочее место"), QStringLiteral("Пользователь"),
                              QStringLiteral("Версия")});
    m_detailsView = new QPlainTextEdit(this);
    m_detailsView->setObjectName(QStringLiteral("detailsView"));
    m_detailsView->setReadOnly(true);
    m_detailsView->setPlaceholderText(QStringLiteral("Выберите событие, чтобы увидеть подробности"));

    m_verifyButton = new QPushButton(QStringLiteral("Проверить"), this);
    m_verifyButton->setObjectName(QStringLiteral("verifyButton"));
    m_verifyButton->setToolTip(
        QStringLiteral("Сравнить измерения и рейсы регистратора за период с оригиналами его памяти"));
    m_verifyProgress = new QProgressBar(this);
    m_verifyProgress->setObjectName(QStringLiteral("verifyProgress"));
    // A range of 0 to 1 at value 0 shows an empty, resting bar; a range of 0 to 0 would show the
    // moving busy bar that verify() uses.
    m_verifyProgress->setRange(0, 1);
    m_verifyProgress->setValue(0);
    m_verifySummary = new QLabel(this);
    m_verifySummary->setObjectName(QStringLiteral("verifySummary"));
    m_verifySummary->setWordWrap(true);
    m_findingTable = makeTable(this, QStringLiteral("findingTable"),
                               {QStringLiteral("Строка"), QStringLiteral("Регистратор"), QStringLiteral("Время"),
                                QStringLiteral("Результат"), QStringLiteral("Рейс"), QStringLiteral("Подробности")});

    m_closeButton = dialogPictureButton(this, QStringLiteral("closeButton"), QStringLiteral("cancel"));
    connect(m_closeButton, &QToolButton::clicked, this, [this] { closeChildWindow(this); });

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("Регистратор:"), this));
    filter->addWidget(m_recorderBox);
    filter->addSpacing(16);
    filter->addWidget(m_periodCheck);
    filter->addWidget(m_fromEdit);
    filter->addWidget(new QLabel(QStringLiteral("по"), this));
    filter->addWidget(m_toEdit);
    filter->addStretch();

    auto *events = new QSplitter(Qt::Horizontal, this);
    events->addWidget(m_eventTable);
    events->addWidget(m_detailsView);
    // Extra width is shared 3 to 2 between the table and the details; the vertical splitter below
    // does the same with the height.
    events->setStretchFactor(0, 3);
    events->setStretchFactor(1, 2);

    auto *check = new QWidget(this);
    auto *checkLayout = new QVBoxLayout(check);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    auto *checkBar = new QHBoxLayout;
    checkBar->addWidget(m_verifyButton);
    checkBar->addWidget(m_verifyProgress, 1);
    checkLayout->addLayout(checkBar);
    checkLayout->addWidget(m_verifySummary);
    checkLayout->addWidget(m_findingTable, 1);

    auto *parts = new QSplitter(Qt::Vertical, this);
    parts->addWidget(events);
    parts->addWidget(check);
    parts->setStretchFactor(0, 3);
    parts->setStretchFactor(1, 2);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_closeButton);
    bottom->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 6);
    layout->addLayout(filter);
    layout->addWidget(parts, 1);
    layout->addLayout(bottom);

    // One slot serves the four filter controls. It is connected after their first values are set,
    // so building the window does not read the journal.
    const auto refilter = commandSlot([this] { showEvents(); });
    connect(m_recorderBox, &QComboBox::currentIndexChanged, this, refilter);
    // The fields are switched before the journal is read, so they already match the tick if the
    // read fails.
    connect(m_periodCheck, &QCheckBox::toggled, this, [this, refilter](bool on) {
        m_fromEdit->setEnabled(on);
        m_toEdit->setEnabled(on);
        refilter();
    });
    connect(m_fromEdit, &QDateTimeEdit::dateTimeChanged, this, refilter);
    connect(m_toEdit, &QDateTimeEdit::dateTimeChanged, this, refilter);
    connect(m_eventTable, &QTableWidget::itemSelectionChanged, this, [this] { showDetails(); });
    connect(m_verifyButton, &QPushButton::clicked, this, commandSlot([this] { verify(); }));
}

// Also used for the heading of the details, so the table and the details name an event alike.
QString JournalWindow::eventCaption(const QString &kind)
{
    // Built at the first call and kept for later ones.
    static const QHash<QString, QString> captions{
        {QLatin1String(eventkind::Import), QStringLiteral("Импорт")},
        {QLatin1String(eventkind::RecorderRegistered), QStringLiteral("Регистратор зарегистрирован")},
        {QLatin1String(eventkind::RecorderChanged), QStringLiteral("Регистратор изменён")},
        {QLatin1String(eventkind::RecorderDeleted), QStringLiteral("Регистратор удалён")},
        {QLatin1String(eventkind::ConfigurationWritten), QStringLiteral("Конфигурация записана в регистратор")},
        {QLatin1String(eventkind::PrintoutHeaderChanged), QStringLiteral("Заголовок распечатки изменён")},
        {QLatin1String(eventkind::SchemaUpgraded), QStringLiteral("Схема базы обновлена")},
    };
    // A kind without a caption is shown by its stored name rather than as an empty cell.
    return captions.value(kind, kind);
}

void JournalWindow::reload()
{
    // Taken before the box is cleared, so that the choice can be restored after the new list is
    // in.
    const int recorder = selectedRecorder();
    {
        // Clearing and filling the box would each report a changed index and read the journal
        // again; blocked, they leave the one read at the end.
        const QSignalBlocker blocker(m_recorderBox);
        m_recorderBox->clear();
        // The number 0 stands for all recorders and is also what selectedRecorder() gives for an
        // empty box.
        m_recorderBox->addItem(QStringLiteral("Все регистраторы"), 0);
        for (const RecorderRow &r : listRecordersByName(dataModule()))
            m_recorderBox->addItem(QStringLiteral("%1 — %2").arg(r.number).arg(r.name), r.number);
        // A recorder that is gone from the list gives -1, which max() turns into 0, the row for
        // all recorders.
        m_recorderBox->setCurrentIndex(std::max(0, m_recorderBox->findData(recorder)));
    }
    showEvents();
}

// Sets the whole filter from outside and reads the journal once, where the controls' own signals
// would read it after each step with a half-changed filter.
void JournalWindow::setFilter(int recorder, const QDateTime &from, const QDateTime &to)
{
    const QSignalBlocker recorderBlocker(m_recorderBox);
    const QSignalBlocker checkBlocker(m_periodCheck);
    const QSignalBlocker fromBlocker(m_fromEdit);
    const QSignalBlocker toBlocker(m_toEdit);
    const int index = m_recorderBox->findData(recorder);
    // Without an entry of its own, such a recorder would fall back to row 0 and the window would
    // show the events of all. A number of 0 or less does mean all.
    if (index < 0 && recorder > 0)
        m_recorderBox->addItem(QString::number(recorder), recorder);  // known by its rows only
    m_recorderBox->setCurrentIndex(std::max(0, m_recorderBox->findData(recorder)));
    // Both ends are needed: with one of them invalid the period is switched off and the fields
    // keep their former times.
    const bool period = from.isValid() && to.isValid();
    m_periodCheck->setChecked(period);
    // The blocked toggled signal would have done this, so the fields are switched by hand.
    m_fromEdit->setEnabled(period);
    m_toEdit->setEnabled(period);
    if (period) {
        // The same change to a local-time value as in makeTimeEdit(), so the field shows the
        // digits it was given.
        m_fromEdit->setDateTime(QDateTime(from.date(), from.time()));
        m_toEdit->setDateTime(QDateTime(to.date(), to.time()));
    }
    showEvents();
}

int JournalWindow::selectedRecorder() const
{
    // An empty box has no data, and the conversion then gives 0.
    return m_recorderBox->currentData().toInt();
}

// Gives an invalid time while the period box is unticked, and so does periodEnd(): both ends are
// set or neither is.
QDateTime JournalWindow::periodStart() const
{
    if (!m_periodCheck->isChecked())
        return {};
    const QDateTime t = m_fromEdit->dateTime();
    // Made anew from the digits in the field, so the reading functions get the time in the form
    // wallTime() gives and not in the field's local time.
    return wallTime(t.date(), t.time());
}

QDateTime JournalWindow::periodEnd() const
{
    if (!m_periodCheck->isChecked())
        return {};
    const QDateTime t = m_toEdit->dateTime();
    return wallTime(t.date(), t.time());
}

void JournalWindow::showEvents()
{
    // Read before the table is touched: if the read throws, the old rows and their entries stay
    // together, and selection signals sent during the refill already meet the new list.
    m_entries = readJournal(dataModule(), selectedRecorder(), periodStart(), periodEnd());
    // Drops the old selection with the items, so selecting row 0 below counts as a change even if
    // row 0 was selected before.
    m_eventTable->clearContents();
    m_eventTable->setRowCount(int(m_entries.size()));
    for (int row = 0; row < m_entries.size(); ++row) {
        const JournalEntry &e = m_entries[row];
        setRow(m_eventTable, row,
               {e.time.toString(kTimeFormat), eventCaption(e.event.kind),
                e.event.recorder > 0 ? QString::number(e.event.recorder) : QString(), e.host, e.user, e.version});
    }
    m_eventTable->resizeColumnsToContents();
    // Needed for an empty list, where no row is selected to replace the old details.
    m_detailsView->clear();
    if (!m_entries.isEmpty())
        m_eventTable->selectRow(0);
}

void JournalWindow::showDetails()
{
    // Holds one item for each filled cell of the selected row; they share the row, so the first is
    // enough.
    const QList<QTableWidgetItem *> selected = m_eventTable->selectedItems();
    // Guards the index into m_entries, as the signal also comes with nothing selected.
    if (selected.isEmpty() || selected.first()->row() >= m_entries.size()) {
        m_detailsView->clear();
        return;
    }
    const JournalEntry &e = m_entries[selected.first()->row()];
    QStringList lines{eventCaption(e.event.kind),
                      QStringLiteral("Время: ") + e.time.toString(kTimeFormat),
                      QStringLiteral("Рабочее место: ") + e.host,
                      QStringLiteral("Пользователь: ") + e.user,
                      QStringLiteral("Версия программы: ") + e.version};
    if (e.event.recorder > 0)
        lines << QStringLiteral("Регистратор: %1").arg(e.event.recorder);
    // Shown for an event that has a stored memory image; without a checksum the line is left out.
    if (!e.imageSha256.isEmpty())
        lines << QStringLiteral("Оригинал памяти: №%1, SHA-256 %2").arg(e.event.imageId).arg(e.imageSha256);
    // The empty string makes a blank line between the fixed lines and the event's own text.
    lines << QString() << e.event.details;
    m_detailsView->setPlainText(lines.join(QLatin1Char('\n')));
}

void JournalWindow::verify()
{
    // The progress step below runs the event loop within this call, so the button is disabled to
    // keep a second check from starting inside the first.
    m_verifyButton->setEnabled(false);
    m_findingTable->setRowCount(0);
    m_verifySummary->setText(QStringLiteral("Проверка..."));
    // Shows the busy bar until the first progress report brings a total.
    m_verifyProgress->setRange(0, 0);
    // Runs on a normal return and on an exception alike, so a failed check leaves the button
    // usable.
    const auto enable = qScopeGuard([this] {
        m_verifyButton->setEnabled(true);
        // The maximum is still 0 if no report came or the total was 0, and the bar would keep
        // moving. After a check of 120 steps it is 120, and the bar stays full.
        if (m_verifyProgress->maximum() == 0)
            m_verifyProgress->setRange(0, 1);
    });
    const VerifyResult result =
        verifyAgainstOriginals(dataModule(), selectedRecorder(), periodStart(), periodEnd(), [this](int done, int total) {
            // The range is set with each report, which ends the busy state at the first one; 40 of
            // 120 then shows a third.
            m_verifyProgress->setRange(0, total);
            m_verifyProgress->setValue(done);
            // Lets the bar repaint during the check. Mouse and keyboard input waits until later,
            // so the user cannot change the filter while rows are being compared.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    showFindings(result);
}

// Fills the table with the rows that were not confirmed; the confirmed ones appear as a count in
// the summary.
void JournalWindow::showFindings(const VerifyResult &result)
{
    // Makes the rows that setRow() needs; the table was emptied when the check began.
    m_findingTable->setRowCount(int(result.findings.size()));
    for (int row = 0; row < result.findings.size(); ++row) {
        const VerifyFinding &f = result.findings[row];
        setRow(m_findingTable, row,
               {f.row == VerifyFinding::Row::Sample ? QStringLiteral("измерение") : QStringLiteral("рейс"),
                QString::number(f.recorder), f.time.toString(kTimeFormat), findingText(f.status),
                f.delivery > 0 ? QString::number(f.delivery) : QString(), f.detail});
    }
    m_findingTable->resizeColumnsToContents();
    // Three outcomes: everything confirmed, nothing there to compare (no findings and a count of
    // 0), or both counts, such as 118 confirmed and 2 not.
    if (result.allConfirmed())
        m_verifySummary->setText(
            result.confirmed > 0
                ? QStringLiteral("Все %1 строк подтверждены оригиналами памяти регистраторов.").arg(result.confirmed)
                : QStringLiteral("В выбранном периоде нет ни строк, ни оригиналов."));
    else
        m_verifySummary->setText(QStringLiteral("Подтверждено строк: %1. Не подтверждено: %2.")
                                     .arg(result.confirmed)
                                     .arg(result.findings.size()));
}

void JournalWindow::closeEvent(QCloseEvent *event)
{
    // Sent while the window still exists, so a listener can still use it; closing is then accepted
    // without a question.
    emit closing();
    event->accept();
}
