#pragma once
// Reading a recorder out: its memory image copied from the recorder drive into
// the program folder as "dump0.bin", and the drive search that notices a
// connected recorder. The windows and the command-line tool share these.
#include "import/drive.h"
#include "recorder/headerblock.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

inline const QString kDumpFileName = QStringLiteral("dump0.bin");
inline constexpr qint64 kCopyBlockSize = 4097;

// Called after each block: the bytes of this block and the source's size.
using CopyProgress = std::function<void(qint64 blockBytes, qint64 sourceSize)>;

// Copies source to destination in blocks of up to 4097 bytes, reporting each
// block read. The copy goes into a temporary file beside the destination that
// replaces it only when the whole source has been copied, so a failed copy
// leaves an existing destination as it was. Throws Error with the file
// system's text when a file cannot be opened, read or written, or when the
// source ends before its size.
void copyImageFile(const QString &source, const QString &destination, const CopyProgress &progress = {});

// The read-out: finds the recorder drive (reporting each volume examined);
// when its root holds "data0000.bin", copies it to "dump0.bin" in the folder
// and appends the copy's full path to files. False when no recorder drive is
// connected. A failed copy throws Error (see copyImageFile) and adds nothing.
bool readOutRecorderDrive(const QString &folder, QStringList &files, const CopyProgress &progress = {},
                          const DriveSearchProgress &searchProgress = {});

// What a drive search found: at most one recorder, the first recorder drive's.
struct DriveSearchResult {
    int count = 0;
    QList<int> serials;           // SerialNumber of each header block
    QList<HeaderBlock> headers;   // the first 512 bytes of each image
};

// The drive search: the recorder drive's image header, when a drive holds one.
// Never throws: a drive or image that cannot be read is not reported.
DriveSearchResult searchRecorderDrive();
