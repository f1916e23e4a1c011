/*
 * Picks the recorder's drive from a volume list by its label, ignoring case and anything after a
 * NUL character.
 */
#include "recorder/drive.h"

QString FindRecorderDrive(const QList<Volume> &volumes)
{
    for (const Volume &v : volumes) {
        const QString label = v.label.left(100).section(QChar(0), 0, 0);
        if (v.labelRead && label.toUpper() == kRecorderLabel)
            return v.root;
    }
    return QString();
}

QString FindRecorderDrive()
{
    return FindRecorderDrive(RemovableVolumes());
}
