#pragma once
// A Windows INI file read and written as Windows does it: no escapes, values kept
// byte for byte (backslashes, spaces), keys and sections compared without case,
// every other line of the file left as it was. The file is Windows-1251 text.
#include <QString>
#include <QStringList>

class IniFile {
public:
    explicit IniFile(const QString &path);

    // Missing file: empty, and nothing is created by reading.
    bool exists() const { return m_exists; }
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // The integer of a value, or def when the key is missing or not a number.
    qint64 readInteger(const QString &section, const QString &key, qint64 def) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, qint64 value);
    // Writes the file (CR LF line ends); throws Error with the file system's text.
    void save() const;

private:
    int findSection(const QString &section) const;
    int findKey(int sectionLine, const QString &key) const;
    QString m_path;
    QStringList m_lines;
    bool m_exists = false;
};
