/*
 * Builds the card from widgets at fixed pixel positions, paints its background itself and draws
 * its chart from the data source. setDelivery() has to come first: it stores the listing from
 * which loadSamples() takes the recorder and the period, and from which the click handlers take
 * the id they emit. loadSamples() makes the chart on its first call and refills the same four
 * graphs on later ones, then fits both axes to the readings. The listing is the state all these
 * steps share.
 */
#include "ui/deliverycard.h"

#include "chart/chartplot.h"
#include "core/walltime.h"
#include "recorder/presentation.h"
#include "ui/datasource.h"
#include "ui/elidedlabel.h"
#include "ui/pictures.h"

#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QColor kBandColour(31, 104, 182);
const QColor kBodyColour(244, 244, 244);
constexpr int kBandHeight = 30;

struct SeriesStyle {
    QColor colour;
    int width;
};
// Indexed by probe: entry k styles the graphs that loadSamples() fills from probe k, so the order
// here decides which probe gets which colour.
const SeriesStyle kSeries[4] = {{QColor(0, 0, 255), 2}, {QColor(255, 0, 0), 2}, {QColor(0, 128, 0), 1}, {Qt::black, 1}};

// Sized in pixels because the card's labels have fixed pixel heights; a point size would grow with
// the screen's font scaling and could be cut off.
QFont arial(int pixels, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// Places a button in the row under the chart; only x differs between buttons. The chart ends at y
// 63 + 134 = 197, the row runs from 203 to 237, and the card is 247 high.
QToolButton *cardButton(QWidget *parent, const QString &name, const QString &picture, const QString &hint, int x)
{
    // The icons are rendered once: a day page makes many cards at a time.
    static QHash<QString, QIcon> icons;
    if (!icons.contains(picture))
        icons.insert(picture, pictureIcon(picture, {26, 26}));
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icons.value(picture));
    b->setIconSize({26, 26});
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(hint);
    b->setGeometry(x, 203, 34, 34);
    b->setStyleSheet(QStringLiteral(
        "QToolButton { background: #ffffff; border: 1px solid #b9c8d8; border-radius: 4px; }"
        "QToolButton:hover { background: #e3eefa; border-color: #1f68b6; }"
        "QToolButton:pressed { background: #c9dcf2; }"
        "QToolButton:disabled { background: #ececec; border-color: #d4d4d4; }"));
    return b;
}

// The card's chart. A day page is mostly charts: a wheel turn over one scrolls
// the page, where the plot would take every turn for itself.
class CardChart : public QCustomPlot {
public:
    using QCustomPlot::QCustomPlot;

protected:
    // An ignored wheel event is passed on by Qt to the parent widget.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }
};

} // namespace

DeliveryCard::DeliveryCard(DataSource &source, QWidget *parent) : QFrame(parent), m_source(source)
{
    setObjectName(QStringLiteral("deliveryCard"));
    setFixedSize(Width, Height);

    m_nameText = new ElidedLabel(this);
    m_nameText->setObjectName(QStringLiteral("recorderNameText"));
    m_nameText->setGeometry(56, 5, 241, 16);
    m_nameText->setFont(arial(13, true));
    m_nameText->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_periodLabel = new QLabel(QStringLiteral("..."), this);
    m_periodLabel->setObjectName(QStringLiteral("periodText"));
    m_periodLabel->setGeometry(5, 35, 309, 21);
    m_periodLabel->setFont(arial(13, false));
    m_periodLabel->setAlignment(Qt::AlignCenter);
    m_periodLabel->setStyleSheet(QStringLiteral("color: black; background: transparent;"));

    m_printButton = cardButton(this, QStringLiteral("printButton"), QStringLiteral("print"), QStringLiteral("Печать"), 7);
    m_exportButton =
        cardButton(this, QStringLiteral("exportButton"), QStringLiteral("export"), QStringLiteral("Экспорт"), 47);
    m_chartButton =
        cardButton(this, QStringLiteral("chartButton"), QStringLiteral("chart"), QStringLiteral("Рисунок"), 279);
    // The id is read at the moment of the click, so the buttons follow a later setDelivery()
    // without being connected again.
    connect(m_printButton, &QToolButton::clicked, this, [this] { emit printRequested(m_delivery.id); });
    connect(m_exportButton, &QToolButton::clicked, this, [this] { emit exportRequested(m_delivery.id); });
    connect(m_chartButton, &QToolButton::clicked, this, [this] { emit chartRequested(m_delivery.id); });
}

QString DeliveryCard::periodText(const DeliveryListing &delivery)
{
    const QString start = dateTimeText(delivery.start);
    const QString end = delivery.end.isValid() ? dateTimeText(delivery.end) : QStringLiteral("...");
    return start + QStringLiteral("   -    ") + end;
}

// Changes the texts only. The chart and loaded() stay as they are until loadSamples() runs again.
void DeliveryCard::setDelivery(const DeliveryListing &delivery)
{
    m_delivery = delivery;
    m_nameText->setFullText(delivery.recorderName);
    m_periodLabel->setText(periodText(delivery));
}

QString DeliveryCard::recorderName() const
{
    return m_delivery.recorderName;
}

// The chart is made when the samples arrive, so that a day page's cards show at once.
void DeliveryCard::createChart()
{
    // Made at most once, since loadSamples() checks m_chart first. The card is its parent and
    // deletes it.
    m_chart = new CardChart(this);
    m_chart->setObjectName(QStringLiteral("chart"));
    m_chart->setGeometry(7, 63, 300, 134);
    m_chart->setBackground(kBodyColour);
    m_chart->setCursor(Qt::PointingHandCursor);
    m_chart->axisRect()->setBackground(kBodyColour);
    m_chart->axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
    // Only the top and right values count here: the left and bottom margins are automatic and
    // follow the width and height of the tick labels.
    m_chart->axisRect()->setMargins(QMargins(0, 4, 4, 0));
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeSpec(Qt::UTC);  // naive wall-clock times
    ticker->setDateTimeFormat(QStringLiteral("HH:mm"));
    ticker->setTickCount(4);
    m_chart->xAxis->setTicker(ticker);
    const QFont axisFont = [] {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(11);
        return f;
    }();
    m_chart->xAxis->setTickLabelFont(axisFont);
    m_chart->yAxis->setTickLabelFont(axisFont);
    m_chart->xAxis->setTickLabelColor(Qt::black);
    m_chart->yAxis->setTickLabelColor(Qt::black);
    m_chart->yAxis->ticker()->setTickCount(4);
    for (size_t k = 0; k < 4; ++k)
        m_graphs[k] = chart::addProbeGraphs(m_chart, QPen(kSeries[k].colour, kSeries[k].width));
    m_chart->legend->setVisible(false);
    // Lines as plain polylines: several times faster to draw than as paths, and
    // at this size they look the same.
    m_chart->setPlottingHint(QCP::phFastPolylines, true);
    // The chart acts as a second chart button and follows that button's enabled state, so
    // disabling the button silences both.
    connect(m_chart, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *event) {
        if (event->button() == Qt::LeftButton && m_chartButton->isEnabled())
            emit chartRequested(m_delivery.id);
    });
    // Shown while still empty: the resize that showing brings sizes the chart's
    // buffers once, before the samples are drawn.
    m_chart->show();
}

void DeliveryCard::loadSamples()
{
    // Taken once, so that for an open delivery the query and the axis below work with the same
    // moment.
    const QDateTime to = deliveryPeriodEnd(m_delivery.end);
    // Read before the chart is made: if the query throws, a card without a chart stays without one
    // and loaded() is unchanged.
    const QVector<SampleReading> samples = m_source.samples(m_delivery.recorder, m_delivery.start, to);
    if (!m_chart)
        createChart();

    // Every probe on one axis, over the extremes of all readings.
    chart::ChartData data;
    chart::buildSeries(data, samples, {});
    // The extremes start the wrong way round, so that the first number replaces both; low > high
    // afterwards means that no probe had a number.
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (size_t k = 0; k < 4; ++k) {
        for (double v : std::as_const(data.probes[k].values)) {
            if (!std::isnan(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        chart::takeSeries(m_graphs[k], data.probes[k]);
    }

    // The time axis counts in seconds since the epoch, the unit the date ticker expects.
    double from = double(m_delivery.start.toSecsSinceEpoch());
    double until = double(to.toSecsSinceEpoch());
    // With readings, the axis ends at the last one and not at the delivery's end: for 08:00 to
    // 12:00 with a last reading at 11:40 it ends at 11:40. This relies on the samples coming in
    // time order.
    if (!samples.isEmpty())
        until = std::max(from, double(samples.last().time.toSecsSinceEpoch()));
    // A single reading at the very start would give an axis of no width, which QCustomPlot does
    // not accept; it gets one minute instead.
    if (until <= from)
        until = from + 60;
    m_chart->xAxis->setRange(from, until);
    // Without any number the axis takes a fixed range: -20 to 10, padded below by 30 x 0.08 = 2.4
    // to -22.4 and 12.4.
    if (low > high) {
        low = -20;
        high = 10;
    }
    // At least one unit of space on each side keeps a flat line off the frame: readings from -18
    // to -17.5 would get only 0.04, so the axis runs from -19 to -16.5.
    const double pad = std::max(1.0, (high - low) * 0.08);
    m_chart->yAxis->setRange(low - pad, high + pad);
    m_chart->replot();
    m_loaded = true;
}

void DeliveryCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), kBodyColour);
    p.fillRect(0, 0, width(), kBandHeight, kBandColour);
    paintPicture(p, QStringLiteral("card-band"), QRectF(8, 3, 40, 24));
    // The line lies directly under the period label, which covers y 35 to 55.
    p.fillRect(4, 56, 313, 1, QColor(160, 170, 180));
    p.setPen(QColor(200, 208, 216));
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the right and
    // bottom edges are pulled in to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
