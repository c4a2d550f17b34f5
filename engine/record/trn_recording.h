// Trainer recordings: one timed lap of one bike as a time-ordered list of
// quantised states, read back at any time by blending the two nearest
// samples, and saved to and loaded from "GHS" files (ghost bikes).
#pragma once

constexpr int TRN_MAX_RECORDINGS = 10;
constexpr int TRN_MAX_STATE = 2000; // bytes of a recorded state, unpacked

int TrnCreate(int* outHandle, int capacity, const int* words, const float* params, int fieldCount);
int TrnFree(int handle);
int TrnReset(int handle);
// Appends a sample; its time must be above the last one's.
int TrnAddSample(int handle, const void* state, float time);
// The state at time: blended between neighbours, held at both ends.
int TrnGetSample(int handle, void* state, float time);
int TrnSave(int handle, const char* path, const char* tag, int dataVersion, const void* header, int headerLength);
int TrnLoad(int handle, const char* path, const char* tag, int dataVersion, void* header, int headerLength);
int TrnReadHeader(const char* path, const char* tag, int dataVersion, void* header, int headerLength);
