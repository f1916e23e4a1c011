// The readout command: the read-out of the main window without windows.
#include "cli/commands.h"

#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "import/readout.h"

namespace cli {

int cmdReadout(const Options &o)
{
    bool registerNew = false;
    for (const QString &a : o.args) {
        if (a == QLatin1String("--register") && registerNew)
            return usageError(QStringLiteral("--register is given twice"));
        if (a == QLatin1String("--register"))
            registerNew = true;
        else
            return usageError(QStringLiteral("unknown readout argument ") + a);
    }
    QStringList files;
    if (!readOutRecorderDrive(initProgramFolder(o.dataDir), files)) {
        err(kConnectRecorderMessage);
        return ExitNoRecorder;
    }
    // A recorder drive without an image: nothing to import.
    if (files.isEmpty())
        return ExitOk;
    DataModule &dm = dataModule();
    if (!openDatabase(o, dm))
        return ExitError;
    return importFiles(dm, files, registerNew);
}

} // namespace cli
