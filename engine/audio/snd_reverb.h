// Reverb environments and the box-shaped spaces in which each applies, read
// from a track's environment file; every sound update attaches the first
// space's environment that holds the listener to the device's effect slot.
#pragma once

constexpr int kSndReverbMaxCount = 4096;

struct ReverbEnvironment {
    char ID[32];
    unsigned effect; // 0 without EFX
    float Density, Diffusion, Gain, GainHF, DecayTime, DecayHFRatio, ReflectionsGain, ReflectionsDelay, LateReverbGain,
        LateReverbDelay, AirAbsorptionGainHF, RoomRolloffFactor;
    int DecayHFLimit;
};

struct SoundSpace {
    int environment; // -1 when its name matches no environment
    float centre[3];
    float axis[3][3]; // half-axes: centre to the middle of a face
};

// 1 when the file cannot be opened or is refused, or without EFX (records
// loaded all the same); else 0.
int SndLoadEnvironments(const char* path);
int SndFreeEnvironments();

int SndUpdateEnvironment(const float* listenerPosition);
int SndSetEnvironment(int index);
// 0 when point lies inside space (the boundary included), else 1.
int SndSpaceContains(const float* point, const SoundSpace* space);

// The effects live in the device's context: released before a device close
// and built again after the re-open. Create: 1 without EFX.
void SndReverbReleaseEffects();
int SndReverbCreateEffects();

int SndEnvironmentCount();
const ReverbEnvironment* SndEnvironmentAt(int index);
int SndSpaceCount();
const SoundSpace* SndSpaceAt(int index);
