#pragma once
// A laid-out report on paper and in PDF: the same page drawing as the preview.
#include <QString>

class QIODevice;
class QPrinter;

namespace report {

class Layout;

// Writes every page as PDF (fonts embedded, text kept as text) to the device.
void writePdf(const Layout &layout, QIODevice &device, const QString &title);

// Writes the PDF to the file through a temporary file beside it, renamed when
// complete; throws Error when it cannot be written.
void writePdfFile(const Layout &layout, const QString &path, const QString &title);

// Prints the pages of the printer's page range (all pages for any other range;
// a caller offering the current page sets it as the page range).
void print(const Layout &layout, QPrinter &printer);

} // namespace report
