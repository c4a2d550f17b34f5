// The demo kart created in world 1 and posed by the test: body masses at
// their mass points, hinges along the frame, tyres at their optimum, then
// stepped with the wheel, flex, air and driver steps in the pre-step's order
// and the world stepped between. What the post-step will keep (body poses,
// hinge angles, corner and wheel frames) the fixture refreshes itself.
#pragma once

#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_aero.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_driver.h"
#include "engine/vehicles/kart/kart_flex.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

inline Vec3 KartAt(const Mat4& m, Vec3 p)
{
    Vec3 out;
    Mat4TransformPoint(&out, &m, &p);
    return out;
}

class KartStepTest : public ::testing::Test {
protected:
    static constexpr float kDt = 0.002f;

    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        KartRegisterModel();
        const std::string f = kDemoKart;
        auto at = [&](const char* n) { return f + n; };
        int id = 0;
        ASSERT_EQ(KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                             at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                             at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(),
                             "demo125", 1, 0),
                  0);
        kart_ = PhyWorldFindKartLocal(id);
        ASSERT_NE(kart_, nullptr);
        // The fixture runs the steps itself: the world only collides and
        // solves (until the next KartCreate registers the kart's own steps).
        PhyVehicleModel solverOnly = {};
        solverOnly.preStep = [](void*, float) { return 0; };
        solverOnly.postStep = [](void*, float) { return 0; };
        PhyVehicleRegister(VEH_KART_LOCAL, &solverOnly);
    }
    void TearDown() override { PhyShutdown(); }

    void FlatGround()
    {
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
    }

    Vec3 MassPoint(int body) const
    {
        const KartGeometry& g = kart_->geometry;
        return body == 0 ? g.frontMass : (body == 1 ? g.centralMass : g.rearMass);
    }

    // Puts the kart at pose (its frame: x right, y up, z forward) with the
    // tyres at the rest height h above the pose's origin plane, still.
    void Pose(const Mat4& pose)
    {
        LocalKart* k = kart_;
        const KartChassis& c = k->chassis;
        const float front = c.frontMass + k->wheels[0].tyre.mass + k->wheels[1].tyre.mass;
        const float rear = c.rearMass + k->wheels[2].tyre.mass + k->wheels[3].tyre.mass;
        const float central = k->mass - k->driver.mass - front - rear;
        const float masses[3] = {front, central, rear};
        const float chassis[3] = {c.frontMass, c.centralMass, c.rearMass};
        const Vec3 inertia[3] = {c.frontInertia, c.centralInertia, c.rearInertia};
        for (int b = 0; b < 3; b++) {
            dMass m;
            dMassSetZero(&m);
            const float s = masses[b] / chassis[b];
            dMassSetParameters(&m, masses[b], 0, 0, 0, inertia[b].x * s, inertia[b].y * s, inertia[b].z * s, 0, 0, 0);
            dBodySetMass(k->bodies[b], &m);
            const Vec3 mp = MassPoint(b);
            PhySetBodyPose(k->bodies[b], &pose, &mp);
            dBodyEnable(k->bodies[b]);
            k->bodyMass[b] = masses[b];
        }
        const Vec3 seat = {k->geometry.driverMass.x,
                           k->geometry.driverMass.y + VehRangeValue(&c.seatVertical, c.seatVerticalCurrent),
                           k->geometry.driverMass.z + VehRangeValue(&c.seatHorizontal, c.seatHorizontalCurrent)};
        PhySetBodyPose(k->driverBody, &pose, &seat);
        dBodyEnable(k->driverBody);
        const Vec3 joints[2] = {k->geometry.frontJoint, k->geometry.rearJoint};
        for (int h = 0; h < 2; h++) {
            const Vec3 a = KartAt(pose, joints[h]);
            dJointSetHingeAnchor(k->hinges[h], a.x, a.y, a.z);
            dJointSetHingeAxis(k->hinges[h], pose.m[2], pose.m[6], pose.m[10]);
            k->hingeAngle[h] = k->hingeRate[h] = 0.0f;
        }
        dGeomEnable(reinterpret_cast<dGeomID>(k->space));
        k->running = 1;
        for (int w = 0; w < KART_WHEELS; w++) {
            KartWheelReset(k, w);
            KartCornerReset(k, w);
            KartWheel& wh = k->wheels[w];
            wh.coldPressure = wh.pressure = wh.tyre.optimalPressure;
            wh.referenceTemperature = wh.core = 20.0;
            VehTyreRecord* rec = KartWheelRecord(k, w);
            ASSERT_NE(rec, nullptr);
            for (double& t : rec->temperature)
                t = wh.tyre.compound.optTemperature;
        }
        KartWingReset(k);
        k->previousSeat = Vec3{0.0f, 0.0f, 0.0f};
        k->previousOrientation = Vec3{0.0f, 0.0f, 0.0f};
        Refresh();
    }

    // A level pose at (x, y, z) turned by yaw degrees about the vertical.
    static Mat4 Level(float x, float y, float z, float yaw = 0.0f)
    {
        Mat4 m;
        Mat4Identity(&m);
        Mat4RotateY(&m, yaw);
        m.m[3] = x, m.m[7] = y, m.m[11] = z;
        return m;
    }

    void Refresh()
    {
        LocalKart* k = kart_;
        for (int b = 0; b < 3; b++) {
            const Vec3 mp = MassPoint(b);
            PhyGetBodyMatrix(k->bodies[b], &k->bodyPoses[b], &mp);
        }
        PhyGetBodyMatrix(k->driverBody, &k->driverPose, nullptr);
        for (int h = 0; h < 2; h++) {
            const float a = static_cast<float>(dJointGetHingeAngle(k->hinges[h]) * 57.29578);
            k->hingeRate[h] = (a - k->hingeAngle[h]) / kDt;
            k->hingeAngle[h] = a;
        }
        const dReal* v = dBodyGetLinearVel(k->bodies[1]);
        k->speed = static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
        KartSteeringGeometry(k);
        for (int w = 0; w < KART_WHEELS; w++)
            KartWheelFrame(k, w);
    }

    // Sets every chassis body and the driver moving at v (world).
    void Launch(Vec3 v)
    {
        for (dBodyID b : {kart_->bodies[0], kart_->bodies[1], kart_->bodies[2], kart_->driverBody})
            dBodySetLinearVel(b, v.x, v.y, v.z);
        Refresh();
    }

    // The kart's own steps for one world step, in the pre-step's order.
    void Steps()
    {
        LocalKart* k = kart_;
        for (int w = 0; w < KART_WHEELS; w++)
            KartWheelStep(k, w, kDt);
        KartChassisFlexStep(k);
        KartGroundPlane(k);
        KartBodyAeroStep(k);
        KartWingStep(k, kDt);
        KartDragBoxStep(k);
        KartDriverStep(k, kDt);
    }

    void Step(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            Steps();
            PhyWorldStepOnce(1, kDt);
            KartCornerFlexIntegrate(kart_, kDt);
            Refresh();
        }
    }

    float LoadSum() const
    {
        float s = 0.0f;
        for (const KartWheel& w : kart_->wheels)
            s += w.load;
        return s;
    }

    LocalKart* kart_ = nullptr;
};
