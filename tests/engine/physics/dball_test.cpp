// Our double-ball joint inside the dynamics library: which rows it makes for
// the distance between its anchors, and that the double hinge built on it
// keeps the library's behaviour.
#include <ode/ode.h>
#include <ode/odeconfig.h>

#include "config.h"
#include "joints/dball.h"
#include "joints/dhinge.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Asks joints directly for the constraint rows they would hand the solver and compares row count,
// right side, CFM and Jacobian with values worked out by hand. Most tests set the stops, move a
// body to a chosen distance and call RowsOf, so no world step is involved; two run the quick
// stepper to see the resulting motion. The fixture places two equal bodies 0.5 apart on the x
// axis, which makes the x of body 2 the anchor distance in those tests. The rate of 500 matches
// the 0.002 s steps used with the stepper.
const float kFps = 500.0f;

// The rows a joint gives the solver in one step, as the quick stepper asks.
struct Rows {
    int m = 0;
    // The arrays have room for four rows, as many as the double hinge asks for below. The GI2
    // maximum is the stride from one row to the next.
    dReal J1[dxJoint::GI2__J_MAX * 4] = {};
    dReal J2[dxJoint::GI2__J_MAX * 4] = {};
    dReal rhsCfm[dxJoint::GI2__RHS_CFM_MAX * 4] = {};
    dReal loHi[dxJoint::GI2__LO_HI_MAX * 4] = {};
    // In ODE, -1 means that a row's bounds do not depend on the force of another row.
    int findex[4] = {-1, -1, -1, -1};
};

Rows RowsOf(dJointID j)
{
    Rows r;
    for (int i = 0; i < 4; i++) { // as the stepper presets every row
        // A joint without bounds of its own leaves these entries alone. Left at zero, they would
        // read as a row that may apply no force.
        r.loHi[i * dxJoint::GI2__LO_HI_MAX + dxJoint::GI2_LO] = -dInfinity;
        r.loHi[i * dxJoint::GI2__LO_HI_MAX + dxJoint::GI2_HI] = dInfinity;
    }
    dxJoint::Info1 info;
    // getInfo1 works out the limit state and the row count, and getInfo2 fills rows on the
    // strength of that, so the order is fixed.
    j->getInfo1(&info);
    r.m = info.m;
    if (r.m > 0)
        j->getInfo2(kFps, 0.2f, dxJoint::GI2__J_MAX, r.J1, r.J2, dxJoint::GI2__RHS_CFM_MAX, r.rhsCfm, r.loHi, r.findex);
    return r;
}

class DBallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dInitODE2(0);
        world = dWorldCreate();
        // Set before any joint exists, because a new joint takes its starting ERP and CFM from the
        // world.
        dWorldSetERP(world, 0.4f);
        dWorldSetCFM(world, 2e-6f);
        b1 = Body(0.0f);
        b2 = Body(0.5f);
    }
    void TearDown() override
    {
        dWorldDestroy(world);
        dCloseODE();
    }
    dBodyID Body(float x)
    {
        dBodyID b = dBodyCreate(world);
        dMass m;
        dMassSetSphereTotal(&m, 1.0f, 0.1f);
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, 0.0f, 0.0f);
        return b;
    }
    // A joint between b1 and b2 holding the anchors at the body centres.
    dJointID Joint()
    {
        dJointID j = dJointCreateDBall(world, 0);
        // Attaching comes before the anchors, since anchors are kept relative to the bodies they
        // belong to.
        dJointAttach(j, b1, b2);
        dJointSetDBallAnchor1(j, 0.0f, 0.0f, 0.0f);
        dJointSetDBallAnchor2(j, 0.5f, 0.0f, 0.0f);
        return j;
    }
    dWorldID world = nullptr;
    dBodyID b1 = nullptr;
    dBodyID b2 = nullptr;
};

TEST_F(DBallTest, NewJointHasTheLimitBlockAtItsDefaults)
{
    dJointID j = dJointCreateDBall(world, 0);
    EXPECT_EQ(dJointGetType(j), dJointTypeDBall);
    EXPECT_EQ(dJointGetDBallDistance(j), 0.0f);
    EXPECT_EQ(dJointGetDBallParam(j, dParamLoStop), -dInfinity);
    EXPECT_EQ(dJointGetDBallParam(j, dParamHiStop), dInfinity);
    EXPECT_EQ(dJointGetDBallParam(j, dParamVel), 0.0f);
    EXPECT_EQ(dJointGetDBallParam(j, dParamFMax), 0.0f);
    EXPECT_EQ(dJointGetDBallParam(j, dParamFudgeFactor), 1.0f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamCFM), 2e-6f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamStopERP), 0.4f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamStopCFM), 2e-6f);
    EXPECT_EQ(dJointGetDBallParam(j, dParamBounce), 0.0f);
    EXPECT_FLOAT_EQ(static_cast<dxJointDBall*>(j)->erp, 0.4f);
    EXPECT_FLOAT_EQ(static_cast<dxJointDBall*>(j)->cfm, 2e-6f);
    EXPECT_EQ(static_cast<dxJointDBall*>(j)->limot.limit, 0);
}

TEST_F(DBallTest, InfiniteStopsMakeNoRowAtAnyDistance)
{
    dJointID j = Joint();
    // Joint() has closed both stops on 0.5, so they must be opened again here. Distance 0 is among
    // the cases because coinciding anchors give no direction for a row.
    dJointSetDBallParam(j, dParamLoStop, -dInfinity);
    dJointSetDBallParam(j, dParamHiStop, dInfinity);
    for (float x : {0.0f, 0.3f, 0.5f, 2.0f, 100.0f}) {
        dBodySetPosition(b2, x, 0.0f, 0.0f);
        EXPECT_EQ(RowsOf(j).m, 0) << x;
        EXPECT_EQ(static_cast<dxJointDBall*>(j)->limot.limit, 0);
    }
}

TEST_F(DBallTest, AnchorsCloseTheRangeOnTheirDistance)
{
    dJointID j = Joint();
    EXPECT_FLOAT_EQ(dJointGetDBallDistance(j), 0.5f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamLoStop), 0.5f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamHiStop), 0.5f);

    // At the distance the row is there with no error; either way off it pulls back.
    Rows at = RowsOf(j);
    ASSERT_EQ(at.m, 1);
    EXPECT_NEAR(at.rhsCfm[dxJoint::GI2_RHS], 0.0f, 1e-4f);

    dBodySetPosition(b2, 0.55f, 0.0f, 0.0f);
    Rows far = RowsOf(j);
    ASSERT_EQ(far.m, 1);
    EXPECT_EQ(static_cast<dxJointDBall*>(j)->limot.limit, 2);
    // The right side is rate * ERP * (stop - distance), here 500 * 0.4 * -0.05 = -10. The row
    // measures how fast the distance grows, so a negative value draws the bodies together. Limit 2
    // stands for the high stop.
    EXPECT_NEAR(far.rhsCfm[dxJoint::GI2_RHS], -kFps * 0.4f * 0.05f, 1e-3f);

    dBodySetPosition(b2, 0.45f, 0.0f, 0.0f);
    Rows near = RowsOf(j);
    ASSERT_EQ(near.m, 1);
    // Limit 1 stands for the low stop, and the sign turns round: +10 pushes the bodies apart.
    EXPECT_EQ(static_cast<dxJointDBall*>(j)->limot.limit, 1);
    EXPECT_NEAR(near.rhsCfm[dxJoint::GI2_RHS], kFps * 0.4f * 0.05f, 1e-3f);

    // Setting the distance moves both stops with it, so no slack is left between them.
    dJointSetDBallDistance(j, 0.7f);
    EXPECT_FLOAT_EQ(dJointGetDBallDistance(j), 0.7f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamLoStop), 0.7f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamHiStop), 0.7f);
}

TEST_F(DBallTest, SlackRangeRowsByDistance)
{
    struct Case {
        float x;
        int m;
        int limit;
        // Distance minus the stop that was reached: 0.65 - 0.6 = 0.05 above the range, 0.35 - 0.4
        // = -0.05 below it. A distance exactly on a stop already counts as reached and gives a row
        // with zero error.
        float error;
    } cases[] = {
        {0.5f, 0, 0, 0.0f}, {0.65f, 1, 2, 0.05f}, {0.35f, 1, 1, -0.05f}, {0.6f, 1, 2, 0.0f}, {0.4f, 1, 1, 0.0f},
    };
    dJointID j = Joint();
    dJointSetDBallParam(j, dParamLoStop, 0.4f);
    dJointSetDBallParam(j, dParamHiStop, 0.6f);
    // The stop's ERP and CFM differ from the joint's own, which shows which pair the row uses: at
    // 0.65 the right side is -500 * 0.3 * 0.05 = -7.5, where the joint's 0.4 would give -10.
    dJointSetDBallParam(j, dParamStopERP, 0.3f);
    dJointSetDBallParam(j, dParamStopCFM, 1e-4f);
    auto* joint = static_cast<dxJointDBall*>(j);
    for (const Case& c : cases) {
        dBodySetPosition(b2, c.x, 0.0f, 0.0f);
        Rows r = RowsOf(j);
        ASSERT_EQ(r.m, c.m) << c.x;
        EXPECT_EQ(joint->limot.limit, c.limit) << c.x;
        if (!c.m)
            continue;
        EXPECT_NEAR(joint->limot.limit_err, c.error, 1e-6f) << c.x;
        EXPECT_NEAR(r.rhsCfm[dxJoint::GI2_RHS], -kFps * 0.3f * c.error, 1e-3f) << c.x;
        EXPECT_FLOAT_EQ(r.rhsCfm[dxJoint::GI2_CFM], 1e-4f);
        // Unbounded: the solver's default bounds stay.
        EXPECT_EQ(r.loHi[dxJoint::GI2_LO], -dInfinity);
        EXPECT_EQ(r.loHi[dxJoint::GI2_HI], dInfinity);
    }
}

TEST_F(DBallTest, LowStopAboveHighStopMakesNoRow)
{
    dJointID j = Joint();
    // A reversed range switches the limit off. At 0.5 the distance is below the low stop and above
    // the high one at once, and still no row may appear.
    dJointSetDBallParam(j, dParamLoStop, 0.6f);
    dJointSetDBallParam(j, dParamHiStop, 0.4f);
    for (float x : {0.0f, 0.4f, 0.5f, 0.6f, 1.0f}) {
        dBodySetPosition(b2, x, 0.0f, 0.0f);
        EXPECT_EQ(RowsOf(j).m, 0) << x;
    }
}

TEST_F(DBallTest, RowActsAlongTheAnchorsAtTheirLevers)
{
    // Anchors off the body centres: body 1 at (0, 0, 0) anchored at (0, 1, 0),
    // body 2 at (0.5, 0, 0) anchored at (0.5, 0, 1).
    dJointID j = dJointCreateDBall(world, 0);
    dJointAttach(j, b1, b2);
    dJointSetDBallAnchor1(j, 0.0f, 1.0f, 0.0f);
    dJointSetDBallAnchor2(j, 0.5f, 0.0f, 1.0f);
    // This is sqrt(2.25) = 1.5, which makes q below (-1/3, 2/3, -2/3).
    const float d = std::sqrt(0.25f + 1.0f + 1.0f);
    EXPECT_FLOAT_EQ(dJointGetDBallDistance(j), d);
    dVector3 a1, a2;
    dJointGetDBallAnchor1(j, a1);
    dJointGetDBallAnchor2(j, a2);
    EXPECT_FLOAT_EQ(a1[1], 1.0f);
    EXPECT_FLOAT_EQ(a2[2], 1.0f);

    Rows r = RowsOf(j);
    ASSERT_EQ(r.m, 1);
    const float q[3] = {-0.5f / d, 1.0f / d, -1.0f / d}; // from anchor 2 to anchor 1
    const float r1[3] = {0.0f, 1.0f, 0.0f};
    const float r2[3] = {0.0f, 0.0f, 1.0f};
    // The angular part is lever cross direction, with the lever running from body centre to
    // anchor. Here c1 = (-2/3, 0, 1/3) and c2 = (-2/3, -1/3, 0). Body 2 gets both parts negated,
    // as the row acts on it the opposite way.
    const float c1[3] = {r1[1] * q[2] - r1[2] * q[1], r1[2] * q[0] - r1[0] * q[2], r1[0] * q[1] - r1[1] * q[0]};
    const float c2[3] = {r2[1] * q[2] - r2[2] * q[1], r2[2] * q[0] - r2[0] * q[2], r2[0] * q[1] - r2[1] * q[0]};
    for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(r.J1[dxJoint::GI2__JL_MIN + k], q[k], 1e-6f);
        EXPECT_NEAR(r.J1[dxJoint::GI2__JA_MIN + k], c1[k], 1e-6f);
        EXPECT_NEAR(r.J2[dxJoint::GI2__JL_MIN + k], -q[k], 1e-6f);
        EXPECT_NEAR(r.J2[dxJoint::GI2__JA_MIN + k], -c2[k], 1e-6f);
    }
}

TEST_F(DBallTest, HoldsTheDistanceInTheSolver)
{
    dJointID j = Joint();
    // The x part pulls straight against the row and the y part sets the pair turning, so the full
    // distance is compared afterwards, not just x.
    dBodySetLinearVel(b2, 1.0f, 0.5f, 0.0f);
    for (int i = 0; i < 500; i++)
        dWorldQuickStep(world, 0.002f);
    const dReal* p1 = dBodyGetPosition(b1);
    const dReal* p2 = dBodyGetPosition(b2);
    EXPECT_NEAR(dCalcPointsDistance3(p1, p2), 0.5f, 0.01f);
    (void)j;
}

TEST_F(DBallTest, SlackRangeLetsTheBodiesMoveInside)
{
    dJointID j = Joint();
    dJointSetDBallParam(j, dParamLoStop, 0.2f);
    dJointSetDBallParam(j, dParamHiStop, 0.8f);
    dBodySetLinearVel(b2, 0.1f, 0.0f, 0.0f);
    for (int i = 0; i < 500; i++) // 1 s: from 0.5 towards 0.6, free
        dWorldQuickStep(world, 0.002f);
    EXPECT_NEAR(dBodyGetPosition(b2)[0] - dBodyGetPosition(b1)[0], 0.6f, 1e-3f);
    // Unhindered, 1 m/s for one second would carry body 2 from 0.6 to about 1.6, far past the high
    // stop at 0.8.
    dBodySetLinearVel(b2, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 500; i++) // caught by the high stop
        dWorldQuickStep(world, 0.002f);
    EXPECT_NEAR(dCalcPointsDistance3(dBodyGetPosition(b1), dBodyGetPosition(b2)), 0.8f, 0.01f);
}

TEST_F(DBallTest, WithoutSecondBodyTheAnchorIsAWorldPoint)
{
    dJointID j = dJointCreateDBall(world, 0);
    // In ODE a zero body means the static surroundings, so the second anchor keeps its world
    // coordinates while body 1 moves.
    dJointAttach(j, b1, 0);
    dJointSetDBallAnchor1(j, 0.0f, 0.0f, 0.0f);
    dJointSetDBallAnchor2(j, 0.0f, 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(dJointGetDBallDistance(j), 2.0f);
    dBodySetPosition(b1, 0.0f, -0.5f, 0.0f);
    Rows r = RowsOf(j);
    ASSERT_EQ(r.m, 1);
    // Anchor 1 sinks to y = -0.5, which is 2.5 from the fixed point at y = 2 and 0.5 over the
    // closed range. The direction from anchor 2 to anchor 1 is then straight down, hence the -1
    // below.
    EXPECT_NEAR(static_cast<dxJointDBall*>(j)->limot.limit_err, 0.5f, 1e-6f);
    EXPECT_NEAR(r.J1[dxJoint::GI2__JL_MIN + 1], -1.0f, 1e-6f);
    // There is no second body to act on, so its half of the row stays as RowsOf cleared it.
    EXPECT_EQ(r.J2[dxJoint::GI2__JL_MIN + 1], 0.0f);
}

TEST_F(DBallTest, ReattachingMeasuresAgain)
{
    dJointID j = Joint();
    // Opens the range to 0.1 to 0.5, so that the check on the low stop proves attaching closed it
    // again. The anchors move with their bodies, which makes the new distance 0.9.
    dJointSetDBallParam(j, dParamLoStop, 0.1f);
    dBodySetPosition(b2, 0.9f, 0.0f, 0.0f);
    dJointAttach(j, b1, b2);
    EXPECT_FLOAT_EQ(dJointGetDBallDistance(j), 0.9f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamLoStop), 0.9f);
    EXPECT_FLOAT_EQ(dJointGetDBallParam(j, dParamHiStop), 0.9f);
}

TEST_F(DBallTest, DoubleHingeKeepsTheLibraryDistanceRow)
{
    dJointID j = dJointCreateDHinge(world, 0);
    dJointAttach(j, b1, b2);
    dJointSetDHingeAxis(j, 0.0f, 0.0f, 1.0f);
    dJointSetDHingeAnchor1(j, 0.0f, 0.0f, 0.0f);
    dJointSetDHingeAnchor2(j, 0.5f, 0.0f, 0.0f);
    // Both values differ from the world's 0.4 and 2e-6, so the row below must have read them from
    // the joint.
    dJointSetDHingeParam(j, dParamERP, 0.25f);
    dJointSetDHingeParam(j, dParamCFM, 1e-3f);
    EXPECT_FLOAT_EQ(dJointGetDHingeParam(j, dParamERP), 0.25f);
    EXPECT_FLOAT_EQ(dJointGetDHingeParam(j, dParamCFM), 1e-3f);

    dBodySetPosition(b2, 0.6f, 0.0f, 0.0f);
    Rows r = RowsOf(j);
    ASSERT_EQ(r.m, 4);
    // The distance row comes first of the four. The anchors were set 0.5 apart, so at 0.6 the
    // right side is 500 * 0.25 * -0.1 = -12.5, with the same sign convention as the double ball.
    EXPECT_NEAR(r.rhsCfm[dxJoint::GI2_RHS], kFps * 0.25f * (0.5f - 0.6f), 1e-3f);
    EXPECT_FLOAT_EQ(r.rhsCfm[dxJoint::GI2_CFM], 1e-3f);
    EXPECT_NEAR(r.J1[dxJoint::GI2__JL_MIN], -1.0f, 1e-6f);
}

} // namespace
