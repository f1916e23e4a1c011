#pragma once
// The main window started on a test database with a drive search every 100 ms,
// for the read-out and tile tests; the recorder drive goes with the test.
#include "uitest.h"

#include "support/recorderdrive.h"
#include "ui/drivesearch.h"
#include "ui/mainwindow.h"

class SearchingProgram : public uitest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (!IsSkipped())
            search().setInterval(100);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        testsupport::RecorderDrive::pullOut();
    }

    DriveSearch &search() const { return window->driveSearch(); }
    // Waits until the drive search has ended this many more searches.
    bool searchesEnded(int count) const
    {
        int ended = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&search(), &DriveSearch::searchEnded, [&ended] { ++ended; });
        const bool done = uitest::waitUntil([&] { return ended >= count; });
        QObject::disconnect(counting);
        return done;
    }
};
