// A car created in world 1 and posed by the test: suspension at its set
// travels, tyres at their optimum, then stepped with the wheel, ground plane,
// axle, steering and air steps in the pre-step's order and the world stepped
// between. What the post-step will keep (chassis pose, wheel frames without
// spin) the fixture refreshes itself. The car's collision space stays off:
// only the wheel steps carry it.
#pragma once

#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/car/car_aero.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_steering.h"
#include "engine/vehicles/car/car_wheel.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

class CarStepTest : public TempFolderTest {
protected:
    static constexpr float kDt = 0.002f;

    // The fixture cars ("pitman.cfg", "pistons.cfg", "strut.cfg" with
    // "tyres.cfg") lie in the current folder.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CarWriteMassedFixtures();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        CarRegisterModel();
    }
    void TearDown() override
    {
        PhyShutdown();
        TempFolderTest::TearDown();
    }

    // Creates the car of data and tyres (the demo car by default).
    void Create(const std::string& data = kCarDemo + "demo2000.cfg",
                const std::string& tyres = kCarDemo + "tyres/tyresets.cfg")
    {
        int id = 0;
        ASSERT_EQ(CarCreate(&id, 1, data.c_str(), tyres.c_str(), nullptr, 0, 0), 0);
        car_ = PhyWorldFindCarLocal(id);
        ASSERT_NE(car_, nullptr);
    }

    void FlatGround()
    {
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
    }

    // A level pose at (x, y, z) turned by yaw degrees about the vertical.
    static Mat4 Level(float x, float y, float z, float yaw = 0.0f)
    {
        Mat4 m;
        Mat4Identity(&m);
        Mat4RotateY(&m, yaw);
        SetOrigin(&m, {x, y, z});
        return m;
    }

    std::vector<dBodyID> Bodies() const
    {
        std::vector<dBodyID> out = {car_->chassisBody};
        for (int a = 0; a < car_->geometry.axleCount; a++) {
            if (car_->axles[a].beam)
                out.push_back(car_->axles[a].beam);
            for (const CarAxleSide& sd : car_->axles[a].sides)
                for (dBodyID b : {sd.spindle, sd.lowerArm, sd.upperArm})
                    if (b)
                        out.push_back(b);
        }
        for (int w = 0; w < 2 * car_->geometry.axleCount; w++)
            out.push_back(car_->wheels[w].body);
        return out;
    }

    float TotalMass() const
    {
        double m = 0.0;
        for (dBodyID b : Bodies()) {
            dMass dm;
            dBodyGetMass(b, &dm);
            m += dm.mass;
        }
        return static_cast<float>(m);
    }

    // Puts the car at pose with its suspension at the set travels, no camber
    // or toe, its tyres at their optimum, still.
    void Pose(const Mat4& pose)
    {
        LocalCar* c = car_;
        CarPoseState st = {};
        std::memcpy(st.pose, pose.m, sizeof(st.pose));
        for (int a = 0; a < c->geometry.axleCount; a++) {
            CarAxleReset(c, a);
            for (int i = 0; i < 2; i++) {
                CarAxleSide& sd = c->axles[a].sides[i];
                sd.camberValue = sd.toeValue = 0.0f;
                st.travel[2 * a + i] = sd.travel;
            }
        }
        CarApplyPoseState(c, nullptr, &st);
        CarUpdateBodyMass(c, 0);
        CarPlaceJoints(c);
        for (dBodyID b : Bodies()) {
            dBodySetLinearVel(b, 0, 0, 0);
            dBodySetAngularVel(b, 0, 0, 0);
            dBodyEnable(b);
        }
        c->running = 1;
        for (int w = 0; w < 2 * c->geometry.axleCount; w++) {
            ASSERT_EQ(CarWheelReset(c, w), 0);
            CarWheel& wh = c->wheels[w];
            wh.coldPressure = wh.pressure = wh.tyre.optimalPressure;
            wh.referenceTemperature = wh.core = 20.0;
            VehTyreRecord* rec = CarWheelRecord(c, w);
            ASSERT_NE(rec, nullptr);
            for (double& t : rec->temperature)
                t = wh.tyre.compound.optTemperature;
        }
        CarWingReset(c, 0);
        CarWingReset(c, 1);
        c->groundPlaneValid = 0;
        Refresh();
    }

    // The chassis pose and each wheel's frame without spin, from the bodies.
    void Refresh()
    {
        LocalCar* c = car_;
        const Vec3 centre = Vec3Of(c->massCentre);
        PhyGetBodyMatrix(c->chassisBody, &c->chassisPose, &centre);
        for (int w = 0; w < 2 * c->geometry.axleCount; w++) {
            CarWheel& wh = c->wheels[w];
            PhyGetBodyMatrix(wh.body, &wh.frame, nullptr);
            const Vec3 x = Col(wh.frame, 0);
            const Vec3 z = KinCrossUnit(x, {0.0f, 1.0f, 0.0f});
            wh.upright = KinFrame(x, Cross(z, x), z, Origin(wh.frame));
        }
    }

    // Sets every body moving at v (world), the wheels rolling with it.
    void Launch(Vec3 v)
    {
        for (dBodyID b : Bodies())
            dBodySetLinearVel(b, v.x, v.y, v.z);
        const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        for (int w = 0; w < 2 * car_->geometry.axleCount; w++) {
            const CarWheel& wh = car_->wheels[w];
            const Vec3 x = Col(wh.frame, 0);
            const float omega = speed / wh.tyre.radius;
            dBodySetAngularVel(wh.body, x.x * omega, x.y * omega, x.z * omega);
        }
        Refresh();
    }

    // The car's own steps for one world step, in the pre-step's order.
    void Steps()
    {
        LocalCar* c = car_;
        for (int w = 0; w < 2 * c->geometry.axleCount; w++)
            CarWheelStep(c, w, kDt);
        CarGroundPlane(c);
        CarSteeringStep(c, kDt);
        for (int a = 0; a < c->geometry.axleCount; a++)
            CarAxleStep(c, a, kDt);
        c->aeroSums = CarAeroSums{};
        CarAeroStep(c);
        CarWingStep(c, 0, kDt);
        CarWingStep(c, 1, kDt);
    }

    void Step(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            Steps();
            dWorldStep(PhyWorldGet(1)->world, kDt);
            Refresh();
            CarAccumulateSteerTorque(car_);
        }
    }

    float LoadSum() const
    {
        float s = 0.0f;
        for (int w = 0; w < 2 * car_->geometry.axleCount; w++)
            s += car_->wheels[w].load;
        return s;
    }

    LocalCar* car_ = nullptr;
};
