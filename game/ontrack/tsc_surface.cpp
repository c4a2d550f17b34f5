// What the track scene does while loaded: the racing-line strip, the wind,
// groove, marbles and wetness handed to the track model, the cover query
// for rain, and the track's ambient sounds.
#include "game/ontrack/tsc_scene.h"

#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/fx_records.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

namespace {

// The functions here act on the handles and arrays in gTrackSceneState. TscBuildRaceLine walks the
// best line in fixed steps, asks the physics surface for a pose at each and hands the segments to
// an effects trail, whose handle the show and free functions use. The wind, groove, marbles and
// rain calls pass their values on to the scene model. The cover query tests a point against the
// scene's boxes, and the ambient calls load, play, stop and free one source set.
constexpr float RACE_LINE_STEP = 1.5f;
constexpr float RACE_LINE_REPEAT = 4.0f;

// A point of the racing line at distance d: on the best line, lifted 4 cm.
struct LinePoint {
    Vec3 point;
    Vec3 normal;
    uint32_t colour;
};

// If the surface query fails, point and normal keep what the caller put in them, so p must be
// initialised beforehand.
void RaceLinePoint(float d, LinePoint* p)
{
    float lateral = 0.0f;
    EngTlnEval(gTrackSceneState.lines[TSC_LINE_BEST], d, &lateral);
    SurfaceContact c{};
    if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, d, lateral, &c) == 0) {
        p->normal = {c.normal[0], c.normal[1], c.normal[2]};
        p->point = {c.x + 0.04f * c.normal[0], c.height + 0.04f * c.normal[1], c.z + 0.04f * c.normal[2]};
    }
    // The line is built with x = 0: every point is yellow.
    p->colour = TscRaceLineColour(0.0f);
}

} // namespace

uint32_t TscRaceLineColour(float x)
{
    // The sine maps [-1, 1] onto itself with a steep middle, so colours leave yellow quickly: x =
    // 0.5 gives s of about 0.71, already 71% of the way to green.
    const float s = static_cast<float>(std::sin(static_cast<double>(x) * MTH_HALF_PI));
    static const float c0[3] = {0.95f, 0.0f, 0.0f};
    static const float c1[3] = {0.9f, 0.95f, 0.1f};
    static const float c2[3] = {0.1f, 0.9f, 0.2f};
    uint32_t packed = 0x8fu << 24;
    for (int c = 0; c < 3; ++c) {
        // The two halves meet at s = 0, where both give c1. There the channels become 229, 242 and
        // 25, and the packed result is 0x8f19f2e5.
        const float v = s < 0.0f ? c0[c] * -s + c1[c] * (1.0f + s) : c1[c] * (1.0f - s) + c2[c] * s;
        float scaled = v * 255.0f;
        if (scaled > 255.0f)
            scaled = 255.0f;
        // Written as a negated test so that NaN also ends up as 0 before the conversion to an
        // integer.
        if (!(scaled > 0.0f))
            scaled = 0.0f;
        packed |= static_cast<uint32_t>(scaled) << (8 * c);
    }
    return packed;
}

int TscBuildRaceLine()
{
    TrackSceneState& s = gTrackSceneState;
    float length = 0.0f;
    // The repeat length divides by the number of 4 m pieces: a centre line
    // shorter than that has no racing line.
    if (EngPhyTrackGetCentreLength(CLIENT_WORLD, &length) != 0 || !(length >= RACE_LINE_REPEAT))
        return 0;
    // Both divisions truncate. A 10 m line gives 6 segments covering 9 m, and 10 / 4 gives 2
    // repeats of 5 m, so the texture fits the length a whole number of times.
    const int count = static_cast<int>(length / RACE_LINE_STEP);
    const float repeat = length / static_cast<float>(static_cast<int>(length / RACE_LINE_REPEAT));
    Vec3 lo{}, hi{};
    EngPhyTrackGetBounds(CLIENT_WORLD, &lo, &hi);
    s.raceLineStrip = 0;
    if (EngFxTrailCreate(&s.raceLineStrip, count, "misc\\helpers\\raceline.tga", repeat, &lo.x, &hi.x, 100.0f, 1) !=
            0 ||
        s.raceLineStrip == 0) {
        s.raceLineStrip = 0;
        return 0;
    }
    float d = 0.0f, run = 0.0f;
    LinePoint start{};
    RaceLinePoint(d, &start);
    Vec3 previous{};
    for (int i = 0; i < count; ++i) {
        d += RACE_LINE_STEP;
        // Seeding end with start means a failed surface query repeats the last point, giving a
        // segment of zero length instead of a jump to the origin.
        LinePoint end = start;
        RaceLinePoint(d, &end);
        TrailPoint seg{};
        // The first segment has no predecessor, so its zeroed previous point is marked as absent.
        seg.hasPrevious = i == 0 ? 0 : 1;
        std::memcpy(seg.previous, &previous, sizeof seg.previous);
        seg.startWidth = seg.endWidth = 0.5f;
        std::memcpy(seg.start, &start.point, sizeof seg.start);
        std::memcpy(seg.end, &end.point, sizeof seg.end);
        std::memcpy(seg.startUp, &start.normal, sizeof seg.startUp);
        std::memcpy(seg.endUp, &end.normal, sizeof seg.endUp);
        seg.startColour = start.colour;
        seg.endColour = end.colour;
        // The running length is the sum of straight distances between lifted points, not d, so it
        // follows the strip's own geometry.
        seg.distance = run;
        seg.length = Vec3DistanceF(&start.point, &end.point);
        run += seg.length;
        EngFxTrailAddPoint(s.raceLineStrip, i, &seg);
        previous = start.point;
        start = end;
    }
    return 0;
}

int TscFreeRaceLine()
{
    TrackSceneState& s = gTrackSceneState;
    if (s.raceLineStrip)
        EngFxTrailDelete(s.raceLineStrip);
    s.raceLineStrip = 0;
    return 0;
}

int TscShowRaceLine(int on)
{
    EngFxTrailEnable(gTrackSceneState.raceLineStrip, on ? 1 : 0);
    return 0;
}

int OntTscSetWind(float speed, float directionDegrees)
{
    EngMdlTrackSetWind(gTrackSceneState.sceneModel, speed, directionDegrees);
    return 0;
}

int OntTscUploadGroove(const uint8_t* grid, const uint8_t* mask)
{
    if (grid)
        EngMdlTrackUploadLayerMap1(gTrackSceneState.sceneModel, grid, mask);
    return 0;
}

int OntTscUploadMarbles(const uint8_t* grid, const uint8_t* mask)
{
    if (grid)
        EngMdlTrackSetWorldData(gTrackSceneState.sceneModel, grid, mask);
    return 0;
}

int OntTscSetRainEffect(float wetness, const uint8_t* grid, const uint8_t* mask)
{
    const int model = gTrackSceneState.sceneModel;
    // Below 0.01 the wet pass is switched off with zeroed parameters. The map upload further down
    // does not depend on this branch: a grid is sent even when the track counts as dry.
    if (wetness >= 0.01f) {
        EngMdlTrackSetWet(model, 1, 0.35f, 0.45f, wetness);
        EngMdlSetFrameAll(model, 1);
    } else {
        EngMdlTrackSetWet(model, 0, 0.0f, 0.0f, 0.0f);
        EngMdlSetFrameAll(model, 0);
    }
    if (grid)
        EngMdlTrackUploadWetMap(model, grid, mask);
    return 0;
}

int OntTscIsUnderCover(const float* point, float* covered)
{
    if (covered == nullptr)
        return 0;
    *covered = 0.0f;
    if (point == nullptr)
        return 0;
    const TrackSceneState& s = gTrackSceneState;
    const Vec3 p = {point[0], point[1], point[2]};
    for (int i = 0; i < s.coverBoxCount; ++i) {
        const CoverBox& b = s.coverBoxes[i];
        Vec3 local;
        // The inverse pose brings the point into the box's own axes, so a rotated box needs just a
        // half-width and half-depth test.
        Mat4TransformPoint(&local, &b.inversePose, &p);
        // Covered means below the box's local origin at whatever depth; height is not limited
        // downwards. Points exactly on an edge do not count, and the first box that matches ends
        // the search.
        if (std::fabs(local.x) < b.width * 0.5f && std::fabs(local.z) < b.depth * 0.5f && local.y < 0.0f) {
            *covered = 1.0f;
            return 0;
        }
    }
    return 0;
}

int TscLoadAmbientSounds(int track)
{
    TrackSceneState& s = gTrackSceneState;
    s.ambientSources = 0;
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    if (TscTrackFolder(folder, track) != 0 || CatFormatPath(path, "%s%s.ssc", folder, gTracks.items[track].id) != 0)
        return 0;
    // A failed load resets the handle to 0, which is what TscFreeAmbientSounds tests before
    // freeing.
    if (EngSndLoadSourceSet(&s.ambientSources, path, "effects\\sounds\\") != 0)
        s.ambientSources = 0;
    return 0;
}

int TscFreeAmbientSounds()
{
    TrackSceneState& s = gTrackSceneState;
    if (s.ambientSources)
        EngSndFreeSourceSet(s.ambientSources);
    s.ambientSources = 0;
    return 0;
}

int TscStartAmbientSounds()
{
    EngSndSourceSetPlay(gTrackSceneState.ambientSources);
    return 0;
}

int TscStopAmbientSounds()
{
    EngSndSourceSetStop(gTrackSceneState.ambientSources);
    return 0;
}

int TscQueryStub(float, float, float, float)
{
    return 1;
}
