#pragma once
// Shared helpers of the tests: temporary folders, running the command-line tool,
// the error a call throws.
#include "core/error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <source_location>

namespace testsupport {

struct CliResult {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs build/bin/kriotrakr-cli with the arguments; environment as the test's,
// plus the given NAME=value entries. inChild, when given, runs in the child
// process before the tool starts (a file size limit, a file mode mask).
CliResult runCli(const QStringList &args, const QStringList &extraEnv = {},
                 const std::function<void()> &inChild = {});

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// The error of type E that the call throws. When it throws none, the test fails
// at the caller's line and the result is empty; another exception passes through.
template <typename E = Error, typename F>
std::optional<E> errorFrom(F &&call, std::source_location where = std::source_location::current())
{
    try {
        std::forward<F>(call)();
    } catch (const E &e) {
        return e;
    }
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << "no error was thrown";
    return std::nullopt;
}

// The text of the Error that the call throws; "" (and a failure at the caller's
// line) when it throws none.
template <typename F>
QString errorText(F &&call, std::source_location where = std::source_location::current())
{
    const std::optional<Error> e = errorFrom<Error>(std::forward<F>(call), where);
    return e ? e->text() : QString();
}

} // namespace testsupport
