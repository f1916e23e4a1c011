/*
 * Keeps the memory images behind imports in the database and reads them back checked. The hashing
 * and compression in packImage() need no database, so their result travels inside ImportEvidence
 * to recordImport(), which writes the image row and the journal event in the caller's transaction.
 * Reading goes through the shared browse transaction in two steps: readStoredImages() lists rows
 * without their contents, and readImageBytes() takes one such row and verifies the contents
 * against it. An identifier of 0 means "no image" throughout.
 */
#include "db/evidence.h"

#include "core/error.h"
#include "core/walltime.h"
#include "db/datamodule.h"
#include "db/fb.h"
#include "db/schema.h"
#include "db/journal.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocale>

namespace {

StoredImage imageOf(const fb::Query &q)
{
    StoredImage image;
    image.id = q.field(0).toInt64();
    image.sha256 = q.field(1).toString();
    image.recorder = q.field(2).toInt();
    image.size = q.field(3).toInt64();
    image.storedSize = q.field(4).toInt64();
    image.storedAt = q.field(5).toDateTime();
    return image;
}

// imageOf() reads these by position, so the order here and the indexes there must change together.
// IMAGE_DATA is left out so that a listing does not carry the compressed bytes.
const char *const kImageColumns = "ID, SHA256, NR_REJ, IMAGE_SIZE, STORED_SIZE, STORED_AT";

// The identifier of the stored image with that SHA-256, 0 when there is none.
qint64 storedImageId(DataModule &dm, fb::Transaction &tr, const QString &sha)
{
    fb::Query q(dm.database, tr);
    q.setSql(QStringLiteral("select ID from MEMORY_IMAGES where SHA256 = :SHA"));
    q.param(u"SHA").setString(sha);
    q.open();
    return q.eof() ? 0 : q.field(0).toInt64();
}

} // namespace

// The hash covers the uncompressed bytes, so the same image packed at another compression level is
// still recognised as already stored.
PackedImage packImage(const QByteArray &image)
{
    // The fastest level: a quarter of the time of the default for about a
    // sixth more bytes (an image is mostly runs of equal records).
    return {image, sha256Text(image), qCompress(image, 1)};
}

QString sha256Text(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool evidencePresent(DataModule &dm)
{
    return tableExists(dm, QStringLiteral("MEMORY_IMAGES"));
}

qint64 recordImport(DataModule &dm, fb::Transaction &tr, const ImportEvidence &evidence)
{
    // Both tables are needed, since an image row and the event pointing to it are written together
    // or not at all.
    if (!evidencePresent(dm) || !journalPresent(dm))
        return 0;
    const QString &sha = evidence.image.sha256;
    const QByteArray &packed = evidence.image.packed;
    qint64 id = storedImageId(dm, tr, sha);
    // Stays 0 when the image was there already or another workstation stored it first; the event
    // then says IMAGE_STORED=before instead of a size.
    qint64 storedSize = 0;
    if (id == 0) {
        fb::Query next(dm.database, tr);
        next.setSql(QStringLiteral("select next value for MEMORY_IMAGES_SEQ from RDB$DATABASE"));
        next.open();
        // Sequence values are not returned on rollback, so a failed insert leaves a gap in the
        // identifiers.
        const qint64 newId = next.field(0).toInt64();
        next.close();
        fb::Query insert(dm.database, tr);
        insert.setSql(QStringLiteral(
            "insert into MEMORY_IMAGES (ID, SHA256, NR_REJ, IMAGE_SIZE, STORED_SIZE, STORED_AT, IMAGE_DATA) "
            "values (:ID, :SHA, :NR_REJ, :SIZE, :STORED, :T, :DATA)"));
        insert.param(u"ID").setInt(newId);
        insert.param(u"SHA").setString(sha);
        insert.param(u"NR_REJ").setInt(evidence.recorder);
        insert.param(u"SIZE").setInt(evidence.image.image.size());
        insert.param(u"STORED").setInt(packed.size());
        insert.param(u"T").setDateTime(wallTimeNow());
        // Passed as bytes, which fillInput() writes unchanged; a string would be converted to the
        // connection's code page.
        insert.param(u"DATA").setBytes(packed);
        try {
            insert.execute();
            id = newId;
            storedSize = packed.size();
        } catch (const fb::DbError &e) {
            // Another workstation stored the same image meanwhile: this import points to that one.
            if (!e.isDuplicateKey())
                throw;
            // If this transaction's snapshot is older than the other's commit, the row stays
            // invisible, the lookup gives 0 and the duplicate key error goes on to the caller.
            id = storedImageId(dm, tr, sha);
            if (id == 0)
                throw;
        }
    }
    QStringList details{
        valueLine(QStringLiteral("FILE"), evidence.source),
        QStringLiteral("IMAGE_SHA256=") + sha,
        QStringLiteral("IMAGE_SIZE=%1").arg(evidence.image.image.size()),
        storedSize > 0 ? QStringLiteral("IMAGE_STORED=%1").arg(storedSize) : QStringLiteral("IMAGE_STORED=before"),
        QStringLiteral("SAMPLES_ADDED=%1").arg(evidence.samplesAdded),
        QStringLiteral("SAMPLES_SKIPPED=%1").arg(evidence.samplesSkipped),
        QStringLiteral("DELIVERIES_ADDED=%1").arg(evidence.deliveriesAdded),
        QStringLiteral("DELIVERY_ENDS_SET=%1").arg(evidence.deliveryEndsSet),
    };
    if (evidence.cancelled)
        details << QStringLiteral("CANCELLED=1");
    appendJournalEvent(dm, tr, {eventkind::Import, evidence.recorder, id, details.join(QLatin1Char('\n'))});
    return id;
}

QVector<StoredImage> readStoredImages(DataModule &dm, int recorder)
{
    if (!evidencePresent(dm))
        return {};
    fb::Query q(dm.database, dm.browseTransaction);
    QString sql = QStringLiteral("select %1 from MEMORY_IMAGES").arg(QLatin1String(kImageColumns));
    if (recorder > 0)
        sql += QStringLiteral(" where NR_REJ = ") + QString::number(recorder);
    q.setSql(sql + QStringLiteral(" order by ID"));
    QVector<StoredImage> images;
    for (q.open(); !q.eof(); q.next())
        images << imageOf(q);
    return images;
}

QByteArray readImageBytes(DataModule &dm, const StoredImage &image)
{
    fb::Query q(dm.database, dm.browseTransaction);
    q.setSql(QStringLiteral("select IMAGE_DATA from MEMORY_IMAGES where ID = ") + QString::number(image.id));
    q.open();
    // A missing row and data that qUncompress() rejects both give an empty array, which the
    // comparison below reports as damage for an image of non-zero size.
    const QByteArray bytes = q.eof() ? QByteArray() : qUncompress(q.field(0).toBytes());
    q.close();
    if (bytes.size() != image.size || sha256Text(bytes) != image.sha256)
        throw Error(QCoreApplication::translate("evidence", "The stored memory image %1 (SHA-256 %2) is damaged: its "
                                                "bytes no longer match its SHA-256")
                        .arg(image.id)
                        .arg(image.sha256));
    return bytes;
}

QVector<int> recordersWithEvidenceOrRows(DataModule &dm, const QDateTime &from, const QDateTime &to)
{
    fb::Query q(dm.database, dm.browseTransaction);
    // The images part ignores the period, and is dropped when the table is absent because naming
    // it would make the statement fail to prepare. The unions remove duplicates, so a recorder
    // found in several tables appears once.
    q.setSql(QStringLiteral("%1select NR_REJ from DOSTAWY where DATA_START between :OD and :DO "
                            "union select ID_REJ from POZYCJE where DATA between :OD and :DO order by 1")
                 .arg(evidencePresent(dm) ? QStringLiteral("select NR_REJ from MEMORY_IMAGES union ") : QString()));
    // Each name occurs twice in the statement; param() collects both positions and sets them in
    // one call.
    q.param(u"OD").setDateTime(from);
    q.param(u"DO").setDateTime(to);
    QVector<int> recorders;
    // Rows without a recorder number are skipped; a 0 in the list would mean every recorder to
    // readStoredImages().
    for (q.open(); !q.eof(); q.next())
        if (!q.field(0).isNull())
            recorders << q.field(0).toInt();
    return recorders;
}
