// Tyre roll and slide sounds: per surface two small sets heard from both
// wheels, the roll set following the wheel's surface speed and slip, the
// slide set the contact's sliding speed and the combined slip.
#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/presentation/bike_sound.h"
#include "game/presentation/bsnd_cfg.h"
#include "game/presentation/bsnd_samples.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

// Each surface has its dry block at an even index and its wet one right after it, so kerb, the
// second surface, sits at 2 and 3. Code that indexes this table depends on that order.
const char* const kBsndSurfaceBlocks[BSND_SURFACES] = {
    "tire_asphalt/dry", "tire_asphalt/wet", "tire_kerb/dry", "tire_kerb/wet",
    "tire_grass/dry",   "tire_grass/wet",   "tire_sand/dry", "tire_sand/wet",
};

namespace {

constexpr int kPathSize = 260;
constexpr char kSoundFolder[] = "effects\\sounds";

// The keys of a roll or slide sub-block besides its set.
struct TyreKeys {
    // The reference distance and rolloff are needed only when voices are started, so a loaded set
    // does not store them, while a preloaded description has to carry them until its voices exist.
    float speedFactor, refSpeed, pitchFactor, refDistance, rolloff, longSlipFactor, latSlipFactor;
};

void ReadKeys(int cfg, const char* prefix, int roll, TyreKeys* k)
{
    k->speedFactor = BsndReadFloat(cfg, 0, "%s/speed_factor", prefix);
    k->refSpeed = BsndReadFloat(cfg, 0, "%s/ref_speed", prefix);
    k->pitchFactor = BsndReadFloat(cfg, 0, "%s/pitch_factor", prefix);
    k->refDistance = BsndReadFloat(cfg, 0, "%s/min_distance", prefix);
    k->rolloff = BsndReadFloat(cfg, 1, "%s/rolloff_factor", prefix);
    k->longSlipFactor = BsndReadFloat(cfg, 0, "%s/longslip_factor", prefix);
    // The roll set follows longitudinal slip alone, so its lateral factor is forced to 0 without
    // looking at the file.
    k->latSlipFactor = roll ? 0 : BsndReadFloat(cfg, 0, "%s/latslip_factor", prefix);
}

// 0 and the set file's path when the sub-block names one.
int SetPath(int cfg, const char* prefix, char* path)
{
    char scl[kPathSize];
    // On failure path is left unwritten, so callers use it only after a 0.
    if (BsndReadText(cfg, scl, sizeof(scl), "%s/scl", prefix) != 0)
        return 1;
    // The bare pointer carries no size: the caller's buffer must hold kPathSize characters.
    StrPrintfC(path, kPathSize, "%s\\%s", kSoundFolder, scl);
    return 0;
}

// Each wheel gets its own row of voices bound to the same sample slots, so the two wheels share
// the recordings but differ in gain, pitch and position.
void StartRows(TyreSoundSet* set, float refDistance, float rolloff)
{
    for (int w = 0; w < 2; w++)
        BsndStartSources(set->sampleCount, set->samples, set->voices[w], refDistance, rolloff, 0);
}

// The gain of a speed: 0 standing, rising toward 1 as the speed grows.
float SpeedGain(float speed, float factor)
{
    // With a factor of 0.1, speed 10 gives atan(1) over a quarter turn, 0.5, and speed 30 gives
    // about 0.8.
    return static_cast<float>(std::atan(speed * factor) / MTH_HALF_PI);
}

// Octaves of pitch per reference speed away from it; no reference, pitch 1.
float SpeedPitch(float speed, float refSpeed, float pitchFactor)
{
    if (!(refSpeed != 0))
        return 1;
    // With a reference of 20 and a pitch factor of 1, speed 20 gives pitch 1, speed 30 gives
    // 2^0.5, about 1.41, and speed 40 gives 2.
    return std::pow(2.0f, pitchFactor * (speed - refSpeed) / refSpeed);
}

float Length(const float* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

// A sub-block without a set file still has its keys read, but its count stays 0, so starting,
// mixing and freeing it later do nothing.
int BsndLoadTyreSet(int cfg, TyreSoundSet* set, const char* prefix, int roll)
{
    char path[kPathSize];
    set->sampleCount = 0;
    if (SetPath(cfg, prefix, path) == 0)
        BsndLoadSampleSet(path, 0, &set->sampleCount, set->samples, BSND_TYRE_SAMPLES, kSoundFolder, 0);
    TyreKeys k;
    ReadKeys(cfg, prefix, roll, &k);
    set->speedFactor = k.speedFactor;
    set->refSpeed = k.refSpeed;
    set->pitchFactor = k.pitchFactor;
    set->longSlipFactor = k.longSlipFactor;
    set->latSlipFactor = k.latSlipFactor;
    set->roll = roll;
    // This has to follow the loading, because each voice is bound to a slot that the loader put in
    // samples.
    StartRows(set, k.refDistance, k.rolloff);
    return 0;
}

// The block name is extended by the sub-block: "tire_kerb/wet" becomes "tire_kerb/wet/roll" and
// "tire_kerb/wet/slide".
int BsndLoadTyreSounds(int cfg, TyreSounds* tyre, const char* block)
{
    char prefix[kPathSize];
    StrPrintfC(prefix, sizeof(prefix), "%s/%s", block, "roll");
    BsndLoadTyreSet(cfg, &tyre->roll, prefix, 1);
    StrPrintfC(prefix, sizeof(prefix), "%s/%s", block, "slide");
    BsndLoadTyreSet(cfg, &tyre->slide, prefix, 0);
    return 0;
}

// Does the file work of BsndLoadTyreSet without making slots or voices. The result is a
// description from which BsndCreateTyreSet builds a set without opening any file itself.
int BsndPreloadTyreSet(int cfg, TyreSoundSetDesc* desc, const char* prefix, int roll)
{
    char path[kPathSize];
    desc->sampleCount = 0;
    if (SetPath(cfg, prefix, path) == 0)
        BsndPreloadSampleSet(path, 0, &desc->sampleCount, desc->samples, BSND_TYRE_SAMPLES, kSoundFolder);
    TyreKeys k;
    ReadKeys(cfg, prefix, roll, &k);
    desc->speedFactor = k.speedFactor;
    desc->refSpeed = k.refSpeed;
    desc->pitchFactor = k.pitchFactor;
    desc->refDistance = k.refDistance;
    desc->rolloff = k.rolloff;
    desc->longSlipFactor = k.longSlipFactor;
    desc->latSlipFactor = k.latSlipFactor;
    return 0;
}

// Entry 0 is the roll set and entry 1 the slide set; BsndCreateTyreSounds relies on the same
// order.
int BsndPreloadTyreSounds(int cfg, TyreSoundSetDesc desc[2], const char* block)
{
    char prefix[kPathSize];
    StrPrintfC(prefix, sizeof(prefix), "%s/%s", block, "roll");
    BsndPreloadTyreSet(cfg, &desc[0], prefix, 1);
    StrPrintfC(prefix, sizeof(prefix), "%s/%s", block, "slide");
    BsndPreloadTyreSet(cfg, &desc[1], prefix, 0);
    return 0;
}

// The description is only read, so several sets can be built from it, each with its own slots and
// voices.
int BsndCreateTyreSet(const TyreSoundSetDesc* desc, TyreSoundSet* set, int roll)
{
    BsndCloneSampleSet(desc->sampleCount, desc->samples, &set->sampleCount, set->samples, BSND_TYRE_SAMPLES, 0);
    set->speedFactor = desc->speedFactor;
    set->refSpeed = desc->refSpeed;
    set->pitchFactor = desc->pitchFactor;
    set->longSlipFactor = desc->longSlipFactor;
    set->latSlipFactor = roll ? 0 : desc->latSlipFactor;
    set->roll = roll;
    StartRows(set, desc->refDistance, desc->rolloff);
    return 0;
}

int BsndCreateTyreSounds(const TyreSoundSetDesc desc[2], TyreSounds* tyre)
{
    BsndCreateTyreSet(&desc[0], &tyre->roll, 1);
    BsndCreateTyreSet(&desc[1], &tyre->slide, 0);
    return 0;
}

// Each wheel is handled by itself: an inactive one has its voices stopped on every call, an active
// one is mixed and played. The active flags are only read here, so the caller must have set them
// for this frame.
int BsndUpdateTyreSet(TyreSoundSet* set, const BikeTelemetry* tel, const int active[2])
{
    for (int w = 0; w < 2; w++) {
        if (!active[w]) {
            BsndStopSources(set->sampleCount, set->voices[w]);
            continue;
        }
        const BikeTelemetryWheel* wheel = &tel->wheels[w];
        // A spin of 100 on a radius of 0.3 gives 30; the sign is dropped so that a wheel turning
        // backwards sounds the same.
        const float surface = std::fabs(TelWheelSpin(wheel) * TelLoadedRadius(wheel));
        // A slip factor of 0 drops its term rather than dividing by it.
        const float a = set->longSlipFactor != 0 ? TelLongSlip(wheel) * TelLoad(wheel) / set->longSlipFactor : 0;
        // The control value for the roll set is the load-weighted slip alone: a slip of 0.1 under
        // a load of 1500 with a factor of 300 gives 0.5.
        float speed = surface, x = std::fabs(a);
        if (!set->roll) {
            // A locked wheel still slides at the contact's speed.
            const float sliding = Length(TelContactVelocity(wheel));
            speed = sliding > surface ? sliding : surface;
            const float b = set->latSlipFactor != 0 ? TelLatSlip(wheel) * TelLoad(wheel) / set->latSlipFactor : 0;
            // Both slip directions combine as the sides of a right triangle: 0.3 and 0.4 give 0.5.
            x = std::sqrt(a * a + b * b);
        }
        const float gain = SpeedGain(speed, set->speedFactor);
        const float pitch = SpeedPitch(speed, set->refSpeed, set->pitchFactor);
        BsndMixSampleSet(set->sampleCount, set->samples, set->voices[w], x, TelContactPoint(wheel),
                         TelContactVelocity(wheel), gain, pitch);
        // Playing comes after the mix, so a voice that was stopped starts again with this frame's
        // gain, pitch and position and not with those it had when it was stopped.
        BsndPlaySources(set->sampleCount, set->voices[w]);
    }
    return 0;
}

// Both sets share one pair of active flags, so roll and slide start and stop together on a wheel.
int BsndUpdateTyreSounds(TyreSounds* tyre, const BikeTelemetry* tel)
{
    BsndUpdateTyreSet(&tyre->roll, tel, tyre->active);
    BsndUpdateTyreSet(&tyre->slide, tel, tyre->active);
    return 0;
}

int BsndStopTyreSet(TyreSoundSet* set)
{
    for (int w = 0; w < 2; w++)
        BsndStopSources(set->sampleCount, set->voices[w]);
    return 0;
}

int BsndStopTyreSounds(TyreSounds* tyre)
{
    BsndStopTyreSet(&tyre->roll);
    BsndStopTyreSet(&tyre->slide);
    return 0;
}

// Voices go before the slots they are bound to, and the structure is cleared last because both
// steps need its count. After that the count is 0, so a second call finds nothing to delete.
int BsndFreeTyreSet(TyreSoundSet* set)
{
    for (int w = 0; w < 2; w++)
        BsndFreeSources(set->sampleCount, set->voices[w]);
    BsndFreeSampleSet(set->sampleCount, set->samples);
    std::memset(set, 0, sizeof(*set));
    return 0;
}

int BsndFreeTyreSounds(TyreSounds* tyre)
{
    BsndFreeTyreSet(&tyre->roll);
    BsndFreeTyreSet(&tyre->slide);
    return 0;
}
