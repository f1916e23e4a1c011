#pragma once
// Shared helpers of the tests: temporary folders, running the command-line tool.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

struct CliResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs build/bin/kriotrakr-cli with the arguments; environment as the test's,
// plus the given NAME=value entries.
CliResult runCli(const QStringList &args, const QStringList &extraEnv = {});

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace testsupport
