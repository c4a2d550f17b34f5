// The telemetry of the headless pilot's ride at the moments the pose tests
// read, and the file it is written to.
#pragma once

#include "engine/bike/bike_telemetry.h"

#include <cmath>
#include <string>

// Telemetry records of the pilot's ride at moments the pose's thresholds
// care about, each the first tick that reaches it or the tick where a value
// peaks. The file holds, per moment, its name in 32 bytes (zero-padded)
// and the 1888-byte record as this little-endian machine lays it out.
struct RideMoments {
    enum {
        kSettingOff,
        kFront10,
        kFootLifting,
        kForeAft1,
        kBrakingBegins,
        kHardestBraking,
        kDeepestLean,
        kGrass,
        kLapEnd,
        kCount
    };
    BikeTelemetry at[kCount];
    bool taken[kCount] = {};
    float peak[kCount] = {};

    void First(int k, bool reached, const BikeTelemetry& t)
    {
        if (reached && !taken[k])
            at[k] = t, taken[k] = true;
    }
    void Most(int k, float value, const BikeTelemetry& t)
    {
        if (value > peak[k])
            at[k] = t, taken[k] = true, peak[k] = value;
    }
    void Take(const BikeTelemetry& t)
    {
        First(kSettingOff, true, t);
        First(kFront10, std::fabs(t.wheels[0].spin) >= 10.0f, t);
        First(kFootLifting, t.stopRatio >= 0.75f && t.stopRatio < 1.0f, t);
        First(kForeAft1, t.riderPitch >= 1.0f, t);
        First(kBrakingBegins, t.frontBrakeInput > 0.1f, t);
        Most(kHardestBraking, t.frontBrakeInput, t);
        Most(kDeepestLean, std::fabs(t.contactLineLean), t);
        Most(kGrass, std::fmax(t.wheels[0].tyrePickups[1], t.wheels[1].tyrePickups[1]), t);
        at[kLapEnd] = t, taken[kLapEnd] = true;
    }
    // 0, or 1 when a moment never came or the file cannot be written.
    int Write(const std::string& path) const;
};
