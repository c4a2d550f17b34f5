// What the world step needs of the vehicle models it holds: the head of every
// record and the per-step calls it makes in list order. The models
// themselves (bikes, cars, karts) extend their records behind the head and
// live in libraries above this one, which knows them only through the table.
#pragma once

#include "engine/core/maths.h"

#include <ode/ode.h>

#include <cstdint>

struct PhyGuardBreakdown;
struct PhysWorld;

// Every record starts with its global id and its world, all that this layer
// reads of a record directly; a model's record type checks its first fields
// against this one. The rest (masses, timers, impacts) it reaches through the
// kind's table below, so a new kind of vehicle brings only its own entries.
struct VehicleHead {
    int32_t globalId;
    PhysWorld* world;
};

// Where a local record keeps the fields of its 100 Hz timer, for the world
// to read after each step: running flag, simulated clock (advanced by the
// vehicle's own pre-step), last reported hundredth, report flag.
struct VehicleTimer {
    const int32_t* running;
    const float* clock;
    int32_t* lastHundredths;
    const int32_t* report;
};

// ---- Vehicle table ----
// The world steps its vehicles through one table of functions per vehicle
// kind; the models live in libraries above this one and register their own
// entries at start-up. Until a model registers, its kind has no record size,
// so no vehicle of it can be added.
//
// Pre-steps get (record, dt) and return 0 when this vehicle needs collision
// and the solver this step, nonzero when it does not. Logger and post-steps
// run after the solver; their results are ignored. Remote kinds have no
// logger step.
struct PhyVehicleModel {
    int (*preStep)(void* vehicle, float dt);
    int (*loggerStep)(void* vehicle);
    int (*postStep)(void* vehicle, float dt);
    // Collide bits of all the vehicle's geometry for the world's collide mode.
    int (*setCollideMode)(void* vehicle, int mode);
    // Frees what the record owns (dynamics objects, heap blocks, wake link)
    // without removing it from its list; the world's shutdown calls it for
    // every vehicle left behind.
    void (*release)(void* vehicle);
    // A contact the world's rules decided on one of the vehicle's geometries:
    // wheel set for a wheel geometry, sub the tag's sub-index (the body part,
    // or the wheel), normal speed, contact point, normal and sliding velocity.
    // Null for kinds that take no impacts (bikes, remote kinds).
    void (*impact)(void* vehicle, int wheel, int sub, float normalSpeed, const Vec3* position, const Vec3* normal,
                   const Vec3* tangential);
    // Bytes of the kind's record, head included: the world allocates this
    // many, zero-filled, for each vehicle it adds. 0: none can be added.
    int recordSize;
    // Mass (kg) the contact rules weigh the vehicle with; riderAboard 0 leaves
    // out the rider's mass, for a rider who has fallen off.
    double (*contactMass)(const void* vehicle, int riderAboard);
    // Nonzero while the vehicle's rider has fallen off it; null for kinds
    // whose rider never leaves.
    int (*riderFallen)(const void* vehicle);
    // Local kinds: the timer fields of the record; null for remote kinds.
    void (*timer)(void* vehicle, VehicleTimer* out);
    // Once a step after every pre-step and before the collision pass, when
    // the world collides: where the kind's positions are final for the pass.
    void (*beforeCollide)(PhysWorld* world);
    // Remote kinds that leave their wakes while nothing reads them: sets
    // every wake of the kind's vehicles in world from their state as it is,
    // before the first pre-step of a reader.
    void (*refreshWakes)(PhysWorld* world);
    // The vehicle's dynamics bodies, up to capacity into out (nulls allowed),
    // for the world's guard; returns how many were written. Null for a kind
    // without bodies to guard.
    int (*bodies)(void* vehicle, dBodyID* out, int capacity);
    // Takes a vehicle whose bodies the guard found broken out of the
    // simulation: bodies and geometry disabled, local kinds not running,
    // remote kinds hidden until their next state. Its owner puts it back.
    void (*stop)(void* vehicle);
    // The name the log gives the vehicle (a bike's ID), or null.
    const char* (*name)(const void* vehicle);
    // What is wrong with the running vehicle's own model state, the values
    // no body holds (engine speed, temperatures, clutch, spins), as a
    // PhyGuardFault: 0 when they are numbers or the vehicle is not running.
    // The world asks after each post-step and stops a vehicle at fault as
    // its guard stops one whose body broke. Null for a kind without such
    // state.
    int (*modelFault)(const void* vehicle);
    // Remote kinds: the record's own episode of breakdowns, in which the
    // guard counts its stops (a peer places it anew at will). Null for local
    // kinds, each of whose stops is a breakdown of its own.
    PhyGuardBreakdown* (*breakdown)(void* vehicle);
};

// Takes the non-null entries of model for kind (VehicleKind), and its record
// size when that holds at least the head; the others keep what they had.
// Registering the same entries again changes nothing.
void PhyVehicleRegister(int kind, const PhyVehicleModel* model);

// The table of kind (VehicleKind), never null for a valid kind; null for
// another.
const PhyVehicleModel* PhyVehicleModelOf(int kind);
