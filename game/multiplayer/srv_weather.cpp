// Weather draws. The products and the density are formed in double and
// stored as float, the pressure sum in float, so every server draws the same
// values from the same random numbers.
#include "game/multiplayer/srv_weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/multiplayer/srv_clients.h"
#include "game/race/race_event.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_random.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

namespace {

// The running event's weather. The table has meaning only once loaded is 1, which
// SrvBuildEventWeather sets; both getters give null until then.
struct {
    EventWeather table;
    int loaded;
} sWeather;

// The track's weather description; a missing file or key keeps the default.
struct TrackWeather {
    float altitude = 0.0f;
    // With the defaults a track gets clear sky, 20 degrees and no wind, as both probabilities and
    // all ranges are 0.
    float airTempBase = 20.0f;
    float airTempRange = 0.0f;
    float cloudyProb = 0.0f;
    float rainyProb = 0.0f;
    float windSpeedBase = 0.0f;
    float windSpeedRange = 0.0f;
    // Spreads the wind speed of the following sessions and the warm-up; the first session uses
    // windSpeedRange.
    float windTempRange = 0.0f;
    float windDirection = 0.0f;
};

// Reads the track's file anew on each call. An index outside the catalogue gives the defaults.
TrackWeather ReadTrack(int trackIndex)
{
    TrackWeather w;
    if (trackIndex < 0 || trackIndex >= gTracks.count)
        return w;
    const TrackInfo& t = gTracks.items[trackIndex];
    char path[CAT_PATH_SIZE * 2 + CAT_NAME_SIZE * 3];
    // The root and the group are joined without a separator of their own, so each must already end
    // in one if it is not empty.
    std::snprintf(path, sizeof path, "%stracks\\%s%s\\%s.ini", t.root, t.group, t.id, t.id);
    // Goes through a local value so that a failed read leaves the default in place.
    auto read = [&](const char* section, const char* key, float* value) {
        float v = 0.0f;
        if (EngIniReadFloat(path, section, key, &v) == 0)
            *value = v;
    };
    read("track", "altitude", &w.altitude);
    read("weather", "air_temp_base", &w.airTempBase);
    read("weather", "air_temp_range", &w.airTempRange);
    read("weather", "cloudy_prob", &w.cloudyProb);
    read("weather", "rainy_prob", &w.rainyProb);
    read("weather", "wind_speed_base", &w.windSpeedBase);
    read("weather", "wind_speed_range", &w.windSpeedRange);
    read("weather", "wind_temp_range", &w.windTempRange);
    read("weather", "wind_direction", &w.windDirection);
    if (w.altitude < 0.0f)
        w.altitude = 0.0f;
    return w;
}

// Track temperature, pressure and air density from condition and air
// temperature.
void Derive(SessionWeather* s, float altitude)
{
    // Draws exactly two random numbers, first for the ground and then for the pressure. Adding a
    // draw or swapping them would change all the weather that follows from the same random
    // sequence.
    const double t = s->airTemperature;
    const bool clear = s->condition == 0;
    const double r1 = GamRandomFloatSigned();
    // With a draw of 0 and air at 20 degrees, a clear sky gives a ground of 20 * 1.5 * 1.1 = 33
    // degrees, any other condition 20 * 1.05 * 1.1 = 23.1.
    const double factor = clear ? 1.5 + 0.1 * r1 : 1.05 + 0.05 * r1;
    s->trackTemperature = static_cast<float>(t * factor * static_cast<double>(1.1f));
    const float sum = (clear ? 1030.0f : 1000.0f) + 5.0f * GamRandomFloatSigned();
    // Pressure halves for every 5500 of altitude.
    const double pressure = static_cast<double>(sum) / std::pow(2.0, static_cast<double>(altitude) / 5500.0);
    // The ideal gas law, with pressure turned from hectopascals to pascals and temperature to
    // kelvin. A clear day at altitude 0, 20 degrees and a draw of 0 gives 103000 / (287.12 *
    // 293.15), about 1.224.
    s->airDensity = static_cast<float>(pressure * 100.0 / (287.12016574585635 * (273.15 + t)));
}

// Derive with the condition, air temperature and wind first held to what the
// worlds take, so that the ground and the density follow the air in use; then
// what a track's altitude made of the density is held too.
void DeriveBounded(SessionWeather* s, float altitude)
{
    SessionWeatherBound(s);
    Derive(s, altitude);
    SessionWeatherBound(s);
}

// Held to the weather file's range; hi wins when the file's range is inverted.
float InRange(float v, float lo, float hi)
{
    // For example, v 20 with lo 25 and hi 15 becomes 25 and then 15.
    return std::min(std::max(v, lo), hi);
}

} // namespace

// Takes condition, air and wind either from the event settings or from random draws around the
// track's values, then derives the ground temperature and density in both cases.
int SrvWeatherFirstSession(int trackIndex, SessionWeather* out, float* wetness)
{
    *out = SessionWeather{};
    *wetness = 0.0f;
    const EventSettings& e = gSrvEvent;
    TrackWeather w = ReadTrack(trackIndex);
    // Fixed settings leave the condition, air and wind free of chance, but DeriveBounded below
    // still draws for ground and pressure.
    if (!e.realisticWeather) {
        out->condition = e.fixedCondition;
        out->airTemperature = static_cast<float>(e.fixedTemperature);
        // The setting counts eighths of a turn: 3 becomes 135 degrees.
        out->windDirection = 45.0f * static_cast<float>(e.fixedWindDirection);
        out->windSpeed = static_cast<float>(e.fixedWindSpeed);
        // Below dry the tyres would grip better than on dry tarmac.
        const float wet = e.fixedTrackConditions;
        *wetness = !(wet > 0.0f) ? 0.0f : wet > 1.0f ? 1.0f : wet;
    } else {
        const float u = GamRandomFloat();
        // One draw decides among the three. With cloudy 0.3 and rainy 0.2, a draw of 0.1 gives
        // cloudy (1), 0.4 rain (2) and 0.6 clear (0).
        out->condition = u < w.cloudyProb ? 1 : (u < w.cloudyProb + w.rainyProb ? 2 : 0);
        out->airTemperature = w.airTempBase + w.airTempRange * GamRandomFloatSigned();
        // Cloud turns 20 degrees into 16, rain into 14. SrvWeatherWarmup divides by these same
        // factors, so they must change together.
        if (out->condition == 1)
            out->airTemperature *= 0.8f;
        else if (out->condition == 2)
            out->airTemperature *= 0.7f;
        out->windDirection = w.windDirection;
        out->windSpeed = w.windSpeedBase + w.windSpeedRange * GamRandomFloatSigned();
        if (out->windSpeed < 0.0f)
            out->windSpeed = 0.0f;
        *wetness = out->condition == 2 ? 1.0f : 0.0f;
    }
    DeriveBounded(out, w.altitude);
    return 0;
}

// Starts from a copy of previous, so condition and wind direction carry over; air temperature and
// wind speed take a random step from their last values.
int SrvWeatherNextSession(int trackIndex, SessionWeather* out, const SessionWeather* previous)
{
    *out = *previous;
    // Fixed weather stays an exact copy, ground and density included, and uses up no random
    // numbers.
    if (!gSrvEvent.realisticWeather)
        return 0;
    const TrackWeather w = ReadTrack(trackIndex);
    const bool clear = previous->condition == 0;
    // The cloud factor is taken out before the step and put back after the range check, as the
    // track's range is for clear sky. A cloudy 16 degrees becomes 20; a draw of 0.5 makes it 21,
    // and if that is in range the result is 16.8.
    const float base = clear ? previous->airTemperature : previous->airTemperature / 0.8f;
    float t =
        InRange(base + 2.0f * GamRandomFloatSigned(), w.airTempBase - w.airTempRange, w.airTempBase + w.airTempRange);
    if (!clear)
        t *= 0.8f;
    out->airTemperature = t;
    float wind = previous->windSpeed + w.windTempRange * GamRandomFloatSigned() * 0.3f;
    wind = InRange(wind, w.windSpeedBase - w.windTempRange, w.windSpeedBase + w.windTempRange);
    // The lower limit above can be negative, for instance 2 - 5 = -3, so the speed is held at 0
    // once more.
    out->windSpeed = wind < 0.0f ? 0.0f : wind;
    DeriveBounded(out, w.altitude);
    return 0;
}

// Draws a new condition and takes the wind afresh from the track's base, while the temperature
// steps from the first session's. Fixed weather is copied unchanged.
int SrvWeatherWarmup(int trackIndex, SessionWeather* out, const SessionWeather* first)
{
    *out = *first;
    if (!gSrvEvent.realisticWeather)
        return 0;
    const TrackWeather w = ReadTrack(trackIndex);
    out->condition = GamRandomFloat() < w.cloudyProb ? 1 : 0;
    // The first session's temperature without its cloud or rain factor.
    float base = first->airTemperature;
    // Cloudy 16 and rainy 14 both lead back to 20 degrees.
    if (first->condition == 1)
        base /= 0.8f;
    else if (first->condition == 2)
        base /= 0.7f;
    float t =
        InRange(base + 3.0f * GamRandomFloatSigned(), w.airTempBase - w.airTempRange, w.airTempBase + w.airTempRange);
    if (out->condition == 1)
        t *= 0.8f;
    out->airTemperature = t;
    out->windDirection = w.windDirection;
    const float wind = w.windSpeedBase + w.windTempRange * GamRandomFloatSigned();
    out->windSpeed = wind < 0.0f ? 0.0f : wind;
    DeriveBounded(out, w.altitude);
    return 0;
}

// Fills the table in order, each session after the one it depends on. The order also fixes which
// random numbers each session gets.
int SrvBuildEventWeather(int trackIndex, int keepSavedWetness)
{
    EventWeather& t = sWeather.table;
    t = EventWeather{};
    float wetness = 0.0f;
    SrvWeatherFirstSession(trackIndex, &t.sessions[0], &wetness);
    const int kind = gSrvEvent.eventKind;
    if (kind == EVENT_RACE_WEEKEND_ALIAS || kind == EVENT_RACE_WEEKEND) {
        // The second session follows the first, the warm-up also starts from the first, and the
        // last follows the warm-up. With realistic weather the last session is therefore never
        // rainy, as the warm-up is not.
        SrvWeatherNextSession(trackIndex, &t.sessions[1], &t.sessions[0]);
        SrvWeatherWarmup(trackIndex, &t.sessions[2], &t.sessions[0]);
        SrvWeatherNextSession(trackIndex, &t.sessions[3], &t.sessions[2]);
    }
    t.skyChoice = GamRandomFloat();
    sWeather.loaded = 1;
    // For a resumed event the wetness drawn above is dropped.
    if (keepSavedWetness)
        EngPhyTrackResetWet(SERVER_WORLD);
    else
        EngPhyTrackSetWetLevel(SERVER_WORLD, wetness);
    return 0;
}

// On a race weekend a session number selects slot session - 1. Other event kinds, and numbers
// outside practice to race, get the first slot.
const SessionWeather* SrvGetSessionWeather(int session)
{
    if (!sWeather.loaded)
        return nullptr;
    const int kind = gSrvEvent.eventKind;
    if ((kind == EVENT_RACE_WEEKEND_ALIAS || kind == EVENT_RACE_WEEKEND) && session >= RACE_SESSION_PRACTICE &&
        session <= RACE_SESSION_RACE)
        return &sWeather.table.sessions[session - 1];
    return &sWeather.table.sessions[0];
}

// Points into the static table, so the contents change when the next event is built.
const EventWeather* SrvGetEventWeather()
{
    return sWeather.loaded ? &sWeather.table : nullptr;
}
