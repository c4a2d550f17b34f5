// Telemetry read-back of a local bike.
#include "engine/bike/bike_telemetry.h"

#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/linkage.h"
#include "engine/bike/rider_body.h"
#include "engine/bike/suspension.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>
#include <cstring>

namespace {

// Copies the whole matrix array as raw floats, so dst must have room for sizeof(m.m) bytes. The
// translation sits at elements 3, 7 and 11, which later code reads back out of the copied wheel
// poses.
void Put(float* dst, const Mat4& m)
{
    std::memcpy(dst, m.m, sizeof(m.m));
}

void Put(float* dst, const Vec3& v)
{
    dst[0] = v.x, dst[1] = v.y, dst[2] = v.z;
}

// Multiplies the pose by a pure translation on its right, so p is taken along the pose's own axes
// and the rotation stays as it was.
Mat4 Translated(const Mat4& pose, const Vec3& p)
{
    Mat4 t, out;
    Mat4Identity(&t);
    Mat4AddTranslation(&t, p.x, p.y, p.z);
    Mat4Mul(&out, &pose, &t);
    return out;
}

// A null body gives the identity, so a part without a body reads as standing unrotated at the
// world origin. The centre is handed on to the physics call; the wheels and the rider pass null.
Mat4 PoseOf(dBodyID body, const Vec3* centre)
{
    Mat4 m;
    Mat4Identity(&m);
    if (body)
        PhyGetBodyMatrix(body, &m, centre);
    return m;
}

// a / b, or 0 where b leaves no finite quotient: the menus draw these.
float Ratio(double a, double b)
{
    // A zero divisor is caught before dividing; the finite test then catches overflow and NaN,
    // which also become 0.
    const double q = b != 0.0 ? a / b : 0.0;
    return std::isfinite(q) ? static_cast<float>(q) : 0.0f;
}

// Mass of the disc now fitted to a wheel, or 0 when the wheel has no discs.
float DiscMass(const BikeWheel& w)
{
    if (w.discCount <= 0)
        return 0.0f;
    // The index is clamped into the list: with 3 discs, a current index of 5 reads disc 2 and -1
    // reads disc 0.
    const int d = w.discCurrent < 0 ? 0 : (w.discCurrent >= w.discCount ? w.discCount - 1 : w.discCurrent);
    return static_cast<float>(w.discs[d].mass);
}

// Damping ratios and natural frequency of one end: spring rate k and the
// coefficients over the motion factor squared; 0 wherever a denominator is 0.
struct EndReadout {
    // The frequency is in cycles per second; the four others are fractions of critical damping,
    // where 1 is critical.
    float frequency, bump, bumpFast, rebound, reboundFast;
};

// The factor is wheel travel per unit of spring travel. Both the spring rate and the damper
// coefficients are divided by its square, which refers them to the wheel. The flag doubled means
// that two spring and damper units share the end.
EndReadout EndOf(float springRate, float factor, bool doubled, float mass, const BikeDamperLaw& law)
{
    EndReadout r = {};
    const double c2 = static_cast<double>(factor) * factor;
    // Written as negated comparisons so that a NaN factor or mass is turned away along with zero
    // and negative ones.
    if (!(c2 > 0.0) || !(mass > 0.0f))
        return r;
    // With a rate of 10000 and a factor of 0.5 the wheel sees 10000 / 0.25 = 40000, or 80000 when
    // two springs work side by side.
    double k = springRate / c2;
    if (doubled)
        k *= 2.0;
    if (!(k > 0.0))
        return r;
    // Dividing by 1 changes nothing; Ratio serves here to turn a result that is not finite into 0.
    r.frequency = Ratio(std::sqrt(k / mass) * (1.0 / MTH_TWO_PI), 1.0);
    double critical = 2.0 * std::sqrt(k * mass);
    // The law describes one damper. Halving the critical value has the same effect on the ratios
    // as doubling each coefficient for the pair, while k already holds both springs.
    if (doubled)
        critical *= 0.5;
    // The fast coefficient is entry 2 of a three-stage law and entry 1 of any other.
    const int fast = law.threeStage ? 2 : 1;
    r.bump = Ratio(law.bump[0] / c2, critical);
    r.bumpFast = Ratio(law.bump[fast] / c2, critical);
    r.rebound = Ratio(law.rebound[0] / c2, critical);
    r.reboundFast = Ratio(law.rebound[fast] / c2, critical);
    return r;
}

// The ground frame of the heights and read-outs: the bike's ground frame
// moved to the midpoint of the two contact points, inverted.
Mat4 InverseGround(const LocalBike* bike, const BikeTelemetry* t)
{
    // Works on a copy, so the step's own ground frame stays as it is. The contact points are read
    // from the telemetry, so FillWheels must have run before this.
    Mat4 g = bike->step.groundFrame, inv;
    g.m[3] = 0.5f * (t->wheels[0].contactPoint[0] + t->wheels[1].contactPoint[0]);
    g.m[7] = 0.5f * (t->wheels[0].contactPoint[1] + t->wheels[1].contactPoint[1]);
    g.m[11] = 0.5f * (t->wheels[0].contactPoint[2] + t->wheels[1].contactPoint[2]);
    Mat4InverseRigid(&inv, &g);
    return inv;
}

// Treats each end as a mass on a spring, with the mass found by sharing the chassis, steering and
// riding rider between the two contact points. It reads the wheel entries of the telemetry, so it
// must follow FillWheels. Each early return leaves the read-outs at the 0 they were cleared to.
void SuspensionReadouts(const LocalBike* bike, BikeTelemetry* t)
{
    if (!t->wheels[0].inContact || !t->wheels[1].inContact)
        return;
    const BikeGeometry& g = bike->geometry;
    const BikeSetupValues& sv = bike->setupValues;
    float m = 0.0f;
    Vec3 P = {0, 0, 0};
    float chassisMass = static_cast<float>(bike->chassis.mass);
    // Fuel weighs on the chassis, so the read-outs shift as the tank empties; an electric bike
    // adds nothing here.
    if (!bike->engine.electric)
        chassisMass += 0.74f * static_cast<float>(bike->run.fuel);
    if (bike->chassis.body)
        BikeAccumMass(&m, &P, bike->chassis.body, chassisMass);
    if (bike->steering.body)
        BikeAccumMass(&m, &P, bike->steering.body, static_cast<float>(bike->steering.mass));
    // A fallen rider no longer loads the springs and is left out of both the mass and its centre.
    if (!bike->rider.fallen && bike->rider.body)
        BikeAccumMass(&m, &P, bike->rider.body, static_cast<float>(bike->rider.bodyMass));
    const Mat4 inv = InverseGround(bike, t);
    Vec3 local;
    Mat4TransformPoint(&local, &inv, &P);
    const Vec3 c0 = {t->wheels[0].contactPoint[0], t->wheels[0].contactPoint[1], t->wheels[0].contactPoint[2]};
    const Vec3 c1 = {t->wheels[1].contactPoint[0], t->wheels[1].contactPoint[1], t->wheels[1].contactPoint[2]};
    const float w = Length(c0 - c1);
    // Coincident contact points would make the division by w below meaningless; the negated test
    // also stops a NaN.
    if (!(w > 0.0f))
        return;
    // The frame's origin is midway between the contacts and z runs forward, so the offset over the
    // wheelbase plus one half is the front share. With w = 1.4, local.z = -0.07 and m = 200, f is
    // 0.45, which puts 90 on the front and 110 on the rear. The share is not clamped: a centre
    // beyond a contact point gives the other end a negative mass, and EndOf answers that with
    // zeros.
    const float f = local.z / w + 0.5f;
    const float mf = f * m, mr = (1.0f - f) * m;

    EndReadout front = {}, rear = {};
    if (g.frontKind == BIKE_FRONT_TELESCOPIC) {
        // A fork sliding along the raked axis lifts the wheel by the cosine of the rake per unit
        // of slide. At 25 degrees that is 0.906, so the rate at the wheel is about 1.22 times the
        // spring's.
        front = EndOf(sv.front.springRate, static_cast<float>(std::cos(sv.rakeAngle * MTH_DEG_TO_RAD)),
                      !bike->frontSuspension.monoShock, mf, sv.front.damper);
    } else if (g.frontKind == BIKE_FRONT_PUSH_ARM || g.frontKind == BIKE_FRONT_TRAIL_ARM) {
        // The arm has no constant factor, so one is averaged over the spring's range: the arm's
        // angle is solved at both ends and the arc swept at radius L is divided by R. A swing of
        // 20 degrees at L = 0.35 over R = 0.1 gives about 1.22. If R is 0 or either solve returns
        // nonzero, the front read-outs stay 0.
        const float base = sv.front.preload + sv.front.rideHeight;
        const float R = g.frontLength - sv.front.preload;
        const float L = Length(g.frontWheel - g.fsuspJoint);
        float a1 = 0.0f, a2 = 0.0f;
        if (R != 0.0f && VehLinkageAngle(&g, base, &a1) == 0 && VehLinkageAngle(&g, base + R, &a2) == 0)
            front = EndOf(sv.front.springRate, Ratio((a2 - a1) * MTH_DEG_TO_RAD * L, R),
                          !bike->frontSuspension.monoShock, mf, sv.front.damper);
    }
    // A rigid front has no spring to read: its read-outs stay 0.
    if (g.rearKind != BIKE_REAR_HARDTAIL && g.rearLength != 0.0f) {
        const BikeRearSuspensionSetup& r = sv.rear;
        float a1 = 0.0f, a2 = 0.0f;
        // The linkage is solved at both ends of the shock's stroke; if either solve returns
        // nonzero, the rear read-outs stay 0.
        if (VehLinkageSolve(&g, r.pivotFraction, r.preload + r.rideHeight, r.rodLength, &a1) == 0 &&
            VehLinkageSolve(&g, r.pivotFraction, r.preload + g.rearLength + r.rideHeight, r.rodLength, &a2) == 0) {
            // The height the axle gains over the full stroke, divided by that stroke. Going from 5
            // to 15 degrees with a 0.6 arm and a 0.05 stroke gives about 2.06. The sign does not
            // matter, because EndOf squares the factor.
            const double ratio =
                (std::sin(a2 * MTH_DEG_TO_RAD) - std::sin(a1 * MTH_DEG_TO_RAD)) * r.swingarmLength / g.rearLength;
            rear = EndOf(r.springRate, static_cast<float>(ratio), bike->rearSuspension.twinShock != 0, mr, r.damper);
        }
    }
    t->frontNaturalFrequency = front.frequency;
    t->rearNaturalFrequency = rear.frequency;
    t->frontBumpDamping = front.bump;
    t->rearBumpDamping = rear.bump;
    t->frontBumpFastDamping = front.bumpFast;
    t->rearBumpFastDamping = rear.bumpFast;
    t->frontReboundDamping = front.rebound;
    t->rearReboundDamping = rear.rebound;
    t->frontReboundFastDamping = front.reboundFast;
    t->rearReboundFastDamping = rear.reboundFast;
}

// Fills both wheel entries. The ground frame, the geometry read-outs and the suspension read-outs
// take contact points, poses and loads from these entries and not from the bike, so this has to
// run before them.
void FillWheels(const LocalBike* bike, BikeTelemetry* t, const Mat4 wheelPose[2])
{
    // Half of 4.905 per kilogram is a quarter of the weight at 9.81. A 240 kg bike gives 588.6, so
    // a wheel that carries half of its weight shows a load ratio of 2.
    const float quarterWeight = BikeTotalMass(bike) * 4.905f * 0.5f;
    const BikeSetupValues& sv = bike->setupValues;
    for (int i = 0; i < 2; i++) {
        BikeTelemetryWheel& w = t->wheels[i];
        const BikeWheel& wheel = bike->wheels[i];
        const BikeWheelContact& c = bike->contact[i];
        Put(w.pose, wheelPose[i]);
        w.spin = static_cast<float>(bike->step.wheelSpin[i]);
        // A wheel in the air has no loaded radius to show, so the unloaded outer radius stands in.
        w.loadedRadius = c.in_contact ? c.loaded_radius : c.outer_radius;
        w.torusRadius = wheel.tyre ? static_cast<float>(wheel.tyre->torusRadius) : 0.0f;
        w.inContact = c.in_contact ? 1 : 0;
        Put(w.contactPoint, c.contact_point);
        Put(w.contactVelocity, c.slip_velocity);
        Put(w.contactNormal, c.contact_normal);
        w.surfaceMaterial = c.surface_class;
        w.wetness = c.wetness;
        // Slip is shown relative to this wheel's entries in the setup's slip table: 1 means the
        // slip equals the entry, and an entry of 0 reads as 0.
        w.longitudinalRatio = Ratio(c.kappa, sv.aidSlips[i][2]);
        w.lateralRatio = Ratio(c.alpha_deg, sv.aidSlips[i][3]);
        w.loadRatio = Ratio(c.radial_force, quarterWeight);
        Put(w.tyreVector, c.low_point);
        w.compound = wheel.currentTyre;
        const int set = wheel.tyreSetCurrent;
        // The index must lie within both the number of sets held and the capacity of the array;
        // otherwise the set's pickups, temperatures and wear stay 0.
        if (set >= 0 && set < wheel.tyreSetCount && set < BIKE_MAX_TYRE_SETS) {
            const TyreSet& ts = wheel.tyreSets[set];
            for (int k = 0; k < 4; k++)
                w.tyrePickups[k] = ts.pickups[k];
            for (int z = 0; z < 3; z++) {
                // Without the sensor the temperatures stay 0, while the wear is reported either
                // way.
                if (bike->electronics.tyreTemperatureSensor)
                    w.tyreTemperatures[z] = static_cast<float>(ts.zone_temperature[z]);
                w.tyreWear[z] = static_cast<float>(ts.zone_wear[z]);
            }
        }
        w.brakePressure = static_cast<float>(bike->drive.brakes.pressure[i]);
        w.load = c.radial_force;
    }
}

// A limb slot as the read-back shows it: active, its control, phase and fade.
void PutLimb(const BikeRiderLimb& l, int32_t* active, float* input, int32_t* state, float* phase)
{
    // An idle limb writes nothing and relies on the cleared record for its zeros. For an active
    // one the timer is scaled by 0.1, so 0.05 reads as half a phase.
    if (!l.active)
        return;
    *active = 1;
    *input = l.value;
    *state = l.phase;
    *phase = l.timer / 0.1f;
}

// States outside 1 to 3 mean no dab, and the fields stay 0. The amount follows the lean about the
// contact line, while the blend follows the timer of the dab.
void FillDab(const LocalBike* bike, BikeTelemetry* t)
{
    const BikeRider& r = bike->rider;
    const int m = r.dabState;
    if (m < 1 || m > 3)
        return;
    const double a = bike->step.massCentreLean;
    if (r.dabSide == 0) {
        // This side counts negative lean, from 0 at -20 degrees to 1 at -60, so -40 gives 0.5. The
        // other side mirrors it with positive lean.
        t->dabSide = -1;
        t->dabAmount = a > -20.0 ? 0.0f : (a < -60.0 ? 1.0f : static_cast<float>((-a - 20.0) / 40.0));
    } else {
        t->dabSide = 1;
        t->dabAmount = a < 20.0 ? 0.0f : (a > 60.0 ? 1.0f : static_cast<float>((a - 20.0) / 40.0));
    }
    t->dabFading = m == 1 ? 0 : 1;
    // State 1 shows the dab in full. A timer of 0.05 gives one third in state 2 and two thirds in
    // state 3, so the two states run in opposite directions.
    t->dabBlend = m == 1 ? 1.0f : (m == 2 ? r.dabTimer / 0.15f : 1.0f - r.dabTimer / 0.15f);
}

// A seated rider is placed from the chassis and a fallen one from his own body. The gesture, limb
// and look fields below that choice are filled in both cases.
void FillRider(const LocalBike* bike, BikeTelemetry* t, const Mat4& chassis)
{
    const BikeRider& r = bike->rider;
    t->riderFallen = r.fallen ? 1 : 0;
    if (!r.fallen) {
        Put(t->riderPose, Translated(chassis, bike->geometry.rider));
        t->standRatio = static_cast<float>(r.standRatio);
        t->riderPitch = static_cast<float>(r.pitchOut);
        t->riderLean = static_cast<float>(r.lean);
        const float a = r.prevBikePitch;
        // Ramps from 0 at 15 degrees to 1 at 30, so 22.5 gives 0.5.
        t->pitchBlend = a < 15.0f ? 0.0f : (a > 30.0f ? 1.0f : (a - 15.0f) / 15.0f);
        t->riderBikePitch = r.bikePitchCopy;
        t->travelHeading = r.travelHeading;
    } else {
        // Replaces the lean that BikeFillTelemetry has already written, so this method has to run
        // after that assignment.
        t->contactLineLean = 0.0f;
        t->fallenTime = static_cast<int32_t>(r.fallenTime * 1000.0f);
        Vec3 p = r.fallRef;
        if (r.gestureKind == GESTURE_FALL_LEFT || r.gestureKind == GESTURE_FALL_RIGHT) {
            // The fall animation carries the body from where it left the
            // seat to where it lies.
            const float b =
                r.detachBlend <= 0.0f || r.gestureTime >= r.detachBlend ? 1.0f : r.gestureTime / r.detachBlend;
            // A gesture time of 0.3 with a detach blend of 1.2 puts the offset a quarter of the
            // way from detachPoint to fallRef. A blend length of 0 or less goes straight to the
            // end and avoids a division by zero.
            p = (r.fallRef - r.detachPoint) * b + r.detachPoint;
        }
        // The offset is taken along the axes of the rider's own body, so it turns with the body as
        // it tumbles.
        Put(t->riderPose, Translated(PoseOf(r.body, nullptr), p));
    }
    t->stopRatio = r.stopRatio;
    t->footSide = r.footSide;
    t->gestureKind = r.gestureKind;
    const float length = BikeGestureLength(r.gestureKind);
    // Held gestures have no length: their phase is their time.
    t->gesturePhase = r.gestureTime / (length > 0.0f ? length : 1.0f);
    t->gestureState = r.gestureState;
    const int k = r.gestureKind;
    const bool slowFade =
        k == GESTURE_LOOK_BACK_LEFT_STANDING || k == GESTURE_LOOK_BACK_RIGHT_STANDING || k == GESTURE_WIN_STANDING;
    // The divisor is the time of a full fade: a blend of 0.1 reads as 0.5 for most gestures but as
    // 0.25 for the three slow ones.
    t->gestureBlend = r.gestureBlend / (slowFade ? 0.4f : 0.2f);
    if (r.raiseArm.active) {
        t->armRaise = 1;
        t->armRaiseTime = r.raiseArm.time;
        t->armRaiseState = r.raiseArm.phase;
        t->armRaisePhase = r.raiseArm.timer / 0.45f;
    }
    PutLimb(r.clutchHand, &t->clutchHand, &t->clutchHandInput, &t->clutchHandState, &t->clutchHandPhase);
    PutLimb(r.frontBrakeHand, &t->brakeHand, &t->brakeHandInput, &t->brakeHandState, &t->brakeHandPhase);
    PutLimb(r.rearBrakeFoot, &t->rearBrakeFoot, &t->rearBrakeFootInput, &t->rearBrakeFootState, &t->rearBrakeFootPhase);
    t->shiftFoot = r.shiftFoot.kind;
    // The kind is written in any case, so a reader can tell an idle foot from one whose value
    // happens to be 0.
    if (r.shiftFoot.kind != SHIFT_FOOT_IDLE) {
        t->shiftFootValue = r.shiftFoot.value;
        t->shiftFootWords[0] = r.shiftFoot.words[0];
        t->shiftFootWords[1] = r.shiftFoot.words[1];
    }
    t->headTurnSide = r.headTurn.side;
    t->headTurnState = r.headTurn.phase;
    t->headTurnValue = r.headTurn.value;
    t->distanceRidden = bike->run.distanceRidden;
    t->slideFlag = r.slideFlag;
    t->offTrackDistance = static_cast<float>(r.offTrackDistance);
    t->ridingStyle = bike->inputs.ridingStyle;
    t->airborne = r.airborne;
    t->airborneBlend = r.airborneBlend;
    t->lookSide = r.cornerLookSide;
    t->lookBlend = r.cornerLookBlend;
    t->lookState = r.cornerLookState;
    // Reaches 1 once the look blend is 0.2 and stays there; a blend of 0.1 gives 0.5.
    t->lookBlendScaled = r.cornerLookBlend * 5.0f < 1.0f ? r.cornerLookBlend * 5.0f : 1.0f;
    FillDab(bike, t);
    Mat4 target;
    // The target pose is held relative to the chassis, and this product brings it into the world.
    Mat4Mul(&target, &chassis, &r.poseTarget);
    Put(t->riderTargetPose, target);
}

void FillEngine(const LocalBike* bike, BikeTelemetry* t)
{
    const BikeRunState& run = bike->run;
    const BikeEngineState& e = bike->drive.engine;
    const BikeElectronics& ecu = bike->electronics;
    t->engineThrottle = static_cast<float>(run.appliedThrottle);
    t->engineSpeed = static_cast<float>(run.engineSpeed);
    // A broken engine and a stalled one read the same here.
    t->engineStopped = e.broken ? 1 : (run.stalled ? 1 : 0);
    t->engineLimiter = e.limiterIndicator;
    t->fuel = static_cast<float>(run.fuel);
    t->engineTemperature = run.engineTemperature;
    t->waterTemperature = run.coolantTemperature;
    // Needs a starter fitted, the starter input held at 1 and an engine still below the speed up
    // to which the starter turns it.
    t->starterActive =
        bike->engine.starter && bike->inputs.starterInput == 1 && run.engineSpeed < bike->engine.starterMaxSpeed ? 1
                                                                                                                 : 0;
    const BikeShaftState& sh = bike->drive.shafts;
    // Dividing by two pi turns radians into turns. The middle entry is taken from the shaft's
    // angle, while the two around it are speeds.
    t->drivelineSpeeds[0] = static_cast<float>(sh.inputSpeed / MTH_TWO_PI);
    t->drivelineSpeeds[1] = static_cast<float>(sh.inputAngle / MTH_TWO_PI);
    t->drivelineSpeeds[2] = static_cast<float>(sh.outputSpeed / MTH_TWO_PI);
    t->outputShaftTorque = static_cast<float>(sh.outputTorque);
    t->pitLimiterOn = ecu.pitLimiterOn;
    t->pitLimiterCut = e.pitIndicator;
    t->launchControlOn = ecu.launchControlOn;
    t->launchControlCut = e.launchIndicator;
    t->ecuPage = ecu.ecuPage;
    const int map = bike->engine.mapCurrent;
    // The index is checked against the maps held and the array's capacity; a bad one leaves the
    // name empty. The copy is sized by the source, so the telemetry's field must be at least as
    // large as the map's short name.
    if (map >= 0 && map < bike->engine.mapCount && map < BIKE_MAX_ENGINE_MAPS)
        std::memcpy(t->engineMapShortName, bike->engine.maps[map].shortName, sizeof(bike->engine.maps[map].shortName));
    t->tcsLevel = ecu.tcsLevel;
    t->engineBrakingLevel = ecu.engineBrakingLevel;
    t->antiWheelingLevel = ecu.antiWheelingLevel;
    t->ecuActive = e.ecuFlags;
    t->brakeDiscTemperature[0] = run.discTemperature[0];
    t->brakeDiscTemperature[1] = run.discTemperature[1];
    t->engineWear = static_cast<float>(e.overRevDamage);
    t->clutchEngagement = static_cast<float>(e.clutchEngagement);
    t->shiftThrottle = static_cast<float>(bike->drive.gearbox.throttle);
    t->shiftClutch = static_cast<float>(bike->drive.gearbox.clutch);
    t->wingForces[0] = bike->drive.aero.wingDrag;
    t->wingForces[1] = bike->drive.aero.wingDownforce;
}

// Relies on the contact points, poses and loads that FillWheels put in the telemetry. Heights are
// found by carrying chassis points into the ground frame and reading their y.
void FillGeometryReadouts(const LocalBike* bike, BikeTelemetry* t, const Mat4& chassis, const Mat4& swingarm)
{
    const BikeGeometry& g = bike->geometry;
    const BikeStepState& s = bike->step;
    const Vec3 c0 = {t->wheels[0].contactPoint[0], t->wheels[0].contactPoint[1], t->wheels[0].contactPoint[2]};
    const Vec3 c1 = {t->wheels[1].contactPoint[0], t->wheels[1].contactPoint[1], t->wheels[1].contactPoint[2]};
    t->wheelbase = Length(c0 - c1);
    t->casterAngle = s.rake;
    t->trail = s.trail;
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        Vec3 pivot;
        // The pivot can be set anywhere between two chassis points, so the length of the swingarm
        // is measured from where this setup puts it to the rear wheel's centre.
        Vec3Lerp(&pivot, &g.chassisRsuspMin, &g.chassisRsuspMax, bike->setupValues.rear.pivotFraction);
        const Vec3 rearCentre = {t->wheels[1].pose[3], t->wheels[1].pose[7], t->wheels[1].pose[11]};
        t->swingarmLength = Length(rearCentre - PointFromFrame(chassis, pivot));
    }
    const Mat4 inv = InverseGround(bike, t);
    Vec3 p = PointFromFrame(chassis, g.groundClearanceRef), q;
    Mat4TransformPoint(&q, &inv, &p);
    t->groundClearance = q.y;
    p = PointFromFrame(chassis, g.seatHeightRef);
    Mat4TransformPoint(&q, &inv, &p);
    t->seatHeight = q.y;
    const float sum = t->wheels[0].load + t->wheels[1].load;
    if (sum > 0.0f) {
        const float r = t->wheels[0].load / sum;
        // The expression reduces to 100 times the front share: loads of 900 and 1100 give 45. With
        // no load on either wheel the field stays 0.
        t->frontLoadPercent = ((2.0f * r - 1.0f) + 1.0f) * 0.5f * 100.0f;
    }
    t->comHeight = s.massCentreGround.y;
    // A linked stand moves with the swingarm, whereas a paddock stand is placed on the chassis,
    // midway between its two link points and turned along the line that joins them.
    if (g.standKind == BIKE_STAND_LINKED) {
        Put(t->standPose, Translated(swingarm, g.standLink1));
    } else if (g.standKind == BIKE_STAND_PADDOCK) {
        Vec3 dir = g.standLink1 - g.standLink2;
        Mat4 o, placed;
        Mat4Identity(&o);
        Mat4FromDirection(&o, &dir, 0.0f);
        // Transposing inverts the rotation. It comes before the translation is added so that it
        // acts on the rotation alone, and it is done in place, so Mat4Transpose must accept the
        // same matrix as source and result.
        Mat4Transpose(&o, &o);
        const Vec3 mid = (g.standLink1 + g.standLink2) * 0.5f;
        Mat4AddTranslation(&o, mid.x, mid.y, mid.z);
        Mat4Mul(&placed, &chassis, &o);
        Put(t->standPose, placed);
    }
    t->rearSuspensionType = g.rearKind;
    const BikeRearSuspensionState& rs = bike->rearState;
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        Put(t->linkagePoints[0], rs.mounts[0]);
        Put(t->linkagePoints[1], rs.mounts[1]);
        // The classic rear has its two mounts shown but leaves the rocker, rod and joint at 0.
        if (g.rearKind != BIKE_REAR_CLASSIC) {
            Put(t->linkagePose1, rs.rockerPose);
            Put(t->linkagePose2, rs.rodPose);
            Put(t->linkagePoints[2], rs.linkJoint);
        }
    }
}

} // namespace

// Adds up the masses of the parts from the bike's records and not from its physics bodies. Fuel is
// not counted, the rider counts even after a fall, and a wheel without a tyre adds just its disc.
float BikeTotalMass(const LocalBike* bike)
{
    const TyreData* ft = bike->wheels[0].tyre;
    const TyreData* rt = bike->wheels[1].tyre;
    float m = static_cast<float>(bike->chassis.mass);
    m += static_cast<float>(bike->steering.mass);
    m += static_cast<float>(bike->frontSuspension.mass);
    m += (ft ? static_cast<float>(ft->mass) : 0.0f) + DiscMass(bike->wheels[0]);
    m += static_cast<float>(bike->rearSuspension.mass);
    m += (rt ? static_cast<float>(rt->mass) : 0.0f) + DiscMass(bike->wheels[1]);
    m += static_cast<float>(bike->rider.bodyMass);
    return m;
}

// Clears the record first, because the helpers skip whatever does not apply and count on finding 0
// there. The wheels are filled before the geometry and suspension read-outs that use them. The
// bike is not const: reading a valid channel empties that channel's sums and its gear event.
void BikeFillTelemetry(LocalBike* bike, BikeTelemetry* t, int channel)
{
    std::memset(t, 0, sizeof(*t));
    const BikeGeometry& g = bike->geometry;
    BikeStepState& s = bike->step;
    // Poses come straight from the bodies, so that a bike read right after
    // its placement shows where it stands before any step.
    const Mat4 chassis = PoseOf(bike->chassis.body, &bike->massState.chassisCentre);
    const Mat4 steer = PoseOf(bike->steering.body, &g.steerMass);
    // For a rigid front this is just a placeholder, since the block that uses the slider makes the
    // same test.
    const Mat4 slider = g.frontKind != BIKE_FRONT_RIGID ? PoseOf(bike->frontSuspension.body, &g.fsuspMass) : Mat4{};
    // A hardtail has no swingarm body, so the chassis pose takes its place for a stand linked to
    // the swingarm.
    const Mat4 swingarm = g.rearKind != BIKE_REAR_HARDTAIL ? PoseOf(bike->rearSuspension.body, &g.rsuspMass) : chassis;
    const Mat4 wheelPose[2] = {PoseOf(bike->wheels[0].body, nullptr), PoseOf(bike->wheels[1].body, nullptr)};

    t->free = bike->run.holdMode == 0 ? 1 : 0;
    Put(t->chassisPose, chassis);
    Put(t->velocity, s.originVelocity);
    t->speed = Length(s.originVelocity);
    Put(t->angularVelocity, s.angularVelocityLocal);
    Put(t->gForce, s.gForce);
    Put(t->steerPose, steer);
    t->steerRatio = Ratio(s.steerAngle, bike->steering.lock);
    t->steerAngle = s.steerAngle;
    // Each channel keeps its own sums, so one reader does not use up the samples of another. Ten
    // samples that sum to 25 read as a mean of 2.5, and the next read starts afresh. A channel
    // outside the range reads the rest of the telemetry and consumes nothing.
    // BIKE_TELEMETRY_CHANNELS must not exceed the 3 channels of the feedback arrays.
    if (channel >= 0 && channel < BIKE_TELEMETRY_CHANNELS) {
        const int n = s.feedbackCount[channel];
        if (n > 0) {
            t->steerGravityMomentMean = s.feedback[channel][0] / static_cast<float>(n);
            t->steerTorqueMean = s.feedback[channel][1] / static_cast<float>(n);
        }
        s.feedback[channel][0] = s.feedback[channel][1] = s.feedback[channel][2] = 0.0f;
        s.feedbackCount[channel] = 0;
        t->gearEngageEvent = bike->drive.gearbox.result[channel];
        // The gear event is handed out once per channel and then cleared, so a second read does
        // not repeat it.
        bike->drive.gearbox.result[channel] = 0;
    }
    Put(t->forkPose, Translated(steer, Vec3{0.0f, 0.0f, bike->setupValues.forkOffset}));
    FillWheels(bike, t, wheelPose);

    // Until the first step after a placement the suspensions stand at the
    // travels the bodies were built at.
    const bool stepped = s.ringCounter > 0;
    if (g.frontKind != BIKE_FRONT_RIGID) {
        const BikeFrontSuspensionState& f = bike->frontState;
        Put(t->frontSuspensionPose, slider);
        t->frontTravel = stepped ? f.travel : bike->poseValues.frontTravel;
        t->frontTravelVelocity = -f.v;
        // The share of the fork's length its spring stands extended to, read
        // from the bodies as they stand: what the pose of a remote bike, a
        // replay or a stand reads back. The step's own length is a step old,
        // millimetres behind a fork that dives under the brakes.
        t->frontTravelRatio =
            Ratio(BikeFrontSpringLength(&g, &bike->setupValues.front, &steer, &slider), g.frontLength);
        // What is left of the fork's stroke. It uses the travel set just above, so the order
        // matters: a length of 0.12, a preload of 0.01 and a travel of 0.04 leave 0.07.
        t->frontStroke = g.frontLength - bike->setupValues.front.preload - t->frontTravel;
    }
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        const BikeRearSuspensionState& r = bike->rearState;
        Put(t->swingarmPose, swingarm);
        const BikeRearSuspensionSetup& rs = bike->setupValues.rear;
        const double a = s.swingarmAngle * MTH_DEG_TO_RAD, a0 = rs.swingarmRefAngle * MTH_DEG_TO_RAD;
        t->rearAxleTravel = static_cast<float>((std::sin(a) - std::sin(a0)) * rs.swingarmLength);
        // The wheel's travel is its rise from the shock topped out (the setup's
        // swingarm angle) to where the swingarm stands now, as the fork's is
        // counted from its top: the garage shows it as the rear sag. The step's
        // own value sets both angles from the setup, the whole stroke.
        const double top = std::sin(rs.swingarmAngle * MTH_DEG_TO_RAD), bottom = std::sin(a0);
        // The sign makes travel grow towards the reference angle whichever way the setup's angles
        // run. With sines of 0.10 at the top, -0.08 at the bottom and 0.04 now, a 0.6 arm gives
        // 0.036.
        const double risen = (std::sin(a) - top) * (bottom < top ? -1.0 : 1.0) * rs.swingarmLength;
        t->rearTravel = stepped ? static_cast<float>(risen) : bike->poseValues.rearTravel;
        t->rearTravelVelocity = -r.v;
        // The share of the shock's stroke the swingarm stands at, as the pose
        // of a remote bike, a replay or a stand reads it back through the
        // linkage: the garage's wheel travel above is neither in the shock's
        // measure nor counted from the same end.
        t->rearTravelRatio = Ratio(stepped ? r.x : bike->poseValues.rearTravel, g.rearLength);
    }

    FillEngine(bike, t);
    // Must stay ahead of FillRider, which sets this back to 0 for a fallen rider.
    t->contactLineLean = static_cast<float>(s.leanVertical);
    t->throttleInput = static_cast<float>(s.throttle);
    t->frontBrakeInput = static_cast<float>(s.frontBrake);
    t->rearBrakeInput = static_cast<float>(s.rearBrake);
    t->clutchInput = static_cast<float>(s.clutch);
    t->gearLever = bike->drive.lever.position;
    t->gear = bike->drive.gearbox.gear;
    t->offTrackAccumulator = static_cast<float>(bike->derived.offTrackDirt);
    FillRider(bike, t, chassis);

    Put(t->riderViewPose, Translated(chassis, g.riderView));
    Put(t->tCamPose, Translated(chassis, g.tCam));
    t->placeSequence = bike->placeSequence;
    t->clockMs = static_cast<int32_t>(bike->clock * 1000.0f);
    // Bounded by both the bike's slots and those the telemetry can show; an inactive slot keeps
    // its cleared pose.
    for (int i = 0; i < BIKE_MOTION_SLOTS && i < BIKE_MOTION_SLOTS_SHOWN; i++)
        if (bike->motion[i].active)
            Put(t->motionHistory[i], bike->motion[i].mean);
    t->holdMode = bike->run.holdMode;
    FillGeometryReadouts(bike, t, chassis, swingarm);
    SuspensionReadouts(bike, t);
    t->pitchAngle = static_cast<float>(s.pitch);
    t->leanAngle = static_cast<float>(s.steer.lean);
}

// Returns 0 on success and 1 when there is no output record, no such bike or a bike that is not
// running.
int BikeGetTelemetry(int id, BikeTelemetry* out, int channel)
{
    if (!out)
        return 1;
    // Cleared before the lookup, so a failed call leaves zeros and not the values of an earlier
    // read.
    std::memset(out, 0, sizeof(*out));
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !bike->running)
        return 1;
    BikeFillTelemetry(bike, out, channel);
    return 0;
}
