// The dynamics library as our build compiles it: single precision, quick step.
#include <ode/ode.h>

#include <gtest/gtest.h>

#include <cmath>

TEST(OdeBuild, SinglePrecision)
{
    EXPECT_EQ(sizeof(dReal), sizeof(float));
}

TEST(OdeBuild, FreeFallMatchesGravity)
{
    dInitODE2(0);
    dWorldID world = dWorldCreate();
    const float g = 9.81f;
    dWorldSetGravity(world, 0, 0, -g);
    dBodyID body = dBodyCreate(world);
    dMass mass;
    dMassSetSphereTotal(&mass, 1.0f, 0.1f);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, 0, 0, 100);
    for (int i = 0; i < 500; i++)
        dWorldQuickStep(world, 0.002f);
    const dReal* p = dBodyGetPosition(body);
    // 500 steps of 0.002 s make one second, so the exact drop is 0.5 * 9.81 = 4.905. The stepper
    // updates velocity before position and falls slightly further, about 4.915, well inside the
    // one percent tolerance of 0.049.
    const double expected = 0.5 * g * 1.0 * 1.0;
    EXPECT_NEAR(100.0 - p[2], expected, expected * 0.01);
    EXPECT_NEAR(p[0], 0.0, 1e-6);
    dWorldDestroy(world);
    dCloseODE();
}
