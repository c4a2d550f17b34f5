// Virtual voices over the device's hardware sources: every frame the voices
// are ranked by the gain at which the listener hears them and only the
// loudest hold a source; immediate voices (the GUI's clicks) take one at once,
// stealing the quietest when they are louder.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/snd_reverb.h"
#include "engine/audio/snd_stream.h"
#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"
#include "engine/core/handle_table.h"

// Separates what a voice should be doing from whether it has a hardware source. The setters and
// SndVoicePlay mostly write to the voice record; SndUpdate then reaps ended one-shots, ranks the
// voices, takes sources from the losers, binds and starts the winners, and sends the listener to
// OpenAL. Immediate samples skip the wait and are bound inside SndVoicePlay. A binding is a pair
// of pointers, voice to source and back, that SndBindVoice and SndVoiceUnbind set and clear
// together.
HandleTable* gSndVoices;
// Kept within 0 to 1 by SndSetMasterVolume. It scales what is sent to OpenAL but takes no part in
// the ranking, where it would affect all voices alike.
float gSndMasterVolume = 1.0f;

namespace {

// Below this gain a voice is not worth a source: it is not given one, and loses the one it has.
constexpr float kAudibleGain = 0.001f;
constexpr int kReapMs = 30;

struct VoiceRank {
    SoundVoice* voice;
    float gain;
};

struct VoiceState {
    // Holds one entry per live voice, since SndUpdate indexes it up to the voice count. Creating a
    // voice adds an entry and deleting one removes an entry.
    std::vector<VoiceRank> ranking;
    float position[3];
    float velocity[3];
    // By default the listener faces along positive z in engine coordinates; z is negated on the
    // way to OpenAL.
    float at[3] = {0, 0, 1};
    float up[3] = {0, 1, 0};
    // Milliseconds gathered since the last reap, always below kReapMs.
    int reapTimer;
};

VoiceState sVoices;

SoundVoice* FindVoice(int id)
{
    return static_cast<SoundVoice*>(HndFind(gSndVoices, id));
}

// The voice stores a sample id, not a pointer, so callers must handle null when the id finds
// nothing.
const SampleSlot* VoiceSlot(const SoundVoice* voice)
{
    return static_cast<const SampleSlot*>(HndFind(gSndSamples, voice->sample));
}

bool IsImmediate(const SoundVoice* voice)
{
    const SampleSlot* slot = VoiceSlot(voice);
    return slot && (slot->flags & SND_SAMPLE_IMMEDIATE);
}

// Called when a voice loses its source. A looping voice keeps its flag and can come back later; a
// one-shot would start again from the beginning, so it is ended instead.
void StopOneShot(SoundVoice* voice)
{
    if (!voice->looping)
        voice->playing = 0;
}

} // namespace

float SndVoiceAudibleGain(const SoundVoice* voice)
{
    const SampleSlot* slot = VoiceSlot(voice);
    if (!voice->playing || !slot)
        return 0.0f;
    float gain = voice->gain;
    if (!(slot->flags & SND_SAMPLE_2D)) {
        const float dx = voice->position[0] - sVoices.position[0];
        const float dy = voice->position[1] - sVoices.position[1];
        const float dz = voice->position[2] - sVoices.position[2];
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float r = voice->referenceDistance;
        // Full gain up to the reference distance, then falling with distance. With gain 1,
        // reference 2, rolloff 1 and distance 6 the result is 2 / (2 + 4), about 0.33.
        gain = gain * r / (r + voice->rolloff * (std::max(d, r) - r));
    }
    // A NaN would break the ordering and a negative gain is silence.
    return gain > 0.0f ? gain : 0.0f;
}

int SndVoicePushParams(SoundVoice* voice)
{
    const SampleSlot* slot = VoiceSlot(voice);
    if (!voice->source || !slot)
        return 1;
    const ALuint s = voice->source->source;
    gSndAl.alSourcef(s, AL_GAIN, gSndMasterVolume * voice->gain);
    gSndAl.alSourcef(s, AL_PITCH, voice->pitch);
    if (slot->flags & SND_SAMPLE_2D) {
        gSndAl.alSource3f(s, AL_POSITION, 0, 0, 0);
        gSndAl.alSource3f(s, AL_VELOCITY, 0, 0, 0);
        gSndAl.alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
    } else {
        // OpenAL's z axis points the other way. SndUpdate negates the listener's z too, and the
        // two must stay in step or front and back would swap.
        gSndAl.alSource3f(s, AL_POSITION, voice->position[0], voice->position[1], -voice->position[2]);
        gSndAl.alSource3f(s, AL_VELOCITY, voice->velocity[0], voice->velocity[1], -voice->velocity[2]);
        gSndAl.alSourcef(s, AL_REFERENCE_DISTANCE, voice->referenceDistance);
        gSndAl.alSourcef(s, AL_ROLLOFF_FACTOR, voice->rolloff);
    }
    return 0;
}

// Links a free, stopped source to the voice and sets what stays fixed while bound. It does not
// start playback: callers follow with SndVoicePushParams and alSourcePlay. When the sample has no
// buffer it returns 1 before touching the source.
int SndBindVoice(SoundVoice* voice, HardwareSource* source)
{
    const SampleSlot* slot = VoiceSlot(voice);
    const auto* buffer = slot ? static_cast<const SampleBuffer*>(HndFind(gSndBuffers, slot->buffer)) : nullptr;
    if (!buffer || !buffer->alBuffer)
        return 1;
    const ALuint s = source->source;
    gSndAl.alSourcei(s, AL_BUFFER, static_cast<ALint>(buffer->alBuffer));
    gSndAl.alSourcei(s, AL_LOOPING, voice->looping);
    gSndAl.alSourcei(s, AL_SOURCE_RELATIVE, (slot->flags & SND_SAMPLE_2D) ? AL_TRUE : AL_FALSE);
    if (gSndDevice.efx) {
        // Immediate samples bypass the reverb. The null slot has to be set explicitly, because the
        // source may still have the send of its previous voice.
        const ALint effectSlot = (slot->flags & SND_SAMPLE_IMMEDIATE) ? AL_EFFECTSLOT_NULL : gSndDevice.effectSlot;
        gSndAl.alSource3i(s, AL_AUXILIARY_SEND_FILTER, effectSlot, 0, AL_FILTER_NULL);
    }
    voice->source = source;
    source->voice = voice;
    return 0;
}

// Leaves the playing flag alone, so each caller decides whether the voice ends or waits for
// another source. Without a source it changes nothing and returns 1.
int SndVoiceUnbind(SoundVoice* voice)
{
    if (!voice->source)
        return 1;
    gSndAl.alSourceStop(voice->source->source);
    gSndAl.alSourcei(voice->source->source, AL_BUFFER, 0);
    voice->source->voice = nullptr;
    voice->source = nullptr;
    return 0;
}

HardwareSource* SndSortSources()
{
    const int n = gSndDevice.sourceCount;
    SourceCandidate* c = gSndDevice.candidates;
    if (n == 0 || !c)
        return nullptr;
    for (int i = 0; i < n; i++) {
        HardwareSource* s = &gSndDevice.sources[i];
        // The gains are taken afresh on each call, with 0 for a source without a voice.
        // SndVoicePlay reads the winner's gain back from candidates[0].
        c[i] = SourceCandidate{s, s->voice ? SndVoiceAudibleGain(s->voice) : 0.0f};
    }
    for (int i = 0; i < n - 1; i++) {
        for (int j = i + 1; j < n; j++) {
            const HardwareSource* a = c[i].source;
            const HardwareSource* b = c[j].source;
            const bool swap =
                (!a->reserved && a->voice && (!b->voice || c[j].gain < c[i].gain)) || (a->reserved && !b->reserved);
            if (swap)
                std::swap(c[i], c[j]);
        }
    }
    return c[0].source;
}

void SndUnlinkAllVoices()
{
    for (int i = 0, n = HndCount(gSndVoices); i < n; i++) {
        auto* v = static_cast<SoundVoice*>(HndGetAt(gSndVoices, i, nullptr));
        if (v->source) {
            SndVoiceUnbind(v);
            // Looping voices keep playing set and regain a source in a later SndUpdate.
            StopOneShot(v);
        }
    }
}

// Empties the table and the ranking together so their sizes stay equal; the listener and the reap
// timer return to their defaults.
void SndForgetVoices()
{
    HndFreeAll(gSndVoices);
    sVoices = VoiceState{};
}

int SndReapTimer()
{
    return sVoices.reapTimer;
}

int SndSetMasterVolume(float volume)
{
    // NaN fails both comparisons and becomes 0. Sources pick the new value up at the next
    // SndUpdate.
    gSndMasterVolume = volume >= 1.0f ? 1.0f : (volume > 0.0f ? volume : 0.0f);
    return 0;
}

int SndVoicePlay(int id)
{
    SoundVoice* v = FindVoice(id);
    if (!v)
        return 1;
    v->playing = 1;
    // Ordinary voices wait for SndUpdate to rank them. An immediate voice that already has a
    // source carries on and is not restarted.
    if (!VoiceSlot(v) || !IsImmediate(v) || v->source)
        return 0;
    const float g = SndVoiceAudibleGain(v);
    if (g < kAudibleGain) {
        StopOneShot(v);
        return 1;
    }
    HardwareSource* candidate = SndSortSources();
    if (!candidate || candidate->reserved) {
        StopOneShot(v);
        return 0;
    }
    if (candidate->voice) {
        // Only a strictly louder voice steals, so at equal gain the one already playing keeps its
        // source.
        if (!(g > gSndDevice.candidates[0].gain)) {
            StopOneShot(v);
            return 0;
        }
        SoundVoice* loser = candidate->voice;
        // The loser must be unbound before the new bind, or its pointer would still lead to a
        // source now owned by another voice.
        SndVoiceUnbind(loser);
        StopOneShot(loser);
    }
    // If the bind fails the voice keeps its playing flag, and SndUpdate tries again while it is
    // audible.
    if (SndBindVoice(v, candidate) == 0) {
        SndVoicePushParams(v);
        gSndAl.alSourcePlay(candidate->source);
    }
    return 0;
}

// Each setter changes only the record and returns 1 for an unknown id; a bound voice's source gets
// the value at the next SndUpdate.
#define SND_VOICE_SETTER(Name, Type, Field)                                                                            \
    int Name(int id, Type value)                                                                                       \
    {                                                                                                                  \
        SoundVoice* v = FindVoice(id);                                                                                 \
        if (!v)                                                                                                        \
            return 1;                                                                                                  \
        v->Field = value;                                                                                              \
        return 0;                                                                                                      \
    }

SND_VOICE_SETTER(SndVoiceSetGain, float, gain)
SND_VOICE_SETTER(SndVoiceSetMinDistance, float, referenceDistance)
SND_VOICE_SETTER(SndVoiceSetRolloff, float, rolloff)
SND_VOICE_SETTER(SndVoiceSetPitch, float, pitch)
#undef SND_VOICE_SETTER

int SndVoiceSetLoop(int id, int flag)
{
    SoundVoice* v = FindVoice(id);
    if (!v)
        return 1;
    // The source's looping state is set in SndBindVoice, so a change made while bound takes effect
    // at the next bind.
    v->looping = flag != 0;
    return 0;
}

int SndVoiceSetSample(int id, int sample)
{
    SoundVoice* v = FindVoice(id);
    if (!v)
        return 1;
    // Setting the same sample again must not interrupt playback.
    if (v->sample == sample)
        return 0;
    // The source still holds the old sample's buffer. A looping voice is bound again with the new
    // one by SndUpdate, while a one-shot has to be played again.
    SndVoiceUnbind(v);
    StopOneShot(v);
    v->sample = sample;
    return 0;
}

int SndVoiceSetPos(int id, float x, float y, float z)
{
    SoundVoice* v = FindVoice(id);
    if (!v)
        return 1;
    v->position[0] = x, v->position[1] = y, v->position[2] = z;
    return 0;
}

int SndVoiceSetVel(int id, float x, float y, float z)
{
    SoundVoice* v = FindVoice(id);
    if (!v)
        return 1;
    v->velocity[0] = x, v->velocity[1] = y, v->velocity[2] = z;
    return 0;
}

// Reports the flag, not the hardware: a looping voice counts as playing without a source, and an
// ended one-shot does until ReapFinished sees it.
int SndVoiceIsPlaying(int id)
{
    const SoundVoice* v = FindVoice(id);
    return v ? v->playing : 0;
}

int SndVoiceStop(int id)
{
    SoundVoice* v = FindVoice(id);
    if (!v)
        return 1;
    v->playing = 0;
    // Other voices keep their source until the next SndUpdate, which unbinds every voice that is
    // not playing.
    if (IsImmediate(v))
        SndVoiceUnbind(v);
    return 0;
}

int SndCreateVoices(int n, int* ids)
{
    for (int i = 0; i < n; i++) {
        int id = 0;
        auto* v = static_cast<SoundVoice*>(HndAdd(gSndVoices, &id, sizeof(SoundVoice)));
        if (v) {
            // These have to start at 1: a zero gain or reference distance makes a positioned
            // voice's audible gain 0, so it would never be given a source.
            v->gain = 1.0f;
            v->pitch = 1.0f;
            v->referenceDistance = 1.0f;
            v->rolloff = 1.0f;
            sVoices.ranking.push_back(VoiceRank{});
        }
        ids[i] = id;
    }
    return 0;
}

int SndDeleteVoices(int n, const int* ids)
{
    for (int i = 0; i < n; i++) {
        SoundVoice* v = FindVoice(ids[i]);
        if (!v)
            continue;
        // Has to precede the removal, or the source would keep pointing at a removed voice.
        SndVoiceUnbind(v);
        HndRemove(gSndVoices, ids[i]);
        // Which entry goes does not matter, because SndUpdate rewrites them all before reading
        // them.
        sVoices.ranking.pop_back();
    }
    // Swapping with an empty vector releases the memory, which clearing would keep.
    if (sVoices.ranking.empty())
        std::vector<VoiceRank>().swap(sVoices.ranking);
    return 0;
}

int SndSetListenerPos(float x, float y, float z)
{
    sVoices.position[0] = x, sVoices.position[1] = y, sVoices.position[2] = z;
    return 0;
}

int SndSetListenerOrient(float atX, float atY, float atZ, float upX, float upY, float upZ)
{
    sVoices.at[0] = atX, sVoices.at[1] = atY, sVoices.at[2] = atZ;
    sVoices.up[0] = upX, sVoices.up[1] = upY, sVoices.up[2] = upZ;
    return 0;
}

int SndSetListenerVel(float x, float y, float z)
{
    sVoices.velocity[0] = x, sVoices.velocity[1] = y, sVoices.velocity[2] = z;
    return 0;
}

namespace {

void ReapFinished(int elapsedMs)
{
    const int sum = sVoices.reapTimer + elapsedMs;
    if (sum < kReapMs) {
        sVoices.reapTimer = sum;
        return;
    }
    // The remainder carries over: a timer of 20 plus 15 ms gives 35, so the voices are scanned and
    // 5 is kept.
    sVoices.reapTimer = sum % kReapMs;
    for (int i = 0, n = HndCount(gSndVoices); i < n; i++) {
        auto* v = static_cast<SoundVoice*>(HndGetAt(gSndVoices, i, nullptr));
        if (!v->playing || v->looping || !v->source)
            continue;
        // Starting from stopped means a query that writes nothing counts as ended.
        ALint state = AL_STOPPED;
        gSndAl.alGetSourcei(v->source->source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            SndVoiceUnbind(v);
            v->playing = 0;
        }
    }
}

HardwareSource* FirstFreeSource()
{
    for (int s = 0; s < gSndDevice.sourceCount; s++) {
        HardwareSource* h = &gSndDevice.sources[s];
        if (!h->reserved && !h->voice)
            return h;
    }
    return nullptr;
}

} // namespace

int SndUpdate(int elapsedMs)
{
    if (!gSndDevice.device)
        return 1;
    // Runs before the ranking, so ended one-shots do not compete for sources.
    ReapFinished(elapsedMs);

    const int count = HndCount(gSndVoices);
    std::vector<VoiceRank>& rank = sVoices.ranking;
    for (int i = 0; i < count; i++) {
        auto* v = static_cast<SoundVoice*>(HndGetAt(gSndVoices, i, nullptr));
        rank[i] = VoiceRank{v, SndVoiceAudibleGain(v)};
    }
    std::sort(rank.begin(), rank.begin() + count,
              [](const VoiceRank& a, const VoiceRank& b) { return a.gain > b.gain; });

    // Counts every source not reserved, including those bound to voices: it is the number of
    // voices that may hold one in this update.
    int free = 0;
    for (int s = 0; s < gSndDevice.sourceCount; s++)
        free += !gSndDevice.sources[s].reserved;
    // Losers give up their sources before any winner is bound, so that FirstFreeSource has
    // something to find below.
    for (int i = free; i < count; i++) {
        if (rank[i].voice->source) {
            SndVoiceUnbind(rank[i].voice);
            StopOneShot(rank[i].voice);
        }
    }
    for (int i = 0; i < free && i < count; i++) {
        SoundVoice* v = rank[i].voice;
        if (!v->playing) {
            SndVoiceUnbind(v);
        } else if (v->source) {
            // A good rank is not enough: with few voices even an inaudible one ranks high, and it
            // still gives its source up.
            if (rank[i].gain < kAudibleGain) {
                SndVoiceUnbind(v);
                StopOneShot(v);
            } else {
                SndVoicePushParams(v);
            }
        } else if (rank[i].gain >= kAudibleGain) {
            HardwareSource* h = FirstFreeSource();
            if (h && SndBindVoice(v, h) == 0) {
                SndVoicePushParams(v);
                gSndAl.alSourcePlay(h->source);
            }
        }
    }

    const float* p = sVoices.position;
    const float* vel = sVoices.velocity;
    gSndAl.alListener3f(AL_POSITION, p[0], p[1], -p[2]);
    gSndAl.alListener3f(AL_VELOCITY, vel[0], vel[1], -vel[2]);
    const float orientation[6] = {sVoices.at[0], sVoices.at[1], -sVoices.at[2],
                                  sVoices.up[0], sVoices.up[1], -sVoices.up[2]};
    gSndAl.alListenerfv(AL_ORIENTATION, orientation);
    SndUpdateEnvironment(sVoices.position);
    // The refill depends on this call. At 44100 Hz stereo seven full buffers last about 1.3
    // seconds, so a longer gap between updates lets the stream run dry.
    SndStreamUpdate();
    return 0;
}
