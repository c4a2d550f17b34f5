// A bike's cockpit instruments, the "cockpit" block of its gfx.cfg, content a
// downloaded bike ships: gauges and their needles, lights, the rev lights
// and the LCD display's screens with their glyph-strip fields. Loaded as the
// bike's cockpit model does, then drawn for a few frames at changing revs,
// gears, laps and screens so that the values read place the stamps.
//   byte 0: the screen shown (low 3 bits), units (bits 3-4), pit limiter
//   (bit 5); byte 1: revs in rev/s; byte 2: lap count
//   the rest: the gfx.cfg
#include <cstdint>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/presentation/bgfx_cockpit.h"
#include "game/presentation/bgfx_parts.h"
#include "game/shell/settings.h"
#include "interface/bike_records.h"

namespace {

int gNextHandle;

// Materials, nodes and stamps are found; the draws do nothing.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_MDL_FIND_MATERIAL:
    case EC_MDL_FIND_NODE:
        *va_arg(args, int*) = ++gNextHandle;
        return 0;
    case EC_MDL_MAT_SET_TEXTURE:
        return GameFuzzAddStamp(args, gNextHandle++ % 4);
    default:
        return -1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    GameFuzzStart(Service);
    const int screen = data[0] & 7, limiter = (data[0] >> 5) & 1;
    gProfileSettings.units = (data[0] >> 3) & 3;
    const float revs = static_cast<float>(data[1]);
    const int laps = data[2];
    GameFuzzWriteFile("gfx.cfg", data + 3, size - 3);

    gNextHandle = 40;
    BgfxParts parts{};
    parts.chassis = 31;
    parts.steer = 32;
    static BgfxInstruments inst;
    int cfg = 0;
    if (EngCfgOpen(&cfg, "gfx.cfg") != 0)
        return 0;
    BgfxLoadCockpit(&inst, &parts, cfg, "cockpit/", "bike");
    EngCfgClose(cfg);
    static BikeTelemetry t;
    for (int frame = 0; frame < 4; ++frame) {
        std::memset(&t, 0, sizeof t);
        t.engineSpeed = revs * static_cast<float>(frame + 1) / 2.0f;
        t.speed = 25.0f * static_cast<float>(frame);
        t.gear = frame;
        t.waterTemperature = 70.0f + 15.0f * static_cast<float>(frame);
        t.pitLimiterOn = limiter;
        t.launchControlOn = frame == 2;
        t.ecuPage = frame;
        DashboardData d{};
        d.clock = 1000 + 700 * frame;
        d.screen = screen + frame - 1;
        d.laps = laps;
        d.lastLap = 93.25f;
        d.bestLap = 92.5f;
        d.lastIsBest = frame == 3;
        d.delta = 0.75f;
        d.splitDelta = -0.2f;
        d.splitIndex = frame - 1;
        d.splitShown = frame & 1;
        BgfxDrawCockpitDisplay(&inst, &t, &d);
    }
    return 0;
}
