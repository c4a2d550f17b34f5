// The local car served through the dispatcher: placed on flat ground it
// settles on its four wheels, drives off through its gears and brakes in a
// straight line; the pit service, pit limiter, wipers, hold, gestures, the
// operations' clamps, refusals, respawn and destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_remote.h"
#include "interface/car_records.h"
#include "interface/engine_call.h"
#include "interface/vehicle_records.h"
#include "interface/game_module.h"

namespace {

class CarCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModStoreEngineCall(EngineCall);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/cars/demo2000/";
        ASSERT_EQ(gEngineCall(EC_CAR_CREATE, &id_, 1, (d + "demo2000.cfg").c_str(), (d + "tyres/tyresets.cfg").c_str(),
                              "demo2000", 0, 0),
                  0);
        car_ = PhyWorldFindCarLocal(id_);
        ASSERT_NE(car_, nullptr);
    }
    void TearDown() override
    {
        PhyShutdown();
        ModStoreEngineCall(nullptr);
    }

    void Step(int n)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(1, 0.002f);
    }

    int Wheels() const { return 2 * car_->geometry.axleCount; }

    float TotalMass() const
    {
        double m = 0.0;
        const auto add = [&](dBodyID b) {
            dMass dm;
            if (!b)
                return;
            dBodyGetMass(b, &dm);
            m += dm.mass;
        };
        add(car_->chassisBody);
        for (int a = 0; a < car_->geometry.axleCount; a++) {
            add(car_->axles[a].beam);
            for (const CarAxleSide& sd : car_->axles[a].sides)
                for (dBodyID b : {sd.spindle, sd.lowerArm, sd.upperArm})
                    add(b);
        }
        for (int w = 0; w < Wheels(); w++)
            add(car_->wheels[w].body);
        return static_cast<float>(m);
    }

    float LoadSum() const
    {
        float s = 0.0f;
        for (int w = 0; w < Wheels(); w++)
            s += car_->wheels[w].load;
        return s;
    }

    // Placed on the flat ground with the driving aids a player would have.
    void PlaceWithAids()
    {
        for (int op : {EC_CAR_SET_AUTO_SHIFT, EC_CAR_SET_AUTO_CLUTCH, EC_CAR_SET_SHIFT_HELP})
            ASSERT_EQ(gEngineCall(op, id_, 1), 0);
        ASSERT_EQ(gEngineCall(EC_CAR_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
    }

    int id_ = 0;
    LocalCar* car_ = nullptr;
};

TEST_F(CarCalls, PlacedCarSettlesThenDrivesThroughItsGearsAndBrakesStraight)
{
    PlaceWithAids();
    EXPECT_EQ(car_->running, 1);
    EXPECT_FLOAT_EQ(car_->raw.clutch, 1.0f);
    Step(1500);
    const float weight = TotalMass() * 9.81f;
    for (int w = 0; w < Wheels(); w++) {
        EXPECT_EQ(car_->wheels[w].contact, 1) << w;
        EXPECT_GT(car_->wheels[w].load, 0.1f * weight) << w;
    }
    EXPECT_NEAR(LoadSum(), weight, 0.05f * weight);
    EXPECT_LT(car_->speed, 0.05f);
    EXPECT_GT(car_->chassisPose.m[5], 0.99f);

    // The pedal left up, the automatic clutch takes the car off; half
    // throttle on the cold tyres until traction help can act, then full.
    ASSERT_EQ(gEngineCall(EC_CAR_SET_CLUTCH, id_, 0.0), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_TRACTION_HELP, id_, 1), 0);
    int topGear = 0;
    for (int i = 0; i < 10000 && car_->speed < 36.0f; i++) {
        ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, car_->speed < 10.0f ? 0.5 : 1.0), 0);
        Step(1);
        topGear = std::max(topGear, static_cast<int>(car_->drive.gearbox.engaged));
    }
    EXPECT_GE(topGear, 4); // first is index 2: up into third
    EXPECT_GE(car_->speed, 36.0f);
    EXPECT_GT(car_->chassisPose.m[10], 0.99f);
    EXPECT_GT(car_->chassisPose.m[5], 0.99f);

    const float x = car_->chassisPose.m[3];
    ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, 0.0), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_BRAKE, id_, 0.8), 0);
    Step(4000);
    EXPECT_LT(car_->speed, 0.5f);
    EXPECT_NEAR(car_->chassisPose.m[3], x, 0.5f);
    EXPECT_GT(car_->chassisPose.m[10], 0.99f);
}

// Flat out to 200 km/h with the wheel straight: the diffuser and wings load
// the rear tyres rather than lift them, the rear wheels neither toe in nor
// out as the springs compress, and the car holds its heading. A diffuser
// that lifted spun the car near 170 km/h; a toe link that steered with the
// travel left each rear tyre 2 degrees against the other.
TEST_F(CarCalls, FlatOutStraightTheRearIsPressedDownAndTheCarRunsTrue)
{
    PlaceWithAids();
    Step(1500);
    const float restLoad = car_->wheels[2].load + car_->wheels[3].load;
    ASSERT_EQ(gEngineCall(EC_CAR_SET_CLUTCH, id_, 0.0), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_TRACTION_HELP, id_, 1), 0);
    for (int i = 0; i < 20000 && car_->speed < 55.0f; i++) {
        ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, car_->speed < 10.0f ? 0.5 : 1.0), 0);
        Step(1);
    }
    ASSERT_GE(car_->speed, 55.0f);
    EXPECT_GT(car_->wheels[2].load + car_->wheels[3].load, 1.3f * restLoad);
    for (int w = 2; w < 4; w++)
        EXPECT_LT(std::fabs(car_->wheels[w].slipAngle), 0.5f) << w;
    const float* m = car_->chassisPose.m;
    EXPECT_LT(std::fabs(std::atan2(m[2], m[10])), 1.0f * MTH_DEG_TO_RAD_F);
    EXPECT_LT(std::fabs(m[3]), 3.0f);
}

// Settled on flat ground the left wheels stand on the left (-x), the front
// wheels lean their tops in at the setup's negative camber, and a steer to
// the right turns the car towards +x. With the car's sides swapped the
// camber stood tops-out and the steering ran the other way.
TEST_F(CarCalls, LeftWheelsOnTheLeftCamberTopsInAndSteeringRightTurnsRight)
{
    PlaceWithAids();
    Step(1500);
    const float* c = car_->chassisPose.m;
    for (int w = 0; w < 2; w++) {
        const float* f = car_->wheels[w].frame.m;
        const float side = f[3] - c[3];
        EXPECT_LT(w == 0 ? side : -side, -0.6f) << w;
        // The spin axis tilts with the wheel: its lean, signed so that tops
        // in is negative.
        const float lean =
            std::atan2(f[4], std::fabs(f[0])) * (side > 0.0f ? -1.0f : 1.0f) * (f[0] > 0.0f ? 1.0f : -1.0f);
        std::printf("front wheel %d camber %.2f deg\n", w, lean / MTH_DEG_TO_RAD_F);
        EXPECT_LT(lean, -0.5f * MTH_DEG_TO_RAD_F) << w;
        EXPECT_GT(lean, -3.0f * MTH_DEG_TO_RAD_F) << w;
    }

    ASSERT_EQ(gEngineCall(EC_CAR_SET_CLUTCH, id_, 0.0), 0);
    for (int i = 0; i < 10000 && car_->speed < 12.0f; i++) {
        ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, 0.5), 0);
        Step(1);
    }
    ASSERT_GE(car_->speed, 12.0f);
    const float x0 = c[3];
    ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, 0.3), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_STEER, id_, 0.2), 0);
    Step(1000);
    EXPECT_GT(std::atan2(c[2], c[10]), 20.0f * MTH_DEG_TO_RAD_F);
    EXPECT_GT(c[3] - x0, 2.0f);
}

TEST_F(CarCalls, OperationsRefuseUnknownCarsAndDestroyLeavesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int other = id_ + 1;
    const CarPitServiceRequest req = {1, 0, 0};
    int state = 0, elapsed = 0, duration = 0;
    EXPECT_EQ(gEngineCall(EC_CAR_PLACE, other, 0.0, 0.0, 0.0, 2.0), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_RESPAWN, other, 0.0, 0.0, 0.0, 2.0), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_START_PIT_SERVICE, other, &req), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_GET_PIT_SERVICE, other, &state, &elapsed, &duration), 1);
    for (int op : {EC_CAR_SET_HOLD, EC_CAR_SET_REAR_STEER, EC_CAR_SET_STARTER, EC_CAR_SET_WIPER_SPEED,
                   EC_CAR_SET_AUTO_SHIFT, EC_CAR_SET_BRAKE_HELP, EC_CAR_SET_TRACTION_HELP, EC_CAR_SET_SPARE_AID,
                   EC_CAR_SET_AUTO_CLUTCH, EC_CAR_SET_SHIFT_HELP, EC_CAR_SET_FRESH_TYRES})
        EXPECT_EQ(gEngineCall(op, other, 1), 1) << op;
    for (int op : {EC_CAR_SET_STEER, EC_CAR_SET_THROTTLE, EC_CAR_SET_BRAKE, EC_CAR_SET_CLUTCH, EC_CAR_SET_HANDBRAKE,
                   EC_CAR_SET_BRAKE_BIAS, EC_CAR_SET_WING_POSITION, EC_CAR_TOGGLE_PIT_LIMITER})
        EXPECT_EQ(gEngineCall(op, other, 0.5), 1) << op;
    EXPECT_EQ(gEngineCall(EC_CAR_SET_DRIVER_GESTURE, other, 0, 4, 0.0), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_SET_MOTION_HISTORY, other, 0, 0, 4), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_RESET_DISTANCE, other), 1);

    // A placed car: placing refuses what is not a number; respawning starts
    // its clock afresh; a pit stop reads back in ms.
    EXPECT_EQ(gEngineCall(EC_CAR_PLACE, id_, nan, 0.0, 0.0, 2.0), 1);
    ASSERT_EQ(gEngineCall(EC_CAR_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
    Step(100);
    EXPECT_NEAR(car_->clock, 0.2f, 1e-4f);
    car_->offTrack = 3.0;
    EXPECT_EQ(gEngineCall(EC_CAR_RESET_DISTANCE, id_), 0);
    EXPECT_EQ(car_->offTrack, 0.0);
    car_->fuelTank.fuel = 10.0;
    const CarPitServiceRequest stop = {1, car_->fittedSet, car_->wings[0].angleCurrent};
    ASSERT_EQ(gEngineCall(EC_CAR_START_PIT_SERVICE, id_, &stop), 0);
    Step(500);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_PIT_SERVICE, id_, &state, &elapsed, &duration), 0);
    EXPECT_EQ(state, 1);
    EXPECT_NEAR(elapsed, 1000, 1); // truncated ms of a float sum
    EXPECT_GT(duration, 2000);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_MOTION_HISTORY, id_, 0, 0, 8), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
    EXPECT_EQ(car_->clock, 0.0f);
    EXPECT_EQ(car_->pit.state, 0);

    // Destroyed, the car is gone with everything it held (the sanitizer's
    // leak check sees the rest); a second destroy is refused.
    ASSERT_EQ(gEngineCall(EC_CAR_DESTROY, id_), 0);
    EXPECT_EQ(PhyWorldFindCarLocal(id_), nullptr);
    EXPECT_EQ(gEngineCall(EC_CAR_DESTROY, id_), 1);
}

// A peer's car driven through its gears and into a right-hand bend, its
// state sent every 30 ms (a network tick) to a remote car in the next world:
// the remote car keeps close to every pose it receives.
TEST_F(CarCalls, RemoteCarFollowsTheStatesOfADrivenCar)
{
    const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    PhyWorldSetGroundPlane(2, &o, &up);
    const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/cars/demo2000/";
    int remote = 0;
    ASSERT_EQ(gEngineCall(EC_CAR_REMOTE_CREATE, &remote, 2, (d + "demo2000.cfg").c_str(),
                          (d + "tyres/tyresets.cfg").c_str(), "demo2000"),
              0);
    const RemoteCar* follower = PhyWorldFindCarRemote(remote);
    ASSERT_NE(follower, nullptr);
    PlaceWithAids();
    Step(1500);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_CLUTCH, id_, 0.0), 0);
    float worst = 0.0f, worstYaw = 0.0f;
    for (int tick = 0; tick < 400; tick++) {
        const int step = tick * 15;
        ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, car_->speed < 20.0f ? 0.6 : 0.2), 0);
        ASSERT_EQ(gEngineCall(EC_CAR_SET_STEER, id_, step > 3000 ? 0.15 : 0.0), 0);
        RemoteVehicleState s;
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        std::memcpy(s.pose, car_->chassisPose.m, sizeof(s.pose));
        std::memcpy(s.velocity, &car_->velocity, sizeof(s.velocity));
        std::memcpy(s.acceleration, &car_->acceleration, sizeof(s.acceleration));
        for (float& a : s.acceleration)
            a *= 9.81f; // the car keeps it in g
        std::memcpy(s.angularVelocity, &car_->angularVelocity, sizeof(s.angularVelocity));
        for (int w = 0; w < Wheels(); w++) {
            s.car.travel[w] = car_->axles[w / 2].sides[w % 2].travel;
            s.car.wheelAngle[w] = car_->wheels[w].rotation / MTH_DEG_TO_RAD_F;
            s.car.wheelSpin[w] = car_->wheels[w].spin;
        }
        ASSERT_EQ(gEngineCall(EC_CAR_REMOTE_SET_STATE, remote, &s), 0);
        if (tick > 10) {
            // Where the remote car stands as the state arrives.
            const float* p = follower->car.chassisPose.m;
            const float dx = p[3] - s.pose[3], dy = p[7] - s.pose[7], dz = p[11] - s.pose[11];
            worst = std::max(worst, std::sqrt(dx * dx + dy * dy + dz * dz));
            worstYaw = std::max(worstYaw, std::fabs(std::atan2(p[2], p[10]) - std::atan2(s.pose[2], s.pose[10])));
        }
        for (int i = 0; i < 15; i++) {
            PhyWorldStepOnce(1, 0.002f);
            PhyWorldStepOnce(2, 0.002f);
        }
    }
    std::printf("remote car: worst gap %.3f m, %.2f deg at %.1f m/s\n", worst, worstYaw / MTH_DEG_TO_RAD_F,
                car_->speed);
    EXPECT_GT(car_->speed, 15.0f);
    EXPECT_GT(std::fabs(std::atan2(car_->chassisPose.m[2], car_->chassisPose.m[10])), 20.0f * MTH_DEG_TO_RAD_F);
    EXPECT_LT(worst, 0.25f);
    EXPECT_LT(worstYaw, 3.0f * MTH_DEG_TO_RAD_F);
    RemoteVehicleState out;
    ASSERT_EQ(gEngineCall(EC_CAR_REMOTE_GET_STATE, remote, &out), 0);
    EXPECT_EQ(out.active, 1);
    for (int w = 0; w < Wheels(); w++)
        EXPECT_EQ(out.car.wheels[w].contact, 1) << w;
    ASSERT_EQ(gEngineCall(EC_CAR_REMOTE_DESTROY, remote), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_REMOTE_DESTROY, remote), 1);
}

} // namespace
