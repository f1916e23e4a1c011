#pragma once
// The main window started on a test database with a drive search every 100 ms,
// for the read-out and tile tests; the recorder drive goes with the test.
#include "uitest.h"

#include "support/recorderdrive.h"
#include "ui/mainwindow.h"

#include <QTimer>

class SearchingProgram : public testing::TestWithParam<testsupport::Engine> {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_SERVER(GetParam());
        program = std::make_unique<uitest::Program>(GetParam());
        window = &program->start();
        searchTimer()->setInterval(100);
    }
    void TearDown() override { testsupport::RecorderDrive::pullOut(); }

    QTimer *searchTimer() const { return window->findChild<QTimer *>(QStringLiteral("Timerwyszukiwanie")); }

    std::unique_ptr<uitest::Program> program;
    MainWindow *window = nullptr;
};
