// The report commands of the main window: the printout header dialog, the
// preview and the text export.
#include "uitest.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "reports/reportfixture.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"
#include "ui/printheaderdialog.h"
#include "ui/reportpreview.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>

using namespace reportfixture;
using uitest::child;
using uitest::whenModal;

namespace {

class ReportCommands : public uitest::WindowTest {
protected:
    // The stored header, as it is stored.
    QString stored() { return readPrintoutHeader(dataModule()).value_or(QStringLiteral("<none>")); }

    // A key as the focused widget gets it.
    void key(QWidget &target, int k)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    }
};

TEST_P(ReportCommands, HeaderDialogSavesOrDiscardsTheEdits)
{
    auto *button = child<QAbstractButton>(*window, "reportSetupButton");
    auto *action = child<QAction>(*window, "reportConfigurationAction");
    ASSERT_TRUE(button->isEnabled());
    ASSERT_TRUE(action->isEnabled());

    whenModal<PrintHeaderDialog>([](PrintHeaderDialog &d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Конфигурация рапорта"));
        EXPECT_TRUE(d.headerEdit->toPlainText().isEmpty());
        d.headerEdit->setPlainText(QStringLiteral("ООО Холод\nг. Москва"));
        d.saveButton->click();
    });
    button->click();
    EXPECT_EQ(stored(), QStringLiteral("ООО Холод\r\nг. Москва\r\n"));

    // Opened again, it shows the lines; closing without saving keeps them.
    whenModal<PrintHeaderDialog>([](PrintHeaderDialog &d) {
        EXPECT_EQ(d.headerEdit->toPlainText(), QStringLiteral("ООО Холод\nг. Москва"));
        d.headerEdit->setPlainText(QStringLiteral("другой"));
        d.closeButton->click();
    });
    action->trigger();
    EXPECT_EQ(stored(), QStringLiteral("ООО Холод\r\nг. Москва\r\n"));

    whenModal<PrintHeaderDialog>([](PrintHeaderDialog &d) {
        d.headerEdit->clear();
        d.saveButton->click();
    });
    action->trigger();
    EXPECT_EQ(stored(), QString());
}

TEST_P(ReportCommands, PreviewShowsPageOneAndPagesByKeys)
{
    addRecorder(dataModule(), {QStringLiteral("Камера 1")});
    const QDateTime start = wallTime(QDate(2024, 7, 1), QTime(0, 0));
    addMinuteSamples(program->db, start, 2000);
    const QString pdf = program->folder.filePath(QStringLiteral("preview.pdf"));
    int pages = 0;
    whenModal<ReportPreview>([&](ReportPreview &p) {
        EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);
        EXPECT_EQ(p.pageView()->zoom(), 1.0);
        EXPECT_EQ(child<QComboBox>(p, "zoomBox")->currentText(), QStringLiteral("100 %"));
        auto *pageBox = child<QSpinBox>(p, "pageBox");
        EXPECT_EQ(pageBox->value(), 1);
        EXPECT_TRUE(uitest::waitUntil([&] { return p.complete(); }));  // the rest arrives in the background
        pages = pageBox->maximum();
        key(*p.pageView(), Qt::Key_End);
        EXPECT_EQ(pageBox->value(), pages);
        key(*p.pageView(), Qt::Key_PageUp);
        EXPECT_EQ(pageBox->value(), pages - 1);
        key(*p.pageView(), Qt::Key_Home);
        EXPECT_EQ(pageBox->value(), 1);
        key(*p.pageView(), Qt::Key_PageDown);
        EXPECT_EQ(pageBox->value(), 2);
        pageBox->setValue(5);
        EXPECT_EQ(p.pageView()->currentPage(), 4);
        p.writePdf(pdf);
        key(p, Qt::Key_Escape);  // the dialog's own key
    });
    window->printPeriod(kRecorder, start, start.addDays(10));
    EXPECT_EQ(pages, 33);  // 56 lines, then 63 a page: 2000 lines; the summary does not fit under the last 54
    EXPECT_EQ(pdfPages(pdf).size(), pages);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_P(ReportCommands, ExportWritesTheChosenFileAndSaysSo)
{
    addRecorder(dataModule(), {QStringLiteral("Камера 1")});
    const QDateTime start = wallTime(QDate(2024, 7, 1), QTime(0, 0));
    addDelivery(program->db, 5, start, start.addSecs(600));
    addMinuteSamples(program->db, start, 20);
    const QString path = program->folder.filePath(QStringLiteral("trip"));
    whenModal<QFileDialog>([&](QFileDialog &d) {
        EXPECT_EQ(d.defaultSuffix(), QStringLiteral("txt"));
        d.selectFile(path);
        QMetaObject::invokeMethod(&d, "accept");
    });
    window->exportDeliveryText(5);
    EXPECT_EQ(program->messages.shown.value(0), QStringLiteral("Экспорт закончен"));
    EXPECT_EQ(testsupport::readFile(path + QStringLiteral(".txt")).count("\r\n"), 12);  // heading and 11 samples
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_ON_EACH_ENGINE(ReportCommands);

} // namespace
