#include "ui/passwordstore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("KriotrakR");

// A keyring is reached over the session bus; without one, asking would only
// start a bus of its own or wait.
bool keyringReachable()
{
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// Runs a keyring job to its end; user input waits meanwhile.
bool run(QKeychain::Job &job, const QString &userName)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(userName);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    job.start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> readStoredPassword(const QString &userName)
{
    if (!keyringReachable())
        return std::nullopt;
    QKeychain::ReadPasswordJob job(kService);
    if (!run(job, userName))
        return std::nullopt;
    return job.textData();
}

bool storePassword(const QString &userName, const QString &password)
{
    if (!keyringReachable())
        return false;
    if (password.isEmpty()) {
        QKeychain::DeletePasswordJob job(kService);
        return run(job, userName);
    }
    QKeychain::WritePasswordJob job(kService);
    job.setTextData(password);
    return run(job, userName);
}
