#pragma once
// The recorder drive search thread: one search, its result read by the owner
// after the thread has finished (QThread::finished arrives on the owner's thread).
#include "import/readout.h"

#include <QThread>

class DriveSearchThread : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    ~DriveSearchThread() override { wait(); }

    int count = 0;
    QList<int> serials;
    QList<HeaderBlock> headers;

protected:
    void run() override
    {
        const DriveSearchResult found = searchRecorderDrive();
        count = found.count;
        serials = found.serials;
        headers = found.headers;
    }
};
