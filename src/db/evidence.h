#pragma once
// The recorders' original memory, table MEMORY_IMAGES: every image an import
// read, compressed, under its SHA-256, stored once however often it is
// imported; each import adds its own journal event pointing to it. Rows are
// only ever added: triggers of the database refuse their change and deletion.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVector>

class DataModule;
namespace fb {
class Transaction;
}

// A memory image in the form it is stored: its SHA-256 and its compressed
// bytes. Making it is work on the bytes alone (half a second for 32 MiB),
// which the import does beside its rows.
struct PackedImage {
    QByteArray image;       // the memory image as read
    QString sha256;         // 64 lower-case hex digits
    QByteArray packed;      // compressed (qCompress)
};
PackedImage packImage(const QByteArray &image);

// What one import read and did.
struct ImportEvidence {
    int recorder = 0;
    PackedImage image;
    QString source;         // the file it was read from
    qint64 samplesAdded = 0;
    qint64 samplesSkipped = 0;
    int deliveriesAdded = 0;
    int deliveryEndsSet = 0;
    bool cancelled = false;
};

// A stored image, without its bytes.
struct StoredImage {
    qint64 id = 0;          // in the order the images were first stored
    QString sha256;         // 64 lower-case hex digits
    int recorder = 0;
    qint64 size = 0;        // of the image
    qint64 storedSize = 0;  // of its compressed form
    QDateTime storedAt;     // when it was first imported (workstation's wall clock)
};

// The SHA-256 of bytes as 64 lower-case hex digits.
QString sha256Text(const QByteArray &bytes);

// True when the database has the table of images.
bool evidencePresent(DataModule &dm);

// Stores the image unless one with its SHA-256 is stored, and the import's
// journal event, in `tr`, which the caller commits. Returns the image's
// identifier; 0 when the database has no such table (nothing written).
qint64 recordImport(DataModule &dm, fb::Transaction &tr, const ImportEvidence &evidence);

// The recorder's stored images in the order they were first stored (0: every
// recorder's).
QVector<StoredImage> readStoredImages(DataModule &dm, int recorder);

// The bytes of a stored image, uncompressed. Throws Error when they no longer
// match the image's SHA-256 or cannot be uncompressed.
QByteArray readImageBytes(DataModule &dm, const StoredImage &image);

// The recorders whose rows a check of the period covers: those with stored
// images, and those with samples or deliveries starting from `from` to `to`
// (both included), in number order.
QVector<int> recordersWithEvidenceOrRows(DataModule &dm, const QDateTime &from, const QDateTime &to);
