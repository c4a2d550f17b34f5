// Detachable parts: reading the two files, building on parent bodies,
// damage, scratches and breaking off, the export record and refusals.
#include "engine/physics/detach_parts.h"

#include "engine/physics/phys_world.h"
#include "tests/engine/core/maths_expect.h"
#include "tests/engine/physics/cfg_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Takes detachable parts from their two key files through building, impacts, breaking off and
// export. The geometry file creates the parts and the parameter file then fills them in by name,
// so it has to be loaded second, and building comes after both. Impacts add up in each part, and
// the break check turns the sum into a damage level or frees the part on a body of its own. Two
// parent bodies, their poses and the part list are shared through the fixture; the poses are set
// by the tests and do not follow the bodies.
class DetachPartsTest : public CfgFolderTest {
protected:
    void SetUp() override
    {
        CfgFolderTest::SetUp();
        PhyInit(2, nullptr);
        world_ = PhyWorldGet(1);
        // Nested in the world's own space, so that the world's step reaches the parts' geometries.
        space_ = dSimpleSpaceCreate(world_->space);
        for (int i = 0; i < 2; i++) {
            bodies_[i] = dBodyCreate(world_->world);
            dBodySetPosition(bodies_[i], 0.0f, 1.0f + i, 0.0f);
        }
        for (Mat4& m : poses_)
            Mat4Identity(&m);
    }
    void TearDown() override
    {
        // The parts go while the world and the parent bodies still exist. Some tests load parts
        // without building them, so this must also cope with parts that own no ODE objects.
        PhyPartsDestroy(&parts_);
        PhyShutdown();
        CfgFolderTest::TearDown();
    }
    // Front and side ride on the body the parameters name; rear is breakable.
    void Load(int parentBody)
    {
        // Each part finds its collision set under its own name. Side and Front leave keys out on
        // purpose: Side has no mass position, and the spheres and the box at the origin have no
        // pos.
        const int g = OpenCfg("geom.cfg", {
                                              "detachable/numparts = 3",
                                              "detachable/part0/name = Front",
                                              "detachable/part0/joint = 0, 0, 1",
                                              "detachable/part0/mass_pos = 0, 0, 0.9",
                                              "detachable/part1/name = Side",
                                              "detachable/part1/joint = 1, 0, 0",
                                              "detachable/part2/name = Rear",
                                              "detachable/part2/joint = 0, 0, -1",
                                              "detachable/part2/mass_pos = 0, 0.2, -1",
                                              "coll/Front/numspheres = 1",
                                              "coll/Front/sphere0/radius = 0.1",
                                              "coll/Side/numboxes = 1",
                                              "coll/Side/box0/size = 0.1, 0.1, 0.1",
                                              "coll/Rear/numspheres = 2",
                                              "coll/Rear/sphere0/radius = 0.1",
                                              "coll/Rear/sphere1/pos = 0, 0.2, -1",
                                              "coll/Rear/sphere1/radius = 0.1",
                                          });
        ASSERT_EQ(PhyPartsLoadGeometry(&parts_, g), 0);
        // The order and the letter case differ from the geometry file, so matching by index or by
        // exact spelling would give the parts each other's values. Only the rear gets a mass, an
        // inertia box and a break force.
        const int p = OpenCfg("params.cfg", {
                                                "detachable/numparts = 3",
                                                "detachable/part0/name = REAR",
                                                "detachable/part0/scracth_speed = 2",
                                                "detachable/part0/damage0/force = 5",
                                                "detachable/part0/mass = 2",
                                                "detachable/part0/inertiabox = 0.5, 0.2, 0.3",
                                                "detachable/part0/break_force = 20",
                                                "detachable/part1/name = front",
                                                "detachable/part1/scracth_speed = 3",
                                                "detachable/part1/damage0/force = 4",
                                                "detachable/part1/damage1/force = 8",
                                                "detachable/part1/damage3/force = 99", // after a gap: not read
                                                "detachable/part2/name = Unknown",
                                                "detachable/part2/mass = 7",
                                            });
        // Unknown matches no part and is passed over; the load still succeeds.
        ASSERT_EQ(PhyPartsLoadParams(&parts_, p, parentBody), 0);
    }
    void Create()
    {
        PhyPartsCreate(&parts_, world_, space_, 256, 4096, &owner_, bodies_, 2);
        PhyPartsSetCollideBits(&parts_, 3843);
    }
    DetachablePart& Part(int i) { return parts_.parts[i]; }

    PhysWorld* world_ = nullptr;
    dSpaceID space_ = nullptr;
    dBodyID bodies_[2] = {};
    Mat4 poses_[2];
    // Starts out empty, since loading geometry appends to whatever the list already holds.
    DetachableParts parts_{};
    // Only its address matters: the tags carry it as their owner.
    int owner_ = 0;
};

TEST_F(DetachPartsTest, LoadsBothFilesAndBuildsOnTheParentBodies)
{
    Load(1);
    ASSERT_EQ(parts_.count, 3);
    EXPECT_STREQ(Part(0).name, "Front");
    ExpectVecNear(Part(2).massPosition, 0.0f, 0.2f, -1.0f);
    EXPECT_EQ(Part(2).attached.sphereCount, 2);
    // Names match without regard to case; thresholds stop at the first gap.
    EXPECT_FLOAT_EQ(Part(0).scratchSpeed, 3.0f);
    EXPECT_EQ(Part(0).thresholdCount, 2);
    EXPECT_FLOAT_EQ(Part(0).thresholds[1], 8.0f);
    EXPECT_EQ(Part(0).breakable, 0);
    EXPECT_EQ(Part(2).breakable, 1);
    EXPECT_FLOAT_EQ(Part(2).breakForce, 20.0f);
    EXPECT_EQ(Part(0).parentConfigured, 1);
    EXPECT_EQ(Part(1).parentConfigured, 0); // not named in the parameter file

    Create();
    EXPECT_EQ(Part(0).parentBody, 1);
    EXPECT_EQ(dGeomGetBody(Part(0).attached.geoms[0]), bodies_[1]);
    // Side was not named in the parameter file, so it rides on body 0 although 1 was passed to the
    // load.
    EXPECT_EQ(dGeomGetBody(Part(1).attached.geoms[0]), bodies_[0]);
    for (int i = 0; i < 3; i++) {
        // An ODE space is itself a geometry, which is why the cast is valid and why tag, bits and
        // enabled state can sit on the space as a whole.
        auto* space = reinterpret_cast<dGeomID>(Part(i).attachedSpace);
        auto* tag = static_cast<GeomTag*>(dGeomGetData(space));
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->tagClass, 4096);
        EXPECT_EQ(tag->owner, &owner_);
        // Sub-indices count from 1, one more than the part's place in the list.
        EXPECT_EQ(tag->subIndex, i + 1);
        EXPECT_EQ(dGeomGetCategoryBits(space), 256u);
        EXPECT_EQ(dGeomGetCollideBits(space), 3843u);
        EXPECT_TRUE(dGeomIsEnabled(space));
    }
    EXPECT_EQ(Part(0).detachedBody, nullptr);
    // The breakable part waits, switched off, with geometry around its mass
    // position and collide bits for the track and objects only.
    DetachablePart& rear = Part(2);
    ASSERT_NE(rear.detachedBody, nullptr);
    EXPECT_FALSE(dBodyIsEnabled(rear.detachedBody));
    auto* detached = reinterpret_cast<dGeomID>(rear.detachedSpace);
    EXPECT_FALSE(dGeomIsEnabled(detached));
    EXPECT_EQ(dGeomGetCategoryBits(detached), 8192u);
    EXPECT_EQ(dGeomGetCollideBits(detached), 3u);
    EXPECT_EQ(dGeomGetCollideBits(rear.detached.geoms[1]), 3u);
    EXPECT_EQ(dGeomGetData(detached), &rear.tag);
    // The second sphere sits exactly on the mass position (0, 0.2, -1), so its offset from the
    // free body comes out as zero. ODE wants a body's origin at its centre of mass.
    const dReal* off = dGeomGetOffsetPosition(rear.detached.geoms[1]);
    EXPECT_NEAR(off[1], 0.0f, 1e-6f);
    EXPECT_NEAR(off[2], 0.0f, 1e-6f);
    dMass m;
    dBodyGetMass(rear.detachedBody, &m);
    EXPECT_FLOAT_EQ(m.mass, 2.0f);
}

TEST_F(DetachPartsTest, ParentOutOfRangeRidesOnBodyZero)
{
    Load(5);
    Create();
    // The configured number is kept as read. The fallback to body 0 happens when building, where
    // the number of bodies, here 2, is known.
    EXPECT_EQ(Part(0).parentConfigured, 5);
    EXPECT_EQ(Part(0).parentBody, 0);
    EXPECT_EQ(dGeomGetBody(Part(0).attached.geoms[0]), bodies_[0]);
}

TEST_F(DetachPartsTest, ImpactsScratchDamageAndFade)
{
    Load(0);
    Create();
    // A contact 1 m in front of the front part's joint, closing at 3 m/s.
    const Vec3 at{0.0f, 0.0f, 0.0f};
    const Vec3 normal{0.0f, 0.0f, 1.0f};
    const Vec3 slow{1.0f, 0.0f, 0.0f};
    const Vec3 fast{0.0f, 4.0f, 0.0f};
    PhyPartsApplyImpact(&parts_, poses_, -3.0f, &at, &normal, &slow, 1);
    EXPECT_EQ(Part(0).scratched, 0);
    // The front joint lies on the line of the normal through the contact and takes the whole
    // closing speed of 3.
    EXPECT_FLOAT_EQ(Part(0).impactSum, 3.0f);         // along the joint direction
    EXPECT_FLOAT_EQ(Part(1).impactSum, 3.0f / 21.0f); // 1 m away: faded
    // The sliding speed of 4 exceeds the front part's scratch speed of 3, where the 1 above did
    // not. The closing speed is the same in both calls, so it is not what scratches.
    PhyPartsApplyImpact(&parts_, poses_, -3.0f, &at, &normal, &fast, 1);
    EXPECT_EQ(Part(0).scratched, 1);
    // Separating contacts and contacts pushing away from the joint add nothing.
    const Vec3 away{0.0f, 0.0f, -1.0f};
    PhyPartsApplyImpact(&parts_, poses_, 2.0f, &at, &normal, &slow, 1);
    PhyPartsApplyImpact(&parts_, poses_, -2.0f, &at, &away, &slow, 1);
    EXPECT_FLOAT_EQ(Part(0).impactSum, 6.0f);
    // The side joint lies square to both normals, so it also takes a share of the contact facing
    // away: 3/21 + 3/21 + 2/21. The front part got 3 + 3 and nothing from that last contact.
    EXPECT_FLOAT_EQ(Part(1).impactSum, 8.0f / 21.0f);

    // A part that cannot break keeps summing: damage rises over the steps.
    PhyPartsCheckBreak(&parts_, poses_, bodies_);
    // A sum of 6 has passed the first threshold of 4 but not the second of 8.
    EXPECT_EQ(Part(0).damageLevel, 1);
    // Three more impacts of 1 bring the sum to 9, past the second threshold. This works only
    // because the check before left the 6 standing.
    for (int i = 0; i < 3; i++)
        PhyPartsApplyImpact(&parts_, poses_, -1.0f, &at, &normal, &slow, 1);
    PhyPartsCheckBreak(&parts_, poses_, bodies_);
    EXPECT_EQ(Part(0).damageLevel, 2);
    EXPECT_EQ(Part(0).isDetached, 0);

    PhyPartsReset(&parts_);
    // Neither value is expected below zero here, so one sum can check both.
    EXPECT_EQ(Part(0).damageLevel + Part(0).scratched, 0);
    EXPECT_EQ(Part(0).impactSum, 0.0f);
}

TEST_F(DetachPartsTest, BreaksOnlyOnOneStepAboveTheBreakForce)
{
    Load(0);
    Create();
    const Vec3 joint{0.0f, 0.0f, -1.0f}; // at the rear part's joint
    const Vec3 normal{0.0f, 0.0f, 1.0f};
    const Vec3 still{0.0f, 0.0f, 0.0f};
    // 15 a step, a hundred steps: never more than 20 in one step.
    for (int step = 0; step < 100; step++) {
        // The contact is right at the joint, so the full 15 counts. For a breakable part the check
        // clears the sum; if it carried over, the second step would reach 30 and break the part.
        PhyPartsApplyImpact(&parts_, poses_, -15.0f, &joint, &normal, &still, 0);
        PhyPartsCheckBreak(&parts_, poses_, bodies_);
    }
    EXPECT_EQ(Part(2).isDetached, 0);
    EXPECT_EQ(Part(2).damageLevel, 1); // passed its damage threshold of 5

    dBodySetLinearVel(bodies_[0], 0.0f, 0.0f, 0.0f);
    dBodySetAngularVel(bodies_[0], 0.0f, 1.0f, 0.0f); // yawing: the rear swings sideways
    // Brings the pose up to the height the body already has, as poses and bodies are separate
    // inputs and the detached velocity depends on both.
    Mat4AddTranslation(&poses_[0], 0.0f, 1.0f, 0.0f);
    PhyPartsStep(&parts_, poses_);
    // The rear joint has risen with the pose, so the contact has to be moved up by the same 1 to
    // stay on it.
    const Vec3 lifted{0.0f, 1.0f, -1.0f};
    PhyPartsApplyImpact(&parts_, poses_, -25.0f, &lifted, &normal, &still, 0);
    PhyPartsCheckBreak(&parts_, poses_, bodies_);
    DetachablePart& rear = Part(2);
    ASSERT_EQ(rear.isDetached, 1);
    EXPECT_EQ(rear.impactSum, 0.0f);
    // The two sets of geometry change places in one go, so the part does not collide both as a
    // piece of its parent and as a free body.
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(rear.attachedSpace)));
    EXPECT_TRUE(dGeomIsEnabled(reinterpret_cast<dGeomID>(rear.detachedSpace)));
    EXPECT_TRUE(dBodyIsEnabled(rear.detachedBody));
    const dReal* p = dBodyGetPosition(rear.detachedBody);
    // The free body starts at the part's mass position carried through the pose: 1 + 0.2 = 1.2 in
    // height and -1 along z.
    EXPECT_NEAR(p[1], 1.2f, 1e-5f);
    EXPECT_NEAR(p[2], -1.0f, 1e-5f);
    // Parent's velocity at that point: w x r with r from the body (0, 1, 0).
    ExpectVecNear(rear.detachedVelocity, -1.0f, 0.0f, 0.0f);
    EXPECT_EQ(PhyPartsDetach(&parts_, 2, &poses_[0], bodies_[0]), 1); // already off
    EXPECT_EQ(PhyPartsDetach(&parts_, 0, &poses_[0], bodies_[0]), 1); // cannot break

    // Detached parts take no more impacts and feel drag.
    PhyPartsApplyImpact(&parts_, poses_, -25.0f, &joint, &normal, &still, 0);
    EXPECT_EQ(rear.impactSum, 0.0f);
    PhyPartsApplyDrag(&parts_);
    const dReal* f = dBodyGetForce(rear.detachedBody);
    // Drag points against the motion: the part moves at -1 along x, so the force is positive. No
    // step has run since the break, so nothing else has been cleared from or added to the total
    // along x.
    EXPECT_NEAR(f[0], 0.1f, 1e-6f);

    DetachablePartState state;
    PhyPartsExportState(&parts_, &state);
    EXPECT_EQ(state.count, 3);
    EXPECT_STREQ(state.parts[2].name, "Rear");
    EXPECT_EQ(state.parts[2].detached, 1);
    EXPECT_EQ(state.parts[2].atRest, 0);
    // Element 7 is the fourth value of the second row, the y of the translation. The free part
    // reports its own body's height, while the attached part below reports the pose's 1.
    EXPECT_NEAR(state.parts[2].detachedPose.m[7], 1.2f, 1e-5f);
    EXPECT_NEAR(state.parts[0].attachedPose.m[7], 1.0f, 1e-6f);
    EXPECT_EQ(state.parts[0].detachedPose.m[0], 0.0f); // attached: left clear

    // The world steps the free part: it falls.
    for (int i = 0; i < 10; i++)
        PhyWorldStepOnce(1, 0.002f);
}

TEST_F(DetachPartsTest, ExportListsTheFirstFifteen)
{
    std::vector<std::string> lines = {"detachable/numparts = 20"};
    for (int i = 0; i < 20; i++)
        lines.push_back("detachable/part" + std::to_string(i) + "/name = p" + std::to_string(i));
    ASSERT_EQ(PhyPartsLoadGeometry(&parts_, OpenCfg("many.cfg", lines)), 0);
    // The list itself holds all 20 parts; the limit of 15 belongs to the exported record. Nothing
    // has been built here, so the export must also work on parts without bodies.
    ASSERT_EQ(parts_.count, 20);
    DetachablePartState state;
    PhyPartsExportState(&parts_, &state);
    EXPECT_EQ(state.count, 15);
    EXPECT_STREQ(state.parts[14].name, "p14");
}

TEST_F(DetachPartsTest, RefusedFilesAppendNothing)
{
    const std::string longName(150, 'n');
    const int h = OpenCfg("bad.cfg", {"detachable/numparts = 101"});
    // The same file goes through both loaders, as each reads detachable/numparts and has to refuse
    // the count for itself.
    EXPECT_EQ(PhyPartsLoadGeometry(&parts_, h), 1);
    EXPECT_EQ(PhyPartsLoadParams(&parts_, h, 0), 1);
    const int neg = OpenCfg("neg.cfg", {"detachable/numparts = -2"});
    EXPECT_EQ(PhyPartsLoadGeometry(&parts_, neg), 1);
    // Part a is fine and the fault lies in the set of part b. A count of 0 afterwards shows that
    // the load is all or nothing and does not keep the parts read before the failure.
    const int set = OpenCfg("set.cfg", {"detachable/numparts = 2", "detachable/part0/name = a",
                                        "detachable/part1/name = b", "coll/b/numspheres = 11"});
    EXPECT_EQ(PhyPartsLoadGeometry(&parts_, set), 1);
    EXPECT_EQ(parts_.count, 0);
    // A name too long for the record is cut.
    const int cut = OpenCfg("cut.cfg", {"detachable/numparts = 1", "detachable/part0/name = " + longName});
    EXPECT_EQ(PhyPartsLoadGeometry(&parts_, cut), 0);
    ASSERT_EQ(parts_.count, 1);
    // 99 characters remain, which with the terminating zero makes 100.
    EXPECT_EQ(std::string(Part(0).name), longName.substr(0, 99));
}

} // namespace
