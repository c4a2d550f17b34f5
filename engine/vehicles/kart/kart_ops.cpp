// The kart's operations: placing and respawning, hold, destroy, the inputs,
// gestures, motion history and aid switches.
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/maths.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_aero.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_flex.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_power.h"
#include "engine/vehicles/kart/kart_step.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "engine/vehicles/veh_parts.h"
#include "interface/bike_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Non-finite input is stored as 0.
float Clamped(float v, float lo, float hi)
{
    // The finite test has to come first, because std::clamp hands a NaN straight back. The 0 for
    // bad input is not clamped, so it can lie outside lo to hi.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0f;
}

// A vector too short to have a direction comes back as zero instead of being divided by nearly
// nothing, so callers never get an infinity from a zero length.
Vec3 Normalised(const Vec3& v)
{
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 1e-12f ? Vec3{v.x / l, v.y / l, v.z / l} : Vec3{0.0f, 0.0f, 0.0f};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Builds a frame whose local axes are x, y and z, one per column, with origin as its translation.
// The caller must pass unit, mutually perpendicular axes, since Mat4InverseRigid is later used on
// such a frame.
Mat4 FromColumns(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin)
{
    Mat4 m;
    Mat4Identity(&m);
    const Vec3 c[3] = {x, y, z};
    for (int i = 0; i < 3; i++) {
        m.m[i] = (&c[i].x)[0];
        m.m[4 + i] = (&c[i].x)[1];
        m.m[8 + i] = (&c[i].x)[2];
    }
    m.m[3] = origin.x, m.m[7] = origin.y, m.m[11] = origin.z;
    return m;
}

Vec3 At(const Mat4& m, const Vec3& p)
{
    Vec3 out;
    Mat4TransformPoint(&out, &m, &p);
    return out;
}

// The driver's mass point moved by the two seat settings. TotalMassAt in the mass code applies the
// same offsets, so the two have to change together.
Vec3 Seat(const LocalKart* kart)
{
    const KartChassis& c = kart->chassis;
    const Vec3& d = kart->geometry.driverMass;
    return Vec3{d.x, d.y + VehRangeValue(&c.seatVertical, c.seatVerticalCurrent),
                d.z + VehRangeValue(&c.seatHorizontal, c.seatHorizontalCurrent)};
}

// Clears both the raw requests written by the setters and the processed inputs. Anything a caller
// set before placing is lost and must be set again.
void ResetInputs(LocalKart* kart)
{
    std::memset(&kart->raw, 0, sizeof(kart->raw));
    KartInputs& in = kart->inputs;
    in.steer = in.throttle = in.brake = in.frontBrake = 0.0f;
    // The processed clutch starts at 1 while the other inputs start at 0.
    in.clutch = 1.0f;
    in.gearValue = in.gearLever = in.gearPending = in.starter = 0;
    in.choke = in.radiatorCover = 0.0f;
}

void ResetBrakes(LocalKart* kart)
{
    const KartBrakes& b = kart->brakes;
    // Placing therefore overrides a bias given earlier through KartSetBrakeBias with the one from
    // the setup.
    kart->rearAxleState.brakeBias = VehRangeValue(&b.bias, b.biasCurrent);
    // The outer max keeps the upper bound at 0 when there are no leverages, so the index is 0 and
    // not -1.
    const int li = std::clamp(b.leverageCurrent, 0,
                              std::max(0, std::min(b.leverageCount, static_cast<int32_t>(KART_LEVERAGES)) - 1));
    const float d = b.masterCylinderDiameter, fd = b.frontMasterCylinderDiameter;
    // The circle's area from its diameter, times 1000: a diameter of 2 gives about 3141.6.
    const float area = MTH_PI_F * (d * 0.5f) * (d * 0.5f) * 1000.0f;
    const float frontArea = MTH_PI_F * (fd * 0.5f) * (fd * 0.5f) * 1000.0f;
    // A cylinder of zero diameter has no area, and its factor becomes 0 instead of a division by
    // zero.
    kart->rearAxleState.brakePressureFactor =
        area > 0.0f ? b.driverMaxForce * static_cast<float>(b.leverages[li].ratio) / area : 0.0f;
    kart->frontBrakePressureFactor = frontArea > 0.0f ? b.frontDriverMaxForce * b.frontLeverageRatio / frontArea : 0.0f;
}

// The wheel-contact frame of the kart's static pose, inverted: the chassis
// pose that puts the wheels' ground points on the ground frame's plane.
Mat4 InverseContactFrame(LocalKart* kart)
{
    Mat4 identity;
    Mat4Identity(&identity);
    // With identity poses the wheel frames come out in chassis coordinates. This overwrites the
    // real body poses, so the caller has to write them again afterwards.
    for (Mat4& b : kart->bodyPoses)
        b = identity;
    // Flex, link angles and steering are zeroed so that the contact frame depends on the setup and
    // not on how the kart last stood.
    for (KartCornerState& c : kart->cornerState)
        c.flexAngle = c.linkAlpha = c.linkBeta = 0.0f;
    kart->steering = 0.0f;
    // The steering solve comes before the wheel frames, because toe still gives the front wheels
    // an angle with the column centred.
    KartSteeringGeometry(kart);
    Vec3 ground[KART_WHEELS];
    for (int w = 0; w < KART_WHEELS; w++) {
        KartWheelFrame(kart, w);
        ground[w] = At(kart->wheels[w].levelFrame, Vec3{0.0f, -kart->wheels[w].tyre.radius, 0.0f});
    }
    // The midpoint of the front ground points becomes the frame's origin, so a placed kart has its
    // front axle, not its middle, at the requested x and z.
    const Vec3 front = {(ground[0].x + ground[1].x) * 0.5f, (ground[0].y + ground[1].y) * 0.5f,
                        (ground[0].z + ground[1].z) * 0.5f};
    const Vec3 rear = {(ground[2].x + ground[3].x) * 0.5f, (ground[2].y + ground[3].y) * 0.5f,
                       (ground[2].z + ground[3].z) * 0.5f};
    // Forward runs from the rear midpoint to the front one. If the axles differ in height this
    // line tilts, and the kart is pitched until both midpoints lie on the ground plane.
    const Vec3 f = Normalised(Vec3{front.x - rear.x, front.y - rear.y, front.z - rear.z});
    // Crossing with the x axis gives up: forward (0, 0, 1) yields (0, 1, 0), and the next cross
    // product then yields (1, 0, 0).
    const Vec3 u = Normalised(Cross(f, Vec3{1.0f, 0.0f, 0.0f}));
    const Vec3 l = Cross(u, f);
    const Mat4 contact = FromColumns(l, u, f, front);
    Mat4 inv;
    Mat4InverseRigid(&inv, &contact);
    return inv;
}

// Brings the moving state back to rest and takes the spindle settings from the setup. It has to
// run before InverseContactFrame, whose geometry reads the camber, caster and toe set here.
void ResetRunning(LocalKart* kart)
{
    ResetInputs(kart);
    ResetBrakes(kart);
    KartGearboxReset(kart);
    KartEngineReset(kart);
    KartDrivelineReset(kart);
    KartRearAxleReset(kart);
    for (int w = 0; w < KART_WHEELS; w++) {
        KartWheelReset(kart, w);
        KartCornerReset(kart, w);
    }
    for (int h = 0; h < 2; h++)
        kart->hingeAngle[h] = kart->hingeRate[h] = 0.0f;
    for (KartSpindle& s : kart->spindles) {
        s.camber = VehRangeValue(&s.camberRange, s.camberCurrent);
        s.caster = VehRangeValue(&s.casterRange, s.casterCurrent);
        // Toe comes from one setting shared by both spindles, while camber and caster are set for
        // each.
        s.toe = VehRangeValue(&kart->toeIn, kart->toeInCurrent);
    }
    kart->velocity = kart->previousVelocity = kart->localAcceleration = Vec3{0.0f, 0.0f, 0.0f};
    kart->angularVelocity = kart->localAngularVelocity = Vec3{0.0f, 0.0f, 0.0f};
    kart->speed = 0.0f;
}

// The two placers answer 1 when a pose was refused: the kart is stopped then,
// named, and nothing more of it is placed.
int ResetDriver(LocalKart* kart, const Mat4& pose)
{
    const Vec3 seat = Seat(kart);
    // The seat is passed as the driver body's offset from the chassis pose, so the body sits at
    // the adjusted seat point.
    if (PhyGuardSetBodyPose(kart->driverBody, &pose, &seat) != 0)
        return 1;
    // The pose is read back from the body, so driverPose holds what the physics has and not what
    // was asked for.
    PhyGetBodyMatrix(kart->driverBody, &kart->driverPose, nullptr);
    kart->previousSeat = kart->previousOrientation = Vec3{0.0f, 0.0f, 0.0f};
    // Clears any gesture or head turn in progress, so new requests are accepted after placing.
    std::memset(&kart->anim, 0, sizeof(kart->anim));
    return 0;
}

// Moves the physics bodies to the pose and wakes them. It needs massOffset from KartMassUpdate,
// because each body is placed by its mass centre.
int SetBodies(LocalKart* kart, const Mat4& pose)
{
    for (int b = 0; b < 3; b++) {
        if (PhyGuardSetBodyPose(kart->bodies[b], &pose, &kart->massOffset[b]) != 0)
            return 1;
    }
    // The hinges turn about the chassis z axis, its forward direction, so the end bodies twist
    // against the central one.
    const Vec3 axis = {pose.m[2], pose.m[6], pose.m[10]};
    const Vec3 joints[2] = {kart->geometry.frontJoint, kart->geometry.rearJoint};
    for (int h = 0; h < 2; h++) {
        const Vec3 a = At(pose, joints[h]);
        // ODE takes the axis and anchor in world coordinates and stores them relative to the
        // bodies as they stand. The bodies must already be posed, or the hinges would be fixed in
        // the wrong place.
        PhyJointSetVector(dJointSetHingeAxis, kart->hinges[h], axis.x, axis.y, axis.z);
        PhyJointSetVector(dJointSetHingeAnchor, kart->hinges[h], a.x, a.y, a.z);
    }
    PhyCollSetShiftOffsets(&kart->chassis.coll, &kart->massOffset[1]);
    PhyPartsStep(&kart->parts, kart->bodyPoses);
    PhyPartsUpdatePose(&kart->parts, kart->massOffset);
    if (KartWheelGeomOffsets(kart) != 0)
        return 1;
    // Geoms and bodies are enabled last, once every placement has been accepted, so a refused pose
    // returns before this point.
    dGeomEnable(reinterpret_cast<dGeomID>(kart->space));
    VehPartsEnable(&kart->parts);
    for (dBodyID b : kart->bodies)
        dBodyEnable(b);
    dBodyEnable(kart->driverBody);
    return 0;
}

int Place(LocalKart* kart, float x, float z, float heading, float y)
{
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(heading) || !std::isfinite(y))
        return 1;
    // The ground is looked up before anything changes: over no ground the
    // kart stays as it was.
    SurfaceContact ground = {};
    if (PhyGroundContact(kart->world, x, z, y, 0, &ground) != 0)
        return 1;
    // The setup values must be reset before the contact frame is measured, and the contact frame
    // overwrites bodyPoses, which is why the real pose is written only after both.
    ResetRunning(kart);
    const Mat4 inverseContact = InverseContactFrame(kart);
    const Vec3 n = Normalised(Vec3{ground.normal[0], ground.normal[1], ground.normal[2]});
    // Forward is built from the ground normal and the x axis: a flat normal (0, 1, 0) gives (0, 0,
    // 1), and b then becomes (1, 0, 0). On a slope the frame leans with the ground.
    const Vec3 a = Normalised(Cross(Vec3{1.0f, 0.0f, 0.0f}, n));
    const Vec3 b = Cross(n, a);
    const Mat4 groundFrame = FromColumns(b, n, a, Vec3{x, ground.height, z});
    Mat4 turn;
    Mat4Identity(&turn);
    Mat4RotateY(&turn, heading);
    // Lifts the kart 0.01 along the ground normal so the tyres do not start inside the surface.
    turn.m[7] = 0.01f;
    Mat4 pose;
    Mat4Mul(&pose, &groundFrame, &turn);
    // Read from the right, the chassis goes into its contact frame, is turned by heading and
    // lifted, then set on the ground. The heading therefore turns the kart about the middle of its
    // front contact points.
    Mat4Mul(&pose, &pose, &inverseContact);
    for (Mat4& p : kart->bodyPoses)
        p = pose;
    // The first geometry pass was made at identity, so all frames are computed again at the real
    // pose. KartMassUpdate below reads the wheels' level frames and would otherwise mix two
    // places.
    KartSteeringGeometry(kart);
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelFrame(kart, w);
    if (ResetDriver(kart, pose) != 0)
        return 1;
    const Vec3 forward = {pose.m[2], pose.m[6], pose.m[10]};
    // The histories are filled with the new forward direction, so no samples from the old place
    // remain in them.
    for (MotionHistory& m : kart->motion)
        VehMotionRefill(&m, &forward);
    // Has to precede SetBodies, which places each body using the mass offsets computed here.
    KartMassUpdate(kart);
    if (SetBodies(kart, pose) != 0)
        return 1;
    // Reached only when every pose was accepted; a refused one returns earlier without setting the
    // kart running.
    kart->holdMode = 0;
    kart->running = 1;
    return 0;
}

// Restores what wears, heats or runs out, which Place does not do itself. KartRespawn calls it
// before Place.
void RespawnState(LocalKart* kart)
{
    KartEngineState* es = &kart->engineState;
    const KartEngine& e = kart->engine;
    es->cylinderTemperature = e.optTemperature;
    // The head starts at a heat in proportion to the optimum temperature: 80 gives 200.
    es->headHeat = 2.5 * e.optTemperature;
    // An engine whose radiator range has no steps keeps its water temperature and thermostat at 0.
    if (e.radiator.count != 0) {
        es->waterTemperature = e.optTemperature;
        es->thermostat = 1.0f;
    } else {
        es->waterTemperature = 0.0;
        es->thermostat = 0.0f;
    }
    es->wear = 0.0;
    es->broken = 0;
    // The bound is inclusive, so entry 0 and entry KART_MAX_GEARS are both cleared.
    for (int g = 0; g <= KART_MAX_GEARS; g++) {
        kart->gearboxState.damage[g] = 0.0;
        kart->gearboxState.broken[g] = 0;
    }
    if (e.electric)
        es->battery = kart->batteries.totalCapacity;
    else
        es->fuel = VehRangeValue(&kart->fuelTank.capacity, kart->fuelTank.current);
    const float air = kart->world->weather.airTemperature;
    for (int w = 0; w < KART_WHEELS; w++) {
        KartWheel& wh = kart->wheels[w];
        wh.core = wh.referenceTemperature = air;
        // A wheel may have no record; its own temperatures and pressure are still reset.
        if (VehTyreRecord* rec = KartWheelRecord(kart, w)) {
            for (double& t : rec->temperature)
                t = air;
            // Wear is cleared only with the fresh tyres aid on and the tyre state unlocked.
            // Otherwise a respawn cools the tyres but leaves them as worn as they were.
            if (kart->aids.freshTyresOn && !kart->tyreStateLock)
                std::fill(rec->wear, rec->wear + 3, 0.0);
        }
        wh.coldPressure = wh.pressure = VehRangeValue(&wh.tyre.pressure, wh.pressureSetting);
    }
    // The sets not fitted have their temperatures zeroed but keep their wear. The fitted one is
    // passed over.
    for (int s = 0; s < kart->sets.count; s++) {
        if (s == kart->fittedSet)
            continue;
        for (int r = 0; r < KART_WHEELS && r < VEH_TYRE_RECORDS; r++)
            std::fill(kart->sets.slots[s].records[r].temperature, kart->sets.slots[s].records[r].temperature + 3, 0.0);
    }
    KartWingReset(kart);
    // Done ahead of Place because its mass update skips detached parts, so the mass follows the
    // part state left here.
    PhyPartsReset(&kart->parts);
}

// Shared by the id calls below: f runs only on a kart that was found, and its result becomes the
// call's answer.
template <class F> int WithKart(int id, F f)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart)
        return 1;
    return f(kart);
}

} // namespace

int KartDestroy(int id)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart)
        return 1;
    // The kart is released while its id is still registered; only then is the id removed.
    KartRelease(kart);
    PhyWorldRemoveKartLocal(id);
    return 0;
}

int KartPlace(int id, float x, float z, float heading, float y)
{
    // Placing alone does not go through RespawnState and leaves the clock running on; use
    // KartRespawn for a fresh start.
    return WithKart(id, [&](LocalKart* k) { return Place(k, x, z, heading, y); });
}

int KartRespawn(int id, float x, float z, float heading, float y)
{
    return WithKart(id, [&](LocalKart* k) {
        // Place makes the same lookup, but by then RespawnState would already have changed the
        // kart. Checking here keeps a kart with no ground under the target untouched.
        SurfaceContact ground = {};
        // Respawn looks for the ground before it resets anything.
        if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(heading) || !std::isfinite(y) ||
            PhyGroundContact(k->world, x, z, y, 0, &ground) != 0)
            return 1;
        RespawnState(k);
        if (Place(k, x, z, heading, y) != 0)
            return 1;
        // The clock restarts only after a successful placement.
        k->clock = 0.0f;
        k->lastHundredths = -1;
        return 0;
    });
}

int KartSetHold(int id, int mode)
{
    return WithKart(id, [&](LocalKart* k) {
        if (mode == 0) {
            k->holdMode = 0;
        } else if (k->holdMode == 0) {
            // The hold point is taken once, on going from free to held. A second nonzero mode
            // changes neither point nor mode: after 1, asking for 2 stays at 1 until 0 is sent.
            const dReal* p = dBodyGetPosition(k->bodies[1]);
            k->holdPoint = Vec3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
            k->holdMode = mode;
        }
        return 0;
    });
}

// Defines a setter whose field is a path inside the kart, such as raw.throttle. The value is
// limited to lo to hi before it is stored.
#define KART_SET_FLOAT(Name, field, lo, hi)                                                                            \
    int Name(int id, float v)                                                                                          \
    {                                                                                                                  \
        return WithKart(id, [&](LocalKart* k) {                                                                        \
            k->field = Clamped(v, lo, hi);                                                                             \
            return 0;                                                                                                  \
        });                                                                                                            \
    }
// The integer version stores the value exactly as given, with no range applied.
#define KART_SET_INT(Name, field)                                                                                      \
    int Name(int id, int v)                                                                                            \
    {                                                                                                                  \
        return WithKart(id, [&](LocalKart* k) {                                                                        \
            k->field = v;                                                                                              \
            return 0;                                                                                                  \
        });                                                                                                            \
    }

// The raw fields are requests and are cleared by placing. The aids fields are not touched by that
// reset, so the switches outlast it.
KART_SET_FLOAT(KartSetThrottle, raw.throttle, 0.0f, 1.0f)
KART_SET_FLOAT(KartSetBrake, raw.brake, 0.0f, 1.0f)
KART_SET_FLOAT(KartSetFrontBrake, raw.frontBrake, 0.0f, 1.0f)
KART_SET_FLOAT(KartSetClutch, raw.clutch, 0.0f, 1.0f)
KART_SET_FLOAT(KartSetBrakeBias, rearAxleState.brakeBias, 0.0f, 1.0f)
KART_SET_INT(KartSelectGear, raw.shiftLever)
KART_SET_INT(KartSetPushStart, raw.pushStart)
KART_SET_INT(KartSetStarter, raw.starter)
KART_SET_INT(KartSetAirChoke, raw.airChoke)
KART_SET_INT(KartSetRadiatorCover, raw.radiatorCover)
KART_SET_INT(KartSetAutoShift, aids.autoShiftOn)
KART_SET_INT(KartSetBrakeHelp, aids.brakeHelpOn)
KART_SET_INT(KartSetTractionHelp, aids.tractionHelpOn)
KART_SET_INT(KartSetSpareAid, aids.spareAid)
KART_SET_INT(KartSetAutoClutch, aids.autoClutchOn)
KART_SET_INT(KartSetShiftHelp, aids.shiftHelpOn)
KART_SET_INT(KartSetAutoIdle, aids.autoIdleOn)
KART_SET_INT(KartSetFreshTyres, aids.freshTyresOn)
#undef KART_SET_FLOAT
#undef KART_SET_INT

int KartSetSteer(int id, float steer)
{
    return WithKart(id, [&](LocalKart* k) {
        k->raw.steer = Clamped(steer, -1.0f, 1.0f);
        // Marks that a steer value has arrived, which the value alone cannot show when it is
        // unchanged.
        k->raw.steerUpdated = 1;
        return 0;
    });
}

int KartShiftUp(int id)
{
    return WithKart(id, [](LocalKart* k) {
        // Up and down share one field, so of two calls before it is read the later one wins.
        k->raw.shiftRequest = 1;
        return 0;
    });
}

int KartShiftDown(int id)
{
    return WithKart(id, [](LocalKart* k) {
        k->raw.shiftRequest = -1;
        return 0;
    });
}

int KartSetRadiator(int id, float blind)
{
    return WithKart(id, [&](LocalKart* k) {
        const SettingRange& r = k->engine.radiator;
        // The range runs from min over count steps: min 0, count 10 and step 0.1 give 0 to 1. A
        // negative step would put hi below lo, hence the min and max in the clamp.
        const float lo = r.min, hi = r.min + static_cast<float>(r.count) * r.step;
        k->engineState.radiatorBlind = Clamped(blind, std::min(lo, hi), std::max(lo, hi));
        if (!std::isfinite(blind))
            k->engineState.radiatorBlind = 0.0f;
        return 0;
    });
}

int KartSetWingPosition(int id, float direction)
{
    return WithKart(id, [&](LocalKart* k) {
        // A wing that cannot move answers 1, the same as an unknown kart.
        if (!k->wing.movable)
            return 1;
        k->wingMoveDirection = std::isfinite(direction) ? direction : 0.0f;
        return 0;
    });
}

int KartSetLiftPush(int id, int flag, float direction)
{
    return WithKart(id, [&](LocalKart* k) {
        k->raw.liftPush = flag;
        k->raw.liftPushDirection = std::isfinite(direction) ? direction : 0.0f;
        return 0;
    });
}

int KartSetRaiseArm(int id, int flag)
{
    return WithKart(id, [&](LocalKart* k) {
        // Any nonzero flag is stored as 1.
        k->raw.raiseArm = flag != 0 ? 1 : 0;
        return 0;
    });
}

int KartSetDriverGesture(int id, int kind, int number, float value)
{
    return WithKart(id, [&](LocalKart* k) {
        KartDriverAnim& a = k->anim;
        if (kind == RIDER_REQUEST_GESTURE) {
            // Numbers the animation step cannot play would block every later
            // request until placing.
            if (number < 1 || number > 10)
                return 0;
            // A running gesture is neither replaced nor queued. Only gesture 3 reacts, by blending
            // out when another number is asked for, and the caller has to ask again once it has
            // ended. Ignored requests still answer 0.
            if (a.gesture != 0) {
                if (a.gesture == 3 && number != 3)
                    a.gesturePhase = KART_ANIM_BLENDING_OUT;
            } else if (!a.handsOff && a.handKind != KART_HAND_RADIATOR_COVER) {
                // A new gesture starts from zero time and zero blend, so nothing carries over from
                // the one before.
                a.gesture = number;
                a.gesturePhase = KART_ANIM_BLENDING_IN;
                a.gestureTime = 0.0f;
                a.gestureBlend = 0.0f;
            }
        } else if (kind == RIDER_REQUEST_HEAD) {
            if (number != KART_HEAD_FIRST && number != KART_HEAD_SECOND)
                return 0;
            const float v = std::isfinite(value) ? value : 0.0f;
            // During these gestures no head turn can start, and one already held is sent back by
            // the next valid request.
            const bool busy = a.gesture == 5 || a.gesture == 6 || a.gesture == 8;
            if (a.headKind == KART_HEAD_NONE) {
                if (!a.handsOff && !busy) {
                    a.headKind = number;
                    a.headTarget = v;
                    a.headPhase = KART_HEAD_TURNING;
                }
            } else if (a.headKind == KART_HEAD_FIRST || a.headKind == KART_HEAD_SECOND) {
                // The same kind again only moves the target. The other kind turns the head back
                // first and is not remembered, so it must be requested again once headKind is
                // none.
                if (number == a.headKind && !busy) {
                    a.headTarget = v;
                    a.headPhase = KART_HEAD_TURNING;
                } else {
                    a.headPhase = KART_HEAD_RETURNING;
                }
            }
        }
        return 0;
    });
}

int KartSetMotionHistory(int id, int slot, int kind, int count)
{
    return WithKart(id, [&](LocalKart* k) {
        // The unsigned cast lets one comparison refuse both ends, since -1 becomes a very large
        // number.
        if (static_cast<unsigned>(slot) >= KART_MOTION_SLOTS)
            return 1;
        return VehMotionStart(&k->motion[slot], kind, count);
    });
}
