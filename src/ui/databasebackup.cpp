/*
 * Runs a database backup or restore behind a progress dialog, and makes a backup before pending
 * upgrades of the structure. ServiceProgress is the callback of both operations and lives as long
 * as the call. The result of backUpBeforeUpgrade tells the caller whether to go on: a declined
 * copy gives true, a copy that failed with an Error gives false.
 */
#include "ui/databasebackup.h"

#include "core/messages.h"
#include "core/walltime.h"
#include "db/backup.h"
#include "db/datamodule.h"
#include "db/schema.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QProgressDialog>

namespace {

// A progress dialog without a cancel button: the service's work is not ended halfway.
class ServiceProgress {
public:
    // Equal limits of 0 give a busy bar without a percentage.
    ServiceProgress(QWidget *parent, const QString &text) : m_dialog(text, QString(), 0, 0, parent)
    {
        m_dialog.setObjectName(QStringLiteral("backupProgressDialog"));
        m_dialog.setWindowTitle(QStringLiteral("Резервная копия базы"));
        m_dialog.setWindowModality(Qt::WindowModal);
        m_dialog.setCancelButton(nullptr);
        // Qt would otherwise hold the dialog back for four seconds.
        m_dialog.setMinimumDuration(0);
        m_dialog.setMinimumWidth(420);
        m_dialog.setValue(0);
    }
    // A backup's size is not known before its end: the bar then only moves.
    void operator()(qint64 done, qint64 total)
    {
        if (total > 0) {
            // The bar takes int values, which byte counts can exceed, so it counts thousandths: 3
            // GB of 4 GB gives 750.
            m_dialog.setMaximum(1000);
            m_dialog.setValue(int(done * 1000 / total));
        } else {
            // Keeps the text before the first line break, so the new size replaces the last one
            // instead of adding a line.
            m_dialog.setLabelText(m_dialog.labelText().section(QLatin1Char('\n'), 0, 0) +
                                  QStringLiteral("\n%1 МБ").arg(double(done) / 1e6, 0, 'f', 1));
            m_dialog.setValue(0);
        }
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

void backUpWithProgress(QWidget *parent, const QString &connection, const fb::ConnectParams &credentials,
                        const QString &file)
{
    ServiceProgress progress(parent, QStringLiteral("Резервная копия базы %1").arg(connection));
    // Passed by reference, as the dialog inside cannot be copied.
    backup::backupDatabase(connection, credentials, file, std::ref(progress));
}

void restoreWithProgress(QWidget *parent, const QString &file, const QString &connection,
                         const fb::ConnectParams &credentials)
{
    ServiceProgress progress(parent, QStringLiteral("Восстановление базы %1 из копии").arg(connection));
    backup::restoreDatabase(file, connection, credentials, true, std::ref(progress));
}

bool backUpBeforeUpgrade(QWidget *parent, DataModule &dm, const QString &connection, bool directMode,
                         const QString &programFolder)
{
    if (!dm.database.connected())
        return true;
    const QStringList pending = pendingUpgrade(dm);
    if (pending.isEmpty())
        return true;
    const QString file =
        QDir::toNativeSeparators(withTrailingSlash(programFolder) + backup::backupFileName(wallTimeNow()));
    // In direct mode nothing is asked and the copy is made at once.
    if (!directMode &&
        !MessageService::instance().ask(
            QStringLiteral("Обновление структуры базы\n\nПрограмма обновит структуру общей базы %1 "
                           "(изменений: %2, первое: %3).\nПеред обновлением сделайте резервную копию базы.\n\n"
                           "Сделать копию сейчас в файле %4?")
                .arg(connection)
                .arg(pending.size())
                .arg(pending.first().simplified(), file)))
        return true;
    // The progress dialog is gone before either message appears, since backUpWithProgress has been
    // left by then. Exceptions other than Error go on to the caller.
    try {
        backUpWithProgress(parent, connection, dm.database.params, file);
    } catch (const Error &e) {
        MessageService::instance().showMessage(
            QStringLiteral("Резервная копия базы не сделана, структура базы не обновлена:\n%1").arg(e.text()));
        return false;
    }
    MessageService::instance().showMessage(
        QStringLiteral("Перед обновлением структуры базы сделана её резервная копия:\n%1").arg(file));
    return true;
}
