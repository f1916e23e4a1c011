#pragma once
// The text export of a delivery: a tab-separated file in Windows-1251 with CR LF
// line ends, for a spreadsheet. Line 1 holds the nine column headings, each
// followed by a tab; then one line per sample, in time order, its nine texts
// (those of the delivery report) separated by tabs, without one at the end.
#include <QString>

class DataModule;

// Writes the export of delivery `id` to `path`, through a temporary file beside
// it that replaces the file only when complete, so a failure leaves any file of
// that name as it was. An open delivery runs to the current time. Throws Error
// when there is no such delivery or the file cannot be written; database errors
// go to the caller as they are.
void exportDeliveryText(DataModule &dm, int id, const QString &path);
