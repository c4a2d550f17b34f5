// Ambient source sets over the voice and sample modules.
#include "engine/audio/snd_source_sets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"
#include "engine/core/cfg_file.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"

namespace {

// Reads a config file into a handle-table record that owns an array of samples and an array of
// voice ids. SndLoadSourceSet creates the voices first, then walks the sources, and SampleFor
// turns each accepted name into a sample that sources of the same name share. Play, stop, info and
// free look the record up by id and return 1 when there is none. Playback itself belongs to the
// voice module, so a set only passes its voice ids on.
struct SourceSetSample {
    int sample;
    char name[32];
};

struct SourceSet {
    int sampleCount;
    int sampleCapacity;
    SourceSetSample* samples;
    int sourceCount;
    int* voices;
};

HandleTable* gSourceSets = nullptr;

SourceSet* Find(int id)
{
    return static_cast<SourceSet*>(HndFind(gSourceSets, id));
}

// The set's sample for name: found ignoring case, or created and loaded.
// 0 when the list cannot grow.
int SampleFor(SourceSet* set, const char* name, const char* folder, const char* shared)
{
    for (int k = 0; k < set->sampleCount; k++)
        if (strcasecmp(set->samples[k].name, name) == 0)
            return set->samples[k].sample;
    // The list doubles when full: capacity starts at 10, so the 11th distinct name grows it to 20.
    // The set is updated only after the allocation succeeded, so a failure leaves the old list
    // usable.
    if (set->sampleCount == set->sampleCapacity) {
        const int capacity = set->sampleCapacity * 2;
        auto* grown = static_cast<SourceSetSample*>(MemReallocArray(set->samples, capacity, sizeof(SourceSetSample)));
        if (!grown)
            return 0;
        set->samples = grown;
        set->sampleCapacity = capacity;
    }
    int sample = 0;
    if (SndCreateSamples(1, &sample) != 0 || sample == 0)
        return 0;
    // The entry is added before the file is loaded, so a later source with the same name finds it
    // even if loading fails, and the file is not tried again.
    SourceSetSample& entry = set->samples[set->sampleCount++];
    entry.sample = sample;
    // The copy has no bound of its own: the caller must pass a name shorter than the 32-byte
    // field, as SndLoadSourceSet does.
    std::memcpy(entry.name, name, std::strlen(name) + 1);
    char path[512];
    // A leading '*' selects the shared folder and is dropped from the path: "*rain.wav" becomes
    // the shared folder followed by "rain.wav". No separator is inserted, so both folders must end
    // in one.
    const int n = name[0] == '*' ? std::snprintf(path, sizeof path, "%s%s", shared, name + 1)
                                 : std::snprintf(path, sizeof path, "%s%s", folder, name);
    // A file that does not load leaves the slot silent; the rest plays on.
    if (n > 0 && n < static_cast<int>(sizeof path))
        SndLoadWav(path, sample, 0);
    return sample;
}

// Keeps NaN and infinity from the file out of the voice's distance arithmetic.
float FiniteOr(float v, float fallback)
{
    return std::isfinite(v) ? v : fallback;
}

} // namespace

int SndLoadSourceSet(int* id, const char* path, const char* sharedFolder)
{
    if (!id)
        return 1;
    *id = 0;
    int cfg = 0;
    if (!path || CfgOpen(&cfg, path) != 0)
        return 1;
    char folder[512] = "";
    const char* slash = std::strrchr(path, '/');
    const char* back = std::strrchr(path, '\\');
    // Both separators are accepted and the later one wins. For "tracks/a/src.cfg" the folder
    // becomes "tracks/a/", with its separator kept because SampleFor adds none.
    if (back && (!slash || back > slash))
        slash = back;
    if (slash && slash - path + 1 < static_cast<long>(sizeof folder)) {
        std::memcpy(folder, path, slash - path + 1);
        folder[slash - path + 1] = '\0';
    }
    int count = 0;
    CfgReadInt(cfg, &count, "numsources");
    // Checked before anything is allocated, since count sizes the voice array and the number of
    // voices created.
    if (count < 0 || count > kSndSourceSetMaxSources) {
        SndLogf("%s: numsources %d is negative or over %d; no sources loaded\n", path, count, kSndSourceSetMaxSources);
        CfgClose(cfg);
        return 1;
    }
    int setId = 0;
    auto* set = static_cast<SourceSet*>(HndAdd(gSourceSets, &setId, sizeof(SourceSet)));
    if (!set) {
        CfgClose(cfg);
        return 1;
    }
    set->sampleCapacity = 10;
    set->samples = static_cast<SourceSetSample*>(MemAllocZero(10, sizeof(SourceSetSample)));
    // One extra element keeps the request above zero bytes for a set without sources, so null can
    // be read as failure.
    set->voices = static_cast<int*>(MemAllocZero(count + 1, sizeof(int)));
    // Voices are created last, once both arrays are known to exist.
    if (!set->samples || !set->voices || (count > 0 && SndCreateVoices(count, set->voices) != 0)) {
        CfgClose(cfg);
        MemFree(set->samples);
        MemFree(set->voices);
        HndRemove(gSourceSets, setId);
        return 1;
    }
    set->sourceCount = count;
    for (int i = 0; i < count; i++) {
        char name[CFG_LINE_SIZE] = "";
        CfgReadString(cfg, name, sizeof name, "source%d/data", i);
        // A name too long for the record is skipped, never cut: two cut names
        // would share one sample.
        if (std::strlen(name) >= sizeof(SourceSetSample::name))
            continue;
        // Without a shared folder a '*' name must not reach the path building in SampleFor, which
        // would format a null pointer.
        if (name[0] == '*' && !sharedFolder) {
            bool known = false;
            for (int k = 0; k < set->sampleCount && !known; k++)
                known = strcasecmp(set->samples[k].name, name) == 0;
            if (!known)
                continue;
        }
        const int sample = SampleFor(set, name, folder, sharedFolder);
        if (sample == 0)
            continue;
        float pos[3] = {};
        CfgReadFloats(cfg, pos, 3, "source%d/pos", i);
        float minDistance = 0.0f;
        CfgReadFloat(cfg, &minDistance, "source%d/mindistance", i);
        // Voice i belongs to source i even when earlier sources were skipped; a skipped source
        // keeps its voice, but with no sample assigned.
        const int v = set->voices[i];
        SndVoiceSetSample(v, sample);
        SndVoiceSetLoop(v, 1);
        SndVoiceSetMinDistance(v, FiniteOr(minDistance, 0.0f));
        SndVoiceSetPos(v, FiniteOr(pos[0], 0.0f), FiniteOr(pos[1], 0.0f), FiniteOr(pos[2], 0.0f));
    }
    CfgClose(cfg);
    *id = setId;
    return 0;
}

int SndFreeSourceSet(int id)
{
    SourceSet* set = Find(id);
    if (!set)
        return 1;
    for (int k = 0; k < set->sampleCount; k++)
        SndDeleteSamples(1, &set->samples[k].sample);
    MemFree(set->samples);
    // SndDeleteVoices takes each voice off its hardware source before removing it. The id array is
    // needed for that, so it is freed afterwards, and the record holding both pointers goes last.
    if (set->sourceCount > 0)
        SndDeleteVoices(set->sourceCount, set->voices);
    MemFree(set->voices);
    HndRemove(gSourceSets, id);
    return 0;
}

int SndSourceSetPlay(int id)
{
    SourceSet* set = Find(id);
    if (!set)
        return 1;
    // For a sample that is not immediate this only raises the playing flag; SndUpdate later gives
    // the loudest voices a source. A voice without a sample stays silent.
    for (int i = 0; i < set->sourceCount; i++)
        SndVoicePlay(set->voices[i]);
    return 0;
}

int SndSourceSetStop(int id)
{
    SourceSet* set = Find(id);
    if (!set)
        return 1;
    for (int i = 0; i < set->sourceCount; i++)
        SndVoiceStop(set->voices[i]);
    return 0;
}

// The out pointers must not be null and are written only on success. The voices pointer refers to
// the set's own array and is valid until SndFreeSourceSet.
int SndSourceSetInfo(int id, int* sampleCount, int* sampleCapacity, int* sourceCount, const int** voices)
{
    const SourceSet* set = Find(id);
    if (!set)
        return 1;
    *sampleCount = set->sampleCount;
    *sampleCapacity = set->sampleCapacity;
    *sourceCount = set->sourceCount;
    *voices = set->voices;
    return 0;
}
