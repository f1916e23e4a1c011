#include "reports/textexport.h"

#include "core/codepage1251.h"
#include "core/error.h"
#include "core/walltime.h"
#include "db/deliveries.h"
#include "db/recorders.h"
#include "db/reportdata.h"
#include "reports/sampletext.h"

#include <QSaveFile>

namespace {

constexpr int kBatch = 5000;

} // namespace

void exportDeliveryText(DataModule &dm, int id, const QString &path)
{
    const std::optional<DeliveryListing> d = readDelivery(dm, id);
    if (!d)
        throw Error(QStringLiteral("Рейс %1 не найден").arg(id));
    const QDateTime end = d->end.isValid() ? d->end : wallTimeNow();
    const std::optional<RecorderRow> recorder = readRecorder(dm, d->recorder);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Не удалось создать файл %1: %2").arg(path, file.errorString()));
    const QLatin1Char tab('\t');
    QString line = QStringLiteral("Дата и время измерения") + tab;
    for (int i = 0; i < 4; ++i)
        line += (recorder ? recorder->probeNames[size_t(i)] : QString()) + tab;
    for (int i = 1; i <= 4; ++i)
        line += QStringLiteral("Д %1").arg(i) + tab;
    QByteArray bytes = toWindows1251(line) + "\r\n";

    const QLocale locale;
    SampleCursor cursor(dm, d->recorder, d->start, end);
    QVector<SampleReading> rows;
    while (!cursor.atEnd()) {
        rows.clear();
        cursor.fetch(rows, kBatch);
        for (const SampleReading &s : rows) {
            const SampleLineTexts t = sampleLineTexts(s, locale);
            line = t.time;
            for (const QString &p : t.probes)
                line += tab + p;
            for (const QString &door : t.doors)
                line += tab + door;
            bytes += toWindows1251(line) + "\r\n";
        }
        if (file.write(bytes) != bytes.size())
            throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
        bytes.clear();
    }
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString()));
}
