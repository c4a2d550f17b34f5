// The HUD's files: the local bike's "hud.cfg" (rev range, shift point, the
// dash style it names), that style's "misc\dashes\<style>\hud.cfg" and the
// bike's "dashboard.cfg" (its cockpit display's kind and screens), content a
// user downloads, loaded as the on-track screens do and then drawn for a few
// frames so that the values read place and count what is drawn.
//   byte 0: the UI aspect (low 2 bits), the units (bits 2-3), gears (bit 4)
//   bytes 1-2: the revs of the first frame in rev/s (the physics gives
//   finite ones); bytes 3-4: the lap clock in ms
//   the rest: the bike's hud.cfg, the style's and the bike's dashboard.cfg,
//   split at zero bytes
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/hud.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/settings.h"
#include "interface/bike_records.h"

namespace {

float gAspect;
int gGears;
int gPitLimiter;

// Pictures and fonts load as small handles; the draws do nothing.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_SPR_LOAD:
    case EC_FNT_LOAD:
        *va_arg(args, int*) = 7;
        return 0;
    case EC_GUI_GET_UI_ASPECT:
        *va_arg(args, float*) = gAspect;
        return 0;
    case EC_BIKE_GET_SETUP_RANGES: {
        va_arg(args, int);
        va_arg(args, const void*);
        va_arg(args, BikeSetupRanges*)->gearCount = gGears;
        return 0;
    }
    case EC_BIKE_GET_STATE: {
        va_arg(args, int);
        BikeStateInfo* state = va_arg(args, BikeStateInfo*);
        std::memset(state, 0, sizeof *state);
        state->pitLimiterOn = gPitLimiter;
        return 0;
    }
    case EC_SPR_RELEASE:
    case EC_FNT_RELEASE:
    case EC_SPR_DRAW:
    case EC_SPR_SET_ANIM_POS:
    case EC_DRW_POLY:
    case EC_DRW_TEX_QUAD:
    case EC_FNT_DRAW_TEXT_JUSTIFIED:
        return 0;
    default:
        return -1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    GameFuzzStart(Service);
    static const float kAspects[4] = {4.0f / 3.0f, 16.0f / 9.0f, 0.0f, 5.0f / 4.0f};
    gAspect = kAspects[data[0] & 3];
    gProfileSettings.units = (data[0] >> 2) & 3;
    gGears = (data[0] >> 4) & 1 ? 6 : 0;
    const float revs = static_cast<float>(data[1] | data[2] << 8) / 64.0f;
    const int clock = data[3] | data[4] << 8;
    data += 5;
    size -= 5;
    GameFuzzWriteParts({"bikes/demo/hud.cfg", "misc/dashes/default/hud.cfg", "bikes/demo/dashboard.cfg"}, &data, &size);

    if (gBikes.count == 0) {
        BikeInfo bike = {};
        std::snprintf(bike.folder, sizeof bike.folder, "demo");
        CatArrayAppend(&gBikes, bike);
    }
    CliClearSlots();
    gLocalRiderSlot = 1;
    EditSlot(0, [](RiderSlot& s) {
        s.inUse = 1;
        std::snprintf(s.bikeId, sizeof s.bikeId, "demo");
    });
    gGameFolders.modsDir[0] = '\0';

    HudBuildDashList();
    gDashboard = Dashboard{};
    HudLoadCockpitSettings(1);
    if (HudLoad() == 0) {
        static BikeTelemetry state;
        std::memset(&state, 0, sizeof state);
        DashOnLap();
        gDashboard.laps = 3;
        gDashboard.lastLap = 92.5f;
        gDashboard.bestLap = 91.25f;
        for (int f = 0; f < 4; ++f) {
            gPitLimiter = f & 1;
            gDashboard.lastIsBest = f >= 2;
            // The rider steps through the cockpit's screens.
            gRidingInput[CTRL_CHANGEDASH] = f & 1 ? 1.0f : 0.0f;
            HudAdjustSeat(1 + f % 3, clock + 2600 * f);
            DashboardData dash{};
            HudGetDashboardData(1 + f % 3, &dash);
            state.engineSpeed = revs * static_cast<float>(f + 1) / 2.0f;
            state.gear = f;
            state.speed = 20.0f * static_cast<float>(f);
            state.waterTemperature = 60.0f + 20.0f * static_cast<float>(f);
            state.pitLimiterOn = f & 1;
            state.launchControlOn = f >> 1;
            state.ecuPage = f;
            HudDraw(&state, &dash);
        }
    }
    HudFree();
    HudFreeDashList();
    return 0;
}
