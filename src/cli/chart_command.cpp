// The chart command: the common chart of a delivery or a period rendered to a
// PNG or PDF file, as the chart window draws it without its read-out markers.
#include "cli/commands.h"

#include "chart/chartplot.h"
#include "core/walltime.h"
#include "db/datamodule.h"

#include <QRegularExpression>

namespace cli {

namespace {

// "WxH" with both sides from 16 to 10000 pixels.
bool parseSize(const QString &text, QSize &size)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^([0-9]{2,5})x([0-9]{2,5})$")).match(text);
    if (!m.hasMatch())
        return false;
    size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    return size.width() >= 16 && size.height() >= 16 && size.width() <= 10000 && size.height() <= 10000;
}

} // namespace

int cmdChart(const Options &o)
{
    SampleRange range;
    QStringList outputs;  // --png, --pdf, --size
    if (const std::optional<int> status =
            parseRange(QStringLiteral("chart"), o.args, range,
                       {QStringLiteral("--png"), QStringLiteral("--pdf"), QStringLiteral("--size")}, outputs, false))
        return *status;
    const QString &png = outputs[0];
    const QString &pdf = outputs[1];
    if (png.isEmpty() == pdf.isEmpty())
        return usageError(QStringLiteral("chart: give one of --png OUT and --pdf OUT"));
    QSize size(1600, 900);
    if (!outputs[2].isEmpty() && !parseSize(outputs[2], size))
        return usageError(QStringLiteral("chart: the size is written WxH, from 16x16 to 10000x10000 pixels"));
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm) || !knownRange(dm, range))
        return ExitError;
    std::optional<chart::ChartData> data =
        range.byDelivery ? chart::loadDelivery(dm, range.delivery)
                         : std::optional(chart::loadPeriod(dm, range.recorder, range.start, range.end));
    if (!data) {
        err(QStringLiteral("there is no delivery %1").arg(range.delivery));
        return ExitError;
    }
    const QString path = pdf.isEmpty() ? png : pdf;
    const qint64 points = chart::renderChart(*data, path, size, !pdf.isEmpty());
    out(QStringLiteral("%1: %2x%3, %4 point(s)").arg(path).arg(size.width()).arg(size.height()).arg(points));
    if (data->samples.isEmpty())
        sayNoSamples(range);
    return ExitOk;
}

} // namespace cli
