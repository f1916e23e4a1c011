// The report benchmark: a period report of a recorder with many samples, as the
// preview shows it and as PDF, next to the time of the sample query alone.
//   kriotrakr-report-bench DATABASE RECORDER FROM TO     (times "YYYY-MM-DD HH:MM:SS")
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/samples.h"
#include "reports/deliveryreport.h"
#include "reports/output.h"
#include "ui/reportpreview.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

QDateTime moment(const char *text)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return wallTime(t.date(), t.time());
}

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: kriotrakr-report-bench DATABASE RECORDER FROM TO\n");
        return 2;
    }
    DataModule &dm = dataModule();
    dm.connect(QString::fromLocal8Bit(argv[1]));
    const int recorder = QByteArray(argv[2]).toInt();
    const QDateTime from = moment(argv[3]);
    const QDateTime to = moment(argv[4]);

    // The sample query alone, every row fetched.
    QElapsedTimer t;
    t.start();
    const qsizetype samples = readSamples(dm, recorder, from, to).size();
    const double query = ms(t);

    // The preview: from the request to page 1 on the screen.
    const long before = residentKiB();
    t.restart();
    std::unique_ptr<DeliveryReport> report = DeliveryReport::forPeriod(dm, recorder, from, to);
    ReportPreview preview(report->layout(), [&] { return report->fetchMore(5000); }, report->texts().trip);
    preview.resize(1280, 1000);
    preview.show();
    preview.pageView()->viewport()->grab();
    const double firstPage = ms(t);
    const int drawnAtFirst = preview.pageView()->pagesDrawn();

    // Every row in (the preview fetches them in the background).
    t.restart();
    preview.fetchAll();
    const double rest = ms(t);
    const long after = residentKiB();
    const int pages = report->layout().pageCount();

    // Pages drawn on demand, at the screen's resolution and 100 %.
    QImage image(794, 1123, QImage::Format_ARGB32_Premultiplied);
    QVector<double> pageTimes;
    auto *rng = QRandomGenerator::global();
    for (int i = 0; i < 50; ++i) {
        const int page = i == 0 ? pages - 1 : int(rng->bounded(pages));
        image.fill(Qt::white);
        t.restart();
        QPainter painter(&image);
        report->layout().drawPage(painter, page);
        painter.end();
        pageTimes << ms(t);
    }
    std::sort(pageTimes.begin(), pageTimes.end());

    // The preview moving to a far page.
    t.restart();
    preview.pageView()->showPage(pages / 2);
    preview.pageView()->viewport()->grab();
    const double jump = ms(t);

    // PDF of the whole report.
    const QString pdfPath = QString::fromLocal8Bit(qgetenv("BENCH_PDF"));
    t.restart();
    report::writePdfFile(report->layout(), pdfPath, report->texts().trip);
    const double pdfTime = ms(t);
    const qint64 pdfSize = QFileInfo(pdfPath).size();

    std::printf("samples %lld, pages %d\n", static_cast<long long>(samples), pages);
    std::printf("sample query alone (all rows)     %8.1f ms\n", query);
    std::printf("preview: page 1 on screen         %8.1f ms   (goal 500 ms; %d page(s) drawn)\n", firstPage,
                drawnAtFirst);
    std::printf("preview: rest fetched and laid out %7.1f ms\n", rest);
    std::printf("page drawn on demand: median %.2f ms, max %.2f ms (goal 50 ms)\n", pageTimes[pageTimes.size() / 2],
                pageTimes.back());
    std::printf("preview jump to page %d and paint %8.1f ms\n", pages / 2 + 1, jump);
    std::printf("PDF of the whole report           %8.1f ms = %.2f ms a page (goal 5 ms), %lld KiB\n", pdfTime,
                pdfTime / pages, static_cast<long long>(pdfSize / 1024));
    std::printf("memory of the report              %8ld KiB = %.0f bytes a sample (no page images)\n",
                after - before, (after - before) * 1024.0 / std::max<qsizetype>(1, samples));
    dm.database.close();
    fb::shutdownClient();
    return 0;
}
