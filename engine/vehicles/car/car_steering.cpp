// Steering step and steering-column torque of a car.
#include "engine/vehicles/car/car_steering.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/vec_ops.h"
#include "engine/vehicles/car/car_linkage.h"

#include <cmath>

namespace {

// Turns the driver's steering input into wheel angles and the tyre forces back into column torque,
// with car->steering as the state both directions share. The step clamps the input and stores
// value, rate and wheel angle, then moves each steered axle: beam and solid axles are solved and
// pinned through their hinge-2 stops, wishbone and strut axles have their tie-rod anchors shifted.
// The torque pass takes each grounded wheel's moment about its kingpin, follows it along the rods
// to the column and adds it, with the rate left by the step, to the reader slots. Both axle loops
// use a count cut to 0..CAR_MAX_AXLES.
int AxleCount(const LocalCar* car)
{
    return car->geometry.axleCount < 0
               ? 0
               : (car->geometry.axleCount > CAR_MAX_AXLES ? CAR_MAX_AXLES : car->geometry.axleCount);
}

// Holds a steered wheel's hinge-2 joint at angle (degrees).
void PinWheel(CarWheel* wh, float angle)
{
    // A non-finite angle must not reach the joint's stops, so the joint keeps its former ones;
    // other joint types do not take these hinge-2 parameters.
    if (!wh->joint || dJointGetType(wh->joint) != dJointTypeHinge2 || !std::isfinite(angle))
        return;
    // The joint angle runs against steerAngle: 10 degrees becomes about -0.1745 rad.
    const dReal a = -angle * MTH_DEG_TO_RAD;
    // Equal low and high stops leave the axis no free range, so ODE holds it there in both
    // directions.
    dJointSetHinge2Param(wh->joint, dParamLoStop, a);
    dJointSetHinge2Param(wh->joint, dParamHiStop, a);
}

void PinAxle(LocalCar* car, int a)
{
    // Wheels lie two to an axle, so side i of axle 1 is wheel 2 or 3.
    for (int i = 0; i < 2; i++)
        PinWheel(&car->wheels[2 * a + i], car->axles[a].linkage.sides[i].steerAngle);
}

// Moves the tie rods' inner ends with the rack.
void PullTieRods(LocalCar* car, int a, float rack)
{
    for (int i = 0; i < 2; i++) {
        CarAxleSide& sd = car->axles[a].sides[i];
        if (!sd.tieRod)
            continue;
        const float* b = car->geometry.axles[a].sides[i].tieBodyLink;
        // The inner end is given in chassis coordinates, so the rack shift goes onto x before the
        // transform to world.
        const Vec3 p = PointFromFrame(car->chassisPose, Vec3{b[0] + rack, b[1], b[2]});
        PhyJointSetVector(dJointSetDBallAnchor2, sd.tieRod, p.x, p.y, p.z);
        // ODE takes the current anchor separation as the new distance when an anchor is set, so
        // the rod length must be restored afterwards; otherwise the rod would stretch instead of
        // pushing the wheel.
        dJointSetDBallDistance(sd.tieRod, sd.tieLength);
    }
}

// ---- column torque ----

// The steering moment the tyre of wheel puts about its kingpin (the y axis
// of K).
float KingpinMoment(const CarWheel* wh, const Mat4& K)
{
    const Mat4& C = wh->contactFrame;
    const Vec3 F = ToFrame(K, FromFrame(C, Vec3{wh->slips.fy, wh->load, wh->slips.fx}));
    const Vec3 l = PointToFrame(K, wh->loadPoint);
    const Vec3 u = ToFrame(K, FromFrame(C, Vec3{0.0f, wh->mz, -wh->mx}));
    // The force acts through its lever arm while the free moment u needs none. An arm of 0.1 on
    // K's x with 1000 on z gives -100 about y.
    return Cross(l, F).y + u.y;
}

// The force (world) that moment about K's y axis puts on the arm point p.
Vec3 ForceAtArm(const Mat4& K, float moment, Vec3 p)
{
    const Vec3 w = PointToFrame(K, p);
    const float len = Length(w);
    // Written as a negated test so that a NaN length also ends in zero force.
    if (!(len > 1e-6f))
        return Vec3{0.0f, 0.0f, 0.0f};
    // For an arm of 0.2 along K's x, a moment of 100 gives a force of 500 along -z.
    return FromFrame(K, Cross(Vec3{0.0f, moment, 0.0f}, w * (1.0f / len)) * (1.0f / len));
}

// The signed force along the rod from `from` toward `to`.
float Axial(Vec3 force, Vec3 from, Vec3 to)
{
    Vec3 a;
    if (!TryUnit(&a, to - from))
        return 0.0f;
    return Dot(force, a);
}

bool InContact(const CarWheel* wh)
{
    // Both flags must be set; with just one of them the wheel adds nothing to the column torque.
    return wh->contact && wh->previousContact;
}

float RackAxleTorque(const LocalCar* car, int a, float perColumn)
{
    const CarAxleLinkage& b = car->axles[a].linkage;
    const int kind = car->geometry.axles[a].kind;
    const float sign = car->steering.rackDirection ? 1.0f : -1.0f;
    float tau = 0.0f;
    for (int i = 0; i < 2; i++) {
        const CarWheel* wh = &car->wheels[2 * a + i];
        if (!InContact(wh))
            continue;
        const CarSideLinkage& s = b.sides[i];
        Vec3 outer = s.tieOuter, axis = Col(s.tieRod, 2);
        // A solid axle uses its steering arm and inner link points in place of the tie-rod frame.
        if (kind == CAR_SUSP_SOLID) {
            outer = b.steerArm[i];
            if (!TryUnit(&axis, b.steerInner[i] - b.steerArm[i]))
                continue;
        }
        const Vec3 f = ForceAtArm(s.kingpin, KingpinMoment(wh, s.kingpin), outer);
        // Projecting onto the axis and multiplying back gives the same vector whichever way the
        // axis points, so just the chassis x part and the rack direction set the sign.
        const Vec3 chassis = ToFrame(car->chassisPose, axis * Dot(f, axis));
        // Rack travel per radian of column is rackLength / column: with 0.15 m over 900 degrees
        // (15.71 rad), 1000 N on the rack gives about 9.5 N m.
        tau += sign * chassis.x * car->steering.rackLength * perColumn;
    }
    return tau;
}

float SteerLinkAxleTorque(const LocalCar* car, int a, float perColumn)
{
    const CarAxleLinkage& b = car->axles[a].linkage;
    const CarSteeringData& st = car->steering;
    // A piston choice outside the table gives ratio 0, and so no torque from this axle.
    const float ratio =
        st.pistonCurrent >= 0 && st.pistonCurrent < CAR_MAX_STEER_CHOICES ? st.pistons[st.pistonCurrent].ratio : 0.0f;
    float tau = 0.0f;
    for (int i = 0; i < 2; i++) {
        const CarWheel* wh = &car->wheels[2 * a + i];
        if (!InContact(wh))
            continue;
        const Mat4& K = b.sides[i].kingpin;
        const Vec3 f = ForceAtArm(K, KingpinMoment(wh, K), b.steerArm[i]);
        const float axial = Axial(f, b.steerArm[i], b.steerInner[i]) * ratio * perColumn;
        // Side 1 counts with the opposite sign, so equal pushes on both rods cancel.
        tau += i == 0 ? axial : -axial;
    }
    return tau;
}

// Side 1 pushes through the tie rod on side 0, which the drag link takes to
// the pitman arm.
float DragLinkAxleTorque(const LocalCar* car, int a)
{
    const CarAxleLinkage& b = car->axles[a].linkage;
    const CarWheel* w0 = &car->wheels[2 * a];
    const CarWheel* w1 = &car->wheels[2 * a + 1];
    const Mat4& K0 = b.sides[0].kingpin;
    const Mat4& K1 = b.sides[1].kingpin;
    Vec3 tie{0.0f, 0.0f, 0.0f};
    if (InContact(w1)) {
        const Vec3 f = ForceAtArm(K1, KingpinMoment(w1, K1), b.steerArm[1]);
        Vec3 axis;
        if (TryUnit(&axis, b.steerArm[0] - b.steerArm[1]))
            tie = axis * Dot(f, axis);
    }
    // Side 1's push is turned into a moment about side 0's kingpin even when wheel 0 is off the
    // ground, since the tie rod still carries it.
    float moment = Cross(PointToFrame(K0, b.steerArm[0]), ToFrame(K0, tie)).y;
    if (InContact(w0))
        moment += KingpinMoment(w0, K0);
    const Vec3 f = ForceAtArm(K0, moment, b.dragArm);
    const Vec3 ball = b.steerInner[0];
    Vec3 axis;
    if (!TryUnit(&axis, ball - b.dragArm))
        return 0.0f;
    const Mat4& P = car->steering.pitmanFrame;
    const Vec3 drag = ToFrame(P, axis * Dot(f, axis));
    // The torque is taken about the pitman frame's z axis and scaled by columnRatio, so perColumn
    // plays no part here.
    return Cross(drag, PointToFrame(P, ball)).z * car->steering.columnRatio;
}

} // namespace

float CarRackPosition(const LocalCar* car, float s)
{
    // A rack length of 0.15 at s = 1 gives -0.075, or +0.075 with the direction flag set.
    const float x = -(car->steering.rackLength * 0.5f * s);
    return car->steering.rackDirection ? -x : x;
}

int CarSteeringStep(LocalCar* car, float dt)
{
    CarSteeringData& st = car->steering;
    const float s = Clampf(car->drive.inputs.steer, -1.0f, 1.0f);
    st.value = s;
    // previousValue must still hold the last step's input here; a zero dt gives rate 0 rather than
    // a division by zero.
    st.rate = dt > 0.0f ? (s - st.previousValue) / dt : 0.0f;
    st.previousValue = s;
    // columnRotation spans lock to lock in degrees, so 900 at full input gives 450 degrees, about
    // 7.85 rad.
    st.wheelAngle = static_cast<float>(st.columnRotation * 0.5 * s * MTH_DEG_TO_RAD);

    const float r = static_cast<float>(car->drive.inputs.rearSteerTarget);
    const float move = st.rearSpeed * dt;
    // The fmin and fmax stop the move at the target: from 0 toward 0.05 in moves of 0.02 it goes
    // 0.02, 0.04, 0.05.
    if (st.rearSteerPos <= r)
        st.rearSteerPos = std::fmin(st.rearSteerPos + move, r);
    else
        st.rearSteerPos = std::fmax(st.rearSteerPos - move, r);

    for (int a = 0; a < AxleCount(car); a++) {
        const CarAxleData& d = car->geometry.axles[a];
        if (d.steerLink == CAR_LINK_NONE)
            continue;
        switch (d.kind) {
        case CAR_SUSP_BEAM:
            if (d.steerLink == CAR_LINK_DRAG)
                CarSolveDragLinkSteering(car, a, &car->chassisPose);
            else if (d.steerLink == CAR_LINK_STEER || d.steerLink == CAR_LINK_REAR_STEER)
                CarSolveSteerLinkSteering(car, a, d.steerLink - CAR_LINK_STEER);
            // Pinning reads the steerAngle of each side, so it has to follow the solve.
            PinAxle(car, a);
            break;
        case CAR_SUSP_DOUBLE_WISHBONE:
        case CAR_SUSP_MACPHERSON:
            PullTieRods(car, a, CarRackPosition(car, s));
            break;
        case CAR_SUSP_SOLID:
            // The solver gets no rack argument, so the position is stored in the linkage before
            // the call.
            car->axles[a].linkage.rackPosition = CarRackPosition(car, s);
            CarSolveSolidRackSteering(car, a, &car->chassisPose);
            PinAxle(car, a);
            break;
        default:
            break;
        }
    }
    return 0;
}

int CarAccumulateSteerTorque(LocalCar* car)
{
    CarSteeringData& st = car->steering;
    const double column = st.columnRotation * MTH_DEG_TO_RAD;
    // A column that does not turn takes no rack or piston torque.
    const float perColumn = std::fabs(column) > 1e-9 ? static_cast<float>(1.0 / column) : 0.0f;
    float tau = 0.0f;
    for (int a = 0; a < AxleCount(car); a++) {
        const CarAxleData& d = car->geometry.axles[a];
        if (d.steerLink == CAR_LINK_NONE)
            continue;
        if (d.kind == CAR_SUSP_BEAM) {
            if (d.steerLink == CAR_LINK_DRAG)
                tau += DragLinkAxleTorque(car, a);
            else
                tau += SteerLinkAxleTorque(car, a, perColumn);
        } else {
            tau += RackAxleTorque(car, a, perColumn);
        }
    }
    // One NaN added to a running sum would spoil it for all later additions.
    if (!std::isfinite(tau))
        tau = 0.0f;
    for (CarSteerTorqueSlot& slot : st.torqueSlots) {
        slot.torqueSum += tau;
        // Steps without torque are counted too, so torqueSum / count is a mean over the
        // accumulated steps.
        slot.count += 1;
        slot.rateSum += st.rate;
    }
    return 0;
}
