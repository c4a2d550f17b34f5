// The visual and audible instance of one bike and its rider: model sets,
// shadows, the render texture and the bike's sounds. Instances live inside
// their owners' records (rider slots, trainer slots, ghosts, the showroom)
// and are zero-filled by every create.
#pragma once

#include "engine/core/maths.h"
#include "game/presentation/bgfx_cockpit.h"
#include "game/presentation/bgfx_parts.h"
#include "game/presentation/bike_sound.h"

enum BgfxCreateFlags {
    BGFX_NO_SOUNDS = 1,
    BGFX_NO_SHADOWS = 2,
    BGFX_NO_COCKPIT = 4, // also no onboard engine sound
    BGFX_NO_RIDER = 8,
    BGFX_TEMPORARY = 16,
};

// One set of model parts; the cockpit instruments join it with their own
// loader.
struct BgfxModelSet {
    BgfxParts parts;
};

// What the windshield's rain drops ride on ("windshield/scene"); another
// value draws none.
enum WindshieldKind {
    WINDSHIELD_ON_CHASSIS = 0,
    WINDSHIELD_ON_STEERING = 1,
};

struct BikeGfx {
    BgfxModelSet external;
    int cockpitLoaded;
    int cockpitActive;
    BgfxModelSet cockpit;
    BgfxInstruments cockpitInstruments; // of the cockpit set's parts
    int windshieldKind;                 // WindshieldKind
    int windshieldRain;
    int shadowMain;
    int shadowSingle;
    int shadowRider;
    int soundsLoaded;
    int soundsPlaying;
    float volumeScale;      // every voice of the instance
    float brakeVolumeScale; // the brake sets on top
    BikeSound engineSound;  // heard from outside
    int hasOnboardEngine;
    BikeSound onboardEngineSound;
    BikeSound transmissionSound;
    float torqueMin; // transmission torque heard as no load
    float torqueMax; // ... and as full load
    int gearboxVoice;
    int gearboxSample;
    int gearboxOutVoice;
    int gearboxOutSample;
    Vec3 gearboxPos; // chassis coordinates
    int brakeSampleCount;
    SoundSample brakeSet[BSND_BRAKE_SAMPLES];
    int brakeSources[2][BSND_BRAKE_SAMPLES]; // front, rear
    float brakeMaxRps;
    TyreSounds tyre[BSND_SURFACES];
    int kneeSample;
    int kneeVoice[2]; // left, right
    int kneeContact[2];
    Vec3 kneeContactPos[2];
    int renderTexture;
    int hidden;
    int debugModels[8];
};

// Loads the bike's sounds from "<folder>\sfx.cfg", the shared sets and the
// knee sliders; BGFX_NO_COCKPIT skips the onboard engine. Sets soundsLoaded.
int BsndLoadBikeSfx(BikeGfx* gfx, const char* folder, int flags);
