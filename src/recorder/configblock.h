#pragma once
// The configuration block "config11.bin": the recorder's header block with the
// settings of the set-up put into their fields and a CRC-16/MODBUS check word.
#include "recorder/headerblock.h"

#include <QString>
#include <QStringList>
#include <array>

inline constexpr char ConfigFileName[] = "config11.bin";

// Every setting the set-up edits, in the user's units. Arrays are per probe or
// door, index 0 for number 1.
struct RecorderSettings {
    int recordInterval = 1;                // 1 .. 255
    std::array<QString, 2> headerLines;    // 32 bytes each on the recorder
    std::array<QString, 2> footerLines;
    std::array<QString, 4> probeNames;     // 16 bytes each
    std::array<QString, 4> doorNames;
    std::array<bool, 4> alarmEnabled{};
    std::array<double, 4> alarmMax{};      // degrees
    std::array<double, 4> alarmMin{};
    std::array<int, 4> alarmDelay{};       // 0 .. 255
    std::array<bool, 4> extraAlarmEnabled{};
    std::array<double, 4> extraAlarmMaxShift{}; // degrees, -10.0 .. 10.0
    std::array<double, 4> extraAlarmMinShift{};
    std::array<int, 4> extraAlarmDelay{};
    std::array<bool, 4> preAlarmEnabled{};
    std::array<double, 4> preAlarmMax{};
    std::array<double, 4> preAlarmMin{};
    std::array<int, 4> preAlarmDelay{};

    bool operator==(const RecorderSettings &) const = default;
};

// The settings as the set-up shows them: texts decoded whole (trailing spaces
// kept), a check box on when its byte is exactly 1, limits and shifts in degrees.
// Values outside a field's range are brought to the nearer bound (an interval of
// 0 becomes 1, a shift byte beyond +-100 becomes +-10.0).
RecorderSettings settingsFromHeader(const HeaderBlock &header);

// The header block with the settings put into their fields and the check word
// computed. Degrees are rounded to tenths, an exact half to the even neighbour.
// A value that does not fit its field is refused with an Error naming the field.
HeaderBlock buildConfigBlock(const HeaderBlock &header, const RecorderSettings &settings);

// Sets the setting of the named field from text in the header command's units
// (enable fields 0 or 1, limits and shifts in degrees with a point). Unknown
// fields, fields the set-up does not edit and malformed values are refused with
// an Error naming the field; ranges are checked by buildConfigBlock.
void setSettingFromText(RecorderSettings &settings, const QString &name, const QString &value);

// The fields whose value differs between two header blocks, each as
// "Name: old -> new" in the header command's units, in the header's order (the
// check word left out).
QStringList changedFields(const HeaderBlock &before, const HeaderBlock &after);

struct SendResult {
    enum Outcome {
        Ok,
        LocalWriteFailed, // the program folder's file could not be written; nothing was copied
        CopyFailed,       // the copy to the drive failed; the local file stays
    };
    Outcome outcome = Ok;
    QString errorText; // the file system's error text when a step failed
};

// The file steps of sending a configuration: writes `block` anew as
// "config11.bin" in the program folder, then copies that file to the drive root
// under the same name, replacing one already there. Folders may end in "/".
SendResult sendConfigurationFiles(const QByteArray &block, const QString &programFolder,
                                  const QString &driveRoot);
