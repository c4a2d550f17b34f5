// Sound and video playback until they are built: silent, nothing loaded.
#include "engine/audio/audio_seams.h"

int SndLoad()
{
    return 0;
}

void SndUnload() {}

void SndOpenDevice(int, int, int, int, int) {}

void SndCloseDevice() {}

void SndReleaseAll() {}

void SndRecreateAll() {}

void SndUpdate(int) {}

void VidInit() {}

void VidShutdown() {}

void VidUpdateAll(int) {}
