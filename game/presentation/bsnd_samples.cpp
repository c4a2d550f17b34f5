/*
 * Turns one layer of a sample-set file into engine sample slots and looping voices, then
 * cross-fades those voices by a single control value. A set is filled either straight from disk,
 * or in two steps where the preload puts kept wave data ids in the sound field and the clone swaps
 * them for slots. Voices are then bound to the slots, mixed, and played or stopped as a group.
 * Nothing is kept here between calls: the counts, samples and voices live in the caller's arrays
 * and must be passed back unchanged.
 */
#include "game/presentation/bsnd_samples.h"

#include <cmath>
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/bsnd_cfg.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = 260;

// Bounds a count before it is used as a loop limit over a fixed array: with room 8, a count of -3
// gives 0, 5 gives 5 and 12 gives 8.
int HeldCount(int count, int room)
{
    if (count < 0)
        return 0;
    return count < room ? count : room;
}

// Curve and pitch range of sample s of layer: the file's counts held to the
// record's room.
void ReadCurve(int cfg, int layer, int s, SoundSample* sample)
{
    sample->pointCount = HeldCount(BsndReadInt(cfg, "layer%d/sample%d/numpoints", layer, s), SND_SET_MAX_POINTS);
    for (int p = 0; p < sample->pointCount; p++) {
        sample->pointValue[p] = BsndReadFloat(cfg, 0, "layer%d/sample%d/point%d/value", layer, s, p);
        sample->pointVolume[p] = BsndReadFloat(cfg, 0, "layer%d/sample%d/point%d/volume", layer, s, p);
    }
    sample->minPitch = BsndReadFloat(cfg, 0, "layer%d/sample%d/minpitch", layer, s);
    sample->maxPitch = BsndReadFloat(cfg, 0, "layer%d/sample%d/maxpitch", layer, s);
}

// Reads the set; each recording's WAV goes to the sound field through make
// (a sample slot, or kept data).
template <class Make>
int ReadSet(const char* path, int layer, int* count, SoundSample* samples, int capacity, const char* folder, Make make)
{
    *count = 0;
    int cfg = 0;
    // The count is already 0 here, so a caller that ignores the 1 returned is left with an empty
    // set over which every later loop does nothing.
    if (EngCfgOpen(&cfg, path) != 0)
        return 1;
    const int n = HeldCount(BsndReadInt(cfg, "layer%d/numsamples", layer), capacity);
    for (int s = 0; s < n; s++) {
        SoundSample* sample = &samples[s];
        // Clearing the record first leaves the curve points past pointCount at zero, whatever the
        // array held before.
        std::memset(sample, 0, sizeof(*sample));
        char wav[kPathSize], file[kPathSize];
        BsndReadText(cfg, wav, sizeof(wav), "layer%d/sample%d/wav", layer, s);
        StrPrintfC(file, sizeof(file), "%s\\%s", folder, wav);
        // What the id means depends on make: a sample slot when loading, kept wave data when
        // preloading. A preloaded array therefore has to go through BsndCloneSampleSet before
        // BsndStartSources can bind voices to it.
        sample->sound = make(file);
        ReadCurve(cfg, layer, s, sample);
    }
    EngCfgClose(cfg);
    *count = n;
    return 0;
}

} // namespace

int BsndLoadSampleSet(const char* path, int layer, int* count, SoundSample* samples, int capacity, const char* folder,
                      int listenerRelative)
{
    return ReadSet(path, layer, count, samples, capacity, folder, [&](const char* file) {
        int slot = 0;
        EngSndCreateSamples(1, &slot);
        EngSndLoadWav(file, slot, listenerRelative ? 1 : 0);
        return slot;
    });
}

int BsndPreloadSampleSet(const char* path, int layer, int* count, SoundSample* samples, int capacity,
                         const char* folder)
{
    return ReadSet(path, layer, count, samples, capacity, folder, [](const char* file) {
        int wav = 0;
        EngSndLoadWavData(file, &wav);
        return wav;
    });
}

int BsndCloneSampleSet(int srcCount, const SoundSample* src, int* count, SoundSample* samples, int capacity,
                       int listenerRelative)
{
    const int n = HeldCount(srcCount, capacity);
    for (int s = 0; s < n; s++) {
        // The copy brings over the curve and pitch range, but also the source's wave data id. That
        // id is replaced by the new slot below, while src keeps it and can be cloned again.
        samples[s] = src[s];
        int slot = 0;
        EngSndCreateSamples(1, &slot);
        EngSndSampleFromWavData(src[s].sound, slot, listenerRelative ? 1 : 0);
        samples[s].sound = slot;
    }
    *count = n;
    return 0;
}

int BsndStartSources(int count, const SoundSample* samples, int* voices, float refDistance, float rolloff,
                     int listenerRelative)
{
    for (int s = 0; s < count; s++) {
        voices[s] = 0;
        EngSndCreateVoices(1, &voices[s]);
        EngSndVoiceSetSample(voices[s], samples[s].sound);
        // Distance settings are skipped for listener-relative voices, so the wind passes 0 for
        // both.
        if (!listenerRelative) {
            EngSndVoiceSetMinDistance(voices[s], refDistance);
            EngSndVoiceSetRolloff(voices[s], rolloff);
        }
        EngSndVoiceSetLoop(voices[s], 1);
    }
    return 0;
}

void BsndSampleLevel(int count, const SoundSample* samples, int i, float x, float* volume, float* pitch)
{
    *volume = 0;
    *pitch = 0;
    const SoundSample& s = samples[i];
    const int n = s.pointCount - 1;
    if (n < 1 || n >= SND_SET_MAX_POINTS)
        return; // fewer than two points: nothing to walk
    const float* v = s.pointValue;
    const float* w = s.pointVolume;
    if (v[0] <= x && x <= v[n]) {
        // A segment between two equal values has no width and is passed
        // over rather than divided by.
        for (int j = 0; j < n; j++) {
            // The first matching segment wins. Two points at the same value make a step, and x
            // exactly on it takes the volume of the point before the step.
            if (v[j] <= x && x <= v[j + 1] && v[j + 1] > v[j]) {
                *volume = w[j] + (x - v[j]) / (v[j + 1] - v[j]) * (w[j + 1] - w[j]);
                break;
            }
        }
        const float range = v[n] - v[0];
        *pitch = range > 0 ? s.minPitch + (x - v[0]) / range * (s.maxPitch - s.minPitch) : s.minPitch;
    } else if (x < v[0] && i == 0) {
        *pitch = s.minPitch;
        *volume = w[0];
    } else if (x > v[n] && i == count - 1) {
        *pitch = s.maxPitch;
        *volume = w[n];
    }
}

int BsndMixSampleSet(int count, const SoundSample* samples, const int* voices, float x, const float* pos,
                     const float* vel, float gain, float pitch)
{
    for (int s = 0; s < count; s++) {
        float volume = 0, own = 0;
        BsndSampleLevel(count, samples, s, x, &volume, &own);
        if (pos)
            EngSndVoiceSetPos(voices[s], pos[0], pos[1], pos[2]);
        if (vel)
            EngSndVoiceSetVel(voices[s], vel[0], vel[1], vel[2]);
        float g = volume * gain, q = own * pitch;
        if (!std::isfinite(g) || !std::isfinite(q))
            g = q = 0; // a broken input silences the voice, never the device
        EngSndVoiceSetGain(voices[s], g);
        EngSndVoiceSetPitch(voices[s], q);
    }
    return 0;
}

int BsndPlaySources(int count, const int* voices)
{
    for (int s = 0; s < count; s++)
        EngSndVoicePlay(voices[s]);
    return 0;
}

int BsndStopSources(int count, const int* voices)
{
    for (int s = 0; s < count; s++)
        EngSndVoiceStop(voices[s]);
    return 0;
}

int BsndFreeSources(int count, int* voices)
{
    // The ids are cleared only after the delete, which still needs them.
    if (count > 0)
        EngSndDeleteVoices(count, voices);
    for (int s = 0; s < count; s++)
        voices[s] = 0;
    return 0;
}

int BsndFreeSampleSet(int count, SoundSample* samples)
{
    // The caller's count is not reset here; the tyre and wind owners clear it with the rest of
    // their structure afterwards.
    for (int s = 0; s < count; s++) {
        EngSndDeleteSamples(1, &samples[s].sound);
        samples[s].sound = 0;
    }
    return 0;
}
