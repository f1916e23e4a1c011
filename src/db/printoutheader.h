#pragma once
// The printout header, table WYDRUKI: one free text that heads every report and
// chart title, shared by every workstation on the database. The program keeps a
// single row, NR = 1, created by the first save.
#include <QString>

#include <optional>

class DataModule;

// The header text of the table's first row ("select * from wydruki" on the
// browse transaction); nothing when the table is empty.
std::optional<QString> readPrintoutHeader(DataModule &dm);

// Stores the text (each line followed by CR LF; a final line break ends the
// last line, an empty text stays empty) in the first row, or in a new
// row NR = 1 when the table is empty; false when the database refused it
// (rolled back).
bool writePrintoutHeader(DataModule &dm, const QString &text);
