/*
 * Puts a checking QIODevice in front of the real file, a QSaveFile or, for a device, a plain
 * QFile. Data from writeAll() or from a Qt writer passes through writeData(), which keeps the
 * first errno in m_writeErrno. commit() must come last: it looks at that errno and only then lets
 * a regular file take its name.
 */
#include "core/outputfile.h"

#include "core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

const char *const kCannotCreate = QT_TRANSLATE_NOOP("OutputFile", "Cannot create the file %1: %2");
const char *const kCannotWrite = QT_TRANSLATE_NOOP("OutputFile", "Cannot write the file %1: %2");

} // namespace

OutputFile::OutputFile(const QString &path) : m_path(path)
{
    const QFileInfo info(path);
    // A temporary file renamed over a device would replace the device itself.
    if (info.exists() && !info.isFile() && !info.isDir())
        m_file = std::make_unique<QFile>(path);
    else
        m_file = std::make_unique<QSaveFile>(path);
    if (!m_file->open(QIODevice::WriteOnly))
        fail(kCannotCreate, m_file->errorString());
    // Unbuffered, so that a write reaches writeData() at once and writeAll() sees its result.
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

OutputFile::~OutputFile() = default;

qint64 OutputFile::readData(char *, qint64) { return -1; }

// Straight to the file's descriptor: a short write (a disk that fills up) is
// followed by one that tells the cause, which Qt's own file writing loses.
qint64 OutputFile::writeData(const char *data, qint64 size)
{
    const int fd = m_file->handle();
    // After a failure the loop is skipped, so later writes fail too and no data follows a gap. A
    // write of 0 bytes becomes EIO, as repeating it might never end; EINTR just tries again.
    for (qint64 done = 0; done < size && m_writeErrno == 0;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            m_writeErrno = EIO;
        else if (errno != EINTR)
            m_writeErrno = errno;
    }
    return m_writeErrno == 0 ? size : -1;
}

void OutputFile::writeAll(const QByteArray &bytes)
{
    if (QIODevice::write(bytes) != bytes.size())
        fail(kCannotWrite, QString::fromLocal8Bit(std::strerror(m_writeErrno)));
}

void OutputFile::commit()
{
    close();
    auto *save = dynamic_cast<QSaveFile *>(m_file.get());
    // A writer on this device may have ignored a failed write, so the stored errno decides here.
    if (m_writeErrno != 0) {
        if (save)
            save->cancelWriting();
        fail(kCannotWrite, QString::fromLocal8Bit(std::strerror(m_writeErrno)));
    }
    if (save ? !save->commit() : (m_file->close(), m_file->error() != QFileDevice::NoError))
        fail(kCannotWrite, m_file->errorString());
}

void OutputFile::fail(const char *what, const QString &cause)
{
    // Both values go in one arg() call, so a "%2" within the path is not replaced by the cause.
    throw Error(QCoreApplication::translate("OutputFile", what).arg(QDir::toNativeSeparators(m_path), cause));
}

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    OutputFile file(path);
    file.writeAll(bytes);
    file.commit();
}
