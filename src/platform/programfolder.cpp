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

QString initProgramFolder(const QString &dataDirOption)
{
    QString folder;
    if (!dataDirOption.isEmpty()) {
        QDir().mkpath(dataDirOption);
        folder = QFileInfo(dataDirOption).absoluteFilePath();
    } else {
        folder = QCoreApplication::applicationDirPath();
        if (!QFileInfo(folder).isWritable()) {
            folder = userDataFolder();
            QDir().mkpath(folder);
        }
    }
    setProgramFolder(folder);
    return currentFolder;
}

QString programFolder() { return currentFolder; }

void setProgramFolder(const QString &folder) { currentFolder = withTrailingSlash(folder); }
