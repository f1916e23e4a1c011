// Browsing commands: the deliveries of a period, the calendar's day lines and
// the excursions of a period.
#include "cli/commands.h"

#include "core/calendar.h"
#include "core/plaintext.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/deliverysummaries.h"
#include "db/recorders.h"
#include "recorder/excursions.h"

#include <map>
#include <optional>
#include <set>

namespace cli {

namespace {

// Lists stored deliveries, per-day totals and excursions as tab-separated lines on stdout. Each
// command settles its arguments first, so a usage error is reported without the database being
// opened; it then opens the database, checks the recorder filter against it, and only then reads.
// The deliveries and excursions commands share one option parser, while the calendar takes a
// positional year and month and has only the recorder option lifted out beforehand. An empty
// result is explained on stderr but still ends with the success status.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// An invalid time becomes an empty string, so an output line keeps its number of tab-separated
// fields when a delivery has no valid start or end.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(kTimeFormat) : QString();
}

// Takes "--recorder N" from args; false (after a usage message) when malformed
// or given twice.
bool takeRecorder(QStringList &args, int &recorder, int &status)
{
    // Without the option, recorder and status stay as the caller set them, so the caller's 0 goes
    // on meaning no filter.
    const qsizetype i = args.indexOf(QStringLiteral("--recorder"));
    if (i < 0)
        return true;
    bool ok = false;
    if (i + 1 < args.size())
        recorder = args[i + 1].toInt(&ok);
    if (!ok) {
        status = usageError(i + 1 < args.size()
                                ? QStringLiteral("bad value for --recorder: \"%1\"").arg(args[i + 1])
                                : QStringLiteral("--recorder needs a value"));
        return false;
    }
    // Name and value go together, leaving just the positional arguments: "2024 --recorder 3 5"
    // becomes "2024 5". Any "--recorder" still found after this is therefore a second one.
    args.remove(i, 2);
    if (args.contains(QStringLiteral("--recorder"))) {
        status = usageError(QStringLiteral("--recorder is given twice"));
        return false;
    }
    return true;
}

// The options of a listing over a period: "--recorder N", "--from T", "--to T"
// and the command's `extra` options, each at most once and with a value.
struct PeriodFilter {
    // 0 stands for every recorder: knownRecorder lets it pass without a lookup and sayNone leaves
    // it out of the message.
    int recorder = 0;
    QDateTime from, to;
    // The values are kept as raw text; the command that named the option converts and checks them.
    std::map<QString, QString> extra;  // by option name
};

// Parses them; the exit status when they are wrong (a usage error, or a start
// later than the end), nothing when they are right.
std::optional<int> parsePeriodFilter(const QStringList &args, const QStringList &extra, PeriodFilter &filter)
{
    const QStringList known = QStringList{QStringLiteral("--recorder"), QStringLiteral("--from"), QStringLiteral("--to")} + extra;
    std::set<QString> given;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // Only names are tested here, because the value after each name is consumed further down.
        // A name in a value's place is thus read as a value: "--from --to" reports a bad value for
        // --from.
        if (!known.contains(a))
            return usageError(a.startsWith(QLatin1String("--")) ? QStringLiteral("unknown option ") + a
                                                                : QStringLiteral("unexpected argument \"%1\"").arg(a));
        if (i + 1 == args.size())
            return usageError(a + QStringLiteral(" needs a value"));
        // The insert reports false in its second member when the name is already in the set.
        if (!given.insert(a).second)
            return usageError(a + QStringLiteral(" is given twice"));
        const QString value = args[++i];
        bool ok = true;
        if (a == QLatin1String("--recorder")) {
            filter.recorder = value.toInt(&ok);
        } else if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            (a == QLatin1String("--from") ? filter.from : filter.to) = parseWallTime(value);
            // Since an unreadable time is refused here, an invalid from or to after a successful
            // parse can only mean that the option was not given.
            ok = parseWallTime(value).isValid();
        } else {
            filter.extra[a] = value;
        }
        if (!ok)
            return usageError(QStringLiteral("bad value for %1: \"%2\"").arg(a, value));
    }
    // Compared after the loop, so --from and --to may come in either order. Equal times pass, and
    // a reversed period gives status 1, not the usage status 2.
    if (filter.from.isValid() && filter.to.isValid() && filter.from > filter.to) {
        err(QStringLiteral("the start %1 is later than the end %2").arg(timeText(filter.from), timeText(filter.to)));
        return ExitError;
    }
    return std::nullopt;
}

} // namespace

// "YYYY-MM-DD HH:MM:SS" as a naive time; invalid when it is not one. Date and
// time are read apart: a local time would not exist in a daylight-saving gap.
QDateTime parseWallTime(const QString &text)
{
    // Exactly one space must separate the parts: a date alone gives one part and two spaces give
    // three, and both are refused.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return {};
    const QDate date = QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(parts[1], QStringLiteral("HH:mm:ss"));
    return date.isValid() && time.isValid() ? wallTime(date, time) : QDateTime();
}


bool knownRecorder(DataModule &dm, int recorder)
{
    // The lookup needs an open database, so callers run openDatabase first.
    if (recorder <= 0 || recorderKnown(dm, recorder))
        return true;
    err(QStringLiteral("there is no recorder %1").arg(recorder));
    return false;
}

void sayNone(const QString &what, int recorder, const QDateTime &from, const QDateTime &to)
{
    QString text = QStringLiteral("there are no ") + what;
    if (recorder > 0)
        text += QStringLiteral(" of recorder %1").arg(recorder);
    if (from.isValid())
        text += QStringLiteral(" from ") + timeText(from);
    if (to.isValid())
        text += QStringLiteral(" to ") + timeText(to);
    err(text);
}

std::optional<int> parsePeriodOptions(const QStringList &args, PeriodOptions &p, bool withDelivery)
{
    PeriodFilter filter;
    const QString deliveryOption = QStringLiteral("--delivery");
    // Without withDelivery the name is not among the known ones, so --delivery is refused as an
    // unknown option.
    if (const std::optional<int> status =
            parsePeriodFilter(args, withDelivery ? QStringList{deliveryOption} : QStringList{}, filter))
        return status;
    p.recorder = filter.recorder;
    p.from = filter.from;
    p.to = filter.to;
    if (const auto it = filter.extra.find(deliveryOption); it != filter.extra.end()) {
        if (!parsePositive(it->second, p.delivery))
            return usageError(QStringLiteral("bad value for --delivery: \"%1\"").arg(it->second));
        // A delivery excludes a period, but --recorder may still accompany it.
        if (p.from.isValid() || p.to.isValid())
            return usageError(QStringLiteral("--delivery takes no --from or --to"));
    }
    return std::nullopt;
}

int cmdDeliveries(const Options &o)
{
    PeriodFilter filter;
    if (const std::optional<int> status = parsePeriodFilter(o.args, {}, filter))
        return *status;
    const int recorder = filter.recorder;
    const QDateTime &from = filter.from, &to = filter.to;
    DataModule &dm = dataModule();
    // The order matters: the short circuit keeps knownRecorder from querying a database that
    // failed to open.
    if (!openDatabase(o, dm) || !knownRecorder(dm, recorder))
        return ExitError;
    const QVector<DeliveryListing> deliveries = readDeliveries(dm, recorder, from, to);
    // A delivery without a print number gets an empty field, so the minutes stay in the seventh
    // column.
    for (const DeliveryListing &d : deliveries)
        out(QStringList{QString::number(d.id), QString::number(d.recorder), oneLineText(d.recorderName), timeText(d.start),
                        timeText(d.end), d.printNumber ? QString::number(*d.printNumber) : QString(),
                        QString::number(d.minutes)}
                .join(QLatin1Char('\t')));
    if (deliveries.isEmpty())
        sayNone(QStringLiteral("deliveries"), recorder, from, to);
    return ExitOk;
}

int cmdCalendar(const Options &o)
{
    QStringList args = o.args;
    int recorder = 0;
    int status = ExitOk;
    // Must run before the arguments are counted, or the option and its value would be taken for a
    // year or month.
    if (!takeRecorder(args, recorder, status))
        return status;
    if (args.isEmpty() || args.size() > 2)
        return usageError(QStringLiteral("calendar takes a year and an optional month"));
    bool ok = false;
    const int year = args[0].toInt(&ok);
    if (!ok || year < 1 || year > 9999)
        return usageError(QStringLiteral("bad year: \"%1\"").arg(args[0]));
    // 0 means that no month was given and the whole year is listed.
    int month = 0;
    if (args.size() == 2) {
        month = args[1].toInt(&ok);
        if (!ok || month < 1 || month > 12)
            return usageError(QStringLiteral("bad month: \"%1\"").arg(args[1]));
    }
    const QDate first(year, month > 0 ? month : 1, 1);
    // Going one month on and one day back finds the month's length: in a leap year 1 February
    // becomes 1 March, then 29 February.
    const QDate last = month > 0 ? first.addMonths(1).addDays(-1) : QDate(year, 12, 31);
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    if (!knownRecorder(dm, recorder))
        return ExitError;
    const QVector<DayDeliveries> days = readDayDeliveries(dm, first, last, recorder);
    for (const DayDeliveries &day : days)
        out(QStringLiteral("%1\t%2\t%3").arg(day.day.toString(Qt::ISODate)).arg(day.count).arg(durationText(day.minutes)));
    // The message spans the first day's midnight to the last day's final second, as the user gave
    // no times.
    if (days.isEmpty())
        sayNone(QStringLiteral("deliveries"), recorder, wallTime(first, QTime(0, 0)), wallTime(last, QTime(23, 59, 59)));
    return ExitOk;
}

int cmdExcursions(const Options &o)
{
    const QString doorOption = QStringLiteral("--door-minutes");
    PeriodFilter filter;
    if (const std::optional<int> status = parsePeriodFilter(o.args, {doorOption}, filter))
        return *status;
    // The shared parser treats both ends as optional, so this command has to insist on them
    // itself.
    if (!filter.from.isValid() || !filter.to.isValid())
        return usageError(QStringLiteral("excursions needs --from and --to"));
    int doorMinutes = kDefaultExcursionDoorMinutes;
    if (const auto door = filter.extra.find(doorOption); door != filter.extra.end()) {
        bool ok = false;
        doorMinutes = door->second.toInt(&ok);
        // 0 minutes is accepted; only negative or unreadable numbers are refused.
        if (!ok || doorMinutes < 0)
            return usageError(QStringLiteral("bad value for %1: \"%2\"").arg(doorOption, door->second));
    }
    const int recorder = filter.recorder;
    const QDateTime &from = filter.from, &to = filter.to;
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm) || !knownRecorder(dm, recorder))
        return ExitError;
    const ExcursionList list = readExcursions(dm, recorder, from, to, doorMinutes, wallTimeNow());
    for (const DeliverySummaryRow &row : list.rows) {
        const DeliveryListing &d = row.delivery;
        out((QStringList{QString::number(d.id), QString::number(d.recorder), oneLineText(d.recorderName),
                         timeText(d.start), timeText(d.end)} +
             excursionFigureTexts(row.summary, true))
                .join(QLatin1Char('\t')));
    }
    // Tells two empty results apart: with 12 deliveries checked it says "there are no excursions
    // among 12 deliveries", with none checked "there are no deliveries", each followed by the
    // recorder, if given, and the period.
    if (list.rows.isEmpty())
        sayNone(list.checked > 0 ? QStringLiteral("excursions among %1 deliveries").arg(list.checked)
                                 : QStringLiteral("deliveries"),
                recorder, from, to);
    return ExitOk;
}

} // namespace cli
