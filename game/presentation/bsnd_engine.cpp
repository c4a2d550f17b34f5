// Engine-like sound blocks: two layers across the rev range cross-faded by
// the load, with the rev limiter, pit limiter and launch control sounding
// over them and ducking them by their levels.
#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/presentation/bike_sound.h"
#include "game/presentation/bsnd_cfg.h"
#include "game/presentation/bsnd_samples.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = 260;
constexpr float kExtraThreshold = 0.01f;

enum { EXTRA_LIMITER, EXTRA_PIT_LIMITER, EXTRA_LAUNCH, EXTRA_COUNT };
// Indexed by the EXTRA_ values. The wavs, volumes, refs and levels arrays further down follow the
// same order, so a new extra has to be added at the same place in each.
const char* const kExtraKeys[EXTRA_COUNT] = {"limiter", "pit_limiter", "launch_control"};

BikeSoundExtra* ExtraOf(BikeSound* sound, int e)
{
    return e == EXTRA_LIMITER ? &sound->limiter : e == EXTRA_PIT_LIMITER ? &sound->pitLimiter : &sound->launch;
}

// The block's keys that come before its sample set.
struct BlockHead {
    // Given to the voices of both layers and of the extras, so a whole block fades with distance
    // in the same way.
    float refDistance;
    float rolloff;
    float pos[3];
    // The revs that map to 1 on the layers' axis. An absent key gives 0, which BsndUpdateBikeSound
    // takes as "no range" and holds the axis at 0.
    float maxRpm;
};

// Shared by the direct load and the preload so that both apply the same defaults: rolloff 1,
// everything else 0.
void ReadHead(int cfg, const char* name, BlockHead* head)
{
    head->refDistance = BsndReadFloat(cfg, 0, "%s/min_distance", name);
    head->rolloff = BsndReadFloat(cfg, 1, "%s/rolloff_factor", name);
    head->pos[0] = BsndReadFloat(cfg, 0, "%s/pos/x", name);
    head->pos[1] = BsndReadFloat(cfg, 0, "%s/pos/y", name);
    head->pos[2] = BsndReadFloat(cfg, 0, "%s/pos/z", name);
    head->maxRpm = BsndReadFloat(cfg, 0, "%s/max_rpm", name);
}

// A looping positional voice on sample.
int ExtraVoice(int sample, float refDistance, float rolloff)
{
    // Starts at 0, the handle value that MixExtra, FreeExtra and BsndStopBikeSound read as "no
    // voice".
    int voice = 0;
    EngSndCreateVoices(1, &voice);
    EngSndVoiceSetSample(voice, sample);
    EngSndVoiceSetMinDistance(voice, refDistance);
    EngSndVoiceSetRolloff(voice, rolloff);
    EngSndVoiceSetLoop(voice, 1);
    return voice;
}

int Wanted(int e, int withLimiter, int withPitLimiter, int withLaunch)
{
    return e == EXTRA_LIMITER ? withLimiter : e == EXTRA_PIT_LIMITER ? withPitLimiter : withLaunch;
}

// Level L of an extra as it counts for the layers: playing it when it
// sounds, stopping it otherwise.
float MixExtra(BikeSoundExtra* extra, int e, float level, float rpm, const Vec3* pos, const float* vel, float volume)
{
    // The negated comparison also sends a NaN level down the silent path. A level of 0.005 is
    // under the 0.01 threshold: the voice is stopped and 0 goes back, so the layers are not
    // ducked.
    if (!(level >= kExtraThreshold) || extra->voice == 0) {
        if (extra->voice != 0)
            EngSndVoiceStop(extra->voice);
        return 0;
    }
    EngSndVoicePlay(extra->voice);
    EngSndVoiceSetPos(extra->voice, pos->x, pos->y, pos->z);
    EngSndVoiceSetVel(extra->voice, vel[0], vel[1], vel[2]);
    // The gain takes the level as given, while the value returned for ducking is capped at 1.
    EngSndVoiceSetGain(extra->voice, level * extra->volume * volume);
    // The limiter keeps its recorded pitch; the other two follow the revs. With refRpm 6000, 9000
    // rpm plays at 1.5; with no reference the pitch is 1.
    if (e != EXTRA_LIMITER) {
        const float pitch = extra->refRpm > 0 ? rpm / extra->refRpm : 1;
        EngSndVoiceSetPitch(extra->voice, std::isfinite(pitch) ? pitch : 1);
    }
    // The caller multiplies by 1 minus this value. Without the cap a level of 1.4 would give a
    // factor of -0.4 and turn the layers' gain negative.
    return level < 1 ? level : 1;
}

// The voice goes before the sample it plays. The handles are not cleared for the caller:
// BsndFreeBikeSound zeroes the whole struct afterwards.
void FreeExtra(BikeSoundExtra* extra)
{
    if (extra->voice != 0)
        EngSndDeleteVoices(1, &extra->voice);
    if (extra->sample != 0)
        EngSndDeleteSamples(1, &extra->sample);
}

} // namespace

// Loads a block from its files straight into a playable sound. It returns 1 when the block names
// no scl, with the position, maxRpm and zero layer counts already written. An extra that is
// unwanted, unnamed or fails to load is skipped without changing the result. A skipped extra keeps
// what the struct held before, so sound must come in zeroed for its voice to read as absent.
int BsndLoadEngineBlock(int cfg, BikeSound* sound, const char* name, const char* folder, int withLimiter,
                        int withPitLimiter, int withLaunch)
{
    BlockHead head;
    ReadHead(cfg, name, &head);
    std::memcpy(sound->pos, head.pos, sizeof(sound->pos));
    sound->maxRpm = head.maxRpm;
    // Set before the early return, so that a block without an scl has two empty layers and the
    // mixing and freeing calls get a count of 0.
    sound->layer0Count = sound->layer1Count = 0;
    char scl[kPathSize], path[kPathSize];
    if (BsndReadText(cfg, scl, sizeof(scl), "%s/scl", name) != 0)
        return 1;
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, scl);
    // One scl file supplies both layers; the second argument picks the layer, 0 here and 1 in the
    // next call.
    BsndLoadSampleSet(path, 0, &sound->layer0Count, sound->layer0, BSND_ENGINE_SAMPLES, folder, 0);
    BsndLoadSampleSet(path, 1, &sound->layer1Count, sound->layer1, BSND_ENGINE_SAMPLES, folder, 0);
    BsndStartSources(sound->layer0Count, sound->layer0, sound->layer0Voices, head.refDistance, head.rolloff, 0);
    BsndStartSources(sound->layer1Count, sound->layer1, sound->layer1Voices, head.refDistance, head.rolloff, 0);
    sound->blendExp = BsndReadFloat(cfg, 1, "%s/blend_exp", name);
    for (int e = 0; e < EXTRA_COUNT; e++) {
        BikeSoundExtra* extra = ExtraOf(sound, e);
        char wav[kPathSize];
        // The flag is tested before the key is read, so a block whose caller passes 0 ignores such
        // a recording even if the file names one.
        if (!Wanted(e, withLimiter, withPitLimiter, withLaunch) ||
            BsndReadText(cfg, wav, sizeof(wav), "%s/%s/wav", name, kExtraKeys[e]) != 0)
            continue;
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, wav);
        int sample = 0;
        EngSndCreateSamples(1, &sample);
        // The handle is still local here. It has to be deleted on failure, as FreeExtra would not
        // find it in the struct.
        if (sample == 0 || EngSndLoadWav(path, sample, 0) != 0) {
            if (sample != 0)
                EngSndDeleteSamples(1, &sample);
            continue;
        }
        extra->sample = sample;
        extra->volume = BsndReadFloat(cfg, 1, "%s/%s/volume", name, kExtraKeys[e]);
        if (e != EXTRA_LIMITER)
            extra->refRpm = BsndReadFloat(cfg, 0, "%s/%s/ref_rpm", name, kExtraKeys[e]);
        extra->voice = ExtraVoice(sample, head.refDistance, head.rolloff);
    }
    return 0;
}

// Reads the same keys as BsndLoadEngineBlock, but into a description: the extras become ids of WAV
// data kept by the engine, and no voice is made. BsndCreateBikeSound later turns the description
// into a sound. When it returns 1, just the head values and the zero layer counts have been
// written.
int BsndPreloadEngineBlock(int cfg, BikeSoundDesc* desc, const char* name, const char* folder, int withLimiter,
                           int withPitLimiter, int withLaunch)
{
    BlockHead head;
    ReadHead(cfg, name, &head);
    desc->refDistance = head.refDistance;
    desc->rolloff = head.rolloff;
    std::memcpy(desc->pos, head.pos, sizeof(desc->pos));
    desc->maxRpm = head.maxRpm;
    desc->layer0Count = desc->layer1Count = 0;
    char scl[kPathSize], path[kPathSize];
    if (BsndReadText(cfg, scl, sizeof(scl), "%s/scl", name) != 0)
        return 1;
    StrPrintfC(path, sizeof(path), "%s\\%s", folder, scl);
    BsndPreloadSampleSet(path, 0, &desc->layer0Count, desc->layer0, BSND_ENGINE_SAMPLES, folder);
    BsndPreloadSampleSet(path, 1, &desc->layer1Count, desc->layer1, BSND_ENGINE_SAMPLES, folder);
    desc->blendExp = BsndReadFloat(cfg, 1, "%s/blend_exp", name);
    int* wavs[EXTRA_COUNT] = {&desc->limiterWav, &desc->pitLimiterWav, &desc->launchWav};
    float* volumes[EXTRA_COUNT] = {&desc->limiterVolume, &desc->pitLimiterVolume, &desc->launchVolume};
    // The limiter has no slot because MixExtra does not pitch it, hence the null test before
    // ref_rpm is read.
    float* refs[EXTRA_COUNT] = {nullptr, &desc->pitLimiterRefRpm, &desc->launchRefRpm};
    for (int e = 0; e < EXTRA_COUNT; e++) {
        *wavs[e] = 0;
        *volumes[e] = 1;
        char wav[kPathSize];
        if (!Wanted(e, withLimiter, withPitLimiter, withLaunch) ||
            BsndReadText(cfg, wav, sizeof(wav), "%s/%s/wav", name, kExtraKeys[e]) != 0)
            continue;
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, wav);
        if (EngSndLoadWavData(path, wavs[e]) != 0) {
            *wavs[e] = 0;
            continue;
        }
        *volumes[e] = BsndReadFloat(cfg, 1, "%s/%s/volume", name, kExtraKeys[e]);
        if (refs[e])
            *refs[e] = BsndReadFloat(cfg, 0, "%s/%s/ref_rpm", name, kExtraKeys[e]);
    }
    return 0;
}

// Builds a playable sound from a preloaded description without opening a file itself. The flags
// may leave out extras that the description holds. As in the direct load, a skipped extra keeps
// its old fields, so sound must come in zeroed.
int BsndCreateBikeSound(const BikeSoundDesc* desc, BikeSound* sound, int withLimiter, int withPitLimiter,
                        int withLaunch)
{
    std::memcpy(sound->pos, desc->pos, sizeof(sound->pos));
    sound->maxRpm = desc->maxRpm;
    BsndCloneSampleSet(desc->layer0Count, desc->layer0, &sound->layer0Count, sound->layer0, BSND_ENGINE_SAMPLES, 0);
    BsndCloneSampleSet(desc->layer1Count, desc->layer1, &sound->layer1Count, sound->layer1, BSND_ENGINE_SAMPLES, 0);
    BsndStartSources(sound->layer0Count, sound->layer0, sound->layer0Voices, desc->refDistance, desc->rolloff, 0);
    BsndStartSources(sound->layer1Count, sound->layer1, sound->layer1Voices, desc->refDistance, desc->rolloff, 0);
    sound->blendExp = desc->blendExp;
    const int wavs[EXTRA_COUNT] = {desc->limiterWav, desc->pitLimiterWav, desc->launchWav};
    const float volumes[EXTRA_COUNT] = {desc->limiterVolume, desc->pitLimiterVolume, desc->launchVolume};
    const float refs[EXTRA_COUNT] = {0, desc->pitLimiterRefRpm, desc->launchRefRpm};
    for (int e = 0; e < EXTRA_COUNT; e++) {
        if (!Wanted(e, withLimiter, withPitLimiter, withLaunch))
            continue;
        int sample = 0;
        EngSndCreateSamples(1, &sample);
        if (sample == 0 || EngSndSampleFromWavData(wavs[e], sample, 0) != 0) {
            if (sample != 0)
                EngSndDeleteSamples(1, &sample);
            continue;
        }
        BikeSoundExtra* extra = ExtraOf(sound, e);
        extra->sample = sample;
        extra->volume = volumes[e];
        extra->refRpm = refs[e];
        extra->voice = ExtraVoice(sample, desc->refDistance, desc->rolloff);
    }
    return 0;
}

// Places the block in the world, works out the layer blend, then mixes the extras and last the two
// layers. The extras have to come first, because their levels make up the duck factor in both
// layers' gains.
int BsndUpdateBikeSound(BikeSound* sound, const BikeTelemetry* tel, float rpm, float load, float limiterLevel,
                        float pitLimiterLevel, float launchLevel, float volume)
{
    Vec3 pos;
    const Vec3 local = {sound->pos[0], sound->pos[1], sound->pos[2]};
    Mat4 pose;
    std::memcpy(pose.m, tel->chassisPose, sizeof(pose.m));
    // The block's position is relative to the chassis, so the current pose carries it into the
    // world at each update.
    Mat4TransformPoint(&pos, &pose, &local);
    const float* vel = tel->velocity;
    // The load blends the layers; a negative exponent would send an idle
    // throttle to infinity, so the blend is held to 0..1.
    float blend = 1;
    // With no second layer the blend stays 1 and the first layer plays in full at any load.
    if (sound->layer1Count > 0) {
        // A NaN load fails the first test and counts as 0.
        const float t = load > 0 ? (load < 1 ? load : 1) : 0;
        // The blend is layer 0's share and layer 1 gets the rest. Load 0.25 with exponent 0.5
        // gives 0.5, an even mix; with exponent 2 it gives 0.0625, nearly all layer 1.
        blend = std::pow(t, sound->blendExp);
        if (!(blend >= 0))
            blend = 0;
        if (blend > 1)
            blend = 1;
    }
    // Position on the layers' rev axis: 9000 rpm with maxRpm 12000 is 0.75.
    const float x = sound->maxRpm > 0 ? rpm / sound->maxRpm : 0;
    const float levels[EXTRA_COUNT] = {limiterLevel, pitLimiterLevel, launchLevel};
    float duck = 1;
    // The duckings multiply: a limiter at 0.5 and a launch level of 0.2 leave the layers 0.5 * 0.8
    // = 0.4 of their gain.
    for (int e = 0; e < EXTRA_COUNT; e++)
        duck *= 1 - MixExtra(ExtraOf(sound, e), e, levels[e], rpm, &pos, vel, volume);
    // The address of pos.x stands for three floats, so Vec3 must keep x, y and z next to each
    // other.
    BsndMixSampleSet(sound->layer0Count, sound->layer0, sound->layer0Voices, x, &pos.x, vel, blend * duck * volume, 1);
    BsndMixSampleSet(sound->layer1Count, sound->layer1, sound->layer1Voices, x, &pos.x, vel,
                     (1 - blend) * duck * volume, 1);
    return 0;
}

// A straight ramp from 0 at torqueMin to 1 at torqueMax: with limits 20 and 120, a torque of 70
// gives 0.5.
float BsndTransmissionBlend(float torque, float torqueMin, float torqueMax)
{
    if (!(torque > torqueMin)) // a torque that is no number counts as none
        return 0;
    // Tested before the division. When the limits are equal or reversed, a torque above torqueMin
    // is also at or above torqueMax and returns here, so the divisor below is positive.
    if (torque >= torqueMax)
        return 1;
    return (torque - torqueMin) / (torqueMax - torqueMin);
}

// Starts the layers alone; an extra starts in MixExtra once its level reaches the threshold.
int BsndPlayBikeSound(BikeSound* sound)
{
    BsndPlaySources(sound->layer0Count, sound->layer0Voices);
    BsndPlaySources(sound->layer1Count, sound->layer1Voices);
    return 0;
}

// Stops the extras along with the layers, since they may be sounding from the last update.
int BsndStopBikeSound(BikeSound* sound)
{
    BsndStopSources(sound->layer0Count, sound->layer0Voices);
    BsndStopSources(sound->layer1Count, sound->layer1Voices);
    for (int e = 0; e < EXTRA_COUNT; e++) {
        if (ExtraOf(sound, e)->voice != 0)
            EngSndVoiceStop(ExtraOf(sound, e)->voice);
    }
    return 0;
}

// For each layer and extra the voices are released before the samples they play. The layer counts
// are needed for that, so the struct is cleared last; the clearing also drops the stale handles.
int BsndFreeBikeSound(BikeSound* sound)
{
    FreeExtra(&sound->launch);
    FreeExtra(&sound->pitLimiter);
    FreeExtra(&sound->limiter);
    BsndFreeSources(sound->layer0Count, sound->layer0Voices);
    BsndFreeSampleSet(sound->layer0Count, sound->layer0);
    BsndFreeSources(sound->layer1Count, sound->layer1Voices);
    BsndFreeSampleSet(sound->layer1Count, sound->layer1);
    std::memset(sound, 0, sizeof(*sound));
    return 0;
}
