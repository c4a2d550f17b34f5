// What the world step needs of the vehicle models it holds: the head of each
// kind's record and the per-step calls it makes in list order. The models
// themselves (bikes, cars, karts) extend these records behind the head and
// live in libraries above this one, which knows them only through the table.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/detach_parts.h"

#include <cstdint>

struct PhysWorld;

// Every record starts with its global id and its world; a model's record
// type checks its first fields against this one. Local records also
// carry the timer block the world reads for the 100 Hz vehicle tick:
// running flag, simulated clock (advanced by the vehicle's own pre-step),
// last reported hundredth, report flag. Between them lie what the contact
// rules read: the masses, and the detachable parts with the poses of the
// bodies they ride on.
struct VehicleHead {
    int32_t globalId;
    PhysWorld* world;
};

// The head of a local car's record, all of it this layer reads: the car
// model's LocalCar (engine/vehicles/car) starts with these fields, its
// offsets checked against them, and registers its record size.
struct CarLocalHead {
    int32_t globalId;
    PhysWorld* world;
    float mass; // the whole car
    DetachableParts parts;
    Mat4 chassisPose;
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
};

// The head of a remote car's record, all of it this layer reads: the car
// model's RemoteCar (engine/vehicles/car) starts with these fields, its
// offsets checked against them, and registers its record size.
struct CarRemoteHead {
    int32_t globalId;
    PhysWorld* world;
    float mass; // the car as one body
};

// The head of a local kart's record, all of it this layer reads: the kart
// model's LocalKart (engine/vehicles/kart) starts with these fields, its
// offsets checked against them, and registers its record size.
struct KartLocalHead {
    int32_t globalId;
    PhysWorld* world;
    float mass; // the kart with its driver
    DetachableParts parts;
    Mat4 bodyPoses[3]; // front, central and rear chassis bodies
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
};

// The head of a remote kart's record, all of it this layer reads: the kart
// model's RemoteKart (engine/vehicles/kart) starts with these fields, its
// offsets checked against them, and registers its record size.
struct KartRemoteHead {
    int32_t globalId;
    PhysWorld* world;
    float mass; // the kart with its driver, as one body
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
    // Contact of a wheel geometry (cars and karts): wheel index, normal speed,
    // contact point and normal.
    void (*wheelContact)(void* vehicle, int wheel, float normalSpeed, const Vec3* position, const Vec3* normal);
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
};

// Takes the non-null entries of model for kind (VehicleKind), and its record
// size when that holds at least the head; the others keep what they had.
// Registering the same entries again changes nothing.
void PhyVehicleRegister(int kind, const PhyVehicleModel* model);

// The table of kind (VehicleKind), never null for a valid kind; null for
// another.
const PhyVehicleModel* PhyVehicleModelOf(int kind);
