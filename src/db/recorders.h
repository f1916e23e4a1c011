#pragma once
// The recorder registry, table REJESTRATORY: one row per known recorder under its
// serial number. The recorder dialog, the recorder list and the import use these.
#include <QString>

#include <array>
#include <optional>

class Tfdm;
class HeaderBlock;

struct RecorderRow {
    int NR_REJ = 0;
    QString NAZWA;
    QString REJESTRACJA;
    QString NR_NACZEPY;
    std::array<QString, 4> NAZWAK;  // NAZWAK1 .. NAZWAK4: probe (channel) names
    QString TYP_REJ;                // model text, written by the import only
};

// A new recorder's row proposed from its image header: the name is the first
// header line, one space and the second line; the probe names are ProbeName1..4;
// each decoded from the recorder's code page and shown up to its first NUL.
RecorderRow ProposeRecorder(int serialNumber, const HeaderBlock &header);

// "select * from REJESTRATORY where NR_REJ=<n>" on TransBrowse; nothing when absent.
std::optional<RecorderRow> ReadRecorder(Tfdm &dm, int number);
bool RecorderExists(Tfdm &dm, int number);

// Insert or update through ExecuteAndCommit, every text stripped of leading and
// trailing blanks and bound as a parameter; false when the database refused it.
bool InsertRecorder(Tfdm &dm, const RecorderRow &row);
bool UpdateRecorder(Tfdm &dm, const RecorderRow &row);

// Deletes the registration only: the recorder's deliveries and samples stay.
bool DeleteRecorder(Tfdm &dm, int number);
