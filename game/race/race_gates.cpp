// Gates every 10 m of centre line and the tracker that follows the rider
// through them.
#include "game/race/race_gates.h"

#include "engine/core/intersect.h"
#include "engine/core/mem.h"
#include "game/race/track_scene.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

#include <climits>
#include <cmath>
#include <cstring>

GateTracker gGates = {0, nullptr, {0, 0, 0}, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0};

namespace {

constexpr float kGateSpacing = 10.0f; // metres of centre line per gate
constexpr int kEdgeTries = 5;
constexpr float kEdgeStep = 0.01f; // inward, per failed try
// The segment parameter of a move that ends on a gate line comes out a
// rounding either side of 1.
constexpr float kEndSlack = 1e-4f;
// After a reset the first gate crossed forward takes the sequence up again,
// whatever gate was held: the reset point stands half a metre inside a
// check line, a pick-up may leave the bike far off the gates' spans, and a
// rider wobbling away or riding back from there crosses the next gates
// outside their spans. Without this no gate would count until the held one
// came round again a lap later. A short cut still gains nothing: the gate
// counts only when it lies no more than a gate beyond the rider's reach,
// the track honestly come along from the gate held, before the reset as
// after it. A frame adds to the reach the track it gained, up to this many
// times the way moved (inside a bend the centre line runs longer than the
// rider's way), so a cut across the infield adds little, and takes off the
// track it lost, so circles add nothing.
constexpr float kResumeGain = 1.5f;

// The ground at a track position of the main centre line: 0 with the point.
int QueryGround(float distance, float lateral, TrackGroundPoint* point)
{
    std::memset(point, 0, sizeof(*point));
    return EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, point);
}

// Finds one edge of a gate, stepping inward (by step) while the ground is not
// found there: 0 with the point and the lateral that found it.
int FindEdge(float distance, float* lateral, float step, Vec3* edge)
{
    for (int i = 0; i < kEdgeTries; i++, *lateral += step) {
        TrackGroundPoint point;
        if (QueryGround(distance, *lateral, &point) == 0) {
            Vec3Set(edge, point.x, point.height, point.z);
            return 0;
        }
    }
    return 1;
}

void BuildGate(Gate* gate, float distance)
{
    gate->distance = distance;
    const int* lines = gTrackSceneState.lines;
    // A line that cannot be evaluated gives no edge, like ground that is
    // never found.
    gate->invalid = EngTlnEval(lines[TSC_LINE_CHECK_LEFT], distance, &gate->leftLateral) != 0 ||
                    EngTlnEval(lines[TSC_LINE_CHECK_RIGHT], distance, &gate->rightLateral) != 0;
    if (gate->invalid)
        return;
    gate->invalid = FindEdge(distance, &gate->leftLateral, kEdgeStep, &gate->left) != 0 ||
                    FindEdge(distance, &gate->rightLateral, -kEdgeStep, &gate->right) != 0;
}

// Which side of the gate line q lies on: positive ahead of the gate (the
// forward direction), negative behind it, along the gate's normal
// (-(right.z - left.z), right.x - left.x) in the ground plane.
float GateSide(const Gate& gate, const Vec3* q)
{
    const float nx = -(gate.right.z - gate.left.z);
    const float nz = gate.right.x - gate.left.x;
    return nx * (q->x - gate.left.x) + nz * (q->z - gate.left.z);
}

// The fraction across gate i at which the move from a to b crosses it
// forward; 1 when it does not.
int CrossesForward(const Gate& gate, const Vec3* a, const Vec3* b, float* fraction)
{
    float s, t;
    if (MthSegIntersect2D(a, b, &gate.left, &gate.right, &s, &t) != 0) // nearly parallel
        return 1;
    if (s < 0 || s > 1 + kEndSlack || t < 0 || t > 1)
        return 1;
    // A move that ends on the line counts; the next one, starting there, does
    // not count it again.
    if (!(GateSide(gate, b) >= 0 && GateSide(gate, a) < 0))
        return 1;
    *fraction = t;
    return 0;
}

// The valid gate before gate i, wrapping from the first gate to the last.
int PreviousValidGate(int i)
{
    int k = i;
    for (int step = 0; step < gGates.count; step++) {
        k = k == 0 ? gGates.count - 1 : k - 1;
        if (!gGates.gates[k].invalid)
            break;
    }
    return k;
}

float LapLength()
{
    return gGates.spacing * static_cast<float>(gGates.count);
}

// The track from distance a on to distance b, round the lap: negative when
// b lies behind a.
float TrackAhead(float a, float b)
{
    return std::remainder(b - a, LapLength());
}

// Whether gate i lies ahead of the held gate and no more than a gate beyond
// the reach, while a reset's window is open. Gates behind the held one lie
// nearly a lap on.
bool Resumes(int held, int i)
{
    if (!gGates.resumeKnown || held < 0 || gGates.crossed < 0)
        return false;
    const float from = gGates.gates[held].distance;
    const float gain = std::fmod(gGates.gates[i].distance - from + LapLength(), LapLength());
    const float reached = gGates.reach + TrackAhead(from, gGates.gates[gGates.crossed].distance);
    return gain > 0 && gain <= reached + gGates.spacing;
}

// Adds the frame's move from the last position to p, at track distance
// distance, to the reach.
void Reach(const Vec3* p, float distance)
{
    const float moved = std::hypot(p->x - gGates.lastPosition.x, p->z - gGates.lastPosition.z);
    gGates.reach += std::fmin(TrackAhead(gGates.lastDistance, distance), kResumeGain * moved);
}

// A gate counts when it is the first one, or the one right after the gate
// held before (invalid gates skipped): gates advance one at a time, in
// order, so short cuts and riding backwards gain nothing. After a reset it
// counts within the rider's reach whatever was held. 1 when it counted.
int Advance(int* held, float* heldFraction, int i, int before, float fraction)
{
    if (*held != -1 && *held != before && !Resumes(*held, i))
        return 0;
    *held = i;
    *heldFraction = fraction;
    return 1;
}

} // namespace

int GateBuild()
{
    GateFree();
    float length = 0;
    if (gTrackSceneState.checkLinesPresent && EngPhyTrackGetCentreLength(CLIENT_WORLD, &length) == 0 && length > 0) {
        const float count = std::ceil(length / kGateSpacing);
        // A length no track has would overflow the block size: no gates.
        if (count <= static_cast<float>(INT_MAX / static_cast<int>(sizeof(Gate)))) {
            const int n = static_cast<int>(count);
            gGates.gates = static_cast<Gate*>(MemAlloc(n * static_cast<int>(sizeof(Gate))));
            if (gGates.gates) {
                gGates.count = n;
                const float spacing = length / static_cast<float>(n);
                gGates.spacing = spacing;
                for (int i = 0; i < n; i++)
                    BuildGate(&gGates.gates[i], static_cast<float>(i) * spacing);
            }
        }
    }
    return GateReset();
}

int GateFree()
{
    MemFree(gGates.gates);
    std::memset(&gGates, 0, sizeof(gGates));
    gGates.crossed = -1;
    gGates.committed = -1;
    return 0;
}

int GateReset()
{
    gGates.lastPositionKnown = 0;
    gGates.fallbackKnown = 0;
    gGates.crossed = -1;
    gGates.committed = -1;
    gGates.resumePending = 0;
    gGates.resumeKnown = 0;
    return 0;
}

int GateTrack(const Vec3* p, float distance, float lateral, int mayCommit)
{
    if (gGates.count == 0) {
        // Only ground of the main line (zone 0) makes a point to come back to.
        TrackGroundPoint point;
        if (QueryGround(distance, lateral, &point) == 0 && point.value.zone == 0 && mayCommit) {
            gGates.fallbackDistance = distance;
            gGates.fallbackLateral = lateral;
            gGates.fallbackKnown = 1;
        }
        return 0;
    }
    // The move a reset made counts as a frame's: a bike picked up where it
    // lay stays in reach, one put back at the gate held is there already.
    if (gGates.lastPositionKnown || gGates.resumePending)
        Reach(p, distance);
    if (gGates.lastPositionKnown) {
        for (int i = 0; i < gGates.count; i++) {
            const Gate& gate = gGates.gates[i];
            float fraction;
            if (gate.invalid || CrossesForward(gate, &gGates.lastPosition, p, &fraction) != 0)
                continue;
            const int before = PreviousValidGate(i);
            // The committed gate first: both are judged by the reach as it
            // stood before the crossing.
            const int committed =
                mayCommit && Advance(&gGates.committed, &gGates.committedFraction, i, before, fraction);
            // A gate counted is where the rider is: the reach starts again
            // from there.
            if (Advance(&gGates.crossed, &gGates.crossedFraction, i, before, fraction))
                gGates.reach = TrackAhead(gate.distance, distance);
            // Once a gate counts for both, the sequence runs again and the
            // window closes: a lap later it is no short cut.
            if (committed)
                gGates.resumeKnown = 0;
            break;
        }
    } else if (gGates.resumePending) {
        gGates.resumeKnown = 1;
        gGates.resumePending = 0;
    }
    gGates.lastPosition = *p;
    gGates.lastDistance = distance;
    gGates.lastPositionKnown = 1;
    return 0;
}

int GateGetResetPoint(float* distance, float* lateral)
{
    *distance = 0;
    *lateral = 0;
    if (gGates.count == 0) {
        if (!gGates.fallbackKnown)
            return 1;
        *distance = gGates.fallbackDistance;
        *lateral = gGates.fallbackLateral;
        return 0;
    }
    if (gGates.committed < 0)
        return 1;
    const Gate& gate = gGates.gates[gGates.committed];
    *distance = gate.distance;
    *lateral = gate.leftLateral + gGates.committedFraction * (gate.rightLateral - gate.leftLateral);
    return 0;
}

int GateCommit()
{
    gGates.committed = gGates.crossed;
    gGates.committedFraction = gGates.crossedFraction;
    gGates.lastPositionKnown = 0;
    gGates.resumePending = 1;
    return 0;
}

int GateRevert()
{
    gGates.crossed = gGates.committed;
    gGates.crossedFraction = gGates.committedFraction;
    // The bike goes back to the committed gate: the reach, and the move that
    // resumes riding, start from there.
    if (gGates.committed >= 0) {
        const Gate& gate = gGates.gates[gGates.committed];
        const float t = gGates.committedFraction;
        Vec3Set(&gGates.lastPosition, gate.left.x + t * (gate.right.x - gate.left.x), gate.left.y,
                gate.left.z + t * (gate.right.z - gate.left.z));
        gGates.lastDistance = gate.distance;
        gGates.reach = 0;
    }
    gGates.lastPositionKnown = 0;
    gGates.resumePending = 1;
    return 0;
}
