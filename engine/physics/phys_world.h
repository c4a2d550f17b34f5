// The physics layer's three worlds and their fixed-step loop. World 1 holds
// the client's simulation, world 2 the server's, world 3 the frame tick's
// (CLIENT_WORLD, SERVER_WORLD, GARAGE_WORLD of interface/worlds.h);
// each advances in whole steps of one length (2 ms) and its caller carries the
// millisecond remainder. Vehicles live in six lists per world (phys_vehicles.h).
#pragma once

#include "engine/core/handle_table.h"
#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_guard.h"
#include "engine/physics/track_objects.h"
#include "engine/physics/track_surface.h"

#include <ode/ode.h>

#include <cstdint>

// The six vehicle lists of a world, in the order of their pre- and post-steps.
enum VehicleKind {
    VEH_CAR_LOCAL,
    VEH_CAR_REMOTE,
    VEH_KART_LOCAL,
    VEH_KART_REMOTE,
    VEH_BIKE_LOCAL,
    VEH_BIKE_REMOTE,
    VEH_KIND_COUNT
};

enum {
    PHY_WORLD_COUNT = 3,
    PHY_MAX_OCCLUDERS = 50,
    PHY_MAX_STATIC_BOXES = 50,
    PHY_CONTACT_MATERIALS = 11,
};

// Session weather as the world keeps it, with the wind as a vector.
struct WorldWeather {
    int32_t condition;      // 0 clear, 1 cloudy, 2 rain
    float airTemperature;   // degrees Celsius
    float trackTemperature; // degrees Celsius
    float airDensity;       // kg/m3
    Vec3 wind;              // m/s
};

// A roof over part of the track: below it wheels see a dry surface.
struct RainOccluder {
    Vec3 position;
    float rotation; // degrees about the vertical axis
    float sizeX;
    float sizeZ;
    Mat4 placement;
    Mat4 inverse;
};

struct StaticBox {
    Vec3 position;
    float yaw; // degrees
    Vec3 size;
    dGeomID geom;
};

struct StaticBoxSet {
    int32_t count;
    StaticBox boxes[PHY_MAX_STATIC_BOXES];
    dSpaceID space; // null until created
};

struct BikeWake;

struct PhysWorld {
    int32_t id; // 1..3
    HandleTable* vehicles[VEH_KIND_COUNT];
    BikeWake* wakes; // head of the slipstream wake list
    dWorldID world;
    dSpaceID space;
    dJointGroupID contactGroup;
    ContactSummary contacts[PHY_CONTACT_SUMMARIES];
    // 0 while every summary is idle (no contact this step or the last, its
    // sums zero): clearing and finishing them then changes nothing.
    int32_t contactsBusy;
    int32_t nextSerial; // of the next pair taking a summary; from 123
    // Wetness rule: runs while wetUpdate is nonzero, every 10 s of wetClock.
    int32_t wetUpdate;
    float wetClock;
    TrackSurface surface;
    TrackPhysics track;
    WorldWeather weather;
    int32_t occluderCount;
    RainOccluder occluders[PHY_MAX_OCCLUDERS];
    int32_t occluderCheck;
    int32_t objectCheck; // data check value of the placed track objects
    StaticBoxSet boxSets[2];
    int32_t flatGround; // nonzero: ground queries use groundPlane
    Plane groundPlane;
    int32_t collideMode;
    WorldEventBuffer events;
    // The solver shuffles its rows with the dynamics library's one process-wide
    // random seed; each world keeps its own, swapped in around its step, so no
    // world's result depends on another's steps or on what ran before.
    unsigned long randSeed;
    // Collision spaces of vehicles that can meet nothing in this world wait
    // here, out of the collision pass, so that their moving bodies cost no
    // bounds (PhyWorldParkSpace).
    dSpaceID parkSpace;
    uint32_t stepSerial; // steps run since start-up
    // Changes whenever the track's collision space gains, loses, enables or
    // disables geometry: what was found clear of it holds only as long.
    uint32_t trackSerial;
    // Nonzero once a remote vehicle left its wake behind its state while no
    // vehicle of the world read wakes (PhyWorldReadsWakes).
    int32_t wakesBehind;
    // Vehicles the guard stopped since the last report (PhyWorldStep reports
    // them after each step): in a step, or by a placing it refused.
    int32_t guardNoteCount;
    PhyGuardNote guardNotes[PHY_GUARD_NOTES];
    // The guard's limits and the track outline they were worked out from.
    OdeBodyLimits guardLimits;
    float guardBounds[6];
    int32_t guardLimitsSet;
};

// Friction bound, bounce and stiffness per unit mass of one contact material.
struct ContactMaterial {
    float mu;
    float bounce;
    float stiffness;
};

// Called whenever a local vehicle's clock passes a new hundredth of a second:
// (world index, 0, vehicle global id, hundredths); and once for each vehicle
// the guard stopped (phys_guard.h), with PHY_TICK_STOPPED + its kind in place
// of the 0 and hundredths 0. The result is ignored.
typedef int (*PhyVehicleTimerFn)(int worldIndex, int zero, int vehicleId, int hundredths);

// The second value of a vehicle tick that reports a stopped vehicle of a kind
// (VehicleKind): this plus the kind.
constexpr int PHY_TICK_STOPPED = 1;

// The length of every world's step the engine starts the layer with.
constexpr int PHY_STEP_MS = 2;

// Starts the layer: the dynamics library, the contact materials and the three
// worlds, stepping stepMs per step and reporting vehicle ticks to callback
// (may be null). Returns 0.
int PhyInit(int stepMs, PhyVehicleTimerFn callback);

// Destroys the three worlds with everything left in them and closes the
// dynamics library. Returns 0.
int PhyShutdown();

// The world of index 1..3, else null.
PhysWorld* PhyWorldGet(int index);

// Advances world index by as many whole steps as fit in ms and returns the
// milliseconds left over, which the caller adds to its next call. A bad index
// steps nothing and returns ms.
int PhyWorldStep(int index, int ms);

// One step of dt seconds: wetness rule, pre-steps, collision and the solver
// when a vehicle asks for them, post-steps. 1 for an index outside 1..3.
int PhyWorldStepOnce(int index, float dt);

// The step length in milliseconds given to PhyInit.
int PhyStepMs();

// Nonzero while w holds a local vehicle: only local vehicles' aerodynamics
// read the other vehicles' wakes, so a world of remote vehicles alone (a
// dedicated server's) need not keep them.
int PhyWorldReadsWakes(const PhysWorld* w);

// Whether a remote vehicle of w sets its wake now: nonzero while w reads
// wakes (or for no world); else 0, and the world notes a wake left behind,
// which its kind's refreshWakes sets from the vehicle's state before the
// first step of a reader that joins.
int PhyWorldWantsWake(PhysWorld* w);

// Takes a vehicle's top-level space out of the world's collision space into
// its parking space (park nonzero), or back. Its geometries keep their bits,
// bodies and offsets; parked, they are neither moved into new bounds nor
// collided. 0, or 1 when the space is in neither.
int PhyWorldParkSpace(PhysWorld* w, dSpaceID space, int park);

// Contact material row 1..11, else null.
const ContactMaterial* PhyContactMaterialGet(int row);
