// Trackside cameras: the centre line's points, the camera file, and which
// camera of a set a target gets.
#include "engine/core/mem.h"
#include "tests/engine/scene/camera_fixture.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace camfix;

constexpr float kPi = 3.141592654f;

// One track camera's block; limits and autozoom only when given.
struct Cam {
    int type;
    Vec3 pos;
    float yaw = 0, pitch = 0, fov = 40;
    Vec3 pos2{}, center{};
    bool limits = false;
    float start = 0, end = 0;
    bool zoom = false;
    float reference = 0, zoomMin = 0, zoomMax = 0;
};

// The record the file gives for c.
TrackCamera Record(const Cam& c)
{
    return TrackCamera{c.type,   c.pos,   c.pitch, c.yaw,  c.fov,       c.pos2,    c.center,
                       c.limits, c.start, c.end,   c.zoom, c.reference, c.zoomMin, c.zoomMax};
}

std::string Num(float v)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.6g", v);
    return text;
}

std::string Triple(Vec3 v)
{
    return Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z);
}

std::string CameraText(int i, const Cam& c)
{
    std::string body = Key("type", std::to_string(c.type)) + Key("pos", Triple(c.pos)) + Key("fov", Num(c.fov));
    if (c.type == CAM_FREE)
        body += Key("rot", Num(c.yaw));
    else if (c.type != CAM_ARC)
        body += Key("rot", Num(c.yaw) + ", " + Num(c.pitch));
    if (c.type == CAM_RAIL || c.type == CAM_ARC)
        body += Key("pos2", Triple(c.pos2));
    if (c.type == CAM_ARC)
        body += Key("center", Triple(c.center));
    body += Block("limit", Key("enable", c.limits ? "1" : "0") +
                               (c.limits ? Key("start", Num(c.start)) + Key("end", Num(c.end)) : ""));
    body += Block("autozoom", Key("enable", c.zoom ? "1" : "0") +
                                  (c.zoom ? Key("reference", Num(c.reference)) + Key("min", Num(c.zoomMin)) +
                                                Key("max", Num(c.zoomMax))
                                          : ""));
    return Block("camera" + std::to_string(i), body);
}

struct Set {
    std::string name;
    int surface;
    std::vector<Cam> cams;
};

std::string TrackFile(const std::vector<Set>& sets)
{
    std::string text = Key("numcamset", std::to_string(sets.size()));
    for (size_t s = 0; s < sets.size(); s++) {
        std::string body = Key("name", sets[s].name) + Key("surface", std::to_string(sets[s].surface)) +
                           Key("numcameras", std::to_string(sets[s].cams.size()));
        for (size_t i = 0; i < sets[s].cams.size(); i++)
            body += CameraText(static_cast<int>(i), sets[s].cams[i]);
        text += Block("camset" + std::to_string(s), body);
    }
    return text;
}

// One straight of length along +z from the origin, level.
std::vector<float> Straight(float length)
{
    return {0, length, 0, 0, 0, 0, 0};
}

class TrackCameraTest : public CameraTest {
protected:
    // Loads sets onto segments; the slot 0 target sits at position with a
    // 1 m zone centred on it and an identity body.
    void Load(const std::vector<Set>& sets, const std::vector<float>& segments)
    {
        Write("cams.tsc", TrackFile(sets));
        ASSERT_EQ(CamLoadTrackCameras("cams.tsc", static_cast<int>(segments.size() / 7), segments.data()), 0);
    }
    void Target(Vec3 position, int surface, float distance, Vec3 velocity = {0, 0, 0}, Vec3 zoneCentre = {0, 0, 0})
    {
        if (!slotTaken_) {
            Write("zone.cfg", Block("size", Key("x", "1") + Key("y", "1") + Key("z", "1")) +
                                  Block("center", Key("x", Num(zoneCentre.x)) + Key("y", Num(zoneCentre.y)) +
                                                      Key("z", Num(zoneCentre.z))));
            int slot = -1;
            ASSERT_EQ(CamLoadVehicleCameras(&slot, "zone.cfg", nullptr), 0);
            ASSERT_EQ(slot, 0);
            slotTaken_ = true;
        }
        Mat4 body;
        Mat4Identity(&body);
        body.m[3] = position.x;
        body.m[7] = position.y;
        body.m[11] = position.z;
        ASSERT_EQ(CamSetSlot(0, 1, &position, surface, &body, nullptr, nullptr, &velocity, distance, 0), 0);
    }
    bool slotTaken_ = false;
};

TEST_F(TrackCameraTest, PointsAlongTheCentreLine)
{
    // A 1000 m straight north rising from 20 to 10, then a quarter turn of
    // radius 100 to +x climbing back to 20 (its end height is segment 0's
    // start height).
    const float quarter = 50 * kPi;
    const std::vector<float> right = {0, 1000, 0, 0, 0, 0, 10, 1, quarter, 100, 0, 0, 1000, 20};
    Load({}, right);
    const float length = 1000 + quarter;
    EXPECT_FLOAT_EQ(CamTrackLength(), length);
    struct Case {
        const char* what;
        float d, o;
        Vec3 want;
    };
    const float c45 = 100 - 100 * std::cos(kPi / 4), s45 = 100 * std::sin(kPi / 4);
    const Case cases[] = {
        {"start", 0, 0, {0, 20, 0}},
        {"half the straight, 3 m to the side", 500, 3, {3, 15, 500}},
        {"end of the straight", 1000, 0, {0, 10, 1000}},
        {"half the turn", 1000 + quarter / 2, 0, {c45, 15, 1000 + s45}},
        {"end of the turn, 5 m outside", length - 0.001f, -5, {100, 20, 1105}},
        {"50 m before the start", -50, 0, {0, 0, 0}},
        {"100 m into the next lap", length + 100, 0, {0, 19, 100}},
    };
    for (const Case& c : cases) {
        Vec3 p;
        ASSERT_EQ(CamTrackDistanceToPlane(c.d, c.o, &p), 0) << c.what;
        if (c.d < 0) {
            Vec3 same;
            CamTrackDistanceToPlane(length + c.d, c.o, &same);
            ExpectVec(p, same, 1e-3f, c.what);
            continue;
        }
        ExpectVec(p, c.want, 0.01f, c.what);
    }
    // A turn of negative radius bends the other way by the same formula.
    const std::vector<float> left = {0, 1000, 0, 0, 0, 0, 10, 1, quarter, -100, 0, 0, 1000, 20};
    Load({}, left);
    Vec3 p;
    CamTrackDistanceToPlane(length - 0.001f, 0, &p);
    ExpectVec(p, {-100, 20, 1100}, 0.01f, "left turn");

    // No segments: no point and no modulo of a zero length.
    Load({}, {});
    EXPECT_EQ(CamTrackDistanceToPlane(20, 0, &p), 1);
    ExpectVec(p, {0, 0, 0}, 0);
}

TEST_F(TrackCameraTest, LimitsCountBackFromTheFinish)
{
    // Free cameras need neither the zone in view nor to face the target
    // once limited: only the limits decide.
    Cam across{CAM_FREE, {0, 5, 0}};
    across.limits = true;
    across.start = -200;
    across.end = 100;
    Cam inside{CAM_FREE, {0, 5, 0}};
    inside.limits = true;
    inside.start = 100;
    inside.end = 300;
    Load({{"across", 1, {across}}, {"inside", 1, {inside}}}, Straight(4000));
    EXPECT_FLOAT_EQ(CamTrackSet(0)->cameras[0].limitStart, 3800);
    EXPECT_FLOAT_EQ(CamTrackSet(0)->cameras[0].limitEnd, 100);
    struct Case {
        int selection;
        float distance;
        int result;
    };
    const Case cases[] = {
        {1, 3900, 0}, {1, 50, 0},  {1, 3800, 0}, {1, 100, 0}, {1, 0, 0},   {1, 200, 1},  {1, 3700, 1},
        {2, 100, 0},  {2, 300, 0}, {2, 200, 0},  {2, 99, 1},  {2, 301, 1}, {2, 3900, 1},
    };
    for (const Case& c : cases) {
        Target({0, 0, 20}, 1, c.distance);
        CameraView v;
        EXPECT_EQ(CamUpdate(c.selection, 0, &v), c.result) << "set " << c.selection << " at " << c.distance;
    }
}

TEST_F(TrackCameraTest, NearestCameraWinsAndTiesKeepTheFirst)
{
    // Fixed cameras 10 m either side of the target, each facing it.
    Cam east{CAM_FIXED, {10, 0, 0}};
    east.yaw = -90;
    east.fov = 40;
    Cam west{CAM_FIXED, {-10, 0, 0}};
    west.yaw = 90;
    west.fov = 50;
    Cam near = east;
    near.pos = {6, 0, 0};
    near.fov = 30;
    Load({{"ew", 1, {east, west}}, {"we", 1, {west, east}}, {"near last", 1, {east, west, near}}}, Straight(1000));
    Target({0, 0, 0}, 1, 0);
    CameraView v;
    ASSERT_EQ(CamUpdate(1, 0, &v), 0);
    EXPECT_EQ(v.fov, 40);
    ASSERT_EQ(CamUpdate(2, 0, &v), 0);
    EXPECT_EQ(v.fov, 50);
    ASSERT_EQ(CamUpdate(3, 0, &v), 0);
    EXPECT_EQ(v.fov, 30);
    ExpectVec(At(v.matrix), {6, 0, 0}, 0);
}

TEST_F(TrackCameraTest, CamerasThatCannotSeeTheTarget)
{
    // A free camera without limits that faces away is passed over for a
    // farther one facing the target; alone it leaves only the fallback.
    Cam away{CAM_FREE, {0, 0, -10}};
    away.yaw = 180;
    away.fov = 45;
    Cam far{CAM_FREE, {0, 0, -50}};
    far.fov = 35;
    // A limited fixed camera with the target behind it: every corner of the
    // zone lies behind, whatever the ratios of its coordinates.
    Cam behind{CAM_FIXED, {0, 0, -10}};
    behind.yaw = 180;
    behind.fov = 90;
    behind.limits = true;
    behind.start = 0;
    behind.end = 1000;
    Load({{"two", 1, {away, far}}, {"away", 1, {away}}, {"behind", 1, {behind}}, {"empty", 1, {}}}, Straight(1000));
    Target({0, 0, 0}, 1, 10);
    CameraView v;
    ASSERT_EQ(CamUpdate(1, 0, &v), 0);
    EXPECT_EQ(v.fov, 35);
    ExpectVec(At(v.matrix), {0, 0, -50}, 0);
    ExpectVec(Axis(v.matrix, 2), {0, 0, 1}, 1e-6f, "turned to the target");

    ASSERT_EQ(CamUpdate(2, 0, &v), 1) << "the set's first camera as it stands";
    EXPECT_EQ(v.fov, 45);
    ExpectVec(Axis(v.matrix, 2), {0, 0, -1}, 1e-6f);
    ExpectVec(At(v.matrix), {0, 0, -10}, 0);
    EXPECT_EQ(CamUpdate(3, 0, &v), 1);
    EXPECT_EQ(CamUpdate(4, 0, &v), 1) << "a set without cameras";
    EXPECT_EQ(v.fov, 60);
}

TEST_F(TrackCameraTest, AutozoomFramesTheTarget)
{
    Cam zoom{CAM_FREE, {0, 0, -10}};
    zoom.limits = true;
    zoom.start = 0;
    zoom.end = 1000;
    zoom.zoom = true;
    zoom.reference = 0.5f;
    zoom.zoomMin = 10;
    zoom.zoomMax = 70;
    Load({{"zoom", 1, {zoom}}}, Straight(1000));
    struct Case {
        const char* what;
        Vec3 target;
        float fov;
    };
    const Case cases[] = {
        // 2 atan(m / (2 reference z)) with m the zone's mean size, 1 m.
        {"10 m ahead", {0, 0, 0}, 114.5915590112021f * std::atan(1.0f / 10)},
        {"far: the min", {0, 0, 500}, 10},
        {"at the camera: z 0.0001, the max", {0, 0, -10}, 70},
        {"1 m beside the camera: 90 degrees, the max", {1, 0, -10}, 70},
        {"4 m beside it", {4, 0, -10}, 114.5915590112021f * std::atan(1.0f / 4)},
    };
    for (const Case& c : cases) {
        Target(c.target, 1, 10);
        CameraView v;
        ASSERT_EQ(CamUpdate(1, 0, &v), 0) << c.what;
        EXPECT_NEAR(v.fov, c.fov, 1e-4) << c.what;
        EXPECT_TRUE(std::isfinite(v.matrix.m[0])) << c.what;
    }
}

TEST_F(TrackCameraTest, SetsBySurfaceAndPlainViews)
{
    Cam a{CAM_FIXED, {0, 0, -20}};
    a.fov = 41;
    Cam b = a;
    b.fov = 42;
    Cam c = a;
    c.pos = {7, 8, 9};
    c.yaw = 90;
    c.fov = 43;
    Load({{"tarmac", 1, {a}}, {"grass", 2, {b}}, {"third", 3, {c}}}, Straight(1000));
    Target({0, 0, 0}, 2, 10);
    CameraView v;
    ASSERT_EQ(CamUpdate(0, 0, &v), 0);
    EXPECT_EQ(v.fov, 42) << "the set of the target's surface";
    Target({0, 0, 0}, 7, 10);
    ASSERT_EQ(CamUpdate(0, 0, &v), 0);
    EXPECT_EQ(v.fov, 41) << "a surface no set has: the first set";

    // Without a target: the set's first camera as it stands.
    struct Case {
        int selection, slot, result;
        float fov;
    };
    const Case cases[] = {{0, -1, 0, 41}, {1, -1, 0, 41}, {3, -1, 0, 43}, {4, -1, 1, 60}, {2, 5, 0, 42}};
    for (const Case& k : cases) {
        EXPECT_EQ(CamUpdate(k.selection, k.slot, &v), k.result) << k.selection;
        EXPECT_EQ(v.fov, k.fov) << k.selection;
    }
    CamUpdate(3, -1, &v);
    ExpectVec(At(v.matrix), {7, 8, 9}, 0);
    ExpectVec(Axis(v.matrix, 2), {1, 0, 0}, 1e-6f);

    // Names: sets first, then the slot's on-board cameras.
    char name[CAM_SET_NAME_SIZE];
    int count = 0;
    EXPECT_EQ(CamGetCount(0, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(CamGetName(0, 1, name), 0);
    EXPECT_STREQ(name, "grass");
    EXPECT_EQ(CamGetName(0, 3, name), 1);
    EXPECT_STREQ(name, "");
}

TEST_F(TrackCameraTest, RailAndArcCamerasFollow)
{
    Cam rail{CAM_RAIL, {0, 5, -50}};
    rail.pos2 = {0, 5, 50};
    rail.yaw = 90;
    rail.pitch = 10;
    struct Case {
        Vec3 target, at;
    };
    const TrackCamera railCam = Record(rail);
    const Case railCases[] = {{{10, 0, 20}, {0, 5, 20}}, {{10, 0, 80}, {0, 5, 50}}, {{-3, 0, -90}, {0, 5, -50}}};
    for (const Case& c : railCases) {
        Mat4 m;
        float q = 0;
        ASSERT_EQ(CamEvalTrackCamera(&railCam, &c.target, &m, &q), 0);
        ExpectVec(At(m), c.at, 1e-5f, "rail");
        Vec3 d;
        Vec3Sub(&d, &c.target, &c.at);
        float want = 0;
        Vec3LengthSq(&want, &d);
        EXPECT_FLOAT_EQ(q, want);
    }

    // A quarter circle of radius 10 round the origin from +x to +z; the
    // camera looks out from the centre.
    Cam arc{CAM_ARC, {10, 0, 0}};
    arc.pos2 = {0, 0, 10};
    const float h = 10 * std::sqrt(0.5f);
    const TrackCamera arcCam = Record(arc);
    const Case arcCases[] = {
        {{20, 0, 20}, {h, 0, h}},  // 45 degrees round
        {{-20, 0, 5}, {0, 0, 10}}, // beyond the end: held there
        {{20, 0, -5}, {10, 0, 0}}, // before the start: held there
    };
    for (const Case& c : arcCases) {
        Mat4 m;
        float q = 0;
        ASSERT_EQ(CamEvalTrackCamera(&arcCam, &c.target, &m, &q), 0);
        ExpectVec(At(m), c.at, 1e-4f, "arc");
        Vec3 out;
        Vec3Normalize(&out, &c.at);
        ExpectVec(Axis(m, 2), out, 1e-5f, "looking out from the centre");
        EXPECT_NEAR(Axis(m, 0).y, 0, 1e-6) << "level";
    }

    // An arc camera whose centre is its position has no circle: skipped.
    Cam flat = arc;
    flat.center = flat.pos;
    Mat4 m;
    float q = 0;
    const Vec3 target = {1, 0, 1};
    const TrackCamera flatCam = Record(flat);
    EXPECT_EQ(CamEvalTrackCamera(&flatCam, &target, &m, &q), 1);
    flat.limits = true;
    flat.start = 0;
    flat.end = 100;
    Load({{"flat", 1, {flat}}}, Straight(1000));
    Target(target, 1, 10);
    CameraView v;
    EXPECT_EQ(CamUpdate(1, 0, &v), 1);
    for (float e : v.matrix.m)
        EXPECT_TRUE(std::isfinite(e));
}

TEST_F(TrackCameraTest, OffTrackFreeCamerasAimWhereTheTrackLeads)
{
    // The camera stands on the centre line 50 m behind a target that rides
    // 3 m to the side of the zone's centre... the surface-0 set aims at the
    // track point 0.1 s of the target's speed back, lifted by the zone's
    // height above the track; the surface-1 set at the zone itself.
    Cam behind{CAM_FREE, {0, 0, 50}};
    behind.limits = true;
    behind.start = 0;
    behind.end = 1000;
    Load({{"off", 0, {behind}}, {"on", 1, {behind}}}, Straight(1000));
    Target({0, 0, 100}, 0, 100, {0, 0, 20}, {3, 1, 0});
    CameraView v;
    ASSERT_EQ(CamUpdate(1, 0, &v), 0);
    Vec3 want = {0, 1, 48};
    Vec3Normalize(&want, &want);
    ExpectVec(Axis(v.matrix, 2), want, 1e-4f, "re-aimed along the track");
    ASSERT_EQ(CamUpdate(2, 0, &v), 0);
    want = {3, 1, 50};
    Vec3Normalize(&want, &want);
    ExpectVec(Axis(v.matrix, 2), want, 1e-5f, "at the zone");

    // Without segments the re-aim is skipped.
    Load({{"off", 0, {behind}}}, {});
    ASSERT_EQ(CamUpdate(1, 0, &v), 0);
    ExpectVec(Axis(v.matrix, 2), want, 1e-5f, "no line to follow");
}

TEST_F(TrackCameraTest, LoadingCountsAndFailures)
{
    Cam one{CAM_FIXED, {0, 0, 0}};
    Load({{"kept", 1, {one, one}}}, Straight(1000));
    auto kept = [] {
        return CamTrackSetCount() == 1 && std::strcmp(CamTrackSet(0)->name, "kept") == 0 && CamTrackLength() == 1000;
    };
    struct Case {
        const char* what;
        std::string text;
    };
    const Case refused[] = {
        {"more sets than the file has bytes", Key("numcamset", "100000")},
        {"more cameras than the file has bytes",
         Key("numcamset", "1") + Block("camset0", Key("name", "x") + Key("numcameras", "99999"))},
    };
    for (const Case& c : refused) {
        Write("bad.tsc", c.text);
        const std::vector<float> seg = Straight(50);
        EXPECT_EQ(CamLoadTrackCameras("bad.tsc", 1, seg.data()), 1) << c.what;
        EXPECT_TRUE(kept()) << c.what;
    }
    EXPECT_EQ(CamLoadTrackCameras("missing.tsc", 0, nullptr), 1);
    EXPECT_TRUE(kept());

    // Each allocation failing in turn: refused with the loaded cameras kept.
    Write("two.tsc", TrackFile({{"a", 1, {one}}, {"b", 2, {one, one}}}));
    const std::vector<float> seg = Straight(50);
    for (int n = 0;; n++) {
        MemFailAfter(n);
        const int result = CamLoadTrackCameras("two.tsc", 1, seg.data());
        MemFailAfter(-1);
        if (result == 0)
            break;
        EXPECT_TRUE(kept()) << "after " << n << " allocations";
        ASSERT_LT(n, 100);
    }
    EXPECT_EQ(CamTrackSetCount(), 2);
    EXPECT_EQ(CamTrackLength(), 50);

    // Negative counts read as none.
    Write("neg.tsc", Key("numcamset", "1") + Block("camset0", Key("name", "n") + Key("numcameras", "-3")));
    ASSERT_EQ(CamLoadTrackCameras("neg.tsc", -4, seg.data()), 0);
    EXPECT_EQ(CamTrackSet(0)->cameraCount, 0);
    EXPECT_EQ(CamTrackLength(), 0);
    Write("none.tsc", Key("numcamset", "-1"));
    ASSERT_EQ(CamLoadTrackCameras("none.tsc", 0, nullptr), 0);
    EXPECT_EQ(CamTrackSetCount(), 0);
    EXPECT_EQ(CamFreeTrackCameras(), 0);
}

} // namespace
