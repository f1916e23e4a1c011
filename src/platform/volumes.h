#pragma once
// Removable volumes: the mounted file systems whose block device is removable or
// sits on USB, with their labels, ordered by mount point. The environment
// variable KRIOTRAKR_REMOVABLE_VOLUMES ("LABEL=PATH;LABEL=PATH", in drive order)
// replaces the list, for tests and for a recorder image kept in a folder; an
// entry without "=" is a volume whose label cannot be read.
#include <QList>
#include <QString>

struct Volume {
    QString label;           // as the file system holds it
    bool labelRead = true;   // false: the label could not be read
    QString root;            // mount point, with a trailing "/"
};

QList<Volume> removableVolumes();

// The list the variable gives (exposed for tests).
QList<Volume> volumesFromText(const QString &text);
