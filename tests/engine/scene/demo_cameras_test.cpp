// The demo content's cameras: Morvale Park's trackside cameras serve a rider
// all round the lap on the centre line the physics lays, and the demo bike's
// and helmet's on-board cameras sit where their files put them.
#include "engine/core/cfg_file.h"
#include "engine/physics/centre_line.h"
#include "engine/physics/surface_layers.h"
#include "tests/engine/scene/camera_fixture.h"
#include "tests/tools/trackgen/demo_fixture.h"
#include "tools/trackgen/circuit.h"

#include <cmath>
#include <set>

namespace {

using namespace camfix;

const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data/";
const std::string kBikeCameras = kData + "bikes/demo1000/cameras.cfg";
const std::string kHelmetCameras = kData + "rider/helmets/demo_helmet/cameras.cfg";

// Looks at the matrix entries as well as the field of view, because a degenerate aiming direction
// would leave NaN in the axes while fov still looked plain.
bool Finite(const CameraView& v)
{
    for (float e : v.matrix.m) {
        if (!std::isfinite(e))
            return false;
    }
    return std::isfinite(v.fov);
}

// A body standing on the centre line at d, facing along it.
Mat4 BodyOnLine(float d)
{
    Vec3 here, ahead;
    CamTrackDistanceToPlane(d, 0, &here);
    // The heading is the difference between two points half a metre apart. Near the end of the lap
    // the second one lies past it, so this leans on distances wrapping round.
    CamTrackDistanceToPlane(d + 0.5f, 0, &ahead);
    Vec3 forward;
    Vec3Sub(&forward, &ahead, &here);
    Mat4 m;
    Mat4FromDirection(&m, &forward, 0);
    // The order matters: the translation sits in m[3], m[7] and m[11], and a transpose done after
    // setting it would move it into the bottom row.
    Mat4Transpose(&m, &m);
    CamSetTranslation(&m, &here);
    return m;
}

class DemoCameraTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        LoadDemo(&desc_, &surface_);
        std::string error;
        ASSERT_EQ(TgnBuildCircuit(desc_, &tgn_, &error), 0) << error;
        // The centre line as the game hands it over: the physics' summary.
        int count = 0, stride = 0, rows = 0, perTile = 0;
        const CentreSummary* summary = nullptr;
        float lo = 0, hi = 0;
        // Needs the surface LoadDemo filled. The count and the records it returns are what the
        // camera loader below lays its own centre line from.
        ASSERT_EQ(SrfGetLayerInfo(&surface_, 0, &count, &summary, &lo, &hi, &stride, &rows, &perTile), 0);
        ASSERT_GT(count, 0);
        const std::string tsc = kTrackDir + "morvalepark.tsc";
        ASSERT_EQ(CamLoadTrackCameras(tsc.c_str(), count, &summary->kind), 0)
            << "run the build first: the camera file is generated into " << kTrackDir;
        // Writes the number of the slot it filled to slot_, which the tests then pass to
        // CamSetSlot, CamUpdate and CamGetSlot.
        ASSERT_EQ(CamLoadVehicleCameras(&slot_, kBikeCameras.c_str(), kHelmetCameras.c_str()), 0);
    }
    // gtest runs this even when an assertion in SetUp has failed, so surface_ is value-initialised
    // to have definite contents by then.
    void TearDown() override
    {
        SrfFreeDeform(&surface_);
        CameraTest::TearDown();
    }
    TgnDescription desc_;
    TrackSurface surface_{};
    TgnSurface tgn_;
    int slot_ = -1;
};

TEST_F(DemoCameraTest, CentreLineAgreesWithThePhysics)
{
    const float length = CamTrackLength();
    EXPECT_NEAR(length, surface_.main.length, 0.01f);
    // Starts 20 m before the line and ends 20 m after a full lap, so that wrapping is tried at
    // both ends.
    for (float d = -20; d < length + 20; d += 1) {
        for (float o : {-6.0f, 0.0f, 6.0f}) {
            Vec3 p;
            ASSERT_EQ(CamTrackDistanceToPlane(d, o, &p), 0);
            float x = 0, z = 0;
            SrfCentreFindSegment(&surface_.main, d, o, &x, &z);
            ASSERT_NEAR(p.x, x, 0.01f) << d << " " << o;
            ASSERT_NEAR(p.z, z, 0.01f) << d << " " << o;
            // The height reference is asked within one lap only. On a lap of 4000 m, -20 becomes
            // 3980 and 4010 becomes 10; one step is enough for a 20 m overrun. The same centre
            // height is expected at all three offsets.
            const float wrapped = d < 0 ? d + length : d >= length ? d - length : d;
            ASSERT_NEAR(p.y, TgnCentreHeight(tgn_, wrapped), 0.01f) << d;
        }
    }
}

TEST_F(DemoCameraTest, EveryMetreOfTheLapHasATracksideCamera)
{
    const float length = CamTrackLength();
    const TrackCameraSet* circuit = CamTrackSet(0);
    ASSERT_EQ(circuit->surface, 1);
    std::set<int> typesChosen;
    const Vec3 velocity = {0, 0, 0};
    for (float d = 0; d < length; d += 1) {
        const Mat4 body = BodyOnLine(d);
        const Vec3 position = At(body);
        ASSERT_EQ(CamSetSlot(slot_, 1, &position, 1, &body, nullptr, nullptr, &velocity, d, 0), 0);
        CameraView v;
        ASSERT_EQ(CamUpdate(0, slot_, &v), 0) << "no camera serves " << d;
        ASSERT_TRUE(Finite(v)) << d;
        ASSERT_GE(v.fov, 8) << d;
        ASSERT_LE(v.fov, 60) << d;
        // Which camera: every one of them stands somewhere of its own.
        const Vec3 at = At(v.matrix);
        int found = -1;
        // The view does not say which camera made it, so it is found by position, to a millimetre.
        // A camera that stays put matches its own pos; one that moves along a path matches only
        // when evaluated for the same target, the zone centre carried into the world by the body.
        for (int i = 0; i < circuit->cameraCount && found < 0; i++) {
            const TrackCamera& c = circuit->cameras[i];
            Mat4 m;
            float q = 0;
            Vec3 target;
            Mat4TransformPoint(&target, &body, &CamGetSlot(slot_)->zoneCentre);
            CamEvalTrackCamera(&c, &target, &m, &q);
            const Vec3 following = At(m);
            if (Vec3DistanceF(&at, &c.pos) < 1e-3f || Vec3DistanceF(&at, &following) < 1e-3f)
                found = i;
        }
        ASSERT_GE(found, 0) << d;
        const TrackCamera& c = circuit->cameras[found];
        ASSERT_TRUE(c.limitEnabled) << d;
        // A range whose end is not above its start runs across the start line. With start 3900 and
        // end 100, 3950 and 50 are inside and 2000 is outside.
        const bool inside =
            c.limitEnd > c.limitStart ? d >= c.limitStart && d <= c.limitEnd : d >= c.limitStart || d <= c.limitEnd;
        ASSERT_TRUE(inside) << "camera " << found << " at " << d;
        typesChosen.insert(c.type);
    }
    // Equality of the sets means each of the four types gets used somewhere on the lap, and no
    // other type does.
    EXPECT_EQ(typesChosen, (std::set<int>{CAM_FREE, CAM_FIXED, CAM_RAIL, CAM_ARC}));
}

TEST_F(DemoCameraTest, OffTheTrackTheRunOffSetServes)
{
    const TrackCameraSet* runoff = CamTrackSet(1);
    ASSERT_NE(runoff, nullptr);
    EXPECT_EQ(runoff->surface, 0);
    const Vec3 velocity = {0, 0, 30};
    for (float d = 0; d < CamTrackLength(); d += 50) {
        Mat4 body = BodyOnLine(d);
        // Thirty metres off the line, in the gravel or the grass.
        Vec3 off;
        CamTrackDistanceToPlane(d, 30, &off);
        // Only the plan position moves. The body keeps the heading and the height it had on the
        // centre line.
        body.m[3] = off.x;
        body.m[11] = off.z;
        ASSERT_EQ(CamSetSlot(slot_, 1, &off, 0, &body, nullptr, nullptr, &velocity, d, 30), 0);
        CameraView v;
        CamUpdate(0, slot_, &v);
        ASSERT_TRUE(Finite(v)) << d;
    }
}

TEST_F(DemoCameraTest, OnboardViewsSitWhereTheirFilesSay)
{
    const CameraSlot* s = CamGetSlot(slot_);
    ASSERT_EQ(s->vehicleCameraCount, 4);
    ASSERT_EQ(s->helmetCameraCount, 1);
    // The tank camera is the T-camera point of the bike's geometry.
    int geometry = 0;
    ASSERT_EQ(CfgOpen(&geometry, (kData + "bikes/demo1000/geometry.cfg").c_str()), 0);
    Vec3 tcam{};
    // Reads three floats starting at x, which relies on y and z following it in Vec3.
    EXPECT_EQ(CfgReadFloats(geometry, &tcam.x, 3, "t-cam"), 0);
    CfgClose(geometry);
    ExpectVec(s->vehicleCameras[1].position, tcam, 0, "tank camera");

    // Leaned, turned and pitched at some place on the track.
    Mat4 body;
    Mat4Identity(&body);
    Mat4RotateY(&body, 120);
    Mat4RotateX(&body, -3);
    Mat4RotateZ(&body, 35);
    // Set after the rotations and straight into the matrix, so the turns do not swing the position
    // about.
    body.m[3] = 310, body.m[7] = 12, body.m[11] = -45;
    Mat4 second = body;
    second.m[7] += 0.3f;
    Mat4 head = body;
    Mat4RotateX(&head, 20);
    head.m[7] += 1.1f;
    const Vec3 position = At(body), velocity = {1, 2, 3};
    ASSERT_EQ(CamSetSlot(slot_, 1, &position, 1, &body, &second, &head, &velocity, 100, 0), 0);
    const int sets = CamTrackSetCount();
    for (int i = 0; i < s->vehicleCameraCount; i++) {
        const VehicleCamera& c = s->vehicleCameras[i];
        CameraView v;
        // Vehicle cameras are numbered from sets + 1 and the helmet's follow them. With 2 sets the
        // four vehicle cameras are 3 to 6 and the helmet's is 7.
        ASSERT_EQ(CamUpdate(sets + 1 + i, slot_, &v), 0) << c.name;
        Vec3 want;
        // A camera of part 1 rides on the second matrix, 0.3 higher than the body, so one hung on
        // the wrong part misses by far more than the tolerance.
        Mat4TransformPoint(&want, c.part == 1 ? &second : &body, &c.position);
        ExpectVec(At(v.matrix), want, 1e-4f, c.name);
        ExpectVec(v.velocity, velocity, 0, c.name);
        EXPECT_EQ(v.fov, c.fov) << c.name;
        // A right axis without a vertical component means no roll, although the body leans by 35
        // degrees.
        if (c.gyro) {
            EXPECT_NEAR(Axis(v.matrix, 0).y, 0, 1e-6) << c.name << ": level horizon";
        }
    }
    // The chase camera is behind and above the zone it frames.
    EXPECT_LT(s->vehicleCameras[0].position.z, s->zoneCentre.z - s->zoneSize[2] / 2);
    EXPECT_GT(s->vehicleCameras[0].position.y, s->zoneCentre.y + s->zoneSize[1] / 2);

    // The helmet's reference rotation undoes the head's 20 degree tip: the
    // eyes look 5 degrees down from the body's own forward.
    CameraView v;
    ASSERT_EQ(CamUpdate(sets + 1 + s->vehicleCameraCount, slot_, &v), 0);
    Mat4 want = body;
    Mat4RotateX(&want, 5);
    ExpectVec(Axis(v.matrix, 2), Axis(want, 2), 1e-5f, "helmet view");
    Vec3 eyes;
    const Vec3 upright = {0, 0.03f, 0.09f};
    // The eye offset is turned by the body's rotation but starts from the head's position, since
    // the head's own tip is cancelled and its translation is not.
    Mat4 level = body;
    level.m[3] = head.m[3], level.m[7] = head.m[7], level.m[11] = head.m[11];
    Mat4TransformPoint(&eyes, &level, &upright);
    ExpectVec(At(v.matrix), eyes, 1e-4f, "eyes");
}

} // namespace
