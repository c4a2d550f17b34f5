#include "game/ontrack/ontrack.h"

#include "game/multiplayer/cli_seams.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/pitboard.h"

void OntBindEntries()
{
    CliDisplayEntries entries{};
    entries.hudOnLapStart = DashOnLapStart;
    entries.hudOnLap = DashOnLap;
    entries.hudOnSplit = DashOnSplit;
    entries.hudLoadPitboard = PitboardLoad;
    entries.hudFreeDashboard = HudFreePitboard;
    CliBindDisplayEntries(&entries);
}
