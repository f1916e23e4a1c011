// kriotrakr-cli: the program's core operations without windows.
#include "cli/commands.h"

#include "db/datamodule.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>

namespace cli {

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

static const char *kUsage =
    "usage: kriotrakr-cli [--data-dir DIR] [--database CONNECTION] COMMAND [ARGS...]\n"
    "commands:\n"
    "  init-db                 create the database when missing, then bring its schema up to date\n"
    "  upgrade                 bring the schema of an existing database up to date\n"
    "  import [--register] IMAGE...\n"
    "                          import recorder memory images into the database\n"
    "  readout [--register]    copy the image of the connected recorder to dump0.bin and import it\n"
    "  header IMAGE            print the header fields of a recorder memory image\n"
    "  config IMAGE OUT [Name=value ...]\n"
    "                          write a configuration block built from IMAGE's header\n"
    "  simulate OUT [--serial N] [--start \"YYYY-MM-DD hh:mm:ss\"] [--days D] [--interval-s S]\n"
    "           [--size BYTES] [--seed N] [--model-flag B]\n"
    "                          write a simulated recorder memory image\n";

int usageError(const QString &message)
{
    if (!message.isEmpty())
        err(QStringLiteral("kriotrakr-cli: ") + message);
    std::fputs(kUsage, stderr);
    return ExitUsage;
}

} // namespace cli

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace cli;
    const std::map<QString, std::function<int(const Options &)>> commands = {
        {QStringLiteral("init-db"), cmdInitDb},   {QStringLiteral("upgrade"), cmdUpgrade},
        {QStringLiteral("import"), cmdImport},    {QStringLiteral("readout"), cmdReadout},
        {QStringLiteral("header"), cmdHeader},    {QStringLiteral("config"), cmdConfig},
        {QStringLiteral("simulate"), cmdSimulate},
    };

    Options o;
    QString command;
    QStringList args = app.arguments().mid(1);
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return ExitOk;
        }
        if (a == QLatin1String("--data-dir") || a == QLatin1String("--database")) {
            if (args.isEmpty())
                return usageError(a + QStringLiteral(" needs a value"));
            (a == QLatin1String("--data-dir") ? o.dataDir : o.database) = args.takeFirst();
            continue;
        }
        if (a.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("unknown option ") + a);
        command = a;
        break;
    }
    if (command.isEmpty())
        return usageError(QStringLiteral("no command given"));
    const auto it = commands.find(command);
    if (it == commands.end())
        return usageError(QStringLiteral("unknown command ") + command);
    o.args = args;
    int status = ExitError;
    try {
        status = it->second(o);
    } catch (const std::exception &e) {
        err(QString::fromUtf8(e.what()));
    }
    // Close the connection and stop the engine before exit: the client library's
    // own exit handler may not find its character set module any more.
    try {
        dataModule().database.close();
    } catch (const std::exception &) {
    }
    fb::shutdownClient();
    return status;
}
