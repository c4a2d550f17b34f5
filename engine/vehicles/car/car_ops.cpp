// The car's operations: placing and respawning, pit service, hold, destroy,
// the inputs, brake bias, wing, pit limiter, gestures, wipers, motion history
// and the aid switches.
#include "engine/vehicles/car/car_ops.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/maths_inline.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/car/car_aero.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_diff.h"
#include "engine/vehicles/car/car_engine.h"
#include "engine/vehicles/car/car_gearbox.h"
#include "engine/core/vec_ops.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_step.h"
#include "engine/vehicles/car/car_wheel.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_parts.h"
#include "interface/bike_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The front contact midpoint stands this far above the ground point at
// placing, so the car drops onto its wheels.
constexpr float kDropHeight = 0.31f;

int Axles(const LocalCar* car)
{
    // Every loop over axles or wheels here is bounded by this, so an axle count outside the range
    // cannot index past the fixed arrays.
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// Non-finite input is stored as 0.
float Clamped(float v, float lo, float hi)
{
    // The finite test has to come first: std::clamp hands a NaN straight back, since its
    // comparisons are all false. An infinity becomes 0 as well, not the nearer bound.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

// Pressure of a master cylinder per newton on it (N per m^2 / 1000).
float CylinderFactor(float force, double leverage, double diameter)
{
    // 500 N at a leverage of 5 on a 0.02 m cylinder gives 2500 / 0.314, about 7960. A zero
    // diameter gives a factor of 0 instead of a division by zero.
    const double area = MTH_PI * (diameter * 0.5) * (diameter * 0.5) * 1000.0;
    return area > 0.0 ? static_cast<float>(force * leverage / area) : 0.0f;
}

void ResetInputs(LocalCar* car)
{
    car->raw = CarRawInputs{};
    car->raw.clutch = 1.0f;
    CarInputs& in = car->drive.inputs;
    in = CarInputs{};
    // Value-initialising leaves the clutch at 0, so the raw and the latched copy are both put to 1
    // afterwards. Replacing the whole latched set also clears the starter, which CarSetStarter
    // writes there directly.
    in.clutch = 1.0f;
    car->drive.shiftHelp = CarShiftHelpState{};
    car->brakeLimit = 0.0f;
    car->pushStart = 0;
}

void ResetBrakes(LocalCar* car)
{
    CarBrakeData& b = car->brakes;
    // The chosen lever and cylinder are clamped, so a choice outside the arrays uses the nearest
    // end.
    const int lever = std::clamp(static_cast<int>(b.leverageCurrent), 0, CAR_MAX_BRAKE_CHOICES - 1);
    const int cylinder = std::clamp(static_cast<int>(b.cylinderCurrent), 0, CAR_MAX_BRAKE_CHOICES - 1);
    b.pressureFactor = CylinderFactor(b.driverMaxForce, b.leverages[lever].ratio, b.cylinders[cylinder].diameter);
    const CarHandbrake& h = b.handbrake;
    b.handbrakeFactor = h.valid ? CylinderFactor(h.driverMaxForce, h.leverageRatio, h.masterCylinderDiameter) : 0.0f;
    car->drive.inputs.handbrakeEngaged = 0;
}

void ResetSteering(LocalCar* car)
{
    CarSteeringData& st = car->steering;
    // For a rack the column's span follows the chosen ratio; the other kinds keep the
    // columnRotation they were given.
    if (st.kind == CAR_STEER_RACK)
        st.columnRotation = VehRangeValue(&st.ratio, st.ratioCurrent);
    st.value = st.wheelAngle = st.previousValue = st.rate = st.rearSteerPos = 0.0f;
}

// Place runs this on each placing that finds ground. Fuel level, engine damage, gear damage and
// tyre sets are dealt with in RespawnState, which runs on a respawn alone.
void ResetRunning(LocalCar* car)
{
    ResetInputs(car);
    ResetBrakes(car);
    ResetSteering(car);
    CarGearRatiosSet(car);
    CarGearboxReset(car);
    CarEngineReset(car);
    CarShaftsReset(car);
    CarDiffReset(car);
    for (int w = 0; w < 2 * Axles(car); w++)
        CarWheelReset(car, w);
    for (int a = 0; a < Axles(car); a++)
        CarAxleReset(car, a);
    car->anim = CarDriverAnim{};
    car->velocity = car->previousVelocity = car->acceleration = Vec3{0.0f, 0.0f, 0.0f};
    car->angularVelocity = car->localAngularVelocity = Vec3{0.0f, 0.0f, 0.0f};
    car->speed = 0.0f;
    // The stored ground plane belongs to the place the car is leaving.
    car->groundPlaneValid = 0;
}

// The car frame of the wheels' ground points at rest: origin between the
// front contacts, forward toward them from the rear ones.
Mat4 ContactFrame(LocalCar* car)
{
    // The car is posed at the identity with its present travel, so the wheel frames come out in
    // car coordinates and the contact points need no conversion. This leaves the car posed at the
    // world origin until the caller gives it a real pose.
    CarPoseState st = {};
    Mat4 identity;
    Mat4Identity(&identity);
    std::memcpy(st.pose, identity.m, sizeof(st.pose));
    for (int a = 0; a < Axles(car); a++)
        for (int i = 0; i < 2; i++)
            st.travel[2 * a + i] = car->axles[a].sides[i].travel;
    CarApplyPoseState(car, nullptr, &st);
    Vec3 c[4] = {};
    // Two axles are enough for the frame; a third has no say in it.
    for (int w = 0; w < std::min(4, 2 * Axles(car)); w++)
        c[w] = PointFromFrame(car->wheels[w].frame, {0.0f, -car->wheels[w].tyre.radius, 0.0f});
    const Vec3 front = (c[0] + c[1]) * 0.5f;
    // With a single axle the rear point is set 1 m behind the front one, which makes forward plain
    // +z.
    const Vec3 rear = Axles(car) >= 2 ? (c[2] + c[3]) * 0.5f : front - Vec3{0.0f, 0.0f, 1.0f};
    const Vec3 f = KinUnit(front - rear, {0.0f, 0.0f, 1.0f});
    // For f = (0, 0, 1) the product with x is (0, 1, 0), plain up. If the front contacts sit
    // higher or lower than the rear ones, f tilts and up tilts with it, so the frame carries the
    // car's rake but no roll.
    const Vec3 u = KinCrossUnit(f, {1.0f, 0.0f, 0.0f});
    return KinFrame(Cross(u, f), u, f, front);
}

void EnableBodies(LocalCar* car)
{
    // An ODE space is itself a geom, so the cast is valid and enabling it covers the car's space
    // as a whole.
    if (car->space)
        dGeomEnable(reinterpret_cast<dGeomID>(car->space));
    VehPartsEnable(&car->parts);
    dBodyEnable(car->chassisBody);
    for (int a = 0; a < Axles(car); a++) {
        CarAxle& axle = car->axles[a];
        if (axle.beam)
            dBodyEnable(axle.beam);
        // Which of these bodies exist depends on the suspension kind, hence the null test on each.
        for (CarAxleSide& sd : axle.sides)
            for (dBodyID b : {sd.spindle, sd.lowerArm, sd.upperArm})
                if (b)
                    dBodyEnable(b);
    }
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wh = car->wheels[w];
        if (!wh.body)
            continue;
        // The fitted tyre's mass, spinning about the axle (x).
        const float m = wh.tyre.mass, r = wh.tyre.radius, width = wh.tyre.width;
        // Inertia of a solid cylinder about a diameter, used for both axes across the axle. A tyre
        // of 20 kg, 0.3 m radius and 0.25 m width gives 20 * (0.27 + 0.0625) / 12, about 0.55 kg
        // m^2; the inertia about the axle comes from the tyre data.
        const float across = m * (3.0f * r * r + width * width) / 12.0f;
        dMass dm;
        dMassSetParameters(&dm, m, 0, 0, 0, wh.tyre.inertia, across, across, 0, 0, 0);
        // Mass data that fails the test is not applied: the wheel keeps the mass it had and is
        // still enabled.
        if (VehMassOk(dm))
            PhyBodySetMass(wh.body, &dm);
        dBodyEnable(wh.body);
    }
}

// Stands the car on the ground with x and z naming the midpoint of its front contacts, not its
// mass centre. The order matters: reset, measure the contact frame, derive the chassis pose, pose
// the axles under it, place the joints, and only then enable the bodies.
int Place(LocalCar* car, float x, float z, float heading, float y)
{
    if (!MthFinite(x, z, heading, y) || !car->chassisBody)
        return 1;
    // The ground is looked up before anything changes: over no ground the
    // car stays as it was.
    SurfaceContact ground = {};
    if (PhyGroundContact(car->world, x, z, y, 0, &ground) != 0)
        return 1;
    ResetRunning(car);
    const Mat4 contact = ContactFrame(car);
    const Vec3 n = KinUnit({ground.normal[0], ground.normal[1], ground.normal[2]}, {0.0f, 1.0f, 0.0f});
    // On level ground n is (0, 1, 0) and g comes out as (0, 0, 1), so the ground frame has the
    // world's axes. On a slope it tilts with the normal, and heading is applied within the tilted
    // plane.
    const Vec3 g = KinCrossUnit({1.0f, 0.0f, 0.0f}, n);
    const Mat4 groundFrame = KinFrame(Cross(n, g), n, g, {x, ground.height, z});
    Mat4 turn = FrameAt({0.0f, kDropHeight, 0.0f});
    Mat4RotateY(&turn, heading);
    // Read from the right: the contact frame is brought to the origin, turned by heading and
    // lifted, then carried onto the ground. On level ground at height 2 the front contacts end at
    // 2.31. On a slope the lift runs along the normal, so it moves them slightly sideways too.
    car->chassisPose = Mul(Mul(groundFrame, turn), InverseRigid(contact));
    for (int a = 0; a < Axles(car); a++)
        CarAxlePose(car, a);
    const Vec3 forward = Col(car->chassisPose, 2);
    // The histories are filled with the new forward direction, so no sample from before the move
    // remains in them.
    for (MotionHistory& m : car->motion)
        VehMotionRefill(&m, &forward);
    CarUpdateBodyMass(car, 0);
    // A failure here comes after the state was reset and the pose changed, but before the bodies
    // are enabled and the car is marked running.
    if (CarPlaceJoints(car) != 0)
        return 1;
    const Vec3 centre = Vec3Of(car->massCentre);
    PhyCollSetShiftOffsets(&car->chassisColl, &centre);
    PhyPartsStep(&car->parts, &car->chassisPose);
    PhyPartsUpdatePose(&car->parts, &centre);
    EnableBodies(car);
    car->pit = CarPitService{};
    // A hold refers to a point at the old place, so it does not outlast a move.
    car->holdMode = 0;
    // Counts completed placings only, since the failing paths return earlier.
    car->placements++;
    car->running = 1;
    return 0;
}

// Restores what wears, breaks or runs out. It must run before Place, which measures the fitted
// tyres' radius for the contact frame and uses their mass for the wheel bodies.
void RespawnState(LocalCar* car)
{
    car->brakes.biasValue = VehRangeValue(&car->brakes.bias, car->brakes.biasCurrent);
    CarGearboxState& gb = car->drive.gearbox;
    for (int g = 0; g < CAR_GEAR_SLOTS; g++) {
        gb.synchroDamage[g] = 0.0;
        gb.broken[g] = 0;
    }
    CarEngineState& e = car->drive.engine;
    e.thermostat = 1.0f;
    e.damage = 0.0;
    e.broken = 0;
    // The engine comes back already at its optimum temperature, so there is no warming up after a
    // respawn.
    e.temperature = e.waterTemperature = car->engine.optTemperature;
    e.pitLimiterOn = 0;
    car->fuelTank.fuel = VehRangeValue(&car->fuelTank.capacity, car->fuelTank.capacityCurrent);
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wh = car->wheels[w];
        wh.grassPickup = wh.sandPickup = wh.marblesPickup = wh.dirtPickup = 0.0f;
    }
    // The sets not fitted start fresh.
    const int type = std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1);
    for (int s = 0; s < car->sets.count && s < VEH_TYRE_SETS; s++) {
        if (s == car->fittedSet)
            continue;
        const int t = std::clamp(static_cast<int>(car->sets.slots[s].typeIndex), 0, VEH_TYRE_SET_TYPES - 1);
        // The number of records depends on the tyre type; the second limit keeps it within the
        // slot's array.
        const int records = std::min(VehTyreRecordCount(&car->tyres.types[t], 4), static_cast<int>(VEH_TYRE_RECORDS));
        for (int r = 0; r < records; r++) {
            VehTyreRecord& rec = car->sets.slots[s].records[r];
            std::fill(rec.temperature, rec.temperature + 3, 0.0);
            std::fill(rec.wear, rec.wear + 3, 0.0);
        }
    }
    // The fitted set's stagger records not in use are cleared too.
    if (car->fittedSet >= 0 && car->fittedSet < car->sets.count) {
        const VehTyreSetType& t = car->tyres.types[type];
        const int records = std::min(VehTyreRecordCount(&t, 4), static_cast<int>(VEH_TYRE_RECORDS));
        // Marks the records that the first four wheels map to. Several wheels may share one
        // record, so the marks are kept by record and not by wheel.
        bool used[VEH_TYRE_RECORDS] = {};
        for (int w = 0; w < std::min(4, 2 * Axles(car)); w++) {
            const int r = VehTyreRecordIndex(&t, w);
            if (r >= 0 && r < VEH_TYRE_RECORDS)
                used[r] = true;
        }
        for (int r = 0; r < records; r++)
            if (!used[r])
                std::fill(car->sets.slots[car->fittedSet].records[r].temperature,
                          car->sets.slots[car->fittedSet].records[r].temperature + 3, 0.0);
    }
    CarFitSlotTyres(car);
    CarWingReset(car, 0);
    CarWingReset(car, 1);
    PhyPartsReset(&car->parts);
    car->wipers.phase = 0.0f;
    car->wipers.speed = 0;
}

// Looks the car up and returns 1 for an unknown id, so the operations built on it never see a null
// car. f runs before this returns, which keeps the callers' by-reference captures valid.
template <class F> int WithCar(int id, F f)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    return f(car);
}

} // namespace

int CarDestroy(int id)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    // Released while the world still lists it; once the id is removed, the pointer must not be
    // used.
    CarRelease(car);
    PhyWorldRemoveCarLocal(id);
    return 0;
}

int CarPlace(int id, float x, float z, float heading, float y)
{
    return WithCar(id, [&](LocalCar* c) { return Place(c, x, z, heading, y); });
}

int CarRespawn(int id, float x, float z, float heading, float y)
{
    return WithCar(id, [&](LocalCar* c) {
        // Respawn looks for the ground before it resets anything.
        SurfaceContact ground = {};
        if (!MthFinite(x, z, heading, y) || !c->chassisBody || PhyGroundContact(c->world, x, z, y, 0, &ground) != 0)
            return 1;
        RespawnState(c);
        if (Place(c, x, z, heading, y) != 0)
            return 1;
        // Reached only when the placing succeeded, so a failed respawn leaves the clock running
        // on.
        c->clock = 0.0f;
        c->lastHundredths = -1;
        return 0;
    });
}

int CarStartPitService(int id, const CarPitServiceRequest* request)
{
    // This checks the request and starts the timer; no fuel, tyre or wing is changed here. A
    // refused request leaves a service already under way as it was.
    return WithCar(id, [&](LocalCar* c) {
        if (!request)
            return 1;
        const CarWingData& wing = c->wings[0];
        // Without a front wing the requested setting is ignored and the current one stands, which
        // also makes the wing time 0.
        const int wingSetting = wing.valid ? request->frontWing : wing.angleCurrent;
        if (request->tyreSet < 0 || request->tyreSet >= c->sets.count || request->fuelCode < 0 ||
            (wing.valid && VehRangeInvalid(&wing.angle, request->frontWing)))
            return 1;
        const double cap = VehRangeValue(&c->fuelTank.capacity, c->fuelTank.capacity.count);
        const double fuel = c->fuelTank.fuel;
        double fuelTime = 0.0;
        if (request->fuelCode > 0) {
            // Code 1 adds a sixth of the tank, and each code above it a further third: for a tank
            // of 60, codes 1 to 4 add 10, 20, 40 and 60.
            const double add = request->fuelCode == 1 ? cap / 6.0 : (request->fuelCode - 1) * cap / 3.0;
            // Only fuel that fits is timed, at 6 units a second plus 2 seconds fixed. With 50 in a
            // tank of 60, code 3 asks for 40, gets 10 and takes about 3.7 s; a full tank still
            // costs the 2 s.
            fuelTime = (std::min(fuel + add, cap) - fuel) / 6.0 + 2.0;
        }
        const double tyreTime = request->tyreSet != c->fittedSet ? 5.0 : 0.0;
        const double wingTime = std::abs(wingSetting - wing.angleCurrent) * 0.8;
        // The jobs run side by side, so the longest decides: 3.7 s of fuel, 5 s of tyres and three
        // wing steps at 2.4 s make 5 s.
        const float duration = static_cast<float>(std::max({fuelTime, tyreTime, wingTime}));
        // A request that changes nothing starts no service and still returns 0. Otherwise the new
        // service replaces a running one, with its elapsed time back at zero.
        if (duration > 0.0f) {
            c->pit = CarPitService{1, 0.0f, duration, request->fuelCode, request->tyreSet, wingSetting};
        }
        return 0;
    });
}

int CarGetPitService(int id, int* state, int* elapsedMs, int* durationMs)
{
    // Cleared before the lookup, so an unknown car gives zeros along with the 1. Each pointer may
    // be null when the caller has no use for that value.
    for (int* p : {state, elapsedMs, durationMs})
        if (p)
            *p = 0;
    return WithCar(id, [&](LocalCar* c) {
        if (state)
            *state = c->pit.state;
        // Seconds to whole milliseconds, cut and not rounded.
        if (elapsedMs)
            *elapsedMs = static_cast<int>(c->pit.elapsed * 1000.0f);
        if (durationMs)
            *durationMs = static_cast<int>(c->pit.duration * 1000.0f);
        return 0;
    });
}

int CarSetHold(int id, int mode)
{
    return WithCar(id, [&](LocalCar* c) {
        if (mode == 0) {
            c->holdMode = 0;
        } else if (c->holdMode == 0) {
            c->holdPoint = Origin(c->chassisPose);
            c->holdMode = mode;
        }
        return 0;
    });
}

// field is pasted after c->, so it may be a path through nested members.
#define CAR_SET_FLOAT(Name, field, lo, hi)                                                                             \
    int Name(int id, float v)                                                                                          \
    {                                                                                                                  \
        return WithCar(id, [&](LocalCar* c) {                                                                          \
            c->field = Clamped(v, lo, hi);                                                                             \
            return 0;                                                                                                  \
        });                                                                                                            \
    }
// Integers are stored as given, with no range test.
#define CAR_SET_INT(Name, field)                                                                                       \
    int Name(int id, int v)                                                                                            \
    {                                                                                                                  \
        return WithCar(id, [&](LocalCar* c) {                                                                          \
            c->field = v;                                                                                              \
            return 0;                                                                                                  \
        });                                                                                                            \
    }

// The pedals and steering go to the raw inputs, while the starter goes straight to the latched
// set. ResetInputs clears both of those but not the aids, which are settings and not momentary
// inputs.
CAR_SET_FLOAT(CarSetSteer, raw.steer, -1.0f, 1.0f)
CAR_SET_FLOAT(CarSetThrottle, raw.throttle, 0.0f, 1.0f)
CAR_SET_FLOAT(CarSetBrake, raw.brake, 0.0f, 1.0f)
CAR_SET_FLOAT(CarSetClutch, raw.clutch, 0.0f, 1.0f)
CAR_SET_FLOAT(CarSetHandbrake, raw.handbrake, 0.0f, 1.0f)
CAR_SET_INT(CarSetStarter, drive.inputs.starter)
CAR_SET_INT(CarSetAutoShift, aids.autoShift)
CAR_SET_INT(CarSetBrakeHelp, aids.brakeHelp)
CAR_SET_INT(CarSetTractionHelp, aids.tractionHelp)
CAR_SET_INT(CarSetSpareAid, aids.spareAid)
CAR_SET_INT(CarSetAutoClutch, aids.autoClutch.on)
CAR_SET_INT(CarSetShiftHelp, aids.shiftHelp.on)
CAR_SET_INT(CarSetFreshTyres, aids.freshTyres)
#undef CAR_SET_FLOAT
#undef CAR_SET_INT

int CarResetDistance(int id)
{
    return WithCar(id, [](LocalCar* c) {
        c->offTrack = 0.0;
        return 0;
    });
}

int CarSetRearSteer(int id, int target)
{
    return WithCar(id, [&](LocalCar* c) {
        c->raw.rearSteerTarget = std::clamp(target, -1, 1);
        return 0;
    });
}

int CarSetBrakeBias(int id, float bias)
{
    return WithCar(id, [&](LocalCar* c) {
        // A fixed bias is refused with 1. A value set here lasts until a respawn, which takes it
        // from the car's chosen setting again.
        if (!c->brakes.biasAdjustable)
            return 1;
        c->brakes.biasValue = Clamped(bias, 0.0f, 1.0f);
        return 0;
    });
}

int CarSetWingPosition(int id, float command)
{
    return WithCar(id, [&](LocalCar* c) {
        if (!c->wings[1].valid || !c->wings[1].movable)
            return 1;
        // The command is stored without a range limit; a value that is not finite becomes 0.
        c->wingState[1].moveCommand = std::isfinite(command) ? command : 0.0f;
        return 0;
    });
}

int CarTogglePitLimiter(int id, float speed)
{
    return WithCar(id, [&](LocalCar* c) {
        if (!c->pitLimiter.present)
            return 1;
        CarEngineState& e = c->drive.engine;
        // Switching off works at any speed. Switching on needs the car below the limit already; at
        // or above it the limiter stays off and the call still returns 0.
        if (e.pitLimiterOn) {
            e.pitLimiterOn = 0;
        } else if (std::isfinite(speed) && c->speed < speed / 3.6f) {
            e.pitLimiterOn = 1;
            e.pitLimit = speed / 3.6f;
            // The release speed lies 4 km/h under the limit: for 80 km/h the limit is 22.2 m/s and
            // the release 21.1 m/s.
            e.pitRelease = (speed - 4.0f) / 3.6f;
        }
        return 0;
    });
}

int CarSetDriverGesture(int id, int kind, int code, float value)
{
    return WithCar(id, [&](LocalCar* c) {
        CarDriverAnim& a = c->anim;
        if (kind == RIDER_REQUEST_GESTURE) {
            // Codes the animation step does not play would block every later
            // request until placing.
            if (code < 3 || code > 8)
                return 0;
            // A gesture starts only when none is playing. Gesture 3 can be ended early by any
            // other valid code, but that code is not queued: it has to be requested again once
            // gesture 3 has gone.
            if (a.gesture == 0) {
                a.gesture = code;
                a.gesturePhase = CAR_ANIM_BLENDING_IN;
                a.gestureTime = 0.0f;
                a.gestureValue = 0.0f;
            } else if (a.gesture == 3 && code != 3) {
                a.gesturePhase = CAR_ANIM_BLENDING_OUT;
            }
        } else if (kind == RIDER_REQUEST_HEAD) {
            const float v = std::isfinite(value) ? value : 0.0f;
            const bool busy = a.gesture == 5 || a.gesture == 6 || a.gesture == 8;
            if (a.headKind == CAR_HEAD_NONE) {
                if ((code == CAR_HEAD_FIRST || code == CAR_HEAD_SECOND) && a.gesture != 8) {
                    a.headValue = v;
                    a.headKind = code;
                    a.headPhase = CAR_HEAD_TURNING;
                    a.headTimer = 0.0f;
                }
            } else if (a.headKind == CAR_HEAD_FIRST || a.headKind == CAR_HEAD_SECOND) {
                // The same code while turning gives a new target without restarting the timer. A
                // different code, or a gesture that occupies the head, sends it back instead, and
                // the other kind can start only after headKind is CAR_HEAD_NONE again.
                if (code == a.headKind && !busy) {
                    a.headValue = v;
                    a.headPhase = CAR_HEAD_TURNING;
                } else {
                    a.headPhase = CAR_HEAD_RETURNING;
                }
            }
        }
        return 0;
    });
}

int CarSetWiperSpeed(int id, int index)
{
    return WithCar(id, [&](LocalCar* c) {
        // At most one running speed is accepted, however many the car lists, so index is 0 or 1.
        // Others are ignored and still return 0.
        const int count = std::min(static_cast<int>(c->wipers.speedCount), 1);
        if (index >= 0 && index <= count)
            c->wipers.speed = index;
        return 0;
    });
}

int CarSetMotionHistory(int id, int slot, int kind, int count)
{
    return WithCar(id, [&](LocalCar* c) {
        // The cast turns a negative slot into a very large number, so one comparison covers both
        // ends of the range.
        if (static_cast<unsigned>(slot) >= CAR_MOTION_SLOTS)
            return 1;
        return VehMotionStart(&c->motion[slot], kind, count);
    });
}
