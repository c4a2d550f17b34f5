// The headless pilot. Steering: the lean a bike needs for the curvature it
// must ride is atan(v^2 k / g); the pilot asks for that lean, through the
// bike's grip-limited lean, for the line's curvature a little ahead (the lean
// takes a few tenths of a second to build) plus the curvature that brings it
// back onto the line: a critically damped return over a distance that grows
// with speed. Speed: each point of the line allows what the planned lean
// gives in its curvature, and a backward pass over the line brings the
// braking points in at the planned deceleration.
#include "tools/pilot/pilot.h"

#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_steer.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/track_line.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_telemetry.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_telemetry.h"
#include "engine/vehicles/kart/local_kart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kStep = 2.0f; // m of centre line between the line's samples
constexpr float kG = 9.81f;
// Within this of the line the bike rides on the track (the asphalt is 12 m
// wide, the line never nearer than a metre to its edge).
constexpr float kOnLine = 4.0f;

float Wrap(float a)
{
    while (a > MTH_PI_F)
        a -= 2.0f * MTH_PI_F;
    while (a < -MTH_PI_F)
        a += 2.0f * MTH_PI_F;
    return a;
}

// The line's point at a distance along it, between its samples.
const PilotLinePoint& At(const Pilot* p, float s)
{
    const int n = static_cast<int>(p->line.size());
    float w = std::fmod(s, p->length);
    if (w < 0.0f)
        w += p->length;
    int i = static_cast<int>(w / (p->length / n));
    return p->line[std::clamp(i, 0, n - 1)];
}

// Samples the line evenly along its own length and smooths it.
bool SampleLine(Pilot* p, const TrackLine* tl)
{
    const int raw = std::max(2, static_cast<int>(tl->centreLength / kStep));
    std::vector<Vec3> pts(static_cast<size_t>(raw));
    for (int i = 0; i < raw; i++)
        TlnPointAt(tl, static_cast<float>(i) * tl->centreLength / raw, &pts[static_cast<size_t>(i)]);
    std::vector<float> arc(static_cast<size_t>(raw) + 1, 0.0f);
    for (int i = 0; i < raw; i++) {
        const Vec3& a = pts[static_cast<size_t>(i)];
        const Vec3& b = pts[static_cast<size_t>((i + 1) % raw)];
        arc[static_cast<size_t>(i) + 1] = arc[static_cast<size_t>(i)] + std::hypot(b.x - a.x, b.z - a.z);
    }
    p->length = arc[static_cast<size_t>(raw)];
    if (!(p->length > 10.0f))
        return false;
    const int n = std::max(8, static_cast<int>(p->length / kStep));
    p->line.assign(static_cast<size_t>(n), PilotLinePoint{});
    int j = 0;
    for (int i = 0; i < n; i++) {
        const float s = static_cast<float>(i) * p->length / n;
        while (j + 1 < raw && arc[static_cast<size_t>(j) + 1] < s)
            j++;
        const Vec3& a = pts[static_cast<size_t>(j)];
        const Vec3& b = pts[static_cast<size_t>((j + 1) % raw)];
        const float seg = arc[static_cast<size_t>(j) + 1] - arc[static_cast<size_t>(j)];
        const float t = seg > 0.0f ? (s - arc[static_cast<size_t>(j)]) / seg : 0.0f;
        p->line[static_cast<size_t>(i)].x = a.x + (b.x - a.x) * t;
        p->line[static_cast<size_t>(i)].z = a.z + (b.z - a.z) * t;
    }
    const float ds = p->length / n;
    // A rider rides through the small kinks where the line's pieces join:
    // the points are smoothed over about 10 m either side.
    std::vector<PilotLinePoint> copy;
    const int w = std::max(1, static_cast<int>(5.0f / ds));
    for (int pass = 0; pass < 3; pass++) {
        copy = p->line;
        for (int i = 0; i < n; i++) {
            float sx = 0.0f, sz = 0.0f;
            for (int k = -w; k <= w; k++) {
                const PilotLinePoint& q = copy[static_cast<size_t>(((i + k) % n + n) % n)];
                sx += q.x, sz += q.z;
            }
            p->line[static_cast<size_t>(i)].x = sx / (2 * w + 1);
            p->line[static_cast<size_t>(i)].z = sz / (2 * w + 1);
        }
    }
    return true;
}

// Headings, curvatures and the speeds a cornering grip of lateralG (g) and
// the limits' braking allow.
void PlanSpeeds(Pilot* p, float lateralG)
{
    const int n = static_cast<int>(p->line.size());
    const float ds = p->length / n;
    for (int i = 0; i < n; i++) {
        const PilotLinePoint& a = p->line[static_cast<size_t>((i + n - 1) % n)];
        const PilotLinePoint& b = p->line[static_cast<size_t>((i + 1) % n)];
        p->line[static_cast<size_t>(i)].heading = std::atan2(b.x - a.x, b.z - a.z);
    }
    // Curvature over 12 m: the line's samples are too close for a cleaner
    // derivative of the heading.
    const int h = std::max(1, static_cast<int>(6.0f / ds));
    for (int i = 0; i < n; i++) {
        const float d = Wrap(p->line[static_cast<size_t>((i + h) % n)].heading -
                             p->line[static_cast<size_t>((i + n - h) % n)].heading);
        p->line[static_cast<size_t>(i)].curvature = d / (2.0f * h * ds);
    }
    for (PilotLinePoint& q : p->line) {
        const float k = std::fabs(q.curvature);
        q.speed = k > 1e-5f ? std::min(100.0f, std::sqrt(kG * lateralG / k)) : 100.0f;
    }
    // Braking points: twice round, so the corners after the line's end
    // reach back over its start.
    // The tyres share their grip between cornering and braking: braking in
    // a bend leaves what the cornering has not taken (a friction ellipse).
    const float a = p->limits.brakeG * kG;
    for (int pass = 0; pass < 2; pass++) {
        for (int i = n - 1; i >= 0; i--) {
            const float next = p->line[static_cast<size_t>((i + 1) % n)].speed;
            float& v = p->line[static_cast<size_t>(i)].speed;
            const float lat = next * next * std::fabs(p->line[static_cast<size_t>(i)].curvature) / (kG * lateralG);
            // Cubed: the bike washes its front out braking hard into a
            // tightening bend, so the plan brakes mostly upright before it.
            const float share = std::pow(std::sqrt(std::max(0.05f, 1.0f - lat * lat)), 3.0f);
            v = std::min(v, std::sqrt(next * next + 2.0f * a * share * ds));
        }
    }
}

// Where the bike projects onto the line: a search of the whole line the
// first time, then a walk from the last place.
void Locate(Pilot* p, float x, float z)
{
    const int n = static_cast<int>(p->line.size());
    const float ds = p->length / n;
    const auto dist2 = [&](int i) {
        const PilotLinePoint& q = p->line[static_cast<size_t>(((i % n) + n) % n)];
        return (q.x - x) * (q.x - x) + (q.z - z) * (q.z - z);
    };
    int best = 0;
    if (!p->located) {
        for (int i = 1; i < n; i++)
            if (dist2(i) < dist2(best))
                best = i;
        p->located = 1;
    } else {
        const int from = static_cast<int>(p->along / ds);
        best = from;
        for (int i = from - 10; i <= from + 40; i++)
            if (dist2(i) < dist2(best))
                best = i;
        best = ((best % n) + n) % n;
    }
    const PilotLinePoint& q = p->line[static_cast<size_t>(best)];
    const float dx = std::sin(q.heading), dz = std::cos(q.heading);
    const float along = (x - q.x) * dx + (z - q.z) * dz;
    p->along = std::fmod(best * ds + along + p->length, p->length);
}

} // namespace

int PilotRead(int bikeId, PilotView* view)
{
    std::memset(view, 0, sizeof(*view));
    const LocalBike* bike = PhyWorldFindBikeLocal(bikeId);
    if (!bike)
        return 1;
    const BikeStepState& s = bike->step;
    std::memcpy(view->chassisPose, s.chassisPose.m, sizeof(view->chassisPose));
    view->velocity[0] = s.velocity.x, view->velocity[1] = s.velocity.y, view->velocity[2] = s.velocity.z;
    view->speed = static_cast<float>(bike->derived.speed);
    view->gear = bike->drive.gearbox.gear;
    view->engineSpeed = static_cast<float>(bike->run.engineSpeed);
    view->clock = bike->clock;
    return 0;
}

int PilotStart(Pilot* pilot, int world, int bikeId, const char* linePath, const PilotLimits& limits)
{
    *pilot = Pilot{};
    pilot->limits = limits;
    if (!PhyWorldFindBikeLocal(bikeId))
        return 1;
    int handle = 0;
    if (PhyTrackLoadLine(world, &handle, linePath, 0, 1) != 0)
        return 1;
    const TrackLine* tl = TlnGet(handle);
    if (!tl || !SampleLine(pilot, tl) || BikeSetTrackLine(bikeId, handle) != 0) {
        TlnFree(handle);
        *pilot = Pilot{};
        return 1;
    }
    PlanSpeeds(pilot, std::tan(MthDegToRadF(limits.leanDeg)));
    pilot->bikeId = bikeId;
    pilot->lineHandle = handle;
    BikeSetAutoShift(bikeId, 1);
    BikeSetShiftHelp(bikeId, 1);
    BikeSetAutoClutch(bikeId, 1);
    BikeSetBrakeHelp(bikeId, 0);
    BikeSetThrottleHelp(bikeId, 1);
    BikeSetWheelingHelp(bikeId, 1);
    // The pilot shapes its own lean: the target follows its input directly.
    BikeSetSteerAssist(bikeId, 0, 0.0f);
    return 0;
}

void PilotStop(Pilot* pilot)
{
    if (pilot->lineHandle)
        TlnFree(pilot->lineHandle);
    pilot->lineHandle = 0;
    pilot->line.clear();
}

float PilotLineAhead(const Pilot* pilot, float a, float b)
{
    float d = std::fmod(b - a, pilot->length);
    return d < 0.0f ? d + pilot->length : d;
}

void PilotTick(Pilot* p)
{
    if (p->line.empty() || PilotRead(p->bikeId, &p->view) != 0)
        return;
    const PilotView& v = p->view;
    const float* m = v.chassisPose;
    const float x = m[3], z = m[11];
    Locate(p, x, z);
    const float speed = v.speed;
    const PilotLinePoint& here = At(p, p->along);

    // Lateral place and heading against the line; the heading of travel
    // once the bike moves, of the chassis before.
    const float dx = std::sin(here.heading), dz = std::cos(here.heading);
    const PilotLinePoint& next = At(p, p->along + p->length / p->line.size());
    const float frac = std::fmod(p->along, p->length / p->line.size()) / (p->length / p->line.size());
    const float lx = here.x + (next.x - here.x) * frac, lz = here.z + (next.z - here.z) * frac;
    p->lateral = (x - lx) * dz - (z - lz) * dx;
    const float heading = speed > 2.0f ? std::atan2(v.velocity[0], v.velocity[2]) : std::atan2(m[2], m[10]);
    p->headingErr = Wrap(heading - here.heading);
    const LocalBike* bike = PhyWorldFindBikeLocal(p->bikeId);
    if (bike && !bike->rider.fallen && std::fabs(p->lateral) < kOnLine) {
        p->backAlong = p->along;
        p->backKnown = 1;
    }

    // Curvature ahead, over the stretch the lean takes to build.
    const float t = p->limits.previewTime;
    const float from = speed * t * 0.5f, to = speed * t * 1.5f + 2.0f;
    float k = 0.0f;
    int samples = 0;
    for (float s = from; s <= to; s += 2.0f, samples++)
        k += At(p, p->along + s).curvature;
    k = samples > 0 ? k / samples : here.curvature;
    // Faster than 35 m/s the return lengthens further: the lean lags the
    // ask by a few tenths of a second, which at top speed made the return
    // weave across the straight with a growing swing.
    const float L = 8.0f + 0.8f * speed + 0.8f * std::max(0.0f, speed - 35.0f);
    const float want = k - p->lateral / (L * L) - 2.0f * std::sin(p->headingErr) / L;
    p->leanWant = MthRadToDegF(std::atan(speed * speed * want / kG));
    // The bike's own limit rides on the grip under its tyres, which the
    // pilot can only guess: what it asks for follows what the bike gives.
    const float leanNow = MthRadToDegF(-std::asin(std::clamp(m[4], -1.0f, 1.0f)));
    // It compares the curvature it rode since the last tick with the one it
    // asked for then.
    const float moved = std::hypot(x - p->lastX, z - p->lastZ);
    if (speed > 5.0f && p->located > 1 && moved > 0.05f) {
        const float rode = Wrap(heading - p->lastHeading) / moved;
        const float had = MthRadToDegF(std::atan(speed * speed * rode / kG));
        // A few degrees at most: a larger trim wound up on the corrections
        // and led the bike past its grip.
        p->leanTrim = std::clamp(p->leanTrim + (p->lastWant - had) * 0.015f, -3.0f, 3.0f);
    } else if (speed <= 5.0f) {
        p->leanTrim = 0.0f;
    }
    p->located = 2;
    p->lastX = x, p->lastZ = z, p->lastHeading = heading, p->lastWant = p->leanWant;
    const float limit = static_cast<float>(BikeGripLean(0.0, 0.8666 * p->limits.gripMu, speed));
    // Never all the grip: a bike asked for its last degrees falls past them.
    const float most = std::min(1.0f, p->limits.maxLeanDeg / std::max(limit, 1.0f));
    // The lean asked for changes at a bounded rate: a target flipped
    // quickly near the grip limit overshoots by ten degrees and more.
    const float step = p->limits.leanRateDeg * 0.03f;
    const float goal = std::clamp(p->leanWant + p->leanTrim, -p->limits.maxLeanDeg, p->limits.maxLeanDeg);
    p->leanAsked = std::clamp(goal, p->leanAsked - step, p->leanAsked + step);
    p->lean = limit > 1.0f ? std::clamp(p->leanAsked / limit, -most, most) : 0.0f;

    // Speed: the plan a little ahead, followed with throttle and brakes.
    p->targetSpeed = std::min(At(p, p->along + speed * 0.5f).speed, At(p, p->along).speed + 2.0f);
    const float err = p->targetSpeed - speed;
    p->throttle = p->frontBrake = p->rearBrake = 0.0f;
    if (err > 0.0f) {
        // Drive grows as the bike stands up out of a bend, the lean it has
        // as well as the one it asks for.
        const float leaned = std::max(std::fabs(p->leanWant), std::fabs(leanNow));
        const float ceiling = std::clamp(1.2f - leaned / 45.0f, 0.4f, 1.0f);
        p->throttle = std::clamp(0.2f + 0.4f * err, 0.0f, ceiling);
    } else if (err < -0.5f) {
        // Leaned over, the tyres have less to give to the brakes.
        const float leaned = std::max(std::fabs(p->leanWant), std::fabs(leanNow));
        const float c = std::cos(MthDegToRadF(std::min(leaned, 60.0f)));
        p->frontBrake = std::clamp(0.35f + 0.1f * (-err), 0.0f, 0.6f) * std::pow(c, 4.0f);
        p->rearBrake = 0.0f * p->frontBrake;
    }
    // The front eases when the chassis pitches forward over the rear wheel.
    const float pitch = MthRadToDegF(std::asin(std::clamp(m[6], -1.0f, 1.0f)));
    if (pitch < -6.0f)
        p->frontBrake *= std::max(0.0f, 1.0f - (-6.0f - pitch) / 3.0f);
    // And the throttle eases as the front lifts past the squat of full
    // drive: with a light tank the front rose on the main straight and a
    // wheel landing on turned bars at 45 m/s threw the bike down.
    if (pitch > 2.5f)
        p->throttle *= std::max(0.3f, 1.0f - (pitch - 2.5f) / 2.0f);

    // In first gear the slipping automatic clutch already drags the rear
    // tyre, which braking has all but unloaded: a harder front brake lifts
    // it off the road and the bike steps out into a bend.
    if (v.gear == 1)
        p->frontBrake = std::min(p->frontBrake, 0.3f);
    // A rider squeezes the lever over a few tenths of a second and lets it
    // off a little quicker: a lever snapped on and off each tick pitched the
    // bike on its fork until the rear wheel left the road.
    p->frontBrake = std::clamp(p->frontBrake, p->lastBrake - 0.12f, p->lastBrake + 0.08f);
    if (p->frontBrake > 0.0f)
        p->throttle = 0.0f;
    p->lastBrake = p->frontBrake;

    BikeSetLean(p->bikeId, p->lean);
    BikeSetThrottle(p->bikeId, p->throttle);
    BikeSetFrontBrake(p->bikeId, p->frontBrake);
    BikeSetRearBrake(p->bikeId, p->rearBrake);
}

// ---- four wheels ----
//
// Steering: the front wheels turn the vehicle on the arc their angle and the
// wheelbase give, tan(delta) = wheelbase x k, for the line's curvature just
// ahead plus a critically damped return onto the line. The steer input for
// a wheel angle is read from the vehicle's own steering geometry at the
// start. Speed: as the bike's plan, from a cornering grip in g.

namespace {

// Heading (rad, 0 along +z, positive towards +x) of a frame's third axis.
float HeadingOf(const Mat4& m)
{
    return std::atan2(m.m[2], m.m[10]);
}

// Mean heading of the front wheels' level frames at a steer value, the
// kart's steering geometry evaluated where it stands.
float FrontWheelHeading(LocalKart* kart, float steer)
{
    kart->steering = steer;
    KartSteeringGeometry(kart);
    float h = 0.0f;
    for (int w = 0; w < 2; w++) {
        KartWheelFrame(kart, w);
        h += Wrap(HeadingOf(kart->wheels[w].levelFrame) - HeadingOf(kart->bodyPoses[0]));
    }
    return 0.5f * h;
}

// Moves each point of the line towards the track's centre by up to half
// the track, so that the outer wheels stay on the asphalt the line's edge
// margin leaves them; points off the surface stay.
void Inset(Pilot* p, PhysWorld* world, float by)
{
    const int n = static_cast<int>(p->line.size());
    std::vector<PilotLinePoint> orig = p->line;
    const auto lateralAt = [&](float x, float z, float* lat) {
        int section = 0;
        float at = 0, groove = 0, marbles = 0, wet = 0;
        return PhyTrackQuerySurface(world, x, z, 1000.0f, &section, &at, lat, &groove, &marbles, &wet) == 0;
    };
    for (int i = 0; i < n; i++) {
        const PilotLinePoint& a = orig[static_cast<size_t>((i + n - 1) % n)];
        const PilotLinePoint& b = orig[static_cast<size_t>((i + 1) % n)];
        const PilotLinePoint& q = orig[static_cast<size_t>(i)];
        const float h = std::atan2(b.x - a.x, b.z - a.z);
        const float rx = std::cos(h), rz = -std::sin(h); // towards +x of the direction
        float here = 0, plus = 0, minus = 0;
        if (!lateralAt(q.x, q.z, &here) || !lateralAt(q.x + 0.5f * rx, q.z + 0.5f * rz, &plus) ||
            !lateralAt(q.x - 0.5f * rx, q.z - 0.5f * rz, &minus))
            continue;
        const float side = std::fabs(plus) < std::fabs(minus) ? 1.0f : -1.0f;
        const float d = side * std::min(by, std::fabs(here));
        p->line[static_cast<size_t>(i)].x = q.x + d * rx;
        p->line[static_cast<size_t>(i)].z = q.z + d * rz;
    }
}

int StartFourWheels(Pilot* pilot, int world, const char* linePath, const PilotLimits& limits);

} // namespace

PilotLimits PilotFourWheelLimits()
{
    PilotLimits l;
    l.lateralG = 0.4f;
    l.brakeG = 0.45f;
    l.previewTime = 0.3f;
    return l;
}

// The view of a car's or kart's telemetry, whose fields share their names.
template <class Telemetry> void ViewFromTelemetry(const Telemetry& t, PilotView* view)
{
    std::memcpy(view->chassisPose, t.pose, sizeof(view->chassisPose));
    std::memcpy(view->velocity, t.velocity, sizeof(view->velocity));
    view->speed = t.speed;
    view->gear = t.gear;
    view->engineSpeed = t.engineSpeed;
    view->clock = static_cast<float>(t.clockMs) * 0.001f;
}

int PilotPutBack(Pilot* p)
{
    const LocalBike* bike = PhyWorldFindBikeLocal(p->bikeId);
    if (!bike || p->line.empty() || !p->located)
        return 1;
    const float along = p->backKnown ? p->backAlong : p->along;
    const size_t n = p->line.size();
    const PilotLinePoint& q = p->line[std::min(n - 1, static_cast<size_t>(along / p->length * n))];
    if (BikePlace(p->bikeId, q.x, q.z, MthRadToDegF(q.heading), bike->step.origin.y + 2.0f) != 0)
        return 1;
    // Found again from scratch: the walk from the last place looks only a
    // few metres back.
    p->located = 0;
    p->along = along;
    return 0;
}

int PilotReadKart(int kartId, PilotView* view)
{
    std::memset(view, 0, sizeof(*view));
    // Read as any caller of the engine would; view 3 leaves the three
    // readers' steering averages and shift results to them.
    KartTelemetry t;
    if (KartGetTelemetry(kartId, &t, 3) != 0)
        return 1;
    ViewFromTelemetry(t, view);
    return 0;
}

int PilotStartKart(Pilot* pilot, int world, int kartId, const char* linePath, const PilotLimits& limits)
{
    *pilot = Pilot{};
    pilot->limits = limits;
    LocalKart* kart = PhyWorldFindKartLocal(kartId);
    PhysWorld* w = PhyWorldGet(world);
    if (!kart || !w || !(limits.lateralG > 0.0f))
        return 1;
    const Vec3* t = kart->geometry.tyrePos;
    pilot->wheelbase = std::fabs(0.5f * (t[0].z + t[1].z) - 0.5f * (t[2].z + t[3].z));
    pilot->halfTrack = 0.5f * std::max(std::fabs(t[0].x - t[1].x), std::fabs(t[2].x - t[3].x));
    // Half the steer's travel gives a wheel angle well inside the linkage's
    // reach. The kart need not be placed yet: the geometry is evaluated on
    // level bodies at the origin, then put back as it was.
    const float was = kart->steering;
    Mat4 poses[3];
    for (int b = 0; b < 3; b++) {
        poses[b] = kart->bodyPoses[b];
        Mat4Identity(&kart->bodyPoses[b]);
    }
    const float straight = FrontWheelHeading(kart, 0.0f);
    pilot->steerGain = (FrontWheelHeading(kart, 0.5f) - straight) / 0.5f;
    for (int b = 0; b < 3; b++)
        kart->bodyPoses[b] = poses[b];
    FrontWheelHeading(kart, was);
    if (StartFourWheels(pilot, world, linePath, limits) != 0)
        return 1;
    pilot->kartId = kartId;
    KartSetAutoShift(kartId, 1);
    KartSetShiftHelp(kartId, 1);
    KartSetAutoClutch(kartId, 1);
    KartSetAutoIdle(kartId, 1);
    return 0;
}

namespace {

// Steer, throttle and brake of a four-wheeled vehicle from the view just
// read.
void PlanFourWheels(Pilot* p)
{
    const PilotView& v = p->view;
    const float* m = v.chassisPose;
    const float x = m[3], z = m[11];
    Locate(p, x, z);
    const float speed = v.speed;
    const PilotLinePoint& here = At(p, p->along);
    const float ds = p->length / p->line.size();
    const PilotLinePoint& next = At(p, p->along + ds);
    const float frac = std::fmod(p->along, ds) / ds;
    const float dx = std::sin(here.heading), dz = std::cos(here.heading);
    const float lx = here.x + (next.x - here.x) * frac, lz = here.z + (next.z - here.z) * frac;
    p->lateral = (x - lx) * dz - (z - lz) * dx;
    // The chassis' heading: a kart sliding a little still points where its
    // front wheels steer from.
    const float heading = std::atan2(m[2], m[10]);
    p->headingErr = Wrap(heading - here.heading);
    p->located = 2;

    const float t = p->limits.previewTime;
    const float from = speed * t * 0.5f, to = speed * t * 1.5f + 2.0f;
    float k = 0.0f;
    int samples = 0;
    for (float s = from; s <= to; s += 2.0f, samples++)
        k += At(p, p->along + s).curvature;
    k = samples > 0 ? k / samples : here.curvature;
    // The return is quick: the front wheels turn a kart at once, with no
    // lean to build first.
    const float L = 4.0f + 0.25f * speed;
    const float want = k - p->lateral / (L * L) - 2.0f * std::sin(p->headingErr) / L;
    // Never much past the angle a 1 g turn needs: front tyres turned beyond
    // their peak slip plough on and the kart runs wide all the same.
    const float most = std::atan(p->wheelbase * kG / std::max(speed * speed, 1.0f)) + 0.1f;
    const float delta = std::clamp(std::atan(p->wheelbase * want), -most, most);
    p->steer = std::clamp(delta / p->steerGain, -1.0f, 1.0f);

    p->targetSpeed = std::min(At(p, p->along + speed * 0.5f).speed, At(p, p->along).speed + 2.0f);
    const float err = p->targetSpeed - speed;
    p->throttle = p->brake = 0.0f;
    if (err > 0.0f)
        p->throttle = std::clamp(0.3f + 0.3f * err, 0.0f, 1.0f);
    else if (err < -0.5f)
        p->brake = std::clamp(0.3f + 0.25f * (-err), 0.0f, 1.0f);
}

// The line loaded and sampled, moved inward by half the track, and its
// speeds planned for a vehicle of the given geometry; 1 with the pilot empty
// when the line cannot be had or the geometry cannot be driven.
int StartFourWheels(Pilot* pilot, int world, const char* linePath, const PilotLimits& limits)
{
    PhysWorld* w = PhyWorldGet(world);
    int handle = 0;
    if (!w || PhyTrackLoadLine(world, &handle, linePath, 0, 1) != 0)
        return 1;
    const TrackLine* tl = TlnGet(handle);
    if (!tl || !SampleLine(pilot, tl) || !(pilot->wheelbase > 0.1f) || !(std::fabs(pilot->steerGain) > 1e-3f)) {
        TlnFree(handle);
        *pilot = Pilot{};
        return 1;
    }
    Inset(pilot, w, pilot->halfTrack);
    PlanSpeeds(pilot, limits.lateralG);
    pilot->lineHandle = handle;
    return 0;
}

// Mean heading of the front wheels' frames at a steer value, the car's
// front axle solved level at the origin.
float CarFrontHeading(LocalCar* car, float steer)
{
    car->steering.value = steer;
    CarAxlePose(car, 0);
    float h = 0.0f;
    for (int w = 0; w < 2; w++)
        h += Wrap(HeadingOf(car->wheels[w].frame));
    return 0.5f * h;
}

} // namespace

void PilotTickKart(Pilot* p)
{
    if (p->line.empty() || PilotReadKart(p->kartId, &p->view) != 0)
        return;
    PlanFourWheels(p);
    KartSetSteer(p->kartId, p->steer);
    KartSetThrottle(p->kartId, p->throttle);
    KartSetBrake(p->kartId, p->brake);
}

int PilotReadCar(int carId, PilotView* view)
{
    std::memset(view, 0, sizeof(*view));
    // As any caller of the engine reads it; view 3 leaves the three readers'
    // steering averages, shift results and peak boost to them.
    CarTelemetry t;
    if (CarGetTelemetry(carId, &t, 3) != 0)
        return 1;
    ViewFromTelemetry(t, view);
    return 0;
}

int PilotStartCar(Pilot* pilot, int world, int carId, const char* linePath, const PilotLimits& limits)
{
    *pilot = Pilot{};
    pilot->limits = limits;
    LocalCar* car = PhyWorldFindCarLocal(carId);
    if (!car || car->geometry.axleCount < 2 || !(limits.lateralG > 0.0f))
        return 1;
    // The geometry is read on the car solved level at the origin, then put
    // back as it was (the car need not be placed yet).
    const Mat4 pose = car->chassisPose;
    const float was = car->steering.value;
    Mat4Identity(&car->chassisPose);
    const float straight = CarFrontHeading(car, 0.0f);
    pilot->steerGain = (CarFrontHeading(car, 0.5f) - straight) / 0.5f;
    Vec3 c[4];
    for (int w = 0; w < 4; w++)
        c[w] = {car->wheels[w].frame.m[3], car->wheels[w].frame.m[7], car->wheels[w].frame.m[11]};
    pilot->wheelbase = std::fabs(0.5f * (c[0].z + c[1].z) - 0.5f * (c[2].z + c[3].z));
    pilot->halfTrack = 0.5f * std::max(std::fabs(c[0].x - c[1].x), std::fabs(c[2].x - c[3].x));
    car->chassisPose = pose;
    CarFrontHeading(car, was);
    CarAxlePose(car, 1);
    if (StartFourWheels(pilot, world, linePath, limits) != 0)
        return 1;
    pilot->carId = carId;
    CarSetAutoShift(carId, 1);
    CarSetShiftHelp(carId, 1);
    CarSetAutoClutch(carId, 1);
    CarSetTractionHelp(carId, 1);
    return 0;
}

void PilotTickCar(Pilot* p)
{
    if (p->line.empty() || PilotReadCar(p->carId, &p->view) != 0)
        return;
    PlanFourWheels(p);
    // A driver feels the rear wheels spin on cold tyres and eases off, as
    // traction help does only at speed.
    const LocalCar* car = PhyWorldFindCarLocal(p->carId);
    float spin = 0.0f;
    for (int w = 2; w < 4; w++)
        spin += 0.5f * std::fabs(car->wheels[w].spin) * car->wheels[w].tyre.radius;
    const float excess = spin - p->view.speed - (0.5f + 0.05f * p->view.speed);
    if (excess > 0.0f)
        p->throttle = std::min(p->throttle, std::max(0.2f, 1.0f - 0.3f * excess));
    // And lifts as the rear steps out: past 2 degrees between where the
    // chassis points and where it goes, the throttle only feeds the slide.
    const float* m = p->view.chassisPose;
    if (p->view.speed > 5.0f) {
        const float drift =
            std::fabs(Wrap(std::atan2(m[2], m[10]) - std::atan2(p->view.velocity[0], p->view.velocity[2])));
        const float slide = (drift - 2.0f * MTH_DEG_TO_RAD_F) / (4.0f * MTH_DEG_TO_RAD_F);
        if (slide > 0.0f)
            p->throttle = std::min(p->throttle, std::max(0.1f, 1.0f - slide));
    }
    CarSetClutch(p->carId, 0.0f);
    CarSetSteer(p->carId, p->steer);
    CarSetThrottle(p->carId, p->throttle);
    CarSetBrake(p->carId, p->brake);
}
