#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
