// The showroom's frame: stands the loaded bike on its supports over the
// showroom floor (or the event's last pit stall), plays the rider's idle
// animations with cross-fades and renders through the chosen preview camera.
#include <cmath>
#include <cstring>

#include "game/menus/showroom.h"
#include "game/race/race_queries.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/cat_stands.h"
#include "game/shell/game_main.h"
#include "game/shell/game_random.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

// ---- Posing --------------------------------------------------------------------

Vec3 Origin(const float* pose)
{
    // The matrices are row-major with the translation in elements 3, 7 and 11, so this reads the
    // position out of a raw float pose.
    return {pose[3], pose[7], pose[11]};
}

// A frame with z axis u, y axis normalise(u x (1, 0, 0)), x = y x u at origin.
void FrameAlong(Mat4* m, const Vec3& u, const Vec3& origin)
{
    const Vec3 ex = {1, 0, 0};
    Vec3 y;
    Vec3Cross(&y, &u, &ex);
    // A u parallel to the x axis gives a zero cross product that cannot be normalised; y then
    // falls back to straight up.
    if (Vec3Normalize(&y, &y) != 0)
        y = {0, 1, 0};
    Vec3 x;
    Vec3Cross(&x, &y, &u);
    Mat4FromAxes(m, &x, &y, &u);
    m->m[3] = origin.x;
    m->m[7] = origin.y;
    m->m[11] = origin.z;
}

// The ground frame under (x, z) of the showroom world: x axis (1, 0, 0), y
// the contact normal; level ground at 0 when the query fails.
void GroundFrame(Mat4* g, float x, float z, int atPoint)
{
    SurfaceContact c{};
    Vec3 n = {0, 1, 0};
    float height = 0;
    if (EngPhyWorldGroundQuery(GARAGE_WORLD, x, z, 1.0f, &c) == 0 && std::isfinite(c.height)) {
        const Vec3 got = {c.normal[0], c.normal[1], c.normal[2]};
        // A normal that cannot be normalised is replaced by straight up, while the height of the
        // same contact is still used.
        if (std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z) && Vec3Normalize(&n, &got) != 0)
            n = {0, 1, 0};
        height = c.height;
    }
    const Vec3 ex = {1, 0, 0};
    Vec3 zAxis;
    Vec3Cross(&zAxis, &ex, &n);
    Mat4FromAxes(g, &ex, &n, &zAxis);
    // With atPoint 0 only the height is taken from the sampled spot, and the frame itself stays at
    // x 0, z 0.
    g->m[3] = atPoint ? x : 0;
    g->m[7] = height;
    g->m[11] = atPoint ? z : 0;
}

// The frame of the event's last pit stall on the race track.
void StallFrame(Mat4* g)
{
    // Identity goes in first and g is overwritten only after the last check, so each early return
    // leaves a usable frame.
    Mat4Identity(g);
    static RacePitStallsRecord stalls;
    stalls = RacePitStallsRecord{};
    float along = 0, lateral = 0, angle = 0;
    // The count is checked before count - 1 becomes an index; on failure the three zeros stand for
    // the start of the track.
    if (RaceCliGetPitStalls(&stalls) == 0 && stalls.count > 0 && stalls.count <= RACE_MAX_SLOTS) {
        along = stalls.stalls[stalls.count - 1][0];
        lateral = stalls.stalls[stalls.count - 1][1];
        angle = stalls.stalls[stalls.count - 1][2];
    }
    SurfaceContact c{};
    if (!std::isfinite(along) || !std::isfinite(lateral) || !std::isfinite(angle))
        along = lateral = angle = 0;
    if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, along, lateral, &c) != 0) {
        // No stall, or none where it says: the track's start, else the origin.
        if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, 0, 0, &c) != 0)
            return;
        angle = 0;
    }
    Vec3 up = {c.normal[0], c.normal[1], c.normal[2]};
    Vec3 fwd = {c.direction[0], c.direction[1], c.direction[2]};
    if (Vec3Normalize(&up, &up) != 0 || Vec3Normalize(&fwd, &fwd) != 0)
        return;
    Mat4 m;
    Mat4FromTwoAxes(&m, &up, &fwd);
    bool finite = std::isfinite(c.height);
    for (float v : m.m)
        finite = finite && std::isfinite(v);
    if (!finite)
        return;
    // The turn comes before the translation is written, so the frame's origin is exactly the
    // contact point whatever the angle.
    Mat4RotateY(&m, angle);
    m.m[3] = c.x;
    m.m[7] = c.height;
    m.m[11] = c.z;
    *g = m;
}

// x, 0, z of point in frame gt, back into the outer frame: the stand's pose.
void UnderPoint(Mat4* out, const Mat4* gt, const Vec3& point)
{
    // Dropping y in the local frame, not in the world, puts the stand on the ground plane along
    // the frame's own up axis, so it also fits sloping ground. The frame must be rigid for this
    // inverse to hold.
    Mat4 inv;
    Mat4InverseRigid(&inv, gt);
    Vec3 local;
    Mat4TransformPoint(&local, &inv, &point);
    Mat4 t;
    Mat4Identity(&t);
    t.m[3] = local.x;
    t.m[11] = local.z;
    Mat4Mul(out, gt, &t);
}

// ---- Stand animations ------------------------------------------------------

float Position(const StandAnimation& e, int playMs)
{
    // The result is the fraction of the clip played. A looping clip of 1000 ms at playMs 2500
    // gives 0.5, while a one-shot clip stays at 1 once past its end. A length of 0 is caught here,
    // before it could divide.
    if (e.length <= 0)
        return 0;
    if (e.loop)
        return static_cast<float>(playMs % e.length) / static_cast<float>(e.length);
    const float p = static_cast<float>(playMs) / static_cast<float>(e.length);
    return p > 1 ? 1 : p;
}

// The limit where an entry yields; a length of 0 or less has ended at once.
int EndOf(const StandAnimation& e)
{
    if (e.length <= 0)
        return 0;
    return e.loop ? SHOWROOM_LOOP_MS : e.length;
}

// Two states alternate. While playing, playMs runs up to the entry's limit; while blending, playMs
// stands still for the outgoing entry and blendMs runs instead. Time past either limit carries
// over: a loop at 8080 ms given a 16 ms frame reaches 8096, so the blend starts at 6 ms. At 886 ms
// the blend is over, and the new entry starts at 11 ms.
void Advance(int frameMs)
{
    ShowroomState& s = gShowroom;
    if (s.animCount <= 0)
        return;
    if (s.animCurrent < 0 || s.animCurrent >= s.animCount)
        s.animCurrent = 0;
    if (s.animState == 1) {
        s.blendMs += frameMs;
        if (s.blendMs > SHOWROOM_BLEND_MS) {
            s.playMs = s.blendMs - SHOWROOM_BLEND_MS;
            s.animState = 0;
        }
        return;
    }
    s.playMs += frameMs;
    const StandAnimation& e = s.anims[s.animCurrent];
    const int limit = EndOf(e);
    int candidates[SHOWROOM_ANIMS];
    int n = 0;
    // The row of the current entry decides who may follow it. An entry never follows itself, so a
    // single entry leaves no candidates.
    for (int j = 0; j < s.animCount && s.animCount > 1; ++j)
        if (j != s.animCurrent && e.transition[j] != 1)
            candidates[n++] = j;
    if (s.playMs < limit || n == 0) {
        // Playing on alone: keep the clock bounded without moving the picture.
        if (s.playMs >= limit) {
            // Position takes the same remainder, so the phase is unchanged: with a 3000 ms clip,
            // 8090 becomes 2090 and shows the same picture.
            if (e.loop && e.length > 0)
                s.playMs %= e.length;
            else
                s.playMs = limit;
        }
        return;
    }
    // The overshoot must be taken before playMs is pinned to the limit, which freezes the outgoing
    // entry at its closing position during the blend.
    s.blendMs = s.playMs - limit;
    s.playMs = limit;
    int pick = static_cast<int>(GamRandomFloat() * static_cast<float>(n));
    // The clamp keeps the index inside the list even if the random value reaches 1, which would
    // otherwise give n.
    pick = pick < 0 ? 0 : pick >= n ? n - 1 : pick;
    s.animPrevious = s.animCurrent;
    s.animCurrent = candidates[pick];
    s.animState = 1;
}

// Carries the player's state over to the rider model. It indexes anims with animCurrent unchecked,
// so Advance has to run first to bring that into range.
void Apply()
{
    ShowroomState& s = gShowroom;
    if (s.animCount <= 0 || !s.riderModel)
        return;
    const int model = s.riderModel;
    const StandAnimation& cur = s.anims[s.animCurrent];
    const bool blending = s.animState == 1 && s.animPrevious >= 0 && s.animPrevious < s.animCount;
    const StandAnimation* prev = blending ? &s.anims[s.animPrevious] : nullptr;
    for (int i = 0; i < s.animCount; ++i) {
        const int a = s.anims[i].animation;
        // The comparison is by animation index, not by entry, because two entries may name the
        // same animation and one that is in use must not be stopped.
        if (a != cur.animation && (!prev || a != prev->animation))
            EngMdlAnimStop(model, a);
    }
    if (!prev) {
        EngMdlAnimSetState(model, cur.animation, 1);
        EngMdlAnimSetPosition(model, cur.animation, Position(cur, s.playMs));
        EngMdlAnimSetValue(model, cur.animation, 1);
        return;
    }
    // The squared sine rises from 0 to 1 over SHOWROOM_BLEND_MS with no slope at either end, and
    // is about 0.5 at 437 ms. The two weights always add up to 1.
    const float t = std::sin(MTH_HALF_PI_F * static_cast<float>(s.blendMs) / SHOWROOM_BLEND_MS);
    const float w = t * t;
    EngMdlAnimSetState(model, prev->animation, 1);
    EngMdlAnimSetPosition(model, prev->animation, Position(*prev, s.playMs));
    EngMdlAnimSetValue(model, prev->animation, 1 - w);
    EngMdlAnimSetState(model, cur.animation, 1);
    // The incoming entry waits at its first position for the whole blend. Advance then starts its
    // clock near 0, so the picture doesn't jump when the blend ends.
    EngMdlAnimSetPosition(model, cur.animation, 0);
    EngMdlAnimSetValue(model, cur.animation, w);
}

} // namespace

// Works by matching two frames: one through the bike's front and rear supports as tel gives them,
// one through the same supports at their target heights. The rigid motion between them is then
// placed on groundTurn. A negative standType means both wheels carry the bike, 1 means stands at
// both ends, and any other type is a rear stand with the front wheel on the ground.
int ShowroomPose(const BikeTelemetry* tel, int standType, float standHeight, float standFrontHeight,
                 const Mat4* groundTurn, Mat4* pose, Mat4* rearStand, Mat4* frontStand)
{
    const bool stand = standType >= 0;
    const bool paddock = standType == 1;
    const float rf = tel->wheels[0].loadedRadius, rr = tel->wheels[1].loadedRadius;
    const Vec3 a = paddock ? Origin(tel->standFrontPose) : Origin(tel->wheels[0].pose);
    const Vec3 b = stand ? Origin(tel->standPose) : Origin(tel->wheels[1].pose);
    const float hA = paddock ? standFrontHeight : rf - 0.01f;
    const float hB = stand ? standHeight : rr - 0.01f;
    // The rise between the two target heights, so both supports land on them
    // (with a rear stand alone the front wheel still sinks its centimetre).
    const float step = hB - hA;
    Vec3 diff;
    Vec3Sub(&diff, &a, &b);
    float d = 0;
    Vec3Length(&d, &diff);
    // The supports keep their distance d, so the horizontal span follows from Pythagoras: d 1.3
    // and step 0.5 give 1.2. A height difference as large as d leaves no span and takes the other
    // branch.
    const float span2 = d * d - step * step;
    Mat4 rs;
    if (d > 0 && span2 > 0) {
        const float span = std::sqrt(span2);
        Vec3 u;
        Vec3Scale(&u, &diff, 1 / d);
        Mat4 src, dst, inv;
        FrameAlong(&src, u, a);
        // This vector has length d, so placing the front support at height hA and z span / 2 puts
        // the rear one at hB and z -span / 2. The bike is thus centred over the origin, facing +z.
        Vec3 u2 = {0, hA - hB, span};
        Vec3Normalize(&u2, &u2);
        FrameAlong(&dst, u2, Vec3{0, hA, span / 2});
        Mat4InverseRigid(&inv, &src);
        Mat4Mul(&rs, &dst, &inv);
    } else {
        // No span to stand on: the front support at its height, untilted.
        Mat4Identity(&rs);
        rs.m[3] = -a.x;
        rs.m[7] = hA - a.y;
        rs.m[11] = -a.z;
    }
    Mat4Mul(pose, groundTurn, &rs);
    if (stand && rearStand) {
        Vec3 world;
        // b is still in bike coordinates, so the finished pose has to move it before the spot
        // beneath it can be found.
        Mat4TransformPoint(&world, pose, &b);
        UnderPoint(rearStand, groundTurn, world);
    }
    if (paddock && frontStand) {
        Vec3 world;
        Mat4TransformPoint(&world, pose, &a);
        UnderPoint(frontStand, groundTurn, world);
    }
    return 0;
}

int ShowroomStandStep(int frameMs)
{
    Advance(frameMs);
    Apply();
    return 0;
}

// The order within the frame matters: ground, bike and stand, rider, then the camera, which reads
// the telemetry posed here, and rendering last. g stays unturned for the cameras, while gt carries
// the bike.
int MenuShowroomUpdate()
{
    ShowroomState& s = gShowroom;
    Mat4 g, gt;
    if (s.inPit) {
        StallFrame(&g);
        gt = g;
    } else {
        GroundFrame(&g, 0, 0, 1);
        gt = g;
        Mat4RotateY(&gt, 180);
    }
    s.ground = g;

    // A bike that did not load has no geometry: nothing to pose or draw.
    if (s.standaloneBike && s.bikeIndex >= 0) {
        // An index outside the catalogue counts as no stand, and the bike is then posed on its
        // wheels.
        const StandInfo* stand =
            s.standIndex >= 0 && s.standIndex < gStands.count ? &gStands.items[s.standIndex] : nullptr;
        const int type = stand ? stand->type : -1;
        static BikeSetup setup;
        setup = BikeSetup{};
        EngBikeStandaloneGetSetup(s.standaloneBike, &setup);
        BikePoseInput in{};
        // The first geometry pass needs an identity pose, because ShowroomPose reads the support
        // points in the bike's own coordinates. The second pass repeats it with the pose found, so
        // the telemetry ends up in the world.
        Mat4Identity(reinterpret_cast<Mat4*>(in.pose));
        in.frontTravelRatio = s.frontSusp;
        in.rearTravelRatio = s.rearSusp;
        if (type == 1) {
            float front = 0, rear = 0;
            // Only the front ratio is taken from this call; the rear one keeps the stored
            // rearSusp. A failed call or a non-finite value leaves the front at frontSusp.
            if (EngBikeStandaloneSetSetup(s.standaloneBike, &setup, &front, &rear) == 0 && std::isfinite(front))
                in.frontTravelRatio = front;
        }
        EngBikeStandaloneGeometry(s.standaloneBike, &s.telemetry, &in, &setup);
        Mat4 pose, rear, front;
        // ShowroomPose writes only the stand poses its type uses, so both need a defined value
        // beforehand.
        Mat4Identity(&rear);
        Mat4Identity(&front);
        ShowroomPose(&s.telemetry, type, stand ? stand->height : 0, stand ? stand->frontHeight : 0, &gt, &pose, &rear,
                     &front);
        std::memcpy(in.pose, pose.m, sizeof in.pose);
        EngBikeStandaloneGeometry(s.standaloneBike, &s.telemetry, &in, &setup);
        if (stand)
            RdrPlaceStand(&s.stand, &rear, &front);
        RdrUpdate(&s.gfx, &s.telemetry, 0, nullptr, 0, 0);
    }

    if (s.riderModel) {
        Mat4 rg;
        if (s.inPit) {
            rg = g;
        } else {
            GroundFrame(&rg, -0.7f, 0, 0);
            Mat4RotateY(&rg, 180);
        }
        Mat4 t;
        Mat4Identity(&t);
        t.m[7] = s.riderHeight;
        // With the offset on the right, riderHeight lifts the rider along the ground frame's own
        // up axis.
        Mat4Mul(&rg, &rg, &t);
        EngMdlSetMatrix(s.riderModel, rg.m);
    }
    // Runs without a rider model too: the clocks and picks go on, and only the playback is
    // skipped.
    ShowroomStandStep(gGameClocks.frameMs);

    Mat4 camera;
    Mat4Identity(&camera);
    if (s.cameraSelect == 1)
        PrvComputeTransform(&s.camera2, &s.telemetry, 1, &g, &camera);
    else
        PrvComputeTransform(&s.homeCamera, &s.telemetry, 0, &g, &camera);
    // The light group gets the matrix of the chosen camera, so the lighting follows the view.
    EngLgtGroupSetMatrix(s.lightGroup, camera.m);
    EngScnRenderFrame(gGameClocks.runMs);
    return 0;
}
