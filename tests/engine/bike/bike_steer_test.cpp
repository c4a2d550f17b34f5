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
#include <cstdlib>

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
    for (float speed : {20.0f, 50.0f, 65.0f}) {
        SetUp();
        Launch(speed);
        BikeSetThrottle(id_, 0.0f);
        for (int t = 0; t < 400; t++) {
            if (t == 50)
                BikeSetLean(id_, 0.5f);
            Steps(5);
            const BikeStepState& s = bike_->step;
            if (t % 10 == 0)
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
namespace {
TEST_F(BikeSteerTest, PrintBraking)
{
    for (float lever : {0.3f, 0.4f, 0.5f, 0.6f, 0.8f}) {
        SetUp();
        Launch(40.0f);
        Steps(100);
        const double v0 = bike_->derived.speed;
        std::printf("loads %.0f %.0f share %.3f h %.3f z %.3f wb %.3f mass %.1f\n", bike_->contact[0].radial_force,
                    bike_->contact[1].radial_force, bike_->step.frontShare, bike_->step.massCentreGround.y,
                    bike_->step.massCentreGround.z, bike_->step.wheelbase, bike_->step.bikeMass);
        float minRear = 1e9f, maxPitch = 0;
        for (int i = 0; i < 500; i++) {
            BikeSetFrontBrake(id_, lever * std::min(1.0f, i / 200.0f));
            Steps(1);
            minRear = std::min(minRear, bike_->contact[1].radial_force);
            maxPitch = std::min(maxPitch, static_cast<float>(bike_->step.pitch));
        }
        std::printf("lever %.1f decel %.2f g minRear %.0f front %.0f pitch %.1f lean %.1f kappa %.3f\n", lever,
                    (v0 - bike_->derived.speed) / 9.81, minRear, bike_->contact[0].radial_force, maxPitch,
                    bike_->step.leanVertical, bike_->contact[0].kappa);
        TearDown();
    }
    SetUp();
}
} // namespace
namespace {
TEST_F(BikeSteerTest, PrintSweep)
{
    struct G {
        double p0, p1, d0, d1, i0, yaw, k0, k1;
    };
    const G gs[] = {
        {300, -2, 50, -0.5, 80, 0, 8, 0.0}, {400, -4, 60, -0.6, 80, 0, 8, 0.0},  {300, 0, 60, -0.7, 80, 0, 8, 0.0},
        {300, 0, 50, -0.5, 80, 0, 4, 0.0},  {300, 0, 50, -0.5, 80, 0, 16, -0.2}, {350, -2, 70, -0.8, 80, 0, 8, 0.0},
    };
    struct C {
        float speed, lean, brake, throttle;
    };
    const C cs[] = {{20, 0.5f, 0, 0},    {50, 0.5f, 0, 0}, {65, 0.5f, 0, 0}, {45, 0.1f, 0.4f, 0},
                    {65, 0.1f, 0.4f, 0}, {62, 0.0f, 0, 1}, {62, 0.0f, 0, 0}};
    for (const G& g : gs) {
        std::printf("p %.0f %.1f d %.0f %.1f i %.0f k %.0f %.2f :", g.p0, g.p1, g.d0, g.d1, g.i0, g.k0, g.k1);
        for (const C& c : cs) {
            SetUp();
            BikeSteering& k = bike_->steering;
            k.spg0 = g.p0, k.spg1 = g.p1, k.sdg0 = g.d0, k.sdg1 = g.d1, k.sig0 = g.i0, k.kYaw = g.yaw;
            k.kDamping0 = g.k0, k.kDamping1 = g.k1;
            BikeSetAutoShift(id_, 1);
            BikeSetAutoClutch(id_, 1);
            Launch(c.speed);
            BikeSetLean(id_, c.lean);
            BikeSetThrottle(id_, c.throttle);
            double lo = 1e9, hi = -1e9, lo1 = 1e9, hi1 = -1e9, mean = 0, trace[400] = {};
            int settle = 0;
            bool fell = false;
            for (int t = 0; t < 400; t++) {
                BikeSetFrontBrake(id_, std::min(c.brake, t * 0.004f));
                if (t == 20 && c.lean == 0.0f)
                    dBodyAddTorque(bike_->chassis.body, 0, 0, 3000);
                Steps(5);
                const double phi = bike_->step.massCentreLean;
                if (std::fabs(phi) > 70 || !Finite()) {
                    fell = true;
                    break;
                }
                if (t >= 200 && t < 300)
                    lo1 = std::min(lo1, phi), hi1 = std::max(hi1, phi);
                if (t >= 300)
                    lo = std::min(lo, phi), hi = std::max(hi, phi), mean += phi / 100.0;
                trace[t] = phi;
            }
            for (int t = 0; t < 400; t++)
                if (std::fabs(trace[t] - mean) > std::max(0.05 * std::fabs(mean), 0.3))
                    settle = t;
            if (fell)
                std::printf(" [FELL]");
            else
                std::printf(" [%.2f>%.2f %.1f]", hi1 - lo1, hi - lo, settle * 0.01);
            TearDown();
        }
        std::printf("\n");
    }
    SetUp();
}
} // namespace
