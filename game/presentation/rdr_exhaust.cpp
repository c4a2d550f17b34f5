// Each rider's particle emitters: one per wheel in the smoke, dust, sand and
// water systems, and one per exhaust pipe in the exhaust smoke system, with
// the pipes read from the bike's gfx.cfg or from the description the
// catalogue keeps once read.
#include "game/presentation/pfx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/presentation/bsnd_cfg.h"
#include "game/shell/cat_bikes.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = 600;

// The exhaust keys of an open gfx.cfg. Pipes beyond the 4 places are left
// out: the bike keeps its first 4.
void ReadExhaust(int cfg, int* count, float pos[][3], float dir[][3], float* topRps, float* maxRps)
{
    *count = std::clamp(BsndReadInt(cfg, "chassis/exhaust/num_pipes"), 0, RDR_MAX_PIPES);
    static const char* const kAxes[3] = {"x", "y", "z"};
    // count is already clamped, so a negative num_pipes reads nothing and a 6 reads pipe0 to
    // pipe3, within the arrays of both callers.
    for (int k = 0; k < *count; k++) {
        for (int a = 0; a < 3; a++) {
            pos[k][a] = BsndReadFloat(cfg, 0.0f, "chassis/exhaust/pipe%d/pos/%s", k, kAxes[a]);
            dir[k][a] = BsndReadFloat(cfg, 0.0f, "chassis/exhaust/pipe%d/dir/%s", k, kAxes[a]);
        }
    }
    *topRps = BsndReadFloat(cfg, 0.0f, "chassis/exhaust/smoke/top_rpm") / 60.0f;
    *maxRps = BsndReadFloat(cfg, 0.0f, "chassis/exhaust/smoke/max_rpm") / 60.0f;
}

// Writes new handles over the old ones without removing those, so fx must not still own emitters.
void AddWheelEmitters(RiderEffects* fx)
{
    for (int w = 0; w < 2; w++) {
        EngFxPartAddEmitter(gBikeParticles[PFX_SMOKE].system, &fx->smoke[w]);
        EngFxPartAddEmitter(gBikeParticles[PFX_DUST].system, &fx->dust[w]);
        EngFxPartAddEmitter(gBikeParticles[PFX_SAND].system, &fx->sand[w]);
        EngFxPartAddEmitter(gBikeParticles[PFX_WATER].system, &fx->water[w]);
        fx->skid[w].state = 0;
        fx->wake[w].state = 0;
    }
}

// Goes by pipeCount, which therefore has to be set, and limited to RDR_MAX_PIPES, before the call.
void AddExhaustEmitters(RiderEffects* fx)
{
    for (int k = 0; k < fx->pipeCount; k++)
        EngFxPartAddEmitter(gBikeParticles[PFX_EXHAUST].system, &fx->exhaust[k]);
}

} // namespace

// The road through the file. The wheel emitters are added before gfx.cfg is opened, so a bike
// whose file does not open still has smoke, dust, sand and water, just no pipes.
int RdrLoadExhaust(RiderEffects* fx, const char* bikeFolder)
{
    // This also wipes the emitter handles; an fx in use has to go through RdrRemoveEmitters first,
    // or its emitters can no longer be removed.
    std::memset(fx, 0, sizeof *fx);
    AddWheelEmitters(fx);
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s\\gfx.cfg", bikeFolder ? bikeFolder : "");
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0 || cfg == 0) {
        fx->pipeCount = 0;
        return 0;
    }
    ReadExhaust(cfg, &fx->pipeCount, fx->pipePos, fx->pipeDir, &fx->smokeTopRps, &fx->smokeMaxRps);
    EngCfgClose(cfg);
    AddExhaustEmitters(fx);
    return 0;
}

// The road through the catalogue, open once RdrPreloadExhaust has run for the bike. On 1 fx is
// untouched, so the caller can still turn to RdrLoadExhaust.
int RdrInitEmitters(RiderEffects* fx, int bikeIndex)
{
    if (bikeIndex < 0 || bikeIndex >= gBikes.count || !gBikes.items[bikeIndex].exhaust.loaded)
        return 1;
    const BikeExhaustDesc& d = gBikes.items[bikeIndex].exhaust;
    std::memset(fx, 0, sizeof *fx);
    AddWheelEmitters(fx);
    fx->pipeCount = std::clamp(d.pipeCount, 0, RDR_MAX_PIPES);
    if (fx->pipeCount == 0)
        return 0;
    // Whole arrays are copied, whatever the pipe count; the places beyond it are zero because
    // RdrPreloadExhaust clears the description before reading.
    std::memcpy(fx->pipePos, d.pipePos, sizeof fx->pipePos);
    std::memcpy(fx->pipeDir, d.pipeDir, sizeof fx->pipeDir);
    // Already in turns per second, as ReadExhaust divides by 60: a top_rpm of 9000 is kept as 150.
    fx->smokeTopRps = d.smokeTopRps;
    fx->smokeMaxRps = d.smokeMaxRps;
    AddExhaustEmitters(fx);
    return 0;
}

// Returns 0 in each case, also for an index out of range; whether a description is there shows in
// its loaded field.
int RdrPreloadExhaust(int bikeIndex)
{
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 0;
    BikeInfo& bike = gBikes.items[bikeIndex];
    BikeExhaustDesc& d = bike.exhaust;
    if (d.loaded)
        return 0;
    std::memset(&d, 0, sizeof d);
    char path[kPathSize];
    // root is joined to "bikes" with nothing between, so it has to be empty or end in a separator.
    std::snprintf(path, sizeof path, "%sbikes\\%s\\gfx.cfg", bike.root, bike.folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0 && cfg != 0) {
        ReadExhaust(cfg, &d.pipeCount, d.pipePos, d.pipeDir, &d.smokeTopRps, &d.smokeMaxRps);
        EngCfgClose(cfg);
    }
    // Also without a file: the bike then has no pipes and is not read again.
    d.loaded = 1;
    return 0;
}

// Each handle is removed from the system it was added to and then set to 0. pipeCount stays as it
// was.
int RdrRemoveEmitters(RiderEffects* fx)
{
    for (int w = 0; w < 2; w++) {
        EngFxPartRemoveEmitter(gBikeParticles[PFX_SMOKE].system, fx->smoke[w]);
        EngFxPartRemoveEmitter(gBikeParticles[PFX_DUST].system, fx->dust[w]);
        EngFxPartRemoveEmitter(gBikeParticles[PFX_SAND].system, fx->sand[w]);
        EngFxPartRemoveEmitter(gBikeParticles[PFX_WATER].system, fx->water[w]);
        fx->smoke[w] = fx->dust[w] = fx->sand[w] = fx->water[w] = 0;
    }
    const int pipes = std::clamp(fx->pipeCount, 0, RDR_MAX_PIPES);
    for (int k = 0; k < pipes; k++) {
        EngFxPartRemoveEmitter(gBikeParticles[PFX_EXHAUST].system, fx->exhaust[k]);
        fx->exhaust[k] = 0;
    }
    return 0;
}
