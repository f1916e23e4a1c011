// Fonts and PDF need a QGuiApplication: one for the whole test program, on the
// offscreen platform.
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

class GuiApplication : public testing::Environment {
public:
    void SetUp() override
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = new QGuiApplication(m_argc, m_argv);
    }
    void TearDown() override { delete m_app; }

private:
    int m_argc = 1;
    char m_name[16] = "reports_tests";
    char *m_argv[2] = {m_name, nullptr};
    QGuiApplication *m_app = nullptr;
};

const auto *const registered = testing::AddGlobalTestEnvironment(new GuiApplication);

} // namespace
