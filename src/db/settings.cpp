/*
 * Loads and saves the program's settings in an ini file and turns the work mode into a database
 * connection string; the password is read from the environment and not written back.
 */
#include "db/settings.h"

#include "core/inifile.h"
#include "platform/programfolder.h"

namespace {
const QString kWorkMode = QStringLiteral("TrybPracy");
const QString kServer = QStringLiteral("NazwaSerwera");
const QString kUser = QStringLiteral("Uzytkownik");
} // namespace

ProgramSettings readSettings(const QString &programFolder)
{
    const IniFile ini(withTrailingSlash(programFolder) + settings::kFileName);
    ProgramSettings s;
    // Only the low byte counts: a stored 257 becomes 1, direct mode, while 256 becomes 0, network
    // mode.
    s.workMode = quint8(ini.readInteger(settings::kSection, kWorkMode, 1) & 0xFF);
    s.serverName = ini.readString(settings::kSection, kServer, settings::kDefaultServer);
    s.userName = ini.readString(settings::kSection, kUser, settings::kDefaultUser);
    s.password = qEnvironmentVariable(settings::kPasswordVariable);
    return s;
}

void writeSettings(const QString &programFolder, const ProgramSettings &s)
{
    IniFile ini(withTrailingSlash(programFolder) + settings::kFileName);
    ini.writeInteger(settings::kSection, kWorkMode, s.workMode);
    ini.writeString(settings::kSection, kServer, s.serverName);
    ini.writeString(settings::kSection, kUser, s.userName);
    ini.save();
}

QString connectionStringFor(quint8 workMode, const QString &serverName, const QString &programFolder)
{
    // Mode 1 ignores serverName; in every other mode, 0 included, programFolder plays no part.
    if (workMode == 1)
        return QStringLiteral("localhost:") + withTrailingSlash(programFolder) + settings::kDatabaseFile;
    return serverName;
}
