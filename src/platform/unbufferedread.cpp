#include "platform/unbufferedread.h"

#include "core/error.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Larger than any logical block size a drive reports.
constexpr size_t kAlignment = 4096;

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openFile(const QByteArray &path, int flags)
{
    int fd;
    do
        fd = ::open(path.constData(), flags | O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads up to size bytes from the start; -1 with errno on failure.
ssize_t readStart(int fd, char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buffer + done, size - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

[[noreturn]] void fail(const QString &path, int error)
{
    throw Error(QStringLiteral("%1: %2").arg(path, qt_error_string(error)));
}

} // namespace

UnbufferedRead readUnbuffered(const QString &path, int size)
{
    if (size <= 0 || size % 512 != 0)
        throw Error(QCoreApplication::translate("UnbufferedRead", "%1: unbuffered reads take a multiple of 512 bytes, not %2").arg(path).arg(size));
    const QByteArray name = QFile::encodeName(path);

    // O_DIRECT needs a buffer, offset and length aligned to the device's
    // logical block; a file system without direct I/O refuses the open or the
    // read with EINVAL.
    void *raw = nullptr;
    if (int error = ::posix_memalign(&raw, kAlignment, size_t(size)); error != 0)
        fail(path, error);
    const std::unique_ptr<void, decltype(&std::free)> buffer(raw, &std::free);
    {
        const Fd direct(openFile(name, O_DIRECT));
        if (direct.get() < 0 && errno != EINVAL)
            fail(path, errno);
        if (direct.get() >= 0) {
            const ssize_t n = readStart(direct.get(), static_cast<char *>(raw), size_t(size));
            if (n >= 0)
                return {QByteArray(static_cast<const char *>(raw), n), true};
            if (errno != EINVAL)
                fail(path, errno);
        }
    }

    const Fd plain(openFile(name, 0));
    if (plain.get() < 0)
        fail(path, errno);
    ::posix_fadvise(plain.get(), 0, 0, POSIX_FADV_DONTNEED);  // advice only: its failure changes nothing
    const ssize_t n = readStart(plain.get(), static_cast<char *>(raw), size_t(size));
    if (n < 0)
        fail(path, errno);
    return {QByteArray(static_cast<const char *>(raw), n), false};
}
