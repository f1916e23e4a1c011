// Report commands: report (PDF of a delivery or a period), summary (the summary
// of a delivery or a period), export (the text export of a delivery),
// print-header (show or set the printout header).
#include "cli/commands.h"

#include "core/plaintext.h"
#include "core/walltime.h"
#include "db/deliveries.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "db/recorders.h"
#include "db/reportdata.h"
#include "recorder/presentation.h"
#include "reports/deliveryreport.h"
#include "reports/output.h"
#include "reports/textexport.h"

#include <cstdio>
#include <optional>
#include <set>

namespace cli {

// `value` is overwritten on failure too: "12x" leaves 0 and "-3" leaves -3, both with a false
// result. Use it only when the result is true.
bool parsePositive(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value > 0;
}

// Reads the two forms of a range, a delivery or a recorder with a period. Returns nothing when
// `range` is filled, otherwise the exit status of an error already reported. `extra` names further
// options of the command; their values land at the same positions in `extraValues`. The arguments
// are taken by value because the loop consumes them.
std::optional<int> parseRange(const QString &command, QStringList args, SampleRange &range,
                              const QStringList &extra, QStringList &extraValues, bool extrasRequired)
{
    QString delivery, recorder, from, to;
    std::set<QString> given;
    // One empty string for each extra option, so the caller can index the list even for an option
    // that was not given.
    extraValues = QStringList(extra.size());
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Points at the string that receives the value, so the checks for a missing value and a
        // repeat are written once for all options. Null means the name is not known.
        QString *target = a == QLatin1String("--delivery") ? &delivery
                          : a == QLatin1String("--recorder") ? &recorder
                          : a == QLatin1String("--from")     ? &from
                          : a == QLatin1String("--to")       ? &to
                          : extra.contains(a)                ? &extraValues[extra.indexOf(a)]
                                                             : nullptr;
        if (!target)
            return usageError(command + QStringLiteral(": unknown argument ") + a);
        if (args.isEmpty())
            return usageError(command + QStringLiteral(": ") + a + QStringLiteral(" needs a value"));
        if (!given.insert(a).second)
            return usageError(command + QStringLiteral(": ") + a + QStringLiteral(" is given twice"));
        *target = args.takeFirst();
    }
    // With extrasRequired false nothing is checked here, and the caller has to look at which
    // values are empty.
    for (int i = 0; i < extra.size() && extrasRequired; ++i)
        if (extraValues[i].isEmpty())
            return usageError(command + QStringLiteral(": ") + extra[i] + QStringLiteral(" OUT is required"));
    range.byDelivery = !delivery.isEmpty();
    // The first comparison is true when both a delivery and a recorder are given, or neither. The
    // other two refuse times beside a delivery and a recorder without both times: `--recorder 3
    // --from T` alone fails.
    if (range.byDelivery == !recorder.isEmpty() || (range.byDelivery && (!from.isEmpty() || !to.isEmpty())) ||
        (!range.byDelivery && (from.isEmpty() || to.isEmpty())))
        return usageError(command + QStringLiteral(": give either --delivery ID or --recorder N --from T --to T"));
    if (range.byDelivery && !parsePositive(delivery, range.delivery))
        return usageError(command + QStringLiteral(": the delivery id must be a positive whole number"));
    if (!range.byDelivery) {
        if (!parsePositive(recorder, range.recorder))
            return usageError(command + QStringLiteral(": the recorder number must be a positive whole number"));
        range.start = parseWallTime(from);
        range.end = parseWallTime(to);
        if (!range.start.isValid() || !range.end.isValid())
            return usageError(command + QStringLiteral(": times are written \"YYYY-MM-DD HH:MM:SS\""));
        // Equal times are accepted. A reversed period is well-formed input, so it ends with
        // ExitError and without the usage text.
        if (range.start > range.end) {
            err(QStringLiteral("the start %1 is later than the end %2").arg(from, to));
            return ExitError;
        }
    }
    return std::nullopt;
}

// Needs an open database for a recorder. A delivery passes unchecked: the commands find out
// whether it exists when they read it.
bool knownRange(DataModule &dm, const SampleRange &range)
{
    return range.byDelivery || knownRecorder(dm, range.recorder);
}

// Only a notice on stderr: cmdReport() and cmdSummary() still return ExitOk after it.
void sayNoSamples(const SampleRange &range)
{
    if (range.byDelivery)
        err(QStringLiteral("there are no samples in delivery %1").arg(range.delivery));
    else
        sayNone(QStringLiteral("samples"), range.recorder, range.start, range.end);
}

namespace {

QString summaryTime(qint64 msecs)
{
    // Written out in UTC, so the machine's time zone has no influence: 0 gives 1970-01-01
    // 00:00:00.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// The PDF is written even when the range holds no samples; the notice then follows the line with
// the counts.
int cmdReport(const Options &o)
{
    SampleRange range;
    QStringList pdf;
    if (const std::optional<int> status =
            parseRange(QStringLiteral("report"), o.args, range, {QStringLiteral("--pdf")}, pdf))
        return *status;
    DataModule &dm = dataModule();
    // The order matters: knownRange() may query the database, and `||` calls it only after the
    // opening succeeded.
    if (!openDatabase(o, dm) || !knownRange(dm, range))
        return ExitError;
    std::unique_ptr<DeliveryReport> report = range.byDelivery
                                                 ? DeliveryReport::forDelivery(dm, range.delivery)
                                                 : DeliveryReport::forPeriod(dm, range.recorder, range.start, range.end);
    // No report is taken to mean an unknown delivery; an unknown recorder was turned away by
    // knownRange() above.
    if (!report) {
        err(QStringLiteral("there is no delivery %1").arg(range.delivery));
        return ExitError;
    }
    // Comes before the layout, the page count and the sample count are asked for, since those
    // describe the fetched data.
    report->fetchAll();
    report::writePdfFile(report->layout(), pdf[0], report->texts().trip);
    out(QStringLiteral("%1: %2 page(s), %3 sample(s)")
            .arg(pdf[0])
            .arg(report->layout().pageCount())
            .arg(report->sampleCount()));
    if (report->sampleCount() == 0)
        sayNoSamples(range);
    return ExitOk;
}

int cmdSummary(const Options &o)
{
    SampleRange range;
    QStringList none;
    if (const std::optional<int> status = parseRange(QStringLiteral("summary"), o.args, range, {}, none))
        return *status;
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm) || !knownRange(dm, range))
        return ExitError;
    if (range.byDelivery) {
        const std::optional<DeliveryListing> d = readDelivery(dm, range.delivery);
        if (!d) {
            err(QStringLiteral("there is no delivery %1").arg(range.delivery));
            return ExitError;
        }
        // From here on both forms have a recorder and a period and share one calculation.
        // byDelivery stays true, so sayNoSamples() still names the delivery.
        range.recorder = d->recorder;
        range.start = d->start;
        range.end = deliveryPeriodEnd(d->end);
    }
    const SampleSummary summary = summarizePeriod(dm, range.recorder, range.start, range.end);
    // May be empty. The figures are printed all the same, with empty probe names and with door
    // labels made from the door's index alone.
    const std::optional<RecorderRow> recorder = readRecorder(dm, range.recorder);
    const QString tab = QStringLiteral("\t");
    // Probes without a summary give no row. The index counts from 0 and is printed from 1, so
    // index 2 appears as probe 3.
    for (const std::optional<ProbeSummary> &p : summary.probes) {
        if (!p)
            continue;
        const QString name = recorder ? oneLineText(recorder->probeNames[size_t(p->probe)]) : QString();
        // A probe with alarm time on -100 values alone has no extremes or mean.
        const bool read = p->readings > 0;
        // Two decimals for the readings and means. The mean kinetic temperature is tested by
        // itself, since it can be absent when the other figures are there.
        const auto number = [](double value) { return plainDecimalText(value, 2); };
        out(QStringList{QStringLiteral("probe"), QString::number(p->probe + 1), name, QString::number(p->readings),
                        read ? number(p->min) : QString(), read ? summaryTime(p->minMsecs) : QString(),
                        read ? number(p->max) : QString(), read ? summaryTime(p->maxMsecs) : QString(),
                        read ? number(p->mean) : QString(), p->mkt ? number(*p->mkt) : QString(),
                        QString::number(p->highAlarmSecs), QString::number(p->lowAlarmSecs)}
                .join(tab));
    }
    // Door rows follow the probe rows and have fewer columns; the first column tells a reader
    // which kind a row is.
    for (const std::optional<DoorSummary> &d : summary.doors) {
        if (!d)
            continue;
        const QString name =
            oneLineText(doorLabel(recorder ? recorder->doorNames[size_t(d->door)] : QString(), d->door));
        out(QStringList{QStringLiteral("door"), QString::number(d->door + 1), name, QString::number(d->openSecs),
                        QString::number(d->openings)}
                .join(tab));
    }
    if (summary.samples == 0)
        sayNoSamples(range);
    return ExitOk;
}

// The id and the number of arguments are checked before the database is opened.
int cmdExport(const Options &o)
{
    int id = 0;
    if (o.args.size() != 2)
        return usageError(QStringLiteral("export takes a delivery id and a file name"));
    if (!parsePositive(o.args[0], id))
        return usageError(QStringLiteral("export: the delivery id must be a positive whole number"));
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    exportDeliveryText(dm, id, o.args[1]);
    return ExitOk;
}

int cmdPrintHeader(const Options &o)
{
    // Also tells openDatabase() whether this run writes, so showing the header does not make a
    // missing program folder.
    const bool set = !o.args.isEmpty() && o.args[0] == QLatin1String("--set");
    // `--set` without a text is a usage error, while `--set ""` has two arguments and passes an
    // empty header on.
    if ((set && o.args.size() != 2) || (!set && !o.args.isEmpty()))
        return usageError(QStringLiteral("print-header takes no arguments, or --set TEXT"));
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm, set))
        return ExitError;
    if (set) {
        // Lines are separated by line breaks, or by the two characters \n.
        QString text = o.args[1];
        // The first literal is a backslash followed by the letter n, as typed in a shell:
        // `One\nTwo` becomes two lines.
        text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        if (!writePrintoutHeader(dm, text)) {
            err(QStringLiteral("the database refused the printout header"));
            return ExitError;
        }
        return ExitOk;
    }
    // A database without a stored header is treated like one with an empty header, not as an
    // error.
    QString text = readPrintoutHeader(dm).value_or(QString());
    // Line ends of CR and LF are reduced to LF before the text is split into lines, so no stray CR
    // reaches the output.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fputs(linesText(text).toUtf8().constData(), stdout);
    return ExitOk;
}

} // namespace cli
