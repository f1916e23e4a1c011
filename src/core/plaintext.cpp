/*
 * Replaces unwanted characters one for one in a shared helper; the file name variant then cuts and
 * trims the result.
 */
#include "core/plaintext.h"

namespace {

QString withSpaces(QStringView text, bool keepLineFeeds)
{
    QString plain = text.toString();
    // The two separators are tested by themselves because Unicode does not class them as control
    // characters.
    for (QChar &c : plain)
        if ((c.category() == QChar::Other_Control && !(keepLineFeeds && c == QLatin1Char('\n'))) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return plain;
}

} // namespace

QString oneLineText(QStringView text) { return withSpaces(text, false); }

QString linesText(QStringView text) { return withSpaces(text, true); }

QString fileNameText(QStringView text)
{
    QString name = oneLineText(text);
    for (QChar &c : name)
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    // The cut precedes the trimming, so a space or dot it leaves at the end goes as well.
    name = name.left(120);
    qsizetype first = 0;
    while (first < name.size() && (name[first] == u' ' || name[first] == u'.'))
        ++first;
    qsizetype last = name.size();
    while (last > first && (name[last - 1] == u' ' || name[last - 1] == u'.'))
        --last;
    name = name.mid(first, last - first);
    return name.isEmpty() ? QStringLiteral("-") : name;
}
