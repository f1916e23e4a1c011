#pragma once
// The recorder drive: the removable volume labelled "ZIDIZEVIZID", whose root
// holds the recorder's memory image "data0000.bin".
#include "platform/volumes.h"

#include <QString>

#include <functional>

inline const QString kRecorderLabel = QStringLiteral("ZIDIZEVIZID");
inline const QString kImageFileName = QStringLiteral("data0000.bin");
// What the user is told when no recorder drive is connected.
inline const QString kConnectRecorderMessage = QStringLiteral("Подключите регистратор KRIOTRAK к порту USB");

// Called after each volume examined: how many so far, of how many in all.
using DriveSearchProgress = std::function<void(int examined, int count)>;

// The root (with a trailing "/") of the first volume whose label, upper-cased,
// equals the recorder label whole; empty when none does. A volume whose label
// cannot be read does not match.
QString findRecorderDrive(const QList<Volume> &volumes, const DriveSearchProgress &progress = {});
QString findRecorderDrive(const DriveSearchProgress &progress = {});
