// Remote cars: a car simulated on another machine, following the states
// received from there as one rigid body in the local world, so that local
// vehicles meet it and its wheels, suspension and parts can be drawn. The
// embedded local record holds its data, setup and geometry; none of the
// local car's dynamics runs for it.
#pragma once

#include "engine/vehicles/car/local_car.h"
#include "engine/vehicles/veh_follow.h"
#include "interface/car_records.h"
#include "interface/vehicle_records.h"

// The largest suspension travel a peer's state may carry, either way.
constexpr float kCarRemoteMaxTravel = 1.0f; // m

struct RemoteCar {
    // The head the physics world reads (VehicleHead), then the contact mass.
    int32_t globalId;
    PhysWorld* world;
    float mass; // the car with its wheels and suspension, as one body
    int32_t bodyEnabled;
    VehFollower follow;
    VehGroundSpring wheels[CAR_MAX_WHEELS];
    Mat4 wheelRelative[CAR_MAX_WHEELS]; // each wheel's frame in the chassis pose
    // Its one body is the chassis body; the wheels' spaces and tread boxes
    // ride on it.
    LocalCar car;
};

// Puts the remote car's steps, release, record size and contact mass into
// the world's vehicle table; again changes nothing.
void CarRemoteRegisterModel();

// The world list's typed forms for remote cars.
RemoteCar* PhyWorldAddCarRemote(int* outId, int worldIndex);
void PhyWorldRemoveCarRemote(int globalId);
RemoteCar* PhyWorldFindCarRemote(int globalId);

// Builds a remote car, disabled and not present, in world 1..3 from its data
// and tyre-set files; expectedId may be null (any), else must match but for
// case. 0 with *outId set; 1 with *outId 0 and nothing left in the world or
// allocated.
int CarRemoteCreate(int* outId, int world, const char* dataPath, const char* tyrePath, const char* expectedId);

// The engine calls: 0, or 1 for no such remote car (and as each says).
// An active state that is not finite, whose pose is no rotation or whose
// claims lie beyond the guard's limits (VehFollowStateFault; or a travel
// beyond kCarRemoteMaxTravel) is refused (1), the last good one followed, and
// named once an episode (VehFollowRefuse).
int CarRemoteSetState(int id, const RemoteVehicleState* state);
// Writes active, pose, velocity, angular velocity and the wheel blocks of
// the car's wheels; the caller's other fields are left as they were.
int CarRemoteGetState(int id, RemoteVehicleState* state);
// Frees every body, geometry, box, curve and part of the remote car.
int CarRemoteDestroy(int id);
// 1 also for a setup the car cannot take (nothing changed).
int CarRemoteSetSetup(int id, const CarSetup* setup);
int CarRemoteGetSetup(int id, CarSetup* setup);

// The world step's calls: 0 always; nothing while the body is not enabled.
int CarRemotePreStep(RemoteCar* remote, float dt);
int CarRemotePostStep(RemoteCar* remote);
// Frees what the record owns without removing it from its list.
void CarRemoteRelease(RemoteCar* remote);
