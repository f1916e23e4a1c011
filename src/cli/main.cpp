// kriotrakr-cli: the program's core operations without windows.
#include "cli/commands.h"

#include "db/datamodule.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>
#include <memory>
#include <cstdio>
#include <exception>
#include <functional>
#include <algorithm>
#include <set>

namespace cli {

// For results; messages go through err(), so stdout can be piped on its own. The UTF-8 bytes are a
// temporary that lives until fputs() returns.
void out(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
}

void err(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

namespace {

// A row of the table that main() searches and usage() prints. A new command needs a row there, and
// one that draws also needs its name in kGuiCommands or kWidgetCommands, or it gets an application
// without fonts or widgets.
struct Command {
    const char *name;
    // Returns the exit status of the program. It may throw: main() reports the exception and still
    // shuts the engine down.
    std::function<int(const Options &)> run;
    const char *usage;  // its synopsis and what it does, as the usage lists it
};

// The order of the rows is the order of the usage text. Names have to be unique, because main()
// takes the first match.
const Command kCommands[] = {
    {"init-db", cmdInitDb,
     "  init-db [--user NAME]   create the database when missing (also on a server, as NAME or the\n"
     "                          settings' user, password from KRIOTRAKR_PASSWORD), then bring its\n"
     "                          schema up to date\n"},
    {"upgrade", cmdUpgrade, "  upgrade                 bring the schema of an existing database up to date\n"},
    {"backup", cmdBackup,
     "  backup [--user NAME] FILE\n"
     "                          back up the database to FILE through the engine's service manager\n"
     "                          (gbak format); a server's backup is streamed to FILE on this machine\n"},
    {"restore", cmdRestore,
     "  restore [--user NAME] [--to CONNECTION] [--replace] FILE\n"
     "                          restore the backup FILE into a new database (the current one unless\n"
     "                          --to); over an existing one only with --replace\n"},
    {"import", cmdImport,
     "  import [--register] IMAGE...\n"
     "                          import recorder memory images into the database\n"},
    {"readout", cmdReadout, "  readout [--register]    copy the image of the connected recorder to dump0.bin and import it\n"},
    {"deliveries", cmdDeliveries,
     "  deliveries [--recorder N] [--from \"YYYY-MM-DD HH:MM:SS\"] [--to \"YYYY-MM-DD HH:MM:SS\"]\n"
     "                          list the deliveries starting in the period (both ends included):\n"
     "                          id, recorder, name, start, end, printout number, minutes\n"},
    {"calendar", cmdCalendar,
     "  calendar YEAR [MONTH] [--recorder N]\n"
     "                          for each day with deliveries: date, count and total duration\n"},
    {"excursions", cmdExcursions,
     "  excursions --from \"YYYY-MM-DD HH:MM:SS\" --to \"YYYY-MM-DD HH:MM:SS\" [--recorder N] [--door-minutes M]\n"
     "                          the deliveries starting in the period that went out of their limits or had a\n"
     "                          door open longer than M minutes (default 30), worst first: id, recorder, name,\n"
     "                          start, end, per probe 1-4 minutes above, minutes below, highest and lowest\n"
     "                          reading, then the open minutes of doors 1-4\n"},
    {"header", cmdHeader, "  header IMAGE            print the header fields of a recorder memory image\n"},
    {"config", cmdConfig,
     "  config IMAGE OUT [Name=value ...]\n"
     "                          write a configuration block built from IMAGE's header\n"},
    {"simulate", cmdSimulate,
     "  simulate OUT [--serial N] [--start \"YYYY-MM-DD hh:mm:ss\"] [--days D] [--interval-s S]\n"
     "           [--size BYTES] [--seed N] [--model-flag B]\n"
     "                          write a simulated recorder memory image\n"},
    {"report", cmdReport,
     "  report --delivery ID --pdf OUT\n"
     "  report --recorder N --from \"YYYY-MM-DD HH:MM:SS\" --to \"YYYY-MM-DD HH:MM:SS\" --pdf OUT\n"
     "                          write the delivery report of a delivery or a period as PDF\n"},
    {"summary", cmdSummary,
     "  summary --delivery ID\n"
     "  summary --recorder N --from \"YYYY-MM-DD HH:MM:SS\" --to \"YYYY-MM-DD HH:MM:SS\"\n"
     "                          the summary of a delivery or a period, tab-separated:\n"
     "                          probe, number, name, readings, min, time of min, max, time of max,\n"
     "                          mean, mean kinetic temperature (degrees only), seconds in high alarm,\n"
     "                          seconds in low alarm; door, number, name, seconds open, openings.\n"
     "                          A sample lasts until the next, at most twice the most common\n"
     "                          interval; the last one interval\n"},
    {"export", cmdExport, "  export ID OUT           write the samples of a delivery as a text file (Windows-1251)\n"},
    {"print-header", cmdPrintHeader,
     "  print-header [--set TEXT]\n"
     "                          print the printout header, or store TEXT as it (lines separated by \\n)\n"},
    {"verify", cmdVerify,
     "  verify [--recorder N] [--delivery ID | --from \"YYYY-MM-DD HH:MM:SS\" --to \"YYYY-MM-DD HH:MM:SS\"]\n"
     "                          check the stored samples and deliveries against the recorders' original\n"
     "                          memory kept by the imports; one line per row not confirmed: sample or\n"
     "                          delivery, recorder, time, differs/missing/unbacked, delivery id, detail;\n"
     "                          exit status 3 when any row is not confirmed\n"},
    {"journal", cmdJournal,
     "  journal [--recorder N] [--from \"YYYY-MM-DD HH:MM:SS\"] [--to \"YYYY-MM-DD HH:MM:SS\"]\n"
     "                          the journal of events, newest first: id, time, event, recorder, host,\n"
     "                          user, program version, image SHA-256, details\n"},
    {"chart", cmdChart,
     "  chart --delivery ID (--png OUT | --pdf OUT) [--size WxH]\n"
     "  chart --recorder N --from \"YYYY-MM-DD HH:MM:SS\" --to \"YYYY-MM-DD HH:MM:SS\" (--png OUT | --pdf OUT) [--size WxH]\n"
     "                          render the chart of a delivery or a period (1600x900 unless --size)\n"},
};

// Commands that draw text (fonts, PDF) need Qt's Gui; they run on the offscreen
// platform, so no display is needed.
const char *const kGuiCommands[] = {"report"};
// Commands that draw a chart: its plot is a widget, so they need the widget
// application, also on the offscreen platform.
const char *const kWidgetCommands[] = {"chart"};

// Kept apart from the command list so that the help of a single command can print it above its own
// text.
const char *const kSynopsis = "usage: kriotrakr-cli [--data-dir DIR] [--database CONNECTION] COMMAND [ARGS...]\n";

// Help requests send this to stdout with a status of success; usageError() sends it to stderr.
QByteArray usage()
{
    QByteArray text = QByteArray(kSynopsis) + "commands:\n";
    for (const Command &c : kCommands)
        text += c.usage;
    return text;
}

// main() asks this about the words before the command and again about those after it. An option's
// value equal to "-h" after the command therefore counts as a request for help too.
bool isHelp(const QString &arg)
{
    return arg == QLatin1String("--help") || arg == QLatin1String("-h");
}

} // namespace

// Returns the status so that a command can report and leave in one statement. An empty message
// prints the usage alone.
int usageError(const QString &message)
{
    if (!message.isEmpty())
        err(QStringLiteral("kriotrakr-cli: ") + message);
    std::fputs(usage().constData(), stderr);
    return ExitUsage;
}

} // namespace cli

namespace {

// The command word of the arguments: the first one that is not a global option
// or its value.
const char *commandWord(int argc, char **argv)
{
    // Works on the raw argv, since the application object does not exist yet and its class depends
    // on the answer.
    for (int i = 1; i < argc; ++i) {
        // Steps over the option's value: in `--data-dir chart import` the command is "import", not
        // the folder name "chart".
        if (!std::strcmp(argv[i], "--data-dir") || !std::strcmp(argv[i], "--database"))
            ++i;
        else if (argv[i][0] != '-')
            return argv[i];
    }
    // An empty string rather than null, because makeApplication() hands the result to strcmp().
    return "";
}

// Qt's own warnings (no runtime folder, a painter that could not start) are not
// the tool's messages, which go through err(); only its critical and fatal
// messages pass.
void qtMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        cli::err(message);
}

// Picks the lightest application class that the command can run with. argc is passed by reference
// because Qt keeps that reference for the life of the application; it must be main()'s own
// variable, not a local copy.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    const char *word = commandWord(argc, argv);
    for (const char *widgets : cli::kWidgetCommands)
        if (!std::strcmp(word, widgets)) {
            // Has to be set before the constructor runs, since that is where Qt loads its platform
            // plugin. It replaces a value already in the environment.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QApplication>(argc, argv);
        }
    for (const char *gui : cli::kGuiCommands)
        if (!std::strcmp(word, gui)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

// The global options are read first, then the command is looked up and run, and the engine is shut
// down last. The returns before the run skip the shutdown, as no command has opened the database
// by then.
int main(int argc, char **argv)
{
    // Installed before the application is made, so that warnings from its construction are
    // filtered too.
    qInstallMessageHandler(qtMessages);
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication &app = *application;
    using namespace cli;
    Options o;
    QString command;
    std::set<QString> given;
    QStringList args = app.arguments().mid(1);
    // Global options count only in front of the command. The first other word is the command, and
    // what follows is left for it: in `--database X summary --delivery 4` the command gets
    // "--delivery" and "4".
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (isHelp(a)) {
            std::fputs(usage().constData(), stdout);
            return ExitOk;
        }
        if (a == QLatin1String("--data-dir") || a == QLatin1String("--database")) {
            if (args.isEmpty())
                return usageError(a + QStringLiteral(" needs a value"));
            // Repeats are found by name rather than by looking at `o`, where an option given with
            // an empty value would look like one not given.
            if (!given.insert(a).second)
                return usageError(a + QStringLiteral(" is given twice"));
            (a == QLatin1String("--data-dir") ? o.dataDir : o.database) = args.takeFirst();
            continue;
        }
        // Other words with a single dash pass this test, become the command and end as an unknown
        // one.
        if (a.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("unknown option ") + a);
        command = a;
        break;
    }
    // Reached when the words run out and also when the command word itself is an empty string.
    if (command.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                                 [&](const Command &c) { return command == QLatin1String(c.name); });
    if (it == std::end(kCommands))
        return usageError(QStringLiteral("unknown command ") + command);
    // Help wins over running: `import --help` opens no database, and the other arguments are not
    // checked.
    if (std::any_of(args.begin(), args.end(), isHelp)) {
        std::fputs(kSynopsis, stdout);
        std::fputs(it->usage, stdout);
        return ExitOk;
    }
    o.args = args;
    // Stays in force when the command throws, so an exception ends in a failure status.
    int status = ExitError;
    try {
        // Caught here rather than left to end the program, because the connection and the engine
        // still have to be closed below.
        status = it->run(o);
    } catch (const fb::DbError &e) {
        // The import says itself what a lost connection leaves behind.
        const bool explained = command == QLatin1String("import") || command == QLatin1String("readout");
        // A lost connection is reported with the name of the command it stopped; other database
        // errors speak for themselves.
        err(e.isNetworkError() && !explained
                ? QStringLiteral("%1 stopped: the database connection was lost (%2)")
                      .arg(command, e.text())
                : e.text());
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
    }
    // Close the connection and stop the engine before exit: the client library's
    // own exit handler may not find its character set module any more.
    try {
        // Closing may fail, for instance after a lost connection. That error is dropped so that
        // the command's own status stands and the client is still shut down.
        dataModule().database.close();
    } catch (const std::exception &) {
    }
    // Comes after the close, since the connection depends on the client library.
    fb::shutdownClient();
    return status;
}
