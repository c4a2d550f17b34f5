// The reverb environments, not built yet, by the name their subsystem gives
// them. Until they are built this lands on the least body beside this header
// (no reverb); their own source replaces both.
#pragma once

// Reverb environment chosen from the listener's world position.
int SndUpdateEnvironment(const float* listenerPosition);
