// The car's data logger: its samples and the engine calls over its ring.
#include "engine/vehicles/car/car_logger.h"

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_post_step.h"
#include "engine/vehicles/veh_log_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The angle atan2(v[a], v[b]) of axis v of frame f expressed in frame in.
float AxisAngle(const Mat4& f, int axis, const Mat4& in, int a, int b)
{
    Vec3 v;
    const Vec3 w = Col(f, axis);
    // Both axes are directions, so the origins of the two frames play no part. Asked for axis 1
    // over components 0 and 1, an axis leaning to (0.1, 0.995, 0) in frame in gives atan2(0.1,
    // 0.995), about 0.1 rad.
    Mat4RotateVecInv(&v, &in, &w);
    const float c[3] = {v.x, v.y, v.z};
    return std::atan2(c[a], c[b]);
}

// The distance between the two anchors of a wheel's hinge or hinge-2.
float WheelJointGap(dJointID j)
{
    // A wheel without a joint logs a gap of 0, and so does a joint of a type other than the two
    // handled below.
    if (!j)
        return 0.0f;
    dVector3 a, b;
    if (dJointGetType(j) == dJointTypeHinge2) {
        dJointGetHinge2Anchor(j, a);
        dJointGetHinge2Anchor2(j, b);
    } else if (dJointGetType(j) == dJointTypeHinge) {
        dJointGetHingeAnchor(j, a);
        dJointGetHingeAnchor2(j, b);
    } else {
        return 0.0f;
    }
    // ODE gives the same anchor once as each of the two bodies carries it. A joint that holds
    // perfectly has both at one world point, so their distance is how far the solver has let it
    // drift. The difference is taken before narrowing to float, to keep small gaps far from the
    // world origin.
    const Vec3 d = {static_cast<float>(a[0] - b[0]), static_cast<float>(a[1] - b[1]), static_cast<float>(a[2] - b[2])};
    return std::sqrt(Dot(d, d));
}

void FillWheel(const CarWheel& w, CarLogWheel* out)
{
    VehLogPut(out->frame, w.frame);
    out->normalLoad = w.load;
    out->longSlip = w.slips.kappa;
    out->slipAngle = w.slipAngle;
    out->camber = w.camber;
    out->angularSpeed = w.spin;
    // The car's tyres run with no heading or turn slip.
    out->heading = out->turnSlip = 0.0f;
    out->aligningMoment = w.mz;
    VehProbesLog(out->probes, w.probes, CAR_PROBES);
    VehLogPut(out->contactPoint, w.contactPoint);
    VehLogPut(out->contactNormal, w.contactNormal);
    VehLogPut(out->centreContactPoint, w.centre);
}

// Mixes two sources: the beam frame and rod anchors are read from axleRead, which CarReadAxles
// must have filled, while the steering arm points come from the solved linkage block. Every
// linkage slot is written whatever the count, so a reader has to go by linkageCount.
void FillAxle(const LocalCar* car, int a, CarLogAxle* out)
{
    const CarAxleData& d = car->geometry.axles[a];
    const CarAxleRead& r = car->axleRead[a];
    const CarAxleLinkage& b = car->axles[a].linkage;
    out->suspKind = d.kind;
    VehLogPut(out->beamFrame, r.beam);
    out->linkageCount = d.linkageCount;
    // The rods join beam (first anchor) and chassis (second).
    for (int j = 0; j < CAR_MAX_LINKAGES; j++) {
        VehLogPut(out->linkages[j].chassisAnchor, r.linkAnchors[j][1]);
        VehLogPut(out->linkages[j].axleAnchor, r.linkAnchors[j][0]);
    }
    for (int i = 0; i < 2; i++) {
        VehLogPut(out->steerInner[i], b.steerInner[i]);
        VehLogPut(out->steerArm[i], b.steerArm[i]);
    }
    VehLogPut(out->dragArm, b.dragArm);
}

void FillSide(const LocalCar* car, int a, int i, CarLogSide* out)
{
    const CarAxleData& d = car->geometry.axles[a];
    const CarAxleSide& sd = car->axles[a].sides[i];
    const CarSideRead& r = car->axleRead[a].sides[i];
    const CarSideLinkage& s = car->axles[a].linkage.sides[i];
    // Wheels are numbered two to an axle, side 0 first: axle 1, side 1 is wheel 3.
    const CarWheel& wheel = car->wheels[2 * a + i];
    // The suspension kind picks the source of several fields. On beam and solid axles the
    // shockFrame field carries the kingpin frame instead, and the tie rod comes from the linkage
    // points.
    const bool arms = d.kind == CAR_SUSP_DOUBLE_WISHBONE || d.kind == CAR_SUSP_MACPHERSON;
    const bool strut = d.kind == CAR_SUSP_MACPHERSON;
    VehLogPut(out->shockFrame, arms ? r.shock : r.kingpin);
    VehLogPut(out->spindleFrame, r.spindle);
    VehLogPut(out->hubFrame, r.hub);
    out->steerAngle = s.steerAngle;
    // Height of the upright's origin along the chassis y axis, so it follows suspension travel and
    // not the car's height over the ground.
    out->wheelHeight = PointToFrame(car->chassisPose, Origin(wheel.upright)).y;
    VehLogPut(out->lowerArmFrame, r.lowerArm);
    VehLogPut(out->upperArmFrame, r.upperArm);
    // The joint slots run lower hinge, lower ball, upper hinge, upper ball. A strut takes its
    // upper axis from slot 3 instead of slot 2.
    VehLogPut(out->lowerHingeMid, r.joints[0].mid);
    VehLogPut(out->lowerHingeAxis, r.joints[0].axis);
    VehLogPut(out->lowerBallMid, r.joints[1].mid);
    VehLogPut(out->upperHingeMid, r.joints[2].mid);
    VehLogPut(out->upperHingeAxis, strut ? r.joints[3].axis : r.joints[2].axis);
    VehLogPut(out->upperBallMid, r.joints[3].mid);
    VehLogPut(out->springChassisAnchor, sd.anchorBody);
    VehLogPut(out->springSuspAnchor, sd.anchorSusp);
    // Both lists give the two body points first and the ball last, which fixes the order within
    // the logged arm arrays.
    const int upper[3] = {CAR_PT_UPPER_BODY0, CAR_PT_UPPER_BODY1, CAR_PT_UPPER_BALL};
    const int lower[3] = {CAR_PT_LOWER_BODY0, CAR_PT_LOWER_BODY1, CAR_PT_LOWER_BALL};
    for (int k = 0; k < 3; k++) {
        VehLogPut(out->upperArmPoints[k], s.points[upper[k]]);
        VehLogPut(out->lowerArmPoints[k], s.points[lower[k]]);
    }
    // The tie rod joins spindle (first anchor) and chassis (second) where it
    // is a joint; elsewhere its drawn points stand for it.
    VehLogPut(out->tieChassisAnchor, arms ? r.tieAnchors[1] : s.points[CAR_PT_TIE_INNER]);
    VehLogPut(out->tieSpindleAnchor, arms ? r.tieAnchors[0] : s.points[CAR_PT_TIE_OUTER]);
    for (int k = 0; k < 4; k++)
        out->gaps[k] = r.joints[k].gap;
    out->tieStretch = r.tieStretch;
    out->wheelJointGap = WheelJointGap(wheel.joint);
    // Toe is how far the wheel's z axis swings towards the hub's x, and camber how far its y axis
    // leans towards the same x. Both are measured against the hub frame, so the steering angle,
    // which turns the hub as well, does not show in them.
    out->toe = AxisAngle(wheel.upright, 2, r.hub, 0, 2);
    out->camber = AxisAngle(wheel.upright, 1, r.hub, 0, 1);
    // Other axles leave both leans at the zero CarLoggerFill wrote.
    if (d.kind == CAR_SUSP_BEAM && d.steerLink != CAR_LINK_NONE) {
        out->beamSpindleLean = AxisAngle(r.spindle, 1, car->axleRead[a].beam, 0, 1);
        out->wheelLean = AxisAngle(wheel.upright, 1, r.hub, 2, 1);
    }
}

} // namespace

void CarLoggerFill(const LocalCar* car, CarLogSample* out)
{
    // The zeroing is needed beyond tidiness: totalNormalLoad is summed with += in the wheel loop,
    // and the beam leans are written for steered beam axles only.
    std::memset(out, 0, sizeof(*out));
    const CarDrive& dr = car->drive;
    out->speed = car->speed;
    out->engineSpeed = dr.engine.n;
    // Divided by one turn in radians: a turbineSpeed of 628.3 is logged as about 100.
    out->turbineSpeed = dr.engine.turbo.turbineSpeed / (2.0f * MTH_PI_F);
    out->boostDensity = dr.engine.turbo.boostDensity;
    out->gear = dr.gearbox.engaged;
    const CarAeroSums& aero = car->aeroSums;
    // Nine floats hold three vectors end to end, at offsets 0, 3 and 6: force point, side force,
    // lift force.
    VehLogPut(out->bodyAero, aero.lastForcePoint);
    VehLogPut(out->bodyAero + 3, aero.bodySideForce);
    VehLogPut(out->bodyAero + 6, aero.bodyLiftForce);
    out->latchedSteer = dr.inputs.steer;
    out->throttle = dr.engine.effectiveThrottle;
    out->latchedBrake = dr.inputs.brake;
    out->clutchEngagement = dr.engine.clutchEngagement;
    out->steering = car->steering.value;
    const CarAxleLinkage& front = car->axles[0].linkage;
    out->frontSteerAngle = 0.5f * (front.sides[0].steerAngle + front.sides[1].steerAngle);
    out->bottomDistance[0] = car->bottomDistance[0];
    out->bottomDistance[1] = car->bottomDistance[1];
    const CarWheelOutputs& o = car->wheelOut;
    // The sample has room for two axles: a third is not logged.
    for (int w = 0; w < 4; w++) {
        VehLogPut(out->forcePoint[w], o.point[w]);
        VehLogPut(out->contactNormal[w], o.normal[w]);
        VehLogPut(out->normalForce[w], o.normalForce[w]);
        VehLogPut(out->longForce[w], o.longForce[w]);
        VehLogPut(out->latForce[w], o.latForce[w]);
        FillWheel(car->wheels[w], &out->wheels[w]);
        out->totalNormalLoad += car->wheels[w].load;
    }
    out->steeringKind = car->steering.kind;
    Mat4 column = Mul(car->chassisPose, FrameAt(Vec3Of(car->geometry.steerColumn)));
    // A steering value of 1 turns the column by half of columnRotation and -1 by as much the other
    // way, so columnRotation is the whole span between them. With 9.42 rad and a value of 0.5 the
    // angle is -2.36 rad.
    Mat4RotateZ(&column, -car->steering.columnRotation * 0.5f * car->steering.value);
    VehLogPut(out->columnFrame, column);
    for (int a = 0; a < 2; a++)
        FillAxle(car, a, &out->axles[a]);
    // k / 2 is the axle and k % 2 the side. The fourth side, axle 1 side 1, goes to lastSide
    // because its record lies apart from the other three in the sample.
    for (int k = 0; k < 4; k++)
        FillSide(car, k / 2, k % 2, k < 3 ? &out->sides[k].side : &out->lastSide);
    out->carrierSpeed = dr.main.carrierOmega;
    VehLogPut(out->pose, car->chassisPose);
    // The mass centre is stored in car coordinates and has to be carried to world before its
    // distance to the ground plane means anything.
    const Vec3 centre = PointFromFrame(car->chassisPose, Vec3Of(car->massCentre));
    VehLogPut(out->massCentre, centre);
    out->massCentreHeight = MthPlaneDistance(&centre, &car->groundPlane);
    out->wheelbase = VehLogWheelbase(car->wheels);
    VehLogPut(out->acceleration, car->acceleration);
}

int CarLoggerStep(LocalCar* car)
{
    return VehLoggerStep<LocalCar, CarLogSample, CarLoggerFill>(car);
}

int CarLoggerStart(int id)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (VehLoggerStart<LocalCar, CarLogSample>(car, CAR_LOG_CAPACITY) != 0)
        return 1;
    // The first sample reads the suspension as the last post-step left it,
    // which read it only while logging.
    CarReadAxles(car);
    return 0;
}

int CarLoggerGet(int id, CarLogSample* out, int n)
{
    return VehLoggerGet(PhyWorldFindCarLocal(id), out, n);
}

int CarLoggerCount(int id, int* out)
{
    return VehLoggerCount(PhyWorldFindCarLocal(id), out);
}

int CarLoggerSave(int id, const char* path)
{
    const LocalCar* car = PhyWorldFindCarLocal(id);
    // Tested here because the call below takes the address of the logger inside the car, which
    // needs an existing car.
    if (!car || !car->logger.on)
        return 1;
    return VehLogSave(&car->logger, sizeof(CarLogSample), path);
}
