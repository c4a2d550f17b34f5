// Collision sets: reading, geometries on a body in order, offsets that follow
// the body, and the counts and sizes a file can get wrong.
#include "engine/physics/coll_set.h"

#include "engine/core/rotation.h"
#include "tests/engine/core/maths_expect.h"
#include "tests/engine/physics/cfg_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test loads named collision sets from one shared key file, hangs their geometries on a bare
// ODE body and reads the result back through ODE's own getters. Loading fills the counts, shapes
// and sizes; creating turns them into geometries, spheres before boxes; the collide bits and
// offset calls then work on the handles that creation stored, so they come last. The fixture gives
// each test its own world, space and body, and the refusal cases check what a failed load leaves
// in the set.
class CollSetTest : public CfgFolderTest {
protected:
    void SetUp() override
    {
        CfgFolderTest::SetUp();
        dInitODE2(0);
        world_ = dWorldCreate();
        space_ = dSimpleSpaceCreate(nullptr);
        body_ = dBodyCreate(world_);
    }
    void TearDown() override
    {
        // The space owns the geometries and destroys them with itself, so they leave the body
        // while the body still exists. The world takes the body with it, and dCloseODE comes after
        // both.
        dSpaceDestroy(space_);
        dWorldDestroy(world_);
        dCloseODE();
        CfgFolderTest::TearDown();
    }
    int OpenChassis()
    {
        // Only chassis is well formed; the other three each break one rule. The box has both a
        // pitch and a yaw so that a swapped order of turns gives a different matrix.
        return OpenCfg("geom.cfg", {
                                       "coll/chassis/numspheres = 2",
                                       "coll/chassis/sphere0/pos = 0, 0.5, 1",
                                       "coll/chassis/sphere0/radius = 0.2",
                                       "coll/chassis/sphere1/pos = 0, 0.4, -0.6",
                                       "coll/chassis/sphere1/radius = 0.25",
                                       "coll/chassis/numboxes = 1",
                                       "coll/chassis/box0/pos = 0, 0.6, 0",
                                       "coll/chassis/box0/size = 0.3, 0.2, 0.8",
                                       "coll/chassis/box0/pitch = 90",
                                       "coll/chassis/box0/yaw = 90",
                                       "coll/big/numspheres = 11",
                                       "coll/neg/numboxes = -1",
                                       "coll/flat/numboxes = 1",
                                       "coll/flat/box0/size = 1, -1, 1",
                                   });
    }
    static Vec3 Offset(dGeomID g)
    {
        const dReal* p = dGeomGetOffsetPosition(g);
        return Vec3{p[0], p[1], p[2]};
    }
    dWorldID world_ = nullptr;
    dSpaceID space_ = nullptr;
    dBodyID body_ = nullptr;
};

TEST_F(CollSetTest, GeometriesSpheresFirstAroundTheCentre)
{
    const int h = OpenChassis();
    CollisionSet set;
    ASSERT_EQ(PhyCollSetLoad(&set, h, "chassis"), 0);
    EXPECT_EQ(set.sphereCount, 2);
    EXPECT_EQ(set.boxCount, 1);
    EXPECT_FLOAT_EQ(set.spheres[1].radius, 0.25f);
    EXPECT_FLOAT_EQ(set.boxes[0].size.z, 0.8f);

    // The centre is taken off each stored position: sphere 1 at (0, 0.4, -0.6) ends at (0, -0.1,
    // -0.6), and sphere 0 at (0, 0, 1).
    const Vec3 centre{0.0f, 0.5f, 0.0f};
    PhyCollSetCreateGeoms(&set, space_, body_, &centre, 0x100);
    ASSERT_EQ(set.geomCount, 3);
    EXPECT_EQ(dSpaceGetNumGeoms(space_), 3);
    EXPECT_EQ(dGeomGetClass(set.geoms[0]), dSphereClass);
    EXPECT_EQ(dGeomGetClass(set.geoms[1]), dSphereClass);
    EXPECT_EQ(dGeomGetClass(set.geoms[2]), dBoxClass);
    EXPECT_FLOAT_EQ(dGeomSphereGetRadius(set.geoms[0]), 0.2f);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(dGeomGetBody(set.geoms[i]), body_);
        EXPECT_EQ(dGeomGetCategoryBits(set.geoms[i]), 0x100u);
    }
    ExpectVecNear(Offset(set.geoms[0]), 0.0f, 0.0f, 1.0f);
    ExpectVecNear(Offset(set.geoms[1]), 0.0f, -0.1f, -0.6f);
    // Identity turned by the pitch about x, then by the yaw about y.
    Mat4 want;
    Mat4Identity(&want);
    Mat4RotateX(&want, 90.0f);
    Mat4RotateY(&want, 90.0f);
    // ODE stores a rotation as three rows of four values, the fourth being padding, so the index 4
    // * row + c fits both matrices.
    const dReal* r = dGeomGetOffsetRotation(set.geoms[2]);
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(r[4 * row + c], want.m[4 * row + c], 1e-6f) << row << c;

    PhyCollSetSetCollideBits(&set, 771);
    EXPECT_EQ(dGeomGetCollideBits(set.geoms[2]), 771u);

    // Without a centre the stored positions are the offsets.
    CollisionSet plain = set;
    // The copy already carries three handles from the first creation. Finding 0.4 and not -0.1 at
    // index 1 shows that creation fills the list from the start again. The earlier geometries stay
    // in the space until TearDown.
    PhyCollSetCreateGeoms(&plain, space_, body_, nullptr, 1);
    ExpectVecNear(Offset(plain.geoms[1]), 0.0f, 0.4f, -0.6f);
}

TEST_F(CollSetTest, OffsetsFollowTheBody)
{
    const int h = OpenChassis();
    CollisionSet set;
    ASSERT_EQ(PhyCollSetLoad(&set, h, "chassis"), 0);
    PhyCollSetCreateGeoms(&set, space_, body_, nullptr, 1);

    const Vec3 massCentre{0.0f, 0.3f, 0.2f};
    // The shift subtracts the mass centre: the box at (0, 0.6, 0) less (0, 0.3, 0.2) gives (0,
    // 0.3, -0.2).
    PhyCollSetShiftOffsets(&set, &massCentre);
    ExpectVecNear(Offset(set.geoms[0]), 0.0f, 0.2f, 0.8f);
    ExpectVecNear(Offset(set.geoms[2]), 0.0f, 0.3f, -0.2f);

    Mat4 a, b;
    Mat4FromEuler(&a, 0.0f, 90.0f, 0.0f);
    Mat4Identity(&b);
    Mat4AddTranslation(&b, 0.0f, 1.0f, 0.0f);
    // New offsets start from the stored positions and drop the earlier shift. Sphere 0 goes from
    // (0, 0.5, 1) to (1, 0.5, 0) to (1, 1.5, 0); from the shifted offset it would have ended at
    // (0.8, 1.2, 0).
    PhyCollSetSetOffsets(&set, &a, &b);
    // Yaw 90 takes +z onto +x; then b lifts by 1.
    ExpectVecNear(Offset(set.geoms[0]), 1.0f, 1.5f, 0.0f);
    Mat4 want;
    Mat4Identity(&want);
    Mat4RotateX(&want, 90.0f);
    Mat4RotateY(&want, 90.0f);
    // The box keeps its own turn underneath the one from a; b is a pure translation and adds no
    // rotation.
    Mat4Mul(&want, &a, &want);
    const dReal* r = dGeomGetOffsetRotation(set.geoms[2]);
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(r[4 * row + c], want.m[4 * row + c], 1e-6f) << row << c;
}

TEST_F(CollSetTest, RefusedCountsAndSizesLeaveAnEmptySet)
{
    const int h = OpenChassis();
    const struct {
        const char* name;
        const char* named; // the key and value the refusal's line names
    } cases[] = {
        {"big", "coll/big/numspheres = 11: must lie between 0 and 10"},
        {"neg", "coll/neg/numboxes = -1: must lie between 0 and 10"},
        {"flat", "coll/flat/box0/size = 1, -1, 1: "},
    };
    for (const auto& c : cases) {
        const char* name = c.name;
        CollisionSet set;
        // Filled with junk so that the zeros below must have been written by the load. In the flat
        // case the count of 1 is valid and the box size fails, yet the count must still end at 0.
        memset(&set, 0x55, sizeof(set));
        testing::internal::CaptureStderr();
        EXPECT_EQ(PhyCollSetLoad(&set, h, name), 1) << name;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string("geom.cfg: ") + c.named), std::string::npos) << log;
        EXPECT_EQ(set.sphereCount, 0) << name;
        EXPECT_EQ(set.boxCount, 0) << name;
        EXPECT_EQ(set.geomCount, 0) << name;
    }
    CollisionSet none;
    // A name without any keys is no error: it loads as an empty set, and creating from that makes
    // no geometry.
    EXPECT_EQ(PhyCollSetLoad(&none, h, "absent"), 0);
    PhyCollSetCreateGeoms(&none, space_, body_, nullptr, 1);
    EXPECT_EQ(none.geomCount, 0);
}

} // namespace
