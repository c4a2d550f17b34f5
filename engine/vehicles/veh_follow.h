// Following a vehicle simulated on another machine: the received state is
// extrapolated over its age, one body is pulled toward it by spring-damper
// forces and torques (or snapped onto it when far off), and its wheels rest
// on the ground through springs probed at 50 Hz. Bike, kart and car share
// the follower; the parameters carry every way the three differ. Nothing is
// allocated here.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_guard.h"
#include "interface/vehicle_records.h"
#include "interface/world_records.h"

#include <ode/ode.h>

#include <cstdint>

struct PhysWorld;

// Past this age a received state is not extrapolated further: a silent peer's
// vehicle holds where the last state led, at rest. Well above any state
// interval a connection keeps.
constexpr float kVehFollowMaxAge = 1.0f; // s

// A state a peer may send is bounded by the world guard's limits
// (phys_guard.h), over what its extrapolation and the pull toward it can add:
// a state the follower takes never places a body the guard would stop. The
// pull adds at most sqrt(forceRate) x snapDistance to the target's speed
// before a snap (21 m/s for the bike), sqrt(verticalShare x forceRate) x
// snapVerticalDistance upward or down (22 m/s), its torque likewise to the
// spin.
constexpr float kVehFollowPullSpeed = 25.0f;         // m/s
constexpr float kVehFollowPullSpin = 50.0f;          // rad/s
constexpr float kVehFollowBodyReach = 10.0f;         // m from the pose to any of its bodies
constexpr float kVehFollowRotationTolerance = 0.01f; // of an orthonormal basis

enum {
    VEH_FOLLOW_AXES_EULER = 0, // yaw about the vertical, pitch about x turned by yaw, roll about z turned by both
    VEH_FOLLOW_AXES_BODY = 1,  // yaw about the vertical, pitch and roll about the body's own axes
};

// How one kind of vehicle follows.
struct VehFollowParams {
    // Snap: a horizontal position error beyond snapDistance, a vertical one
    // beyond snapVerticalDistance, or any Euler angle error beyond snapAngle
    // degrees.
    float snapDistance;
    float snapVerticalDistance;
    float snapAngle;
    // 1: snapped to the extrapolated rotation; 0: to the received one.
    int32_t snapExtrapolatedRotation;
    // Force: gain forceRate x mass per metre (vertical: that times
    // verticalShare), damped critically, each component clamped to
    // forceClamp x the horizontal gain.
    float forceRate;
    float verticalShare;
    float forceClamp;
    // Torque per axis (x, y, z): torqueGain x inertia N m per degree, damped
    // with 2 sqrt(torqueStiffness x inertia x inertia) / 57.3; the bike's yaw
    // gain takes the x and y inertias (yawSumsInertia), its damping y alone.
    // Clamped to torqueClamp x the gain, or to torqueClamp x mass when
    // torqueClampByMass.
    double torqueGain[3];
    double torqueStiffness[3];
    int32_t yawSumsInertia;
    double torqueClamp;
    int32_t torqueClampByMass;
    int32_t torqueAxes; // VEH_FOLLOW_AXES_*
    // Ground springs: rate springRate x mass, damping
    // springDamping x sqrt(dampingShare x mass x rate), the force clamped to
    // springClamp x rate (0: not clamped).
    float springRate;
    float springDamping;
    float dampingShare;
    float springClamp;
    // 1: the first probe after a placement takes no rate either (as after a
    // snap). 1: a probe finding no contact clears the depth.
    int32_t rateResetOnPlacement;
    int32_t clearDepthOffGround;
};

extern const VehFollowParams kVehFollowBike;
extern const VehFollowParams kVehFollowKart;
extern const VehFollowParams kVehFollowCar;

// The received state and the follower's memory of one remote vehicle.
struct VehFollower {
    Mat4 pose;            // received
    Vec3 velocity;        // world
    Vec3 acceleration;    // in the received pose's frame
    Vec3 angularVelocity; // world, rad/s
    float age;            // s since receipt, at most kVehFollowMaxAge
    Vec3 prevError;
    Vec3 prevAngleError; // degrees, Euler x, y, z
    float clock;         // s since placement
    int32_t lastTick;    // of the ground probes; -1 after a placement or snap
    float sinceTick;     // s since the last probe
    // What every step extrapolates from, worked out from the received state
    // at its first step (derived 0 until then): the pose's rotation and its
    // rate as quaternions, the acceleration in the world.
    int32_t derived;
    Quat rotation, rotationRate;
    Vec3 accelerationWorld;
    // States refused: the log names the first of an episode.
    PhyGuardOnce refusals;
    // The guard's stops of the vehicle, likewise.
    PhyGuardBreakdown breakdowns;
};

// One wheel's ground spring and what its last probe found.
struct VehGroundSpring {
    float k, c;
    float depth; // of the probe point below the ground plane, negative in contact
    int32_t contact;
    Vec3 point;         // world, where the force acts
    Vec3 pointVelocity; // world
    Vec3 tickPoint;     // the foot the last probe found
    SurfaceContact ground;
    Vec3 normal;
    Vec3 force;
};

// Where a wheel probes the ground: its lowest point with the radius of the
// tread's own curve taken off (offset; 0 for a flat tread). valid 0: no tyre,
// no spring.
struct VehGroundProbe {
    Vec3 point;
    float offset;
    int32_t valid;
};

// Where a snap puts the vehicle.
struct VehFollowSnap {
    Mat4 pose;
    Vec3 velocity;
    Vec3 angularVelocity;
};

// Stores a received state (pose rotation and position, velocities), its age 0.
void VehFollowReceive(VehFollower* f, const float pose[16], const Vec3* velocity, const Vec3* acceleration,
                      const Vec3* angularVelocity);

// The common part of a kart's or car's received state, as VehFollowReceive.
void VehFollowReceiveState(VehFollower* f, const RemoteVehicleState* s);

// What keeps the common part of a peer's state from being followed in world
// without harm: 0 when it is finite, its pose a rotation, and what it claims
// extrapolated over kVehFollowMaxAge, with the pull's margins, stays inside
// the guard's limits of world; else the PhyGuardFault it meets (PHY_FAULT_FAR
// for a value that is no number). acceleration is in the pose's frame, as
// the follower takes it. floats: count values from the pose on that must
// all be finite, the three velocities among them.
int VehFollowStateFault(PhysWorld* world, const float pose[16], const float velocity[3], const float acceleration[3],
                        const float angularVelocity[3], const float* floats, int count);

// Refuses a state of the remote vehicle of kind (VehicleKind), globalId and
// name in world for reason: the first of an episode of refusals is named in
// the log, the rest counted (PhyGuardOnce) and told in the next line. 1.
int VehFollowRefuse(VehFollower* f, const PhysWorld* world, int kind, int globalId, const char* name,
                    const char* reason);

// Errors and the placement clock back to zero: the body placed anew.
void VehFollowPlaced(VehFollower* f);

// A vehicle about to be placed anew takes the received pose and motion
// (velocity, its length, angular velocity); the errors cleared.
void VehFollowTakeReceived(VehFollower* f, Mat4* pose, Vec3* velocity, float* speed, Vec3* angular);

// Ages the state by dt and pulls body (whose pose, the mass-centre offset
// taken out, is current) toward the extrapolation. 1 when it must snap: *snap
// holds where to, the vehicle puts itself there (VehFollowSnapBody) and
// nothing was applied; else 0 with force and torque added.
int VehFollowStep(VehFollower* f, const VehFollowParams* p, dBodyID body, float mass, const Mat4* current, float dt,
                  VehFollowSnap* snap);

// Puts body at snap's pose with the mass-centre offset and its velocities,
// and the vehicle's own pose and motion (velocity, its length, angular
// velocity) with it; errors cleared, the next step probes at once. 0; 1 when
// the pose was refused: the vehicle holding body is stopped then as the
// world's guard stops one, named, and its velocities are left cleared.
int VehFollowSnapBody(VehFollower* f, dBodyID body, const VehFollowSnap* snap, const Vec3* centre, Mat4* pose,
                      Vec3* velocity, float* speed, Vec3* angular);

// The ground springs of n wheels for one step of dt: probed when the clock
// enters a new 0.02 s tick (or at once after a placement or snap), their force
// added to body at the contact points; the clock advances. snapped: this step
// snapped.
void VehFollowGroundSprings(VehFollower* f, const VehFollowParams* p, PhysWorld* world, dBodyID body, float mass,
                            VehGroundSpring* wheels, const VehGroundProbe* probes, int n, float dt, int snapped);

// One probe at placing, without force: depth, contact and the found point.
void VehFollowProbeAtPlacing(PhysWorld* world, VehGroundSpring* wheel, const VehGroundProbe* probe);

// ---- a remote vehicle's body ---------------------------------------------------------

// Disables space, body and every part's free geometry and body: a vehicle
// built but not yet placed.
void VehFollowDisable(dSpaceID space, dBodyID body, DetachableParts* parts);

// Takes a placed vehicle out of the world: its space and body (either may
// be null) disabled, *placed 0. Nothing while it is not placed.
void VehFollowHide(dSpaceID space, dBodyID body, int32_t* placed);

// Places body anew at pose (centre: the mass-centre offset) with velocity v
// and angular velocity w, enables it and space, probes the ground once under
// each of n wheels (none: wheels and probes may be null) and restarts the
// follower: *placed 1, and 0. 1 when the pose was refused: the vehicle holding body
// is stopped then as the world's guard stops one, named, and left unplaced.
int VehFollowPlace(VehFollower* f, PhysWorld* world, dSpaceID space, dBodyID body, const Mat4* pose, const Vec3* centre,
                   const Vec3* v, const Vec3* w, VehGroundSpring* wheels, const VehGroundProbe* probes, int n,
                   int32_t* placed);

// Marks the parts detached as a state's flags say (the first
// REMOTE_KART_PARTS of them), and the on-chassis geometry of every part
// enabled while attached, disabled once detached.
void VehFollowSetParts(DetachableParts* parts, const int32_t* flags);

// Reads body back after the world's step: pose (the mass-centre offset centre
// taken out), velocity and its length, angular velocity in the world and in
// the pose's frame.
void VehFollowReadBody(dBodyID body, const Vec3* centre, Mat4* pose, Vec3* velocity, float* speed, Vec3* angular,
                       Vec3* localAngular);

// What the get call writes: active, pose, velocity, angular velocity, and n
// wheel blocks from the springs' last probes (asphaltAsZero: the asphalt
// surface classes 0, 1, 2 and 8 written as 0). The caller's other fields are
// left as they were.
void VehFollowPutState(RemoteVehicleState* out, RemoteVehicleWheel* wheels, int active, const Mat4* pose,
                       const Vec3* velocity, const Vec3* angular, const VehGroundSpring* springs, int n,
                       int asphaltAsZero);
