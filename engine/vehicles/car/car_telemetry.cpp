// The car's telemetry snapshot and its suspension rates. The suspension's
// drawn frames and linkage points come from a solve of each axle at its
// current travels into a scratch block, so a reader sees the solver's points
// of the moment without the car's own blocks being touched.
#include "engine/vehicles/car/car_telemetry.h"

#include "engine/core/maths.h"
#include "engine/physics/detach_parts.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_linkage.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_setup.h"
#include "engine/vehicles/car/car_steering.h"
#include "engine/vehicles/car/car_wheel.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_telemetry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// CarGetTelemetry copies the exported parts state in one block that starts at partCount and runs
// on into parts. These two checks keep that copy in bounds: the sizes must agree and no padding
// may sit between the count and the records.
static_assert(sizeof(DetachablePartState) == sizeof(int32_t) + CAR_REC_PARTS * CAR_REC_PART_BYTES,
              "the parts export fills the telemetry's parts block");
static_assert(offsetof(CarTelemetry, parts) == offsetof(CarTelemetry, partCount) + sizeof(int32_t),
              "the parts follow their count");

namespace {

// Divides a boost density into a plain factor, so a density of 2.45 is reported as 2.
constexpr float kAirDensityBoost = 1.225f;
constexpr float kTwoPi = 2.0f * MTH_PI_F;

// The axle count comes from loaded geometry, so it is clamped before it bounds any loop or array
// index here.
int Axles(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// a / b, or 0 where that is not a finite number.
float Quotient(double a, double b)
{
    // A zero divisor gives 0 before any division, and a NaN or infinite operand is caught by the
    // finite check. Callers can therefore chain calls without testing each divisor, but cannot
    // tell a true 0 from a figure that could not be formed.
    const double q = b != 0.0 ? a / b : 0.0;
    return std::isfinite(q) ? static_cast<float>(q) : 0.0f;
}

Vec3 Mid(const Vec3& a, const Vec3& b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

float Distance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(Dot(d, d));
}

// The axle's linkage inputs as the car holds them now, at travel scale x the
// side's travel (or at the given travels), solved under chassis into block.
// The solve of a drag-link axle rewrites the pitman frame, which the step
// reads: it is put back.
void SolveScratch(LocalCar* car, int a, const Mat4& chassis, const float travel[2], CarAxleLinkage* block)
{
    // The reference is to the car's own axle, which is only read; the solver works on the copy in
    // block.
    const CarAxle& axle = car->axles[a];
    const CarAxleData& d = car->geometry.axles[a];
    *block = axle.linkage;
    // Only these three kinds with a steering link take a rack position; other axles are solved
    // with the rack at 0.
    const bool rack =
        (d.kind == CAR_SUSP_DOUBLE_WISHBONE || d.kind == CAR_SUSP_MACPHERSON || d.kind == CAR_SUSP_SOLID) &&
        d.steerLink != CAR_LINK_NONE;
    block->rackPosition = rack ? CarRackPosition(car, car->steering.value) : 0.0f;
    for (int i = 0; i < 2; i++) {
        // The setup values live on the axle's side and are copied over those in the linkage copy,
        // so the solve uses the current setup.
        const CarAxleSide& sd = axle.sides[i];
        CarSideLinkage& s = block->sides[i];
        // Travel comes from the caller: the snapshot passes the present travels, the rate
        // calculation passes fractions of full droop.
        s.travel = travel[i];
        s.camber = sd.camberValue;
        s.caster = sd.casterValue;
        s.compress = sd.rideHeight.compress;
        s.rideHeight = sd.rideHeightValue;
        s.toe = sd.toeValue;
        s.spindleLength = sd.spindleLength;
        s.kingpinInclination = sd.kingpinInclination;
        s.casterOffset = sd.casterOffset;
    }
    const Mat4 pitman = car->steering.pitmanFrame;
    CarSolveAxleLinkage(car, a, &chassis, block);
    car->steering.pitmanFrame = pitman;
}

const CarShock& SideShock(const CarAxle& axle, int i)
{
    // A mono-shock axle keeps its one shock in entry 0, and both sides get that same entry.
    // Callers must allow for the sharing themselves, as the spring and damping sums below do.
    return axle.shocks[axle.monoShock ? 0 : i];
}

// Gesture times over the gesture's length, blend timers over its ramp.
float GestureTime(const CarDriverAnim& an, float handbrake)
{
    // A time of 0.6 in gesture 4 gives 0.5. Gesture 14 has no running time here: it reports the
    // handbrake input instead, and gestures without a case pass their time on unscaled.
    switch (an.gesture) {
    case 4:
    case 6:
    case 7:
        return an.gestureTime / 1.2f;
    case 5:
    case 13:
        return an.gestureTime / 1.5f;
    case 14:
        return handbrake;
    default:
        return an.gestureTime;
    }
}

float GestureValue(const CarDriverAnim& an)
{
    const int g = an.gesture;
    // The ramp is 0.3 for gesture 3 and 0.2 for the listed others, so a timer of 0.1 gives a third
    // or a half.
    if (g == 3)
        return an.gestureValue / 0.3f;
    if ((g >= 4 && g <= 8) || g == 13 || g == 14)
        return an.gestureValue / 0.2f;
    return an.gestureValue;
}

// The car is not const here because reading a slot's shift result and peak boost also clears them.
void FillDrive(LocalCar* car, CarTelemetry* out, int slot)
{
    const CarDrive& dr = car->drive;
    out->throttle = dr.inputs.throttle;
    out->brake = dr.inputs.brake;
    out->clutch = dr.inputs.clutch;
    out->handbrake = dr.inputs.handbrake;
    const CarEngineState& e = dr.engine;
    out->engineThrottle = e.effectiveThrottle;
    out->engineSpeed = e.n;
    // A stalled engine and a broken one are reported alike.
    out->engineStopped = (e.stalled || e.broken) ? 1 : 0;
    out->revLimiter = e.limiterIndicator;
    // Dividing by a full turn changes radians into revolutions: 62.8 rad/s becomes about 10 turns
    // per second.
    out->drivetrainSpeed = dr.drivetrain.angularVelocity / kTwoPi;
    out->drivetrainTorque = dr.drivetrain.torque;
    CarGearboxState& gb = car->drive.gearbox;
    out->gear = gb.engaged;
    out->synchroTorque = gb.syncTorque;
    out->synchroDrivetrain = gb.syncTorqueDrive;
    out->shiftBlocked = gb.blocked;
    out->fuel = static_cast<float>(car->fuelTank.fuel);
    out->engineTemperature = static_cast<float>(e.temperature);
    out->oilPressure = e.oilPressure;
    out->waterTemperature = static_cast<float>(e.waterTemperature);
    out->starter = e.starterEngaged;
    out->turbo = car->engine.turbo.valid;
    out->turbineSpeed = e.turbo.turbineSpeed;
    out->boost = e.turbo.boostDensity / kAirDensityBoost;
    // Each slot has its own copy of the shift result and peaks, so one reader's clearing does not
    // take them from another. Any other slot number leaves these fields at the zero fill and
    // clears nothing.
    if (slot >= 0 && slot <= 2) {
        out->shiftResult = gb.result[slot];
        gb.result[slot] = 0;
        CarTurboState& t = car->drive.engine.turbo;
        out->peakBoostSet = t.peakSet[slot];
        out->peakBoost = t.peak[slot] / kAirDensityBoost;
        // The flag and the peak are cleared together, so the next read covers only what came after
        // this one.
        t.peakSet[slot] = 0;
        t.peak[slot] = 0.0f;
    }
    out->engineDamage = static_cast<float>(e.damage);
    out->gearboxThrottle = static_cast<float>(gb.throttle);
    out->gearboxClutch = static_cast<float>(gb.clutch);
}

void FillWheel(LocalCar* car, int w, CarTelemetry* out)
{
    const CarWheel& wh = car->wheels[w];
    CarTelemetryWheel& t = out->wheels[w];
    t.contact = wh.contact;
    t.surfaceClass = VehReportedClass(wh.surfaceClass);
    t.wetness = wh.wetness;
    t.load = wh.load;
    VehCopyPoint(t.contactPoint, wh.contactPoint);
    VehCopyPoint(t.groundNormal, wh.contactNormal);
    VehCopyFrame(t.frame, wh.frame);
    // One tyre radius down the upright's own y axis, so the point leans with the upright. The
    // radius is the one at rest, without the growth with spin that CarWheelStep adds.
    VehCopyPoint(t.lowest, PointFromFrame(wh.upright, {0.0f, -wh.tyre.radius, 0.0f}));
    // Slips are scaled per wheel: a kappa of 0.05 reads 0.5 and a slip angle of 4 reads 0.5. The
    // axle means in CarGetTelemetry stay unscaled, so the two must not be compared directly.
    t.longSlip = wh.slips.kappa / 0.1f;
    t.slipAngle = wh.slipAngle / 8.0f;
    VehCopyPoint(t.contactVelocity, wh.contactVelocity);
    t.angularVelocity = wh.spin;
    t.rotation = VehDegrees360(wh.rotation);
    t.loadedRadius = wh.loadedRadius;
    t.brakeShare = wh.brakeShare;
    t.pickup[0] = wh.marblesPickup;
    t.pickup[1] = wh.grassPickup;
    t.pickup[2] = wh.sandPickup;
    t.pickup[3] = wh.dirtPickup;
    // Without a fitted tyre record the wear stays at the zero fill.
    if (const VehTyreRecord* rec = CarWheelRecord(car, w))
        for (int i = 0; i < 3; i++)
            t.wear[i] = static_cast<float>(rec->wear[i]);
    // The current type is clamped before indexing, so an out-of-range choice reads the nearest
    // valid entry.
    const VehTyreSetType& type =
        car->tyres.types[std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1)];
    // Stagger is reported only for a wheel whose wheelTyre entry is -1; the others read 0.
    t.stagger = type.wheelTyre[w] == -1 ? static_cast<float>(type.stagger.current) : 0.0f;
    CarTelemetryWheelDynamics& dyn = out->dynamics[w];
    dyn.load = wh.load;
    // Even wheels are on the left, and their sign is flipped: a camber of 3 is reported as -3 on
    // wheel 0 and as 3 on wheel 1.
    dyn.camber = (w % 2 == 0) ? -wh.camber : wh.camber;
    dyn.longRelaxation = static_cast<float>(wh.slips.longDeflection);
    dyn.latRelaxation = static_cast<float>(wh.slips.latDeflection);
}

// Caster, kingpin inclination, trail, scrub and toe of a side whose wheel has
// been on the ground for two steps.
void FillSideGeometry(const LocalCar* car, int a, int i, const CarAxleLinkage& block, CarTelemetry* out)
{
    const CarWheel& wh = car->wheels[2 * a + i];
    // Leaving early keeps the side's figures at 0, since the contact frame used below needs a
    // wheel on the ground.
    if (!wh.contact || !wh.previousContact)
        return;
    CarTelemetrySuspSide& s = out->susp[a].sides[i];
    const Mat4& kingpin = block.sides[i].kingpin;
    // The block was solved under the chassis pose, so this steering axis is in world coordinates.
    const Vec3 axis = FromFrame(kingpin, {0.0f, 1.0f, 0.0f});
    Vec3 k;
    // Caster and inclination are measured in the contact frame, so they include the car's attitude
    // to the ground and not just the setup angles.
    Mat4RotateVecInv(&k, &wh.contactFrame, &axis);
    const float side = i == 0 ? 1.0f : -1.0f;
    // An axis whose top leans back has a negative z: k = (0, 0.995, -0.1) gives a caster of about
    // 5.7 degrees.
    s.caster = static_cast<float>(-std::atan2(k.z, k.y) * MTH_RAD_TO_DEG);
    // The side factor mirrors x, so two sides leaning symmetrically read the same sign.
    s.kingpinInclination = static_cast<float>(side * std::atan2(k.x, k.y) * MTH_RAD_TO_DEG);
    Vec3 kw;
    Mat4RotateVecInv(&kw, &wh.upright, &axis);
    const Vec3 o = PointToFrame(wh.upright, Origin(kingpin));
    // Follows the kingpin axis from its origin to the height of the upright's origin, taking the
    // axis as near vertical. With o.y = 0.1, o.z = 0.01 and kw.z = -0.1 the trail is 0.01 + 0.01 =
    // 0.02.
    s.trail = o.z - o.y * kw.z;
    // The same step along x, with the sign mirrored on the right so symmetrical sides agree.
    s.scrub = i == 0 ? o.x - o.y * kw.x : o.y * kw.x - o.x;
    Vec3 x;
    const Vec3 wx = Col(wh.upright, 0);
    Mat4RotateVecInv(&x, &car->chassisPose, &wx);
    // Taken from the wheel axis in chassis coordinates and not mirrored: the sign gives the
    // direction of turn, so symmetrical toe has opposite signs left and right.
    s.toe = static_cast<float>(std::atan2(x.z, x.x) * MTH_RAD_TO_DEG);
}

void FillGeometry(LocalCar* car, CarTelemetry* out)
{
    const int axles = Axles(car);
    // Tyre bottoms in world space stand in for the contact points, so wheelbase and tracks follow
    // the current suspension pose and exist even with wheels in the air.
    Vec3 lowest[CAR_MAX_WHEELS] = {};
    for (int w = 0; w < 2 * axles; w++)
        lowest[w] = PointFromFrame(car->wheels[w].upright, {0.0f, -car->wheels[w].tyre.radius, 0.0f});
    if (axles >= 2)
        out->wheelbase = Distance(Mid(lowest[0], lowest[1]), Mid(lowest[2], lowest[3]));
    // A single axle still gets a front track, while wheelbase and rear track stay 0.
    if (axles >= 1)
        out->frontTrack = Distance(lowest[0], lowest[1]);
    if (axles >= 2)
        out->rearTrack = Distance(lowest[2], lowest[3]);
    for (int i = 0; i < 4; i++)
        out->bottomClearance[i] = car->bottomDistance[i];
    // The plane has a unit normal that CarGroundPlane turns to the car's upper side, so its
    // equation gives a height directly, positive above the ground. Without a valid plane the
    // height stays 0.
    if (car->groundPlaneValid) {
        const Vec3 c = PointFromFrame(car->chassisPose, Vec3Of(car->massCentre));
        const Plane& p = car->groundPlane;
        out->massCentreHeight = p.a * c.x + p.b * c.y + p.c * c.z + p.d;
    }
    // Dynamic pressure times area. With an area of 2, an air density of 1.2 and a speed of 50 it
    // is 3000, so a drag of 900 gives a coefficient of 0.3.
    const double q = 0.5 * car->aero.area[2] * car->airDensity * car->speed * car->speed;
    if (car->speed > 0.0f) {
        out->dragCoefficient = Quotient(car->aeroSums.drag, q);
        out->liftCoefficient = Quotient(car->aeroSums.lift, q);
    }
    // The wheelbase is 0 with fewer than two axles, and the balance then stays 0.
    if (out->wheelbase > 0.0f) {
        Mat4 rear = car->chassisPose;
        SetOrigin(&rear, Mid(lowest[2], lowest[3]));
        // Distance of the pressure centre ahead of the rear axle over the wheelbase: 0 at the rear
        // axle, 1 at the front, and 0.5 for 1.2 ahead on a wheelbase of 2.4.
        out->aeroBalance = PointToFrame(rear, car->aeroSums.pressureCentre).z / out->wheelbase;
    }
}

void FillDriver(const LocalCar* car, CarTelemetry* out)
{
    const CarGeometry& g = car->geometry;
    // Geometry points are in car coordinates; multiplying by the chassis pose gives world frames
    // that turn with the car.
    VehCopyFrame(out->driver, Mul(car->chassisPose, FrameAt(Vec3Of(g.driver))));
    VehCopyFrame(out->driverEyes, Mul(car->chassisPose, FrameAt(Vec3Of(g.driverEyes))));
    const CarDriverAnim& an = car->anim;
    // Gestures outside these two ranges, 9 and 10 among them, leave all four gesture fields at 0.
    const bool known = (an.gesture >= 1 && an.gesture <= 8) || (an.gesture >= 11 && an.gesture <= 14);
    if (known) {
        out->gesture = an.gesture;
        out->gestureTime = GestureTime(an, car->drive.inputs.handbrake);
        out->gesturePhase = an.gesturePhase;
        out->gestureValue = GestureValue(an);
    }
    out->headMovement = (an.headKind == CAR_HEAD_FIRST || an.headKind == CAR_HEAD_SECOND) ? an.headKind : CAR_HEAD_NONE;
    out->headPhase = an.headPhase;
    out->headTimer = static_cast<int32_t>(an.headTimer);
    out->animationDistance = static_cast<float>(an.distance);
    VehCopyFrame(out->camera, Mul(car->chassisPose, FrameAt(Vec3Of(g.tCam))));
    VehCopyPoint(out->box, Vec3Of(g.boundingBox));
    // The steering wheel turns about the column's own axis (z).
    Mat4 wheel = Mul(car->chassisPose, FrameAt(Vec3Of(g.steerColumn)));
    // Reads the angle back from the snapshot, so CarGetTelemetry must set steeringWheelAngle
    // before it calls FillDriver.
    Mat4RotateZ(&wheel, -out->steeringWheelAngle);
    VehCopyFrame(out->steeringWheel, wheel);
}

} // namespace

int CarTakeSteerAverages(int id, int slot, float* torque, float* rate)
{
    // Both results are cleared before the lookup, so a failed call also leaves defined values.
    if (torque)
        *torque = 0.0f;
    if (rate)
        *rate = 0.0f;
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || slot < 0 || slot > 2)
        return 1;
    CarSteerTorqueSlot& s = car->steering.torqueSlots[slot];
    // Sums of 30 over 10 samples give 3; the test also keeps an empty slot from dividing by 0.
    if (s.count > 0) {
        if (torque)
            *torque = s.torqueSum / static_cast<float>(s.count);
        if (rate)
            *rate = s.rateSum / static_cast<float>(s.count);
    }
    // The whole slot restarts even when a caller passed null for a result, so that average is lost
    // to later reads.
    s = CarSteerTorqueSlot{};
    return 0;
}

int CarGetTelemetry(int id, CarTelemetry* out, int slot)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || !out)
        return 1;
    std::memset(out, 0, sizeof(*out));
    // This return comes before any slot is read, so an inactive car keeps its averages, shift
    // results and peaks for a later call.
    if (!car->running)
        return 1;
    out->valid = 1;
    // Slot 2 gets no steering averages here and its sums stay untouched; CarTakeSteerAverages can
    // still read them.
    if (slot == 0 || slot == 1)
        CarTakeSteerAverages(id, slot, &out->columnTorque, &out->steeringRate);
    const int axles = Axles(car);
    const int wheels = 2 * axles;
    const auto mean = [&](int w, auto field) {
        // An axle the car does not have gives 0 instead of reading wheels beyond its count.
        return w + 1 < wheels ? 0.5f * (field(car->wheels[w]) + field(car->wheels[w + 1])) : 0.0f;
    };
    out->frontLongSlip = mean(0, [](const CarWheel& wh) { return wh.slips.kappa; });
    out->rearLongSlip = mean(2, [](const CarWheel& wh) { return wh.slips.kappa; });
    out->frontSlipAngle = mean(0, [](const CarWheel& wh) { return wh.slipAngle; });
    out->rearSlipAngle = mean(2, [](const CarWheel& wh) { return wh.slipAngle; });
    VehCopyFrame(out->pose, car->chassisPose);
    const CarSteeringData& st = car->steering;
    out->steering = st.value;
    // A steering value of 1 turns the wheel by half the column rotation: a rotation of 900 at
    // value 0.5 gives 225.
    out->steeringWheelAngle = st.columnRotation * 0.5f * st.value;
    out->rearSteer = st.rearSteerPos;
    VehCopyPoint(out->velocity, car->velocity);
    out->speed = car->speed;
    VehCopyPoint(out->angularVelocity, car->localAngularVelocity);
    VehCopyPoint(out->acceleration, car->acceleration);
    FillDrive(car, out, slot);
    for (int a = 0; a < axles; a++) {
        const float travel[2] = {car->axles[a].sides[0].travel, car->axles[a].sides[1].travel};
        CarAxleLinkage block;
        // Solving under the chassis pose puts the points in world space, which FillSideGeometry
        // relies on when it compares them with the wheel's frames.
        SolveScratch(car, a, car->chassisPose, travel, &block);
        CarWriteSusp(car, a, block, out);
        for (int i = 0; i < 2; i++)
            FillSideGeometry(car, a, i, block, out);
    }
    for (int w = 0; w < wheels; w++)
        FillWheel(car, w, out);
    out->tyreSetType = car->tyres.typeCurrent;
    DetachablePartState parts;
    PhyPartsExportState(&car->parts, &parts);
    std::memcpy(&out->partCount, &parts, sizeof(parts));
    for (int k = 0; k < 2; k++)
        out->wingAngle[k] = car->wings[k].valid ? car->wingState[k].angle : 0.0f;
    // Only the second wing reports a position, and only when it is both fitted and movable.
    out->wingPosition = car->wings[1].valid && car->wings[1].movable ? car->wingState[1].position : 0.0f;
    out->offTrack = static_cast<float>(car->offTrack);
    out->pitLimiter = car->drive.engine.pitLimiterOn;
    out->wiperPhase = car->wipers.phase;
    FillDriver(car, out);
    out->placements = car->placements;
    out->clockMs = static_cast<int32_t>(car->clock * 1000.0f);
    for (int s = 0; s < CAR_MOTION_SLOTS; s++)
        if (car->motion[s].active)
            VehCopyPoint(out->motion[s], car->motion[s].mean);
    FillGeometry(car, out);
    out->steeringKind = st.kind;
    const CarAccelHistory& h = car->accelHistory;
    // The count is limited to the record's capacity before it serves as loop bound and modulus; at
    // 0 the loop never runs, so there is no modulo by 0.
    out->accelCount = std::clamp(static_cast<int>(h.count), 0, static_cast<int>(CAR_REC_ACCEL_HISTORY));
    for (int i = 0; i < out->accelCount; i++)
        VehCopyPoint(out->accelHistory[i], h.ring[(h.head + i) % out->accelCount]);
    return 0;
}

namespace {

// Each side's motion ratio and wheel rate of axle a.
void AxleWheelRates(LocalCar* car, int a, float rate[2], float ratio[2])
{
    // Solves the axle at full droop and at 85 % of it, then takes the change in wheel height
    // between the two. The identity chassis keeps the car's pose out of those heights.
    const CarAxle& axle = car->axles[a];
    Mat4 identity;
    Mat4Identity(&identity);
    float height[2][2] = {};
    for (int pass = 0; pass < 2; pass++) {
        const float scale = pass == 0 ? 1.0f : 0.85f;
        const float travel[2] = {scale * axle.sides[0].droopTravel, scale * axle.sides[1].droopTravel};
        CarAxleLinkage block;
        SolveScratch(car, a, identity, travel, &block);
        for (int i = 0; i < 2; i++) {
            // A spacer moves the wheel outwards along its axle.
            const float offset = (i == 0 ? 1.0f : -1.0f) * axle.sides[i].spacerValue;
            height[pass][i] = PointFromFrame(block.sides[i].wheel, {offset, 0.0f, 0.0f}).y;
        }
    }
    for (int i = 0; i < 2; i++) {
        const CarShock& sh = SideShock(axle, i);
        // One shared spring carries both wheels, so each side is given half of it.
        const float spring = VehRangeValue(&sh.spring, sh.springCurrent) * (axle.monoShock ? 0.5f : 1.0f);
        // Wheel height change over 15 % of the shock's rest length, matching the step from 1 to
        // 0.85. A rest length of 0.4 gives 0.06, so a rise of 0.075 is a ratio of 1.25.
        ratio[i] = Quotient(height[1][i] - height[0][i], sh.restLength * 0.14999998f);
        // The ratio counts twice, for force and for travel: a spring of 100000 at ratio 1.25 gives
        // 64000 at the wheel. Squaring also drops the ratio's sign.
        rate[i] = Quotient(spring, static_cast<double>(ratio[i]) * ratio[i]);
    }
}

// The sprung mass (chassis, ballast, driver and fuel) and its centre in car
// coordinates.
double SprungMass(const LocalCar* car, Vec3* centre)
{
    double m = 0.0, x = 0.0, y = 0.0, z = 0.0;
    const auto add = [&](double mass, const Vec3& p) {
        // Written as a negated test so that a NaN mass is skipped along with zero and negative
        // ones.
        if (!(mass > 0.0))
            return;
        m += mass;
        x += mass * p.x, y += mass * p.y, z += mass * p.z;
    };
    const CarGeometry& g = car->geometry;
    add(car->chassisMass, Vec3Of(g.chassisMass));
    const CarBallastData& b = car->ballast;
    if (b.valid) {
        // The setup shifts move the ballast sideways and lengthwise only; its height is fixed.
        const Vec3 p = {b.position[0] + VehRangeValue(&b.latShift, b.latShiftCurrent), b.position[1],
                        b.position[2] + VehRangeValue(&b.longShift, b.longShiftCurrent)};
        add(b.mass, p);
    }
    // The driver counts as a fixed 75, whatever the car.
    add(75.0, Vec3Of(g.driverMass));
    add(car->fuelTank.fuel * 0.74, Vec3Of(g.fuel));
    *centre = m > 0.0 ? Vec3{static_cast<float>(x / m), static_cast<float>(y / m), static_cast<float>(z / m)}
                      : Vec3{0.0f, 0.0f, 0.0f};
    return m;
}

// p projected along the ground's normal onto it.
Vec3 OnGround(const LocalCar* car, const Vec3& p)
{
    // Until a ground plane is known, the plane through the car's origin across its up axis stands
    // in for it.
    Vec3 n = Col(car->chassisPose, 1);
    float d = -Dot(n, Origin(car->chassisPose));
    if (car->groundPlaneValid) {
        n = {car->groundPlane.a, car->groundPlane.b, car->groundPlane.c};
        d = car->groundPlane.d;
    }
    // With a unit normal this is the signed distance to the plane, so stepping back by it lands on
    // the plane from either side.
    const float h = Dot(n, p) + d;
    return {p.x - n.x * h, p.y - n.y * h, p.z - n.z * h};
}

} // namespace

int CarGetWheelRates(int id, float* rate, float* ratio)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    // No ground contact is needed here, because the rates come from geometry and setup alone.
    for (int a = 0; a < Axles(car); a++) {
        float r[2], m[2];
        AxleWheelRates(car, a, r, m);
        for (int i = 0; i < 2; i++) {
            if (rate)
                rate[2 * a + i] = r[i];
            if (ratio)
                ratio[2 * a + i] = m[i];
        }
    }
    return 0;
}

int CarGetSuspensionRates(int id, float* frequency, float* bumpSlow, float* bumpFast, float* reboundSlow,
                          float* reboundFast)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    const int wheels = 2 * Axles(car);
    float* arrays[5] = {frequency, bumpSlow, bumpFast, reboundSlow, reboundFast};
    for (int w = 0; w < wheels; w++) {
        // One wheel in the air voids the whole result, since the mass split below measures to
        // every wheel's contact point.
        if (car->wheels[w].contact)
            continue;
        for (float* p : arrays)
            if (p)
                std::fill(p, p + wheels, 0.0f);
        return 1;
    }
    Vec3 local;
    const double m = SprungMass(car, &local);
    // Centre and contact points are both projected onto the ground, so the distances ignore
    // height.
    const Vec3 c = OnGround(car, PointFromFrame(car->chassisPose, local));
    double d[CAR_MAX_WHEELS] = {}, s = 0.0;
    for (int w = 0; w < wheels; w++) {
        d[w] = Distance(c, OnGround(car, car->wheels[w].contactPoint));
        s += d[w];
    }
    for (int a = 0; a < Axles(car); a++) {
        const CarAxle& axle = car->axles[a];
        float rate[2], ratio[2];
        AxleWheelRates(car, a, rate, ratio);
        const double d0 = d[2 * a], d1 = d[2 * a + 1];
        // An axle nearer the mass centre carries more: with distances of 1 and 1 in front and 2
        // and 2 behind, the front share is (6 - 2) / 6, or two thirds. A car with one axle gets 0,
        // and its figures all become 0.
        const double corner = Quotient(s - (d0 + d1), s) * m * Quotient(d1, d0 + d1);
        for (int i = 0; i < 2; i++) {
            const int w = 2 * a + i;
            const double k = rate[i];
            // Critical damping, 2 x sqrt(k x m): 40000 and 250 give about 6325. A mono shock damps
            // both wheels, and doubling stiffness and mass together doubles the result. The floor
            // at 0 keeps the root real.
            const double dc = 2.0 * std::sqrt(std::max(0.0, k * corner)) * (axle.monoShock ? 2.0 : 1.0);
            const double r2 = static_cast<double>(ratio[i]) * ratio[i];
            const CarShock& sh = SideShock(axle, i);
            const CarDamperChoice bump = CarShockDamper(&sh, 0);
            const CarDamperChoice rebound = CarShockDamper(&sh, 1);
            // The order must match arrays above. A rate of 40000 over 250 gives about 2.0 Hz.
            // Damper values are brought to the wheel by the squared ratio, as the spring is: 5000
            // at ratio 1.25 becomes 3200, and 3200 over 6325 is a damping ratio of about 0.51.
            const float values[5] = {
                Quotient(std::sqrt(std::max(0.0, static_cast<double>(Quotient(k, corner)))), 2.0 * MTH_PI),
                Quotient(Quotient(bump.slow, r2), dc), Quotient(Quotient(bump.fast, r2), dc),
                Quotient(Quotient(rebound.slow, r2), dc), Quotient(Quotient(rebound.fast, r2), dc)};
            for (int j = 0; j < 5; j++)
                if (arrays[j])
                    arrays[j][w] = values[j];
        }
    }
    return 0;
}
