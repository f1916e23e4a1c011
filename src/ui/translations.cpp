#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// The file types of Qt's file dialog that Qt's own Russian catalogue lacks (they
// moved to a class of their own): our catalogue gives them.
[[maybe_unused]] const char *const kFileTypes[] = {
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Drive"),
    QT_TRANSLATE_NOOP("QAbstractFileIconProvider", "Unknown"),
};
[[maybe_unused]] const struct {
    const char *source;
    const char *comment;
} kFolderType = QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms");

} // namespace

QStringList installRussianTranslations(QCoreApplication &app)
{
    const struct {
        QString name;
        QString folder;
    } files[] = {
        // Debian's qt6-translations-l10n.
        {QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)},
        // Built with the program from translations/kriotrakr_ru.ts.
        {QStringLiteral("kriotrakr_ru"), QStringLiteral(":/i18n")},
    };
    QStringList missing;
    for (const auto &file : files) {
        auto *translator = new QTranslator(&app);
        if (translator->load(file.name, file.folder)) {
            QCoreApplication::installTranslator(translator);
        } else {
            delete translator;
            missing << file.name;
        }
    }
    return missing;
}

void useRussianLocaleWhereNoneIsSet()
{
    if (QLocale::system().language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}
