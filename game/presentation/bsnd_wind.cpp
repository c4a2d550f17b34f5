// The rider's wind: two listener-relative layers over the bike's speed, the
// first rising with it, damped while the rider crouches behind the screen.
#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/presentation/bike_sound.h"
#include "game/presentation/bsnd_cfg.h"
#include "game/presentation/bsnd_samples.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = 260;
constexpr char kSoundFolder[] = "effects\\sounds";
constexpr float kFullSpeed = 72;  // m/s at control value 1
constexpr float kPitchSpeed = 45; // m/s at pitch 1

} // namespace

// Both counts are zeroed first, so without a set file the two layers stay empty and playing,
// mixing or freeing them does nothing.
int BsndLoadWind(int cfg, WindSound* wind, const char* prefix)
{
    wind->layer0Count = wind->layer1Count = 0;
    char scl[kPathSize], path[kPathSize];
    if (BsndReadText(cfg, scl, sizeof(scl), "%s/scl", prefix) == 0) {
        StrPrintfC(path, sizeof(path), "%s\\%s", kSoundFolder, scl);
        BsndLoadSampleSet(path, 0, &wind->layer0Count, wind->layer0, BSND_WIND_SAMPLES, kSoundFolder, 1);
        BsndLoadSampleSet(path, 1, &wind->layer1Count, wind->layer1, BSND_WIND_SAMPLES, kSoundFolder, 1);
        BsndStartSources(wind->layer0Count, wind->layer0, wind->layer0Voices, 0, 0, 1);
        BsndStartSources(wind->layer1Count, wind->layer1, wind->layer1Voices, 0, 0, 1);
    }
    // The key is worded as a negative, so its value is turned round here: 0 means that the screen
    // is there and crouching can damp the wind.
    wind->windshield = BsndReadInt(cfg, "%s/no_windshield", prefix) == 0 ? 1 : 0;
    return 0;
}

int BsndUpdateWind(WindSound* wind, const BikeTelemetry* tel, float volume)
{
    const float u = TelSpeed(tel);
    // The control value stops at 1: 36 m/s gives 0.5, while 72 and 90 both give 1. The pitch below
    // has no such limit and keeps rising.
    const float b = u / kFullSpeed < 1 ? u / kFullSpeed : 1;
    // A third of an octave per 45 m/s away from the pitch speed: about 0.79 at standstill, 1 at 45
    // and 1.26 at 90.
    const float pitch = std::pow(2.0f, (u - kPitchSpeed) / kPitchSpeed * 0.3333f);
    float damping = 1;
    const float foreAft = TelRiderForeAft(tel);
    if (wind->windshield == 1 && foreAft > 1) {
        // Fully crouched (fore-aft 2, centred) leaves a quarter of the wind;
        // moving out of the screen's shadow brings the rest back.
        const float lat = TelRiderLateral(tel);
        // The distance from the full crouch. Centred at fore-aft 1.5, k is 0.5, its sine term 0.71
        // and the damping 0.78; from k = 1 on, the wind is back at full strength.
        const float k = std::sqrt(lat * lat + (2 - foreAft) * (2 - foreAft));
        damping = 0.25f + 0.75f * static_cast<float>(std::sin((k < 1 ? k : 1) * MTH_HALF_PI));
    }
    // The first layer is scaled by a quarter sine on top of its own curves, so it is silent at
    // standstill. The second keeps pitch factor 1 and depends on speed through its curves alone.
    // Null position and velocity leave the voices where they are, as both layers are
    // listener-relative.
    BsndMixSampleSet(wind->layer0Count, wind->layer0, wind->layer0Voices, b, nullptr, nullptr,
                     static_cast<float>(std::sin(b * MTH_HALF_PI)) * volume * damping, pitch);
    BsndMixSampleSet(wind->layer1Count, wind->layer1, wind->layer1Voices, b, nullptr, nullptr, volume * damping, 1);
    return 0;
}

int BsndPlayWind(WindSound* wind)
{
    BsndPlaySources(wind->layer0Count, wind->layer0Voices);
    BsndPlaySources(wind->layer1Count, wind->layer1Voices);
    return 0;
}

int BsndStopWind(WindSound* wind)
{
    BsndStopSources(wind->layer0Count, wind->layer0Voices);
    BsndStopSources(wind->layer1Count, wind->layer1Voices);
    return 0;
}

// Each layer's voices are deleted before its slots, and the counts are cleared last because all
// four calls read them.
int BsndFreeWind(WindSound* wind)
{
    BsndFreeSources(wind->layer0Count, wind->layer0Voices);
    BsndFreeSampleSet(wind->layer0Count, wind->layer0);
    BsndFreeSources(wind->layer1Count, wind->layer1Voices);
    BsndFreeSampleSet(wind->layer1Count, wind->layer1);
    std::memset(wind, 0, sizeof(*wind));
    return 0;
}
