/*
 * Moves settings between the recorder's header block and RecorderSettings, and writes the finished
 * block to disk. The header field table drives both directions: each field's kind selects the C++
 * type, the range and the conversion, and its group and index select the member. Reading brings
 * odd values into range, while building refuses them with an Error. Text input is only parsed
 * here, so its ranges are checked when the block is built.
 */
#include "recorder/configblock.h"

#include "core/error.h"
#include "recorder/recordertext.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <unistd.h>
#include <variant>

namespace {

using SettingRef = std::variant<std::monostate, int *, bool *, double *, QString *>;

// The member of the settings that holds a header field; nothing for the fields
// the set-up keeps as they are.
SettingRef settingOf(RecorderSettings &s, const HeaderField &f)
{
    namespace L = HeaderLayout;
    // The group is the offset of the first field in a numbered series and the index counts from 0,
    // so AlarmMax3 has group AlarmMax and index 2.
    const int i = f.index;
    switch (f.group) {
    case L::RecordInterval: return &s.recordInterval;
    case L::HeaderLine1: return &s.headerLines[0];
    case L::HeaderLine2: return &s.headerLines[1];
    case L::FooterLine1: return &s.footerLines[0];
    case L::FooterLine2: return &s.footerLines[1];
    case L::ProbeName: return &s.probeNames[i];
    case L::DoorName: return &s.doorNames[i];
    case L::AlarmEnabled: return &s.alarmEnabled[i];
    case L::AlarmMax: return &s.alarmMax[i];
    case L::AlarmMin: return &s.alarmMin[i];
    case L::AlarmDelay: return &s.alarmDelay[i];
    case L::ExtraAlarmEnabled: return &s.extraAlarmEnabled[i];
    case L::ExtraAlarmMaxShift: return &s.extraAlarmMaxShift[i];
    case L::ExtraAlarmMinShift: return &s.extraAlarmMinShift[i];
    case L::ExtraAlarmDelay: return &s.extraAlarmDelay[i];
    case L::PreAlarmEnabled: return &s.preAlarmEnabled[i];
    case L::PreAlarmMax: return &s.preAlarmMax[i];
    case L::PreAlarmMin: return &s.preAlarmMin[i];
    case L::PreAlarmDelay: return &s.preAlarmDelay[i];
    default: return {};
    }
}

// T must match the field's kind: int for Interval and Delay, bool for Enable, double for Limit and
// Shift, QString for Text. With another type, or a field that has no setting, std::get throws
// std::bad_variant_access.
template <class T> T &setting(RecorderSettings &s, const HeaderField &f)
{
    return *std::get<T *>(settingOf(s, f));
}

struct Range {
    int min;
    int max;
};
constexpr Range IntervalRange{1, 255};
constexpr Range DelayRange{0, 255};
constexpr Range LimitRange{-32768, 32767}; // tenths
constexpr Range ShiftRange{-100, 100};     // tenths

Range rangeOf(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Interval: return IntervalRange;
    case FieldKind::Limit: return LimitRange;
    case FieldKind::Shift: return ShiftRange;
    default: return DelayRange; // delays; enable bytes and texts have no range
    }
}

int checkedInt(const HeaderField &f, int value)
{
    const Range r = rangeOf(f.kind);
    if (value < r.min || value > r.max)
        throw Error(QCoreApplication::translate("ConfigBlock", "%1: %2 is out of range %3 .. %4").arg(f.name).arg(value).arg(r.min).arg(r.max));
    return value;
}

// Degrees to tenths, an exact half to the even neighbour. Degrees come from
// decimal text, so a product within a hair of a half (2.25 * 10, 25.35 * 10) is
// taken as the half it stands for.
double roundToTenths(double degrees)
{
    // Works for negatives too: -0.25 gives -2.5, whose floor -3 is odd, so the result is -2; -0.35
    // gives -3.5, whose floor -4 is even and stays.
    const double tenths = degrees * 10.0;
    const double below = std::floor(tenths);
    if (std::abs(tenths - below - 0.5) < 1e-6)
        return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
    return std::round(tenths);
}

// The range is tested after rounding, so a shift of 10.05 becomes 100 tenths and passes, while
// 10.06 becomes 101 and is refused.
int checkedTenths(const HeaderField &f, double degrees)
{
    const Range r = rangeOf(f.kind);
    const double tenths = roundToTenths(degrees);
    // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused as
    // well. It must come before the conversion to int, which is undefined for values that do not
    // fit.
    if (!(tenths >= r.min && tenths <= r.max))
        throw Error(QCoreApplication::translate("ConfigBlock", "%1: %2 is out of range %3 .. %4")
                        .arg(f.name, QLocale::c().toString(degrees, 'g', QLocale::FloatingPointShortest),
                             formatTenths(r.min), formatTenths(r.max)));
    return int(tenths);
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Writes `bytes` as a new file, replacing one already there, and forces it to the
// device: a recorder drive may be unplugged as soon as the user sees "OK".
// Returns the file system's error text, empty on success.
QString writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.exists() && !file.remove())
        return file.errorString();
    // NewOnly makes the open fail if a file of that name has appeared again since the removal.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    // flush hands Qt's buffer to the kernel and must come before fsync, which only forces out what
    // the kernel already has.
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
    if (::fsync(file.handle()) != 0)
        return qt_error_string(errno);
    file.close();
    return file.error() == QFileDevice::NoError ? QString() : file.errorString();
}

} // namespace

RecorderSettings settingsFromHeader(const HeaderBlock &header)
{
    RecorderSettings s;
    for (const HeaderField &f : headerFields()) {
        // Clamping is done in the stored unit, before the division: a shift byte of 127 becomes
        // 100 and then 10.0 degrees, a limit of 51 becomes 5.1.
        const qint64 v = header.value(f);
        const Range r = rangeOf(f.kind);
        switch (f.kind) {
        case FieldKind::Interval:
        case FieldKind::Delay: setting<int>(s, f) = int(std::clamp<qint64>(v, r.min, r.max)); break;
        case FieldKind::Enable: setting<bool>(s, f) = v == 1; break;
        case FieldKind::Limit:
        case FieldKind::Shift: setting<double>(s, f) = int(std::clamp<qint64>(v, r.min, r.max)) / 10.0; break;
        case FieldKind::Text: setting<QString>(s, f) = decodeRecorderText(header.text(f)); break;
        default: break;
        }
    }
    return s;
}

// Starts from a copy of the given header, so fields without a setting and bytes outside the table
// keep their values. An Error thrown midway leaves the caller's header and settings untouched.
HeaderBlock buildConfigBlock(const HeaderBlock &header, const RecorderSettings &settings)
{
    RecorderSettings s = settings; // settingOf hands out pointers into a copy of our own
    HeaderBlock block = header;
    for (const HeaderField &f : headerFields()) {
        switch (f.kind) {
        case FieldKind::Interval:
        case FieldKind::Delay: block.setValue(f, checkedInt(f, setting<int>(s, f))); break;
        // Normalises the byte: a stored 7, which settingsFromHeader reads as off, is written back
        // as 0.
        case FieldKind::Enable: block.setValue(f, setting<bool>(s, f) ? 1 : 0); break;
        case FieldKind::Limit:
        case FieldKind::Shift: block.setValue(f, checkedTenths(f, setting<double>(s, f))); break;
        case FieldKind::Text: block.setText(f, encodeRecorderText(setting<QString>(s, f))); break;
        default: break;
        }
    }
    // Must stay after the loop, since the check word covers the bytes written there.
    block.updateChecksum();
    return block;
}

void setSettingFromText(RecorderSettings &s, const QString &name, const QString &value)
{
    const HeaderField *f = findHeaderField(name);
    if (!f)
        throw Error(QCoreApplication::translate("ConfigBlock", "%1: no such header field").arg(name));
    // Has to come before the switch: the kinds refused here have no member in RecorderSettings.
    if (!isEditable(f->kind))
        throw Error(QCoreApplication::translate("ConfigBlock", "%1: this field cannot be set").arg(name));
    bool ok = true;
    switch (f->kind) {
    case FieldKind::Interval:
    case FieldKind::Delay: setting<int>(s, *f) = value.toInt(&ok); break;
    case FieldKind::Enable:
        if (value != QLatin1String("0") && value != QLatin1String("1"))
            throw Error(QCoreApplication::translate("ConfigBlock", "%1: \"%2\" is not 0 or 1").arg(name, value));
        setting<bool>(s, *f) = value == QLatin1String("1");
        break;
    case FieldKind::Limit:
    case FieldKind::Shift: {
        const double degrees = value.toDouble(&ok);
        ok = ok && std::isfinite(degrees);
        setting<double>(s, *f) = degrees;
        break;
    }
    case FieldKind::Text: setting<QString>(s, *f) = value; break;
    default: break;
    }
    if (!ok)
        throw Error(QCoreApplication::translate("ConfigBlock", "%1: \"%2\" is not a number").arg(name, value));
}

// The local file is written first and then read back as the source of the copy, so the outcome
// tells which of the two steps failed.
SendResult sendConfigurationFiles(const QByteArray &block, const QString &programFolder, const QString &driveRoot)
{
    const QString fileName = QString::fromLatin1(ConfigFileName);
    const QString localPath = joinPath(programFolder, fileName);
    if (const QString error = writeNewFile(localPath, block); !error.isEmpty())
        return {SendResult::LocalWriteFailed, error};

    const QString drivePath = joinPath(driveRoot, fileName);
    // A missing file has an empty canonical path, so a drive without the file never matches the
    // local one just written. Without this test, the copy step would delete and rewrite the file
    // already in place.
    if (QFileInfo(localPath).canonicalFilePath() == QFileInfo(drivePath).canonicalFilePath())
        return {}; // the program runs from the drive itself: the file is in place
    QFile local(localPath);
    if (!local.open(QIODevice::ReadOnly))
        return {SendResult::CopyFailed, local.errorString()};
    if (const QString error = writeNewFile(drivePath, local.readAll()); !error.isEmpty())
        return {SendResult::CopyFailed, error};
    return {};
}

// Compares the displayed texts, so a limit going from 50 to 51 tenths reads "AlarmMax1: 5 -> 5.1".
// The check word is skipped because it merely follows from the other changes.
QStringList changedFields(const HeaderBlock &before, const HeaderBlock &after)
{
    QStringList lines;
    for (const HeaderField &f : headerFields()) {
        if (f.name == QLatin1String("Checksum"))
            continue;
        const QString old = before.displayValue(f);
        const QString now = after.displayValue(f);
        if (old != now)
            lines << QStringLiteral("%1: %2 -> %3").arg(f.name, old, now);
    }
    return lines;
}
