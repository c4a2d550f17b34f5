// Camera slots and on-board cameras: loading the bike's and helmet's
// "cameras.cfg", the slot services and the views of the on-board cameras.
#include "tests/engine/scene/camera_fixture.h"

#include <cmath>
#include <cstring>

namespace {

using namespace camfix;

// Part 0 is the body, 1 the second matrix given to CamSetSlot and 2 the world. A rotation is
// written pitch first, then yaw, in degrees; camera2 leaves it out and is expected to look
// straight ahead.
std::string VehicleCfg()
{
    return Block("center", Key("x", "0") + Key("y", "0.6") + Key("z", "0.7")) +
           Block("size", Key("x", "0.8") + Key("y", "1.3") + Key("z", "2.1")) +
           Block("camera0", Key("name", "chase") + Key("part", "0") + Key("position", "0, 1.6, -3.5") +
                                Key("rotation", "10, 0") + Key("fov", "60")) +
           Block("camera1", Key("name", "swingarm") + Key("part", "1") + Key("position", "0.2, 0.4, 0.1") +
                                Key("rotation", "0, 180") + Key("fov", "70")) +
           Block("camera2",
                 Key("name", "trackside") + Key("part", "2") + Key("position", "5, 1, 5") + Key("fov", "40")) +
           Block("camera3", Key("name", "tank") + Key("part", "0") + Key("position", "0, 1, 0.9") +
                                Key("rotation", "5, 0") + Key("fov", "75") + Key("gyro", "1")) +
           // A gap ends the list: camera5 is never read.
           Block("camera5", Key("name", "lost"));
}

// The helmet file numbers its cameras from camera0 again, independently of the vehicle file. Its
// reference rotation is in degrees.
std::string HelmetCfg()
{
    return Block("ref_rot", Key("x", "90") + Key("y", "90") + Key("z", "0")) +
           Block("camera0", Key("name", "eyes") + Key("position", "0, 0.1, 0.2") + Key("fov", "80"));
}

// A part's matrix from angles in degrees and a position. The position goes in after the turns, so
// neither of them acts on it.
Mat4 Pose(float yaw, float roll, Vec3 at)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4RotateY(&m, yaw);
    Mat4RotateZ(&m, roll);
    CamSetTranslation(&m, &at);
    return m;
}

class OnboardTest : public CameraTest {
protected:
    // The base class comes first because it prepares the temporary folder that the two files are
    // written to.
    void SetUp() override
    {
        CameraTest::SetUp();
        Write("bike.cfg", VehicleCfg());
        Write("helmet.cfg", HelmetCfg());
    }
};

TEST_F(OnboardTest, FilesFillASlotInOrder)
{
    // Neither a slot number nor the -1 that marks failure, so the check below proves the call
    // stored its result.
    int slot = -2;
    ASSERT_EQ(CamLoadVehicleCameras(&slot, "bike.cfg", "helmet.cfg"), 0);
    EXPECT_EQ(slot, 0);
    int count = -1;
    ASSERT_EQ(CamGetCount(slot, &count), 0);
    EXPECT_EQ(count, 5) << "four vehicle cameras up to the gap, one helmet camera";
    // Vehicle cameras come before helmet cameras, so index 4 is the helmet file's camera0.
    const char* names[] = {"chase", "swingarm", "trackside", "tank", "eyes"};
    char name[CAM_SET_NAME_SIZE];
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(CamGetName(slot, i, name), 0);
        EXPECT_STREQ(name, names[i]);
    }
    // A failed lookup must empty the buffer, or a caller that ignores the result would show the
    // previous name.
    std::strcpy(name, "keep");
    EXPECT_EQ(CamGetName(slot, 5, name), 1) << "past the end";
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CamGetName(slot, -1, name), 1);

    const CameraSlot* s = CamGetSlot(slot);
    EXPECT_FLOAT_EQ(s->zoneCentre.y, 0.6f);
    EXPECT_FLOAT_EQ(s->zoneSize[2], 2.1f);
    EXPECT_EQ(s->vehicleCameras[3].gyro, 1);
    // The file's "0, 180" fills pitch and yaw; the third angle, which it does not give, reads as
    // 0.
    EXPECT_FLOAT_EQ(s->vehicleCameras[1].rotation[1], 180);
    EXPECT_EQ(s->vehicleCameras[1].rotation[2], 0);
    EXPECT_FLOAT_EQ(s->referenceRotation[1], 90);

    // Files that do not open are skipped: the slot is still taken.
    ASSERT_EQ(CamLoadVehicleCameras(&slot, "missing.cfg", nullptr), 0);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(CamGetCount(slot, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(OnboardTest, TenCamerasAtMost)
{
    std::string text;
    for (int i = 0; i < 12; i++)
        text += Block("camera" + std::to_string(i), Key("name", "c" + std::to_string(i)));
    Write("many.cfg", text);
    int slot = 0, count = 0;
    ASSERT_EQ(CamLoadVehicleCameras(&slot, "many.cfg", "many.cfg"), 0);
    CamGetCount(slot, &count);
    // The limit holds for each list separately: of the 12 blocks the vehicle list keeps 10 and the
    // helmet list another 10, which makes 20.
    EXPECT_EQ(count, 2 * CAM_ONBOARD_COUNT);
}

TEST_F(OnboardTest, SlotNumbersAndAFullTable)
{
    const Vec3 zero = {0, 0, 0};
    Mat4 id;
    Mat4Identity(&id);
    char name[CAM_SET_NAME_SIZE];
    int count = 0;
    // The values just outside the valid range of 0 to CAM_SLOT_COUNT - 1.
    for (int bad : {-1, CAM_SLOT_COUNT}) {
        EXPECT_EQ(CamSetSlot(bad, 1, &zero, 0, &id, nullptr, nullptr, &zero, 0, 0), 1);
        EXPECT_EQ(CamClearSlot(bad), 1);
        EXPECT_EQ(CamGetCount(bad, &count), 1);
        EXPECT_EQ(CamGetName(bad, 0, name), 1);
        EXPECT_EQ(CamGetSlot(bad), nullptr);
    }
    int slot = 0;
    for (int i = 0; i < CAM_SLOT_COUNT; i++) {
        // Null paths still take a slot, which fills the table without reading files.
        ASSERT_EQ(CamLoadVehicleCameras(&slot, nullptr, nullptr), 0);
        EXPECT_EQ(slot, i);
    }
    EXPECT_EQ(CamLoadVehicleCameras(&slot, "bike.cfg", nullptr), 1);
    // The variable held the last slot's number, so a failed load must overwrite it rather than
    // leave a number that looks valid.
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(CamApplyFile(&slot, 0, 0), 1);
    EXPECT_EQ(slot, -1);
    // A slot from the middle shows that the search covers the whole table and does not just
    // continue after the last slot taken.
    EXPECT_EQ(CamClearSlot(17), 0);
    EXPECT_EQ(CamLoadVehicleCameras(&slot, "bike.cfg", nullptr), 0);
    EXPECT_EQ(slot, 17) << "a cleared slot is free again";
}

TEST_F(OnboardTest, LoadedFilesApplyAsTheDirectLoad)
{
    int bike = 0, helmet = 0, direct = 0, applied = 0;
    ASSERT_EQ(CamLoadVehicleFile(&bike, "bike.cfg"), 0);
    ASSERT_EQ(CamLoadHelmetFile(&helmet, "helmet.cfg"), 0);
    // Both kinds of file draw their handles from one numbering, so a handle alone names a file.
    EXPECT_NE(bike, helmet);
    ASSERT_EQ(CamLoadVehicleCameras(&direct, "bike.cfg", "helmet.cfg"), 0);
    ASSERT_EQ(CamApplyFile(&applied, bike, helmet), 0);
    // Compares raw bytes, including any padding and the characters after each name's end. A field
    // that differs from slot to slot, such as its own number, would break this.
    EXPECT_EQ(std::memcmp(CamGetSlot(direct), CamGetSlot(applied), sizeof(CameraSlot)), 0);

    // The kind is not checked: a helmet file given as the vehicle file adds
    // its (empty) vehicle part.
    int swapped = 0, count = -1;
    // Handle 0 stands for no file. The helmet file's own camera is not counted because only the
    // vehicle part is taken from the first handle.
    ASSERT_EQ(CamApplyFile(&swapped, helmet, 0), 0);
    CamGetCount(swapped, &count);
    EXPECT_EQ(count, 0);

    int handle = -1;
    EXPECT_EQ(CamLoadVehicleFile(&handle, "missing.cfg"), 1);
    // Failure leaves 0, which CamApplyFile accepts as no file and CamFreeFile refuses.
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(CamFreeFile(bike), 0);
    EXPECT_EQ(CamFreeFile(bike), 1);
    EXPECT_EQ(CamFreeFile(0), 1);
}

TEST_F(OnboardTest, VehicleViewsFollowTheirPart)
{
    int slot = 0;
    ASSERT_EQ(CamLoadVehicleCameras(&slot, "bike.cfg", "helmet.cfg"), 0);
    // The two parts differ in both heading and place, so a camera attached to the wrong one fails
    // the checks.
    const Mat4 body = Pose(30, 0, {100, 2, -40});
    const Mat4 second = Pose(-20, 0, {101, 1, -39});
    const Vec3 position = {100, 2, -40}, velocity = {3, 0, 4};
    ASSERT_EQ(CamSetSlot(slot, 1, &position, 1, &body, &second, nullptr, &velocity, 500, 0), 0);

    struct Case {
        int selection; // no track sets: 1.. are the vehicle cameras
        const Mat4* frame;
        Vec3 local;
        float yaw, pitch, fov;
    };
    Mat4 world;
    Mat4Identity(&world);
    // Selection n is camera n - 1 of the file. The chase camera ends up at height 2 + 1.6 = 3.6,
    // while the world camera stays at (5, 1, 5) wherever the bike goes.
    const Case cases[] = {
        {1, &body, {0, 1.6f, -3.5f}, 0, 10, 60},
        {2, &second, {0.2f, 0.4f, 0.1f}, 180, 0, 70},
        {3, &world, {5, 1, 5}, 0, 0, 40},
    };
    for (const Case& c : cases) {
        CameraView v;
        ASSERT_EQ(CamUpdate(c.selection, slot, &v), 0);
        Vec3 at;
        Mat4TransformPoint(&at, c.frame, &c.local);
        ExpectVec(At(v.matrix), at, 1e-4f, "placed on its part");
        Mat4 rot;
        Mat4Identity(&rot);
        Mat4RotateY(&rot, c.yaw);
        Mat4RotateX(&rot, c.pitch);
        // The camera's own turn applies first and the part's on top of it, so the expected axis is
        // the part's matrix times the local rotation.
        Mat4Mul(&rot, c.frame, &rot);
        ExpectVec(Axis(v.matrix, 2), Axis(rot, 2), 1e-5f, "looking along the part's turned axis");
        EXPECT_EQ(v.fov, c.fov);
        ExpectVec(v.velocity, velocity, 0);
    }

    // Gyro: a rolled bike keeps the tank camera's horizon level.
    const Mat4 leaned = Pose(30, 40, {100, 2, -40});
    CamSetSlot(slot, 1, &position, 1, &leaned, &second, nullptr, &velocity, 500, 0);
    CameraView v;
    ASSERT_EQ(CamUpdate(4, slot, &v), 0);
    EXPECT_NEAR(Axis(v.matrix, 0).y, 0, 1e-6) << "the side axis stays horizontal";
    // A view rolled by 180 degrees would also have a level side axis, so the up axis needs its own
    // check.
    EXPECT_GT(Axis(v.matrix, 1).y, 0) << "up stays up";
    Mat4 unlevelled;
    Mat4Identity(&unlevelled);
    Mat4RotateX(&unlevelled, 5);
    // The direction the camera would have without the gyro, which may take out roll about the view
    // axis but must not move the aim.
    Mat4Mul(&unlevelled, &leaned, &unlevelled);
    ExpectVec(Axis(v.matrix, 2), Axis(unlevelled, 2), 1e-5f, "the view direction is kept");
}

TEST_F(OnboardTest, HelmetViewTurnsByTheReferenceRotation)
{
    int slot = 0;
    ASSERT_EQ(CamLoadVehicleCameras(&slot, nullptr, "helmet.cfg"), 0);
    Mat4 body;
    Mat4Identity(&body);
    // The head itself is not turned, so any turn in the view comes from the file's reference
    // rotation.
    const Mat4 head = Pose(0, 0, {1, 2, 3});
    const Vec3 position = {0, 0, 0}, velocity = {0, 0, 10};
    CamSetSlot(slot, 1, &position, 1, &body, nullptr, &head, &velocity, 0, 0);
    CameraView v;
    // With no vehicle cameras in the slot, selection 1 is already the first helmet camera.
    ASSERT_EQ(CamUpdate(1, slot, &v), 0);
    // X by 90 then Y by 90 (Ry x Rx): forward ends straight down. The other
    // order would give +x.
    ExpectVec(Axis(v.matrix, 2), {0, -1, 0}, 1e-6f);
    // The eye point (0, 0.1, 0.2) turned the same way, (0.1, -0.2, 0), then
    // placed at the helmet.
    ExpectVec(At(v.matrix), {1.1f, 1.8f, 3}, 1e-5f);
    EXPECT_EQ(v.fov, 80);
    ExpectVec(v.velocity, velocity, 0);
}

TEST_F(OnboardTest, FallbacksGiveTheDefaultView)
{
    int slot = 0;
    ASSERT_EQ(CamLoadVehicleCameras(&slot, "bike.cfg", "helmet.cfg"), 0);
    Mat4 body;
    Mat4Identity(&body);
    const Vec3 position = {5, 5, 5}, velocity = {1, 1, 1};
    // The slot holds a valid target, so the first two cases fail because of their selection alone.
    CamSetSlot(slot, 1, &position, 0, &body, nullptr, nullptr, &velocity, 0, 0);
    struct Case {
        const char* what;
        int selection, slot;
    };
    // Four vehicle cameras and one helmet camera take selections 1 to 5, which makes 6 the first
    // one past the end.
    const Case cases[] = {
        {"past the helmet cameras", 6, slot},
        {"a negative selection", -1, slot},
        {"a slot of 50", 1, CAM_SLOT_COUNT},
        {"no slot and no track sets", 0, -1},
    };
    for (const Case& c : cases) {
        CameraView v;
        // Fills the view with a pattern unlike the default, so a field that the failing call
        // leaves unwritten shows up.
        std::memset(&v, 0x7f, sizeof(v));
        EXPECT_EQ(CamUpdate(c.selection, c.slot, &v), 1) << c.what;
        // Indices 0, 5, 10 and 15 are the diagonal of the identity matrix.
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(v.matrix.m[i], i % 5 == 0 ? 1.0f : 0.0f) << c.what;
        // The chase camera has a field of view of 60 too, so it is the matrix and the zero
        // velocity that tell the default view from that camera's.
        EXPECT_EQ(v.fov, 60) << c.what;
        ExpectVec(v.velocity, {0, 0, 0}, 0, c.what);
    }
}

} // namespace
