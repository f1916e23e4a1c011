#pragma once
// Program settings: "kriotrakR.ini" in the program folder, section "Parametry".
#include <QString>

namespace settings {
inline const QString kFileName = QStringLiteral("kriotrakR.ini");
inline const QString kSection = QStringLiteral("Parametry");
inline const QString kDefaultServer = QStringLiteral("serwer:c:\\program files\\arktena\\termavia2\\datanew.gdb");
inline const QString kDefaultUser = QStringLiteral("SYSDBA");
inline const char kPasswordVariable[] = "KRIOTRAKR_PASSWORD";
inline const QString kDatabaseFile = QStringLiteral("KRIOTRAKR.GDB");
} // namespace settings

// The in-memory copy of the settings, read once at start and written back by the
// settings dialog.
struct ProgramSettings {
    quint8 workMode = 1;  // work mode, the low byte of the stored integer: 1 direct, else network
    QString serverName = settings::kDefaultServer;  // the network-mode connection string
    QString userName = settings::kDefaultUser;        // key "Uzytkownik"
    QString password;  // never in the file: from the environment (or the keyring)

    bool directMode() const { return workMode == 1; }
};

// Reads the settings of the folder's "kriotrakR.ini"; defaults when it is missing.
// The password comes from the environment variable KRIOTRAKR_PASSWORD.
ProgramSettings readSettings(const QString &programFolder);

// Writes TrybPracy, NazwaSerwera and the user name, keeping the rest of the file.
// Throws Error when the file cannot be written.
void writeSettings(const QString &programFolder, const ProgramSettings &s);

// Work mode 1: "localhost:" + program folder + "KRIOTRAKR.GDB"; any other mode:
// the server name exactly as stored.
QString connectionStringFor(quint8 workMode, const QString &serverName, const QString &programFolder);
