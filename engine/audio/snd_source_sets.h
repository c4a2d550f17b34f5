// Ambient source sets: looping positioned voices at fixed points read from
// a track's source file, each distinct sound loaded once per set, started
// and stopped together.
#pragma once

constexpr int kSndSourceSetMaxSources = 4096;

// 1 when the file cannot be opened, is refused or no set can be made (id 0);
// else 0 and the set's id. sharedFolder (may be null) serves '*' names.
int SndLoadSourceSet(int* id, const char* path, const char* sharedFolder);
int SndFreeSourceSet(int id);
int SndSourceSetPlay(int id);
int SndSourceSetStop(int id);

// For tests: the set's sample count and capacity and its voice ids.
int SndSourceSetInfo(int id, int* sampleCount, int* sampleCapacity, int* sourceCount, const int** voices);
