/*
 * Shows a chart with a read-out of its values, a summary table of the visible time range and a
 * print preview. The plot's mouse events pass through eventFilter, which pans, returns to the
 * whole range or restarts the read-out timer. A change of the time axis restarts a second timer,
 * which hands the summary to a worker thread; a request number lets only the newest result reach
 * the table. A full replot first runs placeMarkers, so the markers follow zoom, pan and hidden
 * probes.
 */
#include "ui/chartwindow.h"

#include "chart/chartplot.h"
#include "core/walltime.h"
#include "recorder/presentation.h"
#include "ui/summarytable.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kPanelHeight = 124;
// The time label starts at 8 + 185 + 16 = 209 and is 260 wide, so the table at 479 stands 10
// pixels to its right. The 185 and 16 repeat the box width and the gap, and a change there must be
// made here too.
constexpr int kSummaryLeft = 8 + 185 + 16 + 270;
constexpr int kBoxWidth = 185;
constexpr int kBoxSpacing = 16;
constexpr double kMarkerRadius = 4.0;

QString probeCaption(const QString &name, const std::optional<double> &value)
{
    // The bare name also replaces an earlier caption, so the value of a previous read-out does not
    // stay beside the box.
    if (!value)
        return name;
    return name + QLatin1Char(' ') + storedValueText(*value);
}

} // namespace

ChartWindow::ChartWindow(chart::ChartData &data, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("chartWindow"));
    setWindowTitle(QStringLiteral("Рисунок"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setModal(true);
    setWindowState(Qt::WindowMaximized);

    m_plot = new chart::Plot(this);
    m_plot->setObjectName(QStringLiteral("chart"));
    m_plot->setMouseTracking(true);
    // The window gets the plot's events first and can keep those it handles itself.
    m_plot->installEventFilter(this);
    // Range dragging is left off: eventFilter pans with the right button, and the left one belongs
    // to the zoom rectangle.
    m_plot->setInteractions(QCP::iRangeZoom);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);  // the wheel zooms time around the pointer
    m_plot->axisRect()->setRangeZoomAxes(m_plot->xAxis, m_plot->yAxis);
    m_plot->setSelectionRectMode(QCP::srmZoom);  // a rectangle drawn with the left button
    m_plot->selectionRect()->setPen(QPen(Qt::darkGray, 1, Qt::DashLine));

    // The markers lie on the plot's top layer, buffered apart from the curves, with
    // the zoom rectangle: a new read-out redraws only them. A layer of their own
    // would take another buffer of the plot's size (8 MB on a full screen).
    m_markerLayer = m_plot->layer(QStringLiteral("overlay"));
    // Only a buffered layer can be replotted alone; in logical mode its replot() would redraw the
    // whole plot, curves included.
    m_markerLayer->setMode(QCPLayer::lmBuffered);
    for (int k = 0; k < 4; ++k) {
        // The plot owns its items and deletes them; m_markers only points to them.
        auto *m = new QCPItemTracer(m_plot);
        m->setLayer(m_markerLayer);
        m->setStyle(QCPItemTracer::tsCircle);
        m->setSize(2 * kMarkerRadius);
        m->setPen(QPen(Qt::black, 1));
        m->setBrush(k < 3 ? QColor(0, 255, 0) : QColor(0, 255, 255));  // lime, aqua
        m->setSelectable(false);
        m->setVisible(false);
        m_markers[size_t(k)] = m;
    }
    // The signal comes before the drawing, so the positions and visibility set here already count
    // for the same replot.
    connect(m_plot, &QCustomPlot::beforeReplot, this, [this] { placeMarkers(); });

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("bottomPanel"));
    panel->setFixedHeight(kPanelHeight);
    for (int k = 0; k < 4; ++k) {
        auto *box = new QCheckBox(panel);
        box->setObjectName(QStringLiteral("probeBox%1").arg(k + 1));
        // The boxes start at 4, 20, 36 and 52, and the last ends at 68, which leaves the lower
        // part of the 124 pixel panel to the buttons.
        box->setGeometry(8, 4 + k * kBoxSpacing, kBoxWidth, kBoxSpacing);
        box->hide();
        connect(box, &QCheckBox::toggled, this, [this, k](bool on) { showProbe(k, on); });
        m_probeBoxes[size_t(k)] = box;
    }
    m_markerTimeLabel = new QLabel(QStringLiteral("..."), panel);
    m_markerTimeLabel->setObjectName(QStringLiteral("markerTimeLabel"));
    m_markerTimeLabel->setGeometry(8 + kBoxWidth + 16, 4, 260, kBoxSpacing);
    QFont bold = m_markerTimeLabel->font();
    bold.setBold(true);
    m_markerTimeLabel->setFont(bold);

    m_summaryTable = new SummaryTable(panel);
    m_summaryTable->setObjectName(QStringLiteral("summaryTable"));
    m_summaryTable->setGeometry(kSummaryLeft, 2, 1400, kPanelHeight - 4);
    QFont small = m_summaryTable->font();
    small.setPointSizeF(8.5);
    m_summaryTable->setFont(small);

    m_closeButton = new QPushButton(QStringLiteral("Закрой"), panel);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_previewButton = new QPushButton(QStringLiteral("Предварительный просмотр печати"), panel);
    m_previewButton->setObjectName(QStringLiteral("previewButton"));
    m_wholeRangeButton = new QPushButton(QStringLiteral("Весь диапазон"), panel);
    m_wholeRangeButton->setObjectName(QStringLiteral("wholeRangeButton"));
    m_wholeRangeButton->setToolTip(QStringLiteral("Вернуться ко всему диапазону (или двойной щелчок по рисунку)"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_previewButton, &QPushButton::clicked, this, [this] { showPrintPreview(); });
    connect(m_wholeRangeButton, &QPushButton::clicked, this, [this] { showWholeRange(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_closeButton);
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_wholeRangeButton);
    buttons->addStretch();
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(8, 0, 8, 6);
    panelLayout->addStretch();
    panelLayout->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_plot, 1);
    layout->addWidget(panel);

    m_readOutTimer = new QTimer(this);
    // mouseMoved restarts this single shot at a move without buttons or keys, so the read-out runs
    // once the mouse has rested for the full delay.
    m_readOutTimer->setSingleShot(true);
    m_readOutTimer->setInterval(ReadOutDelay);
    connect(m_readOutTimer, &QTimer::timeout, this, [this] {
        if (m_readOutBusy)
            return;
        m_readOutBusy = true;
        // The guard clears the flag on any way out, an exception included; a flag left set would
        // block all later read-outs.
        const auto done = qScopeGuard([this] { m_readOutBusy = false; });
        readOutAt(m_mousePosition);
    });

    m_plot->showChart(data);
    m_samples = std::move(data.samples);
    m_doorNames = data.doorNames;
    m_summaryTimer = new QTimer(this);
    m_summaryTimer->setSingleShot(true);
    m_summaryTimer->setInterval(150);
    connect(m_summaryTimer, &QTimer::timeout, this,
            [this] { summarizeInBackground(m_plot->xAxis->range().lower, m_plot->xAxis->range().upper); });
    // Each change of range starts the 150 ms again, so a run of wheel steps or a drag leads to one
    // summary after it comes to rest. The connection is made after showChart, so setting the first
    // range starts no timer; the direct call below covers that range.
    connect(m_plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), m_summaryTimer,
            qOverload<>(&QTimer::start));
    showSummary(chart::axisTime(m_plot->chart().from), chart::axisTime(m_plot->chart().to));
    for (int k = 0; k < 4; ++k) {
        const chart::ProbeSeries &p = m_plot->chart().probes[size_t(k)];
        QCheckBox *box = m_probeBoxes[size_t(k)];
        box->setText(p.name);
        // Checking the box emits toggled and so runs showProbe, which needs the chart to be in the
        // plot already. The box of an absent probe stays unchecked and hidden.
        box->setChecked(p.present);
        box->setVisible(p.present);
    }
    m_plot->replot();
}

void ChartWindow::showProbe(int k, bool shown)
{
    m_plot->showProbe(k, shown);
    // A queued replot waits for the event loop, so several changes in a row are drawn once.
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWindow::showWholeRange()
{
    m_plot->showWholeRange();
    m_plot->replot();
}

bool ChartWindow::readOutPending() const
{
    return m_readOutTimer->isActive();
}

bool ChartWindow::markerShown(int k) const
{
    return m_markers[size_t(k)]->visible();
}

void ChartWindow::readOutAt(const QPointF &position)
{
    const double t = m_plot->xAxis->pixelToCoord(position.x());
    const QCPRange range = m_plot->xAxis->range();
    // The read-out takes account of the lines as they are shown now, so visibility is asked from
    // the graphs and not from the check boxes.
    std::array<bool, 4> shown{};
    for (int k = 0; k < 4; ++k)
        shown[size_t(k)] = m_plot->probeGraph(k)->visible();
    const std::optional<double> previous = m_readOut.time;
    m_readOut = chart::readOutAt(m_samples, shown, range.lower, range.upper, t);
    for (int k = 0; k < 4; ++k)
        m_probeBoxes[size_t(k)]->setText(probeCaption(m_plot->chart().probes[size_t(k)].name, m_readOut.values[size_t(k)]));
    m_markerTimeLabel->setText(m_readOut.time ? dateTimeText(wallTimeFromSecs(qint64(*m_readOut.time))) : QString());
    // Replotting the marker layer alone does not emit beforeReplot, so the markers must be placed
    // here first.
    placeMarkers();
    // A change from a time to none still needs the redraw, to take the old markers off. When there
    // was no time before and there is none now, no marker is on the plot and the redraw is
    // skipped.
    if (previous != m_readOut.time || m_readOut.time)
        m_markerLayer->replot();
}

// The markers at the read-out's time, each on its probe's own axes, shown when
// that time lies strictly inside the plot horizontally.
void ChartWindow::placeMarkers()
{
    for (int k = 0; k < 4; ++k) {
        QCPItemTracer *m = m_markers[size_t(k)];
        const std::optional<double> &value = m_readOut.values[size_t(k)];
        // The read-out keeps its value when a probe is hidden later, so the line's visibility is
        // checked again at each placing.
        bool shown = m_readOut.time && value && m_plot->probeGraph(k)->visible();
        if (shown) {
            m->position->setAxes(m_plot->xAxis, m_plot->probeGraph(k)->valueAxis());
            m->position->setCoords(*m_readOut.time, *value);
            const double x = m_plot->xAxis->coordToPixel(*m_readOut.time);
            shown = x > m_plot->axisRect()->left() && x < m_plot->axisRect()->right();
        }
        m->setVisible(shown);
    }
}

void ChartWindow::mouseMoved(QMouseEvent *event)
{
    // Stopped before the test: a move with a button or key held must also cancel a read-out that
    // is already waiting, or it would fire in the middle of a drag.
    m_readOutTimer->stop();
    m_mousePosition = event->position();
    if (event->buttons() == Qt::NoButton && event->modifiers() == Qt::NoModifier && !m_readOutBusy)
        m_readOutTimer->start();
}

// The right button drags the chart; a double click returns to the whole range.
// The other mouse input goes to the plot: the left button's zoom rectangle and
// the wheel's zoom on time.
bool ChartWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_plot)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_readOutTimer->stop();
        if (e->button() == Qt::RightButton) {
            m_panning = true;
            m_panFrom = e->position();
            m_plot->setCursor(Qt::ClosedHandCursor);
            // The press is kept from the plot, since QCustomPlot starts its zoom rectangle without
            // looking at which button is down.
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        mouseMoved(e);
        if (m_panning) {
            const QPointF to = e->position();
            // Both pixels are converted with the present range, and the axis moves by their
            // difference, so the point grabbed stays under the pointer. At 60 seconds a pixel,
            // dragging from 100 to 110 moves the range by -600 seconds, towards earlier times.
            m_plot->xAxis->moveRange(m_plot->xAxis->pixelToCoord(m_panFrom.x()) - m_plot->xAxis->pixelToCoord(to.x()));
            m_plot->yAxis->moveRange(m_plot->yAxis->pixelToCoord(m_panFrom.y()) - m_plot->yAxis->pixelToCoord(to.y()));
            // The next move is measured from here; with the press position kept, the distance
            // already covered would be added again at each move.
            m_panFrom = to;
            m_plot->replot(QCustomPlot::rpQueuedReplot);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // The release of another button passes on to the plot, which needs the left one's to
        // finish its zoom rectangle.
        if (m_panning && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            m_panning = false;
            m_plot->unsetCursor();
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            showWholeRange();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// One page: the chart stretched over the printable page, on a transparent
// background, without the read-out's markers; printed through the system's
// print dialog of the preview.
void ChartWindow::showPrintPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_plot->chart().documentTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
    // These changes to the live plot must last as long as exec() runs, because paintRequested can
    // come repeatedly, for new page settings and for the printing itself.
    m_plot->setBackground(Qt::NoBrush);
    m_markerLayer->setVisible(false);
    // Declared before the preview, so it runs after the preview is destroyed, and also when an
    // exception leaves the method.
    const auto restore = qScopeGuard([this] {
        m_markerLayer->setVisible(true);
        m_plot->setBackground(Qt::white);
        m_plot->replot();
    });
    QPrintPreviewDialog preview(&printer, this);
    preview.setObjectName(QStringLiteral("chartPrintPreview"));
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр печати"));
    preview.setWindowState(Qt::WindowMaximized);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) {
        QCPPainter painter(p);
        const QRectF page = p->pageRect(QPrinter::DevicePixel);
        const int width = m_plot->width();
        const int height = m_plot->height();
        // The preview records the page once as a picture and plays it again at each
        // repaint and zoom step. There the curves keep cosmetic pens, a screen pixel
        // wide at any zoom: a year's curves drawn with the printer's scaled pens took
        // the preview seconds to minutes per step. The printer and a PDF get the
        // scaled vector lines.
        if (painter.paintEngine()->type() != QPaintEngine::Picture)
            painter.setMode(QCPPainter::pmVectorized);
        // Text is drawn directly instead of from cached pixmaps, which would blur when scaled to
        // the page. setMode adds to the modes already set, so vectorized drawing stays on.
        painter.setMode(QCPPainter::pmNoCaching);
        // Width and height get their own factors, so the proportions can change: a plot of 1000 by
        // 500 on a page of 3000 by 2000 is scaled by 3 across and 4 down.
        painter.scale(page.width() / width, page.height() / height);
        m_plot->toPainter(&painter, width, height);
    });
    preview.exec();
}

namespace {

// The summary of the samples whose time lies from `fromSecs` to `toSecs` (axis seconds).
SampleSummary summaryOfRange(const QVector<chart::ChartSample> &samples, double fromSecs, double toSecs)
{
    // Samples carry milliseconds and the axis seconds, hence the factor 1000 in both comparisons.
    const auto before = [](const chart::ChartSample &s, double t) { return s.msecs < t * 1000; };
    const auto after = [](double t, const chart::ChartSample &s) { return t * 1000 < s.msecs; };
    const chart::ChartSample *begin = samples.constData();
    const chart::ChartSample *end = begin + samples.size();
    // The binary searches need the samples in time order. Both limits count: with samples at 10,
    // 20 and 30 seconds, a range from 10 to 20 gives first at 10 and last at 30, one past the end.
    // Searching for last from first onwards keeps it from lying before first, and a range without
    // samples gives an empty span.
    const chart::ChartSample *first = std::lower_bound(begin, end, fromSecs, before);
    const chart::ChartSample *last = std::upper_bound(first, end, toSecs, after);
    return chart::summarizeChartSamples(first, last);
}

} // namespace

void ChartWindow::showSummary(double fromSecs, double toSecs)
{
    ++m_summaryRequest;  // a summary still computing in the background is out of date
    showSummaryOf(summaryOfRange(m_samples, fromSecs, toSecs));
}

// A year in view takes tens of milliseconds to summarise: a thread of its own does
// it on a shared copy of the samples (they never change), and the newest request's
// result is shown when it comes.
void ChartWindow::summarizeInBackground(double fromSecs, double toSecs)
{
    const quint64 request = ++m_summaryRequest;
    // Shared by the worker and the finished handler, so it outlives whichever of them goes first.
    auto result = std::make_shared<SampleSummary>();
    QThread *worker = QThread::create(
        [samples = m_samples, fromSecs, toSecs, result] { *result = summaryOfRange(samples, fromSecs, toSecs); });
    // The thread has no parent and deletes itself when done; closing the window meanwhile neither
    // waits for it nor destroys it while it runs.
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // With the window as context the handler runs on the window's thread, where widgets may be
    // touched, and is dropped once the window is gone.
    connect(worker, &QThread::finished, this, [this, request, result] {
        // If request 5 finishes after request 6 was made, 5 no longer matches and its result is
        // dropped.
        if (request == m_summaryRequest)
            showSummaryOf(*result);
    });
    worker->start(QThread::LowPriority);
}

// A row a probe with readings in the range, the doors' line and the rules' line.
void ChartWindow::showSummaryOf(const SampleSummary &summary)
{
    // The columns stand in the order of the values put into rows below; both must change together.
    static const QStringList header{QStringLiteral("Датчик"),  QStringLiteral("Измерений"),
                                    QStringLiteral("Минимум"), QStringLiteral("Максимум"),
                                    QStringLiteral("Среднее"), QStringLiteral("СКТ"),
                                    QStringLiteral("Выше нормы"), QStringLiteral("Ниже нормы")};
    const auto withMoment = [](const QString &value, const QString &moment) {
        return moment.isEmpty() ? value : value + QStringLiteral(" (") + moment + QLatin1Char(')');
    };
    QList<QStringList> rows;
    for (const auto &p : summary.probes) {
        // A probe without a summary gets no row, so row numbers are not probe numbers; the name is
        // looked up by p->probe.
        if (!p)
            continue;
        const ProbeSummaryTexts t = probeSummaryTexts(*p);
        rows << QStringList{m_plot->chart().probes[size_t(p->probe)].name,
                            t.readings,
                            withMoment(t.min, t.minMoment),
                            withMoment(t.max, t.maxMoment),
                            t.mean,
                            t.mkt,
                            t.highAlarm,
                            t.lowAlarm};
    }
    QStringList doors;
    for (const auto &d : summary.doors)
        if (d)
            doors << QStringLiteral("%1: открытий %2, открыта %3")
                         .arg(m_doorNames[size_t(d->door)])
                         .arg(d->openings)
                         .arg(summaryDurationText(d->openSecs));
    // Without door entries the join gives one empty text, not an empty list.
    m_summaryTable->setTable(header, rows, {doors.join(QStringLiteral(";   "))},
                             summaryRuleLine() + QLatin1Char(' ') + summaryNoReadingLine());
}
