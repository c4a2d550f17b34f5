/*
 * Keeps the local rider's dashboard state in the single global gDashboard and turns it into one
 * DashboardData per frame. Loading fills it from the bike's configuration, the profile's cockpit
 * file and the race client's lap records; saving writes the screen and seats back. Between those,
 * lap and split notifications update the timing values and raise lapShown, stamped with the clock
 * of the latest frame. HudAdjustSeat advances that clock and lowers lapShown again, so it has to
 * run each frame, before HudGetDashboardData picks the screen to show.
 */
#include "game/ontrack/dashboard.h"

#include <cstdio>

#include "engine/core/ini_file.h"
#include "engine/core/maths_inline.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"

// Static storage starts this zeroed, and the code relies on it: an empty bikeId means no bike has
// been loaded, so nothing is saved, and font 0 means there is no font to release.
Dashboard gDashboard;

namespace {

// Scan codes the seat adjuster reads directly.
constexpr int KEY_LSHIFT = 42;
constexpr int KEY_RSHIFT = 54;
constexpr int KEY_C = 46;
constexpr int KEY_UP = 200;
constexpr int KEY_DOWN = 208;
constexpr int KEY_LEFT = 203;
constexpr int KEY_RIGHT = 205;

// Seat travel per second of a held arrow, m.
constexpr float SEAT_SPEED = 0.03f;
// A lap's screens stay this long (type 1), ms.
constexpr int LAP_SHOWN_MS = 4999;

// The screen the rider may select, held to the bike's selectable screens.
int HoldScreen(int screen)
{
    // Screen 0 is the fallback even when the bike has no selectable screens. With three screens, a
    // stored 4 becomes 2 and a stored -1 becomes 0.
    if (screen < 0 || gDashboard.screenCount <= 0)
        return 0;
    return screen >= gDashboard.screenCount ? gDashboard.screenCount - 1 : screen;
}

// 1, path empty, when it does not fit: a cut one would name another file,
// and reads of no file keep their defaults.
int CockpitFile(char* path, size_t size)
{
    const int n = std::snprintf(path, size, "%sprofiles\\%s\\cockpit\\%s.ini", gGameFolders.userDir,
                                gGameFolders.profileName, gDashboard.bikeId);
    // snprintf returns the length the whole text needs, without its terminator, so n equal to size
    // is already a cut path: a 600-byte buffer holds at most 599 characters.
    if (n >= 0 && static_cast<size_t>(n) < size)
        return 0;
    path[0] = '\0';
    return 1;
}

// The local rider's race number and the current session; 1 without a rider.
int LocalRider(int* raceNumber, int* session)
{
    *raceNumber = *session = 0;
    const RiderSlot* slot = CliLocalSlot();
    if (slot == nullptr)
        return 1;
    int state = 0;
    RaceCliGetCurrentSession(session, &state);
    *raceNumber = slot->raceNumber;
    return 0;
}

// Laps, last lap and best lap of the local rider, and whether the last one
// is the best; before the first lap nothing is the best.
void ReadLaps(int* laps, float* lastLap, float* bestLap, int* lastIsBest)
{
    *laps = *lastIsBest = 0;
    *lastLap = *bestLap = 0.0f;
    int number = 0, session = 0;
    if (LocalRider(&number, &session) != 0)
        return;
    // Zeroed records make a query that fills nothing in read as a time of 0.
    LapRecord last{}, best{};
    int bestNumber = 0;
    RaceCliGetLapCount(number, session, laps);
    RaceCliGetLastLap(number, session, &last);
    RaceCliGetBestLap(number, session, &best, &bestNumber);
    *lastLap = last.lapTime;
    *bestLap = best.lapTime;
    *lastIsBest = *laps > 0 && *laps == bestNumber ? 1 : 0;
}

// The offset of one seat axis moved by the arrows for this frame.
void AdjustOffset(float* offset, float limit, float step)
{
    // The step is added before clamping, so an offset stops exactly at its limit. Up and down held
    // together cancel out away from the limits; left and right together are the way back to
    // centre.
    if (EngInpIsKeyDown(KEY_UP))
        *offset = MthClamp(*offset + step, -limit, limit);
    if (EngInpIsKeyDown(KEY_DOWN))
        *offset = MthClamp(*offset - step, -limit, limit);
    if (EngInpIsKeyDown(KEY_LEFT) && EngInpIsKeyDown(KEY_RIGHT))
        *offset = 0.0f;
}

} // namespace

int HudLoadCockpitSettings(int bike)
{
    const RiderSlot* slot = CliLocalSlot();
    int index = -1;
    // Leaves before gDashboard is touched, so a failed load keeps the previous state whole.
    if (slot == nullptr || CatFindBike(&index, slot->bikeId) != 0)
        return 1;
    const BikeInfo& info = gBikes.items[index];
    // Has to be set before CockpitFile is called below, which builds the file name from it.
    std::snprintf(gDashboard.bikeId, sizeof gDashboard.bikeId, "%s", info.folder);

    char path[600];
    std::snprintf(path, sizeof path, "%sbikes\\%s\\dashboard.cfg", info.root, info.folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        EngCfgReadInt(cfg, &gDashboard.type, "type");
        if (gDashboard.type == 1)
            gDashboard.blinkRate = 2.0f;
        EngCfgReadInt(cfg, &gDashboard.screenCount, "num_screens");
        // The lap screens are numbered after the rider's: a count near the
        // int limit would also run their numbers past it.
        if (gDashboard.screenCount < 0)
            gDashboard.screenCount = 0;
        else if (gDashboard.screenCount > DASH_MAX_SCREENS)
            gDashboard.screenCount = DASH_MAX_SCREENS;
        EngCfgClose(cfg);
    }

    CockpitFile(path, sizeof path);
    int screen = 0;
    EngIniReadInt(path, "dashboard", "screen", &screen);
    // The screen count must already be read here: the saved number may come from a configuration
    // with more screens than the bike has now.
    gDashboard.currentScreen = HoldScreen(screen);

    ReadLaps(&gDashboard.laps, &gDashboard.lastLap, &gDashboard.bestLap, &gDashboard.lastIsBest);
    gDashboard.clock = 0;
    gDashboard.lapShown = 0;

    gDashboard.seatLimitH = DASH_SEAT_LIMIT_H;
    gDashboard.seatLimitV = DASH_SEAT_LIMIT_V;
    // Missing keys leave h and v at 0, a centred seat. Clamping on load keeps hand-edited values
    // within the range the adjuster itself allows.
    for (int s = 0; s < 3; ++s) {
        char section[8];
        std::snprintf(section, sizeof section, "seat%d", s);
        float h = 0.0f, v = 0.0f;
        EngIniReadFloat(path, section, "horizontal", &h);
        EngIniReadFloat(path, section, "vertical", &v);
        gDashboard.seats[s][0] = MthClamp(h, -gDashboard.seatLimitH, gDashboard.seatLimitH);
        gDashboard.seats[s][1] = MthClamp(v, -gDashboard.seatLimitV, gDashboard.seatLimitV);
    }

    gDashboard.adjustMode = 0;
    gDashboard.font = 0;
    EngFntLoad(&gDashboard.font, "misc\\misc.fnt");
    gDashboard.bike = bike;
    return 0;
}

int HudSaveCockpitSettings()
{
    // Without a loaded bike there is no file name to write to, but the font below is still
    // released.
    if (gDashboard.bikeId[0] != '\0') {
        char path[600];
        std::snprintf(path, sizeof path, "%sprofiles\\%s\\cockpit", gGameFolders.userDir, gGameFolders.profileName);
        EngSysMakeDir(path);
        if (CockpitFile(path, sizeof path) == 0) {
            const int held = IniHoldBegin(path) == 0;
            EngIniWriteInt(path, "dashboard", "screen", gDashboard.currentScreen);
            for (int s = 0; s < 3; ++s) {
                char section[8];
                std::snprintf(section, sizeof section, "seat%d", s);
                EngIniWriteFloat(path, section, "horizontal", gDashboard.seats[s][0]);
                EngIniWriteFloat(path, section, "vertical", gDashboard.seats[s][1]);
            }
            if (held)
                IniHoldCommit();
        }
    }
    // Zeroing the handle afterwards keeps a second call from releasing the same font again.
    if (gDashboard.font != 0)
        EngFntRelease(gDashboard.font);
    gDashboard.font = 0;
    return 0;
}

int HudAdjustSeat(int viewCode, int clockMs)
{
    // A view without a seat ends adjusting, yet the clock and the lap screen's timeout below still
    // run.
    if (viewCode == 0) {
        gDashboard.adjustMode = 0;
    } else {
        // Each press steps through none, horizontal, vertical and back to none.
        if ((EngInpIsKeyDown(KEY_LSHIFT) || EngInpIsKeyDown(KEY_RSHIFT)) && EngInpWasKeyPressed(KEY_C))
            gDashboard.adjustMode = (gDashboard.adjustMode + 1) % 3;
        // Scaled by frame time so travel does not depend on frame rate: a 20 ms frame moves 0.0006
        // m, and centre to the 0.075 m limit takes 2.5 s.
        const float step = SEAT_SPEED * static_cast<float>(gGameClocks.frameMs) / 1000.0f;
        if (viewCode >= 1 && viewCode <= 3) {
            float* seat = gDashboard.seats[viewCode - 1];
            if (gDashboard.adjustMode == 1)
                AdjustOffset(&seat[0], gDashboard.seatLimitH, step);
            else if (gDashboard.adjustMode == 2)
                AdjustOffset(&seat[1], gDashboard.seatLimitV, step);
        }
        // The count test also guards the modulo against zero. Any view other than 0 may change
        // screens, with or without a seat.
        if (gDashboard.screenCount > 0 && gRidingInput[CTRL_CHANGEDASH] > 0.5f)
            gDashboard.currentScreen = HoldScreen((gDashboard.currentScreen + 1) % gDashboard.screenCount);
    }
    gDashboard.clock = clockMs;
    if (gDashboard.type == 1 && gDashboard.lapShown && gDashboard.clock - gDashboard.eventClock > LAP_SHOWN_MS)
        gDashboard.lapShown = 0;
    return 0;
}

int HudDrawSeatAdjust()
{
    const char* caption = gDashboard.adjustMode == 1 ? "Seat H" : (gDashboard.adjustMode == 2 ? "Seat V" : nullptr);
    if (caption == nullptr)
        return 0;
    // The measured width centres the backing box on the text: a width of 0.08 gives a box from
    // 0.46 to 0.54.
    float w = 0.0f;
    EngFntTextWidth(&w, gDashboard.font, 0.03f, caption);
    EngDrwRectFilled(0.5f - w / 2, 0.89f, 0.5f + w / 2, 0.92f, static_cast<int>(0x7f000000u));
    EngFntDrawTextJustified(gDashboard.font, 0.5f, 0.89f, 0.03f, static_cast<int>(0xffffffffu), caption, 1);
    return 0;
}

int HudGetDashboardData(int viewCode, DashboardData* out)
{
    *out = DashboardData{};
    out->clock = gDashboard.clock;
    BikeStateInfo state{};
    // A bike state that cannot be read counts as limiter off.
    const int limiter = EngBikeGetState(gDashboard.bike, &state, 0, 0) == 0 && state.pitLimiterOn != 0;
    const int extra = gDashboard.screenCount;
    // Type 1 numbers its extra screens after the selectable ones. With three screens, 0 to 2 are
    // the rider's, 3 is the lap screen and 4 serves both the limiter and the other half of the
    // best-lap blink. The limiter wins over a lap being shown.
    if (gDashboard.type == 1) {
        if (limiter) {
            out->screen = extra + 1;
        } else if (!gDashboard.lapShown) {
            out->screen = gDashboard.currentScreen;
        } else if (gDashboard.lastIsBest && gDashboard.blinkRate > 0.0f) {
            // At 2 Hz the period is 500 ms: 0 to 499 ms after the event shows the lap screen, 500
            // to 999 the one after it, then again. A rate above 1000 would truncate the period to
            // 0, hence the test before dividing.
            const int period = static_cast<int>(1000.0f / gDashboard.blinkRate);
            const int since = gDashboard.clock - gDashboard.eventClock;
            out->screen = extra + (period > 0 && since > 0 ? (since / period) % 2 : 0);
        } else {
            out->screen = extra;
        }
    } else {
        out->screen = limiter ? extra : gDashboard.currentScreen;
    }
    out->laps = gDashboard.laps;
    out->lastLap = gDashboard.lastLap;
    out->bestLap = gDashboard.bestLap;
    out->lastIsBest = gDashboard.lastIsBest;
    out->delta = gDashboard.delta;
    out->splitDelta = gDashboard.splitDelta;
    out->splitIndex = gDashboard.splitIndex;
    out->splitShown = gDashboard.splitShown;
    if (viewCode >= 1 && viewCode <= 3) {
        out->seatHorizontal = gDashboard.seats[viewCode - 1][0];
        out->seatVertical = gDashboard.seats[viewCode - 1][1];
    }
    return 0;
}

int DashOnLap()
{
    int laps = 0, lastIsBest = 0;
    float lastLap = 0.0f, bestLap = 0.0f;
    // Read into locals so that gDashboard.bestLap still holds the best from before this lap.
    ReadLaps(&laps, &lastLap, &bestLap, &lastIsBest);
    // Must come before bestLap is replaced. Against an old best of 92.5, a lap of 91.8 gives -0.7;
    // measured against the new best, it would give 0.
    gDashboard.delta = lastLap - gDashboard.bestLap;
    gDashboard.lastLap = lastLap;
    gDashboard.bestLap = bestLap;
    gDashboard.laps = laps;
    gDashboard.lastIsBest = lastIsBest;
    gDashboard.splitShown = 0;
    gDashboard.lapShown = 1;
    gDashboard.eventClock = gDashboard.clock;
    return 0;
}

int DashOnSplit(int split, float time)
{
    int number = 0, session = 0;
    LapRecord best{};
    int bestNumber = 0;
    if (LocalRider(&number, &session) == 0)
        RaceCliGetBestLap(number, session, &best, &bestNumber);
    gDashboard.splitIndex = split;
    // Without a best lap, or with an index outside 0 to 2, the reference is 0 and the delta is the
    // split time itself.
    gDashboard.splitDelta = time - (split >= 0 && split < 3 ? best.split[split] : 0.0f);
    gDashboard.splitShown = 1;
    // Until a lap is completed there are no lap figures to show, so a split leaves the selected
    // screen up. Later splits restart the lap screen's five seconds.
    if (gDashboard.laps != 0) {
        gDashboard.lapShown = 1;
        gDashboard.eventClock = gDashboard.clock;
    }
    return 0;
}

int DashOnLapStart()
{
    gDashboard.timingStarted = 1;
    return 0;
}
