// The engine's sound: the OpenAL library opened at run time, one output
// device with a fixed number of hardware sources, any number of virtual
// voices ranked each frame for those sources, and sample slots whose PCM
// comes from WAV files and is shared when identical.
#pragma once

// ---- Engine life -------------------------------------------------------------
// Status 0 = done, 1 = failed.

int SndLoad();
void SndUnload();
int SndOpenDevice(int device, int rate, int bits, int sourceCount, int wantEfx);
int SndCloseDevice();
void SndReleaseAll();
void SndRecreateAll();
int SndUpdate(int elapsedMs);

// ---- Voices and listener (engine calls) ---------------------------------------

int SndSetMasterVolume(float volume);
int SndVoicePlay(int voice);
int SndVoiceSetGain(int voice, float gain);
int SndVoiceSetLoop(int voice, int flag);
int SndVoiceSetMinDistance(int voice, float distance);
int SndVoiceSetRolloff(int voice, float rolloff);
int SndVoiceSetSample(int voice, int sample);
int SndVoiceSetPitch(int voice, float pitch);
int SndVoiceSetPos(int voice, float x, float y, float z);
int SndVoiceSetVel(int voice, float x, float y, float z);
int SndVoiceIsPlaying(int voice);
int SndVoiceStop(int voice);
int SndCreateVoices(int n, int* ids);
int SndDeleteVoices(int n, const int* ids);
int SndSetListenerPos(float x, float y, float z);
int SndSetListenerOrient(float atX, float atY, float atZ, float upX, float upY, float upZ);
int SndSetListenerVel(float x, float y, float z);

// ---- Samples and WAV files (engine calls) ----------------------------------------

int SndCreateSamples(int n, int* ids);
int SndDeleteSamples(int n, const int* ids);
int SndLoadWav(const char* path, int sample, int flags);
int SndLoadWavData(const char* path, int* wavId);
int SndFreeWavData(int wavId);
int SndSampleFromWavData(int wavId, int sample, int flags);
int SndSampleSetData(int sample, int channels, int bits, const void* pcm, int size, int rate, int flags);
