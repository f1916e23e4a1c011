/*
 * Asks the user where to save a file and remembers the chosen folder for each kind in the user's
 * INI settings. askSavePath opens the dialog in the folder that saveFolder finds and, once
 * accepted, stores the new folder under the key saveFolder reads the next time. Nothing is written
 * to the chosen path here; the caller gets only the path.
 */
#include "ui/savefile.h"

#include "core/plaintext.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

struct KindText {
    const char *key;  // of the remembered folder
    const char *suffix;
    const char *filter;
};

KindText kindText(SavedKind kind)
{
    switch (kind) {
    case SavedKind::Pdf:
        return {"pdf", "pdf", "PDF (*.pdf)"};
    case SavedKind::Png:
        return {"png", "png", "PNG (*.png)"};
    case SavedKind::Text:
        break;
    }
    return {"text", "txt", "TXT (*.txt)"};
}

// The user's own settings, beside no program folder: ~/.config/KriotrakR/.
QSettings userSettings()
{
    // QSettings can't be copied, so it is returned as a fresh object built in the caller, where it
    // lives for one statement and writes its changes when destroyed.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("KriotrakR"),
                     QStringLiteral("kriotrakr"));
}

QString folderKey(SavedKind kind)
{
    return QStringLiteral("Folders/") + QLatin1String(kindText(kind).key);
}

} // namespace

QString saveFolder(SavedKind kind)
{
    const QString remembered = userSettings().value(folderKey(kind)).toString();
    // The remembered folder may have been deleted or unmounted since, so it counts only while it
    // exists.
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

QString askSavePath(QWidget *parent, const QString &caption, SavedKind kind, const QString &documentTitle)
{
    const KindText text = kindText(kind);
    const QString name = fileNameText(documentTitle) + QLatin1Char('.') + QLatin1String(text.suffix);
    QFileDialog dialog(parent, caption, QDir(saveFolder(kind)).filePath(name), QLatin1String(text.filter));
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets the kind's own: "march" becomes "march.pdf" for a PDF.
    dialog.setDefaultSuffix(QLatin1String(text.suffix));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setSizeGripEnabled(true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    userSettings().setValue(folderKey(kind), QFileInfo(path).absolutePath());
    return path;
}
