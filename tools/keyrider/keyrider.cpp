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
//
// In a race it holds the bike on its grid slot, throttle shut and front brake
// on, through the pre-start and the start sequence, and rides at the start.
//
// KEYRIDER_APEX=m: it rides each corner that far inside the centre line at
// the apex (6.6 puts a wheel on the demo circuit's apex kerbs), to see that
// such laps count. It logs the race's status and penalty messages too.
// KEYRIDER_PICKUP=1: after a fall it taps the reset key, and the game stands
// the bike up where it lies, as a racer picks his bike up; only when that
// does not bring it back does it hold the key for the reset beside the track.
// KEYRIDER_TOPSPEED=m/s rides slower than its 16 m/s, steadier on a slow
// display.
//
// KEYRIDER_FALLS="m,m,...": at each of these metres along the line, once,
// it throws the bike over with the lean key held and throttle open, to see
// where the game's reset puts it back (the reset lines say where).
//
// KEYRIDER_WIDE="from,to,offset": from one metre along the line to the
// other it rides that many metres off the line (signed as the lateral of
// its log lines), as a rider who runs wide onto the grass, to see where a
// later reset lands.
#include "engine/core/maths.h"
#include "interface/plugin_api.h"
#include "tools/keyrider/keyrider_reset.h"
#include "tools/keyrider/keyrider_start.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float kG = 9.81f;
constexpr float kStep = 1.0f;        // m between the line's points
constexpr float kTopSpeed = 16.0f;   // m/s; KEYRIDER_TOPSPEED lowers it
constexpr float kCornerLean = 16.0f; // degrees the speed plan allows in a bend
constexpr float kBraking = 2.5f;     // m/s/s the speed plan brakes at
constexpr float kMaxLean = 28.0f;    // most the path asks for
constexpr float kCloseTime = 3.5f;   // s to close an offset from the line
constexpr float kHeadingTime = 1.2f; // s to take up a heading

// What the game does with the lean keys, as shipped: the lean control eases
// towards a held key at 9.3 a second and back at the same rate; the bike's
// lean target is the input times the lean its rear tyre's grip allows, and
// the lean help carries the target towards a mix of that and the lean the
// bike has, fast away from upright and slowly back. At a few frames a
// second one frame's press is a full input, so the keys are chosen against
// this model, not against a share of full lean: a press that the slow way
// back cannot undo leaves the bike far past what was asked.
constexpr float kKeyRate = 9.3f;        // 1/s
constexpr float kLeanAtFullKey = 55.0f; // deg at full input: above the grip's own 48, as the bike rides it
constexpr float kHelpMix = 0.77f;       // the help's share of the asked lean
constexpr float kHelpBackRate = 27.0f;  // deg/s towards upright
constexpr float kHelpAwayRate = 180.0f; // deg/s at full input
constexpr float kPressCost = 1.0f;      // deg of mean lean error a press must save
constexpr float kHorizon = 1.5f;        // s the keys are chosen over
constexpr float kPulse = 0.12f;         // s a press is tried for: a tap, whatever the frame rate
constexpr float kLeanLag = 0.15f;       // s the bike's lean takes to follow its target
constexpr float kFallLean = 35.0f;      // deg past which the bike falls rather than turns

// Lost: this far off the line, or this far turned round, for this long.
constexpr float kLostLateral = 40.0f; // m
constexpr float kLostHeading = 2.0f;  // rad
constexpr float kLostFor = 2.0f;      // s
constexpr float kStuckFor = 8.0f;     // s under walking pace, throttle open
constexpr float kLaunchFor = 4.0f;    // s straight ahead off the grid

struct Point {
    float x, z;
    float heading;   // rad, positive towards +x, 0 along +z
    float curvature; // 1/m, positive turning towards +x
    float speed;     // m/s the plan allows here
};

struct {
    FILE* log;
    FILE* trace; // a line a frame, when KEYRIDER_TRACE is set
    std::vector<Point> line;
    float length;
    int located;
    int along; // index of the nearest point
    int riding;
    // From the latest telemetry.
    float leanWant, leanHad, speed;
    int throttle, brake;
    float lastTime, lastReport;
    // Recovery: crashed or lost since, and the reset.
    float crashedSince, lostSince;
    KrReset reset;
    KrStart start;
    int holding;     // on the grid, waiting for the start
    float startedAt; // s, when the start released it
    int joined;      // has been on the line since the run or the reset began
    // Once a frame: the measured frame time and the model of the game's
    // lean input and lean target under the keys chosen.
    double lastDraw;
    float frameTime;
    float input, target;
    int leanKey; // -1 left, 0 none, 1 right
    int keys[5]; // held: left, right, up, down, reset
    int laps;
    // KEYRIDER_APEX: m towards the inside at each apex, and the corners as
    // (middle, half length, turn sign) along the line.
    float apex;
    struct Corner {
        float middle, half, sign;
    };
    std::vector<Corner> corners;
    float lastAt;   // m along the line at the last record
    float topSpeed; // m/s the plan allows at most
    int pickup;     // KEYRIDER_PICKUP
    float tapAt;    // s, when the reset key was tapped to pick the bike up
    int tapped;     // since this fall
    // Falls asked for by KEYRIDER_FALLS, in metres along the line.
    std::vector<float> falls;
    size_t nextFall;
    int forcing; // throwing the bike over
    float forcingSince;
    // The stretch KEYRIDER_WIDE names, in metres along the line, and the
    // offset ridden there.
    float wideFrom, wideTo, wideOffset;
} s;

const SDL_Scancode kKeys[5] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP, SDL_SCANCODE_DOWN,
                               SDL_SCANCODE_R};
enum { LEFT, RIGHT, UP, DOWN, RESET };

__attribute__((format(printf, 1, 2))) void Say(const char* format, ...)
{
    if (!s.log)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(s.log, format, args);
    va_end(args);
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
        s.line[i].speed = k > 1e-4f ? std::min(s.topSpeed, std::sqrt(kG * tanLean / k)) : s.topSpeed;
    }
    // Braking ahead of each bend: twice round, so the bend after the line's
    // end reaches back over its start.
    for (int pass = 0; pass < 2; pass++) {
        for (int i = n - 1; i >= 0; i--) {
            const float next = At(i + 1).speed;
            s.line[i].speed = std::min(s.line[i].speed, std::sqrt(next * next + 2 * kBraking * kStep));
        }
    }
    s.corners.clear();
    float start = 0;
    for (int i = 0; i < count; i++) {
        if (seg[i].type != 0 && seg[i].radius != 0) {
            const float middle = start + seg[i].length / 2;
            const float bend = At(static_cast<int>(middle / kStep)).curvature;
            s.corners.push_back({middle, seg[i].length / 2, bend > 0 ? 1.0f : -1.0f});
        }
        start += seg[i].length;
    }
    Say("line: %d segments, %d points, %.0f m, heading convention %d, arc sign %.0f", count, n, s.length, best,
        turnSign);
}

// The offset KEYRIDER_APEX asks for at a distance along the line: towards
// each corner's inside, most at its middle, taken up and let go over 60 m
// beyond its ends (an S-bend's halves cancel where they meet).
float ApexOffset(float at)
{
    float offset = 0;
    for (const auto& c : s.corners) {
        float d = std::fabs(at - c.middle);
        d = std::min(d, std::fabs(s.length - d));
        const float w = std::clamp(1.0f - d / (c.half + 60.0f), 0.0f, 1.0f);
        offset += c.sign * s.apex * w * w * (3 - 2 * w);
    }
    return offset;
}

void Locate(float x, float z)
{
    const int n = static_cast<int>(s.line.size());
    auto dist = [&](int i) {
        const Point& p = At(i);
        return (p.x - x) * (p.x - x) + (p.z - z) * (p.z - z);
    };
    int best = s.along;
    // Searched round the lap at the start, after a reset and whenever the
    // bike is far from where it was last found.
    if (!s.located || dist(best) > 30.0f * 30.0f) {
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

// The lean input after one frame of the key k over dt, as the game eases it.
float EaseInput(float input, int k, float dt)
{
    const float step = kKeyRate * dt;
    return k > input ? std::min(input + step, float(k)) : std::max(input - step, float(k));
}

// The lean target after one frame with the lean input i, the bike at lean.
float MoveTarget(float target, float i, float lean, float speed, float dt)
{
    const float theta = i * kLeanAtFullKey * std::min(1.0f, speed / 6.0f);
    const float goal = (1 - kHelpMix) * lean + kHelpMix * theta;
    const float q = speed < 20 ? 1.0f : 1.0f - 2.0f * std::atan(0.015f * (speed - 20)) / MTH_PI_F;
    const float slow = kHelpBackRate * q;
    const bool back = (target > 0 && goal < target && goal >= 0) || (target < 0 && goal > target && goal <= 0);
    const float rate = back ? slow : std::max((kHelpAwayRate * q - slow) * (goal >= 0 ? i : std::fabs(i)) + slow, 0.0f);
    const float step = rate * dt;
    return goal > target ? std::min(target + step, goal) : std::max(target - step, goal);
}

void StartReset(float time)
{
    if (s.forcing)
        Say("t %.1f the forced fall did not come", time);
    s.forcing = 0;
    KrResetStart(&s.reset, time);
    Say("t %.1f reset at %.0f m", time, s.along * kStep);
}

// Brought to a stand for the reset key.
void HoldReset()
{
    s.throttle = 0;
    s.brake = s.speed > 0.5f;
    s.leanWant = 0;
}

void Ride(const PluginRunTelemetry& t, float time)
{
    s.riding = 1;
    s.speed = t.speed;
    // The lean the bike has, signed as the lean keys' input (right positive).
    s.leanHad = -t.roll;
    const float x = t.position[0], z = t.position[2];
    const int hold = KrStartHold(&s.start);
    if (hold != s.holding)
        Say(hold ? "t %.1f held on the grid at %.1f %.1f" : "t %.1f the start: riding from %.1f %.1f", time, x, z);
    if (s.holding && !hold)
        s.startedAt = time;
    s.holding = hold;
    if (hold) {
        // Standing in the slot, so neither lost nor stuck: the race would
        // take a reset from the grid as a rider leaving it.
        s.throttle = 0;
        s.brake = 1;
        s.leanWant = 0;
        s.lostSince = s.crashedSince = 0;
        s.lastTime = time;
        return;
    }
    if (KrResetSee(&s.reset, KrSample{time, x, z, t.speed, t.crashed})) {
        s.located = 0;
        Locate(x, z);
        Say("t %.1f reset over at %.1f %.1f, along %.0f m%s", time, x, z, s.along * kStep,
            t.crashed ? ", still down" : "");
        s.located = 0;
        s.lostSince = s.crashedSince = 0;
        s.joined = 0;
    }
    if (t.crashed) {
        if (s.forcing)
            Say("t %.1f down at %.1f %.1f", time, x, z);
        s.forcing = 0;
        if (s.crashedSince == 0)
            s.crashedSince = time;
        if (s.pickup && !s.tapped && !s.reset.active && time - s.crashedSince > 3.0f && t.speed <= KR_STOPPED) {
            s.tapped = 1;
            s.tapAt = time;
            Say("t %.1f picked up where it lies at %.1f %.1f", time, x, z);
        }
        // Back on the bike after a while, as a person would ask for it.
        if (!s.reset.active && time - s.crashedSince > (s.pickup ? 8.0f : 3.0f))
            StartReset(time);
        HoldReset();
        s.lastTime = time;
        return;
    }
    s.crashedSince = 0;
    s.tapped = 0;
    if (s.reset.active) {
        HoldReset();
        s.lastTime = time;
        return;
    }
    Locate(x, z);
    const float at = s.along * kStep;
    if (!s.forcing && s.nextFall < s.falls.size() && at >= s.falls[s.nextFall] && at < s.falls[s.nextFall] + 30) {
        s.forcing = 1;
        s.forcingSince = time;
        s.nextFall++;
        Say("t %.1f fall forced at %.0f m (%.1f %.1f)", time, at, x, z);
    }
    if (s.forcing && time - s.forcingSince > 8.0f) {
        s.forcing = 0;
        Say("t %.1f the forced fall did not come", time);
    }
    const Point& here = At(s.along);
    const float speed = t.speed;
    const float dx = std::sin(here.heading), dz = std::cos(here.heading);
    const float lateral = (x - here.x) * dz - (z - here.z) * dx;
    const float v = std::max(speed, 3.0f);
    // Off the line where KEYRIDER_WIDE asks: the path is followed at that
    // offset, so the bike runs wide and comes back as the offset does.
    // Elsewhere, with KEYRIDER_APEX, on each apex's kerb, aimed at the offset
    // a little ahead: closing on it takes seconds.
    const bool runningWide = at >= s.wideFrom && at < s.wideTo;
    const float want = runningWide ? s.wideOffset : s.apex != 0 ? ApexOffset(at + v) : 0.0f;
    const float offLine = lateral - want;
    // Where the chassis points: its forward axis, the rotation's third column.
    const float heading = std::atan2(t.orientation[2], t.orientation[8]);
    const float headingErr = Wrap(heading - here.heading);

    // The turn the line makes where the lean asked now will have built,
    // and a correction that brings the bike onto it as a damped swing of
    // about ten seconds: the heading is steered towards one that closes
    // the offset in a few seconds, at a shallow angle from far off (out of
    // the pit lane). Quicker swings rock the bike: its lean answers the
    // keys about half a second late.
    const int lead = static_cast<int>(0.6f * speed / kStep);
    float bend = 0;
    for (int i = lead; i <= lead + 4; i++)
        bend += At(s.along + i).curvature / 5;
    // Off the grid straight ahead, as a racer starts: a turn towards the
    // line from a standstill throws the bike over.
    const bool launching = s.startedAt > 0 && time - s.startedAt < kLaunchFor;
    const float headingWant = launching ? 0.0f : -std::clamp(offLine / (v * kCloseTime), -0.35f, 0.35f);
    // Where each apex was passed, for the check of laps ridden on the kerbs.
    for (const auto& c : s.corners)
        if (s.lastAt < c.middle && at >= c.middle && at - s.lastAt < 20)
            Say("t %.1f apex at %.0f m passed at lateral %.2f (inside %+.0f)", time, c.middle, lateral, c.sign);
    s.lastAt = at;
    const float turn = bend - (headingErr - headingWant) / (v * kHeadingTime);
    s.leanWant = std::clamp(MthRadToDegF(std::atan(speed * speed * turn / kG)), -kMaxLean, kMaxLean);

    // Lost: far off the line, turned round or held up against something
    // beside the track (a gantry's leg) for a while; the check wants a lap,
    // and the game's reset puts the bike back beside the last gate. Not on
    // the way out of the pit, where the stall may stand far off the line
    // and turned across it (and a reset is back to the stall).
    if (std::fabs(offLine) < 8.0f && std::fabs(headingErr) < 0.5f)
        s.joined = 1;
    const bool astray = std::fabs(offLine) > kLostLateral || std::fabs(headingErr) > kLostHeading;
    const bool lost = s.joined && (astray || speed < 1.0f);
    const float lostFor = astray ? kLostFor : kStuckFor;
    if (!lost)
        s.lostSince = 0;
    else if (s.lostSince == 0)
        s.lostSince = time;
    else if (time - s.lostSince > lostFor) {
        StartReset(time);
        HoldReset();
        return;
    }

    // Speed: the plan a little ahead, held with the throttle and the brake.
    float plan = std::min(At(s.along + static_cast<int>(speed * 0.5f)).speed, here.speed + 2.0f);
    // Slowed for a stretch ridden wide, from a braking distance before it:
    // steered off the line at full pace the bike falls.
    const bool wide = at >= s.wideFrom - 40.0f && at < s.wideTo;
    if (std::fabs(offLine) > 6.0f || std::fabs(headingErr) > 0.5f || wide)
        plan = std::min(plan, 8.0f);
    const float leaned = std::fabs(s.leanHad);
    s.throttle = speed < plan - 0.5f && leaned < 35.0f;
    s.brake = speed > plan + 1.0f && (leaned < 25.0f || speed > plan + 3.0f);

    if (time - s.lastReport >= 1.0f || time < s.lastReport) {
        s.lastReport = time;
        Say("t %.1f along %.0f m speed %.1f lateral %.1f (wanted %.1f) heading %.2f lean %.1f/%.1f", time,
            s.along * kStep, speed, lateral, want, headingErr, s.leanHad, s.leanWant);
        Say("  frame %.0f ms input %.2f target %.1f lean read %.1f", s.frameTime * 1000, s.input, s.target,
            t.chassisAngle2);
    }
    s.lastTime = time;
}

double Seconds()
{
    return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// One frame's keys. The key pushed now is read at the next frame's start
// and held for that frame: the model is moved over the frame just gone by
// the key chosen before it, then each choice is tried over the next frame
// (and the one after, released) against the lean the path asks for.
void SetFrameKeys()
{
    const double now = Seconds();
    const float dt = s.lastDraw > 0 ? static_cast<float>(std::clamp(now - s.lastDraw, 0.0, 0.5)) : 0.0f;
    s.lastDraw = now;
    if (dt > 0)
        s.frameTime = s.frameTime > 0 ? s.frameTime + (dt - s.frameTime) * 0.2f : dt;
    if (!s.riding) {
        ReleaseAll();
        s.input = s.target = 0;
        s.leanKey = 0;
        return;
    }
    if (s.holding) {
        // No lean key: the bike stands upright in its slot.
        SetKey(LEFT, 0);
        SetKey(RIGHT, 0);
        SetKey(UP, 0);
        SetKey(DOWN, 1);
        SetKey(RESET, 0);
        s.input = s.target = 0;
        s.leanKey = 0;
        return;
    }
    if (s.forcing) {
        // Leant over on the throttle, then the brake: the front tucks.
        const int braking = s.lastTime - s.forcingSince > 1.0f;
        SetKey(LEFT, 0);
        SetKey(RIGHT, 1);
        SetKey(UP, !braking);
        SetKey(DOWN, braking);
        SetKey(RESET, 0);
        s.leanKey = 1;
        return;
    }
    s.input = EaseInput(s.input, s.leanKey, dt);
    s.target = MoveTarget(s.target, s.input, s.leanHad, s.speed, dt);
    // The model's parameters are guesses (the grip changes with load and
    // heat): held to the lean the bike settles at.
    s.target += (s.leanHad - s.target) * std::min(1.0f, dt / 0.5f);

    // Each choice, a single press now or none, is played over the next
    // second and a half of frames. At a few frames a second one frame's
    // press is a full input that throws the bike's lean target most of the
    // way it can go and the help takes it back only slowly, so the keys work
    // as pulses: what counts is the lean summed over the stretch (the turn
    // it makes), with a smaller share for each frame's miss. (A press a
    // frame later, tried beside them, missed as little in that sum and was
    // put off frame after frame.) A press is also made only for a clear
    // gain: a frame that runs long (a screenshot, a stall) holds the key
    // pressed with it all the while.
    const float next = std::max(s.frameTime, 0.005f);
    // A press is tried as a tap of about a tenth of a second, as many frames
    // as that takes: at thirty frames a second one frame's press moves the
    // input too little to be worth its cost, and the bike was never leant.
    const int horizon = std::clamp(static_cast<int>(kHorizon / next), 2, 128);
    const int pulse = std::max(1, static_cast<int>(kPulse / next + 0.5f));
    int choice = 0;
    float best = 1e30f;
    for (int now : {0, 1, -1}) {
        float input = s.input, target = s.target, lean = s.leanHad, sum = 0, miss = 0, danger = 0;
        for (int f = 0; f < horizon; f++) {
            input = EaseInput(input, f < pulse ? now : 0, next);
            target = MoveTarget(target, input, lean, s.speed, next);
            lean += (target - lean) * std::min(1.0f, next / kLeanLag);
            sum += lean - s.leanWant;
            miss += std::fabs(lean - s.leanWant);
            // Far past the lean the path asks at most the bike falls over
            // rather than follow its target.
            danger += std::max(0.0f, std::fabs(lean) - kFallLean);
        }
        const float cost = (std::fabs(sum) + 0.5f * miss + 100.0f * danger) / horizon + (now != 0 ? kPressCost : 0.0f);
        if (cost < best) {
            best = cost;
            choice = now;
        }
    }
    if (s.trace) {
        std::fprintf(s.trace, "%.3f %.1f %.1f %.2f %.1f %d %.1f %.1f\n", s.lastTime, s.leanHad, s.leanWant, s.input,
                     s.target, choice, s.speed, dt * 1000);
        std::fflush(s.trace);
    }
    s.leanKey = choice;
    SetKey(RIGHT, choice > 0);
    SetKey(LEFT, choice < 0);
    SetKey(UP, s.throttle);
    SetKey(DOWN, s.brake);
    SetKey(RESET, KrResetKey(&s.reset, s.lastTime, s.speed) || (s.tapped && s.lastTime - s.tapAt < 0.4f));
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
    s.topSpeed = kTopSpeed;
    s.pickup = std::getenv("KEYRIDER_PICKUP") != nullptr;
    if (const char* top = std::getenv("KEYRIDER_TOPSPEED")) {
        const float v = std::strtof(top, nullptr);
        if (v >= 5.0f && v < kTopSpeed)
            s.topSpeed = v;
    }
    if (const char* apex = std::getenv("KEYRIDER_APEX")) {
        const float m = std::strtof(apex, nullptr);
        s.apex = m == m ? std::clamp(m, -20.0f, 20.0f) : 0.0f;
    }
    if (std::getenv("KEYRIDER_TRACE")) {
        std::snprintf(path, sizeof path, "%s/keyrider_trace.txt",
                      userDataFolder && userDataFolder[0] ? userDataFolder : ".");
        s.trace = std::fopen(path, "w");
    }
    if (const char* falls = std::getenv("KEYRIDER_FALLS")) {
        for (const char* c = falls; *c;) {
            char* end = nullptr;
            const float m = std::strtof(c, &end);
            if (end == c)
                break;
            s.falls.push_back(m);
            c = *end == ',' ? end + 1 : end;
        }
        std::sort(s.falls.begin(), s.falls.end());
    }
    if (const char* wide = std::getenv("KEYRIDER_WIDE")) {
        float from = 0, to = 0, offset = 0;
        if (std::sscanf(wide, "%f,%f,%f", &from, &to, &offset) == 3 && from < to) {
            s.wideFrom = from;
            s.wideTo = to;
            s.wideOffset = offset;
        }
    }
    return PLUGIN_RATE_100HZ;
}

PLUGIN_EXPORT void Shutdown()
{
    if (s.log)
        std::fclose(s.log);
    if (s.trace)
        std::fclose(s.trace);
    s.log = s.trace = nullptr;
}

PLUGIN_EXPORT void TrackCenterline(int count, void* segments, void*)
{
    BuildLine(count, static_cast<const PluginTrackSegment*>(segments));
    s.located = 0;
}

PLUGIN_EXPORT void RunStart()
{
    s.located = 0;
    s.input = s.target = 0;
    s.leanKey = 0;
    s.lastTime = s.lastReport = 0;
    s.crashedSince = s.lostSince = 0;
    s.reset = KrReset{};
    s.joined = 0;
    s.startedAt = 0;
    s.forcing = 0;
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

PLUGIN_EXPORT void RaceSession(void* data, int size)
{
    if (size < static_cast<int>(sizeof(PluginRaceSession)))
        return;
    PluginRaceSession r;
    std::memcpy(&r, data, sizeof r);
    KrStartSession(&s.start, r.session, r.state);
}

PLUGIN_EXPORT void RaceSessionState(void* data, int size)
{
    if (size < static_cast<int>(sizeof(PluginRaceSessionState)))
        return;
    PluginRaceSessionState r;
    std::memcpy(&r, data, sizeof r);
    KrStartSessionState(&s.start, r.session, r.state);
}

PLUGIN_EXPORT void RaceClassification(void* data, int size, void*, int)
{
    if (size < static_cast<int>(sizeof(PluginRaceClassification)))
        return;
    PluginRaceClassification r;
    std::memcpy(&r, data, sizeof r);
    KrStartTick(&s.start, r.session, r.state);
}

PLUGIN_EXPORT void RaceCommunication(void* data, int size)
{
    if (size < static_cast<int>(sizeof(PluginRaceCommunication)))
        return;
    PluginRaceCommunication c;
    std::memcpy(&c, data, sizeof c);
    Say("race message: rider %d kind %d status %d reason %d offence %d lap %d penalty type %d seconds %d", c.raceNumber,
        c.kind, c.status, c.reason, c.offence, c.offenceLap, c.penaltyType, c.penaltySeconds);
}

PLUGIN_EXPORT void RunLap(void* data, int size)
{
    if (size < static_cast<int>(sizeof(PluginRunLap)))
        return;
    PluginRunLap lap;
    std::memcpy(&lap, data, sizeof lap);
    s.laps++;
    Say("lap %d: %d ms", lap.lap, lap.lapTime);
    if (lap.invalid)
        Say("(lap %d invalid)", lap.lap);
}

PLUGIN_EXPORT void RunTelemetry(void* data, int size, float time, float)
{
    if (size < static_cast<int>(sizeof(PluginRunTelemetry)) || s.line.empty())
        return;
    PluginRunTelemetry t;
    std::memcpy(&t, data, sizeof t);
    Ride(t, time);
}
