#include "game/race/race_slots.h"

#include <cstring>

#include "engine/core/maths.h"
#include "game/race/race_track.h"

int RaceComputeSlotPose(RaceEvent* event, TrackSlot* slot, float width, float length)
{
    std::memset(slot->corners, 0, sizeof(slot->corners));
    std::memset(slot->forward, 0, sizeof(slot->forward));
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
