// Inverse-kinematics attachments without a display: reaching points, rays
// and planes with a two-joint arm, limits, locks, refusals and gizmos.
#include "engine/scene/mdl_ik.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// An arm along x: shoulder at the origin, elbow at 1, hand at 2.
const char* kArm = "edf arm.edf\n"
                   "texture t 2 2 solid 1 2 3\n"
                   "material m t 1 1 1\n"
                   "scene s\n"
                   "node shoulder - 0 0 0\n"
                   "box shoulder m 0.5 0 0 1 0.1 0.1\n"
                   "node elbow shoulder 1 0 0\n"
                   "box elbow m 0.5 0 0 1 0.1 0.1\n"
                   "node hand elbow 1 0 0\n"
                   "box hand m 0 0 0 0.1 0.1 0.1\n";

// Puts a three-node arm into a fresh model subsystem for each test and reads back where the solver
// left it. A test makes an attachment, gives it a target, runs a frame through Hand() and compares
// the node world matrices. Node() and Origin() count nodes from 0, while MdlSetNodeLimits and
// MdlLockNode count from 1, so the hand is Node(2) here and node 3 there. Attachment numbers also
// start at 1, so attachment a is attachments[a - 1].
class IkTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
        Write("arm.edf", MdlFixtureEdf(kArm));
        ASSERT_EQ(MdlCreateFromFileSimple(&h_, "arm.edf", nullptr, 0), 0);
    }
    void TearDown() override
    {
        // Shutdown comes before the count, so a texture the arm's instance failed to give back
        // shows up here.
        MdlShutdown();
        EXPECT_EQ(MdlTexCount(), 0);
        TempFolderTest::TearDown();
    }
    // The chain runs from start up the hierarchy to end, and effector names the node that carries
    // the tip. The names are not checked at this point: a missing one still gives 0 and a number,
    // and matters first when the frame is solved.
    int Attach(const char* start = "elbow", const char* end = "shoulder", const char* effector = "hand")
    {
        int index = 0;
        const Vec3 tip = {0, 0, 0};
        EXPECT_EQ(MdlAddAttachment(h_, &index, effector, &tip, nullptr, start, end), 0);
        return index;
    }
    ModelNode& Node(int n) { return MdlFindInstance(h_)->lods[0]->nodes[n]; }
    // Matrices are stored by rows, so the translation sits in elements 3, 7 and 11.
    Vec3 Origin(int n)
    {
        const float* w = Node(n).draw.world;
        return {w[3], w[7], w[11]};
    }
    // Runs a whole frame first, because targets and limits set by a test reach the world matrices
    // only through an update.
    Vec3 Hand()
    {
        MdlUpdateAllInstances();
        return Origin(2);
    }
    int h_ = 0;
};

float Distance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(IkTest, TargetsPullTheTip)
{
    // The target is sqrt(2), about 1.41, from the shoulder, so two links of length 1 can reach it
    // with the elbow bent by 90 degrees.
    const Vec3 target = {1, 1, 0};
    const Vec3 xAxis = {1, 0, 0};
    const Vec3 up = {0, 1, 0}, above = {0, 0.5f, 0}, below = {0, -0.5f, 0}, far = {0, 5, 0};
    const Vec3 rayFrom = {1, 3, 0}, down = {0, -1, 0};
    struct Case {
        const char* what;
        int kind;
        Vec3 point, direction;
        float factor;
        // NAN leaves a coordinate unchecked, for targets that fix only one of them: a vertical ray
        // fixes x, a level plane fixes y.
        float wantX, wantY; // hand position
        float tolerance;
    } cases[] = {
        {"a point in reach", IK_POINT, target, xAxis, 0, 1, 1, 3e-3f},
        {"factor 1: the target is the tip", IK_POINT, target, xAxis, 1, 2, 0, 1e-5f},
        {"a second point in reach", IK_POINT, {1.5f, 1, 0}, xAxis, 0, 1.5f, 1, 3e-3f},
        {"a ray down through x = 1: onto the ray", IK_RAY, rayFrom, down, 0, 1, NAN, 1e-3f},
        {"behind a plane facing up: pulled onto it", IK_PLANE_BEHIND, above, up, 0, NAN, 0.5f, 1e-3f},
        {"in front of a plane facing up: left", IK_PLANE_BEHIND, below, up, 0, 2, 0, 1e-5f},
        {"a plane beyond reach: joints unchanged", IK_PLANE, far, up, 0, 2, 0, 1e-5f},
        {"off: nothing", IK_OFF, target, xAxis, 0, 2, 0, 1e-5f},
    };
    // One attachment serves all the cases. The cases that expect the hand back at (2, 0) follow
    // ones that bent the arm, so they also prove that a frame starts from the unbent pose and does
    // not add to the last solution.
    const int a = Attach();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(MdlSetAttachment(h_, a, c.kind, &c.point, &c.direction, nullptr, c.factor), 0);
        const Vec3 hand = Hand();
        if (!std::isnan(c.wantX)) {
            EXPECT_NEAR(hand.x, c.wantX, c.tolerance);
        }
        if (!std::isnan(c.wantY)) {
            EXPECT_NEAR(hand.y, c.wantY, c.tolerance);
        }
        EXPECT_NEAR(Distance(Origin(1), Origin(0)), 1, 1e-4) << "the arm keeps its lengths";
    }
}

TEST_F(IkTest, OneJointChainTurnsOnce)
{
    // With the elbow as both start and end, a single joint may turn. The target lies exactly 1
    // above the elbow, the length of the link, so one quarter turn reaches it.
    const int a = Attach("elbow", "elbow");
    const Vec3 target = {1, 1, 0}, dir = {0, 0, 0};
    ASSERT_EQ(MdlSetAttachment(h_, a, IK_POINT, &target, &dir, nullptr, 0), 0);
    const Vec3 hand = Hand();
    EXPECT_NEAR(hand.x, 1, 1e-4);
    EXPECT_NEAR(hand.y, 1, 1e-4);
    EXPECT_NEAR(Origin(1).x, 1, 1e-5) << "the shoulder is not part of the chain";
    EXPECT_TRUE(Node(1).draw.flags & MDL_NODE_ANIMATED);
    EXPECT_FALSE(Node(0).draw.flags & MDL_NODE_ANIMATED);
}

TEST_F(IkTest, ZeroRadiusLeavesTheJoint)
{
    // The tip sits on the joint itself: no sphere for the ray to meet.
    const int a = Attach("hand", "hand");
    const Vec3 from = {2, 3, 0}, down = {0, -1, 0};
    ASSERT_EQ(MdlSetAttachment(h_, a, IK_RAY, &from, &down, nullptr, 0), 0);
    const Vec3 hand = Hand();
    EXPECT_EQ(hand.x, 2.0f);
    EXPECT_EQ(hand.y, 0.0f);
    // Element 0 is the cosine of a turn about y or z, so exactly 1 means that no such turn was
    // applied.
    EXPECT_EQ(Node(2).work.m[0], 1.0f) << "not turned";
}

TEST_F(IkTest, LimitsClampAndKeepTranslation)
{
    // Reaching this target needs a 90 degree bend at the elbow, far past the limit set below, so
    // the clamp must act. The hand then misses the target, and only the elbow's matrix is checked.
    const int a = Attach();
    const Vec3 target = {1, 1, 0}, dir = {0, 0, 0};
    ASSERT_EQ(MdlSetAttachment(h_, a, IK_POINT, &target, &dir, nullptr, 0), 0);
    // The elbow may only bend 10 degrees about z.
    ASSERT_EQ(MdlSetNodeLimits(h_, 2, 0, 0, 0, 0, 0, 10), 0);
    Hand();
    const Mat4& w = Node(1).work;
    EXPECT_NEAR(w.m[3], 1, 1e-4) << "translation kept";
    EXPECT_NEAR(w.m[7], 0, 1e-4);
    // The x and y ranges are both 0..0, which leaves a pure turn about z: element 0 is its cosine
    // and element 4 its sine.
    const float bend = std::atan2(w.m[4], w.m[0]) * 180 / float(M_PI);
    EXPECT_LE(bend, 10.001f);
    EXPECT_GE(bend, -0.001f);
    // The arm's nodes are numbered 1 to 3, so 0 and 4 are the nearest numbers on either side that
    // must be refused.
    EXPECT_EQ(MdlSetNodeLimits(h_, 0, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(MdlSetNodeLimits(h_, 4, 0, 0, 0, 0, 0, 0), 1);
}

TEST_F(IkTest, LockedChildKeepsItsMatrix)
{
    const int a = Attach("elbow", "shoulder", "elbow");
    const Vec3 tip = {1, 0, 0};
    // The tip one metre along the elbow: the hand's place, carried by the
    // elbow, while the hand itself is locked.
    MdlFindInstance(h_)->attachments[a - 1].tip = tip;
    const Vec3 target = {1, 1, 0}, dir = {0, 0, 0};
    ASSERT_EQ(MdlSetAttachment(h_, a, IK_POINT, &target, &dir, nullptr, 0), 0);
    const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(MdlLockNode(h_, 3, ident, ident), 0);
    const Vec3 hand = Hand();
    EXPECT_NEAR(hand.x, 2, 1e-5) << "the locked hand stays where the matrix pass put it";
    EXPECT_NEAR(hand.y, 0, 1e-5);
    const float* elbow = Node(1).draw.world;
    // Translation plus the first column is the world place of the local point (1, 0, 0), the tip
    // set above, so this is the x of the tip itself.
    EXPECT_NEAR(elbow[3] + elbow[0], 1, 1e-3) << "the elbow still reached";
}

TEST_F(IkTest, RefusalsAndMissingNodes)
{
    const Vec3 p = {1, 1, 0};
    int index = 0;
    EXPECT_EQ(MdlAddAttachment(h_ + 9, &index, "hand", &p, nullptr, "elbow", "shoulder"), 1);
    EXPECT_EQ(index, 0);
    const int a = Attach("nowhere");
    // The number 2 shows that the attachment with the missing start joint was made and took number
    // 1.
    const int b = Attach("elbow", "shoulder", "nobody");
    EXPECT_EQ(b, 2);
    EXPECT_EQ(MdlSetAttachment(h_, a, 5, &p, &p, nullptr, 0), 1) << "kinds outside 0..4";
    EXPECT_EQ(MdlSetAttachment(h_, a, -1, &p, &p, nullptr, 0), 1);
    EXPECT_EQ(MdlSetAttachment(h_, 3, IK_POINT, &p, &p, nullptr, 0), 1);
    EXPECT_EQ(MdlSetAttachment(h_, 0, IK_POINT, &p, &p, nullptr, 0), 1);
    ASSERT_EQ(MdlSetAttachment(h_, a, IK_POINT, &p, &p, &p, 0), 0);
    EXPECT_TRUE(MdlFindInstance(h_)->attachments[0].hasUp);
    ASSERT_EQ(MdlSetAttachment(h_, b, IK_POINT, &p, &p, nullptr, 0), 0);
    const Vec3 hand = Hand();
    EXPECT_NEAR(hand.x, 2, 1e-6) << "missing start joint or effector: left as the matrix pass left it";
    // A far instance runs one pass from the end joint; with none, nothing.
    ModelInstance* inst = MdlFindInstance(h_);
    // With the first attachment off, only the second could move the arm. Its effector is now a
    // real node, which leaves the missing end joint as the one reason for nothing to happen.
    inst->attachments[0].kind = IK_OFF;
    std::snprintf(inst->attachments[1].effector, sizeof(inst->attachments[1].effector), "hand");
    std::snprintf(inst->attachments[1].end, sizeof(inst->attachments[1].end), "none");
    inst->ikFar = 1;
    EXPECT_NEAR(Hand().x, 2, 1e-6);
}

TEST_F(IkTest, GizmosOnlyBelowTheEndAndMadeOnce)
{
    const int a = Attach("hand", "shoulder");
    ASSERT_EQ(MdlSetNodeLimits(h_, 1, -10, 10, -20, 20, -30, 30), 0); // the end joint
    ASSERT_EQ(MdlSetNodeLimits(h_, 2, -5, 5, 0, 0, 0, 90), 0);
    const int before = MdlInstanceCount();
    ASSERT_EQ(MdlCreateLimitGizmos(h_, a), 0);
    const IkAttachment& at = MdlFindInstance(h_)->attachments[0];
    ASSERT_EQ(at.gizmoCount, 1);
    // The stored node counts from 0, so 1 is the elbow, which MdlSetNodeLimits calls 2. The
    // shoulder has limits too but gets no gizmo, being the end of the chain.
    EXPECT_EQ(at.gizmos[0].node, 1);
    // One gizmo is three instances, one for each axis.
    EXPECT_EQ(MdlInstanceCount(), before + 3);
    ASSERT_EQ(MdlCreateLimitGizmos(h_, a), 0);
    EXPECT_EQ(MdlInstanceCount(), before + 3) << "the earlier gizmos are gone";
    EXPECT_EQ(MdlCreateLimitGizmos(h_, 2), 1);
    // They follow the elbow's axes.
    const Vec3 target = {1, 1, 0}, dir = {0, 0, 0};
    ASSERT_EQ(MdlSetAttachment(h_, a, IK_POINT, &target, &dir, nullptr, 0), 0);
    MdlUpdateAllInstances();
    const IkAttachment& placed = MdlFindInstance(h_)->attachments[0];
    const ModelInstance* x = MdlFindInstance(placed.gizmos[0].instances[0]);
    ASSERT_NE(x, nullptr);
    const float* elbow = Node(1).draw.world;
    EXPECT_NEAR(x->draw.world[3], elbow[3], 1e-5);
    // Element 2 is the x part of the third column, the gizmo's z axis, and element 0 the x part of
    // the elbow's own x axis.
    EXPECT_NEAR(x->draw.world[2], elbow[0], 1e-4) << "the gizmo's z runs along the elbow's x";
    EXPECT_EQ(std::memcmp(placed.gizmoMatrix.m, Node(2).draw.world, 64), 0) << "the first joint's matrix";
    ASSERT_EQ(MdlDelete(h_), 0);
    h_ = 0;
    // The earlier count included the arm, so one less than it means that the arm and its three
    // gizmo instances have all gone.
    EXPECT_EQ(MdlInstanceCount(), before - 1) << "the gizmos go with their instance";
}

} // namespace
