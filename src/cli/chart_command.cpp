// The chart command: the common chart of a delivery or a period rendered to a
// PNG or PDF file, as the chart window draws it without its read-out markers.
#include "cli/commands.h"

#include "chart/chartplot.h"
#include "core/walltime.h"
#include "db/datamodule.h"

#include <QRegularExpression>

namespace cli {

namespace {

bool parsePositive(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value > 0;
}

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
    QString delivery, recorder, from, to, png, pdf, sizeText;
    QStringList args = o.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        QString *target = a == QLatin1String("--delivery") ? &delivery
                          : a == QLatin1String("--recorder") ? &recorder
                          : a == QLatin1String("--from")     ? &from
                          : a == QLatin1String("--to")       ? &to
                          : a == QLatin1String("--png")      ? &png
                          : a == QLatin1String("--pdf")      ? &pdf
                          : a == QLatin1String("--size")     ? &sizeText
                                                             : nullptr;
        if (!target)
            return usageError(QStringLiteral("chart: unknown argument ") + a);
        if (args.isEmpty())
            return usageError(QStringLiteral("chart: ") + a + QStringLiteral(" needs a value"));
        *target = args.takeFirst();
    }
    if (png.isEmpty() == pdf.isEmpty())
        return usageError(QStringLiteral("chart: give one of --png OUT and --pdf OUT"));
    const bool byDelivery = !delivery.isEmpty();
    if (byDelivery == !recorder.isEmpty() || (byDelivery && (!from.isEmpty() || !to.isEmpty())) ||
        (!byDelivery && (from.isEmpty() || to.isEmpty())))
        return usageError(QStringLiteral("chart: give either --delivery ID or --recorder N --from T --to T"));
    QSize size(1600, 900);
    if (!sizeText.isEmpty() && !parseSize(sizeText, size))
        return usageError(QStringLiteral("chart: the size is written WxH, from 16x16 to 10000x10000 pixels"));
    int id = 0;
    int number = 0;
    QDateTime start, end;
    if (byDelivery && !parsePositive(delivery, id))
        return usageError(QStringLiteral("chart: the delivery id must be a positive whole number"));
    if (!byDelivery) {
        if (!parsePositive(recorder, number))
            return usageError(QStringLiteral("chart: the recorder number must be a positive whole number"));
        start = parseWallTime(from);
        end = parseWallTime(to);
        if (!start.isValid() || !end.isValid())
            return usageError(QStringLiteral("chart: times are written \"YYYY-MM-DD HH:MM:SS\""));
        if (start > end) {
            err(QStringLiteral("the start %1 is later than the end %2").arg(from, to));
            return ExitError;
        }
    }
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    std::optional<chart::ChartData> data =
        byDelivery ? chart::loadDelivery(dm, id) : std::optional(chart::loadPeriod(dm, number, start, end));
    if (!data) {
        err(QStringLiteral("there is no delivery %1").arg(id));
        return ExitError;
    }
    qint64 points = 0;
    for (const chart::ProbeSeries &p : data->probes)
        points += p.keys.size();
    const QString path = pdf.isEmpty() ? png : pdf;
    if (!chart::renderChart(*data, path, size, !pdf.isEmpty())) {
        err(QStringLiteral("cannot write %1").arg(path));
        return ExitError;
    }
    out(QStringLiteral("%1: %2x%3, %4 point(s)").arg(path).arg(size.width()).arg(size.height()).arg(points));
    return ExitOk;
}

} // namespace cli
