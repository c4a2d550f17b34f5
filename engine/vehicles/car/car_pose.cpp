// The car's assembly put onto its solved poses: wheel frames of an axle, a
// whole car posed without simulation, bodies and joints placed on the solved
// frames, and the chassis body's mass. Joint anchors are set in world
// coordinates after both bodies of the joint are placed, so the dynamics
// library finds each anchor at the same point on both.
#include "engine/vehicles/car/car_pose.h"
#include "engine/physics/phys_guard.h"
#include "engine/vehicles/car/car_steering.h"

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_linkage.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns stored travels, setup values and steering into world frames, then carries bodies, joints
// and mass onto them. CarAxlePose copies each side's values into the axle's linkage block, has it
// solved under chassisPose and derives the wheel frames. CarApplyPoseState fills those inputs from
// a given state first and can report the result. CarPlaceJoints reads the solved blocks and wheel
// frames but solves nothing itself, so the axles have to be solved before it runs. It also needs
// massCentre, which CarUpdateBodyMass stores. The body-local points and centres that CarPlaceArms
// leaves in each side are what the later read-back of the arms starts from.
static constexpr float kDriverMass = 75.0f;
static constexpr float kDriverBox[3] = {0.4f, 0.7f, 0.8f};
static constexpr float kFuelDensity = 0.74f; // kg per litre

// Clamping holds a loop over axles below CAR_MAX_AXLES whatever the geometry says; a negative
// count gives no axles at all.
static int CarAxles(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// A beam is left out even when it has a steering link, so CarAxlePose solves it with the rack at
// 0.
static bool CarSteeredIndependent(const CarAxleData& d)
{
    return (d.kind == CAR_SUSP_DOUBLE_WISHBONE || d.kind == CAR_SUSP_MACPHERSON || d.kind == CAR_SUSP_SOLID) &&
           d.steerLink != CAR_LINK_NONE;
}

int CarAxlePose(LocalCar* car, int a)
{
    if (a < 0 || a >= CarAxles(car))
        return 0;
    CarAxle* axle = &car->axles[a];
    CarAxleLinkage* b = &axle->linkage;
    // The rack has to be set before the solve, and it stays in the block afterwards: CarPlaceArms
    // takes the tie rod's inner end from this same value, so solver and joint agree.
    b->rackPosition = CarSteeredIndependent(car->geometry.axles[a]) ? CarRackPosition(car, car->steering.value) : 0.0f;
    for (int i = 0; i < 2; i++) {
        const CarAxleSide& sd = axle->sides[i];
        CarSideLinkage* s = &b->sides[i];
        // The block holds copies, refreshed on each call. A changed travel or setup value
        // therefore reaches the frames only through another CarAxlePose.
        s->travel = sd.travel;
        s->camber = sd.camberValue;
        s->caster = sd.casterValue;
        s->compress = sd.rideHeight.compress;
        s->rideHeight = sd.rideHeightValue;
        s->toe = sd.toeValue;
        s->spindleLength = sd.spindleLength;
        s->kingpinInclination = sd.kingpinInclination;
        s->casterOffset = sd.casterOffset;
    }
    CarSolveAxleLinkage(car, a, &car->chassisPose, b);
    for (int i = 0; i < 2; i++) {
        CarWheel* w = &car->wheels[2 * a + i];
        // A spacer moves the wheel outwards: +x on the left.
        const float offset = (i == 0 ? 1.0f : -1.0f) * axle->sides[i].spacerValue;
        Mat4 f = Mul(b->sides[i].wheel, FrameAt({offset, 0.0f, 0.0f}));
        // The spin is applied after the spacer and about the wheel's own x, the axis the spacer
        // moved along, so turning the wheel never shifts its centre. The stored rotation is in
        // radians and the matrix call takes degrees.
        Mat4RotateX(&f, MthRadToDegF(w->rotation));
        w->frame = f;
        const Vec3 x = Col(f, 0);
        // Spin leaves x alone, so a frame built from x and world up is free of it. z comes out
        // level and y leans with the axle: x = (0.8, -0.6, 0) gives z = (0, 0, 1) and y = (0.6,
        // 0.8, 0).
        const Vec3 z = KinCrossUnit(x, {0.0f, 1.0f, 0.0f});
        w->upright = KinFrame(x, Cross(z, x), z, Origin(f));
    }
    return 0;
}

// ---- posing without simulation ------------------------------------------------

static Mat4 CarPointFrame(const LocalCar* car, const float* p)
{
    return Mul(car->chassisPose, FrameAt(Vec3Of(p)));
}

// Most points come from b, but travel, shocks and wheel frames are read from the car, so both have
// to belong to the same solve. Fields not written here keep what the caller left in them.
void CarWriteSusp(const LocalCar* car, int a, const CarAxleLinkage& b, CarTelemetry* out)
{
    const CarAxle& axle = car->axles[a];
    const CarAxleData& d = car->geometry.axles[a];
    CarTelemetrySusp& t = out->susp[a];
    t.kind = d.kind;
    VehCopyFrame(out->axles[a].beam, b.beam);
    for (int i = 0; i < 2; i++) {
        const CarSideLinkage& s = b.sides[i];
        // With a single shock for the axle both sides report shocks[0].
        const CarShock& shock = axle.shocks[axle.monoShock ? 0 : i];
        CarTelemetryAxleSide& as = out->axles[a].sides[i];
        as.travel = axle.sides[i].travel;
        // A rest length of 0 marks a shock without usable data; its ratios are reported as 0
        // rather than divided by it.
        as.shockLengthRatio = shock.restLength > 0.0f ? shock.x / shock.restLength : 0.0f;
        VehCopyFrame(as.wheel, car->wheels[2 * a + i].frame);
        VehCopyFrame(as.spindle, s.spindle);
        as.steerAngle = s.steerAngle;
        CarTelemetrySuspSide& ts = t.sides[i];
        VehCopyPoint(ts.shockTop, s.shockTop);
        VehCopyFrame(ts.kingpin, s.kingpin);
        VehCopyPoint(ts.lowerBody[0], s.points[CAR_PT_LOWER_BODY0]);
        VehCopyPoint(ts.lowerBody[1], s.points[CAR_PT_LOWER_BODY1]);
        VehCopyPoint(ts.balls[0], s.points[CAR_PT_LOWER_BALL]);
        // A strut has no upper ball joint, so its top mount takes that place in the record.
        VehCopyPoint(ts.balls[1], d.kind == CAR_SUSP_MACPHERSON ? s.shockTop : s.points[CAR_PT_UPPER_BALL]);
        VehCopyPoint(ts.balls[2], s.points[CAR_PT_TIE_OUTER]);
        VehCopyPoint(ts.upperBody[0], s.points[CAR_PT_UPPER_BODY0]);
        VehCopyPoint(ts.upperBody[1], s.points[CAR_PT_UPPER_BODY1]);
        VehCopyPoint(ts.upperBody[2], s.points[CAR_PT_TIE_INNER]);
        VehCopyPoint(ts.shock[0], s.shockTop);
        VehCopyPoint(ts.shock[1], s.shockEnd);
        VehCopyFrame(ts.lowerArm, s.lowerArm);
        VehCopyPoint(ts.hub, Origin(s.hub));
        VehCopyFrame(ts.upperArm, s.upperArm);
        VehCopyPoint(ts.springDir, s.shockAxis);
        VehCopyPoint(ts.steerArm[0], b.steerArm[i]);
        VehCopyPoint(ts.steerArm[1], b.steerInner[i]);
        // With a rest length of 0.25 and a preload of 0.05 the share is 1 - 0.2 = 0.8; no preload
        // gives 1.
        ts.preloadShare = shock.restLength > 0.0f ? 1.0f - shock.preloadValue / shock.restLength : 0.0f;
        ts.bumpStopShare = shock.restLength > 0.0f ? shock.bumpStopPos / shock.restLength : 0.0f;
        // The axle has one beam, so its frame goes into the second side's entry only.
        if (i == 1)
            VehCopyFrame(ts.beam, b.beam);
    }
    VehCopyPoint(t.beamInertiaBox, Vec3Of(axle.beamInertiaBox));
    // The count is clamped before it is stored, so the loop here and a reader that trusts
    // linkCount both stay within the CAR_MAX_LINKAGES entries.
    t.linkCount = std::clamp(static_cast<int>(d.linkageCount), 0, static_cast<int>(CAR_MAX_LINKAGES));
    for (int j = 0; j < t.linkCount; j++) {
        VehCopyPoint(t.links[j].bodyEnd, b.linkages[j].drawBody);
        VehCopyPoint(t.links[j].axleEnd, b.linkages[j].drawEnd);
        t.linkLength[j] = d.linkageLength[j];
    }
    VehCopyPoint(t.axlePoints[0], b.steerInner[0]);
    VehCopyPoint(t.axlePoints[1], b.steerInner[1]);
    VehCopyPoint(t.axlePoints[2], b.dragArm);
    VehCopyPoint(t.axlePoints[3], b.steerArm[0]);
    VehCopyPoint(t.axlePoints[4], b.steerArm[1]);
}

static void CarWritePose(const LocalCar* car, CarTelemetry* out)
{
    // Clearing first makes absent axles, wheels and parts read as zero, and keeps valid at 0 until
    // the last line has run.
    std::memset(out, 0, sizeof(*out));
    VehCopyFrame(out->pose, car->chassisPose);
    out->steering = car->steering.value;
    // The column's rotation is lock to lock, so half of it belongs to a steering value of 1: 900
    // with a value of 0.5 gives 900 * 0.5 * 0.5 = 225.
    out->steeringWheelAngle = car->steering.columnRotation * 0.5f * car->steering.value;
    out->rearSteer = car->steering.rearSteerPos;
    // The clamp guards the index into types; the record's tyreSetType further down still gets the
    // unclamped number.
    const int type = std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1);
    const VehTyreSetType& tt = car->tyres.types[type];
    for (int a = 0; a < CarAxles(car); a++) {
        CarWriteSusp(car, a, car->axles[a].linkage, out);
        for (int i = 0; i < 2; i++) {
            const int w = 2 * a + i;
            const CarWheel& wheel = car->wheels[w];
            CarTelemetryWheel& tw = out->wheels[w];
            VehCopyFrame(tw.frame, wheel.frame);
            // Measured on the upright frame: the spinning frame's y turns with the wheel and would
            // carry this point round the rim.
            VehCopyPoint(tw.lowest, PointFromFrame(wheel.upright, {0.0f, -wheel.tyre.radius, 0.0f}));
            tw.rotation = wheel.rotation;
            tw.angularVelocity = wheel.spin;
            tw.loadedRadius = wheel.tyre.radius;
            tw.stagger = tt.wheelTyre[w] == -1 ? static_cast<float>(tt.stagger.current) : 0.0f;
        }
    }
    out->tyreSetType = car->tyres.typeCurrent;
    const CarGeometry& g = car->geometry;
    VehCopyFrame(out->driver, CarPointFrame(car, g.driver));
    VehCopyFrame(out->driverEyes, CarPointFrame(car, g.driverEyes));
    VehCopyFrame(out->camera, CarPointFrame(car, g.tCam));
    VehCopyPoint(out->box, Vec3Of(g.boundingBox));
    out->partCount = std::min(car->parts.count, static_cast<int>(CAR_REC_PARTS));
    for (int p = 0; p < out->partCount; p++) {
        // Name and a frame at the part's mass position.
        const DetachablePart& part = car->parts.parts[p];
        uint8_t* entry = out->parts[p];
        // The last 64 bytes of an entry are kept for the frame's 16 floats, so the name may use
        // only what is before them. A longer name is cut, and the terminator below replaces its
        // last copied byte.
        const size_t nameSize = std::min(sizeof(part.name), static_cast<size_t>(CAR_REC_PART_BYTES - 64));
        std::memcpy(entry, part.name, nameSize);
        entry[nameSize - 1] = 0;
        const Mat4 f = Mul(car->chassisPose, FrameAt(part.massPosition));
        std::memcpy(entry + CAR_REC_PART_BYTES - 64, f.m, 64);
    }
    out->steeringKind = car->steering.kind;
    for (int k = 0; k < 2; k++) {
        const CarWingData& wing = car->wings[k];
        out->wingAngle[k] = wing.valid ? VehRangeValue(&wing.angle, wing.angleCurrent) : 0.0f;
    }
    out->wingPosition = car->wings[1].valid && car->wings[1].movable ? 0.5f : 0.0f;
    out->valid = 1;
}

// All inputs of an axle are stored before CarAxlePose runs on it, and the steering before the
// first axle, since the rack is read from it. Only the car's own frames change here; the physics
// bodies stay where they were until CarPlaceJoints moves them.
int CarApplyPoseState(LocalCar* car, CarTelemetry* out, const CarPoseState* state)
{
    std::memcpy(car->chassisPose.m, state->pose, sizeof(car->chassisPose.m));
    car->steering.value = state->steering;
    car->steering.rearSteerPos = state->rearSteering;
    for (int a = 0; a < CarAxles(car); a++) {
        for (int i = 0; i < 2; i++) {
            const int w = 2 * a + i;
            car->axles[a].sides[i].travel = state->travel[w];
            // The state gives degrees and the car keeps radians; CarAxlePose converts back when it
            // turns the wheel frame.
            car->wheels[w].rotation = MthDegToRadF(state->rotation[w]);
            car->wheels[w].spin = state->spin[w];
        }
        CarAxlePose(car, a);
    }
    if (out)
        CarWritePose(car, out);
    return 0;
}

// ---- joints -------------------------------------------------------------------

static void CarSetDBall(dJointID j, const Vec3& a1, const Vec3& a2, float distance)
{
    PhyJointSetVector(dJointSetDBallAnchor1, j, a1.x, a1.y, a1.z);
    PhyJointSetVector(dJointSetDBallAnchor2, j, a2.x, a2.y, a2.z);
    // The distance goes last because ODE resets a double ball joint's distance to the present gap
    // whenever one of its anchors is set.
    dJointSetDBallDistance(j, distance);
}

static void CarSetHinge(dJointID j, const Vec3& anchor, const Vec3& axis)
{
    PhyJointSetVector(dJointSetHingeAnchor, j, anchor.x, anchor.y, anchor.z);
    PhyJointSetVector(dJointSetHingeAxis, j, axis.x, axis.y, axis.z);
}

// An arm's frame through its two body links: z along them, y across them and
// towards the third point; the body sits at the centroid of the three.
static Mat4 CarArmFrame(const Vec3& b0, const Vec3& b1, const Vec3& third, Vec3* centroid)
{
    const Vec3 o = {(b0.x + b1.x) * 0.5f, (b0.y + b1.y) * 0.5f, (b0.z + b1.z) * 0.5f};
    const Vec3 z = KinUnit(b1 - b0, {0.0f, 0.0f, 1.0f});
    // y is the normal of the arm's plane, and the x made from it points from the links' midpoint
    // to the third point. Links at z = -0.1 and 0.1 with a third point at x = 0.3 give the
    // centroid (0.1, 0, 0) in this frame.
    const Vec3 y = KinCrossUnit(z, third - o);
    const Mat4 f = KinFrame(Cross(y, z), y, z, o);
    const Vec3 c = {(b0.x + b1.x + third.x) / 3.0f, (b0.y + b1.y + third.y) / 3.0f, (b0.z + b1.z + third.z) / 3.0f};
    *centroid = PointToFrame(f, c);
    return f;
}

// Places an arm body: frame (car coordinates) carried with the solved arm,
// whose design frame was design. *refused is set when the pose was refused
// (the car is stopped then).
static Mat4 CarPlaceArm(dBodyID body, const Mat4& solved, const Mat4& design, const Mat4& frame, const Vec3& c,
                        int* refused)
{
    // Read from the right: the body frame in car coordinates, then expressed in the arm's design
    // frame, then moved to the world with the solved arm. At the design position the product
    // reduces to the chassis pose times frame.
    const Mat4 pose = Mul(Mul(solved, InverseRigid(design)), frame);
    *refused = PhyGuardSetBodyPose(body, &pose, &c);
    // An ODE body's origin is its mass centre, so the answer is the pose shifted to c, the frame
    // in which body-local points have to be expressed.
    return Mul(pose, FrameAt(c));
}

// The spindle's unsteered frame in car coordinates. Its inverse turns design points of the
// geometry into points fixed on the spindle.
static Mat4 CarSpindleDesign(const CarSuspSide& sd)
{
    Mat4 m;
    Mat4FromEulerXYZ(&m, sd.spindleRot[0], sd.spindleRot[1], sd.spindleRot[2]);
    SetOrigin(&m, Vec3Of(sd.spindlePos));
    return m;
}

// The placers below answer 1 when a pose was refused: the car is stopped,
// and nothing more of it is placed.
static int CarPlaceBeam(LocalCar* car, int a)
{
    CarAxle* axle = &car->axles[a];
    const CarAxleData& d = car->geometry.axles[a];
    const CarAxleLinkage& b = axle->linkage;
    const Mat4& chassis = car->chassisPose;
    // The beam goes first: the link and shock anchors below are attached to it and to the chassis,
    // which CarPlaceJoints has already placed.
    if (PhyGuardSetBodyPose(axle->beam, &b.beam, nullptr) != 0)
        return 1;
    const int links = std::clamp(static_cast<int>(d.linkageCount), 0, static_cast<int>(CAR_MAX_LINKAGES));
    for (int j = 0; j < links; j++) {
        // The length is the geometry's own, not the gap found between the two anchors, so whatever
        // the solve left over is closed by the joint during the simulation.
        CarSetDBall(axle->linkJoints[j], PointFromFrame(b.beam, b.linkages[j].axleEndAxle),
                    PointFromFrame(chassis, Vec3Of(d.linkageBodyLink[j])), d.linkageLength[j]);
    }
    for (int i = 0; i < 2; i++) {
        CarAxleSide& sd = axle->sides[i];
        const CarSideLinkage& s = b.sides[i];
        const Vec3 top = PointFromFrame(chassis, Vec3Of(d.sides[i].shockBodyLink));
        const Vec3 end = PointFromFrame(b.beam, s.shockAxlePoint);
        CarSetDBall(axle->shockJoints[i], end, top, PhyPointDistance(&end, &top));
        const float ride = sd.rideHeight.compress ? -sd.rideHeightValue : sd.rideHeightValue;
        dJointSetDBallParam(axle->shockJoints[i], dParamLoStop, 0.0f);
        // The upper stop is the length at full extension: a minimum of 0.30, travel 0.05 and ride
        // height 0.02 give 0.37, or 0.33 when compress turns the ride height's sign.
        dJointSetDBallParam(axle->shockJoints[i], dParamHiStop, d.sides[i].shockMinLength + sd.travel + ride);
        sd.springLocal = s.shockAxlePoint;
    }
    return 0;
}

// Works in three spaces: geometry points in car coordinates, solved frames in the world, and
// points fixed to a body. Bodies are placed before the joints that hold them. The centres and
// local points stored in the side must match the placement made here, as ReadArms uses them to
// undo it.
static int CarPlaceArms(LocalCar* car, int a, int side)
{
    CarAxleSide* sd = &car->axles[a].sides[side];
    const CarAxleData& d = car->geometry.axles[a];
    const CarSuspSide& g = d.sides[side];
    const CarSideLinkage& s = car->axles[a].linkage.sides[side];
    const Mat4& chassis = car->chassisPose;
    const bool strut = d.kind == CAR_SUSP_MACPHERSON;
    const Vec3 lb0 = Vec3Of(g.lowerBodyLink0), lb1 = Vec3Of(g.lowerBodyLink1);
    // The third point fixes the arm's plane and centroid. The same choice has to go to CarArmFrame
    // and KinDesignArm, or the body would sit twisted against the solved arm.
    const Vec3 lowerThird = strut ? Vec3Of(g.lowerSpindleLink) : Vec3Of(g.shockLowerArmLink);
    Vec3 c;
    int refused = 0;
    const Mat4 lowerFrame = CarArmFrame(lb0, lb1, lowerThird, &c);
    const Mat4 lowerBody =
        CarPlaceArm(sd->lowerArm, s.lowerArm, KinDesignArm(lb0, lb1, lowerThird), lowerFrame, c, &refused);
    sd->lowerCentre = c;
    if (refused || PhyGuardSetBodyPose(sd->spindle, &s.spindle, nullptr) != 0)
        return 1;
    const Mat4 spindleInv = InverseRigid(CarSpindleDesign(g));
    sd->hubLocal = PointFromFrame(spindleInv, Vec3Of(g.hubLink));
    sd->tieLocal = PointFromFrame(spindleInv, Vec3Of(g.tieSpindleLink));
    // Carries a design point in car coordinates to where the solved spindle holds it now: into the
    // spindle's own frame, then out to the world.
    const auto onSpindle = [&](const Vec3& p) { return PointFromFrame(s.spindle, PointFromFrame(spindleInv, p)); };
    const Vec3 lowerMid = {(lb0.x + lb1.x) * 0.5f, (lb0.y + lb1.y) * 0.5f, (lb0.z + lb1.z) * 0.5f};
    // The hinge axis runs through both body links, so one hinge at their midpoint stands for the
    // two bushes.
    CarSetHinge(sd->lowerHinge, PointFromFrame(chassis, lowerMid),
                FromFrame(chassis, KinUnit(lb1 - lb0, {0.0f, 0.0f, 1.0f})));
    const Vec3 lowerBall = onSpindle(Vec3Of(g.lowerSpindleLink));
    PhyJointSetVector(dJointSetBallAnchor, sd->lowerBall, lowerBall.x, lowerBall.y, lowerBall.z);
    if (!strut) {
        const Vec3 ub0 = Vec3Of(g.upperBodyLink0), ub1 = Vec3Of(g.upperBodyLink1);
        const Mat4 upperFrame = CarArmFrame(ub0, ub1, s.upperBall, &c);
        // s.upperBall is used here as a design point in car coordinates, in line with the body
        // links; onSpindle below turns it into its world position.
        CarPlaceArm(sd->upperArm, s.upperArm, KinDesignArm(ub0, ub1, s.upperBall), upperFrame, c, &refused);
        sd->upperCentre = c;
        if (refused)
            return 1;
        const Vec3 mid = {(ub0.x + ub1.x) * 0.5f, (ub0.y + ub1.y) * 0.5f, (ub0.z + ub1.z) * 0.5f};
        CarSetHinge(sd->upperJoint, PointFromFrame(chassis, mid),
                    FromFrame(chassis, KinUnit(ub1 - ub0, {0.0f, 0.0f, 1.0f})));
        const Vec3 upperBall = onSpindle(s.upperBall);
        PhyJointSetVector(dJointSetBallAnchor, sd->upperLink, upperBall.x, upperBall.y, upperBall.z);
        // The spring acts between the chassis and the lower arm.
        const Vec3 mount = PointToFrame(KinDesignArm(lb0, lb1, lowerThird), Vec3Of(g.shockLowerArmLink));
        // The spring mount goes from car coordinates to the arm's design frame, to the world with
        // the solved arm, and into the body's frame at the centroid. ReadArms multiplies it by the
        // body's pose without an offset, which fits only this last frame.
        sd->springLocal = PointToFrame(lowerBody, PointFromFrame(s.lowerArm, mount));
    } else {
        // On a strut the upper arm's body stands for the strut itself, its centre half a length
        // down from the top along its z. Travel 0.08, minimum 0.30 and ride height 0.02 give 0.40,
        // so the centre lies at z = -0.2.
        const float len = sd->travel + g.shockMinLength + sd->rideHeightValue;
        const Vec3 half = {0.0f, 0.0f, -0.5f * len};
        if (PhyGuardSetBodyPose(sd->upperArm, &s.upperArm, &half) != 0)
            return 1;
        sd->upperCentre = half;
        // The two upper joints change type with the suspension: hinge and ball on a wishbone, ball
        // and slider on a strut. Code that reads them has to make the same choice.
        PhyJointSetVector(dJointSetBallAnchor, sd->upperJoint, s.shockTop.x, s.shockTop.y, s.shockTop.z);
        // ODE takes the slider's position as 0 where the bodies stand when the axis is set, so
        // both have to be placed by now. The upper stop of 0 then lies exactly at this pose.
        PhyJointSetVector(dJointSetSliderAxis, sd->upperLink, s.shockAxis.x, s.shockAxis.y, s.shockAxis.z);
        dJointSetSliderParam(sd->upperLink, dParamHiStop, 0.0f);
        // The spring acts between the strut top and the spindle.
        sd->springLocal = PointFromFrame(spindleInv, Vec3Of(g.shockSpindleLink));
    }
    // The tie rod's inner end rides on the rack.
    const Vec3 tieBody = Vec3Of(g.tieBodyLink);
    const Vec3 inner = PointFromFrame(chassis, {tieBody.x + car->axles[a].linkage.rackPosition, tieBody.y, tieBody.z});
    const Vec3 outer = onSpindle(Vec3Of(g.tieSpindleLink));
    // The offset makes the rod differ from the solved gap: ends 0.350 apart with an offset of
    // 0.002 give 0.352, and the joint pushes them apart by that much, turning the wheel slightly.
    sd->tieLength = PhyPointDistance(&inner, &outer) + g.tieOffset;
    CarSetDBall(sd->tieRod, outer, inner, sd->tieLength);
    return 0;
}

static int CarPlaceWheel(LocalCar* car, int a, int side)
{
    CarWheel* w = &car->wheels[2 * a + side];
    if (PhyGuardSetBodyPose(w->body, &w->frame, nullptr) != 0)
        return 1;
    const Vec3 x = Col(w->frame, 0);
    if (dJointGetType(w->joint) == dJointTypeHinge2) {
        const Mat4& k = car->axles[a].linkage.sides[side].kingpin;
        Vec3 local = PointToFrame(w->frame, Origin(k));
        // Only the distance along the axle is kept, (-0.08, 0.02, 0.01) becoming (-0.08, 0, 0).
        // The anchor must lie on the wheel's axis, or the wheel would circle round it instead of
        // spinning in place.
        local.y = local.z = 0.0f;
        const Vec3 anchor = PointFromFrame(w->frame, local);
        const Vec3 steer = Col(k, 1);
        const dReal axis1[3] = {steer.x, steer.y, steer.z}, axis2[3] = {x.x, x.y, x.z};
        dJointSetHinge2Anchor(w->joint, anchor.x, anchor.y, anchor.z);
        dJointSetHinge2Axes(w->joint, axis1, axis2);
    } else {
        CarSetHinge(w->joint, Origin(w->frame), x);
    }
    return 0;
}

// Needs a current massCentre, solved axles and wheel frames. A car without a chassis body is left
// alone and counts as success.
int CarPlaceJoints(LocalCar* car)
{
    if (!car->chassisBody)
        return 0;
    // The joints to the chassis take their anchors from where it stands.
    const Vec3 centre = Vec3Of(car->massCentre);
    if (PhyGuardSetBodyPose(car->chassisBody, &car->chassisPose, &centre) != 0)
        return 1;
    for (int a = 0; a < CarAxles(car); a++) {
        const int kind = car->geometry.axles[a].kind;
        if (kind == CAR_SUSP_BEAM && car->axles[a].beam) {
            if (CarPlaceBeam(car, a) != 0)
                return 1;
        } else if ((kind == CAR_SUSP_DOUBLE_WISHBONE || kind == CAR_SUSP_MACPHERSON) &&
                   car->axles[a].sides[0].spindle) {
            // The left spindle alone decides for the axle, so the bodies and joints of both sides
            // have to exist together. A refusal on the left keeps the right from being touched.
            if (CarPlaceArms(car, a, 0) != 0 || CarPlaceArms(car, a, 1) != 0)
                return 1;
        }
    }
    // Wheels wait for a second pass, when all suspension bodies stand in place and the wheel
    // joints can take their anchors from them.
    for (int a = 0; a < CarAxles(car); a++) {
        for (int i = 0; i < 2; i++) {
            if (car->wheels[2 * a + i].body && car->wheels[2 * a + i].joint && CarPlaceWheel(car, a, i) != 0)
                return 1;
        }
    }
    return 0;
}

// ---- mass ---------------------------------------------------------------------

static bool CarBoxAt(dMass* m, float mass, float sx, float sy, float sz, const Vec3& at)
{
    // Written as a negated test so that NaN, which fails every comparison, is refused along with
    // zero and negative values. On false m is not written, and callers must skip the add.
    if (!(mass > 0.0f && sx > 0.0f && sy > 0.0f && sz > 0.0f) || !std::isfinite(mass * sx * sy * sz))
        return false;
    dMassSetBoxTotal(m, mass, sx, sy, sz);
    dMassTranslate(m, at.x, at.y, at.z);
    return true;
}

// part is changed in place and ends up in chassis coordinates, so it cannot be added a second time
// from the same variable. Both masses need a common origin before dMassAdd.
int CarMassAddPart(dMass* total, dMass* part, const Mat4* partPose, const Mat4* invChassis)
{
    const Mat4 rel = Mul(*invChassis, *partPose);
    VehMassTransform(part, &rel, nullptr);
    dMassAdd(total, part);
    return 0;
}

static void CarAddBoxPart(dMass* total, float mass, const float* box, const Mat4& pose, const Mat4& inv)
{
    dMass m;
    if (CarBoxAt(&m, mass, box[0], box[1], box[2], {0.0f, 0.0f, 0.0f}))
        CarMassAddPart(total, &m, &pose, &inv);
}

// Reads the linkage and upright frames as they stand, so the axles need a solve under the present
// chassisPose first.
static void CarAddParts(LocalCar* car, dMass* total)
{
    const Mat4 inv = InverseRigid(car->chassisPose);
    for (int a = 0; a < CarAxles(car); a++) {
        const CarAxle& axle = car->axles[a];
        const CarAxleData& d = car->geometry.axles[a];
        for (int i = 0; i < 2; i++) {
            const CarWheel& w = car->wheels[2 * a + i];
            dMass m;
            if (w.tyre.mass > 0.0f && w.tyre.radius > 0.0f && w.tyre.width > 0.0f) {
                // Direction 1 is ODE's x axis, the wheel's axle. The upright frame serves as well
                // as the spinning one, since a cylinder's inertia does not change as it turns
                // about its axis.
                dMassSetCylinderTotal(&m, w.tyre.mass, 1, w.tyre.radius, w.tyre.width);
                CarMassAddPart(total, &m, &w.upright, &inv);
            }
            const CarAxleSide& sd = axle.sides[i];
            const CarSideLinkage& s = axle.linkage.sides[i];
            const bool steered = d.steerLink != CAR_LINK_NONE;
            if (d.kind == CAR_SUSP_DOUBLE_WISHBONE || d.kind == CAR_SUSP_MACPHERSON) {
                CarAddBoxPart(total, sd.spindleMass, sd.spindleInertiaBox, s.spindle, inv);
                CarAddBoxPart(total, sd.lowerMass, sd.lowerInertiaBox, s.lowerArm, inv);
                CarAddBoxPart(total, sd.upperMass, sd.upperInertiaBox, s.upperArm, inv);
            } else if (steered) {
                CarAddBoxPart(total, sd.spindleMass, sd.spindleInertiaBox, s.spindle, inv);
            }
        }
        if (d.kind == CAR_SUSP_BEAM)
            CarAddBoxPart(total, axle.beamMass, axle.beamInertiaBox, axle.linkage.beam, inv);
    }
}

// Every contribution is summed about the car's origin; only at the end is the sum moved to its own
// centre. The body itself is not moved, so after a change of centre CarPlaceJoints has to run
// before the chassis pose is read back, or the pose shifts by the difference.
int CarUpdateBodyMass(LocalCar* car, int includeParts)
{
    const CarGeometry& g = car->geometry;
    dMass total, m;
    dMassSetZero(&total);
    dMassSetZero(&m);
    if (car->chassisMass > 0.0f) {
        // The inertia is given about the chassis's own centre, hence the zero centre here and the
        // translation afterwards, which adds the share due to the offset.
        dMassSetParameters(&m, car->chassisMass, 0, 0, 0, car->chassisInertia[0], car->chassisInertia[1],
                           car->chassisInertia[2], 0, 0, 0);
        dMassTranslate(&m, g.chassisMass[0], g.chassisMass[1], g.chassisMass[2]);
        dMassAdd(&total, &m);
    }
    const CarBallastData& bl = car->ballast;
    if (bl.valid) {
        const Vec3 at = {bl.position[0] + VehRangeValue(&bl.latShift, bl.latShiftCurrent), bl.position[1],
                         bl.position[2] + VehRangeValue(&bl.longShift, bl.longShiftCurrent)};
        if (CarBoxAt(&m, bl.mass, bl.inertiaBox[0], bl.inertiaBox[1], bl.inertiaBox[2], at))
            dMassAdd(&total, &m);
    }
    if (CarBoxAt(&m, kDriverMass, kDriverBox[0], kDriverBox[1], kDriverBox[2], Vec3Of(g.driverMass)))
        dMassAdd(&total, &m);
    const CarFuelTankData& ft = car->fuelTank;
    const float litres = static_cast<float>(ft.fuel);
    const float area = ft.width * ft.length;
    // The fuel is a box over the tank's floor whose height follows the level: 50 litres in 0.5 by
    // 0.5 weigh 37 kg and stand 0.05 / 0.25 = 0.2 high. The area test comes first to keep the
    // division valid; an empty tank has no mass and is skipped.
    if (area > 0.0f && CarBoxAt(&m, litres * kFuelDensity, ft.width, litres * 0.001f / area, ft.length, Vec3Of(g.fuel)))
        dMassAdd(&total, &m);
    if (includeParts)
        CarAddParts(car, &total);
    car->mass = static_cast<float>(total.mass);
    for (int i = 0; i < 3; i++)
        car->massCentre[i] = total.mass > 0 ? static_cast<float>(total.c[i]) : 0.0f;
    // ODE wants a body's mass centred on its origin. The centre has to be stored before this call,
    // which brings it to zero.
    dMassTranslate(&total, -total.c[0], -total.c[1], -total.c[2]);
    if (car->chassisBody && total.mass > 0) {
        PhyBodySetMass(car->chassisBody, &total);
        // The chassis geometry stays where the car's frame puts it.
        const Vec3 centre = Vec3Of(car->massCentre);
        PhyCollSetShiftOffsets(&car->chassisColl, &centre);
        PhyPartsUpdatePose(&car->parts, &centre);
    }
    return 0;
}
