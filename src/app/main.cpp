// kriotrakr: the windowed program.
#include "core/messages.h"
#include "db/tfdm.h"
#include "platform/programfolder.h"
#include "ui/errorhandler.h"
#include "ui/mainwindow.h"
#include "ui/quitsignals.h"
#include "ui/widgetmessages.h"

#include <QCommandLineParser>

int main(int argc, char **argv)
{
    BlockTerminationSignals();
    KriotrakrApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kriotrakr"));
    QCommandLineParser options;
    options.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("The program folder."), QStringLiteral("DIR"));
    options.addOption(dataDir);
    options.process(app);
    initProgramFolder(options.value(dataDir));
    QuitOnTerminationSignals();

    WidgetMessages messages;
    MessageService::install(&messages);
    int status = 0;
    {
        TForm1 window;
        window.show();
        status = app.exec();
    }
    RunCommand([] { fdm().IBDatabase1.close(); });
    fb::shutdownClient();
    MessageService::install(nullptr);
    return status;
}
