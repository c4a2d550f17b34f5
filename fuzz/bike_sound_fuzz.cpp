// A bike's sound files, content a downloaded bike ships: its "sfx.cfg"
// (engine, onboard engine, transmission, gearbox and brake blocks), the
// engine's sample set it names ("engine.scl" in the bike's folder), the
// shared tyre set ("effects\sounds\sets\demo_tyres.cfg") and the shared
// knee sliders ("effects\sounds\sets\misc.cfg"). Loaded as a bike's visual
// instance does, then heard for a few frames at changing revs, load, brakes,
// gear shifts and surfaces so that the values read mix the voices.
//   byte 0: surface class of the wheels (low 4 bits), wet (bit 4), onboard
//   (bit 5), engine stopped (bit 6); byte 1: revs in rev/s; byte 2: throttle
//   and brakes in 255ths
//   the rest: the four files in that order, split at zero bytes
#include <cstdint>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/presentation/bike_gfx.h"
#include "game/presentation/rdr_visual.h"
#include "interface/bike_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    GameFuzzStart(GameFuzzSoundService);
    const int surface = data[0] & 15, wet = (data[0] >> 4) & 1, onboard = (data[0] >> 5) & 1,
              stopped = (data[0] >> 6) & 1;
    const float revs = static_cast<float>(data[1]);
    const float level = static_cast<float>(data[2]) / 255.0f;
    data += 3;
    size -= 3;
    GameFuzzWriteParts(
        {"bike/sfx.cfg", "bike/engine.scl", "effects/sounds/sets/demo_tyres.cfg", "effects/sounds/sets/misc.cfg"},
        &data, &size);

    static BikeGfx gfx;
    std::memset(&gfx, 0, sizeof gfx);
    BsndLoadBikeSfx(&gfx, "bike", onboard ? 0 : BGFX_NO_COCKPIT);
    RdrStartSounds(&gfx, 0.0f, 0.0f);
    static BikeTelemetry t;
    for (int frame = 0; frame < 4; ++frame) {
        std::memset(&t, 0, sizeof t);
        t.chassisPose[0] = t.chassisPose[5] = t.chassisPose[10] = t.chassisPose[15] = 1.0f;
        t.velocity[2] = 30.0f;
        t.engineSpeed = revs * static_cast<float>(frame + 1) / 2.0f;
        t.engineThrottle = level;
        t.engineStopped = stopped;
        t.engineLimiter = frame == 1 ? 1.0f : 0.0f;
        t.pitLimiterCut = frame == 2 ? 1.0f : 0.0f;
        t.launchControlCut = frame == 3 ? 0.5f : 0.0f;
        t.drivelineSpeeds[2] = t.engineSpeed / 3.0f;
        t.outputShaftTorque = 200.0f * level - 50.0f;
        t.gearEngageEvent = frame;
        t.frontBrakeInput = level;
        t.rearBrakeInput = 1.0f - level;
        for (int w = 0; w < 2; ++w) {
            BikeTelemetryWheel& wheel = t.wheels[w];
            wheel.inContact = 1;
            wheel.spin = 10.0f * t.engineSpeed;
            wheel.loadedRadius = 0.3f;
            wheel.surfaceMaterial = surface;
            wheel.wetness = wet ? 0.5f : 0.0f;
            wheel.longitudinalRatio = level * static_cast<float>(frame);
            wheel.lateralRatio = level;
            wheel.loadRatio = 1.0f;
            wheel.load = 1500.0f;
        }
        gfx.kneeContact[frame & 1] = 1;
        RdrUpdateSounds(&gfx, &t, onboard);
    }
    RdrStopSounds(&gfx);
    RdrFree(&gfx);
    return 0;
}
