// The front tyres' torque on the steering column, on the demo kart driving
// on flat ground: turning one way and the other gives torques of opposite
// sign and like size, straight ahead the two sides cancel, and every view
// counts every step.
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/local_kart.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Mean column torque over half a second of a steady steer, after the kart
// has been driven up to speed straight.
float MeanColumnTorque(float steer, int* samples)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    PhyWorldSetGroundPlane(1, &o, &up);
    const auto at = [](const char* n) { return kDemoKart + n; };
    int id = 0;
    EXPECT_EQ(KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                         at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                         at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                         0),
              0);
    LocalKart* kart = PhyWorldFindKartLocal(id);
    EXPECT_NE(kart, nullptr);
    if (!kart) {
        PhyShutdown();
        return 0.0f;
    }
    KartSetAutoShift(id, 1);
    KartSetAutoClutch(id, 1);
    KartSetAutoIdle(id, 1);
    EXPECT_EQ(KartRespawn(id, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    KartSetThrottle(id, 1.0f);
    for (int i = 0; i < 1500; i++)
        PhyWorldStepOnce(1, 0.002f);
    KartSetThrottle(id, 0.2f);
    KartSetSteer(id, steer);
    for (int i = 0; i < 250; i++)
        PhyWorldStepOnce(1, 0.002f);
    for (int v = 0; v < 3; v++) {
        kart->columnTorqueSum[v] = kart->steerRateSum[v] = 0.0f;
        kart->columnSamples[v] = 0;
    }
    for (int i = 0; i < 250; i++)
        PhyWorldStepOnce(1, 0.002f);
    *samples = kart->columnSamples[0];
    for (int v = 1; v < 3; v++)
        EXPECT_EQ(kart->columnSamples[v], *samples);
    EXPECT_GT(kart->speed, 5.0f);
    const float mean = kart->columnTorqueSum[0] / static_cast<float>(std::max(1, *samples));
    PhyShutdown();
    return mean;
}

TEST(KartSteeringTorque, TurningEitherWayPushesTheColumnOppositeWays)
{
    int n = 0;
    const float left = MeanColumnTorque(-0.1f, &n);
    EXPECT_EQ(n, 250);
    const float right = MeanColumnTorque(0.1f, &n);
    const float straight = MeanColumnTorque(0.0f, &n);
    std::printf("column torque: steer -0.1 %.3f N m, +0.1 %.3f N m, straight %.3f N m\n", left, right, straight);
    EXPECT_GT(std::fabs(left), 0.5f);
    EXPECT_LT(left * right, 0.0f);
    EXPECT_NEAR(std::fabs(left), std::fabs(right), 0.3f * std::fabs(left));
    EXPECT_LT(std::fabs(straight), 0.2f * std::fabs(left));
}

} // namespace
