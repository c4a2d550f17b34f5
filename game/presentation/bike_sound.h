// A bike's continuous sounds: the engine (outside and onboard), the
// transmission whine, brakes, gearbox clicks, knee sliders, tyre roll and
// slide on eight surfaces, and the rider's wind. Each is built from layered
// sample sets; loaded from the bike's sfx.cfg and the shared sets under
// "effects\sounds", or cloned from a preloaded description.
#pragma once

#include "game/shell/sound_descs.h"
#include "interface/bike_records.h"

// A recording beside an engine block that sounds instead of it: the rev
// limiter, the pit limiter, launch control.
struct BikeSoundExtra {
    float volume; // default 1
    float refRpm; // engine speed at the recording's own pitch; 0: pitch 1
    int voice;    // 0: not loaded, never heard
    int sample;
};

// One engine-like block: engine, onboard engine or transmission.
struct BikeSound {
    float pos[3];    // chassis coordinates
    float maxRpm;    // engine speed of control value 1; 0 holds the value at 0
    int layer0Count; // under load
    SoundSample layer0[BSND_ENGINE_SAMPLES];
    int layer0Voices[BSND_ENGINE_SAMPLES];
    int layer1Count; // off load
    SoundSample layer1[BSND_ENGINE_SAMPLES];
    int layer1Voices[BSND_ENGINE_SAMPLES];
    float blendExp; // default 1
    BikeSoundExtra limiter;
    BikeSoundExtra pitLimiter;
    BikeSoundExtra launch;
};

// The roll or the slide sound of one surface, for both wheels.
struct TyreSoundSet {
    int roll; // 1 roll set, 0 slide set
    int sampleCount;
    SoundSample samples[BSND_TYRE_SAMPLES];
    int voices[2][BSND_TYRE_SAMPLES]; // front row, rear row
    float speedFactor;
    float refSpeed;
    float pitchFactor;
    float longSlipFactor;
    float latSlipFactor; // slide set only
};

struct TyreSounds {
    int active[2]; // this wheel is on this surface this frame
    TyreSoundSet roll;
    TyreSoundSet slide;
};

// The rider's wind, listener-relative.
struct WindSound {
    int layer0Count;
    SoundSample layer0[BSND_WIND_SAMPLES];
    int layer0Voices[BSND_WIND_SAMPLES];
    int layer1Count;
    SoundSample layer1[BSND_WIND_SAMPLES];
    int layer1Voices[BSND_WIND_SAMPLES];
    int windshield; // 1: the rider's crouch damps the wind
};

// The tyre-set file's surface blocks in the order of a bike's tyre sounds.
extern const char* const kBsndSurfaceBlocks[BSND_SURFACES];

// ---- Engine-like blocks ----
// All return 0 unless said otherwise.

// Loads block `name` of an open sfx.cfg; recordings in folder. 1 when the
// block has no "scl" (position and max rpm are still read).
int BsndLoadEngineBlock(int cfg, BikeSound* sound, const char* name, const char* folder, int withLimiter,
                        int withPitLimiter, int withLaunch);
// The same keys into a description, WAVs kept by the engine; 1 without "scl".
int BsndPreloadEngineBlock(int cfg, BikeSoundDesc* desc, const char* name, const char* folder, int withLimiter,
                           int withPitLimiter, int withLaunch);
// An instance from a description, reading no file.
int BsndCreateBikeSound(const BikeSoundDesc* desc, BikeSound* sound, int withLimiter, int withPitLimiter,
                        int withLaunch);
// The frame's mix at engine speed rpm and load 0..1, ducked by the three
// extras' levels 0..1; volume scales every voice.
int BsndUpdateBikeSound(BikeSound* sound, const BikeTelemetry* tel, float rpm, float load, float limiterLevel,
                        float pitLimiterLevel, float launchLevel, float volume);
// The transmission's load from its torque: 0 at or below torqueMin, 1 at or
// above torqueMax, linear between.
float BsndTransmissionBlend(float torque, float torqueMin, float torqueMax);
int BsndPlayBikeSound(BikeSound* sound);
int BsndStopBikeSound(BikeSound* sound);
// Deletes every voice and sample and zero-fills the record.
int BsndFreeBikeSound(BikeSound* sound);

// ---- Tyres ----

// Sub-blocks "roll" and "slide" of a surface block of an open tyre-set file.
int BsndLoadTyreSounds(int cfg, TyreSounds* tyre, const char* block);
int BsndLoadTyreSet(int cfg, TyreSoundSet* set, const char* prefix, int roll);
int BsndPreloadTyreSounds(int cfg, TyreSoundSetDesc desc[2], const char* block);
int BsndPreloadTyreSet(int cfg, TyreSoundSetDesc* desc, const char* prefix, int roll);
int BsndCreateTyreSounds(const TyreSoundSetDesc desc[2], TyreSounds* tyre);
int BsndCreateTyreSet(const TyreSoundSetDesc* desc, TyreSoundSet* set, int roll);
// Per wheel: stopped unless active, else mixed from its speed and slips.
int BsndUpdateTyreSounds(TyreSounds* tyre, const BikeTelemetry* tel);
int BsndUpdateTyreSet(TyreSoundSet* set, const BikeTelemetry* tel, const int active[2]);
int BsndStopTyreSounds(TyreSounds* tyre);
int BsndStopTyreSet(TyreSoundSet* set);
int BsndFreeTyreSounds(TyreSounds* tyre);
int BsndFreeTyreSet(TyreSoundSet* set);

// ---- Wind ----

// "<prefix>/scl" (both layers, from "effects\sounds") and
// "<prefix>/no_windshield" of an open view file.
int BsndLoadWind(int cfg, WindSound* wind, const char* prefix);
// The frame's mix from the bike's speed and the rider's crouch.
int BsndUpdateWind(WindSound* wind, const BikeTelemetry* tel, float volume);
int BsndPlayWind(WindSound* wind);
int BsndStopWind(WindSound* wind);
int BsndFreeWind(WindSound* wind);
