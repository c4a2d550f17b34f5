/*
 * Turns a slot's track position into four world-space corners and a forward direction, then
 * answers whether a rider stands in it. The pose has to be built before any test, because the
 * tests read only the stored corners, direction and placed flag and never query the track again. A
 * race number is mapped to a slot through the current session's starting order: the index where
 * the number is found is also the index into the grid slots. The last three functions work on the
 * client copy of the event and pick the heading rule from the race phase.
 */
#include "game/race/race_slots.h"

#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "game/race/race_track.h"

int RaceComputeSlotPose(RaceEvent* event, TrackSlot* slot, float width, float length)
{
    std::memset(slot->corners, 0, sizeof(slot->corners));
    std::memset(slot->forward, 0, sizeof(slot->forward));
    // Cleared before the query, so a slot that fails on a later call does not keep an earlier
    // pose.
    slot->placed = 0;
    RaceGround g;
    if (RaceQueryGround(event->track, slot->line, slot->along, slot->lat, &g) != 0) {
        RaceLog("race: no ground for the slot at %.2f, %.2f of line %d", slot->along, slot->lat, slot->line);
        return 1;
    }
    const Vec3 normal = {g.normal[0], g.normal[1], g.normal[2]};
    const Vec3 direction = {g.direction[0], g.direction[1], g.direction[2]};
    Mat4 m;
    Mat4FromTwoAxes(&m, &normal, &direction);
    Mat4RotateY(&m, slot->angle);
    Mat4AddTranslation(&m, g.x, g.height, g.z);
    const float w = width / 2;
    // The front edge lies at the slot's own position and the box runs back from it: a grid slot
    // 0.8 wide and 2.5 long spans x -0.4 to 0.4 and z 0 to -2.5. The corner order matters, as
    // RacePointInPolygon accepts one winding only.
    const Vec3 local[4] = {{-w, 0, 0}, {w, 0, 0}, {w, 0, -length}, {-w, 0, -length}};
    for (int k = 0; k < 4; k++) {
        Vec3 c;
        Mat4TransformPoint(&c, &m, &local[k]);
        slot->corners[k][0] = c.x;
        slot->corners[k][1] = c.y;
        slot->corners[k][2] = c.z;
    }
    const Vec3 ahead = {0, 0, 1};
    Vec3 f;
    Mat4RotateVec(&f, &m, &ahead);
    slot->forward[0] = f.x;
    slot->forward[1] = f.y;
    slot->forward[2] = f.z;
    slot->placed = 1;
    return 0;
}

// Tests the point against each edge's half-plane, so the polygon must be convex. For the left edge
// of that grid slot the sum is 2.5 * (x + 0.4): 1.0 at x = 0, inside, and -0.25 at x = -0.5,
// outside.
int RacePointInPolygon(int count, const float (*corners)[3], const float* point)
{
    for (int k = 0; k < count; k++) {
        const float* a = corners[k == 0 ? count - 1 : k - 1];
        const float* b = corners[k];
        // On an edge counts as inside.
        if ((b[2] - a[2]) * (point[0] - a[0]) + (a[0] - b[0]) * (point[2] - a[2]) < 0)
            return 0;
    }
    return 1;
}

int RaceIsInSlot(const RacePositionState* pos, const TrackSlot* slot, int checkHeading)
{
    // An unplaced slot has all corners at zero, which makes every edge sum 0 and would count any
    // point as inside.
    if (pos->offTrack || pos->held || !slot->placed)
        return 1;
    if (!RacePointInPolygon(4, slot->corners, pos->wheelA) || !RacePointInPolygon(4, slot->corners, pos->wheelB))
        return 1;
    if (!checkHeading)
        return 0;
    double dot = static_cast<double>(pos->heading[0]) * slot->forward[0] +
                 static_cast<double>(pos->heading[1]) * slot->forward[1] +
                 static_cast<double>(pos->heading[2]) * slot->forward[2];
    // A heading a hair over unit length would give NaN, and NaN passes every
    // comparison below.
    dot = dot < -1 ? -1 : (dot > 1 ? 1 : dot);
    // The clamp lets NaN through, since both its comparisons are false.
    if (!(dot == dot))
        return 1;
    const double degrees = MthRadToDeg(std::acos(dot));
    if (degrees > 8 || pos->speed > 0.5f)
        return 1;
    return 0;
}

int RaceCheckEntryGridSlot(RaceEvent* event, int raceNumber, int checkHeading)
{
    const int index = RaceFindEntry(event, raceNumber);
    const RaceSession* s = RaceGetSession(event, event->currentSession);
    if (index < 0 || !s)
        return 1;
    for (int place = 0; place < RACE_MAX_ENTRIES; place++) {
        if (s->startingOrder[place] != raceNumber)
            continue;
        // The starting order can be longer than the grid; a place beyond the last slot has nothing
        // to stand in.
        if (place >= event->gridSlotCount)
            return 1;
        return RaceIsInSlot(&event->entries[index].pos, &event->gridSlots[place], checkHeading);
    }
    return 1;
}

int RaceCliCheckGridSlot(int raceNumber)
{
    RaceEvent* e = &gRaceCli;
    int heading = 0;
    if (e->header.kind == RACE_KIND_RACE_WEEKEND && e->currentSession == RACE_SESSION_RACE) {
        const int state = e->sessions[RACE_SESSION_RACE].state;
        // In the pre-start the heading counts only when no warm-up lap follows; otherwise wheel
        // position alone decides.
        heading = state == RACE_PHASE_START_SEQUENCE || state == RACE_PHASE_WARMUP_LAP ||
                  (state == RACE_PHASE_PRE_START && !e->header.warmupLap);
    }
    return RaceCheckEntryGridSlot(e, raceNumber, heading);
}

int RaceCliIsGridPhase(int* flag)
{
    *flag = 0;
    const RaceEvent* e = &gRaceCli;
    if (e->header.kind != RACE_KIND_RACE_WEEKEND)
        return 0;
    if (e->currentSession != RACE_SESSION_RACE)
        return 1;
    const RaceSession& s = e->sessions[RACE_SESSION_RACE];
    *flag = s.state == RACE_PHASE_PRE_START || (s.state == RACE_PHASE_WARMUP_LAP && s.clockMs > 30000);
    return 0;
}

int RaceCliGetEntryGridSlot(int raceNumber, float* along, float* lat, float* angle)
{
    *along = *lat = *angle = 0;
    RaceEvent* e = &gRaceCli;
    const RaceSession* s = RaceGetSession(e, e->currentSession);
    if (!s)
        return 1;
    for (int place = 0; place < RACE_MAX_ENTRIES && place < RACE_MAX_SLOTS; place++) {
        // Number 0 never matches, so a place holding 0 is not reported as a slot.
        if (s->startingOrder[place] == raceNumber && raceNumber != 0) {
            const TrackSlot& slot = e->gridSlots[place];
            *along = slot.along;
            *lat = slot.lat;
            *angle = slot.angle;
            return 0;
        }
    }
    return 1;
}
