// Release of what the preloads keep in the catalogue records: model
// resources, animation sets, kept WAV data, camera files and physics
// entries. Every released handle and description is zeroed, so a later
// session preloads the item again and a second release frees nothing twice.
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/preload.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// The engine hands freed handles out again: each is zeroed once freed.
void FreeResource(int* res)
{
    if (*res != 0)
        EngMdlFreeResource(*res);
    *res = 0;
}

void FreeWav(int* wav)
{
    if (*wav != 0)
        EngSndFreeWavData(*wav);
    *wav = 0;
}

void FreeSamples(int count, SoundSample* samples, int capacity)
{
    // The count is held within 0 and capacity so the loop stays inside the array: with a capacity
    // of 8, a count of -1 frees nothing and one of 12 frees 8.
    const int n = count < 0 ? 0 : (count > capacity ? capacity : count);
    for (int i = 0; i < n; i++)
        FreeWav(&samples[i].sound);
}

void FreeSoundDesc(BikeSoundDesc* d)
{
    // The handles and counts have to be used before the final memset wipes them; clearing first
    // would lose the handles without freeing them.
    FreeSamples(d->layer0Count, d->layer0, BSND_ENGINE_SAMPLES);
    FreeSamples(d->layer1Count, d->layer1, BSND_ENGINE_SAMPLES);
    FreeWav(&d->limiterWav);
    FreeWav(&d->pitLimiterWav);
    FreeWav(&d->launchWav);
    std::memset(d, 0, sizeof *d);
}

// The nine model resources and the four wheel resources.
void FreeBikeModel(BikeModelDesc* d)
{
    // This list has to name every resource field of the description. One left out would have its
    // handle wiped by the memset below and never freed.
    int* res[] = {&d->chassisRes,        &d->chassisShadowRes, &d->chassisAmbientRes,  &d->steerRes,
                  &d->steerShadowRes,    &d->frontSuspRes,     &d->frontSuspShadowRes, &d->rearSuspRes,
                  &d->rearSuspShadowRes, &d->wheelRes[0],      &d->wheelRes[1],        &d->wheelShadowRes[0],
                  &d->wheelShadowRes[1]};
    for (int* r : res)
        FreeResource(r);
    // Clears the state and tempName as well. An item on a substitute holds no handles of its own,
    // so for it this is the whole effect; the substitute's resources go with gTempBikes.
    std::memset(d, 0, sizeof *d);
}

// The six wheel resources.
void FreeTyreModel(TyreModelDesc* d)
{
    for (int w = 0; w < 2; w++) {
        FreeResource(&d->wheelRes[w]);
        FreeResource(&d->wheelShadowRes[w]);
        FreeResource(&d->wheelAmbientRes[w]);
    }
    std::memset(d, 0, sizeof *d);
}

// Lets go of everything loaded for one bike but keeps its place in the catalogue: root, folder and
// tyreFolder are not touched, so it can still be found and preloaded.
void ReleaseBike(BikeInfo* b)
{
    if (b->bikeData != 0)
        EngBikeInfoFree(b->bikeData);
    b->bikeData = 0;
    FreeBikeModel(&b->gfxDesc);
    FreeSoundDesc(&b->engineDesc);
    FreeSoundDesc(&b->onboardEngineDesc);
    FreeSoundDesc(&b->transmissionDesc);
    b->hasOnboardEngineDesc = 0;
    FreeWav(&b->gearboxWav);
    FreeWav(&b->gearboxOutWav);
    // The count is needed for this call, so it is zeroed only afterwards.
    FreeSamples(b->brakeSampleCount, b->brakeSet, BSND_BRAKE_SAMPLES);
    b->brakeSampleCount = 0;
    // Both loops take references and follow the array's own dimensions, so each set is cleared in
    // place.
    for (auto& surface : b->tyreDesc) {
        for (TyreSoundSetDesc& set : surface) {
            FreeSamples(set.sampleCount, set.samples, BSND_TYRE_SAMPLES);
            std::memset(&set, 0, sizeof set);
        }
    }
    FreeWav(&b->kneeWav);
    b->sfxPreloaded = 0;
    if (b->camerasFile != 0)
        EngCamFreeFile(b->camerasFile);
    b->camerasFile = 0;
    b->camerasLoaded = 0;
    // Only the flag is dropped here; nothing of the exhaust is freed.
    b->exhaust.loaded = 0;
}

// 1 when an admitted bike's data file names the tyre.
int AdmittedBikeUsesTyre(const TyreInfo& tyre, const char* categoryList, const char* bikeList)
{
    for (int i = 0; i < gBikes.count; i++) {
        const BikeInfo& b = gBikes.items[i];
        // CatBikeMatches returns 0 for a bike that the lists admit, so anything else is passed
        // over.
        if (CatBikeMatches(i, categoryList, bikeList) != 0)
            continue;
        char path[CAT_PATH_SIZE], tyreId[CAT_NAME_SIZE] = "", riderId[CAT_NAME_SIZE] = "";
        if (CatFormatPath(path, "%sbikes\\%s\\%s.cfg", b.root, b.folder, b.folder) != 0)
            continue;
        // The tyre name comes from the bike's data file, not from the tyreFolder read out of
        // gfx.cfg. That file is read again for each tyre asked about: 20 tyres and 10 admitted
        // bikes can mean 200 reads, fewer when a match ends the search early. A bike whose file
        // cannot be read holds on to no tyre.
        if (EngBikeReadDataIds(path, tyreId, riderId) == 0 && StrICmp1252(tyreId, tyre.folder) == 0)
            return 1;
    }
    return 0;
}

void ReleaseShared()
{
    for (int i = 0; i < gRiderSets.count; i++) {
        RiderSetInfo& r = gRiderSets.items[i];
        if (r.riderData != 0)
            EngBikeRiderInfoFree(r.riderData);
        r.riderData = 0;
    }
    for (int i = 0; i < gRiderModels.count; i++) {
        RiderModelInfo& r = gRiderModels.items[i];
        FreeResource(&r.modelRes);
        FreeResource(&r.shadowRes);
        r.preloaded = 0;
    }
    for (int i = 0; i < gAnimations.count; i++) {
        AnimationInfo& a = gAnimations.items[i];
        // Every slot is visited, not just the first animCount; empty ones are zero and skipped.
        for (int& anim : a.animRes) {
            if (anim != 0)
                EngMdlFreeAnimations(anim);
            anim = 0;
        }
        a.animCount = 0;
        a.preloaded = 0;
    }
    // The elements own resources, so they are freed before the arrays themselves go. By now the
    // caller has cleared every bike and tyre description, so no item still names a substitute.
    for (int i = 0; i < gTempBikes.count; i++)
        FreeBikeModel(&gTempBikes.items[i]);
    for (int i = 0; i < gTempTyres.count; i++)
        FreeTyreModel(&gTempTyres.items[i]);
    CatArrayFree(&gTempBikes);
    CatArrayFree(&gTempTyres);
    for (int i = 0; i < gHelmets.count; i++) {
        HelmetInfo& h = gHelmets.items[i];
        FreeResource(&h.modelRes);
        FreeResource(&h.shadowRes);
        if (h.camerasFile != 0)
            EngCamFreeFile(h.camerasFile);
        h.camerasFile = 0;
        h.camerasLoaded = 0;
        h.preloaded = 0;
    }
    for (int i = 0; i < gStands.count; i++) {
        StandInfo& s = gStands.items[i];
        // Stands without a front set go through the same list; handles that are zero are skipped.
        for (int* r :
             {&s.modelRes, &s.shadowRes, &s.ambientRes, &s.frontModelRes, &s.frontShadowRes, &s.frontAmbientRes})
            FreeResource(r);
        s.preloaded = 0;
    }
}

} // namespace

// Mode 2 keeps the bikes admitted by the two lists, the tyres they use and all shared items. Mode
// 1 does nothing while cacheModels is 1. Any other call empties the whole catalogue of loaded
// data.
int BgfxReleaseCatalog(int mode, const char* categoryList, const char* bikeList)
{
    if (mode == 1 && gGlobalSettings.cacheModels == 1)
        return 0;
    // Null lists are passed on as empty text.
    const char* categories = categoryList != nullptr ? categoryList : "";
    const char* bikes = bikeList != nullptr ? bikeList : "";
    for (int i = 0; i < gBikes.count; i++)
        if (mode != 2 || CatBikeMatches(i, categories, bikes) != 0)
            ReleaseBike(&gBikes.items[i]);
    for (int i = 0; i < gTyres.count; i++) {
        TyreInfo& t = gTyres.items[i];
        // This check needs only each bike's root and folder, which ReleaseBike leaves in place, so
        // it works after the loop above.
        if (mode == 2 && AdmittedBikeUsesTyre(t, categories, bikes))
            continue;
        if (t.tyreData != 0)
            EngBikeTyreSetFree(t.tyreData);
        t.tyreData = 0;
        FreeTyreModel(&t.gfxDesc);
    }
    // In mode 2 the substitute lists have to stay, because a kept bike or tyre may still refer to
    // an element by its tempName.
    if (mode != 2)
        ReleaseShared();
    return 0;
}
