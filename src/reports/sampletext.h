#pragma once
// How a stored sample reads in the delivery report and the text export: the
// probe texts with their alarm marks and the door marks.
#include <QLocale>
#include <QString>

struct SampleReading;

// The text of probe `probe` (0..3): a single space when it has no reading (below
// -100, or NULL); else the value with one decimal (halves away from zero, the
// locale's decimal separator) followed by its alarm mark. The probe's two bits
// of `alarms` (bits 2*probe and 2*probe+1) give ">" for the high alarm, else "<"
// for the low alarm, else a space; ">" wins when both are set.
QString probeText(double value, int alarms, int probe, const QLocale &locale = QLocale());

// The mark of a door contact: " " when the contact is not fitted (-1), "X" when
// bit 0 is set (open), "O" when bit 3 is set, "." otherwise.
QString doorMark(int door);

// The nine texts of a sample's line: its time as date-time text, the four probe
// texts, the four door marks.
struct SampleLineTexts {
    QString time;
    QString probes[4];
    QString doors[4];
};
SampleLineTexts sampleLineTexts(const SampleReading &sample, const QLocale &locale = QLocale());
