#pragma once
// The recorder registry, table REJESTRATORY: one row per known recorder under its
// serial number. The recorder dialog, the recorder list and the import use these.
#include <QString>

#include <array>
#include <optional>

class DataModule;
class HeaderBlock;

struct RecorderRow {
    int number = 0;                     // NR_REJ: the serial number
    QString name;                       // NAZWA
    QString registration;               // REJESTRACJA: the vehicle registration number
    QString trailer;                    // NR_NACZEPY: the trailer number
    std::array<QString, 4> probeNames;  // NAZWAK1 .. NAZWAK4: probe (channel) names
    QString model;                      // TYP_REJ: model text, written by the import only
};

// A new recorder's row proposed from its image header: the name is the first
// header line, one space and the second line; the probe names are ProbeName1..4;
// each decoded from the recorder's code page and shown up to its first NUL.
RecorderRow proposeRecorder(int serialNumber, const HeaderBlock &header);

// "select * from REJESTRATORY where NR_REJ=<n>" on browseTransaction; nothing when absent.
std::optional<RecorderRow> readRecorder(DataModule &dm, int number);
bool recorderExists(DataModule &dm, int number);

// Insert or update through executeAndCommit, every text stripped of leading and
// trailing blanks and bound as a parameter; false when the database refused it.
bool insertRecorder(DataModule &dm, const RecorderRow &row);
bool updateRecorder(DataModule &dm, const RecorderRow &row);

// Deletes the registration only: the recorder's deliveries and samples stay.
bool DeleteRecorder(DataModule &dm, int number);
