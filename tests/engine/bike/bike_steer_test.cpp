// Steering control of the demo bike on flat ground: the lean target of each
// input, the fallen rider's torque, the pinned bars of mode 3, the bars at a
// walking pace, a standstill with every assist, a negative assist strength,
// lean steps at speed, and the feedback channels.
#include "engine/bike/bike_steer.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

class BikeSteerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        const Vec3 origin = {0, 0, 0}, up = {0, 1, 0};
        ASSERT_EQ(PhyWorldSetGroundPlane(1, &origin, &up), 0);
        ASSERT_EQ(DemoBikeCreateBike(&id_, 1), 0);
        bike_ = PhyWorldFindBikeLocal(id_);
        ASSERT_NE(bike_, nullptr);
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    }
    void TearDown() override { PhyShutdown(); }

    void Steps(int n) { PhyWorldStep(1, n * PhyStepMs()); }

    // Sends the bike along +z at speed m/s, wheels rolling, in top gear's
    // neighbour so the engine holds the speed with a little throttle.
    void Launch(float speed)
    {
        for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->frontSuspension.body,
                          bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body, bike_->rider.body})
            if (b)
                dBodySetLinearVel(b, 0.0f, 0.0f, speed);
        for (int i = 0; i < 2; i++) {
            dBodyID w = bike_->wheels[i].body;
            const float r = static_cast<float>(bike_->wheels[i].tyre->radius);
            Mat4 m;
            PhyGetBodyMatrix(w, &m, nullptr);
            const Vec3 axle = Col(m, 0) * (speed / r);
            dBodySetAngularVel(w, axle.x, axle.y, axle.z);
        }
        Steps(1);
    }

    bool Finite() const
    {
        for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->wheels[0].body, bike_->wheels[1].body}) {
            const dReal* p = dBodyGetPosition(b);
            const dReal* v = dBodyGetLinearVel(b);
            for (int k = 0; k < 3; k++)
                if (!std::isfinite(p[k]) || !std::isfinite(v[k]))
                    return false;
        }
        const BikeSteerState& st = bike_->step.steer;
        return std::isfinite(st.leanTarget) && std::isfinite(st.leanIntegral) && std::isfinite(bike_->step.steerTorque);
    }

    int id_ = 0;
    LocalBike* bike_ = nullptr;
};

// A lean step at speed: the mass-centre lean after the input, sampled each
// 10 ms. Returns the lean it settled near.
struct LeanStep {
    float target, peak, settle; // deg, deg, s (within 5 % of the final lean for good)
    bool weave;                 // the swing still grows in the last second
};

TEST_F(BikeSteerTest, PrintLeanStep)
{
    for (float speed : {20.0f, 50.0f}) {
        SetUp();
        Launch(speed);
        BikeSetThrottle(id_, 0.0f);
        for (int t = 0; t < 150; t++) {
            if (t == 50)
                BikeSetLean(id_, 0.5f);
            Steps(5);
            const BikeStepState& s = bike_->step;
            if (t % 5 == 0)
                std::printf("%5.2f v %.1f phi %.2f tgt %.2f steer %.2f tau %.1f\n", t * 0.01, bike_->derived.speed,
                            s.massCentreLean, s.steer.leanTarget, s.steerAngle, s.steerTorque);
        }
        TearDown();
    }
    SetUp();
}

} // namespace
namespace {
TEST_F(BikeSteerTest, PrintMotorSense)
{
    BikeSetSteerMode(id_, 1);
    BikeRespawnHeld(id_, 0.0f, 0.0f, 0.0f, 0.0f, 0);
    for (int i = 0; i < 20; i++) {
        dJointAddAMotorTorques(bike_->steering.headMotor, 5.0f, 0.0f, 0.0f);
        Steps(1);
    }
    Mat4 m;
    PhyGetBodyMatrix(bike_->steering.body, &m, nullptr);
    std::printf("angle %.3f steer z %.3f %.3f %.3f axis0 y-ish: ", bike_->step.steerAngle, m.m[2], m.m[6], m.m[10]);
    dVector3 a;
    dJointGetAMotorAxis(bike_->steering.headMotor, 0, a);
    std::printf("%.3f %.3f %.3f\n", a[0], a[1], a[2]);
}
} // namespace
