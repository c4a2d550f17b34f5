// Remote karts: a kart simulated on another machine, following the states
// received from there as one rigid body in the local world, so that local
// vehicles meet it and its wheels, steering and parts can be drawn. The
// embedded local record holds its data, setup and geometry; none of the
// local kart's dynamics runs for it.
#pragma once

#include "engine/vehicles/kart/local_kart.h"
#include "engine/vehicles/veh_follow.h"
#include "interface/kart_records.h"
#include "interface/vehicle_records.h"

struct RemoteKart {
    // The head the physics world reads (VehicleHead), then the contact mass.
    int32_t globalId;
    PhysWorld* world;
    float mass; // the kart with its driver, as one body
    int32_t bodyEnabled;
    VehFollower follow;
    int32_t spare[2];
    VehGroundSpring wheels[KART_WHEELS];
    // Its body sits in the central-body slot, its space in the kart-space
    // slot.
    LocalKart kart;
};

// Puts the remote kart's steps, release, record size and contact mass into
// the world's vehicle table; again changes nothing.
void KartRemoteRegisterModel();

// The world list's typed forms for remote karts.
RemoteKart* PhyWorldAddKartRemote(int* outId, int worldIndex);
void PhyWorldRemoveKartRemote(int globalId);
RemoteKart* PhyWorldFindKartRemote(int globalId);

// Builds a remote kart, disabled and not present, in world 1..3 from the
// kart's files (as KartCreate takes them); expectedId may be null. 0 with
// *outId set; 1 with *outId 0 and nothing left in the world or allocated.
int KartRemoteCreate(int* outId, int world, const char* definition, const char* bodywork, const char* chassis,
                     const char* engine, const char* tyres, const char* driver, const char* frontBumper,
                     const char* sidePods, const char* rearBumper, const char* expectedId);

// Builds a remote kart in world 1..3 whose record fill fills (0, or 1 with
// what it allocated left in the record) and finishes it; the rest as
// KartRemoteCreate.
int KartRemoteCreateWith(int* outId, int world, const char* expectedId, int (*fill)(LocalKart*, const void*),
                         const void* context);

// Finishes a remote kart whose embedded record holds its loaded data: the id
// checked against expectedId (null: any; case ignored), tyres, ballast, the
// body and its geometry. 0 with *outId set; 1 with everything freed and the
// record removed.
int KartRemoteFinish(RemoteKart* remote, const char* expectedId, int* outId);

// The engine calls: 0, or 1 for no such remote kart (and as each says).
// An active state that is not finite, whose pose is no rotation or whose
// claims lie beyond the guard's limits (VehFollowStateFault) is refused (1),
// the last good one followed, and named once an episode (VehFollowRefuse).
int KartRemoteSetState(int id, const RemoteVehicleState* state);
// Writes active, pose, velocity, angular velocity and the wheel blocks; the
// caller's other fields are left as they were.
int KartRemoteGetState(int id, RemoteVehicleState* state);
int KartRemoteDestroy(int id);
// 1 also for a setup the kart cannot take (nothing changed).
int KartRemoteSetSetup(int id, const KartSetup* setup);
int KartRemoteGetSetup(int id, KartSetup* setup);

// The world step's calls: 0 always; nothing while the body is not enabled.
int KartRemotePreStep(RemoteKart* remote, float dt);
int KartRemotePostStep(RemoteKart* remote, float dt);
// The kart with its driver as one body: mass and centre set on the body. 0;
// 1 when the library cannot take that mass (nothing set).
int KartRemoteSetMass(RemoteKart* remote);
// Frees what the record owns without removing it from its list.
void KartRemoteRelease(RemoteKart* remote);
