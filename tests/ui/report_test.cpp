// The report commands of the main window: the printout header dialog, the
// preview and the text export.
#include "uitest.h"

#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/printoutheader.h"
#include "reports/deliveryreport.h"
#include "reports/layout.h"
#include "reports/reportfixture.h"
#include "support/testsupport.h"
#include "ui/mainwindow.h"
#include "ui/printheaderdialog.h"
#include "ui/reportpreview.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTemporaryDir>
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
        EXPECT_TRUE(uitest::child<QPlainTextEdit>(d, "headerEdit")->toPlainText().isEmpty());
        uitest::child<QPlainTextEdit>(d, "headerEdit")->setPlainText(QStringLiteral("ООО Холод\nг. Москва"));
        uitest::button(d, "saveButton")->click();
    });
    button->click();
    EXPECT_EQ(stored(), QStringLiteral("ООО Холод\r\nг. Москва\r\n"));

    // Opened again, it shows the lines; closing without saving keeps them.
    whenModal<PrintHeaderDialog>([](PrintHeaderDialog &d) {
        EXPECT_EQ(uitest::child<QPlainTextEdit>(d, "headerEdit")->toPlainText(), QStringLiteral("ООО Холод\nг. Москва"));
        uitest::child<QPlainTextEdit>(d, "headerEdit")->setPlainText(QStringLiteral("другой"));
        uitest::button(d, "closeButton")->click();
    });
    action->trigger();
    EXPECT_EQ(stored(), QStringLiteral("ООО Холод\r\nг. Москва\r\n"));

    whenModal<PrintHeaderDialog>([](PrintHeaderDialog &d) {
        uitest::child<QPlainTextEdit>(d, "headerEdit")->clear();
        uitest::button(d, "saveButton")->click();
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

// Find: from hit to hit, page after page, around the end and back; a text
// nowhere in the report is said to be missing.
TEST_P(ReportCommands, FindGoesFromHitToHitAcrossThePagesAndSaysWhenThereIsNone)
{
    addRecorder(dataModule(), {QStringLiteral("Камера 1")});
    const QDateTime start = wallTime(QDate(2024, 7, 1), QTime(0, 0));
    addMinuteSamples(program->db, start, 2000);
    std::unique_ptr<DeliveryReport> report = DeliveryReport::forPeriod(dataModule(), kRecorder, start, start.addDays(10));
    report->fetchAll();
    report::Layout &layout = report->layout();
    ReportPreview p(layout, nullptr, report->texts().documentTitle, window);
    p.show();
    auto *edit = child<QLineEdit>(p, "findEdit");
    auto *status = child<QLabel>(p, "findStatus");
    const auto find = [&](bool forward) {
        forward ? p.findNext() : p.findPrevious();
        EXPECT_TRUE(uitest::waitUntil([&] { return status->text() != QStringLiteral("Поиск…"); }));
    };
    const auto pageOfRow = [&](int row) {
        int page = 0;
        while (layout.rowsOn(page).second <= row)
            ++page;
        return page;
    };

    // A row's time stands once, on a later page.
    QVector<QString> texts(9);  // the time, four probes, four doors
    report->rowTexts(1500, texts);
    edit->setText(texts[0]);
    find(true);
    EXPECT_EQ(p.pageView()->hitPage(), pageOfRow(1500));
    EXPECT_EQ(p.pageView()->currentPage(), pageOfRow(1500));
    EXPECT_TRUE(status->text().isEmpty());
    find(true);  // around the report, back to itself
    EXPECT_EQ(p.pageView()->hitPage(), pageOfRow(1500));

    // The year stands in the title, every row and the summary: the next hit is
    // further down the first page, the one before the first is on the last page.
    edit->setText(QStringLiteral("2024"));
    Q_EMIT edit->textEdited(edit->text());
    p.pageView()->showPage(0);
    find(true);
    EXPECT_EQ(p.pageView()->hitPage(), 0);
    const QRectF first = p.pageView()->hitBox();
    find(true);
    EXPECT_EQ(p.pageView()->hitPage(), 0);
    EXPECT_GT(p.pageView()->hitBox().top(), first.top());
    find(false);
    EXPECT_EQ(p.pageView()->hitBox(), first);
    find(false);
    EXPECT_EQ(p.pageView()->hitPage(), layout.pageCount() - 1);

    edit->setText(QStringLiteral("нет такого текста"));
    Q_EMIT edit->textEdited(edit->text());
    find(true);
    EXPECT_EQ(status->text(), QStringLiteral("Не найдено"));
    EXPECT_EQ(p.pageView()->hitPage(), -1);
}

TEST_P(ReportCommands, ExportWritesTheChosenFileAndSaysSo)
{
    addRecorder(dataModule(), {QStringLiteral("Камера 1")});
    const QDateTime start = wallTime(QDate(2024, 7, 1), QTime(0, 0));
    addDelivery(program->db, 5, start, start.addSecs(600));
    addMinuteSamples(program->db, start, 20);
    QTemporaryDir chosen;
    const QString path = QDir(chosen.path()).filePath(QStringLiteral("trip"));
    // The dialog proposes the delivery's own name; the folder chosen is
    // proposed again the next time.
    QStringList proposed;
    const auto answer = [&](const QString &file) {
        whenModal<QFileDialog>([&proposed, file](QFileDialog &d) {
            EXPECT_EQ(d.defaultSuffix(), QStringLiteral("txt"));
            proposed << d.directory().absolutePath() + QLatin1Char('|') + d.selectedFiles().value(0);
            uitest::selectFileIn(d, file);
            QMetaObject::invokeMethod(&d, "accept");
        });
    };
    answer(path);
    window->exportDeliveryText(5);
    EXPECT_EQ(program->messages.shown.value(0), QStringLiteral("Экспорт закончен"));
    EXPECT_EQ(testsupport::readFile(path + QStringLiteral(".txt")).count("\r\n"), 12);  // heading and 11 samples
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    answer(QDir(chosen.path()).filePath(QStringLiteral("again")));
    window->exportDeliveryText(5);
    ASSERT_EQ(proposed.size(), 2);
    const QString name = QStringLiteral("Рефрижератор 7 501 — рейс 2024-07-01.txt");
    EXPECT_TRUE(proposed[0].endsWith(QLatin1Char('/') + name)) << proposed[0].toStdString();
    EXPECT_EQ(proposed[1], chosen.path() + QLatin1Char('|') + QDir(chosen.path()).filePath(name));
}

INSTANTIATE_ON_EACH_ENGINE(ReportCommands);

} // namespace
