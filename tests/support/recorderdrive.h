#pragma once
// A recorder drive for tests: a folder named in KRIOTRAKR_REMOVABLE_VOLUMES
// under the recorder label, holding a simulated "data0000.bin" when asked to.
// The variable is removed again when the drive goes.
#include "recorder/simulator.h"
#include "support/testsupport.h"

#include <QTemporaryDir>

namespace testsupport {

class RecorderDrive {
public:
    explicit RecorderDrive(const QByteArray &image) : RecorderDrive() { setImage(image); }
    RecorderDrive() { plugIn(); }
    ~RecorderDrive() { pullOut(); }

    static QByteArray simulated(int serial, qint64 days = 2)
    {
        SimulatorOptions o;
        o.serial = serial;
        o.days = days;
        return simulateImage(o);
    }

    void setImage(const QByteArray &image) const { writeFile(imagePath(), image); }
    QString imagePath() const { return root.filePath(QStringLiteral("data0000.bin")); }
    void plugIn() const { qputenv("KRIOTRAKR_REMOVABLE_VOLUMES", "ZIDIZEVIZID=" + root.path().toUtf8()); }
    static void pullOut() { qunsetenv("KRIOTRAKR_REMOVABLE_VOLUMES"); }

    QTemporaryDir root;
};

} // namespace testsupport
