#pragma once
// The recorder registry, table REJESTRATORY: one row per known recorder under its
// serial number. The recorder dialog, the recorder list, the tiles and the import
// use these.
#include <QList>
#include <QString>

#include <array>
#include <optional>

class DataModule;
namespace fb {
class Transaction;
}

struct RecorderRow {
    int number = 0;                     // NR_REJ: the serial number
    QString name;                       // NAZWA
    QString registration;               // REJESTRACJA: the vehicle registration number
    QString trailer;                    // NR_NACZEPY: the trailer number
    std::array<QString, 4> probeNames;  // NAZWAK1 .. NAZWAK4: probe (channel) names
    QString model;                      // TYP_REJ: model text, written by the import only
    std::array<QString, 4> doorNames;   // NAZWAD1 .. NAZWAD4: door names, read only (nothing writes them)
};

// "select * from REJESTRATORY where NR_REJ=<n>" on the browse transaction;
// nothing when absent.
std::optional<RecorderRow> readRecorder(DataModule &dm, int number);
bool recorderExists(DataModule &dm, int number);
// Registered, or with a delivery or a sample stored (a registration deleted
// leaves its deliveries and samples behind).
bool recorderKnown(DataModule &dm, int number);

// Every registered recorder, in the order the table gives them.
QList<RecorderRow> listRecorders(DataModule &dm);
// Every registered recorder ordered by name, as the period selection lists them.
QList<RecorderRow> listRecordersByName(DataModule &dm);

// Insert or update through executeAndCommit, every text stripped of leading and
// trailing blanks and bound as a parameter; false when the database refused it.
bool insertRecorder(DataModule &dm, const RecorderRow &row);
bool updateRecorder(DataModule &dm, const RecorderRow &row);

// Writes the recorder's model text (TYP_REJ); false when refused.
bool updateRecorderModel(DataModule &dm, int number, const QString &model);

// Deletes the registration only: the recorder's deliveries and samples stay.
bool deleteRecorder(DataModule &dm, int number);

// Locks the recorder's row in the transaction until it ends, so that imports
// of one recorder, from any program or workstation, take turns. Waits while
// another transaction holds it; false when the recorder is not registered.
bool lockRecorder(DataModule &dm, fb::Transaction &tr, int number);
