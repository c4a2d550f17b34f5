// The bikes' effect files, content a mod or a downloaded bike ships: the six
// particle systems ("effects\particles\*.cfg"), the impact and scrape sound
// sets ("effects\sounds\sets\impacts.cfg") and a bike's exhaust pipes (its
// "gfx.cfg"). Loaded as a race world does, with the engine's own particle
// simulation behind them, then a rider ridden for a few ticks over the
// surfaces that pick each system, sliding a body along a wall and hitting
// it, so that the values read drive emitters, particles and voices.
//   byte 0: surface class of the wheels (low 4 bits), wet (bit 4), engine
//   stopped (bit 5); byte 1: engine revs in rev/s; byte 2: slip in 50ths
//   the rest: smoke, dust, sand, water, sparks, exhaust smoke, impacts and
//   the bike's gfx.cfg in that order, split at zero bytes
#include <cstdint>
#include <cstring>

#include "engine/scene/fx_particles.h"
#include "fuzz/game_fuzz.h"
#include "game/presentation/pfx.h"
#include "interface/bike_records.h"
#include "interface/world_records.h"

namespace {

// The particle services go to the engine's simulation; sprites and trails
// are small handles, and so are samples and voices.
int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_FX_PART_CREATE: {
        int* out = va_arg(args, int*);
        return FxPartCreate(out, va_arg(args, const ParticleParams*));
    }
    case EC_FX_PART_DESTROY:
        return FxPartDestroy(va_arg(args, int));
    case EC_FX_PART_ADD_EMITTER: {
        const int system = va_arg(args, int);
        return FxPartAddEmitter(system, va_arg(args, int*));
    }
    case EC_FX_PART_REMOVE_EMITTER: {
        const int system = va_arg(args, int);
        return FxPartRemoveEmitter(system, va_arg(args, int));
    }
    case EC_FX_PART_SET_EMITTER_POS: {
        const int system = va_arg(args, int), emitter = va_arg(args, int);
        const float* position = va_arg(args, const float*);
        const float* axis = va_arg(args, const float*);
        return FxPartSetEmitterPos(system, emitter, position, axis, static_cast<float>(va_arg(args, double)));
    }
    case EC_FX_PART_SET_EMITTER_RATE: {
        const int system = va_arg(args, int), emitter = va_arg(args, int);
        const float rate = static_cast<float>(va_arg(args, double));
        return FxPartSetEmitterRate(system, emitter, rate, static_cast<float>(va_arg(args, double)));
    }
    case EC_FX_PART_SET_EMITTER_VEL: {
        const int system = va_arg(args, int), emitter = va_arg(args, int);
        const float* velocity = va_arg(args, const float*);
        return FxPartSetEmitterVel(system, emitter, velocity, static_cast<float>(va_arg(args, double)));
    }
    case EC_FX_PART_GET_PARTICLES: {
        const int system = va_arg(args, int);
        int* count = va_arg(args, int*);
        SpriteParticle* particles = va_arg(args, SpriteParticle*);
        return FxPartGetParticles(system, count, particles, va_arg(args, int));
    }
    case EC_FX_SPRITE_CREATE:
    case EC_FX_TRAIL_CREATE:
        *va_arg(args, int*) = 3;
        return 0;
    default:
        return GameFuzzSoundService(opcode, args);
    }
}

// A rider leaning through a bend at 30 m/s with both wheels on the ground.
void Ride(BikeTelemetry* t, int tick, int surface, int wet, int stopped, float revs, float slip)
{
    std::memset(t, 0, sizeof *t);
    t->free = 1;
    t->chassisPose[0] = t->chassisPose[5] = t->chassisPose[10] = t->chassisPose[15] = 1.0f;
    t->chassisPose[11] = 30.0f * 0.03f * static_cast<float>(tick);
    t->velocity[2] = 30.0f;
    t->speed = 30.0f;
    t->engineSpeed = revs;
    t->engineThrottle = 0.8f;
    t->engineStopped = stopped;
    for (int w = 0; w < 2; ++w) {
        BikeTelemetryWheel& wheel = t->wheels[w];
        wheel.inContact = 1;
        wheel.spin = 100.0f;
        wheel.loadedRadius = 0.3f;
        wheel.contactPoint[2] = t->chassisPose[11] + (w == 0 ? 0.7f : -0.7f);
        wheel.contactNormal[1] = 1.0f;
        wheel.contactVelocity[0] = slip * 4.0f;
        wheel.surfaceMaterial = surface;
        wheel.wetness = wet ? 0.5f : 0.0f;
        wheel.longitudinalRatio = slip;
        wheel.lateralRatio = slip * 0.5f;
        wheel.loadRatio = 1.2f;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    GameFuzzStart(Service);
    const int surface = data[0] & 15, wet = (data[0] >> 4) & 1, stopped = (data[0] >> 5) & 1;
    const float revs = static_cast<float>(data[1]);
    const float slip = static_cast<float>(data[2]) / 50.0f;
    data += 3;
    size -= 3;
    GameFuzzWriteParts({"effects/particles/smoke.cfg", "effects/particles/dust.cfg", "effects/particles/sand.cfg",
                        "effects/particles/water.cfg", "effects/particles/sparks.cfg",
                        "effects/particles/exhaustsmoke.cfg", "effects/sounds/sets/impacts.cfg", "bike/gfx.cfg"},
                       &data, &size);

    const float trackMin[3] = {-500, -50, -500}, trackMax[3] = {500, 50, 500};
    PfxLoadAll(trackMin, trackMax, 0);
    BsndEnableImpacts();
    static RiderEffects fx;
    RdrLoadExhaust(&fx, "bike");
    static BikeTelemetry state;
    for (int tick = 0; tick < 4; ++tick) {
        Ride(&state, tick, surface, wet, stopped, revs * static_cast<float>(tick + 1) / 2.0f, slip);
        PfxUpdateSlot(&fx, &state, 0.03f);
        // A body sliding along a concrete wall, then striking a tyre wall.
        CollisionEvent events[2] = {};
        events[0].serial = 11;
        events[0].material1 = 10;
        events[0].material2 = 1;
        events[0].continuing = tick == 0 ? 0 : 1;
        events[0].normalSpeed = 3.0f * static_cast<float>(tick);
        events[0].tangential = {slip * 5.0f, 0.0f, 20.0f};
        events[0].normal = {1.0f, 0.0f, 0.0f};
        events[1] = events[0];
        events[1].serial = 12;
        events[1].material2 = 5 + tick % 3;
        events[1].continuing = 0;
        events[1].normalSpeed = 40.0f;
        const int count = tick == 3 ? 0 : 2;
        PfxUpdateContacts(count, events);
        BsndUpdateImpacts(count, events);
        FxPartUpdateAll(30);
        PfxUpdateAll(0.03f);
    }
    RdrRemoveEmitters(&fx);
    PfxFreeAll();
    FxPartDestroyAll();
    return 0;
}
