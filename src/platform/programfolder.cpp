#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString currentFolder;
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString userDataFolder()
{
    // One folder for both programs, whatever name each runs under: the tool
    // works on the program's settings and database.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kriotrakr/");
}

QString folderBesideExecutable(const QString &executableFolder)
{
    // The system's program folders (/usr/... and the /bin, /sbin of old) hold no
    // one's data, also when root, who may write there, runs the program.
    QString canonical = QFileInfo(executableFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(executableFolder).absoluteFilePath());
    const bool systemFolder = canonical.startsWith(QLatin1String("/usr/")) || canonical == QLatin1String("/bin") ||
                              canonical == QLatin1String("/sbin");
    if (systemFolder || !QFileInfo(executableFolder).isWritable())
        return userDataFolder();
    return withTrailingSlash(executableFolder);
}

QString initProgramFolder(const QString &dataDirOption)
{
    QString folder;
    if (!dataDirOption.isEmpty()) {
        QDir().mkpath(dataDirOption);
        folder = QFileInfo(dataDirOption).absoluteFilePath();
    } else {
        folder = folderBesideExecutable(QCoreApplication::applicationDirPath());
        QDir().mkpath(folder);
    }
    setProgramFolder(folder);
    return currentFolder;
}

QString programFolder() { return currentFolder; }

void setProgramFolder(const QString &folder) { currentFolder = withTrailingSlash(folder); }
