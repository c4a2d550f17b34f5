// What the world step needs of the vehicle models it holds: the head of each
// kind's record and the per-step calls it makes in list order. The models
// themselves (bikes, cars, karts) extend these records behind the head.
#pragma once

#include "engine/bike/local_bike.h"
#include "engine/core/maths.h"
#include "engine/physics/detach_parts.h"

#include <cstdint>

struct PhysWorld;

// Every record starts with its global id and its world. Local records also
// carry the timer block the world reads for the 100 Hz vehicle tick:
// running flag, simulated clock (advanced by the vehicle's own pre-step),
// last reported hundredth, report flag. Between them lie what the contact
// rules read: the masses, and the detachable parts with the poses of the
// bodies they ride on.

struct LocalCar {
    int32_t globalId;
    PhysWorld* world;
    float mass;  // the whole car
    DetachableParts parts;
    Mat4 chassisPose;
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
};

struct RemoteCar {
    int32_t globalId;
    PhysWorld* world;
    float mass;
};

struct LocalKart {
    int32_t globalId;
    PhysWorld* world;
    float mass;  // chassis plus driver
    DetachableParts parts;
    Mat4 bodyPoses[3];  // front, central and rear chassis bodies
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
};

struct RemoteKart {
    int32_t globalId;
    PhysWorld* world;
    float mass;
};

// The local bike's record is the bike model's (engine/bike/local_bike.h):
// this layer only allocates it and reads its head.

struct RemoteBike {
    int32_t globalId;
    PhysWorld* world;
    int32_t active;
    float mass;
};

// Pre-steps get (record, dt) and return 0 when this vehicle needs collision
// and the solver this step, nonzero when it does not: a local vehicle returns
// 1 while not running, a remote one always 0. Logger and post-steps run after
// the solver; their results are ignored.
int CarPreStep(LocalCar* car, float dt);
int CarRemotePreStep(RemoteCar* car, float dt);
int KartPreStep(LocalKart* kart, float dt);
int KartRemotePreStep(RemoteKart* kart, float dt);
int BikePreStep(LocalBike* bike, float dt);
int BikeRemotePreStep(RemoteBike* bike, float dt);

int CarLoggerStep(LocalCar* car);
int KartLoggerStep(LocalKart* kart);
int BikeLoggerStep(LocalBike* bike);

int CarPostStep(LocalCar* car, float dt);
int CarRemotePostStep(RemoteCar* car, float dt);
int KartPostStep(LocalKart* kart, float dt);
int KartRemotePostStep(RemoteKart* kart, float dt);
int BikePostStep(LocalBike* bike, float dt);
int BikeRemotePostStep(RemoteBike* bike, float dt);

// Contact of a local car wheel (tag class 512): adds the penetration to the
// wheel's contact value.
void CarWheelContact(LocalCar* car, int wheel, float normalSpeed, const Vec3* position);
// Contact of a local kart wheel (tag class 8192): records the penetration at
// the wheel's contact point.
void KartWheelContact(LocalKart* kart, int wheel, float normalSpeed, const Vec3* position, const Vec3* normal);

// Collide bits of all the bike's geometry for the world's collide mode.
int BikeSetCollideMode(LocalBike* bike, int mode);
// A remote bike touches nothing while off is nonzero.
int BikeRemoteSetCollideMode(RemoteBike* bike, int off);
