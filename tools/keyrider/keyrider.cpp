// keyrider: a plug-in that rides the local bike round the track with the
// arrow keys alone, as a person at the keyboard would, for the scripted check
// of the real program under a software rasteriser. It reads the track's
// centre line and the bike's telemetry through the plug-in interface and
// turns them into key presses and releases pushed into SDL's event queue, so
// they reach the game through the same event pump as a person's keys. It
// rides at a modest pace: the check wants a whole lap, not a lap time.
//
// It writes "keyrider.log" in the user-data folder: the line it built, a
// line each second on where the bike is, and each lap the program reports.
#include "engine/core/maths.h"
#include "interface/plugin_api.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr float kG = 9.81f;
constexpr float kStep = 1.0f; // m between the line's points
// Slow enough that at ten frames a second a frame's full press of a lean
// key throws the bike less far past the lean a bend needs.
constexpr float kTopSpeed = 11.0f;   // m/s
constexpr float kCornerLean = 15.0f; // degrees the speed plan allows in a bend
constexpr float kBraking = 3.0f;     // m/s/s the speed plan brakes at
constexpr float kLeanAtFullKey = 45.0f;

struct Point {
    float x, z;
    float heading;   // rad, positive towards +x, 0 along +z
    float curvature; // 1/m, positive turning towards +x
    float speed;     // m/s the plan allows here
};

struct {
    FILE* log;
    std::vector<Point> line;
    float length;
    int located;
    int along; // index of the nearest point
    // What the last telemetry asked of the keys; Draw, once a frame, sets
    // them: the game reads its keys once a frame, so a key held for part of
    // a frame is the whole frame's.
    float leanAsk;  // -1..1
    float leanDebt; // what the frames' full presses owe the ask
    int throttle, brake, reset, riding;
    float lastTime;
    float lastReport;
    float crashedSince;
    int keys[5]; // held: left, right, up, down, reset
    int laps;
} s;

const SDL_Scancode kKeys[5] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
                               SDL_SCANCODE_R};
enum { LEFT, RIGHT, UP, DOWN, RESET };

void Say(const char* format, double a = 0, double b = 0, double c = 0, double d = 0, double e = 0, double f = 0)
{
    if (!s.log)
        return;
    std::fprintf(s.log, format, a, b, c, d, e, f);
    std::fputc('\n', s.log);
    std::fflush(s.log);
}

// A key goes down or up as the window's keyboard would send it.
void SetKey(int k, int down)
{
    if (s.keys[k] == down)
        return;
    s.keys[k] = down;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    if (SDL_Window* w = SDL_GL_GetCurrentWindow())
        e.key.windowID = SDL_GetWindowID(w);
    e.key.keysym.scancode = kKeys[k];
    e.key.keysym.sym = SDL_GetKeyFromScancode(kKeys[k]);
    SDL_PushEvent(&e);
}

void ReleaseAll()
{
    for (int k = 0; k < 5; k++)
        SetKey(k, 0);
}

float Wrap(float a)
{
    while (a > MTH_PI_F)
        a -= 2 * MTH_PI_F;
    while (a < -MTH_PI_F)
        a += 2 * MTH_PI_F;
    return a;
}

const Point& At(int i)
{
    const int n = static_cast<int>(s.line.size());
    return s.line[((i % n) + n) % n];
}

// The segments give each start, its heading in degrees and, for an arc, its
// signed radius; which way a heading and a radius's sign turn is read off
// the segments themselves: a straight's heading must point at the next
// start, an arc's turn must end on the next one's heading.
void BuildLine(int count, const PluginTrackSegment* seg)
{
    s.line.clear();
    if (count < 2)
        return;
    // Heading conventions: direction (sin h, cos h) or (cos h, sin h), either sign.
    int best = 0;
    float bestErr = 1e30f;
    for (int conv = 0; conv < 4; conv++) {
        float err = 0;
        for (int i = 0; i < count; i++) {
            if (seg[i].type != 0)
                continue;
            const PluginTrackSegment& n = seg[(i + 1) % count];
            const float h = MthDegToRadF(seg[i].heading);
            const float sx = conv & 1 ? std::cos(h) : std::sin(h);
            const float sz = conv & 1 ? std::sin(h) : std::cos(h);
            const float sign = conv & 2 ? -1.0f : 1.0f;
            const float ex = seg[i].start[0] + sign * sx * seg[i].length - n.start[0];
            const float ez = seg[i].start[1] + sign * sz * seg[i].length - n.start[1];
            err += ex * ex + ez * ez;
        }
        if (err < bestErr) {
            bestErr = err;
            best = conv;
        }
    }
    auto dir = [&](float h, float* dx, float* dz) {
        const float sign = best & 2 ? -1.0f : 1.0f;
        *dx = sign * (best & 1 ? std::cos(h) : std::sin(h));
        *dz = sign * (best & 1 ? std::sin(h) : std::cos(h));
    };
    // The arc's turn per metre, by the sign that lands nearer the next start.
    float arcErr[2] = {0, 0};
    for (int turn = 0; turn < 2; turn++) {
        for (int i = 0; i < count; i++) {
            if (seg[i].type == 0 || seg[i].radius == 0)
                continue;
            float x = seg[i].start[0], z = seg[i].start[1], h = MthDegToRadF(seg[i].heading);
            const float k = (turn ? -1.0f : 1.0f) / seg[i].radius;
            for (float d = 0; d < seg[i].length; d += 0.25f) {
                float dx, dz;
                dir(h, &dx, &dz);
                const float step = std::min(0.25f, seg[i].length - d);
                x += dx * step;
                z += dz * step;
                h += k * step;
            }
            const PluginTrackSegment& n = seg[(i + 1) % count];
            arcErr[turn] += (x - n.start[0]) * (x - n.start[0]) + (z - n.start[1]) * (z - n.start[1]);
        }
    }
    const float turnSign = arcErr[1] < arcErr[0] ? -1.0f : 1.0f;
    for (int i = 0; i < count; i++) {
        float x = seg[i].start[0], z = seg[i].start[1], h = MthDegToRadF(seg[i].heading);
        const float k = seg[i].type != 0 && seg[i].radius != 0 ? turnSign / seg[i].radius : 0.0f;
        for (float d = 0; d < seg[i].length; d += kStep) {
            // Integrated in small steps so the arc's points sit on the arc.
            float px = x, pz = z, ph = h;
            for (float t = 0; t < d; t += 0.25f) {
                float ax, az;
                const float step = std::min(0.25f, d - t);
                dir(ph, &ax, &az);
                px += ax * step;
                pz += az * step;
                ph += k * step;
            }
            s.line.push_back(Point{px, pz, 0, 0, 0});
        }
    }
    const int n = static_cast<int>(s.line.size());
    s.length = n * kStep;
    for (int i = 0; i < n; i++) {
        const Point& a = At(i - 1);
        const Point& b = At(i + 1);
        s.line[i].heading = std::atan2(b.x - a.x, b.z - a.z);
    }
    for (int i = 0; i < n; i++) {
        const float dh = Wrap(At(i + 2).heading - At(i - 2).heading);
        s.line[i].curvature = dh / (4 * kStep);
    }
    // Smooth the curvature over a few metres: the arcs join with steps.
    std::vector<float> smooth(n);
    for (int i = 0; i < n; i++) {
        float sum = 0;
        for (int j = -4; j <= 4; j++)
            sum += At(i + j).curvature;
        smooth[i] = sum / 9;
    }
    const float tanLean = std::tan(MthDegToRadF(kCornerLean));
    for (int i = 0; i < n; i++) {
        s.line[i].curvature = smooth[i];
        const float k = std::fabs(smooth[i]);
        s.line[i].speed = k > 1e-4f ? std::min(kTopSpeed, std::sqrt(kG * tanLean / k)) : kTopSpeed;
    }
    // Braking ahead of each bend: twice round, so the bend after the line's
    // end reaches back over its start.
    for (int pass = 0; pass < 2; pass++) {
        for (int i = n - 1; i >= 0; i--) {
            const float next = At(i + 1).speed;
            s.line[i].speed = std::min(s.line[i].speed, std::sqrt(next * next + 2 * kBraking * kStep));
        }
    }
    Say("line: %.0f segments, %.0f points, %.0f m, heading convention %.0f, arc sign %.0f", count, n, s.length, best,
        turnSign);
}

void Locate(float x, float z)
{
    const int n = static_cast<int>(s.line.size());
    auto dist = [&](int i) {
        const Point& p = At(i);
        return (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
    };
    int best = s.along;
    if (!s.located) {
        for (int i = 0; i < n; i++)
            if (dist(i) < dist(best))
                best = i;
        s.located = 1;
    } else {
        for (int d = -60; d <= 60; d++)
            if (dist(s.along + d) < dist(best))
                best = ((s.along + d) % n + n) % n;
    }
    s.along = best;
}

void Ride(const PluginRunTelemetry& t, float time)
{
    s.riding = 1;
    if (t.crashed) {
        if (s.crashedSince == 0)
            s.crashedSince = time;
        // Back on the bike after a while, as a person would ask for it.
        s.reset = time - s.crashedSince > 3.0f;
        s.lastTime = time;
        s.leanAsk = s.leanDebt = 0;
        s.throttle = s.brake = 0;
        return;
    }
    s.crashedSince = 0;
    s.reset = 0;
    const float x = t.position[0], z = t.position[2];
    Locate(x, z);
    const Point& here = At(s.along);
    const float speed = t.speed;
    const float dx = std::sin(here.heading), dz = std::cos(here.heading);
    const float lateral = (x - here.x) * dz - (z - here.z) * dx;
    const float heading = speed > 2.0f ? std::atan2(t.velocity[0], t.velocity[2]) : here.heading;
    const float headingErr = Wrap(heading - here.heading);

    // The bend ahead over the stretch the lean takes to build, and the
    // corrections that bring the bike back onto the line. Far off the line
    // (out of the pit lane) it closes in at a shallow angle rather than
    // swinging across at once.
    const int from = static_cast<int>(speed * 0.3f), to = static_cast<int>(speed * 0.9f) + 2;
    float k = 0;
    for (int i = from; i <= to; i++)
        k += At(s.along + i).curvature;
    k /= (to - from + 1);
    const float L = 10.0f + 0.8f * speed;
    const float want =
        k - std::clamp(lateral, -3.0f, 3.0f) / (L * L) - std::sin(std::clamp(headingErr, -0.2f, 0.2f)) / L;
    const float leanWant = std::clamp(MthRadToDegF(std::atan(speed * speed * want / kG)), -30.0f, 30.0f);
    // The key's share of full lean. No pull from the lean the bike has (its
    // roll, positive leaning towards -x): at a few frames a second a frame's
    // press swings the bike by tens of degrees, and a pull from that swing
    // answers it a frame late, which rocks the bike over.
    const float leanHad = -t.roll;
    // Eased over half a second, so that one frame's swing does not turn
    // the ask round.
    const float dt = std::clamp(time - s.lastTime, 0.0f, 0.1f);
    s.leanAsk += (std::clamp(leanWant / kLeanAtFullKey, -1.0f, 1.0f) - s.leanAsk) * std::min(1.0f, dt / 0.5f);

    // Speed: the plan a little ahead, held with the throttle and the brake.
    float plan = std::min(At(s.along + static_cast<int>(speed * 0.5f)).speed, here.speed + 2.0f);
    if (std::fabs(lateral) > 6.0f)
        plan = std::min(plan, 10.0f);
    const float leaned = std::max(std::fabs(leanWant), std::fabs(leanHad));
    s.throttle = speed < plan - 0.5f && leaned < 30.0f;
    s.brake = speed > plan + 1.5f;
    s.lastTime = time;

    if (time - s.lastReport >= 1.0f || time < s.lastReport) {
        s.lastReport = time;
        Say("t %.1f along %.0f m speed %.1f lateral %.1f lean %.1f/%.1f", time, s.along * kStep, speed, lateral,
            leanHad, leanWant);
    }
}

// One frame's keys. The lean key is all or nothing for the frame: held so
// that over the frames the presses add up to the lean asked for.
void SetFrameKeys()
{
    if (!s.riding) {
        ReleaseAll();
        return;
    }
    s.leanDebt += s.leanAsk;
    int dir = 0;
    if (s.leanDebt >= 0.5f)
        dir = 1;
    else if (s.leanDebt <= -0.5f)
        dir = -1;
    s.leanDebt = std::clamp(s.leanDebt - dir, -1.0f, 1.0f);
    SetKey(RIGHT, dir > 0);
    SetKey(LEFT, dir < 0);
    SetKey(UP, s.throttle);
    SetKey(DOWN, s.brake);
    SetKey(RESET, s.reset);
}

} // namespace

PLUGIN_EXPORT int GetInterfaceVersion()
{
    return PLUGIN_INTERFACE_VERSION;
}

PLUGIN_EXPORT const char* GetModID()
{
    return PLUGIN_MOD_ID;
}

PLUGIN_EXPORT int GetModDataVersion()
{
    return PLUGIN_DATA_VERSION;
}

PLUGIN_EXPORT int Startup(const char* userDataFolder)
{
    char path[1024];
    std::snprintf(path, sizeof path, "%s/keyrider.log", userDataFolder && userDataFolder[0] ? userDataFolder : ".");
    s.log = std::fopen(path, "w");
    return PLUGIN_RATE_100HZ;
}

PLUGIN_EXPORT void Shutdown()
{
    if (s.log)
        std::fclose(s.log);
    s.log = nullptr;
}

PLUGIN_EXPORT void TrackCenterline(int count, void* segments, void*)
{
    BuildLine(count, static_cast<const PluginTrackSegment*>(segments));
    s.located = 0;
}

PLUGIN_EXPORT void RunStart()
{
    s.located = 0;
    s.leanAsk = s.leanDebt = 0;
    s.lastTime = 0;
}

PLUGIN_EXPORT void RunStop()
{
    s.riding = 0;
    ReleaseAll();
}

PLUGIN_EXPORT void RunDeinit()
{
    s.riding = 0;
    ReleaseAll();
}

PLUGIN_EXPORT int DrawInit(int* spriteCount, char** spriteNames, int* fontCount, char** fontNames)
{
    *spriteCount = *fontCount = 0;
    *spriteNames = *fontNames = nullptr;
    return 0;
}

// Called once a frame while the track is drawn: the frame's keys.
PLUGIN_EXPORT int Draw(int state, int* quadCount, void** quads, int* textCount, void** texts)
{
    *quadCount = *textCount = 0;
    *quads = *texts = nullptr;
    if (state == PLUGIN_DRAW_ONTRACK)
        SetFrameKeys();
    return 0;
}

PLUGIN_EXPORT void RunLap(void* data, int size)
{
    if (size < static_cast<int>(sizeof(PluginRunLap)))
        return;
    PluginRunLap lap;
    std::memcpy(&lap, data, sizeof lap);
    s.laps++;
    Say("lap %.0f: %.0f ms", lap.lap, lap.lapTime);
    if (lap.invalid)
        Say("(lap %.0f invalid)", lap.lap);
}

PLUGIN_EXPORT void RunTelemetry(void* data, int size, float time, float)
{
    if (size < static_cast<int>(sizeof(PluginRunTelemetry)) || s.line.empty())
        return;
    PluginRunTelemetry t;
    std::memcpy(&t, data, sizeof t);
    Ride(t, time);
}
