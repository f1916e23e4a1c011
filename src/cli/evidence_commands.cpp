// Evidence commands: the check of the stored rows against the recorders'
// original memory, and the journal of events.
#include "cli/commands.h"

#include "core/plaintext.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/journal.h"
#include "import/verify.h"
#include "recorder/presentation.h"

namespace cli {

namespace {

QString timeText(const QDateTime &t)
{
    // An invalid time gives an empty column rather than a missing one, so the columns after it
    // keep their places.
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

} // namespace

// The findings go to stdout as tab-separated rows and the totals to stderr, so the rows can be
// piped on their own.
int cmdVerify(const Options &o)
{
    PeriodOptions period;
    if (const std::optional<int> status = parsePeriodOptions(o.args, period, true))
        return *status;
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    if (!knownRecorder(dm, period.recorder))
        return ExitError;
    // A delivery is turned into its recorder and its period, since verifyAgainstOriginals() works
    // on those.
    if (period.delivery > 0) {
        const std::optional<DeliveryListing> d = readDelivery(dm, period.delivery);
        if (!d) {
            err(QStringLiteral("there is no delivery %1").arg(period.delivery));
            return ExitError;
        }
        // A recorder of 0 means that none was asked for. One given beside the delivery must match:
        // `--recorder 5 --delivery 12` fails when delivery 12 belongs to recorder 7.
        if (period.recorder > 0 && d->recorder != period.recorder) {
            err(QStringLiteral("delivery %1 is one of recorder %2, not of recorder %3")
                    .arg(period.delivery)
                    .arg(d->recorder)
                    .arg(period.recorder));
            return ExitError;
        }
        period.recorder = d->recorder;
        period.from = d->start;
        // cmdSummary() derives the end in the same way, so both commands cover the same period of
        // a delivery.
        period.to = deliveryPeriodEnd(d->end);
    }
    const VerifyResult result = verifyAgainstOriginals(dm, period.recorder, period.from, period.to);
    for (const VerifyFinding &f : result.findings)
        out(QStringList{findingRowText(f.row), QString::number(f.recorder), timeText(f.time),
                        findingStatusText(f.status), f.delivery > 0 ? QString::number(f.delivery) : QString(),
                        oneLineText(f.detail)}
                .join(QLatin1Char('\t')));
    err(QStringLiteral("%1 row(s) confirmed by the original memory, %2 not confirmed")
            .arg(result.confirmed)
            .arg(result.findings.size()));
    // Rows not confirmed have a status of their own, so a script can tell them from a check that
    // could not be made.
    return result.allConfirmed() ? ExitOk : ExitUnconfirmed;
}

int cmdJournal(const Options &o)
{
    PeriodOptions period;
    if (const std::optional<int> status = parsePeriodOptions(o.args, period))
        return *status;
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    // Asked before the journal is read, so that an older schema leads to the advice to upgrade.
    if (!journalPresent(dm)) {
        err(QStringLiteral("the database has no journal yet: its schema needs an upgrade (kriotrakr-cli upgrade)"));
        return ExitError;
    }
    const QVector<JournalEntry> entries = readJournal(dm, period.recorder, period.from, period.to);
    // The line breaks of the details become "; " before the text is put on one line: "a" and "b"
    // on two lines print as "a; b".
    for (const JournalEntry &e : entries)
        out(QStringList{QString::number(e.id), timeText(e.time), e.event.kind,
                        e.event.recorder > 0 ? QString::number(e.event.recorder) : QString(), oneLineText(e.host),
                        oneLineText(e.user), e.version, e.imageSha256,
                        oneLineText(e.event.details.split(QLatin1Char('\n')).join(QStringLiteral("; ")))}
                .join(QLatin1Char('\t')));
    // An empty journal is reported on stderr but is not a failure.
    if (entries.isEmpty())
        sayNone(QStringLiteral("events"), period.recorder, period.from, period.to);
    return ExitOk;
}

} // namespace cli
