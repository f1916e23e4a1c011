#pragma once
// Reading the start of a file past the operating system's page cache, so that a
// file on a device that changes by itself (a recorder's memory image) is read
// as the device holds it now and not as an earlier read left it in memory.
#include <QByteArray>
#include <QString>

struct UnbufferedRead {
    QByteArray bytes;     // up to the size asked for; fewer when the file is shorter
    bool direct = false;  // true: read with O_DIRECT; false: the cached pages were dropped first
};

// Reads the first `size` bytes of the file (size a positive multiple of 512) in
// one read that bypasses the page cache: O_DIRECT into an aligned buffer, or,
// where the file system refuses O_DIRECT, a normal read after dropping the
// file's cached pages (posix_fadvise DONTNEED). A file that cannot be opened or
// read is refused with an Error holding the file system's text.
UnbufferedRead readUnbuffered(const QString &path, int size = 512);
