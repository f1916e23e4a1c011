#pragma once
// The recorder drive search thread: one search, its result read by the owner
// after the thread has finished (QThread::finished arrives on the owner's thread).
#include "recorder/readout.h"

#include <QThread>

class cWatek : public QThread {
    Q_OBJECT
public:
    using QThread::QThread;
    ~cWatek() override { wait(); }

    int FoundCount = 0;
    QList<int> FoundSerials;
    QList<HeaderBlock> FoundHeaders;

protected:
    void run() override
    {
        const DriveSearchResult found = SearchRecorderDrive();
        FoundCount = found.FoundCount;
        FoundSerials = found.FoundSerials;
        FoundHeaders = found.FoundHeaders;
    }
};
