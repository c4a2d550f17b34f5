// The server's entity table: one replicated entity per rider, its data sent
// to the clients as it is allocated and removed, its state sampled from the
// history its owner's CLIENT_DATA fills, or set by the server itself.
#include <cstring>
#include <iterator>

#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"

using namespace netsrv;

namespace {

NetEntity* Usable(int key)
{
    if (!gSrv.entityUsable || key < 1 || key > NET_MAX_ENTITIES)
        return nullptr;
    NetEntity* e = &gSrv.entities[key - 1];
    return e->inUse ? e : nullptr;
}

} // namespace

namespace netsrv {

void SampleEntities()
{
    if (!gSrv.entityUsable || gSrv.linkMode)
        return;
    for (NetEntity& e : gSrv.entities) {
        // The next entity's flags and history head, a step after they were
        // last read, come in while this one is sampled.
        if (&e + 1 < std::end(gSrv.entities)) {
            __builtin_prefetch(&(&e + 1)->inUse);
            __builtin_prefetch(&(&e + 1)->history);
        }
        if (!e.inUse || e.owner <= 0)
            continue; // free, or the server's own: set by NetServerSetEntityState
        // Whether it has a state at all (active) stays what its owner last
        // reported: a history too short or too old to sample keeps the entity
        // out of this step's updates without telling the others, or the game,
        // that it has none.
        e.sampleValid = NetEntitySample(&e.history, &gSrv.schema, gSrv.time) == 0;
    }
}

} // namespace netsrv

int NetServerSetStateSchema(const float*, const float*, const int* words, const float* params, int count)
{
    if (!words || count < 0 || (count > 0 && !params))
        return 1;
    int packed = 0;
    int unpacked = 0;
    if (SchBuild(&gSrv.schema, &packed, &unpacked, words, params, count) != 0 || unpacked > NET_ENTITY_MAX_STATE ||
        packed > NET_ENTITY_STATE_ROOM) {
        gSrv.entityUsable = 0;
        return 1;
    }
    gSrv.packedSize = packed;
    gSrv.unpackedSize = unpacked;
    gSrv.uploadSlices = 100;
    gSrv.entityUsable = 1;
    return 0;
}

int NetServerAllocEntity(int* outKey, int ownerClientId)
{
    if (outKey)
        *outKey = 0;
    if (!gSrv.entityUsable)
        return 1;
    for (int i = 0; i < NET_MAX_ENTITIES; ++i) {
        NetEntity* e = &gSrv.entities[i];
        if (e->inUse)
            continue;
        memset(e, 0, sizeof(*e));
        e->inUse = 1;
        e->owner = ownerClientId;
        e->key = i + 1;
        uint8_t out[12];
        NetStoreS32(out, NET_MSG_ENTITY_CLIENTSETDATA);
        NetStoreS32(out + 4, e->key);
        NetStoreS32(out + 8, 0);
        NetServerSendToOthers(out, sizeof(out), ownerClientId);
        if (outKey)
            *outKey = e->key;
        return 0;
    }
    return 1;
}

int NetServerDestroyEntity(int key)
{
    NetEntity* e = Usable(key);
    if (!e)
        return 1;
    uint8_t out[8];
    NetStoreS32(out, NET_MSG_CONNECTION_INFO);
    NetStoreS32(out + 4, key);
    NetServerSendToOthers(out, sizeof(out), e->owner);
    memset(e, 0, sizeof(*e));
    for (int i = 0; i < gSrv.maxClients; ++i) {
        if (gSrv.peers[i].state != NET_PEER_FREE)
            gSrv.peers[i].entitySent[key - 1] = 0;
    }
    return 0;
}

int NetServerGetEntity(int key, int* outActive, int* outSampleValid, uint8_t* outFlag, void* outState,
                       float* outAcceleration, float* outAngularVelocity)
{
    if (outSampleValid)
        *outSampleValid = 0;
    const NetEntity* e = Usable(key);
    if (!e)
        return 1;
    if (outActive)
        *outActive = e->active ? 1 : 0;
    if (outSampleValid)
        *outSampleValid = e->sampleValid ? 1 : 0;
    if (!e->sampleValid)
        return 0;
    const EntityHistory* h = &e->history;
    if (outFlag)
        *outFlag = h->sampledFlag;
    if (outState)
        memcpy(outState, h->sampledState, static_cast<size_t>(gSrv.unpackedSize));
    if (outAcceleration)
        memcpy(outAcceleration, &h->estimatedAcceleration, 3 * sizeof(float));
    if (outAngularVelocity)
        memcpy(outAngularVelocity, &h->sampledAngularVelocity, 3 * sizeof(float));
    return 0;
}

int NetServerSetEntityState(int key, int hasState, int flag, const void* state)
{
    NetEntity* e = Usable(key);
    if (!e || !state)
        return 1;
    EntityHistory* h = &e->history;
    e->active = e->sampleValid = hasState ? 1 : 0;
    h->sampledFlag = static_cast<uint8_t>(flag);
    memcpy(h->sampledState, state, static_cast<size_t>(gSrv.unpackedSize));
    if (gSrv.unpackedSize >= 12)
        memcpy(&h->sampledPosition, state, 3 * sizeof(float));
    // "No state" from the game reaches the peers as a stateless key, as it
    // does from a client.
    e->hasState = hasState ? 1 : 0;
    e->stateFlag = static_cast<uint8_t>(flag);
    int packed = 0;
    SchEncode(&gSrv.schema, &packed, e->packed, state);
    e->packedLength = packed;
    e->stateStep = gSrv.tickCount;
    return 0;
}

int NetServerGetEntityData(int key, int* outLength, void* outBytes)
{
    const NetEntity* e = Usable(key);
    if (!e)
        return 1;
    if (outLength)
        *outLength = e->dataLength;
    if (outBytes && e->dataLength > 0)
        memcpy(outBytes, e->data, static_cast<size_t>(e->dataLength));
    return 0;
}

int NetServerSetEntityOption(int value)
{
    gSrv.entityOption = value;
    return 0;
}

NetEntity* NetServerGetEntityByKey(int key)
{
    return Usable(key);
}
