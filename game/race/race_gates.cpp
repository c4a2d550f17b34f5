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

GateTracker gGates = {0, nullptr, {0, 0, 0}, 0, 0, 0, 0, -1, 0, -1, 0, 0, {}, 0, 0, 0, 0, {0, 0, 0}};

namespace {

constexpr float kGateSpacing = 10.0f; // metres of centre line per gate
constexpr int kEdgeTries = 5;
constexpr float kEdgeStep = 0.01f; // inward, per failed try
// The segment parameter of a move that ends on a gate line comes out a
// rounding either side of 1.
constexpr float kEndSlack = 1e-4f;
// A gate out of order counts when it lies ahead of the gate held and no
// more than a gate beyond the track the rider has honestly come along. A run
// wide onto the grass, the pit lane (19 m off the centre line on the demo
// circuit), a slide, a bike picked up off the track or put back half a metre
// inside a check line all pass gates outside their spans: counting in order
// only, the sequence stood still until the held gate came round a lap later,
// and the next reset went back hundreds of metres, or on that next lap put
// the bike ahead of where it fell. A cut that lands on a later stretch lies
// beyond the honest progress and gains nothing.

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

// Ground zones of the pit lane.
bool InLane(float distance, float lateral)
{
    TrackGroundPoint point;
    return QueryGround(distance, lateral, &point) == 0 && point.value.zone >= 1 && point.value.zone <= 3;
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

// The track from gate a on to gate b, forward round the lap: 0 to a lap.
float GatesAhead(int a, int b)
{
    return std::fmod(gGates.gates[b].distance - gGates.gates[a].distance + LapLength(), LapLength());
}

// Whether gate i lies ahead of the held gate and no more than a gate beyond
// the honest progress. Gates behind the held one lie nearly a lap on.
bool Resumes(int held, int i)
{
    if (gGates.crossed < 0)
        return false;
    const float reached = gGates.reach + TrackAhead(gGates.gates[held].distance, gGates.gates[gGates.crossed].distance);
    const float gain = GatesAhead(held, i);
    return gain > 0 && gain <= reached + gGates.spacing;
}

// A gate counts when it is the first one, or the one right after the gate
// held before (invalid gates skipped), or one the rider has honestly come
// along the track to: riding backwards and short cuts gain nothing. 1 when
// it counted.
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
    gGates.progress = RaceProgress{};
    gGates.laneKnown = 0;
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
    // lay goes on from there, one put back at the gate held is there already.
    const float was = gGates.progress.along;
    RaceProgressMove(&gGates.progress, LapLength(), p->x, p->z, distance, lateral);
    gGates.reach += TrackAhead(was, gGates.progress.along);
    if (gGates.lastPositionKnown) {
        const Gate* gates = gGates.gates;
        const int count = gGates.count;
        for (int i = 0; i < count; i++) {
            const Gate& gate = gates[i];
            float fraction;
            if (gate.invalid || CrossesForward(gate, &gGates.lastPosition, p, &fraction) != 0)
                continue;
            const int before = PreviousValidGate(i);
            if (mayCommit && Advance(&gGates.committed, &gGates.committedFraction, i, before, fraction))
                gGates.laneKnown = 0;
            // The reach counts from the crossed gate: the first one counted
            // is where the rider is.
            const int from = gGates.crossed;
            if (Advance(&gGates.crossed, &gGates.crossedFraction, i, before, fraction))
                gGates.reach =
                    from < 0 ? TrackAhead(gate.distance, gGates.progress.along) : gGates.reach - GatesAhead(from, i);
            break;
        }
    }
    // Outside the gates' spans only: on the track a gate is never far.
    const bool beside = gGates.crossed < 0 || lateral < gGates.gates[gGates.crossed].leftLateral ||
                        lateral > gGates.gates[gGates.crossed].rightLateral;
    if (mayCommit && beside && InLane(distance, lateral)) {
        gGates.laneKnown = 1;
        gGates.laneDistance = distance;
        gGates.laneLateral = lateral;
        gGates.lanePoint = *p;
    }
    gGates.lastPosition = *p;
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
    if (gGates.laneKnown) {
        *distance = gGates.laneDistance;
        *lateral = gGates.laneLateral;
        return 0;
    }
    if (gGates.committed < 0)
        return 1;
    const Gate& gate = gGates.gates[gGates.committed];
    *distance = gate.distance;
    *lateral = gate.leftLateral + gGates.committedFraction * (gate.rightLateral - gate.leftLateral);
    return 0;
}

int GateResetPointInLane()
{
    return gGates.count > 0 && gGates.laneKnown ? 1 : 0;
}

int GateCommit()
{
    gGates.committed = gGates.crossed;
    gGates.committedFraction = gGates.crossedFraction;
    gGates.lastPositionKnown = 0;
    return 0;
}

int GateRevert()
{
    gGates.crossed = gGates.committed;
    gGates.crossedFraction = gGates.committedFraction;
    // The bike goes back to the committed gate, or the lane's point: the
    // progress, and the move that resumes riding, start from there.
    if (gGates.laneKnown) {
        gGates.lastPosition = gGates.lanePoint;
        RaceProgressPlace(&gGates.progress, gGates.lanePoint.x, gGates.lanePoint.z, gGates.laneDistance, true);
        gGates.reach = gGates.crossed < 0 ? 0 : TrackAhead(gGates.gates[gGates.crossed].distance, gGates.laneDistance);
    } else if (gGates.committed >= 0) {
        const Gate& gate = gGates.gates[gGates.committed];
        const float t = gGates.committedFraction;
        Vec3Set(&gGates.lastPosition, gate.left.x + t * (gate.right.x - gate.left.x), gate.left.y,
                gate.left.z + t * (gate.right.z - gate.left.z));
        RaceProgressPlace(&gGates.progress, gGates.lastPosition.x, gGates.lastPosition.z, gate.distance, true);
        gGates.reach = 0;
    }
    gGates.lastPositionKnown = 0;
    return 0;
}
