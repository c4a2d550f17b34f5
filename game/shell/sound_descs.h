// The records of a bike's sounds that outlive an instance: one recording of a
// layered sample set (held by value in the sound blocks of a visual instance
// and in the bike catalogue's preloaded descriptions) and the preloaded
// descriptions themselves, kept here so the catalogue can hold them.
#pragma once

enum {
    SND_SET_MAX_POINTS = 8,   // curve points of one recording
    BSND_ENGINE_SAMPLES = 20, // per layer of an engine-like block
    BSND_WIND_SAMPLES = 3,    // per wind layer
    BSND_TYRE_SAMPLES = 3,    // per tyre roll or slide set
    BSND_BRAKE_SAMPLES = 2,
    BSND_SURFACES = 8, // asphalt, kerb, grass, sand; each dry then wet
};

// One recording of a layered set: a volume curve over the control value and
// a pitch sliding across the curve's range.
struct SoundSample {
    int sound;                             // sample slot; in a preloaded description the kept WAV data
    int pointCount;                        // 0..8 as held; fewer than 2 leaves the recording silent
    float pointValue[SND_SET_MAX_POINTS];  // ascending control values
    float pointVolume[SND_SET_MAX_POINTS]; // volume at each point
    float minPitch;                        // at the first point
    float maxPitch;                        // at the last point
};

// One engine-like block (engine, onboard engine, transmission) read once.
struct BikeSoundDesc {
    float refDistance;
    float rolloff;
    float pos[3]; // chassis coordinates
    float maxRpm;
    int layer0Count;
    SoundSample layer0[BSND_ENGINE_SAMPLES];
    int layer1Count;
    SoundSample layer1[BSND_ENGINE_SAMPLES];
    float blendExp;
    int limiterWav;
    float limiterVolume;
    int pitLimiterWav;
    float pitLimiterVolume;
    float pitLimiterRefRpm;
    int launchWav;
    float launchVolume;
    float launchRefRpm;
};

// One tyre roll or slide set read once.
struct TyreSoundSetDesc {
    int sampleCount;
    SoundSample samples[BSND_TYRE_SAMPLES];
    float speedFactor;
    float refSpeed;
    float pitchFactor;
    float refDistance;
    float rolloff;
    float longSlipFactor;
    float latSlipFactor; // 0 for a roll set
};
