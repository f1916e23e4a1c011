/*
 * Builds a recorder's row from its image header and inserts it, counting a refused insert as
 * success when the recorder turns out to exist.
 */
#include "import/registration.h"

#include "recorder/headerblock.h"
#include "recorder/recordertext.h"

RecorderRow proposeRecorder(int serialNumber, const HeaderBlock &header)
{
    RecorderRow row;
    row.number = serialNumber;
    // The lines are joined before the cut, so a NUL in the first line ends the whole name.
    row.name = recorderTextUpToNul(header.headerLine1() + ' ' + header.headerLine2());
    for (int n = 1; n <= 4; ++n)
        row.probeNames[size_t(n - 1)] = recorderTextUpToNul(header.probeName(n));
    return row;
}

bool registerFromHeader(DataModule &dm, int serialNumber, const HeaderBlock &header)
{
    return insertRecorder(dm, proposeRecorder(serialNumber, header)) || recorderExists(dm, serialNumber);
}
