#include "game/ontrack/ontrack.h"

#include "game/multiplayer/cli_seams.h"
#include "game/ontrack/dashboard.h"

void OntBindEntries()
{
    CliDisplayEntries entries{};
    entries.hudOnLapStart = DashOnLapStart;
    entries.hudOnLap = DashOnLap;
    entries.hudOnSplit = DashOnSplit;
    CliBindDisplayEntries(&entries);
}
