// The world step's guard against a vehicle the dynamics library cannot bear:
// before the library collides and integrates a world and after it has, every
// enabled body of every vehicle must be finite and inside limits far past any
// ride (speed, spin, distance from the track, and before the step the loads
// our code added); after its post-step, every value of a vehicle's own model
// that no body holds must be a number. A vehicle outside is stopped at once
// (phys_world.cpp) and named, and its owner hears of it through the vehicle
// tick. A remote vehicle, placed anew by each state of its peer, keeps its
// breakdowns in its own record: named once an episode, its repeats counted
// and told now and then.
#pragma once

#include "engine/physics/ode_additions.h"

#include <ode/ode.h>

#include <cstdint>

struct Mat4;
struct PhysWorld;
struct Vec3;

// Far past any ride: the fastest machine rides at under 100 m/s and its
// wheels spin at under 400 rad/s; a track lies within a few kilometres.
constexpr float PHY_GUARD_SPEED = 300.0f;   // m/s
constexpr float PHY_GUARD_SPIN = 2000.0f;   // rad/s
constexpr float PHY_GUARD_REACH = 10000.0f; // m beyond the track's outline
constexpr float PHY_GUARD_OPEN = 100000.0f; // m from the origin without a track
constexpr int PHY_GUARD_BODIES = 64;        // most bodies one vehicle has
constexpr int PHY_GUARD_NOTES = 8;          // stops reported after one step
// A condition met again within this span of the last time is the same
// episode: longer than any interval between a peer's states. A remote vehicle
// must step this long after a placing without a stop to end its breakdown.
constexpr int PHY_GUARD_CLEAN_MS = 5000;
// A running episode's repeats are told at most once in this span, at the
// first one met after it.
constexpr int PHY_GUARD_TELL_MS = 60000;

// What the guard found wrong with a body (OdeWorldFindOutside), or with a
// value of a vehicle's own model that no body holds (its kind's modelFault);
// 0 nothing.
enum PhyGuardFault {
    PHY_FAULT_NONE,
    PHY_FAULT_FAR,  // not finite, or too far from the track
    PHY_FAULT_FAST, // speed not finite or past the limit
    PHY_FAULT_SPIN, // spin likewise
    PHY_FAULT_TURN, // its rotation is no rotation
    PHY_FAULT_LOAD, // a force or torque our code added is not finite
    // The model's values, each no number:
    PHY_FAULT_ENGINE_SPEED,
    PHY_FAULT_ENGINE_HEAT,  // engine, cylinder or head temperature
    PHY_FAULT_COOLANT_HEAT, // water temperature
    PHY_FAULT_CLUTCH,       // the torque through the clutch
    PHY_FAULT_DRIVELINE,    // a shaft's, a differential's or the turbine's speed
    PHY_FAULT_WHEEL_SPIN,   // a wheel's or an axle's spin kept by the model
};

// A vehicle the guard stopped during a step, for the report after it.
struct PhyGuardNote {
    int32_t kind; // VehicleKind
    int32_t globalId;
};

// A condition of one vehicle that the log names once an episode: the first
// time it is met, and again only after PHY_GUARD_CLEAN_MS of the world's steps
// without it; its repeats are counted and told in the next line, which comes
// at the latest PHY_GUARD_TELL_MS after the last one while it goes on being
// met. Zero is an episode not begun.
struct PhyGuardOnce {
    uint32_t lastStep; // the world's step serial when last met
    uint32_t saidStep; // and when last written
    int32_t open;      // an episode runs
    int32_t repeats;   // met since the line, not written
};

// A remote vehicle's breakdowns. Its peer places it anew at will (each state
// after a stop, a new placement counter), so what the peer does ends no
// episode: one ends when the vehicle has stepped PHY_GUARD_CLEAN_MS after its
// latest placing without being stopped. Zero is none begun.
struct PhyGuardBreakdown {
    PhyGuardOnce once;
    uint32_t placedStep; // the world's step serial at the latest placing
    int32_t placed;      // placed since the last stop
};

// The condition met now in w: 1 when a line is to be written (an episode
// begins, or the running one's repeats are due), *unsaid then holding the
// repeats no line said; 0 when it is counted.
int PhyGuardOnceMet(PhyGuardOnce* o, const PhysWorld* w, int* unsaid);

// A stop of the remote vehicle of b in w, as PhyGuardOnceMet: the episode
// ends only by the vehicle's clean steps since its latest placing.
int PhyGuardBreakdownMet(PhyGuardBreakdown* b, const PhysWorld* w, int* unsaid);

// The remote vehicle of b was placed in w (its body put where a state says).
void PhyGuardBreakdownPlaced(PhyGuardBreakdown* b, const PhysWorld* w);

// The log's name of a vehicle kind ("Remote bike"); "Vehicle" for no kind.
const char* PhyGuardKindName(int kind);

// What a body claimed at position p with velocity v, changing by a (world
// axes, per second) for up to seconds and spinning at w, meets first when it
// must stay below speed and spin and inside limits' box with reach metres to
// spare: 0 when nothing; else PHY_FAULT_FAST, SPIN or FAR. Its speed along a
// straight change of velocity is largest at an end, so it travels less than
// speed x seconds. Values that are no number are outside.
// Inline: a peer's every state is checked.
inline int PhyGuardMotionFault(const OdeBodyLimits* limits, const float p[3], const float v[3], const float a[3],
                               const float w[3], float seconds, float speed, float spin, float reach)
{
    const float t = seconds;
    const float e[3] = {v[0] + a[0] * t, v[1] + a[1] * t, v[2] + a[2] * t};
    const float s2 = speed * speed;
    // Written so that a NaN fails each comparison.
    if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < s2 && e[0] * e[0] + e[1] * e[1] + e[2] * e[2] < s2))
        return PHY_FAULT_FAST;
    if (!(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < spin * spin))
        return PHY_FAULT_SPIN;
    const float r = speed * t + reach;
    if (!(p[0] - r > limits->lo[0] && p[0] + r < limits->hi[0] && p[1] - r > limits->lo[1] &&
          p[1] + r < limits->hi[1] && p[2] - r > limits->lo[2] && p[2] + r < limits->hi[2]))
        return PHY_FAULT_FAR;
    return PHY_FAULT_NONE;
}

// The guard's limits in w: positions inside the track's outline widened by
// PHY_GUARD_REACH (a cube of PHY_GUARD_OPEN about the origin without one),
// speed and spin below PHY_GUARD_SPEED and PHY_GUARD_SPIN. Kept in w and
// worked out again only when the outline changed.
const OdeBodyLimits* PhyGuardLimitsOf(PhysWorld* w);

// Finds every enabled body of w outside limits (its position and velocities;
// loads nonzero, before the library's step: and the loads on it; else its
// rotation) and stops the vehicle holding it through its kind's table: named
// in the log, its bodies cleared and disabled, noted in w for the report
// after the step. A body no vehicle holds is cleared and disabled alone.
void PhyGuardVehicles(PhysWorld* w, const OdeBodyLimits* limits, int loads);

// Stops the vehicle of w holding body as the guard stops one it found
// (named, cleared, disabled, noted), for a post-step whose own read-back
// went outside the numbers: 0; 1 when no vehicle holds body (nothing done).
int PhyGuardStopBody(PhysWorld* w, dBodyID body, int fault);

// Stops vehicle, a record of kind in w whose own model state fault names
// (a value that is no number), as the guard stops one whose body it found
// outside: named, its bodies cleared and disabled, noted for the report
// after the step.
void PhyGuardStopVehicle(PhysWorld* w, int kind, void* vehicle, int fault);

// A vehicle's model values with the fault each names, for its kind's
// modelFault: PHY_FAULT_NONE when all n are finite, else the fault of the
// first that is not (of the first when only their sum overflows, values far
// past any machine). Inline: one test of the sum each step and vehicle.
int PhyGuardFirstModelFault(const double* values, const int* faults, int n);
inline int PhyGuardModelFault(const double* values, const int* faults, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++)
        sum += values[i];
    return sum - sum == 0.0 ? PHY_FAULT_NONE : PhyGuardFirstModelFault(values, faults, n);
}

// Setters of what a vehicle's code places between steps, guarded by the
// world's guard: a value the library cannot take is refused, and the vehicle
// holding the body (of the geometry) is stopped as the guard stops one, in
// the world the body is in (PhyGuardStopBody); 1 then, else 0 with the value
// set. The pose as PhySetBodyPose (phys_file.h) places it, velocities cleared
// either way; when holder is given, its vehicle is the one stopped (a part
// not yet broken off is on no vehicle's list of bodies). The position as
// dBodySetPosition. A geometry's offset from its body as
// dGeomSetOffsetPosition and dGeomSetOffsetRotation, refused when any of its
// values is not finite (or their sum overflows).
int PhyGuardSetBodyPose(dBodyID body, const Mat4* pose, const Vec3* offset, dBodyID holder = nullptr);
inline int PhyGuardSetBodyPosition(dBodyID body, float x, float y, float z);
inline int PhyGuardSetGeomOffset(dGeomID geom, float x, float y, float z, const dMatrix3 r);

// The refusal of those setters: the vehicle holding body stopped in the
// world the body is in (the body calmed alone when no vehicle holds it); 1.
int PhyGuardRefuseBody(dBodyID body, int fault);

// Nonzero when r (the library's 3x4 rotation) is a rotation the library can
// take: finite rows of about unit length, the first two not parallel. The
// library stops the process on a degenerate one.
int PhyRotationUsable(const dReal* r);

// Nonzero when m holds a finite positive mass, a finite centre and a finite
// inertia with positive diagonal.
int PhyMassUsable(const dMass* m);

// The library's setters of masses and of joint anchors and axes, guarded:
// a mass that is no mass (PhyMassUsable) or a point that is not finite is
// refused, the body or joint keeps what it had, and 1 is returned; else the
// setter runs as called and 0.
int PhyBodySetMass(dBodyID b, const dMass* m);
int PhyJointSetVector(void (*set)(dJointID, dReal, dReal, dReal), dJointID j, dReal x, dReal y, dReal z);
int PhyJointSetAMotorAxis(dJointID j, int axis, int rel, dReal x, dReal y, dReal z);

// Nonzero when the three values are finite.
int PhyPointUsable(float x, float y, float z);

// The text for a fault code.
const char* PhyGuardFaultText(int fault);

// Inline: the post-steps set these every step, and the call shapes of the
// library's own setters stay as they were.
inline int PhyGuardSetBodyPosition(dBodyID body, float x, float y, float z)
{
    if (!PhyPointUsable(x, y, z))
        return PhyGuardRefuseBody(body, PHY_FAULT_FAR);
    dBodySetPosition(body, x, y, z);
    return 0;
}

inline int PhyGuardSetGeomOffset(dGeomID geom, float x, float y, float z, const dMatrix3 r)
{
    // A sum of finite values is finite short of overflow far past any frame,
    // and one value that is no number makes it none.
    const float turn = r[0] + r[1] + r[2] + r[4] + r[5] + r[6] + r[8] + r[9] + r[10];
    const float all = turn + x + y + z;
    if (!(all - all == 0.0f)) {
        dBodyID body = dGeomGetBody(geom);
        return body ? PhyGuardRefuseBody(body, turn - turn == 0.0f ? PHY_FAULT_FAR : PHY_FAULT_TURN) : 1;
    }
    dGeomSetOffsetPosition(geom, x, y, z);
    dGeomSetOffsetRotation(geom, r);
    return 0;
}
