#include "engine/vehicles/car/car_post_step.h"

#include "engine/core/vec_ops.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/car/car_aero.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_steering.h"
#include "engine/vehicles/car/car_wheel.h"

#include <cmath>

namespace {

// The wheel's pose, spin about its own axle and its frame without spin or
// camber, which the next pre-step's contact and tyre steps read.
void ReadWheel(CarWheel& wh, float dt)
{
    PhyGetBodyMatrix(wh.body, &wh.frame, nullptr);
    const dReal* w = dBodyGetAngularVel(wh.body);
    const Vec3 x = KinAxis(wh.frame, 0);
    wh.spin = KinDot(x, {static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2])});
    wh.rotation += wh.spin * dt;
    const Vec3 z = KinCrossUnit(x, {0.0f, 1.0f, 0.0f});
    wh.upright = KinFrame(x, KinCross(z, x), z, KinOrigin(wh.frame));
}

} // namespace

int CarPostStep(LocalCar* car, float dt)
{
    if (!car->running)
        return 1;
    const Vec3 centre = KinV(car->massCentre);
    PhyGetBodyMatrix(car->chassisBody, &car->chassisPose, &centre);
    car->velocity = CarChassisVelocity(car);
    car->speed = std::sqrt(KinDot(car->velocity, car->velocity));
    car->angularVelocity = CarChassisAngularVelocity(car);
    car->localAngularVelocity = ToFrame(car->chassisPose, car->angularVelocity);
    PhyPartsStep(&car->parts, &car->chassisPose);
    PhyPartsCheckBreak(&car->parts, &car->chassisPose, &car->chassisBody);
    CarAccumulateSteerTorque(car);
    for (int w = 0; w < 2 * car->geometry.axleCount; w++)
        if (car->wheels[w].body)
            ReadWheel(car->wheels[w], dt);
    // Keep the body's origin exactly at the mass centre of the pose read, so
    // rounding does not walk the two apart.
    const Vec3 c = KinApply(car->chassisPose, centre);
    dBodySetPosition(car->chassisBody, c.x, c.y, c.z);
    PhyCollSetShiftOffsets(&car->chassisColl, &centre);
    PhyPartsUpdatePose(&car->parts, &centre);
    CarWakeUpdate(car);
    CarAccelStep(car, dt);
    CarAccelHistoryStep(car);
    const Vec3 forward = KinAxis(car->chassisPose, 2);
    for (MotionHistory& m : car->motion)
        VehMotionSample(&m, &forward, &car->acceleration);
    return 0;
}

int CarAccelHistoryStep(LocalCar* car)
{
    CarAccelHistory& h = car->accelHistory;
    h.block[h.fill++] = car->acceleration;
    if (h.fill < CAR_ACCEL_SAMPLES)
        return 0;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (const Vec3& a : h.block)
        sum = sum + a;
    const Vec3 mean = sum * 0.02f;
    if (h.count < CAR_ACCEL_SAMPLES) {
        h.ring[h.count++] = mean;
    } else {
        h.ring[h.head] = mean;
        h.head = (h.head + 1) % CAR_ACCEL_SAMPLES;
    }
    h.fill = 0;
    return 0;
}
