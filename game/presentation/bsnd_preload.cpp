// A bike's sounds read ahead into its catalogue record: the keys of its
// sfx.cfg and the shared sets it names, every recording decoded once into
// WAV data the engine keeps, so instances are cloned without a file.
#include "engine/core/str.h"
#include "game/presentation/bike_sound.h"
#include "game/presentation/bsnd_cfg.h"
#include "game/presentation/bsnd_samples.h"
#include "game/presentation/preload.h"
#include "game/shell/cat_bikes.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = 260;
constexpr char kSoundFolder[] = "effects\\sounds";

// Kept data of "effects\sounds\<value of key>"; 0 when the key names none.
int KeptWav(int cfg, const char* key)
{
    char wav[kPathSize], path[kPathSize];
    // The key goes in as an argument to "%s", so it is not itself read as a format.
    if (BsndReadText(cfg, wav, sizeof(wav), "%s", key) != 0 || wav[0] == '\0')
        return 0;
    StrPrintfC(path, sizeof(path), "%s\\%s", kSoundFolder, wav);
    int id = 0;
    if (EngSndLoadWavData(path, &id) != 0)
        return 0;
    return id;
}

void ReadSfx(BikeInfo* b, int cfg, const char* folder)
{
    // The two engine blocks take their recordings from the bike's own folder and want all three
    // extras.
    BsndPreloadEngineBlock(cfg, &b->engineDesc, "engine", folder, 1, 1, 1);
    // The preload returns 0 once the block names an scl, so the flag tells whether this bike has
    // an onboard engine sound at all.
    b->hasOnboardEngineDesc =
        BsndPreloadEngineBlock(cfg, &b->onboardEngineDesc, "onboard_engine", folder, 1, 1, 1) == 0;
    // The transmission uses the shared sound folder and has no extras, hence the three zeros.
    BsndPreloadEngineBlock(cfg, &b->transmissionDesc, "transmission", kSoundFolder, 0, 0, 0);
    b->torqueMin = BsndReadFloat(cfg, 0, "transmission/torque/min");
    b->torqueMax = BsndReadFloat(cfg, 0, "transmission/torque/max");
    b->gearboxWav = KeptWav(cfg, "gearbox/wav");
    b->gearboxOutWav = KeptWav(cfg, "gearbox/out");
    b->gearboxMinDistance = BsndReadFloat(cfg, 0, "gearbox/min_distance");
    b->gearboxPos.x = BsndReadFloat(cfg, 0, "gearbox/pos/x");
    b->gearboxPos.y = BsndReadFloat(cfg, 0, "gearbox/pos/y");
    b->gearboxPos.z = BsndReadFloat(cfg, 0, "gearbox/pos/z");

    char name[kPathSize], path[kPathSize];
    // Zeroed first, so a bike whose file names no brake set ends up with an empty one.
    b->brakeSampleCount = 0;
    if (BsndReadText(cfg, name, sizeof(name), "brakes/scl") == 0) {
        StrPrintfC(path, sizeof(path), "%s\\%s", kSoundFolder, name);
        BsndPreloadSampleSet(path, 0, &b->brakeSampleCount, b->brakeSet, BSND_BRAKE_SAMPLES, kSoundFolder);
    }
    b->brakesMaxRps = BsndReadFloat(cfg, 0, "brakes/max_rps");
    b->brakesMinDistance = BsndReadFloat(cfg, 0, "brakes/min_distance");

    if (BsndReadText(cfg, name, sizeof(name), "tyres") == 0) {
        StrPrintfC(path, sizeof(path), "%s\\sets\\%s", kSoundFolder, name);
        int tyres = 0;
        // One file holds the tyre sounds of all surfaces, so it is opened once and read block by
        // block. If it does not open, tyreDesc is left as it was.
        if (EngCfgOpen(&tyres, path) == 0) {
            for (int s = 0; s < BSND_SURFACES; s++)
                BsndPreloadTyreSounds(tyres, b->tyreDesc[s], kBsndSurfaceBlocks[s]);
            EngCfgClose(tyres);
        }
    }
}

} // namespace

// Returns 0 when the sounds are ready, and also for an index outside the catalogue, where nothing
// is done. It returns 1 when PRELOAD_MAX_SOUNDS bikes are already preloaded. A repeated call for
// the same bike costs no second load.
int BsndPreloadBikeSfx(int bikeIndex, const char* bikeFolder)
{
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 0;
    BikeInfo& b = gBikes.items[bikeIndex];
    if (b.sfxPreloaded)
        return 0;
    int preloaded = 0;
    // Counted afresh from the catalogue's flags, so there is no separate counter to keep in step
    // with them.
    for (int i = 0; i < gBikes.count; i++)
        preloaded += gBikes.items[i].sfxPreloaded != 0;
    if (preloaded >= PRELOAD_MAX_SOUNDS)
        return 1;
    char path[kPathSize];
    StrPrintfC(path, sizeof(path), "%s\\sfx.cfg", bikeFolder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        ReadSfx(&b, cfg, bikeFolder);
        EngCfgClose(cfg);
    }
    int misc = 0;
    // The knee slider sound comes from a file shared by all bikes, and is read even if this bike's
    // sfx.cfg did not open.
    if (EngCfgOpen(&misc, "effects\\sounds\\sets\\misc.cfg") == 0) {
        b.kneeWav = KeptWav(misc, "knee_sliders/wav");
        b.kneeMinDistance = BsndReadFloat(misc, 0, "knee_sliders/min_distance");
        EngCfgClose(misc);
    }
    // Set even when neither file opened, so the bike is not tried again on the next call and takes
    // up one of the PRELOAD_MAX_SOUNDS places.
    b.sfxPreloaded = 1;
    return 0;
}
