// Sample slots and the library buffers they share: identical PCM is held
// once however many slots load it, and every buffer keeps its PCM so it can be
// re-created after the device is re-opened. Decoded WAV data can be kept to
// give many slots the same sound without reading the file again.
#include <cstdlib>
#include <cstring>

#include "engine/audio/snd_internal.h"
#include "engine/audio/snd_wav.h"
#include "engine/audio/sound.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"

// Keeps three handle tables: sample slots, the PCM buffers they point to, and WAV data held for
// reuse. SndLoadWav and SndSampleFromWavData both end in SndSampleSetData, which finds an equal
// buffer or makes one and counts a reference for the slot. SndDeleteSamples gives that reference
// back, and the last one frees the buffer. Slots can be created only with a device open, while the
// PCM kept in a buffer record does not depend on one.
HandleTable* gSndSamples;
HandleTable* gSndBuffers;
HandleTable* gSndWavs;

namespace {

// Owns its pcm block; SndFreeWavData or SndForgetSamples frees it.
struct WavData {
    int size;
    uint8_t* pcm;
    int channels;
    int bits;
    int rate;
};

// Takes whatever is not 1 channel as stereo and not 8 bits as 16; SndSampleSetData lets only 1 or
// 2 and 8 or 16 through.
int AlFormat(int channels, int bits)
{
    if (channels == 1)
        return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// The buffer of equal format and bytes, or 0.
int FindSharedBuffer(int channels, int bits, const void* pcm, int size, int rate)
{
    for (int i = 0, n = HndCount(gSndBuffers); i < n; i++) {
        int handle = 0;
        auto* b = static_cast<SampleBuffer*>(HndGetAt(gSndBuffers, i, &handle));
        // The cheap fields are compared first, and equal sizes also keep memcmp within both
        // blocks.
        if (b->channels == channels && b->bits == bits && b->size == size && b->rate == rate &&
            (size == 0 || std::memcmp(b->pcm, pcm, size) == 0))
            return handle;
    }
    return 0;
}

void ReleaseBuffer(int handle)
{
    auto* b = static_cast<SampleBuffer*>(HndFind(gSndBuffers, handle));
    // With two slots on one buffer, the first release takes the count from 2 to 1 and stops; the
    // second reaches 0 and frees it.
    if (!b || --b->references > 0)
        return;
    // The AL name is 0 when the buffer was never uploaded or SndReleaseAll has already deleted it.
    if (b->alBuffer && gSndAl.alDeleteBuffers)
        gSndAl.alDeleteBuffers(1, &b->alBuffer);
    MemFree(b->pcm);
    HndRemove(gSndBuffers, handle);
}

// Reads the file's PCM into a new block of its data size; null on failure.
uint8_t* ReadWav(WavReader* reader)
{
    // At least one byte is asked for, so a file with no data is not mistaken for a failed
    // allocation.
    auto* pcm = static_cast<uint8_t*>(MemAllocArray(reader->dataSize > 0 ? reader->dataSize : 1, 1));
    if (pcm && SndWavReadData(reader, pcm) != 0) {
        MemFree(pcm);
        pcm = nullptr;
    }
    return pcm;
}

} // namespace

int SndSampleSetData(int sample, int channels, int bits, const void* pcm, int size, int rate, int flags)
{
    auto* slot = static_cast<SampleSlot*>(HndFind(gSndSamples, sample));
    // A slot is filled only once: one that already has a buffer is refused, so its reference
    // cannot be lost by overwriting the handle.
    if (!pcm || (bits != 8 && bits != 16) || (channels != 1 && channels != 2) || !slot || slot->buffer != 0 || size < 0)
        return 1;
    int handle = FindSharedBuffer(channels, bits, pcm, size, rate);
    if (handle == 0) {
        // The buffer keeps its own copy, so the caller may free or reuse pcm as soon as this
        // returns.
        auto* copy = static_cast<uint8_t*>(MemAllocArray(size > 0 ? size : 1, 1));
        if (!copy)
            return 1;
        std::memcpy(copy, pcm, size);
        auto* b = static_cast<SampleBuffer*>(HndAdd(gSndBuffers, &handle, sizeof(SampleBuffer)));
        if (!b) {
            // No record owns the copy yet, so it must be freed here.
            MemFree(copy);
            return 1;
        }
        *b = SampleBuffer{channels, bits, rate, size, AlFormat(channels, bits), copy, 0, 0};
        // With no device open the AL name stays 0, and SndRecreateAll uploads the PCM later.
        if (gSndDevice.device) {
            gSndAl.alGenBuffers(1, &b->alBuffer);
            if (b->alBuffer)
                gSndAl.alBufferData(b->alBuffer, b->format, b->pcm, size, rate);
        }
    }
    auto* b = static_cast<SampleBuffer*>(HndFind(gSndBuffers, handle));
    slot->flags = flags;
    slot->buffer = handle;
    // A new buffer starts at 0 references, so new and shared ones are both counted here; the first
    // slot makes it 1.
    b->references++;
    return 0;
}

int SndCreateSamples(int n, int* ids)
{
    if (!gSndDevice.device)
        return 1;
    for (int i = 0; i < n; i++) {
        int id = 0;
        HndAdd(gSndSamples, &id, sizeof(SampleSlot));
        ids[i] = id;
    }
    return 0;
}

int SndDeleteSamples(int n, const int* ids)
{
    for (int i = 0; i < n; i++) {
        auto* slot = static_cast<SampleSlot*>(HndFind(gSndSamples, ids[i]));
        if (!slot)
            continue;
        // Voices on this sample are stopped and unbound before the release below, which may delete
        // the AL buffer a source was playing.
        for (int v = 0, count = HndCount(gSndVoices); v < count; v++) {
            auto* voice = static_cast<SoundVoice*>(HndGetAt(gSndVoices, v, nullptr));
            if (voice->sample != ids[i])
                continue;
            voice->playing = 0;
            SndVoiceUnbind(voice);
            voice->sample = 0;
        }
        // The slot's buffer handle has to be read before the slot itself is removed.
        ReleaseBuffer(slot->buffer);
        HndRemove(gSndSamples, ids[i]);
    }
    return 0;
}

int SndLoadWav(const char* path, int sample, int flags)
{
    WavReader reader;
    if (!path || SndWavOpen(&reader, path) != 0)
        return 1;
    uint8_t* pcm = ReadWav(&reader);
    SndWavClose(&reader);
    if (!pcm)
        return 1;
    const int result = SndSampleSetData(sample, reader.channels, reader.bits, pcm, reader.dataSize, reader.rate, flags);
    // Freed on success and failure alike, because SndSampleSetData made its own copy if it needed
    // one.
    MemFree(pcm);
    return result;
}

int SndLoadWavData(const char* path, int* wavId)
{
    *wavId = 0;
    WavReader reader;
    if (!path || SndWavOpen(&reader, path) != 0)
        return 1;
    uint8_t* pcm = ReadWav(&reader);
    SndWavClose(&reader);
    if (!pcm)
        return 1;
    // The caller's id is set only once the record is complete, so a failure leaves it at 0.
    int id = 0;
    auto* w = static_cast<WavData*>(HndAdd(gSndWavs, &id, sizeof(WavData)));
    if (!w) {
        MemFree(pcm);
        return 1;
    }
    *w = WavData{reader.dataSize, pcm, reader.channels, reader.bits, reader.rate};
    *wavId = id;
    return 0;
}

// Samples already made from this data keep playing, since their buffers hold copies.
int SndFreeWavData(int wavId)
{
    auto* w = static_cast<WavData*>(HndFind(gSndWavs, wavId));
    if (!w)
        return 1;
    MemFree(w->pcm);
    HndRemove(gSndWavs, wavId);
    return 0;
}

int SndSampleFromWavData(int wavId, int sample, int flags)
{
    const auto* w = static_cast<const WavData*>(HndFind(gSndWavs, wavId));
    if (!w)
        return 1;
    return SndSampleSetData(sample, w->channels, w->bits, w->pcm, w->size, w->rate, flags);
}

// Deletes no AL buffers, so SndUnload calls it after the device is closed.
void SndForgetSamples()
{
    // The tables hold only pointers to the PCM, so the blocks are freed before the records go.
    for (int i = 0, n = HndCount(gSndBuffers); i < n; i++)
        MemFree(static_cast<SampleBuffer*>(HndGetAt(gSndBuffers, i, nullptr))->pcm);
    for (int i = 0, n = HndCount(gSndWavs); i < n; i++)
        MemFree(static_cast<WavData*>(HndGetAt(gSndWavs, i, nullptr))->pcm);
    HndFreeAll(gSndSamples);
    HndFreeAll(gSndBuffers);
    HndFreeAll(gSndWavs);
}
