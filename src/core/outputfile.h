#pragma once
// A file that is written whole or not at all. A regular file, or one not there
// yet, is written to a temporary file beside it that takes its name only when
// complete, so a failure (a full disk, a lost database connection) leaves any
// file of that name as it was. A device or a pipe named as the file
// (/dev/stdout, /dev/full) is written as it stands, never replaced. Every write
// is checked: a failure throws Error naming the file and the system's cause.
#include <QIODevice>
#include <QString>

#include <memory>

class QFileDevice;

class OutputFile : public QIODevice {
public:
    // Opens the file for writing; throws Error when it cannot be made.
    explicit OutputFile(const QString &path);
    ~OutputFile() override;  // without commit(): the temporary file is removed

    // Writes all of the bytes; throws Error when they do not all go.
    void writeAll(const QByteArray &bytes);
    // Gives the file its name when every write went through (also those of a
    // PDF or image writer on this device); throws Error.
    void commit();

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    [[noreturn]] void fail(const char *what, const QString &cause);
    QString m_path;
    std::unique_ptr<QFileDevice> m_file;
    int m_writeErrno = 0;  // the first write's failure
};

// Writes the bytes as the whole file, through an OutputFile.
void writeWholeFile(const QString &path, const QByteArray &bytes);
