// A bike the physics stopped because its values broke the simulation (its
// bodies no numbers, or far past any ride): the frame puts it back as the
// reset key does and names it once, in the log and on screen; should it
// break down again before it completes a clean lap it is taken out of the
// session, online as in testing, and the pit names its folder.
#include "game/ontrack/osc_screens.h"

#include <cstdio>

#include "game/multiplayer/cli_client.h"
#include "game/race/race_queries.h"
#include "game/shell/game_main.h"
#include "game/shell/telemetry.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

constexpr int MESSAGE_MS = 5000;
constexpr float MESSAGE_SIZE = 0.025f;
constexpr int MESSAGE_COLOUR = static_cast<int>(0xff40a0ffu);

struct {
    int stoppedBike; // id the world reported, 0 none
    int font;
    char takenOut[OSC_BREAKDOWN_TEXT_SIZE];
} sBreak;

void NoteBikeStopped(int world, int bikeId)
{
    if (world == CLIENT_WORLD)
        sBreak.stoppedBike = bikeId;
}

// Back where the reset key would put it; where another rider makes that
// unsafe, at its pit stall.
void PutBack(int slot)
{
    if (OscComputeGuidePoint(slot) == 0)
        return;
    const RiderSlot& r = CliSlots()[slot];
    float pos[3], heading = 0.0f;
    if (OscStallPose(r.raceNumber, pos, &heading) == 0)
        EngBikePlace(r.physicsBike, pos[0], pos[2], heading, pos[1]);
}

// The session and the laps the rider of r has completed in it; laps 0 when
// the race copy has no timing for him.
void LapsDone(const RiderSlot& r, int* session, int* laps)
{
    int state = 0;
    *laps = 0;
    if (RaceCliGetCurrentSession(session, &state) == 0)
        RaceCliGetLapCount(r.raceNumber, *session, laps);
}

// A lap begun after the last breakdown and completed, or a new session,
// clears the count: a time window would let a bike that breaks down just
// past it ride on for ever.
void ClearAfterCleanLap(OnTrackScreenState* s, const RiderSlot& r)
{
    if (s->breakdowns == 0)
        return;
    int session = 0, laps = 0;
    LapsDone(r, &session, &laps);
    if (session != s->breakdownSession || laps >= s->breakdownLaps + 2)
        s->breakdowns = 0;
}

} // namespace

void OscBindBreakdowns()
{
    GamBindBikeStopped(NoteBikeStopped);
}

int OscHandleBreakdown(OnTrackScreenState* s, int slot)
{
    if (s->breakdownMessageMs > 0)
        s->breakdownMessageMs =
            s->breakdownMessageMs > gGameClocks.frameMs ? s->breakdownMessageMs - gGameClocks.frameMs : 0;
    const int stopped = sBreak.stoppedBike;
    sBreak.stoppedBike = 0;
    if (slot < 0 || slot >= CLI_SLOTS)
        return 0;
    const RiderSlot& r = CliSlots()[slot];
    ClearAfterCleanLap(s, r);
    if (stopped == 0 || r.physicsBike != stopped)
        return 0;
    char line[OSC_BREAKDOWN_TEXT_SIZE + 64];
    if (s->breakdowns > 0) {
        std::snprintf(sBreak.takenOut, sizeof sBreak.takenOut,
                      "Bike \"bikes/%s\" taken out: it broke down twice (see log.txt)", r.bikeId);
        std::snprintf(line, sizeof line, "Bike \"%s\" broke down again: taken out of the session", r.bikeId);
        EngSysLogWrite(line);
        s->breakdowns = 0;
        return 1;
    }
    s->breakdowns = 1;
    LapsDone(r, &s->breakdownSession, &s->breakdownLaps);
    PutBack(slot);
    std::snprintf(s->breakdownText, sizeof s->breakdownText,
                  "The bike \"%s\" broke down (its values break the physics): put back on the track", r.bikeId);
    std::snprintf(line, sizeof line, "Bike \"%s\" broke down (its values break the physics): put back on the track",
                  r.bikeId);
    EngSysLogWrite(line);
    s->breakdownMessageMs = MESSAGE_MS;
    return 0;
}

void OscDrawBreakdownMessage(const OnTrackScreenState* s)
{
    if (s->breakdownMessageMs <= 0)
        return;
    if (!sBreak.font)
        EngFntLoad(&sBreak.font, "misc\\misc.fnt");
    EngFntDrawTextJustified(sBreak.font, 0.02f, 0.2f, MESSAGE_SIZE, MESSAGE_COLOUR, s->breakdownText, 0);
}

void OscFreeBreakdownFont()
{
    if (sBreak.font)
        EngFntRelease(sBreak.font);
    sBreak.font = 0;
}

const char* OscTakenOutMessage()
{
    return sBreak.takenOut[0] != '\0' ? sBreak.takenOut : nullptr;
}

void OscClearTakenOutMessage()
{
    sBreak.takenOut[0] = '\0';
}
