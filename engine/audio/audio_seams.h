// Sound and video playback as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

int SndLoad();
void SndUnload();
void SndOpenDevice(int device, int rate, int bits, int sources, int effects);
void SndCloseDevice();
void SndReleaseAll();
void SndRecreateAll();
void SndUpdate(int elapsedMs);
void VidInit();
void VidShutdown();
void VidUpdateAll(int elapsedMs);
