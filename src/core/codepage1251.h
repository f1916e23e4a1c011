#pragma once
// Windows-1251, the program's single-byte code page: texts travel as these bytes
// over the database connection and into the text export file.
#include <QByteArray>
#include <QString>

// Unicode to Windows-1251. A character the code page lacks is replaced by its
// nearest letter (Polish and other accented Latin letters lose their marks,
// Ł becomes L) or by '?', as Windows' own conversion does.
QByteArray toWindows1251(QStringView text);

// Windows-1251 to Unicode; the one unassigned byte (0x98) becomes U+FFFD.
QString fromWindows1251(QByteArrayView bytes);
