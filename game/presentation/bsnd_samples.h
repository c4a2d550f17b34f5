// Layered sample sets: a few looping recordings of one sound taken at
// different working points, cross-faded each frame by one control value.
// Sets are read from slash-key sample-set files ("layer%d/...") and reach
// the engine's sample slots and voices through EngineCall.
#pragma once

#include "game/shell/sound_descs.h"

// Every operation returns 0, the loaders 1 when the set file does not open.
// A set holds at most `capacity` recordings (the owner's array); a file
// naming more is cut to that, and each recording to 8 points.

// Reads layer `layer` of the set file into samples, one sample slot per
// recording loaded from "<folder>\<wav>"; listenerRelative for the wind.
int BsndLoadSampleSet(const char* path, int layer, int* count, SoundSample* samples, int capacity, const char* folder,
                      int listenerRelative);
// The same reading, each WAV decoded once into engine-kept data whose id
// goes into the sound field; no sample slot is made.
int BsndPreloadSampleSet(const char* path, int layer, int* count, SoundSample* samples, int capacity,
                         const char* folder);
// New sample slots filled from a preloaded description's kept data.
int BsndCloneSampleSet(int srcCount, const SoundSample* src, int* count, SoundSample* samples, int capacity,
                       int listenerRelative);
// One silent looping voice per recording, bound to its slot; positional
// voices get the reference distance and rolloff.
int BsndStartSources(int count, const SoundSample* samples, int* voices, float refDistance, float rolloff,
                     int listenerRelative);
// The frame's mix at control value x: each voice's gain and pitch from its
// curve, times gain and pitch; position and velocity when given (3 floats).
int BsndMixSampleSet(int count, const SoundSample* samples, const int* voices, float x, const float* pos,
                     const float* vel, float gain, float pitch);
// Plays or stops count voices (a playing voice stays playing).
int BsndPlaySources(int count, const int* voices);
int BsndStopSources(int count, const int* voices);
int BsndFreeSources(int count, int* voices);
int BsndFreeSampleSet(int count, SoundSample* samples);

// Recording i's volume and pitch at x, before the mix's factors.
void BsndSampleLevel(int count, const SoundSample* samples, int i, float x, float* volume, float* pitch);
