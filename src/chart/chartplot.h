#pragma once
// The common chart's plot: the title block, the four probe lines against time
// (red, green, black, blue), the temperature axis on the left, the percent axis
// of unscaled probes on the right, and the legend. The chart window adds its
// controls around it; the command-line tool renders it to a file.
#include "chart/chartdata.h"
#include "chart/probeline.h"

#include <qcustomplot.h>

#include <optional>

class DataModule;

namespace chart {

// The chart of a recorder's samples from `from` to `to` (both included), with the
// title lines: the printout header's lines, the trip line and the recorder's name.
ChartData loadPeriod(DataModule &dm, int recorder, const QDateTime &from, const QDateTime &to);
// The chart of a delivery (an open one runs to the current time); nothing when
// the delivery does not exist.
std::optional<ChartData> loadDelivery(DataModule &dm, int id);

// The line colour of probe k (0 to 3).
QColor probeColour(int k);

// A probe's two graphs on a plot: its line, and the marks of the readings that
// stand alone (ProbeSeries), always drawn so that no reading is hidden.
struct ProbeGraphs {
    ProbeLine *line = nullptr;
    QCPGraph *marks = nullptr;
};
ProbeGraphs addProbeGraphs(QCustomPlot *plot, const QPen &pen);
// Hands the series' points over to the graphs (its point lists are left empty).
void takeSeries(const ProbeGraphs &graphs, ProbeSeries &series);
void setProbeShown(const ProbeGraphs &graphs, bool shown);

class Plot : public QCustomPlot {
    Q_OBJECT
public:
    explicit Plot(QWidget *parent = nullptr);

    // Shows the chart: the lines' points come from the data's samples (the
    // series' own point lists are left empty), the absent probes are hidden, the
    // whole range is shown.
    void showChart(ChartData &data);
    const ChartData &chart() const { return m_chart; }

    QCPGraph *probeGraph(int k) const { return m_graphs[size_t(k)].line; }
    // The marks of probe k's readings that stand alone.
    QCPGraph *probeMarks(int k) const { return m_graphs[size_t(k)].marks; }
    // Shows or hides probe k's line and marks (a probe without readings stays hidden).
    void showProbe(int k, bool shown);
    QCPTextElement *title() const { return m_title; }
    // "Нет данных за выбранный период", shown where no probe has a reading.
    QCPItemText *noDataNote() const { return m_noData; }

    // The time axis from the start to the end, the temperature axis over the
    // extremes, the right axis 0 to 100.
    void showWholeRange();

private:
    // Point marks only where neighbouring points lie apart enough to tell them.
    void updatePointMarks();
    void updateLegend();

    static constexpr int kLegendNameWidth = 260;  // pixels

    ChartData m_chart;
    QCPTextElement *m_title;
    QCPItemText *m_noData;
    std::array<ProbeGraphs, 4> m_graphs{};
};

// Renders the chart as a PNG or PDF file of the given size in pixels, written
// whole or not at all (see OutputFile); throws Error naming the file and the
// cause when it cannot be written. Returns the number of the lines' points.
qint64 renderChart(ChartData &data, const QString &path, QSize size, bool pdf);

} // namespace chart
