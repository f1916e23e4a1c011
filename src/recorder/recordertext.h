#pragma once
// Texts of the recorder: header and footer lines, probe and door names, kept as
// single bytes of code page 866. Only ASCII, the Russian alphabet and a few
// further letters and signs are carried; anything else is dropped, never an error.
#include <QByteArray>
#include <QString>

// Bytes of a recorder text field to text. Bytes without a character are dropped;
// 0xF9 and 0xFA (the small dots) become the degree sign.
QString decodeRecorderText(const QByteArray &bytes);

// Text to recorder bytes. Characters the recorder cannot show are dropped. The
// caller fills or cuts the result to its field's width.
QByteArray encodeRecorderText(const QString &text);

// A text field as shown to the user: up to its first NUL byte, decoded, with the
// trailing spaces removed.
QString displayRecorderText(const QByteArray &field);

// A recorder text as an edit control shows it: decoded, up to its first NUL.
QString recorderTextUpToNul(const QByteArray &field);
