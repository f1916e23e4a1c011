#pragma once
// A delivery card of a day page: the recorder's name and the delivery's start
// and end in a blue band, the chart of the four probes over the delivery, and
// the buttons that ask for its printout, text export and large chart. The card
// shows its texts at once; its chart is drawn by loadSamples(), which the day
// page calls for one card at a time.
#include "chart/chartplot.h"
#include "db/deliveries.h"

#include <QFrame>

class DataSource;
class ElidedLabel;
class QLabel;
class QToolButton;

class DeliveryCard : public QFrame {
    Q_OBJECT
public:
    static constexpr int Width = 320;
    static constexpr int Height = 247;

    // source: where loadSamples() reads the delivery's samples.
    explicit DeliveryCard(DataSource &source, QWidget *parent = nullptr);

    // The delivery the card shows: its id, recorder name, start and end.
    void setDelivery(const DeliveryListing &delivery);
    const DeliveryListing &delivery() const { return m_delivery; }
    int deliveryId() const { return m_delivery.id; }
    QString recorderName() const;

    // Reads the delivery's samples of its recorder, both ends included (an open
    // delivery up to now), with one query and draws them; the chart shows then.
    void loadSamples();
    bool loaded() const { return m_loaded; }

    // The text of the start and end line: "start   -    end", "..." for an open end.
    static QString periodText(const DeliveryListing &delivery);

    // The chart, once loadSamples() made it; probe k's line and the marks of its
    // readings that stand alone.
    QCustomPlot *chart() const { return m_chart; }
    QCPGraph *probeGraph(int k) const { return m_graphs[size_t(k)].line; }
    QCPGraph *probeMarks(int k) const { return m_graphs[size_t(k)].marks; }

signals:
    void printRequested(int deliveryId);
    void exportRequested(int deliveryId);
    // The chart button or the chart itself was clicked.
    void chartRequested(int deliveryId);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void createChart();

    DataSource &m_source;
    DeliveryListing m_delivery;
    ElidedLabel *m_nameText;
    QLabel *m_periodLabel;
    QCustomPlot *m_chart = nullptr;
    QToolButton *m_printButton;
    QToolButton *m_exportButton;
    QToolButton *m_chartButton;
    std::array<chart::ProbeGraphs, 4> m_graphs{};
    bool m_loaded = false;
};
