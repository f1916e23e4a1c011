/*
 * Copies a recorder's memory image from its drive into a folder, and separately looks for a
 * connected recorder by reading just the image's header. Both the read-out and the search start
 * from findRecorderDrive() and then test for the image file, so a drive without one is handled
 * apart from no drive at all. The copy reports failures by throwing, while the search turns them
 * into an empty result.
 */
#include "import/readout.h"

#include "core/error.h"
#include "import/drive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>

void copyImageFile(const QString &source, const QString &destination, const CopyProgress &progress)
{
    QFile in(source);
    // The source is opened first, so a missing image fails before anything is created at the
    // destination.
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QCoreApplication::translate("readout", "Cannot open %1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
    QSaveFile out(destination);
    // Unbuffered hands each block straight to the system, so a full disk shows in the write loop.
    // Every throw below leaves the QSaveFile uncommitted, and its destructor then discards the
    // temporary file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QCoreApplication::translate("readout", "Cannot create %1: %2").arg(QDir::toNativeSeparators(destination), out.errorString()));

    // The size taken here sets the end of the copy. An empty source skips the loop and commits an
    // empty file.
    const qint64 size = in.size();
    qint64 copied = 0;
    QByteArray block(kCopyBlockSize, Qt::Uninitialized);
    while (copied < size) {
        const qint64 n = in.read(block.data(), kCopyBlockSize);
        if (n < 0)
            throw Error(QCoreApplication::translate("readout", "Cannot read %1: %2").arg(QDir::toNativeSeparators(source), in.errorString()));
        // A read of nothing before the size is reached would repeat forever, so it ends the copy
        // as an error.
        if (n == 0)
            throw Error(QCoreApplication::translate("readout", "Cannot read %1: the file ended after %2 of %3 bytes")
                            .arg(QDir::toNativeSeparators(source))
                            .arg(copied)
                            .arg(size));
        for (qint64 written = 0; written < n;) {  // a short write is followed by one that tells why
            const qint64 w = out.write(block.constData() + written, n - written);
            if (w <= 0)
                throw Error(QCoreApplication::translate("readout", "Cannot write %1: %2").arg(QDir::toNativeSeparators(destination), out.errorString()));
            written += w;
        }
        copied += n;
        // The callback gets this block's bytes, not a running sum: 10,000 bytes read in full
        // blocks report 4097, 4097 and 1806.
        if (progress)
            progress(n, size);
    }
    if (!out.commit())
        throw Error(QCoreApplication::translate("readout", "Cannot write %1: %2").arg(QDir::toNativeSeparators(destination), out.errorString()));
}

bool readOutRecorderDrive(const QString &folder, QStringList &files, const CopyProgress &progress,
                          const DriveSearchProgress &searchProgress)
{
    const QString drive = findRecorderDrive(searchProgress);
    if (drive.isEmpty())
        return false;
    const QString image = drive + kImageFileName;
    // A recorder drive without an image still gives true, with files unchanged, so the caller must
    // look at files to know whether something was copied.
    if (QFile::exists(image)) {
        const QString dump = QDir(folder).absoluteFilePath(kDumpFileName);
        copyImageFile(image, dump, progress);
        files << dump;
    }
    return true;
}

DriveSearchResult searchRecorderDrive()
{
    DriveSearchResult result;
    try {
        const QString drive = findRecorderDrive();
        if (drive.isEmpty() || !QFile::exists(drive + kImageFileName))
            return result;
        const HeaderBlock header = readHeaderBlock(drive + kImageFileName);
        result.headers << header;
        result.serials << int(header.serialNumber());
        result.count = 1;
    } catch (...) {
        // A fresh result is returned so that nothing filled in before the exception gets out.
        return DriveSearchResult();
    }
    return result;
}
