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
// counts only when the track it gains on where the bike was put is at most
// this many times the way ridden since (inside a bend the gates lie closer
// than along the centre line), and one gate more.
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

// Whether gate i lies from one gate behind to as far on as the way ridden
// allows from where riding resumed after a reset, round the lap; ahead is
// how far on.
bool NearResume(int i, float* ahead)
{
    *ahead = 0;
    if (!gGates.resumeKnown)
        return false;
    const float lap = gGates.spacing * static_cast<float>(gGates.count);
    *ahead = std::remainder(gGates.gates[i].distance - gGates.resumeDistance, lap);
    return *ahead >= -gGates.spacing && *ahead <= kResumeGain * gGates.resumeRidden + gGates.spacing;
}

// A gate counts when it is the first one, or the one right after the gate
// held before (invalid gates skipped): gates advance one at a time, in
// order, so short cuts and riding backwards gain nothing. Near where a
// reset put the bike it counts whatever was held.
void Advance(int* held, float* heldFraction, int i, int before, float fraction, bool resumed)
{
    if (*held == -1 || *held == before || resumed) {
        *held = i;
        *heldFraction = fraction;
    }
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
    if (gGates.lastPositionKnown) {
        if (gGates.resumeKnown)
            gGates.resumeRidden += std::hypot(p->x - gGates.lastPosition.x, p->z - gGates.lastPosition.z);
        for (int i = 0; i < gGates.count; i++) {
            const Gate& gate = gGates.gates[i];
            float fraction;
            if (gate.invalid || CrossesForward(gate, &gGates.lastPosition, p, &fraction) != 0)
                continue;
            const int before = PreviousValidGate(i);
            float ahead;
            const bool resumed = NearResume(i, &ahead);
            Advance(&gGates.crossed, &gGates.crossedFraction, i, before, fraction, resumed);
            if (mayCommit)
                Advance(&gGates.committed, &gGates.committedFraction, i, before, fraction, resumed);
            // Once a gate ahead of the reset point counts for both, the
            // sequence runs again and the window closes: a lap later it is
            // no short cut.
            if (resumed && mayCommit && ahead > gGates.spacing / 2)
                gGates.resumeKnown = 0;
            break;
        }
    } else if (gGates.resumePending) {
        gGates.resumeDistance = distance;
        gGates.resumeRidden = 0;
        gGates.resumeKnown = 1;
        gGates.resumePending = 0;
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
    gGates.lastPositionKnown = 0;
    gGates.resumePending = 1;
    return 0;
}
