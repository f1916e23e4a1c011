#include "uitest.h"

#include "db/fb.h"
#include "db/datamodule.h"
#include "platform/programfolder.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"

#include <QElapsedTimer>
#include <QThread>

namespace uitest {

using testsupport::Engine;

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        processEvents();
        QThread::msleep(2);  // between two looks, the other threads get on
    }
    return true;
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Program::Program(Engine engine, testsupport::TestDatabase::Content content) : engine(engine), db(engine, content)
{
    setProgramFolder(folder.path());
    writeSettings("[Parametry]\r\nTrybPracy=2\r\nNazwaSerwera=" + db.connectionString().toUtf8() + "\r\n");
    qputenv("KRIOTRAKR_PASSWORD", testsupport::passwordFor(engine).toUtf8());
    MessageService::install(&messages);
}

Program::~Program()
{
    window.reset();
    processEvents();
    dataModule().database.close();  // before the test database is dropped
    MessageService::install(nullptr);
    qunsetenv("KRIOTRAKR_PASSWORD");
}

void Program::writeSettings(const QByteArray &ini) const
{
    testsupport::writeFile(settingsFile(), ini);
}

QString Program::settingsFile() const
{
    return folder.filePath(QStringLiteral("kriotrakR.ini"));
}

MainWindow &Program::start()
{
    window = std::make_unique<MainWindow>();
    window->show();
    const QString caption = window->windowTitle();
    waitUntil([&] { return window->windowTitle() != caption; });
    return *window;
}

void WindowTest::SetUp()
{
    EngineTest::SetUp();
    if (IsSkipped())
        return;
    program = std::make_unique<Program>(GetParam());
    window = &program->start();
}

} // namespace uitest

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");  // no keyring: passwords stay in the program
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    dataModule().database.close();
    fb::shutdownClient();
    return status;
}
