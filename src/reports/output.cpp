/*
 * Sends a laid-out report to a PDF device, a PDF file or a printer. The paths meet in drawPages,
 * which has the layout draw one page after another with one painter. Paper size and orientation
 * come from the layout's page setup, with zero margins.
 */
#include "reports/output.h"

#include "core/outputfile.h"
#include "reports/layout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace report {

namespace {

QPageLayout paperOf(const Layout &layout)
{
    // A paper wider than high is its portrait size turned.
    const QSizeF paper = layout.pageSetup().paper;
    const bool landscape = paper.width() > paper.height();
    return QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Draws pages first..last (0-based, both included) on a paged device.
template <typename Device>
void drawPages(const Layout &layout, Device &device, int first, int last)
{
    QPainter painter(&device);
    ShapedLines shaped;
    for (int page = first; page <= last; ++page) {
        // The device starts on its first page, so a new one is asked for only between pages;
        // otherwise the output would begin with a blank sheet.
        if (page > first)
            device.newPage();
        layout.drawPage(painter, page, shaped);
    }
    painter.end();
}

} // namespace

void writePdf(const Layout &layout, QIODevice &device, const QString &title)
{
    QPdfWriter pdf(&device);
    pdf.setPageLayout(paperOf(layout));
    pdf.setResolution(600);
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("KriotrakR"));
    drawPages(layout, pdf, 0, layout.pageCount() - 1);
}

void writePdfFile(const Layout &layout, const QString &path, const QString &title)
{
    OutputFile file(path);
    writePdf(layout, file, title);
    file.commit();
}

void print(const Layout &layout, QPrinter &printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(paperOf(layout));
    int first = 0;
    int last = layout.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        // The printer counts pages from 1: a range of 2 to 3 in a five-page report gives first 1
        // and last 2.
        first = std::max(0, printer.fromPage() - 1);
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() - 1 : last);
    }
    // A range beginning past the last page, or a layout without pages, starts no print job.
    if (first > last)
        return;
    drawPages(layout, printer, first, last);
}

} // namespace report
