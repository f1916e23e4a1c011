#pragma once
// The program speaks Russian: Qt's own texts (standard buttons, the file
// dialog) and the messages of the layers it shares with the command-line tool
// get their Russian form from translators installed on the application.
#include <QString>

class QCoreApplication;

// Installs Qt's Russian translations and the program's own; the names of
// those that could not be loaded (none when all were).
QStringList installRussianTranslations(QCoreApplication &app);

// Numbers and dates follow the user's locale; where none is set (the C
// locale, as under a bare X server), the Russian one.
void useRussianLocaleWhereNoneIsSet();
