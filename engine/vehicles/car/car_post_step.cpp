/*
 * Reads the car's state back from the physics world after a step and prepares what the next step
 * and the recorders use. CarPostStep takes the chassis pose first, because velocities in the car's
 * frame, detachable parts and arm read-back all build on it, then the wheels, and ends with the
 * acceleration and motion histories. CarReadAxles can also be called alone; it sends each axle to
 * the reader for its suspension kind and fills axleRead using the local points stored when the
 * joints were placed. CarModelFault is a separate check on the engine and driveline numbers.
 */
#include "engine/vehicles/car/car_post_step.h"

#include "engine/core/debug_assert.h"
#include "engine/core/vec_ops.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_guard.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/car/car_aero.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_linkage.h"
#include "engine/vehicles/car/car_steering.h"
#include "engine/vehicles/car/car_wheel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

Vec3 V(const dReal* p)
{
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

Vec3 Mid(const Vec3& a, const Vec3& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

// Without an offset this is the frame at the body's mass centre; with the centre stored at
// placement it is the frame the body was placed by.
Mat4 Body(dBodyID b, const Vec3* offset = nullptr)
{
    Mat4 m;
    PhyGetBodyMatrix(b, &m, offset);
    return m;
}

// The turns are made in the order z, x, y and do not commute, so callers that pass two angles
// depend on it. An angle of 0 leaves the matrix exactly as it was.
Mat4 Turned(Mat4 m, float rx, float ry, float rz)
{
    if (rz != 0.0f)
        Mat4RotateZ(&m, rz);
    if (rx != 0.0f)
        Mat4RotateX(&m, rx);
    if (ry != 0.0f)
        Mat4RotateY(&m, ry);
    return m;
}

// A joint's two anchors are one point seen from each body, and they drift apart when the solver
// cannot hold them. The midpoint is the best single position, and the gap is kept as a measure of
// the error.
CarJointRead Hinge(dJointID j)
{
    dVector3 a, b, x;
    dJointGetHingeAnchor(j, a);
    dJointGetHingeAnchor2(j, b);
    dJointGetHingeAxis(j, x);
    return {Mid(V(a), V(b)), V(x), PhyJointAnchorGap(j)};
}

CarJointRead Ball(dJointID j)
{
    dVector3 a, b;
    dJointGetBallAnchor(j, a);
    dJointGetBallAnchor2(j, b);
    return {Mid(V(a), V(b)), {0.0f, 0.0f, 0.0f}, PhyJointAnchorGap(j)};
}

// A frame at the midpoint of a unit's two ends, y along it, x as near the
// car's x as the unit lets it.
Mat4 ShockFrame(const Vec3& top, const Vec3& end, const Mat4& chassis)
{
    const Vec3 y = KinUnit(top - end, Col(chassis, 1));
    // z is square to the unit and to the car's x, so the x completed from both is the car's x with
    // its part along the unit removed.
    const Vec3 z = KinCrossUnit(y, Col(chassis, 0));
    return KinFrame(Cross(y, z), y, z, Mid(top, end));
}

// Fills the side's read record from bodies and joints alone where it can; the wishbone's upper
// mount, the rack position and the camber come from the car's own data. Every body and joint of
// the side must exist, as only the spindle is tested by the caller.
void ReadArms(LocalCar* car, int a, int i)
{
    const CarAxleData& d = car->geometry.axles[a];
    const CarSuspSide& g = d.sides[i];
    CarAxleSide& sd = car->axles[a].sides[i];
    CarSideRead& r = car->axleRead[a].sides[i];
    const bool strut = d.kind == CAR_SUSP_MACPHERSON;
    const Mat4& chassis = car->chassisPose;
    r.spindle = Body(sd.spindle);
    r.lowerArm = Body(sd.lowerArm, &sd.lowerCentre);
    r.lowerArmBody = Body(sd.lowerArm);
    r.upperArm = Body(sd.upperArm, &sd.upperCentre);
    r.upperArmBody = Body(sd.upperArm);
    r.joints[0] = Hinge(sd.lowerHinge);
    r.joints[1] = Ball(sd.lowerBall);
    r.joints[2] = strut ? Ball(sd.upperJoint) : Hinge(sd.upperJoint);
    if (strut) {
        dVector3 x;
        dJointGetSliderAxis(sd.upperLink, x);
        // A slider has no anchor to read, so the strut body's origin stands in for it and the gap
        // is 0.
        r.joints[3] = {Origin(r.upperArmBody), V(x), 0.0f};
    } else {
        r.joints[3] = Ball(sd.upperLink);
    }
    dVector3 t1, t2;
    dJointGetDBallAnchor1(sd.tieRod, t1);
    dJointGetDBallAnchor2(sd.tieRod, t2);
    r.tieAnchors[0] = V(t1);
    r.tieAnchors[1] = V(t2);
    r.tieStretch = PhyDBallStretch(sd.tieRod);
    const float mirror = i == 0 ? 1.0f : -1.0f;
    r.hub = Mul(r.spindle, FrameAt(sd.hubLocal));
    if (!strut && !sd.camberChoice)
        r.hub = Turned(r.hub, 0.0f, 0.0f, mirror * sd.camberValue);
    const Vec3 top = strut ? r.joints[2].mid : PointFromFrame(chassis, Vec3Of(g.shockBodyLink));
    // springLocal was stored for the spindle on a strut and for the lower arm's centroid frame on
    // a wishbone, hence lowerArmBody here and not lowerArm.
    const Vec3 end = PointFromFrame(strut ? r.spindle : r.lowerArmBody, sd.springLocal);
    r.shock = ShockFrame(top, end, chassis);
    const Vec3 tb = Vec3Of(g.tieBodyLink);
    const Vec3 inner = PointFromFrame(chassis, {tb.x + car->axles[a].linkage.rackPosition, tb.y, tb.z});
    const Vec3 outer = PointFromFrame(r.spindle, sd.tieLocal);
    r.tieRod = KinAim(inner, outer);
}

// A beam or solid side from its side frame S: the kingpin, and the spindle
// and hub turned about it by the wheel joint's steering angle.
void ReadRigidSide(LocalCar* car, int a, int i, const Mat4& S)
{
    const CarAxleData& d = car->geometry.axles[a];
    const CarAxleSide& sd = car->axles[a].sides[i];
    CarSideRead& r = car->axleRead[a].sides[i];
    const float m = i == 0 ? 1.0f : -1.0f;
    const dJointID joint = car->wheels[2 * a + i].joint;
    // The joint's type is tested before its steering angle is read, because only a hinge-2 joint
    // has one. Without steering, toe and camber are simply turned into the hub, mirrored on the
    // right.
    if (d.steerLink == CAR_LINK_NONE || !joint || dJointGetType(joint) != dJointTypeHinge2) {
        r.kingpin = r.spindle = r.side = S;
        r.hub = Turned(S, 0.0f, m * sd.toeValue, m * sd.camberValue);
        return;
    }
    Mat4 local = Turned(FrameAt({m * sd.spindleLength, 0.0f, sd.casterOffset}), -sd.casterValue, 0.0f,
                        -m * sd.kingpinInclination);
    r.kingpin = Mul(S, local);
    // The joint's angle has the opposite sign and is in radians: 0.1 becomes about -5.73 degrees.
    // On a beam with a toe of 0.2 the left side then gets -5.53 and the right -5.93.
    float angle = -static_cast<float>(dJointGetHinge2Angle1(joint) * MTH_RAD_TO_DEG);
    if (d.kind == CAR_SUSP_BEAM)
        angle += m * sd.toeValue;
    Mat4 turn = r.kingpin;
    Mat4RotateY(&turn, angle);
    const Mat4 rel = Mul(InverseRigid(r.kingpin), S); // the side frame in kingpin coordinates
    // Turning about the kingpin means going into its coordinates, turning and coming back out;
    // with an angle of 0 this gives S again.
    const Mat4 turned = Mul(turn, rel);
    r.spindle = Mul(turned, FrameAt({m * sd.spindleLength, 0.0f, 0.0f}));
    r.hub = Turned(turned, 0.0f, 0.0f, m * sd.camberValue);
    r.side = Turned(rel, 0.0f, 0.0f, m * sd.camberValue);
}

void ReadAxle(LocalCar* car, int a)
{
    const CarAxleData& d = car->geometry.axles[a];
    CarAxle& axle = car->axles[a];
    CarAxleRead& r = car->axleRead[a];
    switch (d.kind) {
    case CAR_SUSP_DOUBLE_WISHBONE:
    case CAR_SUSP_MACPHERSON:
        for (int i = 0; i < 2; i++)
            if (axle.sides[i].spindle)
                ReadArms(car, a, i);
        break;
    case CAR_SUSP_BEAM: {
        if (!axle.beam)
            break;
        r.beam = Body(axle.beam);
        const int links = std::clamp(static_cast<int>(d.linkageCount), 0, static_cast<int>(CAR_MAX_LINKAGES));
        for (int j = 0; j < links; j++) {
            if (!axle.linkJoints[j])
                continue;
            dVector3 p1, p2;
            dJointGetDBallAnchor1(axle.linkJoints[j], p1);
            dJointGetDBallAnchor2(axle.linkJoints[j], p2);
            r.linkAnchors[j][0] = V(p1);
            r.linkAnchors[j][1] = V(p2);
            r.linkStretch[j] = PhyDBallStretch(axle.linkJoints[j]);
        }
        const Mat4 design = CarBeamDesignFrame(&d);
        // The hub's place on the beam is fixed by the design frame, so it is found there once and
        // carried by the beam's present pose.
        for (int i = 0; i < 2; i++)
            ReadRigidSide(car, a, i, Mul(r.beam, FrameAt(PointToFrame(design, Vec3Of(d.hubLink[i])))));
        break;
    }
    case CAR_SUSP_SOLID:
        for (int i = 0; i < 2; i++)
            ReadRigidSide(car, a, i, Mul(car->chassisPose, FrameAt(Vec3Of(d.hubLink[i]))));
        break;
    default:
        break;
    }
}

// The wheel's pose, spin about its own axle and its frame without spin or
// camber, which the next pre-step's contact and tyre steps read.
void ReadWheel(CarWheel& wh, float dt)
{
    PhyGetBodyMatrix(wh.body, &wh.frame, nullptr);
    const dReal* w = dBodyGetAngularVel(wh.body);
    const Vec3 x = Col(wh.frame, 0);
    wh.spin = Dot(x, {static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2])});
    // The angle is summed from the spin, since the frame shows it only within one turn: 50 rad/s
    // over 0.002 s adds 0.1 rad. The total is not wrapped.
    wh.rotation += wh.spin * dt;
    const Vec3 z = KinCrossUnit(x, {0.0f, 1.0f, 0.0f});
    wh.upright = KinFrame(x, Cross(z, x), z, Origin(wh.frame));
}

} // namespace

// Call it once after each world step with that step's length; a car that is not running answers 1
// and nothing is changed.
int CarPostStep(LocalCar* car, float dt)
{
    if (!car->running)
        return 1;
    MRV_ASSERT(car->chassisBody != nullptr); // a running car has its chassis in the world
    const Vec3 centre = Vec3Of(car->massCentre);
    PhyGetBodyMatrix(car->chassisBody, &car->chassisPose, &centre);
    car->velocity = CarChassisVelocity(car);
    car->speed = std::sqrt(Dot(car->velocity, car->velocity));
    car->angularVelocity = CarChassisAngularVelocity(car);
    car->localAngularVelocity = ToFrame(car->chassisPose, car->angularVelocity);
    PhyPartsStep(&car->parts, &car->chassisPose);
    PhyPartsCheckBreak(&car->parts, &car->chassisPose, &car->chassisBody);
    CarAccumulateSteerTorque(car);
    // Only the data logger reads the arms, joints and hubs back: reading
    // them costs a tenth of the car's own step.
    if (car->logger.on)
        CarReadAxles(car);
    for (int w = 0; w < 2 * car->geometry.axleCount; w++)
        if (car->wheels[w].body)
            ReadWheel(car->wheels[w], dt);
    // Keep the body's origin exactly at the mass centre of the pose read, so
    // rounding does not walk the two apart.
    const Vec3 c = PointFromFrame(car->chassisPose, centre);
    dBodySetPosition(car->chassisBody, c.x, c.y, c.z);
    PhyCollSetShiftOffsets(&car->chassisColl, &centre);
    PhyPartsUpdatePose(&car->parts, &centre);
    CarWakeUpdate(car);
    CarAccelStep(car, dt);
    // Runs after CarAccelStep, so that the block takes this step's acceleration and not the last
    // one's.
    CarAccelHistoryStep(car);
    const Vec3 forward = Col(car->chassisPose, 2);
    for (MotionHistory& m : car->motion)
        VehMotionSample(&m, &forward, &car->acceleration);
    return 0;
}

void CarReadAxles(LocalCar* car)
{
    for (int a = 0; a < std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES)); a++)
        ReadAxle(car, a);
}

// Averages in two stages: steps fill block, and each full block gives one mean to the ring. fill
// is always below CAR_ACCEL_SAMPLES on entry, which keeps the write in range.
int CarAccelHistoryStep(LocalCar* car)
{
    CarAccelHistory& h = car->accelHistory;
    h.block[h.fill++] = car->acceleration;
    if (h.fill < CAR_ACCEL_SAMPLES)
        return 0;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (const Vec3& a : h.block)
        sum = sum + a;
    // The factor is 1/50, so this is a mean only while CAR_ACCEL_SAMPLES is 50; the two have to
    // change together.
    const Vec3 mean = sum * 0.02f;
    if (h.count < CAR_ACCEL_SAMPLES) {
        h.ring[h.count++] = mean;
    } else {
        // Once the ring is full head marks the oldest mean, which is replaced before head moves
        // on; until then head stays where it is and count is the write position.
        h.ring[h.head] = mean;
        h.head = (h.head + 1) % CAR_ACCEL_SAMPLES;
    }
    h.fill = 0;
    return 0;
}

int CarModelFault(const LocalCar* car)
{
    if (!car->running)
        return PHY_FAULT_NONE;
    const CarDrive& d = car->drive;
    const double values[] = {d.engine.n,
                             d.engine.temperature,
                             d.engine.waterTemperature,
                             d.engine.clutchTorque,
                             d.firstAxis.angularVelocity,
                             d.drivetrain.angularVelocity,
                             d.engine.turbo.turbineSpeed,
                             d.main.carrierOmega,
                             d.front.carrierOmega,
                             d.rear.carrierOmega};
    // Entries pair with values by position. The assertion below catches a missing entry but not a
    // swapped one, so a new value needs its fault at the same index.
    static const int kFaults[] = {PHY_FAULT_ENGINE_SPEED, PHY_FAULT_ENGINE_HEAT, PHY_FAULT_COOLANT_HEAT,
                                  PHY_FAULT_CLUTCH,       PHY_FAULT_DRIVELINE,   PHY_FAULT_DRIVELINE,
                                  PHY_FAULT_DRIVELINE,    PHY_FAULT_DRIVELINE,   PHY_FAULT_DRIVELINE,
                                  PHY_FAULT_DRIVELINE};
    static_assert(std::size(values) == std::size(kFaults));
    return PhyGuardModelFault(values, kFaults, static_cast<int>(std::size(values)));
}
