/*
 * Decides which folder holds the program's data and remembers it for the whole process.
 * initProgramFolder() takes the given option or else picks between the executable's folder and the
 * user's data folder, and stores the choice through setProgramFolder(); programFolder() is empty
 * until one of them has run.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace {
// Written only by setProgramFolder(), so once set it ends in a slash and a file name can be
// appended directly.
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
    // The system's program folders hold no one's data, also when root, who may
    // write there, runs the program.
    static const QStringList systemFolders = {
        QStringLiteral("/usr/bin"),       QStringLiteral("/usr/sbin"),       QStringLiteral("/usr/games"),
        QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/local/sbin"), QStringLiteral("/bin"),
        QStringLiteral("/sbin"),
    };
    static const QStringList systemPrefixes = {QStringLiteral("/usr/lib"), QStringLiteral("/usr/libexec"),
                                               QStringLiteral("/usr/local/lib")};
    // Links are resolved first, so a linked folder is judged by where it leads. The canonical path
    // is empty for a folder that does not exist; the cleaned absolute path serves then.
    QString canonical = QFileInfo(executableFolder).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(executableFolder).absoluteFilePath());
    const bool systemFolder =
        systemFolders.contains(canonical) ||
        std::any_of(systemPrefixes.begin(), systemPrefixes.end(), [&](const QString &prefix) {
            // The added slash keeps the match to whole folder names: /usr/lib/app matches
            // /usr/lib, but /usr/lib64 does not.
            return canonical == prefix || canonical.startsWith(prefix + QLatin1Char('/'));
        });
    if (systemFolder || !QFileInfo(executableFolder).isWritable())
        return userDataFolder();
    return withTrailingSlash(executableFolder);
}

QString initProgramFolder(const QString &dataDirOption, bool create)
{
    // A relative option is resolved against the working directory now, so a later change of
    // directory does not move the data.
    const QString folder = dataDirOption.isEmpty() ? folderBesideExecutable(QCoreApplication::applicationDirPath())
                                                   : QFileInfo(dataDirOption).absoluteFilePath();
    if (create)
        QDir().mkpath(folder);
    setProgramFolder(folder);
    return currentFolder;
}

QString programFolder() { return currentFolder; }

void setProgramFolder(const QString &folder) { currentFolder = withTrailingSlash(folder); }
