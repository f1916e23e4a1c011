// Commands on recorder images: print a header, build a configuration block,
// simulate a recorder.
#include "cli/commands.h"

#include "core/outputfile.h"
#include "core/plaintext.h"
#include "recorder/configblock.h"
#include "recorder/headerblock.h"
#include "recorder/simulator.h"

#include <set>

namespace cli {

// Prints one Name=value line for each field, in the order of headerFields(). A value with line
// breaks is put on one line, so a reader can rely on one field per line.
int cmdHeader(const Options &o)
{
    if (o.args.size() != 1)
        return usageError(QStringLiteral("header takes one image file"));
    const HeaderBlock header = readHeaderBlock(o.args[0]);
    for (const HeaderField &f : headerFields())
        out(f.name + QLatin1Char('=') + oneLineText(header.displayValue(f)));
    return ExitOk;
}

// Fields not named keep the value the set-up dialog would send for them: the
// settings are decoded from the header and encoded again, so the block equals
// what the dialog sends after the same edits (an enable byte other than 1 is
// written as 0, an interval of 0 as 1; bytes the set-up does not edit are kept).
int cmdConfig(const Options &o)
{
    if (o.args.size() < 2)
        return usageError(QStringLiteral("config takes an image file and an output file"));
    // Collected before the image is read, so a malformed edit is a plain usage error. A list keeps
    // the given order: when a name is repeated, the later value is applied last.
    QList<std::pair<QString, QString>> edits;
    for (const QString &a : o.args.mid(2)) {
        // Splits at the first equals sign: "Name=a=b" sets Name to "a=b", and "Name=" sets it to
        // an empty text. A position of 0 means an empty name and -1 means no sign at all; both are
        // refused.
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        if (eq <= 0)
            return usageError(QStringLiteral("expected Name=value, got \"%1\"").arg(a));
        edits.append({a.left(eq), a.mid(eq + 1)});
    }
    const HeaderBlock header = readHeaderBlock(o.args[0]);
    RecorderSettings settings = settingsFromHeader(header);
    for (const auto &[name, value] : edits)
        setSettingFromText(settings, name, value);
    // Written after the edits have been applied, so an exception on the way leaves the output file
    // untouched.
    writeWholeFile(o.args[1], buildConfigBlock(header, settings).bytes());
    return ExitOk;
}

// Options not given keep the defaults of SimulatorOptions.
int cmdSimulate(const Options &o)
{
    SimulatorOptions options;
    QString outPath;
    std::set<QString> given;
    const QStringList &args = o.args;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            if (!outPath.isEmpty())
                return usageError(QStringLiteral("simulate takes one output file"));
            outPath = a;
            continue;
        }
        // An option of this command takes a value without exception, so this is tested before the
        // name is: an unknown option in last place is reported as lacking a value.
        if (i + 1 == args.size())
            return usageError(a + QStringLiteral(" needs a value"));
        if (!given.insert(a).second)
            return usageError(a + QStringLiteral(" is given twice"));
        const QString value = args[++i];
        // Each branch below sets this from its own conversion, and the one test after the chain
        // reports the failure.
        bool ok = false;
        if (a == QLatin1String("--serial")) {
            options.serial = value.toLongLong(&ok);
        } else if (a == QLatin1String("--start")) {
            const QStringList parts = value.split(QLatin1Char(' '));
            // Split by hand into date and time; two blanks between them give three parts and are
            // refused. The time is taken as UTC, so the machine's time zone and its clock changes
            // do not shift it.
            if (parts.size() == 2)
                options.start = QDateTime(QDate::fromString(parts[0], QStringLiteral("yyyy-MM-dd")),
                                          QTime::fromString(parts[1], QStringLiteral("HH:mm:ss")), Qt::UTC);
            // The number of parts is tested again because `start` keeps its earlier value when
            // there are not two, and that value could be valid.
            ok = parts.size() == 2 && options.start.isValid();
        } else if (a == QLatin1String("--days")) {
            options.days = value.toLongLong(&ok);
        } else if (a == QLatin1String("--interval-s")) {
            options.intervalSeconds = value.toLongLong(&ok);
        } else if (a == QLatin1String("--size")) {
            options.size = value.toLongLong(&ok);
        } else if (a == QLatin1String("--seed")) {
            options.seed = value.toULongLong(&ok);
        } else if (a == QLatin1String("--model-flag")) {
            options.modelFlag = value.toLongLong(&ok);
        } else {
            return usageError(QStringLiteral("unknown option ") + a);
        }
        if (!ok)
            return usageError(QStringLiteral("bad value for %1: \"%2\"").arg(a, value));
    }
    if (outPath.isEmpty())
        return usageError(QStringLiteral("simulate needs an output file"));
    // Checks the options together once they have been read; the text that comes back is the
    // message for the user, empty when there is nothing to report.
    if (const QString problem = options.problem(); !problem.isEmpty())
        return usageError(problem);
    writeWholeFile(outPath, simulateImage(options));
    return ExitOk;
}

} // namespace cli
