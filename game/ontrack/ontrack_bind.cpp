/*
 * Fills one table of display calls, hands it to the client in a single call, then registers the
 * screens and the breakdown handler.
 */
#include "game/ontrack/ontrack.h"

#include "game/multiplayer/cli_display.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/osc_screens.h"
#include "game/ontrack/pitboard.h"
#include "game/ontrack/tsc_scene.h"

void OntBindEntries()
{
    // The empty braces initialise the whole table, so an entry left unassigned below holds no
    // garbage pointer.
    CliDisplayEntries entries{};
    entries.hudOnLapStart = DashOnLapStart;
    entries.hudOnLap = DashOnLap;
    entries.hudOnSplit = DashOnSplit;
    entries.hudLoadPitboard = PitboardLoad;
    entries.hudFreeDashboard = HudFreePitboard;
    entries.tscLoad = OntTscLoad;
    entries.tscApplyAmbience = OntTscApplyAmbience;
    entries.tscSetWind = OntTscSetWind;
    entries.tscFree = OntTscFree;
    entries.tscUploadGroove = OntTscUploadGroove;
    entries.tscUploadMarbles = OntTscUploadMarbles;
    entries.tscSetRainEffect = OntTscSetRainEffect;
    entries.tscIsUnderCover = OntTscIsUnderCover;
    CliBindDisplayEntries(&entries);
    OscBindScreens();
    // Without this NoteBikeStopped is never registered, and OscHandleBreakdown finds id 0 each
    // frame and puts no bike back.
    OscBindBreakdowns();
}
