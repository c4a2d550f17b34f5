// The parts of sound and video playback not built yet, by the names their
// subsystem gives them: the streamed voice, the reverb environments and the
// Ogg stream player. Until they are built these land on the least bodies
// beside this header (no stream, no reverb, no video); their own sources
// replace both.
#pragma once

// Streamed voice: reset at load, its reserved source given up before a device
// close and taken again after the re-open, refilled every frame.
void SndStreamInit();
int SndStreamStopSource();
int SndStreamStartSource();
int SndStreamUpdate();

// Reverb environment chosen from the listener's world position.
int SndUpdateEnvironment(const float* listenerPosition);

void VidInit();
void VidShutdown();
void VidUpdateAll(int elapsedMs);
