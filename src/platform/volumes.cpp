/*
 * Finds removable drives by joining three system views: the by-label links give labels,
 * /proc/self/mountinfo gives mounts, and /sys tells which block devices are removable or on USB.
 * The canonical device path is the key, so a label link and a mount source are both resolved
 * before they are compared. When the environment variable is set, its text is parsed instead and
 * none of these is read.
 */
#include "platform/volumes.h"

#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace {

// by-label names escape unusual bytes as \xHH.
QString unescapeLabel(const QString &name)
{
    // Bytes are collected first and decoded at the end, because one UTF-8 character may be spread
    // over several escapes.
    QByteArray bytes;
    const QByteArray raw = QFile::encodeName(name);
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 3 < raw.size() && raw[i + 1] == 'x') {
            bool ok = false;
            const int b = raw.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(b));
                i += 3;
                continue;
            }
        }
        bytes.append(raw[i]);
    }
    return QString::fromUtf8(bytes);
}

// Mount fields escape blanks as \040 and the like.
QString unescapeMount(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int b = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out.append(char(b));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return QFile::decodeName(out);
}

// The device, or the disk it belongs to, is removable or on USB.
bool removableDevice(const QString &device)
{
    const QString name = QFileInfo(device).fileName();
    const QString sys = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sys.isEmpty())
        return false;
    if (sys.contains(QLatin1String("/usb")))
        return true;
    // A partition's directory has no "removable" file, so the search climbs from .../sdb/sdb1 to
    // .../sdb. The first such file found decides.
    for (QString dir = sys; dir.startsWith(QLatin1String("/sys/devices/")); dir = QFileInfo(dir).path()) {
        QFile f(dir + QStringLiteral("/removable"));
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

QList<Volume> volumesFromText(const QString &text)
{
    QList<Volume> volumes;
    for (const QString &entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the first "=" splits, so a path may contain more of them: "A=/x;/y" gives label A
        // at /x/ and an unread label at /y/.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        Volume v;
        v.labelRead = eq >= 0;
        v.label = eq >= 0 ? entry.left(eq) : QString();
        v.root = withTrailingSlash(eq >= 0 ? entry.mid(eq + 1) : entry);
        volumes << v;
    }
    return volumes;
}

QList<Volume> removableVolumes()
{
    // Set but empty still counts as set and gives an empty list.
    if (qEnvironmentVariableIsSet("KRIOTRAKR_REMOVABLE_VOLUMES"))
        return volumesFromText(qEnvironmentVariable("KRIOTRAKR_REMOVABLE_VOLUMES"));

    // Labels of the devices that have one.
    QMap<QString, QString> labels;  // canonical device path -> label
    const QDir byLabel(QStringLiteral("/dev/disk/by-label"));
    for (const QFileInfo &link : byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
        labels.insert(link.canonicalFilePath(), unescapeLabel(link.fileName()));

    QList<Volume> volumes;
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return volumes;
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        // id parent major:minor root mountpoint options ... - fstype source superoptions
        const QList<QByteArray> f = line.split(' ');
        // The number of optional fields before the lone "-" varies, so the source is counted from
        // the dash, not from the line's start.
        const qsizetype dash = f.indexOf("-");
        if (dash < 0 || dash + 2 >= f.size() || f.size() < 5)
            continue;
        // Sources that are no device path, such as "tmpfs", fail the /dev/ test below.
        const QString device = QFileInfo(unescapeMount(f[dash + 2])).canonicalFilePath();
        if (!device.startsWith(QLatin1String("/dev/")) || !removableDevice(device))
            continue;
        Volume v;
        v.root = withTrailingSlash(unescapeMount(f[4]));
        // A device without a by-label link is still listed, with its label marked as not read.
        v.labelRead = labels.contains(device);
        v.label = labels.value(device);
        volumes << v;
    }
    std::sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) { return a.root < b.root; });
    return volumes;
}
