// Other riders' bikes on a client: one rigid body carrying the geometry of
// every bike part, pulled by springs toward the state last received (its
// pose extrapolated over the time since), resting on its wheels through
// simple ground springs evaluated at 50 Hz. The embedded local record holds
// the bike's data, setup and part poses, without bodies of its own.
#pragma once

#include "engine/bike/local_bike.h"
#include "engine/vehicles/veh_follow.h"
#include "interface/bike_records.h"

// Chassis, fuel, steering, fork, swingarm, two wheels and the rider.
constexpr int REMOTE_MASS_PARTS = 8;

// The pose a part's mass moves with.
enum RemoteMassFrame {
    REMOTE_MASS_CHASSIS,
    REMOTE_MASS_STEER,
    REMOTE_MASS_FORK,
    REMOTE_MASS_SWINGARM,
    REMOTE_MASS_FRONT_WHEEL,
    REMOTE_MASS_REAR_WHEEL,
    REMOTE_MASS_FRAMES
};

struct RemoteMassPart {
    dMass mass;
    Vec3 point;
    int32_t frame;   // RemoteMassFrame
    int32_t isRider; // left out while the rider is off the bike
};

struct RemoteBike {
    int32_t globalId;
    PhysWorld* world;
    int32_t active;
    VehFollower follow; // the received state and the follower's errors and clock
    // Received pose parameters.
    float steerRatio, frontTravelRatio, rearTravelRatio, frontWheelAngle, rearWheelAngle;
    dBodyID body;
    float mass;  // what the contact rules read
    Vec3 centre; // mass centre in the chassis frame
    VehGroundSpring wheels[2];
    // Steering, fork, swingarm and wheel poses in the chassis frame, posed
    // from the received parameters; each step moves them with the chassis.
    Mat4 parts[5];
    // Half the side of a cube about the body that holds every part's bounds
    // (infinite when a part's extent is unknown), and a box about the bike
    // found to hold nothing of the track it could meet, valid while the
    // world's track serial is clearSerial and clearValid is set.
    float reach;
    float clearBox[6];
    uint32_t clearSerial;
    int32_t clearValid;
    // Each part's mass about its own origin, the point it sits at and the
    // pose it moves with, in the order they are summed: the values come
    // from the data and setup alone, and read from the large record below
    // they cost a cache miss each at every state.
    RemoteMassPart massParts[REMOTE_MASS_PARTS];
    int32_t massPartCount;
    // A parked bike's part spaces wait outside its bike space, where the
    // collision pass does not bound them each step (partsOut); the marker, a
    // disabled point on the body and first of its geometries, stands in the
    // bike space meanwhile and moves it as the first part would. The parts'
    // geometries wait held off the body's list (heldGeoms, the first of them),
    // so that its moves do not mark each of them moved at every step.
    dGeomID parkMarker;
    dGeomID heldGeoms;
    int32_t partsOut;
    // The parts' geometry offsets: the positions are set with each state
    // (the reach reads them), the turns only before a collision pass that
    // could meet them (turnsDue), from these frames about the body, as
    // they stood at the state: most bikes wait parked, where none does.
    // Steering, fork and swingarm sets, then the two wheels.
    Mat4 turnFrames[5];
    int32_t turnsDue;
    LocalBike bike;
};

// Puts the remote bike's steps, collide mode, release, record size and
// contact mass into the world's vehicle table; BikeRegisterModel calls it.
void BikeRemoteRegisterModel();

// The remote bikes in the worlds' vehicle lists: the physics layer's add,
// remove and find (phys_vehicles.h) for this kind, typed.
RemoteBike* PhyWorldAddBikeRemote(int* outId, int worldIndex);
void PhyWorldRemoveBikeRemote(int globalId);
RemoteBike* PhyWorldFindBikeRemote(int globalId);

// Builds a remote bike in world 1..3 from the bike data file, tyre list and
// rider file (rider may be null: the kind's default rider). expectedId may be
// null. 0 with *outId its global id; 1 with *outId 0 and nothing left when a
// file or the id is refused or the bike's masses cannot be simulated.
int BikeRemoteCreate(int* outId, int world, const char* dataPath, const char* tyresPath, const char* riderPath,
                     const char* expectedId);

// Finishes a remote bike whose embedded record holds its data and rider:
// checks the id against expectedId (may be null; case ignored), then builds
// it (BikeRemoteBuild). 0 with *outId its global id; 1 with the bike freed and
// removed from its world.
int BikeRemoteFinish(RemoteBike* remote, const char* expectedId, int* outId);

// The default setup and its values, the body and the geometry, collide mode,
// wake, disabled and inactive. 0; 1 when its masses cannot be simulated (the
// caller releases and removes it).
int BikeRemoteBuild(RemoteBike* remote);

// The engine calls: 0, or 1 for an unknown id (and as each says).
// A state that is active but not finite, whose pose is no rotation or whose
// claims lie beyond the guard's limits (VehFollowStateFault) is refused (1),
// the last one kept, and named once an episode (VehFollowRefuse).
int BikeRemoteSetState(int id, const RemoteBikeState* state);
int BikeRemoteGetState(int id, RemoteBikeState* state);
int BikeRemoteDestroy(int id);
// 1 when the bike cannot take the setup (nothing changed).
int BikeRemoteSetSetup(int id, const BikeSetup* setup);
int BikeRemoteGetSetup(int id, BikeSetup* setup);
// 1 also while the world's collide mode is nonzero.
int BikeRemoteSetMode(int id, int off);
// The state checksum of the bike's data and setup into *out.
int BikeRemoteQuery(int id, int* out);

// The world step's calls and the parts the state setter shares.
int BikeRemotePreStep(RemoteBike* remote, float dt);
// Measures the reach of the bike's parts about its body; after the offsets
// change.
void BikeRemoteMeasureReach(RemoteBike* remote);
// Makes the marker a parked bike leaves in its bike space; once, after the
// bike's last geometry is on its body.
void BikeRemoteCreateParkMarker(RemoteBike* remote);
// Puts a parked bike's part spaces back in its bike space as the collision
// pass would have found them (nothing when they are in); before the bike
// space is destroyed.
void BikeRemoteUnparkParts(RemoteBike* remote);
// Parks the world's remote bikes that the coming collision pass could not
// make meet anything, and brings back the others; once a step, after every
// pre-step.
void BikeRemoteParkAll(PhysWorld* w);
int BikeRemotePostStep(RemoteBike* remote);
// The bike's wake from its state, while its world has a vehicle that reads
// wakes; else the world notes the wake left behind.
void BikeRemoteUpdateWake(RemoteBike* remote);
// Every remote bike's wake of w from its state (the world step's refresh).
void BikeRemoteRefreshWakes(PhysWorld* w);
void BikeRemoteAeroStep(RemoteBike* remote);
int BikeRemoteSetCollideMode(RemoteBike* remote, int off);
void BikeRemoteRelease(RemoteBike* remote);
// Pose parameters into the embedded record's part poses, from its chassis pose.
void BikeRemotePoseParts(RemoteBike* remote);
// The part poses moved with the chassis pose, the parameters as last posed.
void BikeRemoteMoveParts(RemoteBike* remote);
// The wheels' poses alone moved so: all the step reads of the parts.
void BikeRemoteMoveWheels(RemoteBike* remote);
// Mass and mass centre of the whole bike set on the body; geometry follows.
void BikeRemoteComputeCentre(RemoteBike* remote);
// The steering's, fork's, swingarm's and wheels' geometry placed about the
// body; their turns wait for BikeRemoteSetPartTurns.
void BikeRemoteSetPartOffsets(RemoteBike* remote);
// The turns the last placing left due (nothing when none is).
void BikeRemoteSetPartTurns(RemoteBike* remote);
// After the pose parameters or the setup change: the parts posed, the mass
// and its centre, the geometry offsets and the reach.
void BikeRemoteRepose(RemoteBike* remote);
// The parts' masses from the data and setup into massParts; after either
// changes.
void BikeRemoteCacheMassParts(RemoteBike* remote);
// Sum of the part masses in frame's frame into *mass.
void BikeRemoteSetMass(const RemoteBike* remote, const Mat4* frame, dMass* mass);
// Category bits of every geometry of the set.
void VehCollSetSetCategory(CollisionSet* set, unsigned bits);
