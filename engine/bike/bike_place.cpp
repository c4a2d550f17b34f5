// The rebuild from the setup, masses and joints, placement and respawn.
#include "engine/bike/bike_place.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/maths_inline.h"
#include "engine/bike/bike_drive.h"

#include "engine/bike/bike_step.h"

#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_setup.h"
#include "engine/bike/linkage.h"
#include "engine/bike/rider_body.h"
#include "engine/bike/suspension.h"
#include "engine/vehicles/tyre_model.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kFuelDensity = 0.74f; // kg per litre

// Views a pose's float array as a matrix in place, so writes through the result land in the array
// itself, as with in.pose below.
Mat4* AsMat(float* p)
{
    return reinterpret_cast<Mat4*>(p);
}

const Mat4* AsMat(const float* p)
{
    return reinterpret_cast<const Mat4*>(p);
}

float RangeValue(const SettingRange& r, int pos)
{
    return VehRangeValue(&r, pos);
}

// A list position kept inside the list (entry 0 of an empty list).
int Index(int i, int count)
{
    // With 4 entries, -1 gives 0 and 7 gives 3. Some callers, such as SetupAids, read entry 0 even
    // when the count is 0, so that entry has to exist.
    return i < 0 || count <= 0 ? 0 : (i >= count ? count - 1 : i);
}

// Clears what one step hands to the next: rider inputs, speed and both wheel states. A placement
// runs it twice, first through BikeComputeSuspension and again once the bodies are posed. A mere
// setup change skips it, so the rider's inputs survive.
void ClearDynamicWords(LocalBike* bike)
{
    BikeInputs* in = &bike->inputs;
    in->shiftRequest = 0;
    in->dabRequest = 0;
    in->starterInput = 0;
    in->steerTorqueInput = 0.0;
    in->steerAngleInput = 0.0;
    in->lowSpeedActive = 0;
    in->lowSpeedInput = 0.0f;
    bike->poseValues.steerRatio = 0.0f;
    bike->derived.speed = 0.0;
    std::memset(&bike->frontState, 0, sizeof(bike->frontState));
    std::memset(&bike->rearState, 0, sizeof(bike->rearState));
}

void ResetEngine(LocalBike* bike)
{
    BikeRunState* run = &bike->run;
    // Reads holdMode, so a respawn has to store the new mode before calling this. A held bike
    // starts stalled at engine speed 0; an electric one also starts at 0 but is not stalled.
    const bool held = run->holdMode != 0;
    run->engineSpeed = bike->engine.electric || held ? 0.0 : bike->engine.idleSpeed;
    run->stalled = held ? 1 : 0;
    run->appliedThrottle = bike->engine.idleThrottle;
    BikeDriveReset(bike);
}

void SetupAids(LocalBike* bike)
{
    BikeSetupValues* sv = &bike->setupValues;
    for (int i = 0; i < 2; i++) {
        BikeWheel* w = &bike->wheels[i];
        const BrakeLeverage& lev = w->leverages[Index(w->leverageCurrent, w->leverageCount)];
        const double d = w->masterCylinders[Index(w->masterCylinderCurrent, w->masterCylinderCount)].diameter;
        // A diameter of 0.016 gives pi * 0.008 * 0.008 * 1000 = 0.201; with ratio 10 and force 100
        // the factor is 1000 / 0.201, about 4974. A zero diameter gives factor 0 instead of a
        // division by zero.
        const double area = MTH_PI * (d / 2.0) * (d / 2.0) * 1000.0;
        sv->brakeFactor[i] = area > 0.0 ? static_cast<float>(lev.ratio * w->brakeRiderMaxForce / area) : 0.0f;
        // Cleared before the tyre test, so a wheel without a tyre ends with zero slips and not
        // those of an earlier tyre.
        std::memset(sv->aidSlips[i], 0, sizeof(sv->aidSlips[i]));
        if (!w->tyre)
            continue;
        BikeTyreSlip slip = {};
        // The peaks are taken at the tyre's nominal load with every other slip input at zero, so
        // they do not follow the load the wheel carries while riding.
        slip.Fz = w->tyre->mf.Fz0;
        BikeTyreCoeffsOut c = {};
        VehBikeTyreCoeffs(&w->tyre->mf, &slip, &c);
        // The longitudinal peak is stored once negated and twice as it is; only the lateral peak
        // is turned from radians into degrees.
        sv->aidSlips[i][0] = -c.long_peak_slip;
        sv->aidSlips[i][1] = c.long_peak_slip;
        sv->aidSlips[i][2] = c.long_peak_slip;
        sv->aidSlips[i][3] = static_cast<float>(c.lat_peak_slip * MTH_RAD_TO_DEG);
    }
}

// 1 when the pose was refused: the bike is stopped then, named.
int PlaceBody(dBodyID body, const Mat4* pose, const Vec3* centre)
{
    // A missing body counts as success, so a bike without a fork or swingarm body still passes
    // through BikeSetupJoints.
    return body ? PhyGuardSetBodyPose(body, pose, centre) : 0;
}

Vec3 Point(const Mat4& m, const Vec3& p)
{
    Vec3 out;
    Mat4TransformPoint(&out, &m, &p);
    return out;
}

Vec3 Axis(const Mat4& m, int column)
{
    // The matrices are stored by rows with the origin in 3, 7 and 11, so a frame's axis is a
    // column: 0 is x, 1 is y and 2 is z.
    return Vec3{m.m[column], m.m[4 + column], m.m[8 + column]};
}

void SetMotor(dJointID motor, const Vec3& axis0, const Vec3& axis2, float lo, float hi)
{
    // In Euler mode ODE ties axis 0 to the first body and axis 2 to the second and derives axis 1
    // itself. The angles count from the pose the bodies have when the axes are set, so the bodies
    // must be posed first. Stops are in radians, with lo not above hi.
    dJointSetAMotorMode(motor, dAMotorEuler);
    PhyJointSetAMotorAxis(motor, 0, 1, axis0.x, axis0.y, axis0.z);
    PhyJointSetAMotorAxis(motor, 2, 2, axis2.x, axis2.y, axis2.z);
    // Stops are set high first so that a low stop above the old high one
    // is not refused.
    dJointSetAMotorParam(motor, dParamHiStop, dInfinity);
    dJointSetAMotorParam(motor, dParamLoStop, lo);
    dJointSetAMotorParam(motor, dParamHiStop, hi);
    // The flex axes stay locked: the chassis' flex springs act through the
    // steps, never through a free joint.
    dJointSetAMotorParam(motor, dParamLoStop2, 0);
    dJointSetAMotorParam(motor, dParamHiStop2, 0);
    dJointSetAMotorParam(motor, dParamLoStop3, 0);
    dJointSetAMotorParam(motor, dParamHiStop3, 0);
}

void Stops(dJointID joint, bool slider, float a, float b)
{
    // The two ends may come in either order: 0.3 and 0 give a low stop of 0 and a high stop of
    // 0.3. Callers can therefore pass a signed range with 0 as the other end.
    const float lo = a < b ? a : b;
    const float hi = a < b ? b : a;
    if (slider) {
        dJointSetSliderParam(joint, dParamHiStop, dInfinity);
        dJointSetSliderParam(joint, dParamLoStop, lo);
        dJointSetSliderParam(joint, dParamHiStop, hi);
    } else {
        dJointSetHingeParam(joint, dParamHiStop, dInfinity);
        dJointSetHingeParam(joint, dParamLoStop, lo);
        dJointSetHingeParam(joint, dParamHiStop, hi);
    }
}

float SecondInertia(dBodyID body)
{
    if (!body)
        return 0.0f;
    dMass m;
    dBodyGetMass(body, &m);
    // ODE pads each row of the inertia matrix to four values, so element 5 is row 1, column 1: the
    // inertia about the body's own y axis.
    return static_cast<float>(m.I[5]);
}

} // namespace

// Turns the chosen setup positions into the values that posing and joints use. With full set it
// also clears the dynamic state and resets the engine, gearing, steering damper, brake factors and
// launch speed. BikeApplySetup passes 0, so a setup change leaves all of those as they were.
void BikeComputeSuspension(LocalBike* bike, int full)
{
    const BikeGeometry& g = bike->geometry;
    BikeSetupValues* sv = &bike->setupValues;
    if (full)
        ClearDynamicWords(bike);

    // Rake, offsets and the steering damper.
    sv->rakeAngle = BikeRakeAngle(&g, bike->steering.rakeCurrent);
    sv->steerOffset = RangeValue(bike->steering.offset, bike->steering.offsetCurrent);
    sv->forkOffset = RangeValue(bike->steering.forkOffset, bike->steering.forkOffsetCurrent);
    if (full) {
        const BikeSteering& st = bike->steering;
        const BikeSteerDamper& d = st.dampers[Index(st.damperCurrent, st.damperCount)];
        sv->steerDamperC = static_cast<float>(d.coefficient);
        sv->steerDamperK = static_cast<float>(d.power);
    }

    if (g.frontKind != BIKE_FRONT_RIGID) {
        const BikeFrontSuspension& f = bike->frontSuspension;
        BikeFrontSuspensionSetup* fs = &sv->front;
        const float left = RangeValue(f.spring, f.springCurrent[0]);
        // A mono shock has one spring, read from position 0. Otherwise the two legs act as their
        // mean: rates of 9 and 10 give 9.5.
        fs->springRate = f.monoShock ? left : 0.5f * (left + RangeValue(f.spring, f.springCurrent[1]));
        fs->airVolume =
            static_cast<float>((RangeValue(f.oil, f.oilCurrent) + g.frontLength + f.airLengthBase) * f.area);
        fs->preload = RangeValue(f.preload, f.preloadCurrent);
        fs->rideHeight = VehRangeOffset(&f.rideHeight, f.rideHeightCurrent);
        BikeDamperSelect(&fs->damper, &f.damper);
        sv->frontMaxTravel = g.frontLength;
        // Preload takes its length out of the stroke: a length of 0.30 with preload 0.02 leaves
        // 0.28. BikeSetupJoints uses this as the slider's stop, and placement starts the fork at
        // this travel.
        sv->frontStaticTravel = g.frontLength - fs->preload;
        sv->frontArmRange = 0.0f;
        // An arm needs its stroke as an angle: the difference between the linkage solved at zero
        // and at full travel, in degrees. If either end cannot be solved the range stays at the 0
        // set above, which locks the arm.
        if (g.frontKind != BIKE_FRONT_TELESCOPIC) {
            float a0 = 0.0f, a1 = 0.0f;
            const float base = fs->preload + fs->rideHeight;
            if (VehLinkageAngle(&g, base, &a0) == 0 && VehLinkageAngle(&g, base + g.frontLength, &a1) == 0)
                sv->frontArmRange = std::fabs(a1 - a0);
        }
    }

    const BikeRearSuspension& r = bike->rearSuspension;
    BikeRearSuspensionSetup* rs = &sv->rear;
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        rs->springRate = RangeValue(r.spring, r.springCurrent);
        rs->preload = RangeValue(r.preload, r.preloadCurrent);
        rs->rideHeight = VehRangeOffset(&r.rideHeight, r.rideHeightCurrent);
        rs->rodLength = RangeValue(r.rodLength, r.rodLengthCurrent);
        BikeDamperSelect(&rs->damper, &r.damper);
        // The cast makes this a fractional division: position 3 of 10 steps gives 0.3, where
        // integers would give 0. A bike with no steps uses the first end of the range.
        rs->pivotFraction = g.pivotSteps != 0 ? static_cast<float>(r.pivotCurrent) / g.pivotSteps : 0.0f;
        sv->bumpStop = RangeValue(r.bumpStop, r.bumpStopCurrent);
        rs->bumpStopLength = sv->bumpStop;
    }

    sv->lengthFraction = g.swingarmSteps != 0 ? static_cast<float>(r.lengthCurrent) / g.swingarmSteps : 0.0f;
    // Done for a hardtail too, since its wheel position also comes from here. It has to precede
    // the swingarm length below, which is measured to this point.
    Vec3Lerp(&sv->rearWheel, &g.rearWheelMin, &g.rearWheelMax, sv->lengthFraction);
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        // The swingarm's own frame has the pivot at "rsusp_joint".
        rs->swingarmLength = Vec3DistanceF(&g.rsuspJoint, &sv->rearWheel);
        sv->rearMaxTravel = g.rearLength;
        sv->rearStaticTravel = g.rearLength - rs->preload;
        // The bodies are posed with the shock topped out (the static travel);
        // the reference is the swingarm bottomed (travel 0), so the swingarm's
        // stops span the whole stroke between the two.
        const float base = rs->preload + rs->rideHeight;
        float theta = 0.0f;
        // When the linkage cannot be solved at the static travel, the swingarm keeps the angle it
        // had before this call.
        if (VehLinkageSolve(&g, rs->pivotFraction, base + sv->rearStaticTravel, rs->rodLength, &theta) == 0)
            rs->swingarmAngle = theta;
        // A linkage that cannot close at the bottom leaves no travel, not a
        // stale angle.
        if (VehLinkageSolve(&g, rs->pivotFraction, base, rs->rodLength, &theta) != 0)
            theta = rs->swingarmAngle;
        rs->swingarmRefAngle = theta;
        // Comes last because it needs the swingarm length and pivot fraction worked out above. The
        // base is the same preload plus ride height the two angles were solved with, so table and
        // stops share one zero of travel.
        VehLinkageRatioTable(&g, rs->pivotFraction, rs->swingarmLength, base, rs->rodLength, rs->ratio);
    }

    if (!full)
        return;

    ResetEngine(bike);
    const BikeGearbox& gb = bike->gearbox;
    for (int i = 0; i < BIKE_PLACE_GEARS; i++) {
        // Slots from gearCount upward are written as 0, so no ratio of a previous gearbox remains
        // in them.
        sv->gearRatio[i] = i < gb.gearCount && gb.ratioCount > 0
                               ? gb.ratios[Index(gb.gears[i].ratioCurrent, gb.ratioCount)].ratio
                               : 0.0;
    }
    const int front =
        gb.frontSprocketCount > 0 ? gb.frontSprockets[Index(gb.frontSprocketCurrent, gb.frontSprocketCount)] : 0;
    const int rear =
        gb.rearSprocketCount > 0 ? gb.rearSprockets[Index(gb.rearSprocketCurrent, gb.rearSprocketCount)] : 0;
    // Front count over rear count: 13 and 48 give 0.271. The cast keeps the integer division from
    // yielding 0, and an empty list on either side gives a final drive of 0.
    sv->finalDrive = rear != 0 ? static_cast<double>(front) / rear : 0.0;
    SetupAids(bike);
    // Turns a per-minute value into a per-second one: 9000 becomes 150.
    sv->launchSpeed = RangeValue(bike->electronics.launchRpm, bike->electronics.launchRpmCurrent) / 60.0f;
}

// ---- masses ------------------------------------------------------------------

static void BoxMass(dMass* m, double mass, const Vec3& box, const Vec3& at)
{
    dMassSetBoxTotal(m, mass, box.x, box.y, box.z);
    dMassTranslate(m, at.x, at.y, at.z);
}

// The mass about the body's origin, its centre moved to the origin.
static void SetBodyMass(dBodyID body, dMass* m)
{
    if (!body)
        return;
    // ODE requires a body's centre of mass to lie at its origin. The translation carries the
    // inertia along to the new centre, and the offset is then set to exactly 0 to drop any
    // rounding left over.
    dMassTranslate(m, -m->c[0], -m->c[1], -m->c[2]);
    m->c[0] = m->c[1] = m->c[2] = 0;
    PhyBodySetMass(body, m);
}

// Caches the fuel the masses were built for. With set true and the fuel unchanged it returns at
// once; with only the fuel changed it redoes the chassis alone; with set cleared it redoes every
// body. A refused pose returns 1 before the cache is written, so the next call tries again.
int BikeSetMasses(LocalBike* bike)
{
    const BikeGeometry& g = bike->geometry;
    BikeMassState* ms = &bike->massState;
    // An electric bike counts as carrying no fuel, because run.fuel then holds battery capacity
    // and must not add weight.
    const float fuel = bike->engine.electric ? 0.0f : static_cast<float>(bike->run.fuel);
    const bool all = !ms->set;
    if (!all && fuel == ms->fuel)
        return 0;

    dMass m;
    const Vec3& ci = bike->chassis.inertia;
    dMassSetParameters(&m, bike->chassis.mass, 0, 0, 0, ci.x, ci.y, ci.z, 0, 0, 0);
    // The inertia is given about the chassis' own centre of mass, so it is set there first and
    // then moved out to the chassis frame, where the fuel can be added to it.
    dMassTranslate(&m, g.chassisMass.x, g.chassisMass.y, g.chassisMass.z);
    if (std::isfinite(fuel) && fuel > 0.0f) {
        dMass f;
        const double w = bike->fuel.tankWidth, l = bike->fuel.tankLength;
        if (std::isfinite(w) && std::isfinite(l) && w > 0.0 && l > 0.0) {
            // The fuel is a box over the tank's whole floor whose height follows the amount. 8
            // litres in a tank of 0.2 by 0.4 m stand 0.008 / 0.08 = 0.1 m high and weigh 5.92 kg.
            // The box stays centred on the fuel point at any level.
            BoxMass(&f, kFuelDensity * fuel,
                    Vec3{static_cast<float>(w), static_cast<float>(fuel * 0.001 / (w * l)), static_cast<float>(l)},
                    g.fuel);
        } else {
            // A tank of no area would be an infinitely tall box: the fuel
            // counts as a point mass.
            dMassSetZero(&f);
            f.mass = kFuelDensity * fuel;
            // The point has no inertia of its own, but moving it to the fuel point still gives it
            // the share that comes from its distance to the frame's origin.
            dMassTranslate(&f, g.fuel.x, g.fuel.y, g.fuel.z);
        }
        dMassAdd(&m, &f);
    }
    const Vec3 centre = {static_cast<float>(m.c[0]), static_cast<float>(m.c[1]), static_cast<float>(m.c[2])};
    dBodyID body = bike->chassis.body;
    if (body) {
        // The chassis frame stays where it is; the body follows its centre.
        const Vec3 old = ms->set ? ms->chassisCentre : g.chassisMass;
        Mat4 frame;
        PhyGetBodyMatrix(body, &frame, &old);
        const dReal* lv = dBodyGetLinearVel(body);
        const dReal* av = dBodyGetAngularVel(body);
        // ODE returns pointers into the body, so the velocities are copied before the body is
        // changed.
        const dVector3 v = {lv[0], lv[1], lv[2]};
        const Vec3 w = {static_cast<float>(av[0]), static_cast<float>(av[1]), static_cast<float>(av[2])};
        Vec3 shift, arm, dv;
        Vec3Sub(&shift, &centre, &old);
        Mat4RotateVec(&arm, &frame, &shift);
        // On a turning body the new centre moves at a different speed from the old one, by the
        // turn rate crossed with the shift. At 2 rad/s a shift of 0.01 m across the axis adds 0.02
        // m/s. Without this, burning fuel would nudge the motion of the chassis.
        Vec3Cross(&dv, &w, &arm);
        if (PhyGuardSetBodyPose(body, &frame, &centre) != 0)
            return 1;
        dBodySetLinearVel(body, v[0] + dv.x, v[1] + dv.y, v[2] + dv.z);
        dBodySetAngularVel(body, w.x, w.y, w.z);
        SetBodyMass(body, &m);
        // The collision shapes hang on the body's origin, which has just moved, so their offsets
        // are shifted to keep them in place on the chassis.
        PhyCollSetShiftOffsets(&bike->chassis.collision, &centre);
    }
    ms->chassisCentre = centre;
    ms->fuel = fuel;
    ms->set = 1;
    if (!all)
        return 0;

    // Only a full pass gets here: the masses of the remaining bodies do not depend on fuel.
    BoxMass(&m, bike->steering.mass, bike->steering.inertiaBox, Vec3{0, 0, 0});
    SetBodyMass(bike->steering.body, &m);
    if (bike->frontSuspension.body) {
        BoxMass(&m, bike->frontSuspension.mass, bike->frontSuspension.inertiaBox, Vec3{0, 0, 0});
        SetBodyMass(bike->frontSuspension.body, &m);
    }
    if (bike->rearSuspension.body) {
        BoxMass(&m, bike->rearSuspension.mass, bike->rearSuspension.inertiaBox, Vec3{0, 0, 0});
        SetBodyMass(bike->rearSuspension.body, &m);
    }
    for (BikeWheel& w : bike->wheels) {
        if (!w.body || !w.tyre)
            continue;
        const BrakeDisc& disc = w.discs[Index(w.discCurrent, w.discCount)];
        const Vec3& ti = w.tyre->inertia;
        // Tyre and disc turn as one body: 9 kg and 1.2 kg make 10.2 kg. Their inertias are added
        // without a shift, so both have to be given about the wheel's centre.
        dMassSetParameters(&m, w.tyre->mass + disc.mass, 0, 0, 0, ti.x + disc.inertia.x, ti.y + disc.inertia.y,
                           ti.z + disc.inertia.z, 0, 0, 0);
        SetBodyMass(w.body, &m);
    }
    return 0;
}

// ---- joints ------------------------------------------------------------------

int BikeSetupJoints(LocalBike* bike, const BikeTelemetry* tel)
{
    const BikeGeometry& g = bike->geometry;
    const BikeSetupValues& sv = bike->setupValues;
    const Mat4& B = *AsMat(tel->chassisPose);
    const Mat4& P = *AsMat(tel->steerPose);
    const Mat4& S = *AsMat(tel->swingarmPose);
    // Uses the centre BikeSetMasses stored, so on a placement the masses have to be set before the
    // joints.
    const Vec3 centre = bike->massState.set ? bike->massState.chassisCentre : g.chassisMass;
    // All bodies are posed before any joint is touched, because ODE stores anchors and axes
    // relative to where the bodies are at that moment. The first refusal ends the call, with the
    // bodies before it already moved and the joints left as they were.
    if (PlaceBody(bike->chassis.body, &B, &centre) != 0 || PlaceBody(bike->steering.body, &P, &g.steerMass) != 0 ||
        PlaceBody(bike->frontSuspension.body, AsMat(tel->frontSuspensionPose), &g.fsuspMass) != 0 ||
        PlaceBody(bike->rearSuspension.body, &S, &g.rsuspMass) != 0 ||
        PlaceBody(bike->wheels[0].body, AsMat(tel->wheels[0].pose), nullptr) != 0 ||
        PlaceBody(bike->wheels[1].body, AsMat(tel->wheels[1].pose), nullptr) != 0)
        return 1;

    // The lock is given in degrees to each side: 22 gives stops of -0.384 and 0.384 rad around the
    // straight-ahead pose.
    const float lock = static_cast<float>(bike->steering.lock * MTH_DEG_TO_RAD);
    const Vec3 steerAxis = Axis(P, 1);
    if (bike->steering.headJoint) {
        const Vec3 head = Point(P, g.steerJoint);
        PhyJointSetVector(dJointSetBallAnchor, bike->steering.headJoint, head.x, head.y, head.z);
        SetMotor(bike->steering.headMotor, steerAxis, Axis(P, 2), -lock, lock);
    }

    dJointID fork = bike->frontSuspension.joint;
    if (fork && bike->frontSuspension.body) {
        if (g.frontKind == BIKE_FRONT_TELESCOPIC) {
            PhyJointSetVector(dJointSetSliderAxis, fork, steerAxis.x, steerAxis.y, steerAxis.z);
            // The slider reads 0 in the topped-out pose and goes negative as the fork compresses,
            // so a static travel of 0.28 gives stops of -0.28 and 0.
            Stops(fork, true, -sv.frontStaticTravel, 0.0f);
        } else {
            const Vec3 pivot = Point(P, g.steerFsusp);
            const Vec3 x = Axis(P, 0);
            PhyJointSetVector(dJointSetHingeAnchor, fork, pivot.x, pivot.y, pivot.z);
            PhyJointSetVector(dJointSetHingeAxis, fork, x.x, x.y, x.z);
            const float range = static_cast<float>(sv.frontArmRange * MTH_DEG_TO_RAD);
            // A push arm turns the opposite way as the wheel rises. A range of 20 degrees gives
            // stops of -0.349 to 0 for it and 0 to 0.349 for the other arms.
            Stops(fork, false, g.frontKind == BIKE_FRONT_PUSH_ARM ? -range : range, 0.0f);
        }
    }

    if (bike->rearSuspension.body) {
        Vec3 local;
        // Has to use the same pivot fraction as the linkage solution in BikeComputeSuspension, or
        // the joint would sit away from the pivot the angles were solved for.
        Vec3Lerp(&local, &g.chassisRsuspMin, &g.chassisRsuspMax, sv.rear.pivotFraction);
        const Vec3 pivot = Point(B, local);
        PhyJointSetVector(dJointSetBallAnchor, bike->rearSuspension.pivotJoint, pivot.x, pivot.y, pivot.z);
        // The motor reads the swingarm's turn from this pose, negative as the
        // wheel rises, so the stroke down to the reference lies below 0.
        const float a = static_cast<float>((sv.rear.swingarmRefAngle - sv.rear.swingarmAngle) * MTH_DEG_TO_RAD);
        // One stop is always 0, the topped-out pose itself; the sign of a decides which. A
        // reference 20 degrees below the static angle gives -0.349 to 0, and equal angles lock the
        // swingarm.
        SetMotor(bike->rearSuspension.pivotMotor, Axis(S, 0), Axis(S, 2), a < 0.0f ? a : 0.0f, a < 0.0f ? 0.0f : a);
    }

    for (int i = 0; i < 2; i++) {
        dJointID hinge = bike->wheels[i].hinge;
        if (!hinge)
            continue;
        const Mat4& W = *AsMat(tel->wheels[i].pose);
        const Vec3 axle = Axis(W, 0);
        // The wheel turns about the x axis of its own pose, through the pose's origin.
        PhyJointSetVector(dJointSetHingeAnchor, hinge, W.m[3], W.m[7], W.m[11]);
        PhyJointSetVector(dJointSetHingeAxis, hinge, axle.x, axle.y, axle.z);
    }
    return 0;
}

// ---- placement ---------------------------------------------------------------

// A frame with z along forward, y as near to up as it allows, at origin.
static Mat4 GroundFrame(Vec3 forward, const Vec3& origin)
{
    // A direction of no length falls back to the z axis. World up then loses its part along
    // forward: for a climb of (0, 0.6, 0.8) that part is 0.6, which leaves (0, 0.64, -0.48), or
    // (0, 0.8, -0.6) at unit length.
    if (Vec3Normalize(&forward, &forward) != 0)
        forward = Vec3{0.0f, 0.0f, 1.0f};
    Vec3 up = {0.0f, 1.0f, 0.0f};
    float d;
    Vec3Dot(&d, &up, &forward);
    Vec3MulAdd(&up, &up, &forward, -d);
    if (Vec3Normalize(&up, &up) != 0)
        up = Vec3{0.0f, 0.0f, -1.0f}; // a vertical line: only reached by a broken query
    Mat4 m;
    Mat4FromTwoAxes(&m, &up, &forward);
    m.m[3] = origin.x;
    m.m[7] = origin.y;
    m.m[11] = origin.z;
    return m;
}

// Height of the ground under (x, z) near y; the hint itself where none lies.
static float GroundHeight(PhysWorld* world, float x, float z, float y)
{
    SurfaceContact c = {};
    if (world && PhyGroundContact(world, x, z, y, 0, &c) == 0 && std::isfinite(c.height))
        return c.height;
    return y;
}

static void EnableBodies(LocalBike* bike)
{
    dBodyID bodies[6] = {bike->chassis.body,        bike->steering.body,  bike->frontSuspension.body,
                         bike->rearSuspension.body, bike->wheels[0].body, bike->wheels[1].body};
    // ODE leaves a disabled body out of the step, so a bike that was at rest or stopped has to be
    // woken here. Bodies this bike does not have are skipped.
    for (dBodyID b : bodies) {
        if (b)
            dBodyEnable(b);
    }
    // In ODE a space is itself a geom, which is why the cast holds; enabling it brings the bike's
    // shapes back into collision.
    if (bike->space)
        dGeomEnable(reinterpret_cast<dGeomID>(bike->space));
}

// Writes the standing value into every entry and marks the ring as full, so the mean is right from
// the first step and holds nothing from before the placement. Slots without a ring still get their
// mean.
static void RefillMotion(LocalBike* bike, const Mat4& chassis, const Mat4& ground)
{
    for (MotionHistory& m : bike->motion) {
        if (!m.active)
            continue;
        Vec3 v = {0.0f, 0.0f, 0.0f}; // velocity and acceleration: the bike stands
        if (m.kind == MOTION_DIRECTION)
            v = Axis(chassis, 2);
        else if (m.kind == MOTION_UP)
            v = Axis(ground, 1);
        if (m.ring) {
            for (int i = 0; i < m.count; i++)
                m.ring[i] = v;
        }
        m.written = m.count;
        m.mean = v;
    }
}

// Poses the bike twice. The first pass, at the origin, shows where the tyres touch; the second
// uses the chassis pose that carries those contacts onto the world's ground. The point (x, z) is
// where the front contact goes, and y is the height near which ground is sought. The callers check
// that the coordinates are finite.
void BikePlaceRecord(LocalBike* bike, float x, float z, float heading, float y)
{
    BikeSetupValues* sv = &bike->setupValues;
    BikePoseValues* pv = &bike->poseValues;
    BikeComputeSuspension(bike, 1);
    *pv = BikePoseValues{};
    // The topped-out travels come from BikeComputeSuspension, so they can only be set after it,
    // and after the line above has zeroed the pose values.
    pv->frontTravel = sv->frontStaticTravel;
    pv->rearTravel = sv->rearStaticTravel;

    BikePoseInput in = {};
    Mat4Identity(AsMat(in.pose));
    BikeTelemetry tel;
    std::memset(&tel, 0, sizeof(tel));
    BikeComputeGeometry(bike, &tel, &in);

    // The two tyre bottoms, a little below the wheels, and the bike's own
    // ground frame through them.
    // Taken in the hub frame: the front wheel's own frame leans with the
    // rake, and a point below the axle along it would sink the front.
    Vec3 contact[2];
    for (int i = 0; i < 2; i++) {
        const float r = bike->wheels[i].tyre ? static_cast<float>(bike->wheels[i].tyre->radius) : 0.0f;
        // Once this point is laid on the ground, the tyre itself hangs above it by the clearance
        // and does not start inside the surface.
        const Vec3 below = {0.0f, -r - kBikePlaceClearance, 0.0f};
        Mat4 hub;
        BikeHubFrame(&hub, AsMat(tel.wheels[i].pose));
        Mat4TransformPoint(&contact[i], &hub, &below);
    }
    Vec3 line;
    Vec3Sub(&line, &contact[0], &contact[1]);
    // The horizontal distance between the contacts, used below to find where the rear wheel will
    // stand behind the front one.
    const float w = std::sqrt(line.x * line.x + line.z * line.z);
    const Mat4 bikeGround = GroundFrame(line, contact[0]);

    Mat4 turn;
    Mat4Identity(&turn);
    Mat4RotateY(&turn, heading);
    const Vec3 behind = {0.0f, 0.0f, -w};
    Vec3 back;
    Mat4RotateVec(&back, &turn, &behind);
    const Vec3 front = {x, GroundHeight(bike->world, x, z, y), z};
    // Ground is sought under both wheels, so a bike put on a slope is pitched to match it. Only
    // the direction of the line between the two heights is used; the position comes from the front
    // contact alone.
    const Vec3 rear = {x + back.x, GroundHeight(bike->world, x + back.x, z + back.z, y), z + back.z};
    Vec3 dir;
    Vec3Sub(&dir, &front, &rear);
    if (w <= 0.0f)
        dir = Vec3{-back.x, 0.0f, -back.z};
    // With no horizontal distance between the contacts there is no line to follow, so the heading
    // alone gives the direction.
    const Mat4 ground = GroundFrame(w > 0.0f ? dir : Axis(turn, 2), front);

    Mat4 inverse;
    Mat4InverseRigid(&inverse, &bikeGround);
    // The inverse takes the bike's front contact to the origin, and the ground frame then takes
    // the origin to the front point in the world, so the one lands exactly on the other with both
    // ground planes aligned.
    Mat4Mul(AsMat(in.pose), &ground, &inverse);
    std::memset(&tel, 0, sizeof(tel));
    BikeComputeGeometry(bike, &tel, &in);

    // Forces BikeSetMasses to redo every body, even when the fuel has not changed.
    bike->massState.set = 0;
    // A pose refused stops the bike where it stood, named; it is not placed.
    if (BikeSetMasses(bike) != 0 || BikeSetupJoints(bike, &tel) != 0)
        return;
    ClearDynamicWords(bike);
    EnableBodies(bike);

    BikeRiderPlace(bike);

    const Mat4& B = *AsMat(tel.chassisPose);
    // Yaw comes from where the chassis' z axis points over the ground: along world z it is 0
    // degrees, along world x it is 90.
    bike->run.initialYaw = static_cast<float>(std::atan2(B.m[2], B.m[10]) * MTH_RAD_TO_DEG);
    // Rounding can push the sine slightly past 1, for which asin returns NaN. A side value of 0.5
    // gives a roll of 30 degrees.
    const float side = B.m[4] < -1.0f ? -1.0f : (B.m[4] > 1.0f ? 1.0f : B.m[4]);
    bike->run.initialRoll = static_cast<float>(std::asin(side) * MTH_RAD_TO_DEG);
    RefillMotion(bike, B, ground);
    bike->run.distanceRidden = 0.0f;
    const float inertia = SecondInertia(bike->steering.body) + SecondInertia(bike->frontSuspension.body) +
                          SecondInertia(bike->wheels[0].body);
    // The steering gains scale with the inertia of everything that steers, which is read from the
    // bodies and so needs their masses set first. An inertia of 0.5 gives -300 and -15.
    sv->steerKp = -600.0f * inertia;
    sv->steerKd = 0.05f * sv->steerKp;

    // Wraps from 255 to 0, so it can be compared for a change but not for which is newer.
    bike->placeSequence = static_cast<uint8_t>(bike->placeSequence + 1);
    // Set only at the end, so a placement refused above does not mark the bike as running.
    bike->running = 1;
    BikeStepReset(bike);
}

// ---- respawn -----------------------------------------------------------------

static int FirstEcuPage(const LocalBike* bike)
{
    const BikeElectronics& e = bike->electronics;
    // Maps need more than one entry to count, since a single map leaves nothing to choose; the
    // other two need just one.
    const int exists[3] = {bike->engine.mapCount > 1, e.tcsCount > 0, e.engineBrakingCount > 0};
    int page = -1;
    // Stops at the first page that exists: one map and three traction settings give page 1. With
    // none of them it ends on page 2.
    for (int step = 0; step < 3; step++) {
        page++;
        if (exists[page])
            break;
    }
    return page;
}

// Restores fuel, tyres, temperatures and electronics before it places the bike. The order matters:
// ResetEngine reads holdMode, and the placement builds the chassis mass from run.fuel.
void BikeRespawnRecord(LocalBike* bike, float x, float z, float heading, float y, int holdMode)
{
    BikeRunState* run = &bike->run;
    BikeEngine* e = &bike->engine;
    run->holdMode = holdMode;
    bike->rider.offTrackDistance = 0.0;
    ResetEngine(bike);
    run->engineTemperature = e->optTemperature;
    run->coolantTemperature = e->optTemperature;
    run->thermostat = 0.0f;
    e->mapCurrent = e->mapSetting;
    run->primaryRatio = e->primaryCount > 0 ? e->primaries[Index(e->primaryCurrent, e->primaryCount)].ratio : 1.0;
    run->clutchRamps = VehRangeValue(&e->rampsAngle, e->rampsAngleCurrent);
    run->clutchPlate = VehRangeValue(&e->pressurePlate, e->pressurePlateCurrent);
    std::memset(run->gearWear, 0, sizeof(run->gearWear));

    run->fuel = e->electric ? static_cast<double>(bike->fuel.batteryCapacity)
                            : static_cast<double>(VehRangeValue(&bike->fuel.tank, bike->fuel.tankCurrent));

    const float air = bike->world ? bike->world->weather.airTemperature : 20.0f;
    // The tread is renewed only when the aid asks for it and tyre sets are not limited;
    // temperatures are reset either way.
    const bool resetTread = bike->aids.respawnResetsTyres && !bike->tyreSetsLimited;
    for (int i = 0; i < 2; i++) {
        BikeWheel* w = &bike->wheels[i];
        const TyreData* t = w->tyre;
        // A heater can only warm the tyre: set to 80 in air of 20 it gives 80, set to 15 it gives
        // the air's 20.
        const float temp = t && t->heater && t->heaterTemperature > air ? t->heaterTemperature : air;
        // Without a valid current set no stored set is changed, but the running temperatures and
        // pressure below are still filled in.
        if (w->tyreSetCurrent >= 0 && w->tyreSetCurrent < w->tyreSetCount) {
            TyreSet* set = &w->tyreSets[w->tyreSetCurrent];
            for (double& zt : set->zone_temperature)
                zt = temp;
            if (resetTread) {
                std::memset(set->zone_wear, 0, sizeof(set->zone_wear));
                std::memset(set->pickups, 0, sizeof(set->pickups));
            }
        }
        run->wheelReferenceTemperature[i] = temp;
        run->carcassTemperature[i] = temp;
        run->pressure[i] = t ? VehRangeValue(&t->pressure, w->pressureCurrent) : 0.0f;
    }
    run->discTemperature[0] = run->discTemperature[1] = air;

    BikeElectronics* ecu = &bike->electronics;
    ecu->pitLimiterOn = 0;
    ecu->launchControlOn = 0;
    ecu->tcsLevel = ecu->tcsSetting;
    ecu->engineBrakingLevel = ecu->engineBrakingSetting;
    ecu->antiWheelingLevel = ecu->antiWheelingSetting;
    ecu->ecuPage = FirstEcuPage(bike);
    bike->inputs.ridingStyle = bike->rider.kind == RIDER_KIND_STANDING ? 1 : 0;

    BikePlaceRecord(bike, x, z, heading, y);
    // Has to follow the placement. The anchor is the origin of the chassis frame in the world,
    // recovered from the body through the mass centre, which moves with the fuel.
    if (holdMode != 0) {
        Mat4 frame;
        PhyGetBodyMatrix(bike->chassis.body, &frame, &bike->massState.chassisCentre);
        run->holdAnchor = Vec3{frame.m[3], frame.m[7], frame.m[11]};
    }
    bike->clock = 0.0f;
    // A clock counting up from 0 does not give -1, so the first reading differs from the stored
    // one.
    bike->lastHundredths = -1;
}

// ---- the engine calls --------------------------------------------------------

int BikePlace(int id, float x, float z, float heading, float y)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !MthFinite(x, z, heading, y))
        return 1;
    // Fuel, temperatures and tyre wear stay as they are, and so does the hold mode, but the engine
    // is still reset along the way.
    BikePlaceRecord(bike, x, z, heading, y);
    return 0;
}

int BikeRespawn(int id, float x, float z, float heading, float y)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !MthFinite(x, z, heading, y))
        return 1;
    BikeRespawnRecord(bike, x, z, heading, y, 0);
    return 0;
}

// k is 0 or 1 and is stored as hold mode 1 or 2, because mode 0 means a free bike.
int BikeRespawnHeld(int id, float x, float z, float heading, float y, int k)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !MthFinite(x, z, heading, y) || k < 0 || k > 1)
        return 1;
    BikeRespawnRecord(bike, x, z, heading, y, k + 1);
    return 0;
}

int BikeApplySetup(int id, const BikeSetup* setup)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !setup || BikeValidateSetup(bike, setup) != 0)
        return 1;
    BikeSetup current;
    // Zeroed first, so the comparison below does not see leftover stack contents.
    std::memset(&current, 0, sizeof(current));
    BikeGetSetupFromRecord(bike, &current);
    // An identical setup ends here with success, so applying it again does not disturb a bike that
    // is being ridden.
    if (!BikeSetupDiffers(&current, setup))
        return 0;
    BikeApplySetupToRecord(bike, setup);
    BikeComputeSuspension(bike, 0);
    // Without a chassis body there is nothing to pose; the new values are kept for the next
    // placement.
    if (!bike->chassis.body)
        return 0;
    // The bodies are posed anew from where the chassis stands now.
    const Vec3 centre = bike->massState.set ? bike->massState.chassisCentre : bike->geometry.chassisMass;
    BikePoseInput in = {};
    PhyGetBodyMatrix(bike->chassis.body, AsMat(in.pose), &centre);
    // The joint stops count from the topped-out pose, so the suspension is returned to it before
    // the joints are set up again.
    bike->poseValues.frontTravel = bike->setupValues.frontStaticTravel;
    bike->poseValues.rearTravel = bike->setupValues.rearStaticTravel;
    BikeTelemetry tel;
    std::memset(&tel, 0, sizeof(tel));
    BikeComputeGeometry(bike, &tel, &in);
    BikeSetupJoints(bike, &tel); // a pose refused stops the bike, named
    return 0;
}
