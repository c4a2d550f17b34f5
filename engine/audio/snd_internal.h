// State shared by the sound device, voice and sample modules: the sound
// library's resolved entry table, the open device with its hardware sources,
// and the voice and sample records. Every AL and ALC call goes through
// gSndAl, so a test can swap one entry for its own.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <cstdint>

struct HandleTable;

// clang-format off
#define SND_AL_CORE_ENTRIES(X) \
    X(alBufferData) X(alGenBuffers) X(alGenSources) X(alDeleteSources) X(alSourceStop) X(alSourcei) \
    X(alSourceQueueBuffers) X(alSourcef) X(alSource3f) X(alSourcePlay) X(alSourceUnqueueBuffers) \
    X(alDeleteBuffers) X(alGetSourcei) X(alGetSourcef) X(alSourcePause) X(alGetString) X(alGetError) \
    X(alListener3f) X(alListenerfv) X(alSource3i) X(alcOpenDevice) X(alcIsExtensionPresent) \
    X(alcGetIntegerv) X(alcCreateContext) X(alcMakeContextCurrent) X(alcGetError) X(alcDestroyContext) \
    X(alcCloseDevice) X(alcGetString) X(alGetProcAddress)

#define SND_AL_EFX_ENTRIES(X) \
    X(alGenEffects, LPALGENEFFECTS) X(alDeleteEffects, LPALDELETEEFFECTS) X(alIsEffect, LPALISEFFECT) \
    X(alEffecti, LPALEFFECTI) X(alEffectf, LPALEFFECTF) X(alGenFilters, LPALGENFILTERS) \
    X(alDeleteFilters, LPALDELETEFILTERS) X(alIsFilter, LPALISFILTER) X(alFilteri, LPALFILTERI) \
    X(alFilterf, LPALFILTERF) X(alGenAuxiliaryEffectSlots, LPALGENAUXILIARYEFFECTSLOTS) \
    X(alDeleteAuxiliaryEffectSlots, LPALDELETEAUXILIARYEFFECTSLOTS) \
    X(alIsAuxiliaryEffectSlot, LPALISAUXILIARYEFFECTSLOT) X(alAuxiliaryEffectSloti, LPALAUXILIARYEFFECTSLOTI)
// clang-format on

#define SND_AL_CORE_FIELD(name) decltype(&::name) name;
#define SND_AL_EFX_FIELD(name, type) type name;
struct SndAlEntries {
    SND_AL_CORE_ENTRIES(SND_AL_CORE_FIELD)
    SND_AL_EFX_ENTRIES(SND_AL_EFX_FIELD)
};
#undef SND_AL_CORE_FIELD
#undef SND_AL_EFX_FIELD

// The entry table; all null while no library is loaded.
extern SndAlEntries gSndAl;
// The names SndLoad asks the platform for, in order.
extern const char* gSndLibraryNames[2];

struct SoundVoice;

struct HardwareSource {
    ALuint source;
    int reserved; // 1 while the streamed voice holds it
    SoundVoice* voice;
};

struct SourceCandidate {
    HardwareSource* source;
    float gain;
};

struct SoundVoice {
    float position[3];
    float velocity[3];
    float gain;
    float pitch;
    int playing;
    int looping;
    float referenceDistance;
    float rolloff;
    int sample;
    HardwareSource* source;
};

struct SoundDeviceEntry {
    char name[64];
    int isDefault;
};

enum {
    SND_SAMPLE_2D = 1,
    SND_SAMPLE_IMMEDIATE = 2,
};

struct SampleSlot {
    int flags;
    int buffer;
};

struct SampleBuffer {
    int channels;
    int bits;
    int rate;
    int size;
    int format;
    uint8_t* pcm;
    ALuint alBuffer;
    int references;
};

struct SndDevice {
    ALCdevice* device;
    ALCcontext* context;
    int efx;
    ALuint effectSlot;
    HardwareSource* sources;
    int sourceCount;
    SourceCandidate* candidates;
};

extern SndDevice gSndDevice;
extern HandleTable* gSndVoices;
extern HandleTable* gSndSamples;
extern HandleTable* gSndBuffers;
extern HandleTable* gSndWavs;
extern float gSndMasterVolume;

// The library's loaded module, null when none.
void* SndLibraryHandle();
// One line to "sllog.txt", flushed at once; nothing while the log is closed.
void SndLogf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Fills the device list from the library (ALC_ENUMERATION_EXT); the count.
int SndEnumerateDevices();
int SndDeviceCount();
const SoundDeviceEntry* SndDeviceAt(int index);

// Voice steps shared with the sample module.
float SndVoiceAudibleGain(const SoundVoice* voice);
int SndVoicePushParams(SoundVoice* voice);
int SndVoiceUnbind(SoundVoice* voice);
int SndBindVoice(SoundVoice* voice, HardwareSource* source);
HardwareSource* SndSortSources();
// Unlinks every voice from its source; one-shot voices stop playing.
void SndUnlinkAllVoices();
// Frees the voice records and the ranking list.
void SndForgetVoices();
// Frees the sample, buffer and kept WAV records (no library call).
void SndForgetSamples();
// The current reap timer, for tests.
int SndReapTimer();
