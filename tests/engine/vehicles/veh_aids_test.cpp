// The aids' curves at their knees and the hold spring's clamp.
#include "engine/vehicles/veh_aids.h"
#include "engine/vehicles/veh_motion.h"

#include <gtest/gtest.h>

TEST(VehAids, CurvesAtTheirKnees)
{
    // Worked values: brake help at -0.085 is (0.1 - 0.085) / 0.03 = 0.5, and a peak of 0 gives no
    // limit. The ramp step is 6 * 0.002 = 0.012, and a nearer target is reached exactly. Traction
    // at 0.1 is (0.12 - 0.1) / 0.04 = 0.5, and the smaller of input and limit wins. Idle and
    // clutch fall from 20 to 40, so the clutch at 35 is 5 / 20 = 0.25, and there the larger of
    // input and aid wins.
    struct Case {
        float got, expected;
    } cases[] = {
        // Brake help: peak -0.1, knee -0.07; the limit falls linearly between.
        {VehBrakeHelpTarget(-0.05f, -0.1f), 1.0f},
        {VehBrakeHelpTarget(-0.07f, -0.1f), 1.0f},
        {VehBrakeHelpTarget(-0.085f, -0.1f), 0.5f},
        {VehBrakeHelpTarget(-0.2f, -0.1f), 0.0f},
        {VehBrakeHelpTarget(0.0f, 0.0f), 1.0f},
        // The limit moves at most rate x dt.
        {VehBrakeHelpRamp(1.0f, 0.0f, 6.0f, 0.002f), 0.988f},
        {VehBrakeHelpRamp(0.5f, 0.501f, 6.0f, 0.002f), 0.501f},
        // Traction: peak 0.1, limit from 0.08 to 0.12.
        {VehTractionLimit(0.9f, 0.08f, 0.1f), 0.9f},
        {VehTractionLimit(0.9f, 0.1f, 0.1f), 0.5f},
        {VehTractionLimit(0.9f, 0.2f, 0.1f), 0.0f},
        {VehTractionLimit(0.3f, 0.09f, 0.1f), 0.3f},
        // Automatic idle and clutch between 20 and 40.
        {VehAutoIdle(0.0f, 10.0f, 20.0f, 40.0f, 0.2f), 0.2f},
        {VehAutoIdle(0.0f, 30.0f, 20.0f, 40.0f, 0.2f), 0.1f},
        {VehAutoIdle(0.05f, 40.0f, 20.0f, 40.0f, 0.2f), 0.05f},
        {VehAutoClutch(0.0f, 20.0f, 20.0f, 40.0f), 1.0f},
        {VehAutoClutch(0.0f, 35.0f, 20.0f, 40.0f), 0.25f},
        {VehAutoClutch(0.6f, 35.0f, 20.0f, 40.0f), 0.6f},
        {VehAutoClutch(0.0f, 40.0f, 20.0f, 40.0f), 0.0f},
    };
    // The ramps are not exact in float, hence a tolerance; the index printed is the row's place in
    // the table.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_NEAR(cases[i].got, cases[i].expected, 1e-5f) << i;
}

TEST(VehAids, HoldSpringClampsAndFreesTheHeightInMode2)
{
    const Vec3 hold = {0.0f, 0.0f, 0.0f}, still = {0.0f, 0.0f, 0.0f};
    const Vec3 near = {0.01f, -0.02f, 0.0f}, far = {3.0f, 3.0f, -3.0f}, moving = {1.0f, 0.0f, 0.0f};
    // The spring pulls back towards the hold point with 10000 per unit of offset: 0.01 gives -100
    // and -0.02 gives 200.
    Vec3 f = VehHoldForce(1, &near, &hold, &still);
    EXPECT_FLOAT_EQ(f.x, -100.0f);
    EXPECT_FLOAT_EQ(f.y, 200.0f);
    // An offset of 3 would ask for 30000. The clamp works on each axis by itself, as x and z both
    // reach the full 5000.
    f = VehHoldForce(1, &far, &hold, &moving);
    EXPECT_FLOAT_EQ(f.x, -5000.0f);
    EXPECT_FLOAT_EQ(f.z, 5000.0f);
    // The same offset of 3 in y gives no force in mode 2, so the height is left free.
    f = VehHoldForce(2, &far, &hold, &still);
    EXPECT_FLOAT_EQ(f.y, 0.0f);
}

TEST(VehMotion, StartRefusesAndMeansStayUnitOrPlain)
{
    MotionHistory m = {};
    EXPECT_EQ(VehMotionStart(&m, 0, 0), 1);
    EXPECT_EQ(m.active, 0);
    ASSERT_EQ(VehMotionStart(&m, 0, 4), 0);
    // A history that is already running refuses a second start, which is why VehMotionFree comes
    // before each later one.
    EXPECT_EQ(VehMotionStart(&m, 0, 4), 1);
    const Vec3 z = {0.0f, 0.0f, 1.0f}, x = {1.0f, 0.0f, 0.0f}, a = {0.0f, 0.0f, 0.0f};
    VehMotionRefill(&m, &z);
    VehMotionSample(&m, &x, &a);
    VehMotionSample(&m, &x, &a);
    // Two of four entries along x, two along z: the unit diagonal.
    EXPECT_NEAR(m.mean.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(m.mean.z, 0.70710678f, 1e-6f);
    VehMotionFree(&m);
    ASSERT_EQ(VehMotionStart(&m, 3, 2), 0);
    const Vec3 g = {0.0f, 2.0f, 0.0f};
    // Only the last argument has a y part, so a mean along y shows that mode 3 averages that one,
    // where mode 0 took the direction before it.
    VehMotionSample(&m, &z, &g);
    EXPECT_FLOAT_EQ(m.mean.y, 1.0f);
    VehMotionFree(&m);
    ASSERT_EQ(VehMotionStart(&m, 1, 2), 0);
    // Mode 1 starts without a ring, so a sample must be ignored and the free must cope with a null
    // ring.
    EXPECT_EQ(m.ring, nullptr);
    VehMotionSample(&m, &z, &g);
    EXPECT_EQ(m.written, 0);
    VehMotionFree(&m);
}
