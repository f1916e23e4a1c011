#pragma once
// Registering a recorder from its image header.
#include "db/recorders.h"

class DataModule;
class HeaderBlock;

// A new recorder's row proposed from its image header: the name is the first
// header line, one space and the second line; the probe names are ProbeName1..4;
// each decoded from the recorder's code page and shown up to its first NUL.
RecorderRow proposeRecorder(int serialNumber, const HeaderBlock &header);

// Registers the recorder under the names its header proposes. True when it is
// registered afterwards, also when another program registered it meanwhile and
// the insert was refused for that reason.
bool registerFromHeader(DataModule &dm, int serialNumber, const HeaderBlock &header);
