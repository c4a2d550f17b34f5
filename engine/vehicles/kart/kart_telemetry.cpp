// The kart's telemetry snapshot, read from the state the last world step
// left: chassis, inputs, engine and gearbox, wheels, steering, driver and the
// geometry the post-step computed.
#include "engine/vehicles/kart/kart_telemetry.h"

#include "engine/core/vec_ops.h"
#include "engine/physics/detach_parts.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Copies one kart's state into a flat record that a caller can keep. KartGetTelemetry finds the
// kart by id, writes the plain fields itself and hands the rest to the Fill helpers, which read
// the kart but do not depend on one another's order. Reading is not free of effect: the steering
// sums and the shift result belong to a reader's view and are emptied once taken.
// KartTakeViewAverages draws on the same sums, so a caller that uses both with one view splits the
// samples between them.
static_assert(sizeof(DetachablePartState) == sizeof(int32_t) + sizeof(KartTelemetryPart) * KART_TELEMETRY_PARTS,
              "the parts export fills the telemetry's parts block");

namespace {

// The central pose x translation to point.
void FrameAt(float* dst, const Mat4& central, const Vec3& point)
{
    // The translation sits in elements 3, 7 and 11, the last column. With the central pose on the
    // left, the point is read in the central body's own axes, and the resulting frame keeps that
    // body's orientation.
    Mat4 t;
    Mat4Identity(&t);
    t.m[3] = point.x, t.m[7] = point.y, t.m[11] = point.z;
    Mat4 f;
    Mat4Mul(&f, &central, &t);
    VehCopyFrame(dst, f);
}

// A peak of zero, as in a zeroed wheel record, gives 0 instead of a division by zero. The sign of
// the value survives, so braking slip shows as a negative ratio.
float Ratio(float value, float peak)
{
    return peak != 0.0f ? value / peak : 0.0f;
}

Vec3 At(const Mat4& m, const Vec3& p)
{
    Vec3 out;
    Mat4TransformPoint(&out, &m, &p);
    return out;
}

Vec3 Mid(const Vec3& a, const Vec3& b)
{
    return Vec3{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
}

// The view indexes the arrays unchecked, so both callers test it for 0..2 first. Torque and rate
// share one sample count: a torque sum of 6 over 3 samples gives 2. All three must be emptied
// together, or the next mean would divide new sums by old samples.
void Averages(LocalKart* kart, int view, float* torque, float* rate)
{
    const int n = kart->columnSamples[view];
    *torque = n > 0 ? kart->columnTorqueSum[view] / static_cast<float>(n) : 0.0f;
    *rate = n > 0 ? kart->steerRateSum[view] / static_cast<float>(n) : 0.0f;
    kart->columnTorqueSum[view] = kart->steerRateSum[view] = 0.0f;
    kart->columnSamples[view] = 0;
}

void FillWheels(LocalKart* kart, KartTelemetry* out)
{
    // The static share of one wheel, the reference for loadRatio. With a base mass of 160 it is
    // 160 * 9.81 * 0.25 = 392.4, so a wheel loaded with 784.8 reports 2.
    const float quarterWeight = KartBaseMass(kart) * 9.81f * 0.25f;
    VehTyreRecord* fitted = nullptr;
    // The set index is held below both the stored count and the slot array's size. Without a valid
    // set the pointer stays null and the wear fields keep their zeros.
    if (kart->fittedSet >= 0 && kart->fittedSet < std::min(kart->sets.count, static_cast<int32_t>(VEH_TYRE_SETS)))
        fitted = kart->sets.slots[kart->fittedSet].records;
    for (int w = 0; w < KART_WHEELS; w++) {
        const KartWheel& kw = kart->wheels[w];
        KartTelemetryWheel& tw = out->wheels[w];
        tw.contact = kw.contact;
        tw.surfaceClass = VehReportedClass(kw.surfaceClass);
        tw.waterLevel = kw.wetness;
        tw.normalLoad = kw.load;
        VehCopyPoint(tw.forcePoint, kw.loadPoint);
        VehCopyPoint(tw.appliedNormal, kw.loadNormal);
        VehCopyFrame(tw.hubFrame, kw.hubFrame);
        // The point lies one unloaded tyre radius below the wheel centre along the level frame's
        // own y axis. It needs no contact, so a lifted wheel has one too.
        VehCopyPoint(tw.groundPoint, At(kw.levelFrame, Vec3{0.0f, -kw.tyre.radius, 0.0f}));
        // The positive peak scales both signs of slip: with a peak of 0.1, a slip of -0.05 reads
        // -0.5.
        tw.slipRatio = Ratio(kw.slips.kappa, kw.positivePeakSlip[0]);
        tw.slipAngleRatio = Ratio(kw.slipAngle, kw.peakSlipAngle);
        tw.loadRatio = Ratio(kw.load, quarterWeight);
        VehCopyPoint(tw.contactVelocity, kw.contactVelocity);
        // Wheels 2 and 3 turn with the rear axle, so their speed comes from the axle state.
        // KartWheelStep integrates a spin for the front pair only.
        tw.angularSpeed = w < 2 ? kw.spinSpeed : kart->rearAxleState.speed;
        tw.angle = VehDegrees360(kw.angle);
        tw.loadedRadius = kw.loadedRadius;
        tw.brakeShare = kw.brakeShare;
        tw.marbles = kw.marblesPickup;
        tw.grassDirt = kw.grassPickup;
        tw.sandDirt = kw.sandPickup;
        if (fitted) {
            for (int i = 0; i < 3; i++)
                tw.wear[i] = static_cast<float>(fitted[w].wear[i]);
        }
        KartTelemetryWheelForces& f = out->wheelForces[w];
        f.normalLoad = kw.load;
        // Wheels 0 and 2 are sign-flipped against 1 and 3: a stored camber of 2 leaves as -2 for
        // wheel 0 and as 2 for wheel 1.
        f.camber = (w == 0 || w == 2) ? -kw.camber : kw.camber;
        f.longitudinalDeflection = static_cast<float>(kw.slips.longDeflection);
        f.lateralDeflection = static_cast<float>(kw.slips.latDeflection);
        f.turn = static_cast<float>(kw.turn);
    }
}

void FillEngine(LocalKart* kart, KartTelemetry* out)
{
    const KartEngineState& es = kart->engineState;
    const KartEngine& e = kart->engine;
    out->effectiveThrottle = es.effectiveThrottle;
    out->engineSpeed = es.n;
    out->engineStopped = es.stalled || es.broken ? 1 : 0;
    out->limiter = es.cut;
    // Dividing by two pi turns radians per second into turns per second: 628.3 becomes about 100.
    out->secondAxisSpeed = static_cast<float>(kart->drivelineState.secondAxisSpeed / MTH_TWO_PI);
    out->gear = kart->gearboxState.gear;
    out->fuel = static_cast<float>(es.fuel);
    out->headHeat = static_cast<float>(es.headHeat);
    out->cylinderTemperature = static_cast<float>(es.cylinderTemperature);
    out->waterTemperature = static_cast<float>(es.waterTemperature);
    out->thermostat = es.thermostat;
    // The first match wins: a kart with radiator data shows its water, an electric one without it
    // the cylinder, and the rest the head.
    out->shownTemperature =
        e.radiator.count != 0 ? out->waterTemperature : (e.electric ? out->cylinderTemperature : out->headHeat);
    out->radiatorBlind = es.radiatorBlind;
    out->radiatorBlindMax = VehRangeValue(&e.radiator, e.radiator.count);
    out->starter = es.starter;
    out->engineWear = static_cast<float>(es.wear);
    out->fuelFilm = es.fuelFilm;
    const KartGearboxState& gs = kart->gearboxState;
    out->gearLever = gs.leverPosition;
    const int gears = std::clamp(kart->gearbox.gearCount, 0, static_cast<int>(KART_MAX_GEARS));
    // Damage slot 0 is skipped, so the output is shifted by one: with 6 gears, damage[1] to
    // damage[6] land in gearDamage[0] to gearDamage[5]. The clamp on the count keeps a bad value
    // from running past the array.
    for (int g = 0; g < gears; g++)
        out->gearDamage[g] = static_cast<float>(gs.damage[g + 1]);
    // Both triples are ordered mean, minimum, maximum. Without samples the mean is 0, but the two
    // extremes go out as stored.
    const float dog[3] = {gs.torqueCount > 0 ? gs.torqueSum / static_cast<float>(gs.torqueCount) : 0.0f, gs.torqueMin,
                          gs.torqueMax};
    const float speed[3] = {gs.speedDiffCount > 0 ? gs.speedDiffSum / static_cast<float>(gs.speedDiffCount) : 0.0f,
                            gs.speedDiffMin, gs.speedDiffMax};
    std::copy(dog, dog + 3, out->dogTorque);
    std::copy(speed, speed + 3, out->engageSpeedDiff);
}

// The kingpin's angles, trail and scrub, and the axle's angle to the front
// frame, of spindle i.
void FillKnuckle(const LocalKart* kart, int i, KartTelemetryKnuckle* out)
{
    const double toDeg = MTH_RAD_TO_DEG;
    const Mat4& n = kart->knuckles[i].knuckle;
    const KartWheel& w = kart->wheels[i];
    // Column 1 of the knuckle pose is the kingpin's direction in world axes. It is then read in
    // two frames: the contact frame for the angles and the hub frame for the lengths.
    const Vec3 k = Mat4Column(n, 1);
    const Vec3 kc = ToFrame(w.contactFrame, k);
    // The lean is measured from the contact frame's y axis towards z, then negated. A kingpin with
    // y 0.985 and z -0.174 there reads about 10 degrees.
    out->kingpinAlong = static_cast<float>(std::atan2(kc.z, kc.y) * -toDeg);
    // Spindle 1 is mirrored, so the same inward or outward lean has the same sign on both sides.
    out->kingpinAcross = static_cast<float>(std::atan2(kc.x, kc.y) * (i == 0 ? toDeg : -toDeg));
    const Vec3 kh = ToFrame(w.hubFrame, k);
    const Vec3 o = {n.m[3] - w.hubFrame.m[3], n.m[7] - w.hubFrame.m[7], n.m[11] - w.hubFrame.m[11]};
    const Vec3 oh = ToFrame(w.hubFrame, o);
    // Follows the kingpin line from the knuckle's origin to the hub's height and takes the z
    // distance left there. It uses the axis's y part as 1, which fits a near-upright kingpin. With
    // oh.z 0, oh.y 0.05 and kh.z -0.2 the trail is 0.01. Scrub does the same along x, mirrored for
    // spindle 1.
    out->trail = oh.z - oh.y * kh.z;
    out->scrub = i == 0 ? oh.x - oh.y * kh.x : oh.y * kh.x - oh.x;
    const Vec3 a = ToFrame(kart->bodyPoses[0], Mat4Column(w.hubFrame, 0));
    // The angle is counted from the front body's z axis, so an axle lying exactly along its x axis
    // reads 90 degrees, not 0.
    out->axleAngle = static_cast<float>(std::atan2(a.x, a.z) * toDeg);
}

void FillSteering(LocalKart* kart, KartTelemetry* out)
{
    out->steering = kart->steering;
    out->columnAngle = kart->columnAngle;
    for (int i = 0; i < 2; i++) {
        const KartKnuckleState& kn = kart->knuckles[i];
        KartTelemetrySteer& st = out->steer[i];
        VehCopyFrame(st.steerFrame, kn.steer);
        const float toe = kart->spindles[i].toe;
        // Toe is stored per spindle but acts in opposite senses: with a steer angle of 5, no
        // offset and a toe of 1 on both, spindle 0 reports 6 and spindle 1 reports 4.
        st.steerAngle = kn.steerAngle + kn.steerOffset + (i == 0 ? toe : -toe);
        st.camberOffset = kn.camberOffset;
        st.steerOffset = kn.steerOffset;
        VehCopyFrame(out->knuckles[i].knuckleFrame, kn.knuckle);
        FillKnuckle(kart, i, &out->knuckles[i]);
        VehCopyPoint(out->steeringPoints[i], kn.columnPoint);
        // The four points are grouped by end, not by side: 0 and 1 are at the column, 2 and 3 at
        // the knuckles.
        VehCopyPoint(out->steeringPoints[2 + i], kn.knucklePoint);
    }
    VehCopyFrame(out->columnFrame, kart->columnSteered);
}

void FillGeometry(LocalKart* kart, KartTelemetry* out)
{
    const Mat4& central = kart->bodyPoses[1];
    FrameAt(out->driverFrame, central, kart->geometry.driver);
    FrameAt(out->eyesFrame, central, kart->geometry.driverEyes);
    FrameAt(out->standFrame, central, kart->geometry.standLink);
    Vec3 ground[KART_WHEELS];
    for (int w = 0; w < KART_WHEELS; w++) {
        const KartWheel& kw = kart->wheels[w];
        ground[w] = At(kw.levelFrame, Vec3{0.0f, -kw.tyre.radius, 0.0f});
        out->cornerFlexAngle[w] = kart->cornerState[w].flexAngle;
        VehCopyPoint(out->cornerPoints[w], Vec3{kart->cornerState[w].frame.m[3], kart->cornerState[w].frame.m[7],
                                                kart->cornerState[w].frame.m[11]});
    }
    // Wheelbase and tracks are measured between the points under the wheels, so they follow flex
    // and steering instead of repeating set-up values.
    const Vec3 front = Mid(ground[0], ground[1]), rear = Mid(ground[2], ground[3]);
    out->wheelbase = Vec3DistanceF(&front, &rear);
    out->frontTrack = Vec3DistanceF(&ground[0], &ground[1]);
    out->rearTrack = Vec3DistanceF(&ground[2], &ground[3]);
    const Vec3 mc = At(central, kart->massCentre);
    const Plane& g = kart->groundPlane;
    // The plane equation gives a signed height, in true length when the normal has unit length.
    // For a plane with b 1, d -2 and a and c 0, a centre at y 2.25 stands 0.25 above it.
    out->massCentreHeight = g.a * mc.x + g.b * mc.y + g.c * mc.z + g.d;
    out->wingHeight[0] = kart->wingHeights[0];
    out->wingHeight[1] = kart->wingHeights[1];
    out->wingPosition = kart->wing.movable ? kart->wingPosition : 0.0f;
    for (int h = 0; h < 2; h++) {
        for (int b = 0; b < 2; b++)
            VehCopyPoint(out->hingeAnchors[h][b], kart->hingeAnchors[h][b]);
    }
    out->rearAxleSpeed = kart->rearAxleState.speed;
    // The mean is taken on the stored angles, before the conversion. Averaging angles on either
    // side of a full turn would mislead: 350 and 10 degrees give 180, while 350 and 370 give 360.
    out->rearWheelAngle = VehDegrees360(0.5f * (kart->wheels[2].angle + kart->wheels[3].angle));
    out->rearBrakeFraction = kart->rearAxleState.brakeFraction;
    // The current type stands in until a valid set is fitted, whose own type then replaces it. An
    // index outside the type table reports 0.
    int type = kart->tyres.typeCurrent;
    if (kart->fittedSet >= 0 && kart->fittedSet < std::min(kart->sets.count, static_cast<int32_t>(VEH_TYRE_SETS)))
        type = kart->sets.slots[kart->fittedSet].typeIndex;
    out->tyreType = type >= 0 && type < std::min(kart->tyres.typeCount, static_cast<int32_t>(VEH_TYRE_SET_TYPES))
                        ? kart->tyres.types[type].fileIndex
                        : 0;
}

// The driver's animation: gesture progress and ramp by gesture number, the
// hand's and the head's state.
void FillDriver(const LocalKart* kart, KartTelemetry* out)
{
    const KartDriverAnim& a = kart->anim;
    out->armRaised = a.handsOff;
    out->handsOff = a.handsOffLevel;
    float progress = 0.0f, ramp = 0.0f;
    // Each case scales time to its gesture's length: 0.15 s into gesture 1 is 0.5, and gesture 5
    // needs 2 s to reach 1. The result is not clamped. The ramp doubles as a flag, since an
    // unlisted gesture leaves it at 0 and nothing is written below.
    switch (a.gesture) {
    case 1:
    case 2:
        progress = a.gestureTime / 0.3f, ramp = 0.3f;
        break;
    case 3:
        progress = a.gestureTime, ramp = 0.3f;
        break;
    case 4:
    case 6:
    case 7:
        progress = a.gestureTime / 1.2f, ramp = 0.2f;
        break;
    case 5:
        progress = a.gestureTime * 0.5f, ramp = 0.2f;
        break;
    case 8:
        progress = a.gestureTime * 2.0f, ramp = 0.2f;
        break;
    case 9:
        // This gesture follows the front brake input, not the clock, so its progress can go back
        // as well as forward.
        progress = kart->inputs.frontBrake, ramp = 0.1f;
        break;
    case 10:
        progress = a.gestureTime, ramp = 0.2f;
        break;
    default:
        break;
    }
    if (ramp > 0.0f) {
        out->gesture = a.gesture;
        out->gestureProgress = progress;
        out->gesturePhase = a.gesturePhase;
        // The blend is scaled by the gesture's own ramp: 0.1 of a 0.2 ramp gives 0.5.
        out->gestureRamp = a.gestureBlend / ramp;
    }
    if (a.handKind == KART_HAND_CLUTCH || a.handKind == KART_HAND_RADIATOR_COVER) {
        const bool clutch = a.handKind == KART_HAND_CLUTCH;
        out->handAnimation = a.handKind;
        // The clutch hand is posed by the gearbox's actual clutch state, the radiator cover hand
        // by elapsed time.
        out->handValue = clutch ? static_cast<float>(kart->gearboxState.clutch) : a.handTime;
        out->handPhase = a.handPhase;
        out->handRamp = a.handBlend / (clutch ? 0.1f : 0.2f);
    }
    // Head kinds other than these two are reported as none, yet the phase and timer still go out
    // as stored.
    out->headMovement = a.headKind == KART_HEAD_FIRST || a.headKind == KART_HEAD_SECOND ? a.headKind : KART_HEAD_NONE;
    out->headPhase = a.headPhase;
    out->headTimer = a.headValue;
    // The one value of the driver step that no other field carries, and the
    // one that placement clears beside those it names: the distance travelled
    // since placing.
    out->driverAnimation = static_cast<float>(a.distance);
}

} // namespace

int KartTakeViewAverages(int id, int view, float* torque, float* rate)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    // The cast also rejects negative views, since -1 becomes a huge unsigned number. All arguments
    // are tested before the sums are touched, so a failed call loses no samples.
    if (!kart || static_cast<unsigned>(view) > 2 || !torque || !rate)
        return 1;
    Averages(kart, view, torque, rate);
    return 0;
}

int KartGetTelemetry(int id, KartTelemetry* out, int view)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || !out)
        return 1;
    // The helpers rely on this clearing: they skip fields without data, such as gestures, wear and
    // idle motion slots, and would otherwise leave the caller's old values there.
    std::memset(out, 0, sizeof(*out));
    if (!kart->running)
        return 1;
    out->valid = 1;
    const bool ownView = static_cast<unsigned>(view) <= 2;
    if (ownView)
        Averages(kart, view, &out->steeringTorque, &out->steeringRate);
    const KartWheel* w = kart->wheels;
    // A signed mean of the left and right wheels: slips of 0.1 and -0.1 cancel to 0, so the
    // per-wheel values are needed to see a difference.
    out->frontSlip = 0.5f * (w[0].slips.kappa + w[1].slips.kappa);
    out->rearSlip = 0.5f * (w[2].slips.kappa + w[3].slips.kappa);
    out->frontSlipAngle = 0.5f * (w[0].slipAngle + w[1].slipAngle);
    out->rearSlipAngle = 0.5f * (w[2].slipAngle + w[3].slipAngle);
    VehCopyFrame(out->pose, kart->bodyPoses[1]);
    VehCopyPoint(out->velocity, kart->velocity);
    out->speed = kart->speed;
    VehCopyPoint(out->angularVelocity, kart->localAngularVelocity);
    VehCopyPoint(out->acceleration, kart->localAcceleration);
    const KartInputs& in = kart->inputs;
    out->throttle = in.throttle;
    out->brake = in.brake;
    out->frontBrake = in.frontBrake;
    out->clutch = in.clutch;
    FillEngine(kart, out);
    if (ownView) {
        out->shiftResult = kart->gearboxState.result[view];
        // Only this view's copy is cleared, so the other two readers still see the same shift.
        kart->gearboxState.result[view] = 0;
    }
    FillWheels(kart, out);
    FillSteering(kart, out);
    FillGeometry(kart, out);
    FillDriver(kart, out);
    DetachablePartState parts;
    PhyPartsExportState(&kart->parts, &parts);
    // The copy starts at partCount and runs on over the parts array behind it. The count and the
    // parts must therefore stay adjacent and in this order; the assert at the top checks the size
    // only.
    std::memcpy(&out->partCount, &parts, sizeof(parts));
    // The fraction is cut off, not rounded: 12.3456 s becomes 12345.
    out->clockMs = static_cast<int32_t>(kart->clock * 1000.0f);
    for (int s = 0; s < KART_MOTION_SLOTS; s++) {
        if (kart->motion[s].active)
            VehCopyPoint(out->motionHistory[s], kart->motion[s].mean);
    }
    return 0;
}
