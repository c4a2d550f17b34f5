// The Ogg stream player: Vorbis audio decoded into the streamed voice, and a
// Theora video stream decoded in step with the play clock (its pictures are
// not shown). Handles are player ids, 0 never names a player.
#pragma once

#include <cstdint>

// Status 0 = done, 1 = failed.
int VidOpen(int* handle, const char* path, int options);
int VidPlay(int handle);
int VidStop(int handle);
int VidSetVolume(int handle, float volume);
// 1 while playing (paused audio counts), 0 otherwise or for no such handle.
int VidIsPlaying(int handle);
int VidClose(int handle);

void VidInit();
void VidUpdateAll(int elapsedMs);
void VidShutdown();

// The audio callback given to the streamed voice: up to bytes of 16-bit PCM
// of the player `handle`; 0 at the end, -1 for no such player.
int VidAudioCallback(void* buffer, int bytes, int handle);
// One decoded sample as 16-bit PCM: floor(x * 32767 + 0.5), clamped.
int16_t VidSampleToPcm(float x);
