// Streamed voice, reverb environments and video until they are built: no
// stream holds a source, no reverb, nothing playing.
#include "engine/audio/audio_seams.h"

void SndStreamInit() {}

int SndStreamStopSource()
{
    return 1;
}

int SndStreamStartSource()
{
    return 1;
}

int SndStreamUpdate()
{
    return 0;
}

int SndUpdateEnvironment(const float*)
{
    return 0;
}

void VidInit() {}

void VidShutdown() {}

void VidUpdateAll(int) {}
