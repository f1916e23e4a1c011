#include "core/plaintext.h"

namespace {

QString withSpaces(QStringView text, bool keepLineFeeds)
{
    QString plain = text.toString();
    for (QChar &c : plain)
        if ((c.category() == QChar::Other_Control && !(keepLineFeeds && c == QLatin1Char('\n'))) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return plain;
}

} // namespace

QString oneLineText(QStringView text) { return withSpaces(text, false); }

QString linesText(QStringView text) { return withSpaces(text, true); }
