// The rider state that every rider's network entity carries: the 52-field
// state schema both ends build from the track bounds, and the mapping between
// a BikeTelemetry record and the schema's unpacked image.
#pragma once

#include <cstdint>

#include "interface/bike_records.h"

struct Mat4;
struct SurfaceContact;
using RaceGround = SurfaceContact;

constexpr int SYNC_RIDER_FIELDS = 52;
constexpr int SYNC_RIDER_PARAMS = 177;
// Bytes of the unpacked image: 66 four-byte values.
constexpr int SYNC_RIDER_IMAGE_SIZE = 264;

// The most a rider state carries of each axis of the bike's velocity, m/s:
// a peer claiming more arrives at this.
constexpr float SYNC_RIDER_VELOCITY_MAX = 104.0f;

// Fills the field words (kind | flags << 16) and the flat parameter list of
// the rider schema for a track whose surface spans trackMin..trackMax (three
// floats each). Returns 0.
int SyncInitRiderSchema(int* fieldCount, int* words, float* params, const float* trackMin, const float* trackMax);

// Writes the 264-byte unpacked image of t. Returns 0.
int SyncPackRiderState(uint8_t* image, const BikeTelemetry* t);

// Rebuilds t from an image: the bike geometry comes from the standalone bike
// and its 716-byte setup; a remote model's state, when given, replaces the
// decoded pose, velocity, wheel contacts and entity flag byte. Returns 0.
// The same as SyncDecodeRiderState then SyncPoseRiderState.
int SyncUnpackRiderState(BikeTelemetry* t, const uint8_t* image, int standaloneBike, const BikeSetup* setup,
                         const RemoteBikeState* model);

// The image's values in their telemetry fields, without the bike geometry:
// the chassis pose is the sender's, a fallen rider's body pose is set.
// Returns 0.
int SyncDecodeRiderState(BikeTelemetry* decoded, const uint8_t* image);

// t from a decoded image (t may be decoded itself), as SyncUnpackRiderState
// makes it: the model's state, when given, and the geometry. Returns 0.
int SyncPoseRiderState(BikeTelemetry* t, const BikeTelemetry* decoded, int standaloneBike, const BikeSetup* setup,
                       const RemoteBikeState* model);

// One fetch of a rider's network entity with its image decoded once: the
// remote model's feed and the telemetry's pose of a tick both start from it.
struct SyncRiderReceipt {
    int32_t active;
    int32_t hasState;
    uint8_t flag; // the sender's placement byte
    float acceleration[3];
    float angularVelocity[3];
    BikeTelemetry decoded; // with hasState
};

// Whose entity table a fetch reads.
enum SyncEntityTable { SYNC_CLIENT_ENTITIES, SYNC_SERVER_ENTITIES };

// Fetches the entity by its key and decodes its state; an entity not found
// has no state. Returns 0.
int SyncReceiveRider(SyncRiderReceipt* r, SyncEntityTable table, int entityKey);

// The remote model's state from a reception: the sender's pose and motion,
// the wheels' turn against their mounts in the geometry at that pose; active
// 0 without a state. Returns 0.
int SyncFeedState(RemoteBikeState* m, const SyncRiderReceipt* r, int standaloneBike, const BikeSetup* setup);

// The placement frame at a ground point: the surface axes turned by heading
// (degrees) about the vertical, moved to the point; row-major.
void SyncPlacementPose(Mat4* m, const RaceGround& g, float heading);

// ---- The client's half ----------------------------------------------------------

// Refreshes the telemetry copy and entity-present flag of every rider slot
// in use; reader selects the per-reader event latch of the local bike's
// telemetry (the client frame passes 0). Returns 0.
int SyncUpdateRemoteRiders(int reader);

// The client tick's remote riders: each remote rider's entity (bike
// present) fetched and decoded once, his remote model fed from it
// (EngBikeRemoteSetState), then every slot refreshed as
// SyncUpdateRemoteRiders(0) does, from those receptions. Returns 0.
int SyncReceiveRemoteRiders();

// Poses the bike of rider slot slotIndex standing still at the track
// position (centre-line distance, lateral offset, heading in degrees): out
// gets the telemetry of the parked bike, standPoses (two poses of sixteen
// floats, may be null) the rear and a paddock stand's front stand, placement
// (sixteen floats, may be null) the placement frame. 1 when the bike has no
// stand (or the slot is out of range), else 0.
int SyncPlaceRemoteRiders(int slotIndex, const float* trackPosition, BikeTelemetry* out, float* standPoses,
                          float* placement);
