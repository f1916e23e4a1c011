#pragma once
// The recorder drive: the removable volume labelled "ZIDIZEVIZID", whose root
// holds the recorder's memory image "data0000.bin".
#include "platform/volumes.h"

#include <QString>

inline const QString kRecorderLabel = QStringLiteral("ZIDIZEVIZID");
inline const QString kImageFileName = QStringLiteral("data0000.bin");

// The root (with a trailing "/") of the first volume whose label, upper-cased,
// equals the recorder label whole; empty when none does. A volume whose label
// cannot be read does not match.
QString FindRecorderDrive(const QList<Volume> &volumes);
QString FindRecorderDrive();
