#pragma once
// Commands of kriotrakr-cli. Each takes the global options and its own arguments
// and returns the exit status: 0 success, 1 error (message on stderr), 2 usage error.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class DataModule;

namespace cli {

enum ExitStatus {
    ExitOk = 0,
    ExitError = 1,
    ExitUsage = 2,
    ExitNotRegistered = 3,
    ExitUnconfirmed = 3,  // verify: a row in range is not confirmed by the originals
    ExitNoRecorder = 4
};

struct Options {
    QString dataDir;   // --data-dir, empty when not given
    QString database;  // --database, empty when not given
    QStringList args;  // the command's own arguments
};

// Messages: stdout for results, stderr for errors. Text is written as UTF-8.
void out(const QString &line);
void err(const QString &line);
int usageError(const QString &message);
// "YYYY-MM-DD HH:MM:SS" as a naive wall-clock time; invalid when it is not one.
QDateTime parseWallTime(const QString &text);
// A whole number above 0.
bool parsePositive(const QString &text, int &value);

// The samples a report, summary or chart covers: a delivery, or a recorder's period.
struct SampleRange {
    bool byDelivery = false;
    int delivery = 0;
    int recorder = 0;
    QDateTime start, end;
};
// Parses "--delivery ID" or "--recorder N --from T --to T", plus the options
// named in `extra` (each with a value, stored in `extraValues`; each must be
// given when extrasRequired). Returns the exit status when the arguments are
// wrong, nothing when they are right.
std::optional<int> parseRange(const QString &command, QStringList args, SampleRange &range,
                              const QStringList &extra, QStringList &extraValues, bool extrasRequired = true);

// False, after saying so, when the range names a recorder the database knows
// nothing of.
bool knownRange(DataModule &dm, const SampleRange &range);
// Says on stderr that the range holds no samples.
void sayNoSamples(const SampleRange &range);

// Database commands.
int cmdInitDb(const Options &o);
int cmdUpgrade(const Options &o);
int cmdBackup(const Options &o);
int cmdRestore(const Options &o);
int cmdImport(const Options &o);
int cmdReadout(const Options &o);

// Imports the images in order as the import command does: a summary line each;
// an unregistered recorder is registered with registerNew, else ExitNotRegistered.
int importFiles(DataModule &dm, const QStringList &images, bool registerNew);

// Opens the database of the settings (or of --database) on the shared data
// module; prints the error and returns false when it cannot be opened. A
// command that writes (`writes`) makes a missing program folder; one that only
// reads leaves it missing.
bool openDatabase(const Options &o, DataModule &dm, bool writes = false);

// False, after saying so on stderr, when a recorder filter above 0 names a
// recorder the database knows nothing of.
bool knownRecorder(DataModule &dm, int recorder);
// Says on stderr that the period holds nothing: "there are no WHAT of recorder
// N from T to T" (each part only when given).
void sayNone(const QString &what, int recorder, const QDateTime &from, const QDateTime &to);

// "--recorder N", "--from T", "--to T" (and with withDelivery "--delivery ID"),
// each optional and once. Returns the exit status when the arguments are wrong
// or the start is later than the end, nothing when they are right.
struct PeriodOptions {
    int recorder = 0;
    int delivery = 0;
    QDateTime from, to;  // invalid when not given
};
std::optional<int> parsePeriodOptions(const QStringList &args, PeriodOptions &period, bool withDelivery = false);

// Browsing commands.
int cmdDeliveries(const Options &o);
int cmdCalendar(const Options &o);
int cmdExcursions(const Options &o);

// Recorder image commands.
int cmdHeader(const Options &o);
int cmdConfig(const Options &o);
int cmdSimulate(const Options &o);

// Report commands.
int cmdReport(const Options &o);
int cmdSummary(const Options &o);
int cmdExport(const Options &o);
int cmdPrintHeader(const Options &o);

// Evidence commands: the check against the original memory, the journal.
int cmdVerify(const Options &o);
int cmdJournal(const Options &o);

// Chart command (needs the widget application).
int cmdChart(const Options &o);

} // namespace cli
