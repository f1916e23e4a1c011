// kriotrakr: the windowed program.
#include "core/messages.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "ui/errorhandler.h"
#include "ui/helpwindow.h"
#include "ui/mainwindow.h"
#include "ui/quitsignals.h"
#include "ui/translations.h"
#include "ui/widgetmessages.h"

#include <QCommandLineParser>
#include <QIcon>

// The order of start and shutdown matters here: the options are parsed before the program folder
// is set, the message service is installed before the window exists, and teardown runs in reverse,
// window first.
int main(int argc, char **argv)
{
    blockTerminationSignals();
    KriotrakrApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kriotrakr"));
    // The installed desktop entry kriotrakr.desktop names this program and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kriotrakr"));
    QGuiApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kriotrakr"), QIcon(QStringLiteral(":/icons/kriotrakr.svg"))));
    useRussianLocaleWhereNoneIsSet();
    for (const QString &missing : installRussianTranslations(app))
        qWarning("kriotrakr: the translation %s was not found; some texts stay in English", qPrintable(missing));
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("Папка программы."), QStringLiteral("DIR"));
    options.addOption(dataDir);
    // Ends the process itself for --help or an unknown option, so nothing below runs then.
    options.process(app);
    initProgramFolder(options.value(dataDir));
    quitOnTerminationSignals();
    installHelpKey(app);

    WidgetMessages messages;
    MessageService::install(&messages);
    int status = 0;
    {
        // The inner scope destroys the window before the database closes.
        MainWindow window;
        window.show();
        status = app.exec();
    }
    // Still runs with the message service installed.
    runCommand([] { dataModule().database.close(); });
    fb::shutdownClient();
    // Clears the pointer before the local object it points to is destroyed.
    MessageService::install(nullptr);
    return status;
}
