// The client's half of rider-state synchronisation: each frame every rider
// slot's telemetry copy is refreshed (remote riders from their network
// entities and remote bike models, the local rider from its physics bike;
// in the client tick each remote entity is fetched and decoded once, for
// the remote model's feed and then the copy),
// and a slot's bike can be posed standing still at a track position for the
// pit and replay views.
#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_track.h"
#include "game/shell/cat_stands.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

static struct {
    // The client tick's reception of each remote rider, by slot.
    SyncRiderReceipt received[CLI_SLOTS];
} sSync;

namespace {

// r: this tick's reception of the slot's entity, or null to fetch it now.
void RefreshRemote(RiderSlot* s, const SyncRiderReceipt* r)
{
    SyncRiderReceipt fetched;
    int hasState = 0;
    if (s->bikePresent) {
        if (!r) {
            SyncReceiveRider(&fetched, SYNC_CLIENT_ENTITIES, s->entityKey);
            r = &fetched;
        }
        hasState = r->hasState;
        s->entityPresent = r->active;
        EngBikeRemoteGetSetup(s->remoteBike, &s->setup);
    } else {
        s->entityPresent = 0;
    }
    RemoteBikeState model{};
    if (hasState && s->remoteBike && EngBikeRemoteGetState(s->remoteBike, &model) == 0 && model.active != 0) {
        SyncPoseRiderState(&s->telemetry, &r->decoded, s->standaloneBike, &s->setup, &model);
        s->telemetry.free = 1;
    } else {
        std::memset(&s->telemetry, 0, sizeof s->telemetry);
    }
}

void RefreshSlots(int reader, const SyncRiderReceipt* received)
{
    for (int i = 0; i < CLI_SLOTS; ++i) {
        RiderSlot& s = gRiderSlots[i];
        if (!s.inUse)
            continue;
        if (s.remote) {
            RefreshRemote(&s, received ? &received[i] : nullptr);
        } else {
            EngBikeGetTelemetry(s.physicsBike, &s.telemetry, reader);
            s.entityPresent = s.telemetry.free != 0;
            EngBikeGetSetup(s.physicsBike, &s.setup);
        }
    }
}

} // namespace

int SyncUpdateRemoteRiders(int reader)
{
    RefreshSlots(reader, nullptr);
    return 0;
}

int SyncReceiveRemoteRiders()
{
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& s = gRiderSlots[i];
        if (!s.inUse || !s.remote || !s.bikePresent)
            continue;
        SyncRiderReceipt& r = sSync.received[i];
        SyncReceiveRider(&r, SYNC_CLIENT_ENTITIES, s.entityKey);
        RemoteBikeState m;
        SyncFeedState(&m, &r, s.standaloneBike, &s.setup);
        EngBikeRemoteSetState(s.remoteBike, &m);
    }
    RefreshSlots(0, sSync.received);
    return 0;
}

// The placement frame: the surface axes at the point, turned by heading
// about the vertical and moved to the ground point.
void SyncPlacementPose(Mat4* m, const RaceGround& g, float heading)
{
    Vec3 up = {g.normal[0], g.normal[1], g.normal[2]};
    // A point the query missed stands on level ground.
    if (Vec3Normalize(&up, &up) != 0)
        up = {0, 1, 0};
    Vec3 fwd = {g.direction[0], g.direction[1], g.direction[2]};
    Vec3 side;
    Vec3Cross(&side, &up, &fwd);
    if (Vec3Normalize(&side, &side) != 0) {
        const Vec3 z = {0, 0, 1};
        Vec3Cross(&side, &up, &z);
        Vec3Normalize(&side, &side);
    }
    Vec3Cross(&fwd, &side, &up);
    const float a = heading * MTH_DEG_TO_RAD_F;
    const float c = std::cos(a), s = std::sin(a);
    const Vec3 x = {side.x * c + fwd.x * s, side.y * c + fwd.y * s, side.z * c + fwd.z * s};
    const Vec3 z = {fwd.x * c - side.x * s, fwd.y * c - side.y * s, fwd.z * c - side.z * s};
    const float rows[16] = {x.x, up.x, z.x, g.x, x.y, up.y, z.y, g.height, x.z, up.z, z.z, g.z, 0, 0, 0, 1};
    std::memcpy(m, rows, sizeof rows);
}

namespace {

Vec3 Translation(const float* pose)
{
    return {pose[3], pose[7], pose[11]};
}

// a x b for row-major poses.
void Mul(Mat4* out, const Mat4* a, const Mat4* b)
{
    Mat4 t;
    Mat4Mul(&t, a, b);
    *out = t;
}

// The placement frame moved under point, onto the ground plane through the
// frame's origin.
void AtGround(Mat4* out, const Mat4& place, const Vec3& point)
{
    *out = place;
    const Vec3 up = {place.m[1], place.m[5], place.m[9]};
    const Vec3 origin = {place.m[3], place.m[7], place.m[11]};
    Vec3 rel;
    Vec3Sub(&rel, &point, &origin);
    float h = 0;
    Vec3Dot(&h, &rel, &up);
    out->m[3] = point.x - h * up.x;
    out->m[7] = point.y - h * up.y;
    out->m[11] = point.z - h * up.z;
}

} // namespace

int SyncPlaceRemoteRiders(int slotIndex, const float* trackPosition, BikeTelemetry* out, float* standPoses,
                          float* placement)
{
    std::memset(out, 0, sizeof *out);
    if (slotIndex < 0 || slotIndex >= CLI_SLOTS)
        return 1;
    RiderSlot& s = gRiderSlots[slotIndex];
    RaceGround g{};
    RaceQueryGround(CLIENT_WORLD, 0, trackPosition[0], trackPosition[1], &g);
    Mat4 place;
    SyncPlacementPose(&place, g, trackPosition[2]);

    const StandInfo* stand = s.standIndex >= 0 && s.standIndex < gStands.count ? &gStands.items[s.standIndex] : nullptr;
    const bool paddock = stand && stand->type == 1;
    BikePoseInput in{};
    Mat4Identity(reinterpret_cast<Mat4*>(in.pose));
    if (paddock) {
        float front = 0, rear = 0;
        EngBikeStandaloneSetSetup(s.standaloneBike, &s.setup, &front, &rear);
        in.frontTravelRatio = front;
        in.rearTravelRatio = rear;
    } else {
        in.frontTravelRatio = s.showroomFrontSusp;
        in.rearTravelRatio = s.showroomRearSusp;
    }
    EngBikeStandaloneGeometry(s.standaloneBike, out, &in, &s.setup);

    // Support points and their heights above the ground.
    const Vec3 frontPoint = paddock ? Translation(out->standFrontPose) : Translation(out->wheels[0].pose);
    const Vec3 rearPoint = stand ? Translation(out->standPose) : Translation(out->wheels[1].pose);
    const float frontHeight = paddock ? stand->frontHeight : out->wheels[0].loadedRadius - 0.01f;
    const float rearHeight = stand ? stand->height : out->wheels[1].loadedRadius - 0.01f;
    Vec3 d;
    Vec3Sub(&d, &frontPoint, &rearPoint);
    float c = 0;
    Vec3Length(&c, &d);
    const float rise = rearHeight - frontHeight;
    const float run = c * c > rise * rise ? std::sqrt(c * c - rise * rise) : 0.0f;
    s.parkedRun = run;

    // Pitch the bike so the front point sits at (0, front height, 0) and the
    // rear one at (0, rear height, -run) of the placement frame.
    const float have = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
    const float want = std::atan2(-rise, run);
    const float pitch = have - want;
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float rot[16] = {1, 0, 0, 0, 0, cp, -sp, 0, 0, sp, cp, 0, 0, 0, 0, 1};
    Mat4 r;
    std::memcpy(&r, rot, sizeof rot);
    Vec3 turned;
    Mat4RotateVec(&turned, &r, &frontPoint);
    r.m[3] = -turned.x;
    r.m[7] = frontHeight - turned.y;
    r.m[11] = -turned.z;
    Mul(reinterpret_cast<Mat4*>(in.pose), &place, &r);
    EngBikeStandaloneGeometry(s.standaloneBike, out, &in, &s.setup);
    out->holdMode = 2;
    if (placement)
        std::memcpy(placement, &place, sizeof place);
    if (!stand)
        return 1;
    if (standPoses) {
        // The rear stand under its link point at ground level; the front one
        // of a paddock stand likewise.
        Mat4 rearPose;
        AtGround(&rearPose, place, Translation(out->standPose));
        std::memcpy(standPoses, &rearPose, sizeof rearPose);
        if (paddock) {
            Mat4 frontPose;
            AtGround(&frontPose, place, Translation(out->standFrontPose));
            std::memcpy(standPoses + 16, &frontPose, sizeof frontPose);
        }
    }
    return 0;
}
