// Entity history: the last 8 states of one replicated entity (a rider's bike
// on the server and on every client), stamped with the sender's network time,
// and what the entity's state is at any time near them: blended between two
// stored states through the entity's StateSchema with rates taken from their
// neighbours, or carried past the newest one with a constant acceleration
// estimated from the stored velocities.
//
// Every entity state begins with position (3 floats), velocity (3 floats),
// orientation (3 Euler angles in degrees) and angular velocity in the body
// frame (3 floats); the sampler reads them as raw floats.
#pragma once

#include <cstdint>

#include "engine/core/debug_assert.h"
#include "engine/core/maths.h"

struct StateSchema;

constexpr int NET_ENTITY_ROWS = 8;
// The largest unpacked state.
constexpr int NET_ENTITY_MAX_STATE = 2003;
// Room for a state or a rate vector (the schema's rate layout spans the
// unpacked size).
constexpr int NET_ENTITY_STATE_ROOM = 2004;
// States further apart than this are never blended (seconds).
constexpr float NET_ENTITY_MAX_GAP = 0.3f;
// How far beyond the newest state, or before the oldest, a sample may reach.
constexpr int NET_ENTITY_MAX_REACH_MS = 800;

// One stored state and the rates that lead to it from the previous row.
struct EntityRow {
    uint8_t flag;          // continuity: rows are blended only with equal flags
    int32_t time;          // ms of the sender's network clock
    int32_t hasRate;       // the previous row has the same flag
    int32_t hasRateChange; // and the previous row has a rate too
    int32_t stateLength;   // bytes stored in state; those after them are zero
    alignas(4) uint8_t state[NET_ENTITY_STATE_ROOM];
    alignas(4) uint8_t rate[NET_ENTITY_STATE_ROOM];           // per second, from the previous row
    alignas(4) uint8_t meanRate[NET_ENTITY_STATE_ROOM];       // over up to 5 consecutive rates
    alignas(4) uint8_t rateChange[NET_ENTITY_STATE_ROOM];     // per second, of the rate
    alignas(4) uint8_t meanRateChange[NET_ENTITY_STATE_ROOM]; // over up to 5 consecutive changes
    // The state's position, velocity and orientation, read once when it is
    // stored: every sample past the newest row reads them from every row.
    Vec3 position;
    Vec3 velocity;
    Mat4 orientation;
};

// Kept inside each entity record; starts all zero (empty).
struct EntityHistory {
    int32_t lastConsumed; // states at or before this time are ignored
    int32_t rowCount;
    // Row k, oldest first, is rows[order[k]]: a state stored or dropped moves
    // these numbers, not the 10 KB rows. Only the first rowCount count.
    uint8_t order[NET_ENTITY_ROWS];
    // rows[s].time for each slot s, beside the order: a store or sample
    // looking for its place reads no 10 KB row.
    int32_t slotTimes[NET_ENTITY_ROWS];
    EntityRow rows[NET_ENTITY_ROWS];
    // Written by NetEntitySample.
    Vec3 sampledPosition;
    Vec3 sampledVelocity;
    Vec3 estimatedAcceleration;  // body frame of the newest row; 0 unless extrapolated
    Vec3 sampledAngularVelocity; // world frame
    int32_t sampleValid;
    uint8_t sampledFlag;
    alignas(4) uint8_t sampledState[NET_ENTITY_STATE_ROOM];
};

// Row k of a history, oldest first; k below rowCount.
inline EntityRow* NetEntityRow(EntityHistory* h, int k)
{
    MRV_ASSERT(k >= 0 && k < h->rowCount);
    return &h->rows[h->order[k]];
}
inline const EntityRow* NetEntityRow(const EntityHistory* h, int k)
{
    MRV_ASSERT(k >= 0 && k < h->rowCount);
    return &h->rows[h->order[k]];
}

constexpr int NET_MAX_ENTITIES = 50;
constexpr int NET_ENTITY_DATA_SIZE = 2000;

// One replicated entity, in the client's table and in the server's (key =
// slot + 1 there). The sampled flag and state are the history's outputs.
struct NetEntity {
    int32_t inUse;
    int32_t key;
    int32_t owner; // client id; the server's table only
    int32_t dataLength;
    uint8_t data[NET_ENTITY_DATA_SIZE];
    EntityHistory history;
    int32_t active;      // 1 while the entity has a state, by its sender's last word
    int32_t sampleValid; // the last sampling produced a state
    // The server's current state of the entity for SERVER_DATA.
    int32_t hasState;
    int32_t stateStep;
    uint8_t stateFlag;
    int32_t packedLength;
    uint8_t packed[NET_ENTITY_STATE_ROOM];
};

// Mode 1 stores the state (length bytes, at most NET_ENTITY_MAX_STATE) taken
// at timeMs with its continuity flag: ignored when it is not newer than the
// last consumed time, when a row has that time already, or when all 8 rows
// are newer. Mode 0 says the entity has no state at timeMs: every row up to
// it is dropped and the time consumed. 0; 1 for a bad argument (null, a mode
// other than 0 and 1, a state too long for a row, a schema whose states are).
int NetEntityStoreState(EntityHistory* history, const StateSchema* schema, int mode, uint8_t flag, const void* state,
                        int length, int timeMs);

// The state at timeMs into the sample outputs: blended between the two rows
// around it (or the two nearest), extrapolated past the newest. 0 with the
// valid flag 1; 1 with the valid flag 0 and the other outputs untouched when
// fewer than 2 rows are stored, the pair is 0.3 s or more apart, or the time
// lies more than 800 ms beyond the newest row or before the oldest.
int NetEntitySample(EntityHistory* history, const StateSchema* schema, int timeMs);

// Position and velocity seconds past the newest row, moved with the mean
// acceleration of the stored velocities, into the sample outputs with that
// acceleration. 1 when fewer than 2 rows are stored, else 0.
int NetEntityExtrapolate(EntityHistory* history, float seconds);

// Recomputes the rates and their means around row index after it was
// inserted. 0; 1 for an index outside the rows.
int NetEntityDeriveRates(EntityHistory* history, const StateSchema* schema, int row);
