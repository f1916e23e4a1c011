/*
 * Displays a paged report while its rows are still being fetched, and prints or exports it once
 * they are in. PageView turns the scroll position into page numbers through pitch() and paints
 * just the pages in view. ReportPreview drives it: a zero-interval timer calls fetchFor() in short
 * slices that lengthen the layout, and pageCountChanged() carries the new length to the page box
 * and the view. Printing, PDF export, page setup and the jump to the last page call fetchAll()
 * before they use the page count. Finding goes through ReportFinder, whose hits come back by
 * signal.
 */
#include "ui/reportpreview.h"

#include "reports/layout.h"
#include "reports/output.h"
#include "ui/errorhandler.h"
#include "ui/reportfinder.h"
#include "ui/savefile.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>
#include <limits>

namespace {

constexpr int kGap = 12;  // pixels around and between the pages
constexpr double kMmPerInch = 25.4;

// Shows the wait cursor while it lives.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

PageView::PageView(const report::Layout &layout, QWidget *parent) : QAbstractScrollArea(parent), m_layout(layout)
{
    setObjectName(QStringLiteral("pageView"));
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Window);
    updateScrollBars();
}

QSizeF PageView::pageSize() const
{
    const QSizeF paper = m_layout.pageSetup().paper;
    // At zoom 1 and 96 dpi a 210 x 297 mm sheet is about 793.7 x 1122.5 pixels.
    const double dotsPerMm = logicalDpiX() / kMmPerInch * m_zoom;
    return {paper.width() * dotsPerMm, paper.height() * dotsPerMm};
}

double PageView::pitch() const
{
    return std::ceil(pageSize().height()) + kGap;
}

void PageView::setZoom(double factor)
{
    m_fit = Fit::None;
    // Read before the zoom changes, as the page number is worked out from the old pitch;
    // showPage() then returns to that page at the new one. The fit is switched off first so that a
    // later resize keeps this factor.
    const int page = currentPage();
    m_zoom = factor;
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void PageView::setFit(Fit fit)
{
    const int page = currentPage();
    m_fit = fit;
    applyFit();
    updateScrollBars();
    showPage(page);
    viewport()->update();
}

void PageView::applyFit()
{
    if (m_fit == Fit::None)
        return;
    const QSizeF paper = m_layout.pageSetup().paper;
    const double dotsPerMm = logicalDpiX() / kMmPerInch;
    // A viewport 818 pixels wide gives (818 - 24) / 793.7, about 1.0.
    const double byWidth = (viewport()->width() - 2 * kGap) / (paper.width() * dotsPerMm);
    const double byHeight = (viewport()->height() - 2 * kGap) / (paper.height() * dotsPerMm);
    // Fitting the whole page takes the smaller factor. The floor matters for a viewport narrower
    // than the two gaps, where the quotient is negative.
    m_zoom = std::max(0.05, m_fit == Fit::Width ? byWidth : std::min(byWidth, byHeight));
}

void PageView::updateScrollBars()
{
    const QSizeF page = pageSize();
    const double total = kGap + m_layout.pageCount() * pitch();
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(total)) - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(20, int(page.height() / 20)));
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(page.width())) + 2 * kGap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(20);
}

void PageView::pagesChanged()
{
    // The pages laid out before stay as they were but for the last one, which may
    // have grown: the view is repainted only when it or a later page can be in view,
    // not for every batch of rows arriving at the end of a long report.
    const int changedFrom = std::max(0, m_pagesLaidOut - 1);
    m_pagesLaidOut = m_layout.pageCount();
    updateScrollBars();
    if (kGap + changedFrom * pitch() <= verticalScrollBar()->value() + viewport()->height())
        viewport()->update();
}

int PageView::currentPage() const
{
    // The page whose area holds a point a little below the view's top edge.
    const double y = verticalScrollBar()->value() + std::min(viewport()->height() / 3.0, pageSize().height() / 3.0);
    // With pitch 1135, a view 800 high and the bar at 1135, y is about 1401.7 and (1401.7 - 6) /
    // 1135 = 1.2 gives page 1. The clamp presumes a layout of at least one page.
    return std::clamp(int((y - kGap / 2.0) / pitch()), 0, m_layout.pageCount() - 1);
}

void PageView::showPage(int page)
{
    page = std::clamp(page, 0, m_layout.pageCount() - 1);
    // Leaves the gap visible above the page: page 2 scrolls to 2270 while its paper starts at
    // 2282. Near the end the bar may stop short, and scrollContentsBy() then reports the page it
    // finds at the top; the check below still announces the page asked for.
    verticalScrollBar()->setValue(int(std::round(page * pitch())));
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

// Marks a hit and scrolls down or up only if its box is not wholly in view, placing it a third of
// the way down. A negative page removes the mark. The box is in millimetres, so it stays valid
// when the zoom changes.
void PageView::showHit(int page, const QRectF &box)
{
    m_hitPage = page;
    m_hitBox = box;
    if (page >= 0) {
        const double dotsPerMm = logicalDpiX() / kMmPerInch * m_zoom;
        const double top = kGap + page * pitch() + box.top() * dotsPerMm;
        const int value = verticalScrollBar()->value();
        if (top < value || top + box.height() * dotsPerMm > value + viewport()->height())
            verticalScrollBar()->setValue(int(top - viewport()->height() / 3.0));
        const double x = box.left() * dotsPerMm;
        const int h = horizontalScrollBar()->value();
        if (x < h || (box.right() * dotsPerMm) > h + viewport()->width())
            horizontalScrollBar()->setValue(int(x - kGap));
    }
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QAbstractScrollArea::wheelEvent(event);
        return;
    }
    // A wheel notch is 120 units: one notch up multiplies the zoom by 1.15, two by about 1.32.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        setZoom(std::clamp(m_zoom * std::pow(1.15, steps), 0.1, 5.0));
        // Only the wheel reports its zoom; setZoom() stays silent, since the zoom box calls it
        // too.
        emit zoomChanged(m_zoom);
    }
    event->accept();
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
    const int page = currentPage();
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The page is noted before the fit alters the pitch. Without a fit the zoom is unchanged and
    // the scroll position is left alone.
    const int page = currentPage();
    applyFit();
    updateScrollBars();
    if (m_fit != Fit::None)
        showPage(page);
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QSizeF size = pageSize();
    const double left = std::max<double>(kGap, (viewport()->width() - size.width()) / 2) - horizontalScrollBar()->value();
    const double scroll = verticalScrollBar()->value();
    // With pitch 1135 and the bar at 2000, (2000 - 12) / 1135 = 1.75 starts at page 1, whose top
    // is at 12 + 1135 - 2000 = -853.
    const int first = std::max(0, int((scroll - kGap) / pitch()));
    m_pagesDrawn = 0;
    for (int page = first; page < m_layout.pageCount(); ++page) {
        const double top = kGap + page * pitch() - scroll;
        if (top > viewport()->height())
            break;
        const QRectF paper(left, top, size.width(), size.height());
        painter.fillRect(paper.translated(3, 3), QColor(60, 60, 60));
        painter.fillRect(paper, Qt::white);
        painter.save();
        painter.setClipRect(paper);
        painter.translate(paper.topLeft());
        painter.scale(m_zoom, m_zoom);
        m_layout.drawPage(painter, page, m_shaped);
        if (page == m_hitPage) {
            // No zoom factor here: the painter is already scaled by it.
            const double dotsPerMm = logicalDpiX() / kMmPerInch;
            const QRectF hit(m_hitBox.left() * dotsPerMm, m_hitBox.top() * dotsPerMm, m_hitBox.width() * dotsPerMm,
                             m_hitBox.height() * dotsPerMm);
            painter.fillRect(hit.adjusted(-1, -1, 1, 1), QColor(255, 200, 0, 110));
        }
        painter.restore();
        ++m_pagesDrawn;
    }
}

// fetchMore adds rows and returns false once there are no more; an empty function means there is
// nothing to fetch. The layout must outlive the dialog, as the finder keeps a reference to it.
ReportPreview::ReportPreview(report::Layout &layout, std::function<bool()> fetchMore, const QString &title,
                             QWidget *parent)
    : QDialog(parent, Qt::Window), m_layout(layout), m_fetchMore(std::move(fetchMore)), m_title(title)
{
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setModal(true);
    resize(1000, 800);

    auto *layoutBox = new QVBoxLayout(this);
    layoutBox->setContentsMargins(0, 0, 0, 0);
    layoutBox->setSpacing(0);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("previewToolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layoutBox->addWidget(bar);
    m_view = new PageView(layout, this);
    layoutBox->addWidget(m_view, 1);

    auto addAction = [&](const char *name, const QString &text, const QKeySequence &key, auto handler) {
        QAction *a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setToolTip(text + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
        }
        connect(a, &QAction::triggered, this, commandSlot([this, handler] { (this->*handler)(); }));
        return a;
    };
    addAction("printAction", QStringLiteral("Печать"), QKeySequence(Qt::CTRL | Qt::Key_P), &ReportPreview::printReport);
    addAction("pdfAction", QStringLiteral("Экспорт в PDF"), QKeySequence(Qt::CTRL | Qt::Key_S), &ReportPreview::exportPdf);
    m_textAction = bar->addAction(QStringLiteral("Экспорт в текст"));
    m_textAction->setObjectName(QStringLiteral("textExportAction"));
    m_textAction->setVisible(false);
    connect(m_textAction, &QAction::triggered, this, commandSlot([this] {
                if (m_exportText)
                    m_exportText();
            }));
    addAction("pageSetupAction", QStringLiteral("Параметры страницы"), {}, &ReportPreview::setUpPage);
    bar->addSeparator();
    addAction("firstPageAction", QStringLiteral("|<"), {}, &ReportPreview::firstPage)->setToolTip(QStringLiteral("Первая страница"));
    addAction("previousPageAction", QStringLiteral("<"), {}, &ReportPreview::previousPage)->setToolTip(QStringLiteral("Предыдущая страница"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setMinimum(1);
    // The value changes when typing ends, so entering 120 does not jump to pages 1 and 12 on the
    // way.
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setMinimumWidth(90);
    bar->addWidget(m_pageBox);
    m_pageCount = new QLabel(bar);
    m_pageCount->setObjectName(QStringLiteral("pageCountLabel"));
    m_pageCount->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageCount);
    addAction("nextPageAction", QStringLiteral(">"), {}, &ReportPreview::nextPage)->setToolTip(QStringLiteral("Следующая страница"));
    addAction("lastPageAction", QStringLiteral(">|"), {}, &ReportPreview::lastPage)->setToolTip(QStringLiteral("Последняя страница"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // Negative values stand for the two fits; zoomChosen() tells them from real factors.
    m_zoomBox->addItem(QStringLiteral("По ширине"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Страница целиком"), -2.0);
    for (int percent : {25, 50, 75, 100, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(1.0));
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("findEdit"));
    m_findEdit->setPlaceholderText(QStringLiteral("Найти"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(220);
    bar->addWidget(m_findEdit);
    addAction("findPreviousAction", QStringLiteral("▲"), QKeySequence(Qt::SHIFT | Qt::Key_F3), &ReportPreview::findPrevious)
        ->setToolTip(QStringLiteral("Найти предыдущее (Shift+F3)"));
    addAction("findNextAction", QStringLiteral("▼"), QKeySequence(Qt::Key_F3), &ReportPreview::findNext)
        ->setToolTip(QStringLiteral("Найти далее (F3)"));
    m_findStatus = new QLabel(bar);
    m_findStatus->setObjectName(QStringLiteral("findStatus"));
    m_findStatus->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_findStatus);
    auto *findShortcut = new QAction(this);
    findShortcut->setShortcut(QKeySequence::Find);
    // This action has no button; adding it to the dialog is what makes its shortcut work.
    this->addAction(findShortcut);
    connect(findShortcut, &QAction::triggered, this, [this] {
        m_findEdit->setFocus();
        m_findEdit->selectAll();
    });
    connect(m_findEdit, &QLineEdit::returnPressed, this, &ReportPreview::findNext);
    connect(m_findEdit, &QLineEdit::textEdited, this, [this] {
        // A new text searches anew from the page in view.
        m_finder->cancel();
        m_hitPage = m_hit = -1;
        m_view->showHit(-1, {});
        m_findStatus->clear();
    });
    m_finder = new ReportFinder(layout, this);
    connect(m_finder, &ReportFinder::found, this, [this](int page, int hit, const QRectF &box) {
        m_hitPage = page;
        m_hit = hit;
        m_findStatus->clear();
        m_view->showHit(page, box);
    });
    connect(m_finder, &ReportFinder::notFound, this, [this] {
        m_findStatus->setText(QStringLiteral("Не найдено"));
        m_view->showHit(-1, {});
    });
    bar->addSeparator();
    QAction *close = bar->addAction(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("closeAction"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    // Typing a page scrolls the view, and scrolling sets the box. The comparison here and the
    // blocker below keep the one from triggering the other again.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_view->currentPage())
            m_view->showPage(page - 1);
    });
    connect(m_view, &PageView::currentPageChanged, this, [this](int page) {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(page + 1);
    });
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    connect(m_view, &PageView::zoomChanged, this, &ReportPreview::showZoom);

    m_fetchTimer = new QTimer(this);
    m_fetchTimer->setInterval(0);
    // If a fetch throws, the stop is skipped, but fetchFor() has dropped the fetch function by
    // then, so the next tick gets false and stops the timer.
    connect(m_fetchTimer, &QTimer::timeout, this, commandSlot([this] {
                if (!fetchFor(kFetchTickMs))
                    m_fetchTimer->stop();
            }));
    pageCountChanged();
    if (m_fetchMore)
        m_fetchTimer->start();
    // Key presses bound for the view are seen here first; otherwise the scroll area would use Page
    // Up and Page Down to scroll by its own step.
    m_view->installEventFilter(this);
    m_view->setFocus();
}

// Calls the fetch function until the budget would be exceeded, at least once, and returns whether
// rows remain. The longest call so far is the forecast for the next: with a budget of 30 ms and
// calls of 8 ms it stops after three, as 24 + 8 is over 30.
bool ReportPreview::fetchFor(qint64 budgetMs)
{
    if (!m_fetchMore)
        return false;
    QElapsedTimer clock;
    clock.start();
    // A double, because fetchAll() passes the largest qint64 and a million times that would
    // overflow an integer.
    const double budget = budgetMs * 1e6;  // ns
    qint64 longest = 0;  // ns of the longest call so far: the next one may take as long
    bool more = true;
    try {
        do {
            const qint64 before = clock.nsecsElapsed();
            more = m_fetchMore();
            longest = std::max(longest, clock.nsecsElapsed() - before);
        } while (more && double(clock.nsecsElapsed() + longest) < budget);
    } catch (...) {
        m_fetchMore = nullptr;  // the rows fetched so far stay on show
        pageCountChanged();
        throw;
    }
    // Cleared before pageCountChanged(), which shows the count as unfinished while the function is
    // set.
    if (!more)
        m_fetchMore = nullptr;
    // The final count is always shown; those before it are held to one per kCountShownEveryMs,
    // because each costs a label and a scroll bar update.
    if (!more || !m_countShown.isValid() || m_countShown.elapsed() >= kCountShownEveryMs)
        pageCountChanged();
    return more;
}

// Brings in the remaining rows, blocking under the wait cursor. An exception passes through the
// caller, so the print or export under way ends there.
void ReportPreview::fetchAll()
{
    if (!m_fetchMore)
        return;
    const WaitCursor wait;
    fetchFor(std::numeric_limits<qint64>::max());
    m_fetchTimer->stop();
}

void ReportPreview::pageCountChanged()
{
    m_countShown.start();
    const int pages = m_layout.pageCount();
    m_pageBox->setMaximum(pages);
    m_pageCount->setText(m_fetchMore ? QStringLiteral("из %1…").arg(pages) : QStringLiteral("из %1").arg(pages));
    m_view->pagesChanged();
}

void ReportPreview::zoomChosen(int index)
{
    const double value = m_zoomBox->itemData(index).toDouble();
    if (value == -1.0)
        m_view->setFit(PageView::Fit::Width);
    else if (value == -2.0)
        m_view->setFit(PageView::Fit::Page);
    else
        m_view->setZoom(value);
    m_view->setFocus();  // the keys move the pages again
}

// A zoom of the wheel's: the box shows it as a percentage of its own.
void ReportPreview::showZoom(double factor)
{
    const QString text = QStringLiteral("%1 %").arg(qRound(factor * 100));
    // Looked up by the rounded text, so 1.3225 and 1.32 share the entry "132 %"; a percentage not
    // listed yet is added at the end.
    int index = m_zoomBox->findText(text);
    if (index < 0) {
        m_zoomBox->addItem(text, factor);
        index = m_zoomBox->count() - 1;
    }
    const QSignalBlocker block(m_zoomBox);
    m_zoomBox->setCurrentIndex(index);
}

void ReportPreview::findNext()
{
    find(true);
}

void ReportPreview::findPrevious()
{
    find(false);
}

void ReportPreview::find(bool forward)
{
    const QString text = m_findEdit->text().trimmed();
    if (text.isEmpty()) {
        m_findEdit->setFocus();
        return;
    }
    m_findStatus->setText(QStringLiteral("Поиск…"));
    // From the hit shown while it is in view, else from the page in view.
    const int page = m_view->currentPage();
    // With the hit on page 4 and page 5 in view the search goes on from that hit; with page 6 in
    // view it starts at page 6, without a hit.
    const bool hitInView = m_hitPage >= 0 && std::abs(m_hitPage - page) <= 1;
    m_finder->find(text, hitInView ? m_hitPage : page, hitInView ? m_hit : -1, forward);
}

void ReportPreview::firstPage()
{
    m_view->showPage(0);
}

void ReportPreview::previousPage()
{
    m_view->showPage(m_view->currentPage() - 1);
}

void ReportPreview::nextPage()
{
    // While rows are still being fetched this stops at the last page laid out so far.
    m_view->showPage(m_view->currentPage() + 1);
}

void ReportPreview::lastPage()
{
    fetchAll();
    m_view->showPage(m_layout.pageCount() - 1);
}

// Returns true for a key it has handled, so that both callers keep the event from its usual
// receiver.
bool ReportPreview::pageKey(int key)
{
    switch (key) {
    case Qt::Key_PageUp:
        runCommand([this] { previousPage(); });
        return true;
    case Qt::Key_PageDown:
        runCommand([this] { nextPage(); });
        return true;
    case Qt::Key_Home:
        runCommand([this] { firstPage(); });
        return true;
    case Qt::Key_End:
        runCommand([this] { lastPage(); });
        return true;
    default:
        return false;
    }
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    if (!pageKey(event->key()))
        QDialog::keyPressEvent(event);
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::NoModifier && pageKey(key->key()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::printReport()
{
    // Comes first because the page range offered in the dialog needs the final count.
    fetchAll();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setFromTo(1, m_layout.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_layout.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer does not know which page is in view, so the choice is turned into a range of
    // one, counted from 1: view page 4 becomes 5 to 5.
    if (printer.printRange() == QPrinter::CurrentPage) {
        const int page = m_view->currentPage() + 1;
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(page, page);
    }
    const WaitCursor wait;
    report::print(m_layout, printer);
}

// An empty function hides the button again.
void ReportPreview::setTextExport(std::function<void()> exportText)
{
    m_exportText = std::move(exportText);
    m_textAction->setVisible(bool(m_exportText));
}

void ReportPreview::setUpPage()
{
    const report::PageSetup now = m_layout.pageSetup();
    const bool landscape = now.paper.width() > now.paper.height();
    QPrinter printer;
    // QPageLayout wants the size upright and the orientation apart, so a 297 x 210 sheet is passed
    // as 210 x 297, landscape.
    printer.setPageLayout(QPageLayout(QPageSize(landscape ? now.paper.transposed() : now.paper, QPageSize::Millimeter),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, now.margins,
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Done after the dialog, so that a cancel does not wait for the rows.
    fetchAll();
    const QPageLayout chosen = printer.pageLayout();
    const int page = m_view->currentPage();
    m_layout.setPageSetup({chosen.fullRect(QPageLayout::Millimeter).size(), chosen.margins(QPageLayout::Millimeter)});
    // Hit boxes belong to the old layout and would mark the wrong place in the new one.
    m_hitPage = m_hit = -1;
    m_view->showHit(-1, {});
    pageCountChanged();
    // Larger paper can leave fewer pages than the number of the one shown.
    m_view->showPage(std::min(page, m_layout.pageCount() - 1));
    m_view->viewport()->update();  // the same count of pages, laid out anew
}

void ReportPreview::exportPdf()
{
    const QString path = askSavePath(this, QStringLiteral("Экспорт в PDF"), SavedKind::Pdf, m_title);
    if (!path.isEmpty())
        writePdf(path);
}

void ReportPreview::writePdf(const QString &path)
{
    fetchAll();
    const WaitCursor wait;
    report::writePdfFile(m_layout, path, m_title);
}
