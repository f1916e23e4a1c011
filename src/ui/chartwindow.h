#pragma once
// The chart window: the common chart of a delivery or a period over the whole
// window, with a check box per probe that shows or hides its line, the read-out
// of the values under the resting mouse with markers on the lines, zoom and pan,
// and the print preview.
#include "chart/chartdata.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QCPItemTracer;
class QCPLayer;
class QLabel;
class QPushButton;
class QTimer;
class SummaryTable;
namespace chart {
class Plot;
}

class ChartWindow : public QDialog {
    Q_OBJECT
public:
    // Takes the chart's points over (data's point lists are left empty).
    explicit ChartWindow(chart::ChartData &data, QWidget *parent = nullptr);

    // How long the mouse rests before the read-out, in milliseconds.
    static constexpr int ReadOutDelay = 300;

    // Its parts, found by their object names: the plot "chart", the check boxes
    // "probeBox1" to "probeBox4", "markerTimeLabel", "summaryTable" (the summary
    // of the samples in the visible time range, recomputed shortly after the user
    // zooms or pans, off the window's thread), "closeButton", "previewButton" and
    // "wholeRangeButton".

    // Shows the summary of a time range at once.
    void showSummary(double fromSecs, double toSecs);

    // The read-out at a pixel position of the plot, as the resting mouse runs it.
    void readOutAt(const QPointF &position);
    const chart::ReadOut &readOut() const { return m_readOut; }
    bool readOutPending() const;
    // Whether the marker of probe k is drawn now.
    bool markerShown(int k) const;
    // Back to the whole time range and the temperature extremes.
    void showWholeRange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    chart::Plot *m_plot;
    std::array<QCheckBox *, 4> m_probeBoxes{};
    QLabel *m_markerTimeLabel;
    QPushButton *m_closeButton;
    QPushButton *m_previewButton;
    QPushButton *m_wholeRangeButton;
    SummaryTable *m_summaryTable;

    void mouseMoved(QMouseEvent *event);
    void showProbe(int k, bool shown);
    void placeMarkers();
    void showPrintPreview();
    void summarizeInBackground(double fromSecs, double toSecs);
    void showSummaryOf(const SampleSummary &summary);

    QTimer *m_readOutTimer;
    QTimer *m_summaryTimer;
    QVector<chart::ChartSample> m_samples;
    quint64 m_summaryRequest = 0;  // the newest summary asked for; older results are dropped
    std::array<QString, 4> m_doorNames;
    QPointF m_mousePosition;
    bool m_readOutBusy = false;
    chart::ReadOut m_readOut;
    QCPLayer *m_markerLayer;
    std::array<QCPItemTracer *, 4> m_markers{};
    bool m_panning = false;
    QPointF m_panFrom;
};
