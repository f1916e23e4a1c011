// The readout command: the read-out of the main window without windows.
#include "cli/commands.h"

#include "db/tfdm.h"
#include "platform/programfolder.h"
#include "recorder/readout.h"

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
    Tfdm &dm = fdm();
    dm.memPliki.clear();
    if (!ReadOutRecorderDrive(initProgramFolder(o.dataDir), dm.memPliki)) {
        err(QStringLiteral("Подключите регистратор KRIOTRAK к порту USB"));
        return ExitNoRecorder;
    }
    // A recorder drive without an image: nothing to import.
    if (dm.memPliki.isEmpty())
        return ExitOk;
    if (!openDatabase(o, dm))
        return ExitError;
    return importFiles(dm, dm.memPliki, registerNew);
}

} // namespace cli
