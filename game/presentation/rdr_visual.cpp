// Building, showing, sounding and releasing a visual instance. Every create
// starts from a zeroed record and every release leaves one, so an owner may
// free a slot's visual from any of its paths without tracking which ran.
#include "game/presentation/rdr_visual.h"

#include <cmath>
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bsnd_samples.h"
#include "game/presentation/preload.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/settings.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

namespace {

// Turns a catalogue bike into a set of engine handles held in one BikeGfx, and drives those
// handles until they are released. A visual comes either from the bike's files or from preloaded
// descriptions; both ways create shadows and render texture first, then parts, then sounds. Each
// frame RdrUpdate poses the parts and afterwards updates the sounds, which need the knee contacts
// found while posing. The flags cockpitLoaded, soundsLoaded, soundsPlaying and hidden decide which
// steps run, and a handle of 0 means that the object does not exist.
constexpr int kPathSize = 2 * BGFX_TEXT_SIZE;
constexpr int kSingleShadowSize = 256;

// BGFX_NO_SHADOWS alone still leaves the render texture, while a temporary instance gets neither.
// Handles not created here stay 0 from the caller's memset, which is how RdrFree knows to pass
// over them.
void CreateShadowsAndTexture(BikeGfx* gfx, int flags)
{
    const int shadow = gGlobalSettings.bikeShadow;
    if (!(flags & (BGFX_NO_SHADOWS | BGFX_TEMPORARY))) {
        EngShwCreate(&gfx->shadowMain, shadow);
        EngShwCreateSingle(&gfx->shadowSingle, kSingleShadowSize);
        EngShwCreate(&gfx->shadowRider, shadow / 2);
    }
    if (!(flags & BGFX_TEMPORARY))
        EngRtCreateRenderTextureObj(&gfx->renderTexture, gGlobalSettings.bikeReflections);
}

void DeleteModel(int* model)
{
    if (*model != 0)
        EngMdlDelete(*model);
    *model = 0;
}

// The rain sprites are separate from the part set, so hiding the parts alone would not clear them.
void HideCockpit(BikeGfx* gfx)
{
    BgfxHide(&gfx->cockpit.parts);
    EngRainClearSprites(gfx->windshieldRain);
}

// Voices and sources go before the samples they play, so none is left bound to a deleted sample.
// The two knee voices share one sample, which is therefore deleted once.
void FreeSounds(BikeGfx* gfx)
{
    BsndFreeBikeSound(&gfx->engineSound);
    BsndFreeBikeSound(&gfx->onboardEngineSound);
    BsndFreeBikeSound(&gfx->transmissionSound);
    for (int* voice : {&gfx->gearboxVoice, &gfx->gearboxOutVoice, &gfx->kneeVoice[0], &gfx->kneeVoice[1]})
        BsndFreeSources(1, voice);
    for (int* sample : {&gfx->gearboxSample, &gfx->gearboxOutSample, &gfx->kneeSample}) {
        if (*sample != 0)
            EngSndDeleteSamples(1, sample);
        *sample = 0;
    }
    for (int w = 0; w < 2; w++)
        BsndFreeSources(gfx->brakeSampleCount, gfx->brakeSources[w]);
    BsndFreeSampleSet(gfx->brakeSampleCount, gfx->brakeSet);
    for (TyreSounds& tyre : gfx->tyre)
        BsndFreeTyreSounds(&tyre);
}

// The sample and looping-free voice of a kept WAV, at refDistance.
void BindWav(int wav, int* sample, int* voice, float refDistance)
{
    EngSndCreateSamples(1, sample);
    // Without a sample handle there is nowhere to put the WAV data, but the voice is still
    // created.
    if (*sample != 0)
        EngSndSampleFromWavData(wav, *sample, 0);
    EngSndCreateVoices(1, voice);
    EngSndVoiceSetSample(*voice, *sample);
    EngSndVoiceSetMinDistance(*voice, refDistance);
}

// The description of a bike or tyre the catalogue path may use, or null.
template <typename Desc> const Desc* UsableDesc(const Desc* own, const CatArray<Desc>& shared, int temporary)
{
    // A full instance accepts only the bike's or tyre's own complete description.
    if (!temporary)
        return own->state == DESC_FULL ? own : nullptr;
    // A temporary instance also takes a light description of its own, or looks up a shared one by
    // tempName. The result points into the catalogue or the shared array, so the caller must not
    // free it.
    if (own->state == DESC_FULL || own->state == DESC_OWN_LIGHT)
        return own;
    if (own->state != DESC_SHARED)
        return nullptr;
    for (int i = 0; i < shared.count; i++)
        if (StrICmp1252(shared.items[i].tempName, own->tempName) == 0)
            return &shared.items[i];
    return nullptr;
}

// Reads the owner's shadow and texture handles, so the owner must be built before its stand. The
// part casts into both the main and the single shadow.
void StandPart(const BikeGfx* owner, int* model, int res, int shadowRes, int ambientRes)
{
    EngMdlCreateFromResource(model, res, 0);
    EngShwAddCasterAnimated(owner->shadowMain, *model, shadowRes);
    EngShwSingleAddCasterAnimated(owner->shadowSingle, *model, ambientRes);
    EngMdlSetRenderTexture(*model, owner->renderTexture);
}

} // namespace

int BgfxCreateBike(BikeGfx* gfx, int bikeIndex, const char* bikePaint, const char* riderModel, const char* helmet,
                   const char* helmetPaint, const char* riderPaint, const char* animSet, int flags)
{
    // Overwrites whatever handles the record held, so a visual still in use has to go through
    // RdrFree before it is built again.
    std::memset(gfx, 0, sizeof *gfx);
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 0;
    const BikeInfo& bike = gBikes.items[bikeIndex];
    char folder[kPathSize], path[kPathSize];
    StrPrintfC(folder, sizeof folder, "%sbikes\\%s", bike.root, bike.folder);
    StrPrintfC(path, sizeof path, "%s\\gfx.cfg", folder);
    int cfg = 0;
    // A failed open leaves cfg at 0; loading carries on with that, and only the close below is
    // skipped.
    EngCfgOpen(&cfg, path);
    char tyres[BGFX_TEXT_SIZE];
    BgfxReadText(cfg, tyres, sizeof tyres, "tyres");
    char paint[kPathSize];
    RdrBikePaintPath(bikeIndex, bikePaint, paint, sizeof paint);
    // Comes before the loaders, which receive gfx and can then find its shadow and texture handles
    // in place.
    CreateShadowsAndTexture(gfx, flags);
    BgfxLoadBikeModel(gfx, &gfx->external.parts, cfg, "", paint, tyres, riderModel, helmet, helmetPaint, riderPaint,
                      animSet, folder, flags);
    if (!(flags & BGFX_NO_COCKPIT)) {
        BgfxLoadBikeModel(gfx, &gfx->cockpit.parts, cfg, "cockpit/", paint, tyres, riderModel, helmet, helmetPaint,
                          riderPaint, animSet, folder, flags);
        BgfxLoadCockpit(&gfx->cockpitInstruments, &gfx->cockpit.parts, cfg, "cockpit/", folder);
        BgfxLoadWindshield(gfx, cfg, folder);
        // Opens the cockpit branches of RdrUpdate, RdrHide and RdrSetAlpha; with BGFX_NO_COCKPIT
        // it stays 0 and they handle the outside set alone.
        gfx->cockpitLoaded = 1;
    }
    if (cfg != 0)
        EngCfgClose(cfg);
    if (!(flags & (BGFX_NO_SOUNDS | BGFX_TEMPORARY)))
        BsndLoadBikeSfx(gfx, folder, flags);
    gfx->hidden = 0;
    return 0;
}

int RdrCreateSlotVisual(BikeGfx* gfx, int bikeIndex, const char* riderModel, const char* helmet, const char* animSet,
                        int flags)
{
    std::memset(gfx, 0, sizeof *gfx);
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 1;
    const BikeInfo& bike = gBikes.items[bikeIndex];
    int tyreIndex = -1;
    // Every refusal from here to the description check happens before the first engine object is
    // created, so a return of 1 leaves nothing to release.
    if (bike.gfxDesc.state == DESC_NONE || CatFindTyre(&tyreIndex, bike.tyreFolder) != 0)
        return 1;
    const TyreModelDesc* tyreOwn = &gTyres.items[tyreIndex].gfxDesc;
    if (tyreOwn->state == DESC_NONE)
        return 1;
    const int temporary = (flags & BGFX_TEMPORARY) != 0;
    // The full instance is built without the flag; a temporary one is only
    // for what is not preloaded in full.
    if (temporary && bike.gfxDesc.state == DESC_FULL && tyreOwn->state == DESC_FULL)
        return 1;
    // With a full bike and a light tyre, a temporary build uses both own descriptions, while a
    // full build gets null for the tyre and is refused.
    const BikeModelDesc* bikeDesc = UsableDesc(&bike.gfxDesc, gTempBikes, temporary);
    const TyreModelDesc* tyreDesc = UsableDesc(tyreOwn, gTempTyres, temporary);
    if (bikeDesc == nullptr || tyreDesc == nullptr)
        return 1;
    CreateShadowsAndTexture(gfx, flags);
    RdrBuildPartsFromCatalog(gfx, &gfx->external.parts, bikeDesc, tyreDesc, riderModel, helmet, animSet, flags);
    // The result is not passed on: a bike whose sounds are not preloaded still gets its visual,
    // and soundsLoaded stays 0 so that the sound calls return early.
    if (!(flags & (BGFX_NO_SOUNDS | BGFX_TEMPORARY)))
        RdrBindSounds(gfx, bikeIndex);
    gfx->hidden = 0;
    return 0;
}

int RdrBindSounds(BikeGfx* gfx, int bikeIndex)
{
    if (bikeIndex < 0 || bikeIndex >= gBikes.count || !gBikes.items[bikeIndex].sfxPreloaded)
        return 1;
    const BikeInfo& b = gBikes.items[bikeIndex];
    BsndCreateBikeSound(&b.engineDesc, &gfx->engineSound, 1, 1, 1);
    // Without an onboard description hasOnboardEngine stays 0, and RdrUpdateSounds keeps to the
    // outside engine sound even in the cockpit.
    if (b.hasOnboardEngineDesc) {
        BsndCreateBikeSound(&b.onboardEngineDesc, &gfx->onboardEngineSound, 1, 1, 1);
        gfx->hasOnboardEngine = 1;
    }
    BsndCreateBikeSound(&b.transmissionDesc, &gfx->transmissionSound, 0, 0, 0);
    gfx->torqueMin = b.torqueMin;
    gfx->torqueMax = b.torqueMax;
    BindWav(b.gearboxWav, &gfx->gearboxSample, &gfx->gearboxVoice, b.gearboxMinDistance);
    BindWav(b.gearboxOutWav, &gfx->gearboxOutSample, &gfx->gearboxOutVoice, b.gearboxMinDistance);
    gfx->gearboxPos = b.gearboxPos;
    // Cloning also writes brakeSampleCount, so it has to run before the sources of the two wheels
    // are started with that count.
    BsndCloneSampleSet(b.brakeSampleCount, b.brakeSet, &gfx->brakeSampleCount, gfx->brakeSet, BSND_BRAKE_SAMPLES, 0);
    for (int w = 0; w < 2; w++)
        BsndStartSources(gfx->brakeSampleCount, gfx->brakeSet, gfx->brakeSources[w], b.brakesMinDistance, 1.0f, 0);
    gfx->brakeMaxRps = b.brakesMaxRps;
    // The slot number is the pair number that RdrTyreSurfacePair returns, so both must keep the
    // same order.
    for (int s = 0; s < BSND_SURFACES; s++)
        BsndCreateTyreSounds(b.tyreDesc[s], &gfx->tyre[s]);
    // Set last, once everything is bound. The sounds stay silent until RdrStartSounds, which also
    // sets the volume scales that are still 0 here.
    gfx->soundsLoaded = 1;
    gfx->soundsPlaying = 0;
    return 0;
}

int RdrCreateStandFromCatalog(BikeGfx* owner, StandModel* stand, int standIndex)
{
    std::memset(stand, 0, sizeof *stand);
    if (standIndex < 0 || standIndex >= gStands.count || !gStands.items[standIndex].preloaded)
        return 1;
    const StandInfo& s = gStands.items[standIndex];
    StandPart(owner, &stand->model, s.modelRes, s.shadowRes, s.ambientRes);
    // Only type 1 has a second model; for other types frontModel stays 0.
    if (s.type == 1)
        StandPart(owner, &stand->frontModel, s.frontModelRes, s.frontShadowRes, s.frontAmbientRes);
    return 0;
}

int RdrUpdate(BikeGfx* gfx, const BikeTelemetry* tel, int cockpitMode, const DashboardData* dash, int weather, int view)
{
    // Cleared before posing, which sets the contacts again. A hidden visual is not posed, so its
    // contacts stay 0 and RdrUpdateSounds stops the knee voices.
    gfx->kneeContact[0] = gfx->kneeContact[1] = 0;
    if (gfx->hidden == 0) {
        BgfxParts* outside = &gfx->external.parts;
        // An onboard mode without a loaded cockpit, as with visuals built from the catalogue,
        // falls to the outside branch.
        if (cockpitMode != 0 && gfx->cockpitLoaded == 1) {
            // Mode 1 passes 0 and mode 2 passes 1, the visibility without the rider.
            BgfxShow(&gfx->cockpit.parts, cockpitMode - 1);
            RdrPose(gfx, &gfx->cockpit.parts, tel, weather);
            BgfxSetPartsValueB(&gfx->cockpit.parts, view);
            // The outside set receives the same view id as the cockpit, but as value A instead of
            // value B. The other branch puts it back to 0 when the camera leaves the cockpit.
            BgfxSetPartsValueA(outside, view);
            gfx->cockpitActive = 1;
            if (dash != nullptr) // a caller without a dashboard gets the instruments as they were
                BgfxDrawCockpitDisplay(&gfx->cockpitInstruments, tel, dash);
            // The drops must move with the part that carries the windshield, so the kind selects
            // the chassis or the steering pose; any other kind builds no sprites.
            if (gfx->windshieldKind == WINDSHIELD_ON_CHASSIS)
                EngRainBuildSprites(gfx->windshieldRain, tel->chassisPose);
            else if (gfx->windshieldKind == WINDSHIELD_ON_STEERING)
                EngRainBuildSprites(gfx->windshieldRain, tel->steerPose);
        } else {
            BgfxSetPartsValueA(outside, 0);
            if (gfx->cockpitLoaded == 1)
                HideCockpit(gfx);
            gfx->cockpitActive = 0;
        }
        // The outside set is shown and posed in both branches, even while the cockpit is drawn.
        BgfxShow(outside, 0);
        RdrPose(gfx, outside, tel, weather);
        EngRtSetRenderTextureFlag(gfx->renderTexture, outside->chassis);
    }
    RdrUpdateSounds(gfx, tel, cockpitMode);
    for (int model : gfx->debugModels)
        EngMdlSetHidden(model, 0);
    return 0;
}

int RdrTyreSurfacePair(int surfaceClass, float wetness)
{
    // Pairs in the order of the tyre-set blocks: asphalt, kerb, grass,
    // sand, each dry then wet.
    static const int kBase[10] = {0, 0, 0, 0, 2, 3, 1, 2, 0, 2};
    if (surfaceClass < 0 || surfaceClass > 9)
        return -1;
    // Each surface has a dry and a wet pair next to each other: class 5 at wetness 0.3 gives 3 * 2
    // + 1 = 7, class 0 when dry gives 0. Wetness of exactly 0.1 still counts as dry.
    return kBase[surfaceClass] * 2 + (wetness > 0.1f ? 1 : 0);
}

int RdrUpdateSounds(BikeGfx* gfx, const BikeTelemetry* tel, int cockpitMode)
{
    if (gfx->soundsLoaded != 1 || gfx->soundsPlaying != 1)
        return 1;
    // Exactly one engine sound is heard. The other is stopped below on every update, so changing
    // the camera never leaves both running.
    const int onboard = cockpitMode != 0 && gfx->hasOnboardEngine == 1;
    BikeSound* heard = onboard ? &gfx->onboardEngineSound : &gfx->engineSound;
    BikeSound* other = onboard ? &gfx->engineSound : &gfx->onboardEngineSound;
    // The engine speed comes in revolutions per second and is passed on per minute, hence the 60.
    BsndUpdateBikeSound(heard, tel, TelEngineRps(tel) * 60.0f, TelEngineThrottle(tel), TelLimiterLevel(tel),
                        TelPitLimiterLevel(tel), TelLaunchLevel(tel), gfx->volumeScale);
    const float blend = BsndTransmissionBlend(TelTransmissionTorque(tel), gfx->torqueMin, gfx->torqueMax);
    BsndUpdateBikeSound(&gfx->transmissionSound, tel, TelGearboxRps(tel) * 60.0f, blend, 0, 0, 0, gfx->volumeScale);
    if (TelEngineStopped(tel))
        BsndStopBikeSound(heard);
    else
        BsndPlayBikeSound(heard);
    BsndStopBikeSound(other);
    BsndPlayBikeSound(&gfx->transmissionSound);

    const Mat4* chassis = reinterpret_cast<const Mat4*>(TelChassisPose(tel));
    const float* velocity = TelVelocity(tel);
    const int event = TelGearEvent(tel);
    // Events 1 and 2 share one voice and 3 has its own. Any other event gives 0, as does a voice
    // that was never created, and the block below is skipped.
    const int voice = event == 1 || event == 2 ? gfx->gearboxVoice : event == 3 ? gfx->gearboxOutVoice : 0;
    if (voice != 0) {
        Vec3 at;
        // gearboxPos is relative to the chassis, so the chassis pose carries it into the world,
        // where the voice is placed.
        Mat4TransformPoint(&at, chassis, &gfx->gearboxPos);
        EngSndVoiceSetPos(voice, at.x, at.y, at.z);
        EngSndVoiceSetVel(voice, velocity[0], velocity[1], velocity[2]);
        EngSndVoicePlay(voice);
        EngSndVoiceSetGain(voice, gfx->volumeScale);
    }

    const float brakes[2] = {TelFrontBrake(tel), TelRearBrake(tel)};
    for (int w = 0; w < 2; w++) {
        const BikeTelemetryWheel* wheel = &tel->wheels[w];
        // Turns rad/s into revolutions per second and then into a share of the maximum: a spin of
        // 62.8 with a maximum of 20 is 10 revolutions, level 0.5. A maximum of 0 would divide by
        // zero and gives level 0 instead.
        float level =
            gfx->brakeMaxRps > 0 ? TelWheelSpin(wheel) / static_cast<float>(MTH_TWO_PI) / gfx->brakeMaxRps : 0.0f;
        level = level > 0 ? (level < 1 ? level : 1) : 0; // a spin that is no number is none
        const float* pose = TelWheelPose(wheel);
        const float centre[3] = {pose[3], pose[7], pose[11]};
        // The spin chooses the mix and the brake input sets the loudness, so the sources keep
        // running at gain 0 while the brake is released.
        BsndMixSampleSet(gfx->brakeSampleCount, gfx->brakeSet, gfx->brakeSources[w], level, centre, velocity,
                         brakes[w] * gfx->volumeScale * gfx->brakeVolumeScale, 1.0f);
        BsndPlaySources(gfx->brakeSampleCount, gfx->brakeSources[w]);
    }

    // All flags are cleared first, then set from this frame's contacts, so a pair the wheel has
    // left does not stay active. Both wheels may use the same pair, each through its own flag.
    for (TyreSounds& tyre : gfx->tyre)
        tyre.active[0] = tyre.active[1] = 0;
    for (int w = 0; w < 2; w++) {
        const BikeTelemetryWheel* wheel = &tel->wheels[w];
        if (!TelWheelContact(wheel))
            continue;
        const int pair = RdrTyreSurfacePair(TelSurfaceClass(wheel), TelWetness(wheel));
        if (pair >= 0)
            gfx->tyre[pair].active[w] = 1;
    }
    // Every pair is updated, including those without a wheel, so that they learn their flags have
    // dropped.
    for (TyreSounds& tyre : gfx->tyre)
        BsndUpdateTyreSounds(&tyre, tel);

    for (int side = 0; side < 2; side++) {
        const int knee = gfx->kneeVoice[side];
        if (gfx->kneeContact[side]) {
            const Vec3& at = gfx->kneeContactPos[side];
            EngSndVoiceSetPos(knee, at.x, at.y, at.z);
            EngSndVoiceSetVel(knee, velocity[0], velocity[1], velocity[2]);
            EngSndVoicePlay(knee);
            EngSndVoiceSetGain(knee, gfx->volumeScale);
        } else {
            EngSndVoiceStop(knee);
        }
    }
    return 0;
}

int RdrHide(BikeGfx* gfx)
{
    // A visual that is already hidden returns at once, so calling this every frame repeats no
    // engine calls.
    if (gfx->hidden == 1)
        return 0;
    for (int model : gfx->debugModels)
        EngMdlSetHidden(model, 1);
    if (gfx->cockpitLoaded == 1)
        HideCockpit(gfx);
    BgfxHide(&gfx->external.parts);
    gfx->hidden = 1;
    return 0;
}

int RdrClearHidden(BikeGfx* gfx)
{
    gfx->hidden = 0;
    return 0;
}

int RdrStartSounds(BikeGfx* gfx, float volumeOffset, float brakeVolumeOffset)
{
    if (gfx->soundsLoaded == 0)
        return 1;
    // The scales are stored before the playing check, so a change of volume takes effect while the
    // sounds run. An offset of -0.25 gives a scale of 0.75.
    gfx->volumeScale = 1.0f + volumeOffset;
    gfx->brakeVolumeScale = 1.0f + brakeVolumeOffset;
    if (gfx->soundsPlaying == 1)
        return 1;
    // No voice starts here; the flag lets the next RdrUpdateSounds play them.
    gfx->soundsPlaying = 1;
    return 0;
}

int RdrStopSounds(BikeGfx* gfx)
{
    if (gfx->soundsLoaded != 1 || gfx->soundsPlaying != 1)
        return 1;
    BsndStopBikeSound(&gfx->engineSound);
    BsndStopBikeSound(&gfx->onboardEngineSound);
    BsndStopBikeSound(&gfx->transmissionSound);
    for (int w = 0; w < 2; w++)
        BsndStopSources(gfx->brakeSampleCount, gfx->brakeSources[w]);
    for (TyreSounds& tyre : gfx->tyre)
        BsndStopTyreSounds(&tyre);
    BsndStopSources(2, gfx->kneeVoice);
    // Without this the next RdrUpdateSounds would start the stopped sounds again.
    gfx->soundsPlaying = 0;
    return 0;
}

int RdrFree(BikeGfx* gfx)
{
    for (int& model : gfx->debugModels)
        DeleteModel(&model);
    // Sounds are released only when they were fully bound.
    if (gfx->soundsLoaded == 1)
        FreeSounds(gfx);
    if (gfx->shadowMain != 0)
        EngShwDelete(gfx->shadowMain);
    if (gfx->shadowSingle != 0)
        EngShwDeleteSingle(gfx->shadowSingle);
    if (gfx->shadowRider != 0)
        EngShwDelete(gfx->shadowRider);
    BgfxFreeModels(&gfx->cockpit.parts);
    if (gfx->windshieldRain != 0)
        EngRainDestroy(gfx->windshieldRain);
    // Both part sets are freed before the render texture, so no model of theirs outlives a texture
    // it may draw with.
    BgfxFreeModels(&gfx->external.parts);
    if (gfx->renderTexture != 0)
        EngRtDeleteRenderTextureObj(gfx->renderTexture);
    // The engine hands freed handles out again: a record left holding them
    // would delete another owner's objects when freed a second time.
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}

int RdrSetListener(const Mat4* camera, const Vec3* velocity)
{
    const float* m = camera->m;
    // The fourth column of the pose is the position; the orientation takes the third column (z
    // axis) first, then the second (y axis).
    EngSndSetListenerPos(m[3], m[7], m[11]);
    EngSndSetListenerOrient(m[2], m[6], m[10], m[1], m[5], m[9]);
    EngSndSetListenerVel(velocity->x, velocity->y, velocity->z);
    return 0;
}

int RdrPlaceStand(StandModel* stand, const Mat4* standPose, const Mat4* frontPose)
{
    if (stand->parked)
        return 0;
    EngMdlSetMatrix(stand->model, standPose->m);
    EngMdlSetMatrix(stand->frontModel, frontPose->m);
    EngMdlSetHidden(stand->model, 0);
    EngMdlSetHidden(stand->frontModel, 0);
    return 0;
}

int RdrSetPartsAlpha(BgfxParts* p, float alpha)
{
    // A part model missing from this list would stay opaque while the rest of the bike fades.
    for (int model : {p->chassis, p->wheel[0], p->wheel[1], p->tyre[0], p->tyre[1], p->tyreShadowHelper[0],
                      p->tyreShadowHelper[1], p->steer, p->frontSusp, p->rearSusp, p->rider, p->helmet})
        EngMdlSetAlpha(model, alpha);
    return 0;
}

int RdrSetAlpha(BikeGfx* gfx, float alpha)
{
    if (gfx->cockpitLoaded)
        RdrSetPartsAlpha(&gfx->cockpit.parts, alpha);
    RdrSetPartsAlpha(&gfx->external.parts, alpha);
    return 0;
}
