// Visor dirt, rain and tear-offs. Positions are the visor effects' x and y;
// new spots and drops land in [0, 1) and running drops may leave it. The
// lists handed to the engine are fixed arrays of the module, so a frame
// allocates nothing; their sizes are the most a frame can list.
#include "game/ontrack/visor.h"

#include <cmath>

#include "engine/core/maths_inline.h"
#include "game/multiplayer/cli_display.h"
#include "game/ontrack/view.h"
#include "game/shell/game_random.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"

namespace {

constexpr float DIRT_SPOT_DISTANCE = 3000.0f;   // m per spot
constexpr float DIRT_FULL_DISTANCE = 150000.0f; // m to full intensity
constexpr float TRAIL_FADE_S = 5.0f;
constexpr float TRAIL_TEXTURE_LENGTH = 0.1f;
constexpr float TRAIL_SPACING = 0.05f;
constexpr float STEP_S = 0.005f;
// The most one frame may simulate: rain after a long dry stretch, or a
// first frame late in a session, costs one frame's worth of drops and steps.
constexpr float MAX_FRAME_S = 0.1f;
// A drop this far from the visor's middle is long out of sight; it stays
// listed but stops running, since the air flow grows with the distance from
// the middle and would carry it past any float within a minute or two.
constexpr float FAR_AWAY = 10.0f;
constexpr int ENTRY_FLOATS = 6;
constexpr int QUAD_FLOATS = 12;

struct DirtSpot {
    float x, y, size, angle, variant, delay;
};

struct TrailSegment {
    float start[4];
    float startPath, startTime;
    float end[4];
    float endPath, endTime;
};

struct Drop {
    int active;
    float x, y;
    float momentum[2];
    float velocity[2];
    float speed;
    float size;
    float angle;
    float variant;
    float born;
    float bias;
    float path;
    float lastX, lastY, lastPath, lastTime;
    int trailCount;
    TrailSegment trail[VISOR_TRAIL_SEGMENTS];
    float endEdge[4];
    int endEdgeValid;
};

struct RainParams {
    float sizeMin, sizeRange;
    float rateBase, rateSpeed;
    float speedFactor, gravityFactor;
    float staticFriction, dynamicFriction;
    float exponent;
};

// A tear-off: the hand pulls the film (the visor comes clean at the end),
// then the gesture plays out before another can start.
enum TearOffPhase {
    TEAR_OFF_NONE = 0,
    TEAR_OFF_PULLING = 1,
    TEAR_OFF_CLEAR = 2,
};

struct VisorState {
    float dirtSizeBase, dirtSizeSpread;
    DirtSpot spots[VISOR_DIRT_SPOTS];
    int dirtCount;
    float dirtOrigin;
    int dirtPending;
    Drop drops[VISOR_DROPS];
    RainParams rain;
    int rainEnabled;
    float lastClock;
    float spawnCarry;
    float stepCarry;
    int tearOffsLeft;
    int tearOffPhase; // TearOffPhase
    int tearOffMs;
    float dirtList[VISOR_DIRT_SPOTS * ENTRY_FLOATS];
    float dropList[VISOR_DROPS * ENTRY_FLOATS];
    float trailList[VISOR_TRAIL_QUADS * QUAD_FLOATS];
};
VisorState gVisor;

float Random()
{
    return GamRandomFloat();
}

void PutEntry(float* list, int index, float x, float y, float angle, float size, float variant)
{
    float* e = list + index * ENTRY_FLOATS;
    e[0] = x;
    e[1] = y;
    e[2] = angle;
    e[3] = size;
    e[4] = variant;
    e[5] = 1.0f;
}

float Fade(float now, float time)
{
    const float k = std::fmin((now - time) / TRAIL_FADE_S, 1.0f);
    return 1.0f - k * k * k;
}

// The edge of width 2 half across the direction (ux, uy) through (px, py).
void Edge(float px, float py, float ux, float uy, float half, float edge[4])
{
    edge[0] = px - half * uy;
    edge[1] = py + half * ux;
    edge[2] = px + half * uy;
    edge[3] = py - half * ux;
}

void PutQuad(int index, const float start[4], const float end[4], float startPath, float endPath, float startFade,
             float endFade)
{
    float* q = gVisor.trailList + index * QUAD_FLOATS;
    for (int i = 0; i < 4; i++) {
        q[i] = start[i];
        q[4 + i] = end[i];
    }
    q[8] = startPath / TRAIL_TEXTURE_LENGTH;
    q[9] = endPath / TRAIL_TEXTURE_LENGTH;
    q[10] = startFade;
    q[11] = endFade;
}

void UpdateDirt(int view, const BikeTelemetry* state, int cameraKind)
{
    VisorState& v = gVisor;
    if (v.dirtPending) {
        v.dirtOrigin = TelDistanceRidden(state);
        v.dirtPending = 0;
    }
    if (cameraKind == VIEW_KIND_EXTERNAL) {
        EngScnEffectDisable(view, 0);
        return;
    }
    const float d = TelDistanceRidden(state) - v.dirtOrigin;
    const float intensity = MthClamp(d / DIRT_FULL_DISTANCE, 0.0f, 1.0f);
    const int target = static_cast<int>(MthClamp<float>(std::ceil(d / DIRT_SPOT_DISTANCE), 0.0f, VISOR_DIRT_SPOTS));
    while (v.dirtCount < target) {
        DirtSpot& s = v.spots[v.dirtCount++];
        s.x = Random();
        s.y = Random();
        s.size = v.dirtSizeBase + v.dirtSizeSpread * Random();
        s.angle = Random() * static_cast<float>(MTH_TWO_PI);
        s.variant = Random();
        s.delay = Random();
    }
    v.dirtCount = target;
    int listed = 0;
    for (int i = 0; i < v.dirtCount; i++) {
        const DirtSpot& s = v.spots[i];
        if (d > (static_cast<float>(i) + s.delay) * DIRT_SPOT_DISTANCE)
            PutEntry(v.dirtList, listed++, s.x, s.y, s.angle, s.size, s.variant);
    }
    EngScnEffectSetTrail(view, 0, intensity, listed, v.dirtList, 0, nullptr);
}

Drop* FreeDrop(float now)
{
    Drop* oldest = &gVisor.drops[0];
    for (Drop& d : gVisor.drops) {
        if (!d.active)
            return &d;
        if (now - d.born > now - oldest->born)
            oldest = &d;
    }
    return oldest;
}

void SpawnDrop(float now)
{
    const RainParams& r = gVisor.rain;
    Drop& d = *FreeDrop(now);
    d = Drop{};
    d.x = Random();
    d.y = Random();
    d.size = r.sizeMin + std::pow(Random(), r.exponent) * r.sizeRange;
    d.variant = Random();
    d.born = now;
    d.lastX = d.x;
    d.lastY = d.y;
    d.lastTime = now;
    d.bias = Random() * 0.1f;
    d.active = 1;
}

// One step of h seconds: the air flow pushes a drop out from the visor's
// centre line, gravity pulls it, and friction holds it until the forces
// overcome it.
void StepDrop(Drop& d, float bikeSpeed, float h)
{
    const RainParams& r = gVisor.rain;
    const float area = MTH_PI_F * d.size * d.size;
    const float c = d.size / 2;
    const float mass = MTH_PI_F * c * (3 * d.size * d.size + c * c) / 6;
    const float side = (d.x + d.bias - 0.5f) / 0.5f * 0.75f;
    const float fx = r.speedFactor * bikeSpeed * bikeSpeed * side * area;
    const float fy = r.gravityFactor * mass;
    const float friction = d.speed < 1e-6f ? r.staticFriction * area : r.dynamicFriction * area * d.speed;
    const float qx = d.momentum[0] + fx * h, qy = d.momentum[1] + fy * h;
    const float q = std::sqrt(qx * qx + qy * qy);
    if (std::fabs(friction * h) > q || q == 0.0f) {
        d.momentum[0] = d.momentum[1] = 0.0f;
    } else {
        const float keep = 1.0f - friction * h / q;
        d.momentum[0] = qx * keep;
        d.momentum[1] = qy * keep;
    }
    d.velocity[0] = d.momentum[0] / mass;
    d.velocity[1] = d.momentum[1] / mass;
    d.speed = std::sqrt(d.velocity[0] * d.velocity[0] + d.velocity[1] * d.velocity[1]);
    d.x += d.velocity[0] * h;
    d.y += d.velocity[1] * h;
    d.path += d.speed * h;
}

// Closes a trail segment once the drop has run far enough from its last
// trail point, then lists the drop, its open piece and its segments.
void ListDrop(Drop& d, float now, int* drops, int* quads)
{
    const float half = d.size * (2.0f / 3.0f) / 2;
    float dx = d.x - d.lastX, dy = d.y - d.lastY;
    float g = std::sqrt(dx * dx + dy * dy);
    if (g > TRAIL_SPACING) {
        if (d.trailCount == VISOR_TRAIL_SEGMENTS) {
            for (int i = 1; i < VISOR_TRAIL_SEGMENTS; i++)
                d.trail[i - 1] = d.trail[i];
            d.trailCount--;
        }
        const float ux = dx / g, uy = dy / g;
        TrailSegment& s = d.trail[d.trailCount++];
        if (d.endEdgeValid) {
            for (int i = 0; i < 4; i++)
                s.start[i] = d.endEdge[i];
        } else {
            Edge(d.lastX, d.lastY, ux, uy, half, s.start);
        }
        s.startPath = d.lastPath;
        s.startTime = d.lastTime;
        Edge(d.x, d.y, ux, uy, half, s.end);
        s.endPath = d.path;
        s.endTime = now;
        d.lastX = d.x;
        d.lastY = d.y;
        d.lastPath = d.path;
        d.lastTime = now;
        for (int i = 0; i < 4; i++)
            d.endEdge[i] = s.end[i];
        d.endEdgeValid = 1;
        dx = dy = g = 0.0f;
    }
    PutEntry(gVisor.dropList, (*drops)++, d.x, d.y, 0.0f, d.size, d.variant);
    if (g > 1e-4f) {
        const float ux = dx / g, uy = dy / g;
        float start[4], end[4];
        Edge(d.lastX, d.lastY, ux, uy, half, start);
        Edge(d.x, d.y, ux, uy, half, end);
        PutQuad((*quads)++, start, end, d.lastPath, d.path, Fade(now, d.lastTime), 1.0f);
    }
    for (int i = 0; i < d.trailCount; i++) {
        const TrailSegment& s = d.trail[i];
        PutQuad((*quads)++, s.start, s.end, s.startPath, s.endPath, Fade(now, s.startTime), Fade(now, s.endTime));
    }
}

void UpdateRain(int view, int weather, const BikeTelemetry* state)
{
    VisorState& v = gVisor;
    const float now = static_cast<float>(TelClockMs(state)) / 1000.0f;
    if (!v.rainEnabled || weather != VISOR_WEATHER_RAIN) {
        EngScnEffectDisable(view, 1);
        // Kept current while dry, so the first wet frame does not make up
        // for the whole dry stretch.
        v.lastClock = now;
        return;
    }
    const float dt = MthClamp(now - v.lastClock, 0.0f, MAX_FRAME_S);
    v.lastClock = now;

    const float speed = TelSpeed(state);
    float rate = v.rain.rateBase + v.rain.rateSpeed * speed;
    const float* pose = TelChassisPose(state);
    const float position[3] = {pose[3], pose[7], pose[11]};
    float covered = 0;
    TscIsUnderCover(position, &covered);
    if (covered != 0)
        rate = 0.0f;
    float spawn = rate * dt + v.spawnCarry;
    // A frame shows at most the drops the visor holds: a rain file's huge,
    // negative or broken rate must not make a count past any int.
    if (!(spawn >= 0.0f))
        spawn = 0.0f;
    else if (spawn > VISOR_DROPS)
        spawn = VISOR_DROPS;
    const int born = static_cast<int>(spawn);
    v.spawnCarry = spawn - static_cast<float>(born);
    for (int i = 0; i < born; i++)
        SpawnDrop(now);

    v.stepCarry += dt;
    const int steps = static_cast<int>(v.stepCarry / STEP_S);
    v.stepCarry -= static_cast<float>(steps) * STEP_S;
    for (int k = 0; k < steps; k++)
        for (Drop& d : v.drops)
            if (d.active && std::fabs(d.x - 0.5f) < FAR_AWAY && std::fabs(d.y - 0.5f) < FAR_AWAY)
                StepDrop(d, speed, STEP_S);

    int drops = 0, quads = 0;
    for (Drop& d : v.drops)
        if (d.active)
            ListDrop(d, now, &drops, &quads);
    EngScnEffectSetTrail(view, 1, 0.0f, drops, v.dropList, quads, v.trailList);
}

} // namespace

int VisorLoad(int view)
{
    VisorState& v = gVisor;
    v = VisorState{};
    v.dirtSizeBase = 0.15f;
    v.dirtSizeSpread = 0.1f;
    EngScnEffectLoad(view, 0, "effects\\visor\\dirt.cfg");

    RainParams& r = v.rain;
    r = RainParams{0.1f, 0.05f, 0.3f, 0.5f, 0.0f, 0.0f, 0.5f, 4.0f, 4.0f};
    int cfg = 0;
    if (EngCfgOpen(&cfg, "effects\\visor\\rain_params.cfg") == 0) {
        float sizeMax = 0;
        EngCfgReadFloat(cfg, &r.sizeMin, "size_min");
        EngCfgReadFloat(cfg, &sizeMax, "size_max");
        r.sizeRange = sizeMax - r.sizeMin;
        EngCfgReadFloat(cfg, &r.rateBase, "genrate_base");
        EngCfgReadFloat(cfg, &r.rateSpeed, "genrate_speed");
        EngCfgReadFloat(cfg, &r.speedFactor, "speed_factor");
        EngCfgReadFloat(cfg, &r.gravityFactor, "gravity_factor");
        EngCfgReadFloat(cfg, &r.staticFriction, "static_friction");
        EngCfgReadFloat(cfg, &r.dynamicFriction, "dynamic_friction");
        EngCfgClose(cfg);
    }
    v.rainEnabled = EngScnEffectLoad(view, 1, "effects\\visor\\rain.cfg") == 0 ? 1 : 0;

    v.stepCarry = 0.0f;
    v.lastClock = 0.0f;
    v.dirtPending = 1;
    ViewResetVisor();
    v.tearOffsLeft = VISOR_TEAR_OFFS;
    v.tearOffPhase = TEAR_OFF_NONE;
    return 0;
}

int VisorFree()
{
    gVisor.rainEnabled = 0;
    ViewResetVisor();
    return 0;
}

int ViewUpdateVisor(int view, int weather, const BikeTelemetry* state, int cameraKind)
{
    UpdateDirt(view, state, cameraKind);
    UpdateRain(view, weather, state);
    return 0;
}

int ViewResetVisor()
{
    gVisor.dirtCount = 0;
    for (Drop& d : gVisor.drops)
        d = Drop{};
    gVisor.spawnCarry = 0.0f;
    return 0;
}

int ViewStartTearOff()
{
    if (gVisor.tearOffsLeft > 0 && gVisor.tearOffPhase == TEAR_OFF_NONE) {
        gVisor.tearOffPhase = TEAR_OFF_PULLING;
        gVisor.tearOffMs = 0;
    }
    return 0;
}

int ViewUpdateTearOff(int elapsedMs)
{
    VisorState& v = gVisor;
    if (v.tearOffPhase == TEAR_OFF_NONE)
        return 0;
    v.tearOffMs += elapsedMs;
    if (v.tearOffPhase == TEAR_OFF_PULLING && v.tearOffMs > 450) {
        v.dirtPending = 1;
        ViewResetVisor();
        v.tearOffsLeft--;
        v.tearOffPhase = TEAR_OFF_CLEAR;
    } else if (v.tearOffPhase == TEAR_OFF_CLEAR && v.tearOffMs > 900) {
        v.tearOffPhase = TEAR_OFF_NONE;
    }
    return 0;
}
