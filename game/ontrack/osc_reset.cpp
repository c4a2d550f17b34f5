// Putting a fallen or lost rider back on the track: the bike placed at a
// track point, the reset guide point beside the last gate passed properly
// (refused while another rider is about to arrive there), the reset button
// that picks the bike up where it lies or, held, moves it to that point, and
// the guide that shows a rider who has been down a while how to do it.
#include "game/ontrack/osc_screens.h"

#include <cmath>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_flags.h"
#include "game/race/race_gates.h"
#include "game/race/race_queries.h"
#include "game/race/track_scene.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

constexpr int LONG_PRESS_MS = 3000;
constexpr int GUIDE_AFTER_MS = 4999;
constexpr float STOPPED_SPEED = 3.0f;
constexpr int SHORT_PRESS_MESSAGE_MS = 1000;
// A reset point this near an edge line is moved this far inside it.
constexpr float EDGE_MARGIN = 0.5f;
constexpr float ARRIVAL_WINDOW_S = 5.0f;
constexpr float NEAR_DISTANCE = 3.0f;
constexpr float MOVING_SPEED = 0.01f;

float Heading(float x, float z)
{
    return std::atan2(x, z) * MTH_RAD_TO_DEG_F;
}

bool StateReceived(const RiderSlot& s)
{
    return (s.remote ? s.entityPresent : s.bikePresent) != 0;
}

// Another rider arriving at (distance, lateral) within 5 s, or standing
// within 3 m of it nearer than the shift that moved the point there.
bool TrackBlocked(int self, float distance, float lateral, float shift)
{
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& o = CliSlots()[i];
        if (i == self || !o.inUse || !StateReceived(o) || !o.trackValid)
            continue;
        float delta = 0.0f;
        RaceTrackDelta(CLIENT_WORLD, &delta, distance, o.trackAlong);
        if (std::fabs(o.trackSpeed) > MOVING_SPEED) {
            const float arrival = delta / o.trackSpeed;
            if (arrival > 0.0f && arrival < ARRIVAL_WINDOW_S)
                return true;
        }
        if (std::fabs(delta) < NEAR_DISTANCE && std::fabs(o.trackLateral - lateral) < shift)
            return true;
    }
    return false;
}

} // namespace

int OscTrackPointPose(float distance, float lateral, float angle, float pos[3], float* heading)
{
    pos[0] = pos[1] = pos[2] = 0.0f;
    *heading = 0.0f;
    SurfaceContact c{};
    if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, &c) != 0)
        return 1;
    const Vec3 normal = {c.normal[0], c.normal[1], c.normal[2]};
    const Vec3 direction = {c.direction[0], c.direction[1], c.direction[2]};
    Mat4 m;
    Mat4FromTwoAxes(&m, &normal, &direction);
    Mat4RotateY(&m, angle);
    Mat4AddTranslation(&m, c.x, c.height, c.z);
    // The bike's origin sits a little behind the point, facing along it.
    const Vec3 behind = {0.0f, 0.0f, -0.2f}, ahead = {0.0f, 0.0f, 1.0f};
    Vec3 p, f;
    Mat4TransformPoint(&p, &m, &behind);
    Mat4RotateVec(&f, &m, &ahead);
    pos[0] = p.x;
    pos[1] = p.y;
    pos[2] = p.z;
    *heading = Heading(f.x, f.z);
    return 0;
}

int OscComputeGuidePoint(int slot)
{
    if (slot < 0 || slot >= CLI_SLOTS)
        return 0;
    const RiderSlot& s = CliSlots()[slot];
    float distance = 0.0f, lateral = 0.0f;
    if (GateGetResetPoint(&distance, &lateral) != 0) {
        // Nowhere passed yet: back to the pit stall.
        float along = 0.0f, lat = 0.0f, angle = 0.0f, pos[3], heading = 0.0f;
        RaceCliGetEntryStallPos(s.raceNumber, &along, &lat, &angle);
        OscTrackPointPose(along, lat, angle, pos, &heading);
        EngBikePlace(s.physicsBike, pos[0], pos[2], heading, pos[1]);
        CliSetSlotTrackPosition(slot, along, lat);
        return 0;
    }
    // Beside the nearer edge line, a little inside it; in the pit lane or
    // without edge lines the point stays where the rider was.
    float newLateral = lateral;
    float first = 0.0f, second = 0.0f;
    if (!GateResetPointInLane() && EngTlnEval(gTrackSceneState.lines[TSC_LINE_CHECK_LEFT], distance, &first) == 0 &&
        EngTlnEval(gTrackSceneState.lines[TSC_LINE_CHECK_RIGHT], distance, &second) == 0)
        newLateral =
            std::fabs(lateral - first) < std::fabs(lateral - second) ? first + EDGE_MARGIN : second - EDGE_MARGIN;
    const float shift = std::fabs(lateral - newLateral);
    if (TrackBlocked(slot, distance, newLateral, shift))
        return 1;
    SurfaceContact c{};
    EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, newLateral, &c);
    EngBikePlace(s.physicsBike, c.x, c.z, Heading(c.direction[0], c.direction[2]), c.height);
    GateRevert();
    CliSetSlotTrackPosition(slot, distance, newLateral);
    return 0;
}

void OscUpdateResetGuide(OnTrackScreenState* s, const BikeTelemetry* tel, int frameMs)
{
    int item = 0;
    EngGuiFindItem(s->hudDialog, "ID_RESETGUIDE", &item);
    if (s->guideLearnt) {
        EngGuiClearFocusItem(item);
        return;
    }
    if (tel->riderFallen) {
        s->downMs += frameMs;
        if (s->downMs > GUIDE_AFTER_MS)
            s->guideActive = 1;
    } else {
        s->downMs = 0;
        s->guideActive = 0;
    }
    if (s->guideActive)
        EngGuiSetFocusItem(item);
    else
        EngGuiClearFocusItem(item);
}

void OscUpdateResetButton(OnTrackScreenState* s, int slot, int pressed, int frameMs)
{
    if (slot < 0 || slot >= CLI_SLOTS)
        return;
    const RiderSlot& r = CliSlots()[slot];
    const BikeTelemetry& t = r.telemetry;
    if (pressed) {
        if (!s->resetDown) {
            s->resetPressing = 1;
            s->resetMessage = 0;
        }
        if (s->resetPressing) {
            s->resetHoldMs += frameMs;
            s->resetRingMs = s->resetMessageMs = s->resetHoldMs;
            if (s->resetHoldMs > LONG_PRESS_MS) {
                bool moved = false;
                if (t.speed > STOPPED_SPEED && (!t.riderFallen || t.fallenTime <= GUIDE_AFTER_MS))
                    s->resetMessage = 1;
                else if (OscComputeGuidePoint(slot) != 0)
                    s->resetMessage = 2;
                else
                    moved = true;
                // A refusal keeps the ring and message up for the hold time.
                if (moved) {
                    s->resetRingMs = 0;
                    if (s->guideActive)
                        s->guideLearnt = 1;
                }
                s->resetPressing = 0;
                s->resetHoldMs = 0;
            }
        }
        s->resetDown = 1;
        return;
    }
    if (s->resetPressing) {
        bool placed = false;
        if (!t.riderFallen && !t.engineStopped) {
            s->resetMessage = -1;
        } else if (t.speed < STOPPED_SPEED) {
            // Picked up where it lies: at the front wheel, facing the
            // chassis' way.
            const float* w = t.wheels[0].pose;
            EngBikePlace(r.physicsBike, w[3], w[11], Heading(t.chassisPose[2], t.chassisPose[10]), w[7]);
            GateCommit();
            placed = true;
        } else {
            s->resetMessage = 1;
        }
        if (placed) {
            s->resetRingMs = 0;
        } else {
            s->resetRingMs = s->resetHoldMs;
            s->resetMessageMs = SHORT_PRESS_MESSAGE_MS;
        }
        s->resetPressing = 0;
        s->resetHoldMs = 0;
    }
    s->resetDown = 0;
    s->resetMessageMs = s->resetMessageMs > frameMs ? s->resetMessageMs - frameMs : 0;
}
