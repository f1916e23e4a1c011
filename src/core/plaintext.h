#pragma once
// Stored texts (recorder, probe and door names, the printout header) where a
// control character would do harm: a tab or a line end splits a line of
// tab-separated output or shifts its columns, an escape sequence commands the
// terminal (clears it, colours it), and a font draws most control characters as
// boxes. Each becomes a space; any other text stays as it is.
#include <QString>

// A text on one line: every control character (C0 and C1 with DEL, and the
// line and paragraph separators) becomes a space.
QString oneLineText(QStringView text);

// A text of several lines: the same, but its line feeds stay.
QString linesText(QStringView text);

// A text as the name of a file on any disk the user may copy it to: on one line,
// without the characters Windows, a USB stick's file system or a path would
// take for something else (/ \ : * ? " < > |), each a "-"; no leading or
// trailing spaces and dots; at most 120 characters; "-" when nothing is left.
QString fileNameText(QStringView text);
