// Renders the windows of the program into PNG files, for docs/screenshots:
//   kriotrakr-screenshots OUTPUT_FOLDER
// Run it with QT_QPA_PLATFORM=offscreen (or under Xvfb). It works on a fresh
// direct-mode database in a temporary program folder with a few recorders.
#include "chart/chartplot.h"
#include "db/datamodule.h"
#include "db/deliveries.h"
#include "db/printoutheader.h"
#include "db/recorders.h"
#include "db/settings.h"
#include "import/import.h"
#include "import/registration.h"
#include "platform/programfolder.h"
#include "recorder/headerblock.h"
#include "recorder/recordertext.h"
#include "recorder/simulator.h"
#include "reports/deliveryreport.h"
#include "ui/chartwindow.h"
#include "ui/datasource.h"
#include "ui/daypage.h"
#include "ui/deliverybrowser.h"
#include "ui/deliverycard.h"
#include "ui/errorhandler.h"
#include "ui/excursionswindow.h"
#include "ui/helpwindow.h"
#include "ui/journalwindow.h"
#include "ui/mainwindow.h"
#include "ui/monthcalendar.h"
#include "ui/perioddialog.h"
#include "ui/pictures.h"
#include "ui/printheaderdialog.h"
#include "ui/progresswindow.h"
#include "ui/readoutdialog.h"
#include "ui/recorderdialog.h"
#include "ui/recordertile.h"
#include "ui/reportpreview.h"
#include "ui/settingsdialog.h"
#include "ui/setupdialog.h"
#include "ui/translations.h"
#include "ui/widgetmessages.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTableView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include <cstdio>

namespace {

// Lets the windows handle what showing, resizing and laying out posted.
void settle()
{
    // Handling one event can post others, such as a resize that leads to a new layout and then a
    // repaint, so one pass is not enough. The loop does not sleep, so a timer due later is not
    // waited for; callers that depend on one need waitFor() or a loop of their own.
    for (int pass = 0; pass < 10; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Renders the widget with its children through grab(), which also works for a widget that was not
// shown. Pass settled as false when handling events would change what is to be pictured. A failed
// write is reported on stderr and the run goes on with the next picture.
void save(QWidget *w, const QString &folder, const QString &name, bool settled = true)
{
    if (settled)
        settle();
    const QString path = QDir(folder).filePath(name);
    if (!w->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Saves the next modal dialog of type T once it is shown, then closes it with close.
template <typename T>
void saveModal(const QString &folder, const QString &name, std::function<void(T &)> close, int tries = 250)
{
    // Call this before the code that opens the dialog: that code blocks in the dialog's own event
    // loop, and the timer fires inside it. Each look comes 20 ms after the last, so 250 tries make
    // 251 looks, about five seconds, after which it gives up silently. The captures are copies
    // because the timer outlives this call.
    QTimer::singleShot(20, [=] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            save(dialog, folder, name);
            // The callback has to end the dialog, otherwise the call that opened it does not
            // return and the run stands still.
            close(*dialog);
        } else if (tries > 0) {
            saveModal<T>(folder, name, close, tries - 1);
        }
    });
}

// The numbers are used again further down: 100231, 100245 and 100388 receive the simulated
// imports, and 100245 is the one opened in the edit, period and journal pictures. Changing a
// number here means changing it there as well.
void addRecorders()
{
    const struct {
        int number;
        const char *name, *plate, *trailer, *model;
    } rows[] = {
        {100231, "Мерседес Актрос — рефрижератор 1", "WX 4821K", "WGM 77310", "Kriotrak-R"},
        {100245, "Вольво FH — камера мясо", "PO 19T55", "PO 7712A", "Kriotrak-R"},
        {100388, "Скания R450 — фрукты", "DW 5530C", "DW 90341", "Kriotrak-C"},
        {101002, "Ивеко Дейли — аптека", "KR 2W718", "", "Kriotrak-R"},
    };
    for (const auto &r : rows) {
        RecorderRow row;
        row.number = r.number;
        row.name = QString::fromUtf8(r.name);
        row.registration = QString::fromUtf8(r.plate);
        row.trailer = QString::fromUtf8(r.trailer);
        row.probeNames = {QStringLiteral("Камера перед"), QStringLiteral("Камера зад"), QStringLiteral("Испаритель"),
                      QString()};
        insertRecorder(dataModule(), row);
        // Written by a second call that finds the recorder by its number, so the insert has to
        // come first.
        updateRecorderModel(dataModule(), r.number, QString::fromLatin1(r.model));
    }
}

HeaderBlock sampleHeader()
{
    QByteArray bytes(HeaderBlock::Size, '\0');
    // Writes one text field: encoded, padded with blanks and cut to exactly width bytes. As the
    // replaced and the new part are equally long, the block keeps its size and the fields behind
    // it keep their offsets.
    const auto put = [&](int offset, const QString &text, int width) {
        const QByteArray t = encodeRecorderText(text).leftJustified(width, ' ', true);
        bytes.replace(offset, width, t);
    };
    put(HeaderLayout::HeaderLine1, QStringLiteral("ТРАНСХОЛОД"), HeaderLayout::LineWidth);
    put(HeaderLayout::HeaderLine2, QStringLiteral("Рефрижератор 7"), HeaderLayout::LineWidth);
    const QString probes[] = {QStringLiteral("Камера"), QStringLiteral("Дверь"), QStringLiteral("Пол"),
                              QStringLiteral("Потолок")};
    // The names lie one after another, NameWidth bytes each, so the fourth starts at ProbeName + 3
    // * NameWidth.
    for (int i = 0; i < 4; ++i)
        put(HeaderLayout::ProbeName + HeaderLayout::NameWidth * i, probes[i], HeaderLayout::NameWidth);
    return HeaderBlock(bytes);
}

// The icons of the buttons, large, on the colours they are shown on.
void savePictures(const QString &folder)
{
    const char *icons[] = {"recorder-add", "recorder-list", "setup", "readout", "deliveries", "excursions", "review",
                           "report", "edit", "delete", "delivery", "save", "cancel", "logo"};
    // An 80 pixel icon with a margin of 16 on each side. The fourteen icons thus make a sheet 1568
    // pixels wide and one cell high.
    constexpr int cell = 112;
    QImage sheet(cell * int(std::size(icons)), cell, QImage::Format_ARGB32);
    sheet.fill(QColor(0x2a, 0x3a, 0x4c));
    QPainter p(&sheet);
    int x = 0;
    for (const char *icon : icons) {
        const QString name = QString::fromLatin1(icon);
        // These three get the tile area's colour behind them and an invalid colour instead of the
        // white tint; the others are drawn white on the dark ground the sheet was filled with.
        const bool coloured = name == QLatin1String("save") || name == QLatin1String("cancel") || name == QLatin1String("logo");
        if (coloured)
            p.fillRect(x, 0, cell, cell, kTileAreaColour);
        p.drawPixmap(x + 16, 16, picturePixmap(name, {80, 80}, 1.0, coloured ? QColor() : QColor(Qt::white)));
        x += cell;
    }
    // The painter has to let go of the image before it is saved.
    p.end();
    const QString path = QDir(folder).filePath(QStringLiteral("pictures.png"));
    sheet.save(path);
    std::printf("%s\n", qPrintable(path));
}

// Processes events until the condition holds (at most 20 s).
void waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before any event is handled, so a state already reached costs
    // nothing. Running out of time is not reported: callers carry on, or check for themselves what
    // they need.
    while (!condition() && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The delivery browser over a week of simulated imports of three recorders: the
// year view, the month view and the busiest day.
void saveDeliveryBrowser(MainWindow &window, const QString &out)
{
    QTemporaryDir images;
    const qint64 serials[] = {100231, 100245, 100388};
    for (int i = 0; i < 3; ++i) {
        // The index spreads the three recorders: seeds 3, 4 and 5, and starts at 05:30, 07:30 and
        // 09:30 UTC on the same day, so their data differ while falling in the same week.
        SimulatorOptions options;
        options.serial = serials[i];
        options.seed = quint64(i + 3);
        options.start = QDateTime(QDate(2024, 1, 8), QTime(5 + 2 * i, 30), Qt::UTC);
        const QString path = QDir(images.path()).filePath(QStringLiteral("image%1.bin").arg(i));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(simulateImage(options));
        // Closed before the import, so that the whole image is on disk when it is opened by its
        // path.
        file.close();
        runCommand([&path] { importImage(dataModule(), path); });
    }
    // findChild() below returns the first match, so windows left from earlier pictures are closed
    // and their events handled before the browser is opened.
    window.closeAllChildWindows();
    settle();
    window.openDeliveryBrowser(-1);
    auto *browser = window.findChild<DeliveryBrowser *>();
    if (!browser)
        return;
    // Being idle is not enough by itself, as a browser that has not started yet could also report
    // that it is not busy.
    waitFor([browser] { return browser->started() && !browser->busy(); });
    auto *tree = browser->findChild<QTreeWidget *>(QStringLiteral("yearTree"));
    auto *calendar = browser->findChild<MonthCalendar *>(QStringLiteral("largeCalendar"));
    if (!tree || !calendar || tree->topLevelItemCount() == 0)
        return;
    // Top-level items are years and their children months. Selecting one makes the browser load,
    // hence a wait between each selection and its picture.
    tree->setCurrentItem(tree->topLevelItem(0));
    waitFor([browser] { return !browser->busy(); });
    save(&window, out, QStringLiteral("delivery-browser-year.png"));

    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    waitFor([browser] { return !browser->busy(); });
    save(&window, out, QStringLiteral("delivery-browser-month.png"));

    int busiest = 0;
    int most = 0;
    // The calendar has six weeks of seven days, and cells of neighbouring months are passed over.
    // An empty count reads as 0 and is not taken. Since the comparison is strict, the earliest day
    // wins a tie: counts of 2, 3 and 3 choose the second of them.
    for (int n = 0; n < 42; ++n) {
        const MonthCalendar::Cell &cell = calendar->cell(n);
        if (cell.inMonth && cell.countText->text().toInt() > most) {
            most = cell.countText->text().toInt();
            busiest = cell.day;
        }
    }
    // Days start at 1, so 0 means that no day of the month shows a delivery.
    if (busiest == 0)
        return;
    runCommand([&] { browser->showDay(calendar->year(), calendar->month(), busiest); });
    // The page may not exist yet right after showDay(), so its presence is tested before its
    // loading state.
    waitFor([browser] { return browser->currentDayPage() && !browser->currentDayPage()->loading(); });
    save(&window, out, QStringLiteral("delivery-browser-day.png"));

    // The year view on a small screen, and a browser opened for one recorder.
    const QRect screen = window.geometry();
    // Leaves the maximised state first, so that the small geometry takes effect. The old geometry
    // and the maximised state are put back afterwards, because later pictures use the same window.
    window.showNormal();
    window.setGeometry(0, 0, 1366, 768);
    tree->setCurrentItem(tree->topLevelItem(0));
    waitFor([browser] { return !browser->busy(); });
    save(&window, out, QStringLiteral("delivery-browser-year-1366x768.png"));
    window.setGeometry(screen);
    window.showMaximized();
    window.closeAllChildWindows();
    settle();
    window.openDeliveryBrowser(100245);
    auto *mdi = window.findChild<QMdiArea *>();
    // Taken from the active sub-window and not by findChild(), which could return the earlier
    // browser if that one were still waiting to be destroyed.
    auto *one = mdi && mdi->activeSubWindow() ? qobject_cast<DeliveryBrowser *>(mdi->activeSubWindow()->widget())
                                              : nullptr;
    if (!one)
        return;
    waitFor([one] { return one->started() && !one->busy(); });
    save(&window, out, QStringLiteral("delivery-browser-recorder.png"));
}

// The chart window of the first delivery with a read-out in the middle of the
// plot, and the period selection with a recorder picked.
void saveChartAndPeriod(MainWindow &window, const QString &out)
{
    runCommand([] { writePrintoutHeader(dataModule(), QStringLiteral("ООО Холодтранс\nг. Москва, ул. Складская 5")); });
    std::optional<chart::ChartData> data;
    // Needs the imports made by saveDeliveryBrowser(). If the delivery yields no data, the chart
    // pictures are left out and the period dialog is still saved.
    runCommand([&data] { data = chart::loadDelivery(dataModule(), 1); });
    if (data) {
        ChartWindow chartWindow(*data, &window);
        chartWindow.show();
        // The plot gets its final rectangle when the layout runs, and the read-out position below
        // is computed from it in pixels. With a left edge at 60 and a width of 1000, the read-out
        // would stand at x = 480.
        settle();
        const QRect plot = chartWindow.findChild<chart::Plot *>()->axisRect()->rect();
        chartWindow.readOutAt(QPointF(plot.left() + plot.width() * 0.42, plot.center().y()));
        save(&chartWindow, out, QStringLiteral("chart-window.png"));
        // Its printout, as the print preview shows it: no read-out markers.
        saveModal<QPrintPreviewDialog>(out, QStringLiteral("chart-print-preview.png"),
                                       [](QPrintPreviewDialog &d) { d.reject(); });
        // The click returns after the preview has been closed, so saveModal() must already be
        // waiting.
        if (auto *button = chartWindow.findChild<QPushButton *>(QStringLiteral("previewButton")))
            button->click();
    }
    PeriodDialog period(100245, &window);
    period.show();
    save(&period, out, QStringLiteral("period-dialog.png"));
}

// A day of samples of the first recorder, a minute apart, with alarms and doors.
void addSamples()
{
    fb::Query q(dataModule().database, dataModule().editTransaction);
    // The block uses :i and :p for its own variables. With named parameters on, they would be
    // taken for parameters to be bound.
    q.setNamedParams(false);
    // The temperature swings between -22 and -14 around -18. Alarm 1 is set above -15 and alarm 2
    // below -21.5: i = 0 gives -18 and none, i = 70 about -14 and alarm 1, i = 212 about -22 and
    // alarm 2. DRZWI is 1 for six minutes out of every 97. The 1440 rows end at 05:59 the next
    // day.
    q.setSql(QStringLiteral(
        "execute block as declare i integer = 0; declare p double precision; begin while (i < 1440) do begin "
        "p = -18 + 4 * sin(i / 45.0); "
        "insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY, "
        "TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4) values (100231, "
        "dateadd(:i minute to timestamp '2026-03-02 06:00:00'), 20, round(:p, 2), round(:p + 1.5, 2), "
        "round(4 + 2 * cos(:i / 60.0), 2), -300, 0, 0, 0, 0, iif(mod(:i, 97) < 6, 1, 0), "
        "iif(:p > -15, 1, iif(:p < -21.5, 2, 0)), 1, 0, iif(mod(:i, 131) < 4, 9, 8), -1, -1); "
        "i = i + 1; end end"));
    // Committed, so that the report finds the samples even if it reads in another transaction.
    dataModule().executeAndCommit(q);
}

void saveReports(QWidget *window, const QString &out)
{
    // Replaces the header that saveChartAndPeriod() stored, and has to precede the dialog, which
    // shows the stored text when it opens.
    writePrintoutHeader(dataModule(), QStringLiteral("ООО «Холод-Транс»\nг. Москва, ул. Складская, 12"));
    {
        PrintHeaderDialog header(window);
        header.show();
        save(&header, out, QStringLiteral("print-header-dialog.png"));
    }
    addSamples();
    const QDateTime from = QDateTime(QDate(2026, 3, 2), QTime(6, 0), Qt::UTC);
    std::unique_ptr<DeliveryReport> report = DeliveryReport::forPeriod(dataModule(), 100231, from, from.addDays(1));
    // Fetches all rows up front, so the layout is complete: the search below takes a row from the
    // second page, and the first page is later drawn straight from the layout.
    report->fetchAll();
    {
        // The preview works on the layout owned by the report, so it lives in an inner block and
        // is gone before the report is.
        ReportPreview preview(report->layout(), nullptr, report->texts().documentTitle, window);
        preview.resize(1600, 1000);
        preview.show();
        save(&preview, out, QStringLiteral("report-preview.png"));
        // Find: the second page's first line found from the first page.
        QVector<QString> texts(9);
        // Pages count from 0, so this is the second page; the row is three past the first one on
        // it.
        const int row = report->layout().rowsOn(1).first + 3;
        report->rowTexts(row, texts);
        if (auto *find = preview.findChild<QLineEdit *>(QStringLiteral("findEdit"))) {
            // Element 0 is the row's time, which differs from row to row, so the hit falls on the
            // chosen row and not on an earlier one.
            find->setText(texts[0].trimmed());
            preview.findNext();
            QElapsedTimer waited;
            waited.start();
            // The search goes on in the event loop, and hitPage() stays negative until there is a
            // hit. After ten seconds the picture is taken as it stands.
            while (preview.pageView()->hitPage() < 0 && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            save(&preview, out, QStringLiteral("report-preview-find.png"));
        }
    }
    // The first page as paper, at 120 dpi.
    QImage page(992, 1403, QImage::Format_RGB32);
    // 4724 dots per metre are 120 dpi. At that resolution 992 by 1403 pixels measure 210 by 297
    // mm, an A4 sheet.
    page.setDotsPerMeterX(4724);
    page.setDotsPerMeterY(4724);
    page.fill(Qt::white);
    QPainter painter(&page);
    report->layout().drawPage(painter, 0);
    painter.end();
    const QString path = QDir(out).filePath(QStringLiteral("report-page-1.png"));
    if (page.save(path))
        std::printf("%s\n", qPrintable(path));
}

// A delivery whose probes read with interruptions, as a card and in the chart
// window: probe 1 misses every other reading, probe 2 reads now and then, all
// stop for a recording gap of forty minutes; a reading alone shows as a mark.
void saveInterruptedReadings(QWidget *window, const QString &out)
{
    fb::Query q(dataModule().database, dataModule().editTransaction);
    q.setNamedParams(false);
    // Readings are five minutes apart, i = 0 to 72 covering 06:00 to 12:00. Steps 30 to 37 insert
    // nothing: the last reading before the gap is at 08:25 and the next at 09:10. -300 stands for
    // a probe without a reading, so probe 1 has values at even steps and probe 2 at every seventh,
    // 35 minutes apart.
    q.setSql(QStringLiteral(
        "execute block as declare i integer = 0; declare p double precision; begin "
        "insert into DOSTAWY (ID_DOSTAWY, NR_REJ, DATA_START, DATA_KONIEC) values "
        "(9001, 100231, '2026-03-05 06:00:00', '2026-03-05 12:00:00'); "
        "while (i <= 72) do begin "
        "p = -18 + 3 * sin(i / 9.0); "
        "if (i < 30 or i >= 38) then "
        "insert into POZYCJE (ID_REJ, DATA, TEMP_OTOCZENIA, P1, P2, P3, P4, TYP1, TYP2, TYP3, TYP4, DRZWI, ALARMY, "
        "TYP_REKORDU, FLAGA, DRZWI2, DRZWI3, DRZWI4) values (100231, "
        "dateadd(5 * :i minute to timestamp '2026-03-05 06:00:00'), 20, "
        "iif(mod(:i, 2) = 0, round(:p, 2), -300), iif(mod(:i, 7) = 0, round(:p + 6, 2), -300), "
        "round(3 + cos(:i / 12.0), 2), -300, 0, 0, 0, 0, 0, 0, 1, 0, -1, -1, -1); "
        "i = i + 1; end end"));
    dataModule().executeAndCommit(q);
    const std::optional<DeliveryListing> delivery = readDelivery(dataModule(), 9001);
    if (!delivery)
        return;
    {
        QWidget frame;
        frame.setStyleSheet(QStringLiteral("background: #dde4ec;"));
        // Leaves a margin of 12 pixels on each side of the card, which is moved to (12, 12) below.
        frame.resize(DeliveryCard::Width + 24, DeliveryCard::Height + 24);
        DatabaseSource source(dataModule());
        auto *card = new DeliveryCard(source, &frame);
        card->move(12, 12);
        // A copy, so the names set for the pictures stay out of the database and out of the chart
        // loaded afterwards.
        DeliveryListing listing = *delivery;
        listing.recorderName = QStringLiteral("Рефрижератор 231");
        card->setDelivery(listing);
        frame.show();
        card->loadSamples();
        save(&frame, out, QStringLiteral("delivery-card-interrupted.png"));
        // A name longer than the card: cut with "…", whole in the tooltip.
        listing.recorderName = QStringLiteral("ООО Холодтранс Северо-Запад   Рефрижератор № 1001 (полуприцеп)");
        card->setDelivery(listing);
        save(&frame, out, QStringLiteral("delivery-card-long-name.png"));
    }
    std::optional<chart::ChartData> data = chart::loadDelivery(dataModule(), 9001);
    if (!data)
        return;
    ChartWindow chartWindow(*data, window);
    // Drops any maximised state, which would otherwise override the size set next.
    chartWindow.setWindowState(Qt::WindowNoState);
    chartWindow.resize(1600, 900);
    chartWindow.show();
    settle();
    const QRect plot = chartWindow.findChild<chart::Plot *>()->axisRect()->rect();
    chartWindow.readOutAt(QPointF(plot.left() + plot.width() * 0.3, plot.center().y()));
    save(&chartWindow, out, QStringLiteral("chart-window-interrupted.png"));
}


// The help window at the read-out's page, with a search made across the guide.
void saveHelpWindow(const QString &out)
{
    HelpWindow *help = openHelp(QStringLiteral("readout.md"));
    help->resize(1400, 900);
    if (auto *search = help->findChild<QLineEdit *>(QStringLiteral("searchEdit"))) {
        search->setText(QStringLiteral("плитка"));
        // Setting the text does not send the Return signal, so it is emitted by hand to start the
        // search.
        emit search->returnPressed();
    }
    save(help, out, QStringLiteral("help-window.png"));
    help->close();
    settle();
}

// The excursions window over the week of simulated imports, and its printout.
void saveExcursions(MainWindow &window, const QString &out)
{
    // Relies on the imports of saveDeliveryBrowser(), whose samples begin on 8 January 2024;
    // without them the chosen period would hold nothing from the simulated recorders.
    window.closeAllChildWindows();
    settle();
    if (auto *action = window.findChild<QAction *>(QStringLiteral("excursionsAction")))
        action->trigger();
    auto *excursions = window.findChild<ExcursionsWindow *>();
    if (!excursions)
        return;
    // The period runs from the first second of 8 January to the last of 15 January, eight whole
    // days. refresh() is then called directly, so the list is loaded for these four values before
    // the picture.
    excursions->findChild<QDateEdit *>(QStringLiteral("fromDateEdit"))->setDate(QDate(2024, 1, 8));
    excursions->findChild<QTimeEdit *>(QStringLiteral("fromTimeEdit"))->setTime(QTime(0, 0));
    excursions->findChild<QDateEdit *>(QStringLiteral("toDateEdit"))->setDate(QDate(2024, 1, 15));
    excursions->findChild<QTimeEdit *>(QStringLiteral("toTimeEdit"))->setTime(QTime(23, 59, 59));
    runCommand([excursions] { excursions->refresh(); });
    save(&window, out, QStringLiteral("excursions-window.png"));
    saveModal<ReportPreview>(out, QStringLiteral("excursions-printout.png"), [](ReportPreview &p) { p.reject(); });
    excursions->findChild<QToolButton *>(QStringLiteral("printButton"))->click();
    window.closeAllChildWindows();
    settle();
}

// The journal window after the imports: one recorder's events, the import's
// details, and the check finding a sample changed behind the program's back.
void saveEventJournal(MainWindow &window, const QString &out)
{
    runCommand([] {
        fb::Query change(dataModule().database, dataModule().editTransaction);
        // Raises the first sample of recorder 100245 after noon on 9 January by 2.5 degrees with
        // plain SQL. This comes after the import, so the stored value no longer agrees with what
        // was imported, and the check started below has something to find.
        change.setSql(QStringLiteral("update POZYCJE set P1 = P1 + 2.5 where ID_REJ = 100245 and DATA = "
                                     "(select min(DATA) from POZYCJE where ID_REJ = 100245 and DATA > '2024-01-09 12:00:00')"));
        dataModule().executeAndCommit(change);
    });
    window.findChild<QAction *>(QStringLiteral("eventJournalAction"))->trigger();
    auto *journal = window.findChild<JournalWindow *>();
    if (!journal)
        return;
    auto *recorders = journal->findChild<QComboBox *>(QStringLiteral("recorderBox"));
    // findData() looks for the number stored with the entry, not for the text shown.
    recorders->setCurrentIndex(recorders->findData(100245));
    journal->findChild<QAbstractButton *>(QStringLiteral("verifyButton"))->click();
    save(&window, out, QStringLiteral("journal-window.png"));
    window.closeAllChildWindows();
}

} // namespace

int main(int argc, char **argv)
{
    KriotrakrApplication app(argc, argv);
    useRussianLocaleWhereNoneIsSet();
    installRussianTranslations(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kriotrakr-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    savePictures(out);
    // The database through the embedded engine, named as a network-mode server
    // path, so that no local server is asked.
    QTemporaryDir folder;
    // Comes before the settings are written and the window is built, since both work with the
    // program folder. The temporary folder lives until main() ends, longer than the window and the
    // connection.
    initProgramFolder(folder.path());
    const QString database = folder.filePath(QStringLiteral("screenshots.fdb"));
    dataModule().connectOrCreate(database);
    // The connection was needed just to create the file. It is closed so that the window's
    // start-up can open the database itself, through the settings written below.
    dataModule().database.close();
    ProgramSettings network;
    network.workMode = 2;
    network.serverName = database;
    writeSettings(programFolder(), network);

    int status = 0;
    {
        MainWindow window;
        window.show();
        // The start-up ran when the maximise timer runs: the window is maximised 100 ms later.
        auto *maximise = window.findChild<QTimer *>(QStringLiteral("maximiseTimer"));
        // The timer is active for a short while only, so the loop handles events in small steps to
        // catch it running.
        while (!maximise->isActive())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Saved without settling: handling more events could let the timer fire and maximise the
        // window before the picture is taken.
        save(&window, out, QStringLiteral("main-window-1353x835.png"), false);

        addRecorders();
        window.showMaximized();
        save(&window, out, QStringLiteral("main-window-maximised.png"));

        auto *hover = window.findChild<QAbstractButton *>(QStringLiteral("recorderListButton"));
        // No real pointer is over the button, so the enter event and the under-mouse attribute are
        // set by hand to make it draw its highlight. The attribute is cleared after the picture,
        // or the button would stay highlighted in later ones.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(hover, &enter);
        hover->setAttribute(Qt::WA_UnderMouse, true);
        hover->update();
        save(&window, out, QStringLiteral("main-window-highlighted-button.png"));
        hover->setAttribute(Qt::WA_UnderMouse, false);

        // The list opened here stays open, as the delete question further down selects a row in
        // its grid.
        hover->click();
        save(&window, out, QStringLiteral("recorder-list.png"));

        SettingsDialog settings(&window);
        ProgramSettings direct;
        direct.password = QStringLiteral("secret");
        // Filled from a fresh ProgramSettings and not from the stored one, so the dialog does not
        // show the network mode this run works with.
        settings.setSettings(direct);
        settings.show();
        save(&settings, out, QStringLiteral("settings-dialog.png"));
        settings.hide();

        RecorderDialog recorder(&window);
        // A new recorder is shown from a serial number and a header block with 0 as the recorder;
        // the edit dialog below gets an existing number and an empty header instead.
        recorder.fill(0, 123457, sampleHeader());
        recorder.show();
        save(&recorder, out, QStringLiteral("recorder-dialog.png"));
        recorder.hide();

        RecorderDialog edit(&window);
        edit.fill(100245, 0, HeaderBlock());
        edit.show();
        save(&edit, out, QStringLiteral("recorder-dialog-edit.png"));
        edit.hide();

        // The delete question of the recorder list, answered no.
        {
            WidgetMessages messages;
            // The service keeps a pointer to the local object, so it is reset to null before the
            // block ends and the object is destroyed.
            MessageService::install(&messages);
            window.findChild<QTableView *>(QStringLiteral("grid"))->selectRow(1);
            saveModal<QMessageBox>(out, QStringLiteral("delete-question.png"),
                                   [](QMessageBox &box) { box.button(QMessageBox::No)->click(); });
            window.findChild<QAbstractButton *>(QStringLiteral("deleteRecorderButton"))->click();
            MessageService::install(nullptr);
        }

        // The file dialog of the import, in the program folder with a read-out's copy and a set-up file.
        {
            // Both files are closed at the end of the block, so they are complete before the file
            // dialog lists the folder.
            QFile dump(QDir(programFolder()).filePath(QStringLiteral("dump0.bin")));
            if (dump.open(QIODevice::WriteOnly))
                dump.write(simulateImage(SimulatorOptions{}));
            QFile config(QDir(programFolder()).filePath(QStringLiteral("config11.bin")));
            if (config.open(QIODevice::WriteOnly))
                config.write(QByteArray(HeaderBlock::Size, '\0'));
        }
        saveModal<QFileDialog>(out, QStringLiteral("import-file-dialog.png"), [](QFileDialog &d) { d.reject(); });
        window.findChild<QAction *>(QStringLiteral("importFileAction"))->trigger();

        // The set-up dialog on a simulated recorder kept in a folder.
        QTemporaryDir drive;
        QFile image(QDir(drive.path()).filePath(QStringLiteral("data0000.bin")));
        if (image.open(QIODevice::WriteOnly))
            image.write(simulateImage(SimulatorOptions{}));
        image.close();
        // Makes the folder count as a removable drive, and so has to be set before the dialog
        // looks for one. The folder is declared outside any inner block because the recorder tile
        // further down comes from the same drive.
        qputenv("KRIOTRAKR_REMOVABLE_VOLUMES", ("ZIDIZEVIZID=" + drive.path()).toUtf8());
        SetupDialog setup(nullptr, &window);
        setup.show();
        // Ends when the wait panel goes away, or when the dialog itself closes, so that a failed
        // read does not keep the loop running.
        while (setup.findChild<QLabel *>(QStringLiteral("waitPanel"))->isVisible() && setup.isVisible())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const char *tabs[] = {"setup-dialog-alarms.png", "setup-dialog-extra-alarms.png", "setup-dialog-pre-alarms.png"};
        for (int t = 0; t < 3; ++t) {
            setup.findChild<QTabWidget *>(QStringLiteral("tabs"))->setCurrentIndex(t);
            save(&setup, out, QString::fromLatin1(tabs[t]));
        }
        // Reading is over by now, so the panel is shown again by hand to picture the waiting
        // state.
        setup.findChild<QLabel *>(QStringLiteral("waitPanel"))->show();
        save(&setup, out, QStringLiteral("setup-dialog-waiting.png"));
        setup.hide();

        // The tile of the simulated recorder once the drive search has found it
        // (unregistered), then registered; the read-out dialog and the progress window.
        window.closeAllChildWindows();
        QElapsedTimer waited;
        waited.start();
        // The drive search runs while events are handled. If it finds nothing within ten seconds,
        // the tile pictures are left out and the rest still follows.
        while (window.tiles().tiles().isEmpty() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window.tiles().tiles().isEmpty()) {
            RecorderTile *tile = window.tiles().tiles().first();
            save(tile, out, QStringLiteral("recorder-tile-unregistered.png"));
            // The unregistered picture has to be taken before this. The row is proposed from the
            // tile's own number and header, stored, and read back, and the tile is then told of it
            // directly instead of waiting for a later search.
            RecorderRow row = proposeRecorder(tile->number(), tile->header());
            row.trailer = QStringLiteral("WGM 40112");
            insertRecorder(dataModule(), row);
            DatabaseSource source(dataModule());
            tile->showRecorder(findRecorder(source, tile->number()));
            save(tile, out, QStringLiteral("recorder-tile.png"));
            save(&window, out, QStringLiteral("main-window-tile.png"));
        }
        ReadOutDialog readout(&window.driveSearch(), &window);  // not shown: it would read out
        if (auto *bar = readout.findChild<QProgressBar *>(QStringLiteral("progressBar")))
            bar->setValue(310);
        save(&readout, out, QStringLiteral("readout-dialog.png"));
        // Made-up progress: 1300000 of 2093056 is about 62 percent.
        window.progressWindow()->showProgress(1300000, 2093056, QString());
        save(window.progressWindow(), out, QStringLiteral("progress-window.png"));
        window.progressWindow()->hide();

        // The order matters: the delivery browser imports the data that the excursions, the chart
        // and the journal use, and the journal comes last because it alters a stored sample that
        // earlier pictures should show unchanged.
        saveDeliveryBrowser(window, out);
        saveExcursions(window, out);
        saveChartAndPeriod(window, out);
        saveReports(&window, out);
        saveInterruptedReadings(&window, out);
        saveHelpWindow(out);
        saveEventJournal(window, out);
    }
    // Runs after the block above has destroyed the window and its dialogs, which use the database.
    // The client library is shut down last, once the connection is closed.
    runCommand([] { dataModule().database.close(); });
    fb::shutdownClient();
    return status;
}
