#include "ui/reportpreview.h"

#include "reports/layout.h"
#include "reports/output.h"
#include "ui/errorhandler.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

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
    const double byWidth = (viewport()->width() - 2 * kGap) / (paper.width() * dotsPerMm);
    const double byHeight = (viewport()->height() - 2 * kGap) / (paper.height() * dotsPerMm);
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
    updateScrollBars();
    viewport()->update();
}

int PageView::currentPage() const
{
    // The page whose area holds a point a little below the view's top edge.
    const double y = verticalScrollBar()->value() + std::min(viewport()->height() / 3.0, pageSize().height() / 3.0);
    return std::clamp(int((y - kGap / 2.0) / pitch()), 0, m_layout.pageCount() - 1);
}

void PageView::showPage(int page)
{
    page = std::clamp(page, 0, m_layout.pageCount() - 1);
    verticalScrollBar()->setValue(int(std::round(page * pitch())));
    if (page != m_lastPage) {
        m_lastPage = page;
        emit currentPageChanged(page);
    }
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
        m_layout.drawPage(painter, page);
        painter.restore();
        ++m_pagesDrawn;
    }
}

ReportPreview::ReportPreview(const report::Layout &layout, std::function<bool()> fetchMore, const QString &title,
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
    bar->addSeparator();
    addAction("firstPageAction", QStringLiteral("|<"), {}, &ReportPreview::firstPage)->setToolTip(QStringLiteral("Первая страница"));
    addAction("previousPageAction", QStringLiteral("<"), {}, &ReportPreview::previousPage)->setToolTip(QStringLiteral("Предыдущая страница"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setMinimum(1);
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
    m_zoomBox->addItem(QStringLiteral("По ширине"), -1.0);
    m_zoomBox->addItem(QStringLiteral("Страница целиком"), -2.0);
    for (int percent : {25, 50, 75, 100, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(percent), percent / 100.0);
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(1.0));
    bar->addWidget(m_zoomBox);
    bar->addSeparator();
    QAction *close = bar->addAction(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("closeAction"));
    connect(close, &QAction::triggered, this, &QDialog::reject);

    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) {
        if (page - 1 != m_view->currentPage())
            m_view->showPage(page - 1);
    });
    connect(m_view, &PageView::currentPageChanged, this, [this](int page) {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(page + 1);
    });
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);

    m_fetchTimer = new QTimer(this);
    m_fetchTimer->setInterval(0);
    connect(m_fetchTimer, &QTimer::timeout, this, commandSlot([this] {
                if (!fetchBatch())
                    m_fetchTimer->stop();
            }));
    pageCountChanged();
    if (m_fetchMore)
        m_fetchTimer->start();
    m_view->installEventFilter(this);
    m_view->setFocus();
}

bool ReportPreview::fetchBatch()
{
    if (!m_fetchMore)
        return false;
    bool more = false;
    try {
        more = m_fetchMore();
    } catch (...) {
        m_fetchMore = nullptr;  // the rows fetched so far stay on show
        pageCountChanged();
        throw;
    }
    if (!more)
        m_fetchMore = nullptr;
    pageCountChanged();
    return more;
}

void ReportPreview::fetchAll()
{
    if (!m_fetchMore)
        return;
    const WaitCursor wait;
    while (fetchBatch()) {
    }
    m_fetchTimer->stop();
}

void ReportPreview::pageCountChanged()
{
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
    m_view->showPage(m_view->currentPage() + 1);
}

void ReportPreview::lastPage()
{
    fetchAll();
    m_view->showPage(m_layout.pageCount() - 1);
}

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
    fetchAll();
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_title);
    printer.setFromTo(1, m_layout.pageCount());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, m_layout.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printer.printRange() == QPrinter::CurrentPage) {
        const int page = m_view->currentPage() + 1;
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(page, page);
    }
    const WaitCursor wait;
    report::print(m_layout, printer);
}

void ReportPreview::exportPdf()
{
    QFileDialog dialog(this, QStringLiteral("Экспорт в PDF"),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       QStringLiteral("PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    writePdf(dialog.selectedFiles().first());
}

void ReportPreview::writePdf(const QString &path)
{
    fetchAll();
    const WaitCursor wait;
    report::writePdfFile(m_layout, path, m_title);
}
