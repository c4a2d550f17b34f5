// The rider's body over its life: built with the bike, seated by every
// placement, switched to fallen by a crash, and the fallen body's own ground
// contact (the sphere that the world collides meets track objects only).
#include "engine/bike/rider_body.h"
#include "engine/physics/phys_guard.h"

#include "engine/bike/rider_frames.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <cmath>
#include <cstring>

namespace {

// Carries one rigid body through riding and falling by switching two things separately: the body
// itself and the space that holds its sphere. Creation leaves both off, placement turns on the
// body alone, or neither when the rider is held off the bike, and a crash adds the space.
// BikeRiderCrash also stores the position and angles from which BikeFallenRiderStep takes its
// first differences, so it has to come before the first fallen step. That step works out support,
// friction and uprighting itself and hands them to the body as forces and torques.
constexpr float kSphereRadius = 0.3f;

} // namespace

int BikeCreateRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    const Vec3& box = r->bodyBox;
    // Everything is checked before anything is created, so a return of 1 leaves nothing to
    // destroy. The comparisons written this way round also reject NaN, and isfinite catches
    // infinity.
    if (!(std::isfinite(r->bodyMass) && r->bodyMass > 0.0 && box.x > 0.0f && box.y > 0.0f && box.z > 0.0f &&
          std::isfinite(box.x) && std::isfinite(box.y) && std::isfinite(box.z)))
        return 1;
    dMass m;
    dMassSetZero(&m);
    dMassSetBoxTotal(&m, static_cast<dReal>(r->bodyMass), box.x, box.y, box.z);
    if (!dMassCheck(&m))
        return 1;
    PhysWorld* w = bike->world;
    r->body = dBodyCreate(w->world);
    PhyBodySetMass(r->body, &m);
    dBodyDisable(r->body);

    r->space = dSimpleSpaceCreate(w->space);
    dGeomID space = reinterpret_cast<dGeomID>(r->space);
    // To its parent the space is a geometry with category bits of its own, so it gets the same
    // bits as the sphere inside it.
    dGeomSetCategoryBits(space, COLL_CAT_RIDER);
    dGeomSetCollideBits(space, COLL_CAT_OBJECTS);
    r->tag = PhyRiderTag(&r->bodyMass, 0);
    // Only the address is stored, so the LocalBike must stay where it is in memory for as long as
    // the space exists.
    dGeomSetData(space, &r->tag);
    r->sphere = dCreateSphere(r->space, kSphereRadius);
    dGeomSetCategoryBits(r->sphere, COLL_CAT_RIDER);
    dGeomSetCollideBits(r->sphere, COLL_CAT_OBJECTS);
    dGeomSetBody(r->sphere, r->body);
    dGeomDisable(space);
    return 0;
}

int BikeEnableRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    if (r->body)
        dBodyEnable(r->body);
    // Enabling the body for riding takes the sphere out of collision; BikeRiderCrash is what
    // switches it on.
    if (r->space)
        dGeomDisable(reinterpret_cast<dGeomID>(r->space));
    return 0;
}

int BikeDisableRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    if (r->space)
        dGeomDisable(reinterpret_cast<dGeomID>(r->space));
    if (r->body)
        dBodyDisable(r->body);
    return 0;
}

int BikeDestroyRiderBody(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    // A simple space destroys the geometry it holds with it.
    if (r->space)
        dSpaceDestroy(r->space);
    if (r->body)
        dBodyDestroy(r->body);
    // Cleared pointers make a second call harmless and let the enable and disable functions skip
    // what is gone. The sphere went with its space.
    r->space = nullptr;
    r->sphere = nullptr;
    r->body = nullptr;
    return 0;
}

void BikeRiderPlace(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    // A hold mode of 2 seats him as already fallen: the body is left disabled below, and
    // BikeRiderCrash then returns 1 without touching it.
    const int hold = bike->run.holdMode;
    // The chassis must be in its final place before this call, since the seat, the starting
    // velocity and the remembered pitch are all read from it.
    const Mat4 chassis = RiderChassisPose(bike);
    const Mat4 seat = RiderTranslated(chassis, bike->geometry.riderMass);
    if (r->body) {
        dMatrix3 R;
        for (int row = 0; row < 3; row++) {
            for (int c = 0; c < 3; c++)
                R[4 * row + c] = seat.m[4 * row + c];
            // Both matrices step four values per row, but the fourth column of a Mat4 holds the
            // position, while in a dMatrix3 it is padding.
            R[4 * row + 3] = 0;
        }
        // A seat that is no pose (a chassis gone wild) is not given to the
        // library, which would end the process on it; the guard stops the
        // bike at its next step.
        if (PhyRotationUsable(R) && PhyPointUsable(seat.m[3], seat.m[7], seat.m[11])) {
            dBodySetPosition(r->body, seat.m[3], seat.m[7], seat.m[11]);
            dBodySetRotation(r->body, R);
        }
        // He starts at the chassis's speed, so a bike placed while moving does not leave him
        // behind. Clearing force and torque drops whatever had been accumulated for the old place.
        const dReal* v = dBodyGetLinearVel(bike->chassis.body);
        dBodySetLinearVel(r->body, v[0], v[1], v[2]);
        dBodySetAngularVel(r->body, 0, 0, 0);
        dBodySetForce(r->body, 0, 0, 0);
        dBodySetTorque(r->body, 0, 0, 0);
    }

    // A rider who just sat down: nothing moving, nothing remembered.
    r->fallen = hold == 2 ? 1 : 0;
    r->fallenTime = 0.0f;
    r->leanTarget = r->lean = r->pitchTarget = r->pitch = r->pitchOut = 0.0;
    r->standBlend = r->standRatio = r->seatDepth = r->legExtension = 0.0;
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    r->offsetTarget = r->angleTarget = r->prevPosition = r->prevAngles = r->relVelocity = r->couplingForce = zero;
    std::memset(r->forceRing, 0, sizeof(r->forceRing));
    r->forceCount = 0;
    Mat4Identity(&r->poseTarget);
    // This pose is relative to the chassis, an unturned frame at the rider's mass point, whereas
    // bodyPose holds the same seat in the world.
    r->poseTarget = RiderTranslated(r->poseTarget, bike->geometry.riderMass);
    r->bodyPose = seat;
    // Read from the placed chassis rather than zeroed with the rest, since a bike set down on a
    // slope starts with some pitch.
    r->prevBikePitch = RiderChassisPitch(chassis);
    r->airborne = r->wasAirborne = 0;
    r->airborneBlend = 0.0f;
    r->groundTouch = 0;
    r->groundDepth = r->slideDistance = 0.0f;
    r->slideFlag = 0;
    std::memset(r->accelRing, 0, sizeof(r->accelRing));
    r->accelCount = 0;
    r->accelMean = 0.0f;
    std::memset(r->airStability, 0, sizeof(r->airStability));

    r->gestureKind = r->gestureRelease = r->gestureState = 0;
    r->gestureTime = r->gestureBlend = 0.0f;
    std::memset(&r->raiseArm, 0, sizeof(r->raiseArm));
    std::memset(&r->clutchHand, 0, sizeof(r->clutchHand));
    std::memset(&r->frontBrakeHand, 0, sizeof(r->frontBrakeHand));
    std::memset(&r->rearBrakeFoot, 0, sizeof(r->rearBrakeFoot));
    std::memset(&r->shiftFoot, 0, sizeof(r->shiftFoot));
    std::memset(&r->headTurn, 0, sizeof(r->headTurn));
    r->softStopSurface = 0;
    if (hold != 0) {
        r->stopRatio = -1.0f;
        r->footSide = 0.0f;
    } else {
        r->stopRatio = 0.0f;
        r->footSide = 1.0f;
        // A standing rider keeps both feet up on sand.
        SurfaceContact ground;
        const Vec3 o = Origin(chassis);
        if (BikeRiderStandingKind(r->kind) && bike->world &&
            PhyGroundContact(bike->world, o.x, o.z, o.y, 0, &ground) == 0 && ground.cls == SURF_CLASS_SAND) {
            r->footSide = 0.0f;
            r->softStopSurface = 1;
        }
    }

    // Held off the bike, the body waits on the seat out of the simulation:
    // the rider step does not run, and nothing else would hold it up.
    if (r->fallen)
        BikeDisableRiderBody(bike);
    else
        BikeEnableRiderBody(bike);
}

int BikeRiderCrash(LocalBike* bike)
{
    BikeRider* r = &bike->rider;
    // A second crash during the same fall changes nothing, so the crash pose and the gesture keep
    // their first values.
    if (r->fallen)
        return 1;
    r->fallen = 1;
    Mat4 body;
    PhyGetBodyMatrix(r->body, &body, nullptr);
    r->bodyPose = body;
    const Vec3 point = PointFromFrame(RiderChassisPose(bike), bike->geometry.rider);
    // The rider point goes from the chassis frame to the world and then into the body's frame,
    // fixing where on the body it lay at the moment of the crash.
    r->detachPoint = PointToFrame(body, point);
    r->groundTouch = 0;
    r->groundDepth = 0.0f;
    r->crashPose = body;
    r->fallenAngles = RiderEuler(body);
    // Without this start value the first fallen step would measure from an old place: 100 m away
    // at a dt of 0.01 would read as 10000 m/s.
    r->fallenPosition = Origin(body);
    if (r->space)
        dGeomEnable(reinterpret_cast<dGeomID>(r->space));
    r->gestureKind = bike->step.steer.lean >= 0.0 ? GESTURE_FALL_RIGHT : GESTURE_FALL_LEFT;
    r->gestureTime = 0.0f;
    r->gestureState = RIDER_ANIM_PLAYING;
    r->gestureBlend = 0.0f;
    r->slideDistance = 0.0f;
    bike->step.riderDetached = 1;
    return 0;
}

int BikeFallenRiderStep(LocalBike* bike, float dt)
{
    BikeRider* r = &bike->rider;
    dBodyID body = r->body;
    const double m = r->bodyMass;
    Mat4 pose;
    PhyGetBodyMatrix(body, &pose, nullptr);
    r->bodyPose = pose;
    const Vec3 p = Origin(pose);
    // Speed comes from the distance moved since the last step, so dt must be above zero: 0.3 m in
    // 0.01 s is 30 m/s.
    const Vec3 v = (p - r->fallenPosition) * (1.0f / dt);
    const float s = Length(v);
    r->fallenPosition = p;
    Vec3 dir;
    // At rest there is no direction to rub or drag along.
    const bool moving = TryUnit(&dir, v);

    if (PhyGroundContact(bike->world, p.x, p.z, p.y, 1, &r->groundRecord) == 0) {
        const SurfaceContact& g = r->groundRecord;
        const Vec3 n = Unit(Vec3{g.normal[0], g.normal[1], g.normal[2]}, Vec3{0.0f, 1.0f, 0.0f});
        const Vec3 at = {g.x, g.height, g.z};
        Plane plane;
        MthPlaneFromPointNormal(&plane, &at, &n);
        // Height of the body's centre over the ground plane, less 0.2 m: a centre at 0.15 m gives
        // -0.05, and zero or below counts as touching.
        const float h = MthPlaneDistance(&p, &plane) - 0.2f;
        if (h <= 0.0f) {
            r->groundTouch = 1;
            const double k = 70000.0;
            // Spring plus critical damping, 2 * sqrt(k * m). For 80 kg, going from 0 to -0.01 in
            // 0.01 s gives about 4733 from the damper and 700 from the spring. groundDepth is
            // zeroed off the ground so that each landing starts from 0.
            const double fn = -2.0 * std::sqrt(k * m) * (h - r->groundDepth) / dt - k * h;
            r->groundDepth = h;
            Vec3 f = n * static_cast<float>(fn);
            const Vec3 vt = v - n * Dot(v, n);
            Vec3 slide;
            if (TryUnit(&slide, vt)) {
                // Friction builds up smoothly with sliding speed, half at 0.2 m/s and about 94 %
                // at 2 m/s, so it does not jump from side to side near rest.
                const double phi = std::atan(5.0 * Length(vt)) / (MTH_PI / 2.0);
                // Friction ignores a negative normal force, which would push him along his slide,
                // and the cap at 10000 limits it to 15000 N.
                const double load = fn < 0.0 ? 0.0 : (fn > 10000.0 ? 10000.0 : fn);
                f = f + slide * static_cast<float>(-1.5 * phi * load);
            }
            dBodyAddForce(body, f.x, f.y, f.z);
            const int cls = g.cls;
            if (SurfaceClassOffTrack(cls)) {
                r->offTrackDistance += 0.05 * s * dt;
            } else if (cls != SURF_CLASS_ARTIFICIAL_TURF && cls >= 0 && cls <= SURF_CLASS_ROCK) {
                // Sliding is added up over separate touches, and past 5 m the flag stays set until
                // the next placement.
                r->slideDistance += s * dt;
                if (r->slideDistance > 5.0f)
                    r->slideFlag = 1;
            }
        } else {
            r->groundTouch = 0;
            r->groundDepth = 0.0f;
        }

        // Uprighting: lie flat on the ground, facing the way he fell.
        Vec3 x;
        Vec3 f;
        // Crossing twice with the normal lays the crash-time forward axis flat on the ground. If
        // that axis stood along the normal the first product vanishes, and the sideways axis is
        // used instead.
        if (TryUnit(&x, Cross(n, Col(r->crashPose, 2)))) {
            f = Cross(x, n);
        } else {
            x = Col(r->crashPose, 0);
            f = Unit(Cross(x, n), Vec3{0.0f, 0.0f, 1.0f});
            x = Cross(n, f);
        }
        const Vec3 target = RiderEuler(Frame(x, n, f, Vec3{0.0f, 0.0f, 0.0f}));
        const Vec3 current = RiderEuler(pose);
        // 100 per degree of error less 5 per degree a second of turning: 30 degrees off while
        // turning at 100 a second gives 2500. This runs wherever ground is found, touching or not.
        const float tx = static_cast<float>(100.0 * MthAngleDiffDeg(target.x, current.x) -
                                            5.0 * MthAngleDiffDeg(current.x, r->fallenAngles.x) / dt);
        const float ty = static_cast<float>(100.0 * MthAngleDiffDeg(target.y, current.y) -
                                            5.0 * MthAngleDiffDeg(current.y, r->fallenAngles.y) / dt);
        const float tz = static_cast<float>(100.0 * MthAngleDiffDeg(target.z, current.z) -
                                            5.0 * MthAngleDiffDeg(current.z, r->fallenAngles.z) / dt);
        dBodyAddTorque(body, 0.0f, ty, 0.0f);
        // The turn about the vertical is applied in world axes, the other two about the body's own
        // axes.
        dBodyAddRelTorque(body, tx, 0.0f, tz);
        r->fallenAngles = current;
    }

    if (moving) {
        // Drag grows with the square of speed, 200 N at 20 m/s. dir is only usable when TryUnit
        // succeeded, hence the check.
        const Vec3 drag = dir * (-0.5f * s * s);
        dBodyAddForce(body, drag.x, drag.y, drag.z);
    }

    float& t = r->gestureTime;
    switch (r->gestureKind) {
    case GESTURE_FALL_LEFT:
    case GESTURE_FALL_RIGHT:
        // The time runs from 0 to 1 over the whole gesture: 1.3 s for a standing kind of rider,
        // 0.5 s for the others.
        t += BikeRiderStandingKind(r->kind) ? dt / 1.3f : 2.0f * dt;
        if (t > 1.0f) {
            r->gestureKind = GESTURE_TUMBLING;
            t = 0.0f;
        }
        break;
    case GESTURE_TUMBLING:
        // Tumbling repeats every 1.5 s until he is slower than 0.5 m/s. Lying then plays once over
        // 2.5 s and holds at 1, with no way back to tumbling from here.
        if (s < 0.5f) {
            r->gestureKind = GESTURE_LYING;
            t = 0.0f;
        } else {
            t = std::fmod(t + dt / 1.5f, 1.0f);
        }
        break;
    case GESTURE_LYING:
        t = std::fmin(t + dt / 2.5f, 1.0f);
        break;
    default:
        break;
    }
    r->fallenTime += dt;
    return 0;
}
