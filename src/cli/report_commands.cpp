// Report commands: report (PDF of a delivery or a period), export (the text
// export of a delivery), print-header (show or set the printout header).
#include "cli/commands.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "reports/deliveryreport.h"
#include "reports/output.h"
#include "reports/textexport.h"

#include <cstdio>

namespace cli {

namespace {

// "YYYY-MM-DD HH:MM:SS" as a naive wall-clock time; invalid when malformed.
QDateTime parseMoment(const QString &text)
{
    const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t.isValid() ? wallTime(t.date(), t.time()) : QDateTime();
}

bool parseId(const QString &text, int &id)
{
    bool ok = false;
    id = text.toInt(&ok);
    return ok && id > 0;
}

} // namespace

int cmdReport(const Options &o)
{
    QString delivery, recorder, from, to, pdf;
    QStringList args = o.args;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        QString *target = a == QLatin1String("--delivery") ? &delivery
                          : a == QLatin1String("--recorder") ? &recorder
                          : a == QLatin1String("--from")     ? &from
                          : a == QLatin1String("--to")       ? &to
                          : a == QLatin1String("--pdf")      ? &pdf
                                                             : nullptr;
        if (!target)
            return usageError(QStringLiteral("report: unknown argument ") + a);
        if (args.isEmpty())
            return usageError(QStringLiteral("report: ") + a + QStringLiteral(" needs a value"));
        *target = args.takeFirst();
    }
    if (pdf.isEmpty())
        return usageError(QStringLiteral("report: --pdf OUT is required"));
    const bool byDelivery = !delivery.isEmpty();
    if (byDelivery == !recorder.isEmpty() || (byDelivery && (!from.isEmpty() || !to.isEmpty())) ||
        (!byDelivery && (from.isEmpty() || to.isEmpty())))
        return usageError(QStringLiteral("report: give either --delivery ID or --recorder N --from T --to T"));
    int id = 0;
    int number = 0;
    QDateTime start, end;
    if (byDelivery && !parseId(delivery, id))
        return usageError(QStringLiteral("report: the delivery id must be a positive whole number"));
    if (!byDelivery) {
        if (!parseId(recorder, number))
            return usageError(QStringLiteral("report: the recorder number must be a positive whole number"));
        start = parseMoment(from);
        end = parseMoment(to);
        if (!start.isValid() || !end.isValid())
            return usageError(QStringLiteral("report: times are written \"YYYY-MM-DD HH:MM:SS\""));
        if (start > end) {
            err(QStringLiteral("the start %1 is later than the end %2").arg(from, to));
            return ExitError;
        }
    }
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    std::unique_ptr<DeliveryReport> report =
        byDelivery ? DeliveryReport::forDelivery(dm, id) : DeliveryReport::forPeriod(dm, number, start, end);
    if (!report) {
        err(QStringLiteral("there is no delivery %1").arg(id));
        return ExitError;
    }
    report->fetchAll();
    report::writePdfFile(report->layout(), pdf, report->texts().trip);
    out(QStringLiteral("%1: %2 page(s), %3 sample(s)")
            .arg(pdf)
            .arg(report->layout().pageCount())
            .arg(report->sampleCount()));
    return ExitOk;
}

int cmdExport(const Options &o)
{
    int id = 0;
    if (o.args.size() != 2)
        return usageError(QStringLiteral("export takes a delivery id and a file name"));
    if (!parseId(o.args[0], id))
        return usageError(QStringLiteral("export: the delivery id must be a positive whole number"));
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    exportDeliveryText(dm, id, o.args[1]);
    return ExitOk;
}

int cmdPrintHeader(const Options &o)
{
    const bool set = !o.args.isEmpty() && o.args[0] == QLatin1String("--set");
    if ((set && o.args.size() != 2) || (!set && !o.args.isEmpty()))
        return usageError(QStringLiteral("print-header takes no arguments, or --set TEXT"));
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    if (set) {
        // Lines are separated by line breaks, or by the two characters \n.
        QString text = o.args[1];
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (!writePrintoutHeader(dm, text)) {
            err(QStringLiteral("the database refused the printout header"));
            return ExitError;
        }
        return ExitOk;
    }
    QString text = readPrintoutHeader(dm).value_or(QString());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fputs(text.toUtf8().constData(), stdout);
    return ExitOk;
}

} // namespace cli
