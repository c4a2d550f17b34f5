// Loading a bike's sounds straight from its folder: the blocks of its
// sfx.cfg, the shared gearbox, brake and tyre sets it names, and the knee
// sliders every bike shares.
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/bike_gfx.h"
#include "game/presentation/bsnd_cfg.h"
#include "game/presentation/bsnd_samples.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = 260;
constexpr char kSoundFolder[] = "effects\\sounds";

// A sample slot loaded from "effects\sounds\<value of key>"; 0 when no slot
// could be made (a missing file leaves the slot empty and silent).
int SharedSample(int cfg, const char* key)
{
    char wav[kPathSize], path[kPathSize];
    // The key is passed as an argument of "%s", not as the format itself, so a percent sign in it
    // would be taken literally.
    BsndReadText(cfg, wav, sizeof(wav), "%s", key);
    StrPrintfC(path, sizeof(path), "%s\\%s", kSoundFolder, wav);
    int sample = 0;
    EngSndCreateSamples(1, &sample);
    EngSndLoadWav(path, sample, 0);
    return sample;
}

// Makes one voice bound to the sample. The caller owns both handles and keeps them in the BikeGfx
// record. The distance goes to the engine as the voice's minimum distance. The gearbox clicks pass
// loop 0 and the knee sliders 1.
int BoundVoice(int sample, float refDistance, int loop)
{
    int voice = 0;
    EngSndCreateVoices(1, &voice);
    EngSndVoiceSetSample(voice, sample);
    EngSndVoiceSetMinDistance(voice, refDistance);
    if (loop)
        EngSndVoiceSetLoop(voice, 1);
    return voice;
}

// Expects an open sfx.cfg and leaves closing it to the caller. Engine recordings come from the
// bike's own folder, while the transmission, gearbox, brake and tyre sounds come from the shared
// sound folder.
void LoadSfx(BikeGfx* gfx, int cfg, const char* folder, int flags)
{
    BsndLoadEngineBlock(cfg, &gfx->engineSound, "engine", folder, 1, 1, 1);
    // The flag is tested first, so with BGFX_NO_COCKPIT the onboard block is not read at all. A
    // block without "scl" returns 1 and leaves hasOnboardEngine as it was.
    if (!(flags & BGFX_NO_COCKPIT) &&
        BsndLoadEngineBlock(cfg, &gfx->onboardEngineSound, "onboard_engine", folder, 1, 1, 1) == 0)
        gfx->hasOnboardEngine = 1;
    BsndLoadEngineBlock(cfg, &gfx->transmissionSound, "transmission", kSoundFolder, 0, 0, 0);
    // These bounds turn torque into transmission load in BsndTransmissionBlend. With a minimum of
    // 10 and a maximum of 110, a torque of 60 gives a load of 0.5.
    gfx->torqueMin = BsndReadFloat(cfg, 0, "transmission/torque/min");
    gfx->torqueMax = BsndReadFloat(cfg, 0, "transmission/torque/max");

    const float gearboxDistance = BsndReadFloat(cfg, 0, "gearbox/min_distance");
    gfx->gearboxSample = SharedSample(cfg, "gearbox/wav");
    gfx->gearboxVoice = BoundVoice(gfx->gearboxSample, gearboxDistance, 0);
    gfx->gearboxOutSample = SharedSample(cfg, "gearbox/out");
    gfx->gearboxOutVoice = BoundVoice(gfx->gearboxOutSample, gearboxDistance, 0);
    gfx->gearboxPos.x = BsndReadFloat(cfg, 0, "gearbox/pos/x");
    gfx->gearboxPos.y = BsndReadFloat(cfg, 0, "gearbox/pos/y");
    gfx->gearboxPos.z = BsndReadFloat(cfg, 0, "gearbox/pos/z");

    char name[kPathSize], path[kPathSize];
    // Reset first, so that without a "brakes/scl" key the source loop below is given a count of 0.
    gfx->brakeSampleCount = 0;
    if (BsndReadText(cfg, name, sizeof(name), "brakes/scl") == 0) {
        StrPrintfC(path, sizeof(path), "%s\\%s", kSoundFolder, name);
        BsndLoadSampleSet(path, 0, &gfx->brakeSampleCount, gfx->brakeSet, BSND_BRAKE_SAMPLES, kSoundFolder, 0);
    }
    gfx->brakeMaxRps = BsndReadFloat(cfg, 0, "brakes/max_rps");
    const float brakeDistance = BsndReadFloat(cfg, 0, "brakes/min_distance");
    // Both wheels play the same loaded samples, but each has its own row of sources: 0 is the
    // front, 1 the rear.
    for (int w = 0; w < 2; w++)
        BsndStartSources(gfx->brakeSampleCount, gfx->brakeSet, gfx->brakeSources[w], brakeDistance, 1, 0);

    int tyres = 0;
    if (BsndReadText(cfg, name, sizeof(name), "tyres") == 0) {
        StrPrintfC(path, sizeof(path), "%s\\sets\\%s", kSoundFolder, name);
        if (EngCfgOpen(&tyres, path) == 0) {
            // The block names and gfx->tyre share one order, so the index s must mean the same
            // surface in both.
            for (int s = 0; s < BSND_SURFACES; s++)
                BsndLoadTyreSounds(tyres, &gfx->tyre[s], kBsndSurfaceBlocks[s]);
            EngCfgClose(tyres);
        }
    }
}

} // namespace

// A missing sfx.cfg skips only the bike's own blocks. The knee sliders are still made,
// soundsLoaded is still set and the result is 0, so the flag does not tell whether any recording
// was found.
int BsndLoadBikeSfx(BikeGfx* gfx, const char* folder, int flags)
{
    char path[kPathSize];
    StrPrintfC(path, sizeof(path), "%s\\sfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        LoadSfx(gfx, cfg, folder, flags);
        EngCfgClose(cfg);
    }
    // The knee sliders are every bike's: without the file the voices still
    // exist, on an empty sample.
    int misc = 0;
    const int haveMisc = EngCfgOpen(&misc, "effects\\sounds\\sets\\misc.cfg") == 0;
    float kneeDistance = 0;
    if (haveMisc) {
        gfx->kneeSample = SharedSample(misc, "knee_sliders/wav");
        kneeDistance = BsndReadFloat(misc, 0, "knee_sliders/min_distance");
        EngCfgClose(misc);
    } else {
        // Gives the knee voices below a sample to bind to. kneeDistance stays 0 in this case.
        EngSndCreateSamples(1, &gfx->kneeSample);
    }
    // The two knees share one sample but have separate looping voices, left then right, so each
    // can be controlled by itself.
    for (int side = 0; side < 2; side++)
        gfx->kneeVoice[side] = BoundVoice(gfx->kneeSample, kneeDistance, 1);
    gfx->soundsLoaded = 1;
    gfx->soundsPlaying = 0;
    return 0;
}
