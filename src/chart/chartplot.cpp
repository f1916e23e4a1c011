#include "chart/chartplot.h"

#include "core/outputfile.h"
#include "core/plaintext.h"
#include "core/walltime.h"
#include "db/deliveries.h"
#include "db/printoutheader.h"
#include "db/recorders.h"
#include "recorder/presentation.h"

#include <QBuffer>
#include <QLocale>
#include <QPdfWriter>

namespace chart {

namespace {

// Neighbouring points at least this far apart get their point marks.
constexpr double kPointMarkSpacing = 6.0;
constexpr double kPointMarkSize = 4.0;

QFont arialBold(int pixels)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

} // namespace

QColor probeColour(int k)
{
    static const QColor colours[4] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(0, 0, 0), QColor(0, 0, 255)};
    return colours[k];
}

namespace {

ChartData load(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to, bool period)
{
    ChartData chart;
    chart.from = from;
    chart.to = to;
    chart.titleLines = headerLines(readPrintoutHeader(dm).value_or(QString()));
    chart.titleLines << tripLine(period ? periodLabel() : tripLabel(), from, to);
    const std::optional<RecorderRow> row = readRecorder(dm, recorder);
    const QString name = row ? row->name : QString();
    chart.titleLines << nameLine(name);
    chart.documentTitle =
        period ? periodDocumentTitle(name, recorder, from, to) : deliveryDocumentTitle(name, recorder, from);
    // Each row kept in the chart's compact form as it arrives: no whole rows are kept.
    forEachSample(dm, recorder, from, to, [&chart](const SampleReading &s) { chart.samples.append(chartSample(s)); });
    buildSeries(chart, row ? row->probeNames : std::array<QString, 4>{}, false);
    for (int k = 0; k < 4; ++k)
        chart.doorNames[size_t(k)] = doorLabel(row ? row->doorNames[size_t(k)] : QString(), k);
    return chart;
}

} // namespace

ChartData loadPeriod(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to)
{
    return load(dm, recorder, from, to, true);
}

std::optional<ChartData> loadDelivery(DataModule &dm, int id)
{
    const std::optional<DeliveryListing> d = readDelivery(dm, id);
    if (!d)
        return std::nullopt;
    return load(dm, d->recorder, d->start, chartPeriodEnd(d->start, d->end, wallTimeNow()), false);
}

ProbeGraphs addProbeGraphs(QCustomPlot *plot, const QPen &pen)
{
    ProbeGraphs g;
    g.line = new ProbeLine(plot->xAxis, plot->yAxis);
    g.line->setPen(pen);
    g.line->setAdaptiveSampling(true);
    g.marks = plot->addGraph();
    g.marks->setPen(pen);
    g.marks->setLineStyle(QCPGraph::lsNone);
    g.marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, kPointMarkSize));
    g.marks->removeFromLegend();
    return g;
}

void takeSeries(const ProbeGraphs &graphs, ProbeSeries &series)
{
    graphs.line->setData(series.keys, series.values, true);
    graphs.marks->setData(series.markKeys, series.markValues, true);
    series.keys = {};
    series.values = {};
    series.markKeys = {};
    series.markValues = {};
}

void setProbeShown(const ProbeGraphs &graphs, bool shown)
{
    graphs.line->setVisible(shown);
    graphs.marks->setVisible(shown);
}

Plot::Plot(QWidget *parent) : QCustomPlot(parent)
{
    setBackground(Qt::white);
    setNoAntialiasingOnDrag(true);
    plotLayout()->insertRow(0);
    m_title = new QCPTextElement(this, QString(), arialBold(13));
    m_title->setTextColor(Qt::black);
    plotLayout()->addElement(0, 0, m_title);

    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    // The user's own way of writing a date: "13.11.2026 14:00" in Russian.
    ticker->setDateTimeFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
    ticker->setDateTimeSpec(Qt::UTC);  // the times are naive wall-clock values
    xAxis->setTicker(ticker);
    xAxis->setTickLabelFont(arialBold(11));

    yAxis->setNumberFormat(QStringLiteral("f"));
    yAxis->setNumberPrecision(1);
    const QColor maroon(128, 0, 0);
    yAxis->setTickLabelFont(arialBold(11));
    yAxis->setTickLabelColor(maroon);

    yAxis2->setLabel(QStringLiteral("%"));
    yAxis2->setLabelFont(arialBold(11));
    yAxis2->setTickLabelFont(arialBold(11));
    yAxis2->setLabelColor(Qt::blue);
    yAxis2->setTickLabelColor(Qt::blue);
    yAxis2->setRange(0, 100);

    for (int k = 0; k < 4; ++k)
        m_graphs[size_t(k)] = addProbeGraphs(this, QPen(probeColour(k), 1));
    // The legend in a row of its own under the plot, where it covers no curve.
    legend->setVisible(true);
    legend->setFont(arialBold(11));
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(2, 0, legend);
    plotLayout()->setRowStretchFactor(2, 0.001);

    // Said in the plot where a range has no reading at all.
    m_noData = new QCPItemText(this);
    m_noData->position->setType(QCPItemPosition::ptAxisRectRatio);
    m_noData->position->setCoords(0.5, 0.5);
    m_noData->setText(noDataText());
    m_noData->setFont(arialBold(16));
    m_noData->setColor(QColor(90, 90, 90));
    m_noData->setVisible(false);
    connect(this, &QCustomPlot::beforeReplot, this, [this] { updatePointMarks(); });
}

// The legend lists the probes shown, in their order, each name cut with "…"
// where it would crowd the others out.
void Plot::updateLegend()
{
    legend->clearItems();
    const QFontMetrics metrics(legend->font());
    for (size_t k = 0; k < 4; ++k) {
        QCPGraph *line = m_graphs[k].line;
        if (!line->visible())
            continue;
        line->setName(metrics.elidedText(m_chart.probes[k].name, Qt::ElideRight, kLegendNameWidth));
        line->addToLegend();
    }
    legend->setVisible(legend->itemCount() > 0);
}

void Plot::showChart(ChartData &data)
{
    m_chart.from = data.from;
    m_chart.to = data.to;
    m_chart.titleLines = data.titleLines;
    m_chart.documentTitle = data.documentTitle;
    m_chart.leftLow = data.leftLow;
    m_chart.leftHigh = data.leftHigh;
    m_title->setText(linesText(data.titleLines.join(QLatin1Char('\n'))));  // a font draws controls as boxes
    bool anyReading = false;
    for (size_t k = 0; k < 4; ++k) {
        ProbeSeries &p = data.probes[k];
        const ProbeGraphs &g = m_graphs[k];
        g.line->setValueAxis(p.rightAxis ? yAxis2 : yAxis);
        g.marks->setValueAxis(p.rightAxis ? yAxis2 : yAxis);
        // The line's points go straight from the samples into a container of
        // their exact size, which the graph then shares: a year's four lines take
        // 32 MB, with no other copy of them on the way.
        qsizetype count = 0;
        forEachLinePoint(data, k, [&count](double, double) { ++count; });
        QVector<QCPGraphData> points;
        points.reserve(count);
        forEachLinePoint(data, k, [&points](double key, double value) { points.append(QCPGraphData(key, value)); });
        g.line->setPoints(points);
        p.keys = {};
        p.values = {};
        g.marks->setData(p.markKeys, p.markValues, true);
        setProbeShown(g, p.present);
        m_chart.probes[k].name = oneLineText(p.name);
        m_chart.probes[k].present = p.present;
        m_chart.probes[k].rightAxis = p.rightAxis;
        anyReading = anyReading || p.present;
    }
    updateLegend();
    yAxis2->setVisible(m_chart.anyRightAxis());
    // No reading in the range: the note instead of a made-up temperature scale.
    m_noData->setVisible(!anyReading);
    yAxis->setTickLabels(anyReading);
    yAxis->setTicks(anyReading);
    showWholeRange();
}

void Plot::showProbe(int k, bool shown)
{
    setProbeShown(m_graphs[size_t(k)], shown && m_chart.probes[size_t(k)].present);
    updateLegend();
}

void Plot::showWholeRange()
{
    double from = axisTime(m_chart.from);
    double to = axisTime(m_chart.to);
    if (to - from < 1) {  // a span of one moment: a minute on either side
        from -= 60;
        to += 60;
    }
    xAxis->setRange(from, to);
    yAxis->setRange(m_chart.leftLow, m_chart.leftHigh);
    yAxis2->setRange(0, 100);
}

void Plot::updatePointMarks()
{
    const double width = axisRect()->width();
    const QCPRange range = xAxis->range();
    for (const ProbeGraphs &graphs : m_graphs) {
        QCPGraph *g = graphs.line;
        const auto data = g->data();
        const int visible = int(data->findEnd(range.upper, false) - data->findBegin(range.lower, false));
        const bool marks = visible > 0 && width / std::max(1, visible - 1) >= kPointMarkSpacing;
        g->setScatterStyle(marks ? QCPScatterStyle(QCPScatterStyle::ssSquare, kPointMarkSize)
                                 : QCPScatterStyle(QCPScatterStyle::ssNone));
    }
}

qint64 renderChart(ChartData &data, const QString &path, QSize size, bool pdf)
{
    Plot plot;
    plot.resize(size);
    plot.showChart(data);
    qint64 points = 0;
    for (int k = 0; k < 4; ++k)
        points += plot.probeGraph(k)->dataCount();
    // The first layout places the axis rectangle that the point marks depend on.
    plot.replot();
    plot.replot();
    // Drawn in memory, then written whole: a write that fails leaves any file of
    // that name as it was, and says why.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (pdf) {
        // One point of the page per pixel of the chart, as on screen.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("KriotrakR"));
        writer.setPageLayout(QPageLayout(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(72);
        QCPPainter painter(&writer);
        painter.setMode(QCPPainter::pmVectorized);
        painter.setMode(QCPPainter::pmNoCaching);
        plot.toPainter(&painter, size.width(), size.height());
        painter.end();
    } else {
        QImage image = plot.toPixmap(size.width(), size.height()).toImage();
        image.setDotsPerMeterX(3780);  // 96 dots per inch
        image.setDotsPerMeterY(3780);
        image.save(&buffer, "PNG");
    }
    writeWholeFile(path, bytes);
    return points;
}

} // namespace chart
