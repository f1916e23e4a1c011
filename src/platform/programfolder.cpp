#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString programFolder;
}

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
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
            folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
            QDir().mkpath(folder);
        }
    }
    setProgramFolder(folder);
    return programFolder;
}

QString ProgramFolder() { return programFolder; }

void setProgramFolder(const QString &folder) { programFolder = withTrailingSlash(folder); }
