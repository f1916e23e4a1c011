/*
 * Finds the recorder's drive by volume label, in a given list or among the removable volumes.
 */
#include "import/drive.h"

QString findRecorderDrive(const QList<Volume> &volumes, const DriveSearchProgress &progress)
{
    for (int i = 0; i < volumes.size(); ++i) {
        const Volume &v = volumes[i];
        // Text from the first NUL on is dropped, so padding cannot spoil the whole-label
        // comparison.
        const QString label = v.label.left(100).section(QChar(0), 0, 0);
        const bool found = v.labelRead && label.toUpper() == kRecorderLabel;
        if (progress)
            progress(i + 1, int(volumes.size()));
        if (found)
            return v.root;
    }
    return QString();
}

QString findRecorderDrive(const DriveSearchProgress &progress)
{
    return findRecorderDrive(removableVolumes(), progress);
}
