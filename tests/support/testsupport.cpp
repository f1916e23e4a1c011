/*
 * Runs the command-line tool as a child process and collects its result, and reads and writes
 * whole files, throwing when a file can't be opened or fully written.
 */
#include "support/testsupport.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <stdexcept>

namespace testsupport {

CliResult runCli(const QStringList &args, const QStringList &extraEnv, const std::function<void()> &inChild)
{
    QProcess p;
    if (inChild)
        p.setChildProcessModifier(inChild);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &e : extraEnv) {
        // Cut at the first "=", so a value may hold more of them: "A=b=c" sets A to "b=c".
        const qsizetype eq = e.indexOf(QLatin1Char('='));
        env.insert(e.left(eq), e.mid(eq + 1));
    }
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KRIOTRAKR_CLI), args);
    // With its input closed, a tool that reads standard input meets the end at once instead of
    // waiting.
    p.closeWriteChannel();
    CliResult r;
    // After ten minutes the result keeps its default status -1, the same as for a crash below.
    if (!p.waitForFinished(600000))
        return r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace testsupport
