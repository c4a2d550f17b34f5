// Geometry files: which keys each suspension kind reads, linkage lengths
// from fallback points, defaults, stands, and the collision sets.
#include "engine/bike/bike_geometry.h"

#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each test writes a small geometry file from key lines, loads it into a cleared record and
// compares the fields. A key that the chosen kind or version skips must leave its field at zero,
// so many tests supply keys for several kinds at once and tell from the values which were read.
// The loader returns 0 for an accepted file and 1 for a refused one.
class BikeGeometryTest : public BikeFileTest {
protected:
    int Load(const CfgLines& lines, LocalBike* bike = nullptr)
    {
        Write("geom.cfg", CfgText(lines));
        // Clears what an earlier load in the same test left, so a nonzero field can only come from
        // this file or a default.
        std::memset(&g_, 0, sizeof(g_));
        return BikeLoadGeometry(&g_, bike, "geom.cfg");
    }
    BikeGeometry g_;
};

// Holds both fork keys and arm keys, so the kind alone decides which group is read.
const CfgLines kFrontPoints = {"front_upper = 0, 0.7, 1.1", "front_lower = 0, 0.7, 1.1", "front_length = 0.12",
                               "front_minlength = 0.2",     "steer_fsusp = 0, 0.5, 1.2", "fsusp_joint = 0, 0.4, 1.3"};

TEST_F(BikeGeometryTest, FrontKindDecidesTheFrontKeys)
{
    // arm marks kinds that read the minimum length and joint points, fork those that read the fork
    // points and length; kinds 1 and 2 read both. Letter case does not matter, and an unknown word
    // loads as kind 0.
    const struct {
        const char* word;
        int kind;
        bool arm;
        bool fork;
    } cases[] = {
        {"telescopic", 0, false, true}, {"Push Arm", 1, true, true}, {"trail arm", 2, true, true},
        {"RIGID", 3, false, false},     {"banana", 0, false, true},
    };
    for (const auto& c : cases) {
        CfgLines lines = kFrontPoints;
        lines.push_back(std::string("fsusp_type = ") + c.word);
        ASSERT_EQ(Load(lines), 0);
        EXPECT_EQ(g_.frontKind, c.kind) << c.word;
        EXPECT_EQ(g_.frontMinLength, c.arm ? 0.2f : 0.0f) << c.word;
        EXPECT_EQ(g_.steerFsusp.y, c.arm ? 0.5f : 0.0f) << c.word;
        EXPECT_EQ(g_.fsuspJoint.z, c.arm ? 1.3f : 0.0f) << c.word;
        EXPECT_EQ(g_.frontLength, c.fork ? 0.12f : 0.0f) << c.word;
        EXPECT_EQ(g_.frontUpper.y, c.fork ? 0.7f : 0.0f) << c.word;
    }
}

TEST_F(BikeGeometryTest, LinkageLengthsFallBackToPointDistances)
{
    // No key gives the first link's length, so it comes from its two points, 0.6 - 0.5 = 0.1. The
    // second has rod_length, and 0.15 wins although its points lie about 0.86 apart.
    ASSERT_EQ(Load({"rsusp_type = Linkage Rocker Chassis", "rocker_chassis = 0, 0.3, 0.5", "rocker_rod = 0, 0.3, 0.6",
                    "rod_swingarm = 0, 0.2, 0.4", "rod_length = 0.15", "rod_rocker = 0, 0.9, 0.9",
                    "shock_rocker = 0, 0.1, 0.05", "shock_chassis = 0, 0.6, 0.4"}),
              0);
    EXPECT_EQ(g_.rearKind, 1);
    EXPECT_NEAR(g_.link1Length, 0.1f, 1e-6f); // rocker_chassis to rocker_rod
    EXPECT_EQ(g_.link2Length, 0.15f);
    EXPECT_EQ(g_.shockLinkPoint.y, 0.1f);
    EXPECT_EQ(g_.shockChassis.y, 0.6f);
    // The file has no ref_angle, so this is the linkage default.
    EXPECT_EQ(g_.refAngle, -90.0f);
}

TEST_F(BikeGeometryTest, RodLinkageKeysFollowTheVersion)
{
    // Each point has its own y, from 1 to 7, so a field's y names the key it was read from.
    const CfgLines points = {"rsusp_type = Linkage Rod Swingarm", "rod_swingarm = 0, 1, 0", "rod_rocker = 0, 1, 0.2",
                             "rocker_chassis = 0, 2, 0",          "rocker_rod = 0, 2, 0.3", "shock_rod = 0, 3, 0",
                             "rocker_swingarm = 0, 4, 0",         "rod_chassis = 0, 5, 0",  "shock_rocker = 0, 6, 0",
                             "shock_swingarm = 0, 7, 0",          "ref_angle = 30"};
    ASSERT_EQ(Load(points), 0);
    EXPECT_EQ(g_.rearKind, 4);
    EXPECT_EQ(g_.link1Point.y, 1.0f);
    EXPECT_NEAR(g_.link1Length, 0.2f, 1e-6f);
    EXPECT_EQ(g_.link2Point.y, 2.0f);
    EXPECT_NEAR(g_.link2Length, 0.3f, 1e-6f);
    EXPECT_EQ(g_.shockLinkPoint.y, 3.0f);
    EXPECT_EQ(g_.shockSwingarm.y, 7.0f);
    EXPECT_EQ(g_.shockChassis.y, 0.0f);
    EXPECT_EQ(g_.refAngle, 30.0f);

    CfgLines v2 = points;
    v2.push_back("version = 2");
    ASSERT_EQ(Load(v2), 0);
    EXPECT_EQ(g_.link1Point.y, 4.0f);
    EXPECT_EQ(g_.link1Length, 0.0f); // no fallback point for version 2
    EXPECT_EQ(g_.link2Point.y, 5.0f);
    EXPECT_EQ(g_.link2Length, 0.0f);
    EXPECT_EQ(g_.shockLinkPoint.y, 6.0f);
}

TEST_F(BikeGeometryTest, RefAngleDefaultsOnlyForLinkages)
{
    for (const char* kind : {"classic", "Hardtail"}) {
        ASSERT_EQ(Load({std::string("rsusp_type = ") + kind, "shock_chassis = 0, 1, 0", "shock_swingarm = 0, 2, 0"}),
                  0);
        EXPECT_EQ(g_.refAngle, 0.0f) << kind;
        EXPECT_EQ(g_.shockChassis.y, g_.rearKind == 0 ? 1.0f : 0.0f) << kind;
    }
    // The record still holds the last load, Hardtail, which skipped shock_chassis above.
    EXPECT_EQ(g_.rearKind, 5);
}

TEST_F(BikeGeometryTest, StandPointsByKind)
{
    const CfgLines points = {"stand_link = 0, 1, 0", "stand_linkfront = 0, 2, 0", "stand_linkrear = 0, 3, 0"};
    // Expected y of the two stand points: kind 0 takes link and linkfront, kind 1 linkfront and
    // linkrear, kind 2 neither.
    const float want[3][2] = {{1, 2}, {2, 3}, {0, 0}};
    for (int kind = 0; kind < 3; kind++) {
        CfgLines lines = points;
        lines.push_back("stand_type = " + std::to_string(kind));
        ASSERT_EQ(Load(lines), 0);
        EXPECT_EQ(g_.standLink1.y, want[kind][0]) << kind;
        EXPECT_EQ(g_.standLink2.y, want[kind][1]) << kind;
    }
}

TEST_F(BikeGeometryTest, CollisionSetsOnlyWithABike)
{
    const CfgLines lines = {"id = g", "coll/chassis/numspheres = 1", "coll/chassis/sphere0/radius = 0.1",
                            "coll/rsusp/numboxes = 1", "coll/rsusp/box0/size = 1, 2, 3"};
    BikeRecord bike;
    ASSERT_EQ(Load(lines, bike.bike), 0);
    EXPECT_STREQ(g_.geomId, "g");
    EXPECT_EQ(bike->chassis.collision.sphereCount, 1);
    EXPECT_EQ(bike->rearSuspension.collision.boxCount, 1);
    EXPECT_EQ(bike->steering.collision.sphereCount, 0);
    // With no bike to fill, the same collision keys must not make the load fail.
    ASSERT_EQ(Load(lines), 0);
}

TEST_F(BikeGeometryTest, RefusedFilesAreClosed)
{
    BikeRecord bike;
    // Needs a bike, since collision sets are read only with one; 11 spheres are refused.
    EXPECT_EQ(Load({"coll/steer/numspheres = 11"}, bike.bike), 1);
    EXPECT_TRUE(AllCfgSlotsFree());
    // An id of 32 characters is refused, here without a bike.
    EXPECT_EQ(Load({"id = " + std::string(32, 'g')}), 1);
    EXPECT_TRUE(AllCfgSlotsFree());
    EXPECT_EQ(BikeLoadGeometry(&g_, nullptr, "nothing.cfg"), 1);
}

} // namespace
