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
        if (a == QLatin1String("--register"))
            registerNew = true;
        else
            return usageError(QStringLiteral("unknown readout argument ") + a);
    }
    DataModule &dm = dataModule();
    dm.imageFiles.clear();
    if (!readOutRecorderDrive(initProgramFolder(o.dataDir), dm.imageFiles)) {
        err(kConnectRecorderMessage);
        return ExitNoRecorder;
    }
    // A recorder drive without an image: nothing to import.
    if (dm.imageFiles.isEmpty())
        return ExitOk;
    if (!openDatabase(o, dm))
        return ExitError;
    return importFiles(dm, dm.imageFiles, registerNew);
}

} // namespace cli
