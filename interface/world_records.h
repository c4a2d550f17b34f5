// Records of a physics world that the game module and the engine pass between
// them through EngineCall: a session's weather, a ground or track-point query's
// answer, the static boxes the game places, a track's centre-line summary, and
// the collision summaries and events a world keeps for its readers. Their
// layouts are fixed: sizes asserted.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/core/maths.h"

// Weather of a session as the game module gives it.
struct SessionWeather {
    int32_t condition;      // 0 clear, 1 cloudy, 2 rain
    float airTemperature;   // degrees Celsius
    float trackTemperature; // degrees Celsius
    float airDensity;       // kg/m3
    float windSpeed;        // m/s, never negative
    float windDirection;    // degrees: where the wind blows from
};
static_assert(sizeof(SessionWeather) == 24, "weather record of the engine call");

// The weather a world takes, bounded where the vehicle models stop holding,
// not at what weather is usual: air up to less than half the heat at which
// the demo bike's bodies tore apart (near 700 C), so that from 100 C the
// wetness rule still dries the track; wind below the 150 m/s that blew the
// bike, kart and car away in the densest air. Neither cold air nor the
// ground's temperature broke anything, but below absolute zero the tyre
// pressure and the air density lose their meaning. The ground's range reaches
// what the session weather derives from the hottest air in range; the
// density's spans the highest passes to the coldest sea-level air (at 0 or
// less drag turns into thrust).
constexpr float WEATHER_AIR_TEMP_MIN = -273.0f;
constexpr float WEATHER_AIR_TEMP_MAX = 300.0f;
constexpr float WEATHER_TRACK_TEMP_MIN = -273.0f;
constexpr float WEATHER_TRACK_TEMP_MAX = 530.0f;
constexpr float WEATHER_DENSITY_MIN = 0.3f;
constexpr float WEATHER_DENSITY_MAX = 2.0f;
constexpr float WEATHER_WIND_MAX = 100.0f; // m/s

// Holds a weather inside the bounds above: a value outside meets the nearer
// bound, one that is not finite takes the world's default (clear, 20 C air,
// 30 C ground, 1.225 kg/m3, no wind from the north).
inline void SessionWeatherBound(SessionWeather* w)
{
    const auto bound = [](float v, float lo, float hi, float def) {
        return !std::isfinite(v) ? def : v < lo ? lo : v > hi ? hi : v;
    };
    if (w->condition < 0 || w->condition > 2)
        w->condition = 0;
    w->airTemperature = bound(w->airTemperature, WEATHER_AIR_TEMP_MIN, WEATHER_AIR_TEMP_MAX, 20.0f);
    w->trackTemperature = bound(w->trackTemperature, WEATHER_TRACK_TEMP_MIN, WEATHER_TRACK_TEMP_MAX, 30.0f);
    w->airDensity = bound(w->airDensity, WEATHER_DENSITY_MIN, WEATHER_DENSITY_MAX, 1.225f);
    w->windSpeed = bound(w->windSpeed, 0.0f, WEATHER_WIND_MAX, 0.0f);
    // Any finite direction turns the wind by a finite angle.
    if (!std::isfinite(w->windDirection))
        w->windDirection = 0.0f;
}

// The 4-byte value of a surface hit: a mesh triangle's zone (0 the ground of
// the main line), or the height grid's value layers' amount.
union SurfaceValue {
    int32_t zone;
    float amount;
};
static_assert(sizeof(SurfaceValue) == 4, "4-byte value of a hit");

// Surface classes of a track's ground, each bound to a fixed material name.
enum SurfaceClass {
    SURF_CLASS_ASPHALT1 = 0,
    SURF_CLASS_ASPHALT2 = 1,
    SURF_CLASS_ASPHALT3 = 2,
    SURF_CLASS_CONCRETE = 3,
    SURF_CLASS_GRASS = 4,
    SURF_CLASS_SAND = 5,
    SURF_CLASS_KERB = 6,
    SURF_CLASS_SOIL = 7,
    SURF_CLASS_PAINT = 8,
    SURF_CLASS_ARTIFICIAL_TURF = 9,
    SURF_CLASS_SOFT_SOIL = 10,
    SURF_CLASS_COMPACT_SOIL = 11,
    SURF_CLASS_GRAVEL = 12,
    SURF_CLASS_ROCK = 13,
};

// Asphalt, concrete, kerbs and paint.
inline bool SurfaceClassPaved(int cls)
{
    return (cls >= SURF_CLASS_ASPHALT1 && cls <= SURF_CLASS_CONCRETE) || cls == SURF_CLASS_KERB ||
           cls == SURF_CLASS_PAINT;
}

// Grass and soil: the classes that count as riding off the track (the
// artificial turf beside the kerbs does not).
inline bool SurfaceClassOffTrack(int cls)
{
    return cls == SURF_CLASS_GRASS || cls == SURF_CLASS_SOIL || cls == SURF_CLASS_SOFT_SOIL ||
           cls == SURF_CLASS_COMPACT_SOIL;
}

// What the vehicle models and the game module get back from a ground query.
struct SurfaceContact {
    float x, height, z;             // the point on the ground (x and z are the query's)
    float normal[3];                // unit; follows a mesh triangle's vertex order
    int32_t cls;                    // surface class 0..14, or the height grid's patch class
    SurfaceValue value;             // mesh: the triangle's zone; height grid: the value layers' amount
    int32_t fromGrid;               // 1 when the height grid supplied the point
    float groove, marbles, wetness; // condition fractions, 0 where not read
    float direction[3];             // the centre line's forward direction (track-point queries only)
    int32_t section;                // track position, written only when the point was located
    float distance;
    float lateral;
};
static_assert(sizeof(SurfaceContact) == 72, "contact record read by the game module");

// A static box as the game module gives it: position, yaw in degrees, size.
struct StaticBoxRecord {
    float x, y, z;
    float yaw;
    float sizeX, sizeY, sizeZ;
};
static_assert(sizeof(StaticBoxRecord) == 28, "seven floats");

// A rain occluder as the game module reads it; a world holds at most
// WORLD_MAX_OCCLUDERS.
struct OccluderInfo {
    Vec3 position;
    float rotation; // degrees about the vertical axis
    float sizeX;
    float sizeZ;
};
static_assert(sizeof(OccluderInfo) == 24, "occluder record of the engine call");
constexpr int WORLD_MAX_OCCLUDERS = 50;

// Per-segment summary of a track's centre line, as the layer info hands it
// out.
struct CentreSummary {
    float kind; // 0.0 straight, 1.0 arc
    float length;
    float radius;
    float heading; // degrees at the segment's start
    float startX, startZ;
    float endHeight;
};
static_assert(sizeof(CentreSummary) == 28, "seven 4-byte fields per segment");

// One contact summary of a world's last step; fifteen four-byte fields.
struct CollisionReport {
    int32_t serial;
    int32_t continuing; // 0: the first contact of the pair, 1: later
    int32_t material1;
    int32_t material2;
    Vec3 position;
    Vec3 normal;
    Vec3 tangential; // zero in a first-contact report
    float normalSpeed;
    float duration; // seconds; zero in a first-contact report
};
static_assert(sizeof(CollisionReport) == 60, "fifteen four-byte fields");

// Who takes part in a collision event.
enum WorldEventParty {
    EVENT_PARTY_NONE = -1,
    EVENT_PARTY_OBJECT = 1,
    EVENT_PARTY_LOCAL_BIKE = 4,
    EVENT_PARTY_REMOTE_BIKE = 5,
    EVENT_PARTY_LOCAL_KART = 6,
    EVENT_PARTY_REMOTE_KART = 7,
};

// An ended collision event as its readers get it: the parties, the speed,
// the start and how long it lasted (including the second it took to end).
struct WorldEventInfo {
    int32_t party1Class;
    int32_t party1Id;
    int32_t party2Class;
    int32_t party2Id;
    float normalSpeed;
    int32_t startTime; // ms of the event buffer's clock
    int32_t duration;  // ms
};
static_assert(sizeof(WorldEventInfo) == 28, "seven four-byte fields");
