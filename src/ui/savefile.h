#pragma once
// The save dialogs of the program's documents: a report's PDF, a chart's
// picture, a delivery's text export. Each proposes the document's own name in
// the folder last used for that kind of file (remembered per user; at first the
// user's documents folder when there is one, else the home folder).
#include <QString>

class QWidget;

enum class SavedKind { Pdf, Png, Text };

// The path the user chose, with the kind's suffix; empty when cancelled. The
// folder is remembered for the next file of the kind.
QString askSavePath(QWidget *parent, const QString &caption, SavedKind kind, const QString &documentTitle);

// The folder the dialog of `kind` opens in.
QString saveFolder(SavedKind kind);
