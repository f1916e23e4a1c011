#pragma once
// The program folder holds "kriotrakR.ini", "dump0.bin", "config11.bin" and the
// direct-mode database: the executable's folder, the folder of --data-dir, or the
// per-user data folder when the executable's folder is not writable or is one of
// the system's program folders (an installed program). Always with a trailing "/".
#include <QString>

QString withTrailingSlash(const QString &folder);

// The per-user data folder of an installed program ($XDG_DATA_HOME/kriotrakr/,
// by default ~/.local/share/kriotrakr/), the same for the program and the tool.
QString userDataFolder();

// The program folder without --data-dir for an executable in executableFolder:
// that folder, or userDataFolder() for a system folder (/usr/bin, /usr/local/bin,
// /usr/lib/..., ...) or one the user may not write to.
QString folderBesideExecutable(const QString &executableFolder);

// Decides the program folder and remembers it for programFolder(). Call once at
// start, after QCoreApplication. With `create`, a folder that does not exist yet
// is made: only what writes there (settings, a new database, a recorder's image)
// makes it; a read leaves the file system as it was.
QString initProgramFolder(const QString &dataDirOption, bool create = true);

QString programFolder();
void setProgramFolder(const QString &folder);
