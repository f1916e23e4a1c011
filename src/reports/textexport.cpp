/*
 * Writes one delivery as tab-separated text. The delivery row names the recorder and the time
 * span, a cursor over that span hands out samples in batches, and the lines of a batch are encoded
 * and written before the next fetch. The commit comes after the last write.
 */
#include "reports/textexport.h"

#include "core/codepage1251.h"
#include "core/error.h"
#include "core/outputfile.h"
#include "core/plaintext.h"
#include "core/walltime.h"
#include "db/deliveries.h"
#include "db/recorders.h"
#include "db/reportdata.h"
#include "recorder/presentation.h"

#include <QCoreApplication>

namespace {

constexpr int kBatch = 5000;

} // namespace

void exportDeliveryText(DataModule &dm, int id, const QString &path)
{
    const std::optional<DeliveryListing> d = readDelivery(dm, id);
    if (!d)
        throw Error(QCoreApplication::translate("textexport", "there is no delivery %1").arg(id));
    const QDateTime end = deliveryPeriodEnd(d->end);
    const std::optional<RecorderRow> recorder = readRecorder(dm, d->recorder);

    OutputFile file(path);
    const QLatin1Char tab('\t');
    QString line = QStringLiteral("Дата и время измерения") + tab;
    // Without a recorder row the probe headings are empty but keep their tabs, so the columns stay
    // in place.
    for (int i = 0; i < 4; ++i)
        line += (recorder ? oneLineText(recorder->probeNames[size_t(i)]) : QString()) + tab;
    for (int i = 1; i <= 4; ++i)
        line += defaultDoorLabel(i - 1) + tab;
    QByteArray bytes = toWindows1251(line) + "\r\n";

    const QLocale locale;
    SampleCursor cursor(dm, d->recorder, d->start, end);
    QVector<SampleReading> rows;
    while (!cursor.atEnd()) {
        rows.clear();
        cursor.fetch(rows, kBatch);
        for (const SampleReading &s : rows) {
            line = dateTimeText(s.time, true, locale);
            for (int i = 0; i < 4; ++i)
                line += tab + probeText(s.probe[size_t(i)], s.alarms, i, locale);
            for (int i = 0; i < 4; ++i)
                line += tab + doorMark(s.door[size_t(i)]);
            bytes += toWindows1251(line) + "\r\n";
        }
        file.writeAll(bytes);
        bytes.clear();
    }
    // If the cursor had no rows at all, the heading line is still waiting in bytes; after a pass
    // of the loop bytes is empty.
    file.writeAll(bytes);
    file.commit();
}
