// The import command: recorder memory images into the database.
#include "cli/commands.h"

#include "import/registration.h"
#include "db/datamodule.h"
#include "recorder/headerblock.h"
#include "import/import.h"

#include <cstdio>
#include <unistd.h>

namespace cli {

namespace {

// A bar on stderr, redrawn in place.
void showBar(qint64 done, qint64 total)
{
    const int width = 40;
    // Multiplying before dividing keeps the integer result exact enough: 30 of 120 gives 30 * 40 /
    // 120 = 10 marks and 25%. A total of 0 draws a full bar and avoids a division by zero.
    const int filled = total > 0 ? int(done * width / total) : width;
    // The temporary byte arrays live until the end of this statement, so their constData()
    // pointers hold for the whole call.
    std::fprintf(stderr, "\r[%s%s] %3d%%", QByteArray(filled, '#').constData(),
                 QByteArray(width - filled, ' ').constData(), total > 0 ? int(done * 100 / total) : 100);
    std::fflush(stderr);
}

} // namespace

// The arguments are checked in full before the database is opened, so a usage error changes
// nothing in it.
int cmdImport(const Options &o)
{
    bool registerNew = false;
    QStringList images;
    for (const QString &a : o.args) {
        if (a == QLatin1String("--register") && registerNew)
            return usageError(QStringLiteral("--register is given twice"));
        if (a == QLatin1String("--register"))
            registerNew = true;
        else if (a.startsWith(QLatin1String("--")))
            return usageError(QStringLiteral("unknown import option ") + a);
        else
            images << a;
    }
    if (images.isEmpty())
        return usageError(QStringLiteral("import needs at least one IMAGE"));

    DataModule &dm = dataModule();
    if (!openDatabase(o, dm, true))
        return ExitError;
    return importFiles(dm, images, registerNew);
}

// Also used by cmdReadout(). The images are taken in the given order, and the first one with an
// unregistered recorder ends the run; those before it have been imported by then.
int importFiles(DataModule &dm, const QStringList &images, bool registerNew)
{
    ImportCallbacks callbacks;
    // A recorder not registered yet is registered under its serial number with
    // the name and probe names its header proposes.
    if (registerNew)
        callbacks.registerRecorder = [&dm](int serial, const HeaderBlock &header) {
            return registerFromHeader(dm, serial, header);
        };
    const bool bar = isatty(fileno(stderr));
    if (bar)
        callbacks.progress = showBar;

    for (const QString &image : images) {
        const ImportSummary s = importImage(dm, image, callbacks);
        // The bar has no line break of its own, so it is erased before a message or the summary is
        // printed.
        if (bar)
            std::fputs("\r\033[K", stderr);
        if (s.abandoned) {
            err(QStringLiteral("%1: the recorder %2 is not registered; nothing was imported "
                               "(--register registers it with the names of its header)")
                    .arg(image)
                    .arg(s.serialNumber));
            return ExitNotRegistered;
        }
        out(QStringLiteral("%1: recorder %2: %3 samples stored, %4 skipped, %5 deliveries opened, %6 ends set")
                .arg(image)
                .arg(s.serialNumber)
                .arg(s.samplesStored)
                .arg(s.samplesSkipped)
                .arg(s.deliveriesOpened)
                .arg(s.endsSet));
    }
    return ExitOk;
}

} // namespace cli
