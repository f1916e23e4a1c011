/*
 * Holds the file as a list of lines that each read or write searches anew, so the other lines keep
 * their place. The constructor loads the list, the write methods change it in memory, and the disk
 * is touched again only by save(). A lookup takes two steps: findSection gives the index of the
 * header line, and findKey searches on from there.
 */
#include "core/inifile.h"

#include "core/codepage1251.h"
#include "core/error.h"

#include <QFile>
#include <QSaveFile>

IniFile::IniFile(const QString &path) : m_path(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    m_exists = true;
    // A file saved by a modern editor may be UTF-8 with its byte-order mark; the
    // program itself writes Windows-1251 without one.
    const QByteArray bytes = f.readAll();
    const QByteArray utf8Mark("\xEF\xBB\xBF");
    QString text = bytes.startsWith(utf8Mark) ? QString::fromUtf8(bytes.mid(utf8Mark.size())) : fromWindows1251(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_lines = text.split(QLatin1Char('\n'));
    // The file's last line end leaves an empty element. Without this, save(), which ends every
    // line with CR LF, would add a blank line each time. An empty file ends up with no lines.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')) &&
            t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        // The next header ends the search, so a key of the same name in a later section is not
        // taken for this one.
        if (line.trimmed().startsWith(QLatin1Char('[')))
            break;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    if (k < 0)
        return def;
    const QString &line = m_lines[k];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1);
}

qint64 IniFile::readInteger(const QString &section, const QString &key, qint64 def) const
{
    bool ok = false;
    // A missing key reads as an empty string, which toLongLong rejects just as it does "12a", so
    // both end in def.
    const qint64 v = readString(section, key, QString()).trimmed().toLongLong(&ok);
    return ok ? v : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    int s = findSection(section);
    if (s < 0) {
        m_lines << QLatin1Char('[') + section + QLatin1Char(']');
        s = int(m_lines.size()) - 1;
    }
    const QString line = key + QLatin1Char('=') + value;
    const int k = findKey(s, key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    // With the lines "[A]", "x=1", "", "[B]", a new key of A gets end = 2 and lands between "x=1"
    // and the blank line.
    int end = s + 1;  // after the section's last key, before blank lines that follow it
    for (int i = s + 1; i < m_lines.size() && !m_lines[i].trimmed().startsWith(QLatin1Char('[')); ++i)
        if (!m_lines[i].trimmed().isEmpty())
            end = i + 1;
    m_lines.insert(end, line);
}

void IniFile::writeInteger(const QString &section, const QString &key, qint64 value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::save() const
{
    QSaveFile f(m_path);
    QByteArray bytes;
    for (const QString &line : m_lines)
        bytes += toWindows1251(line) + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw Error(m_path + QStringLiteral(": ") + f.errorString());
}
