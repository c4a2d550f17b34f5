// SERVER_DATA: the entity updates of one peer in one network step.
#include "engine/net/net_server_update.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"

using namespace netsrv;

namespace {

struct Candidate {
    int32_t slot;
    NetEntity* entity;
    int32_t tickDelta;
    float distance;
    int32_t tier;
};

// An entity a peer is told about at all: in use and not its own.
int Others(const NetEntity& e, const NetPeer* p)
{
    return e.inUse && e.owner != p->clientId;
}

// Sorts the distances ascending, carrying the indices along; false (the
// arrays part sorted) when two are equal or one is not a number. Insertion:
// fast on the nearly sorted input it is given.
bool SortDistinct(float* distance, uint8_t* order, int n)
{
    for (int i = 1; i < n; ++i) {
        const float d = distance[i];
        const uint8_t o = order[i];
        int j = i - 1;
        for (; j >= 0 && distance[j] > d; --j) {
            distance[j + 1] = distance[j];
            order[j + 1] = order[j];
        }
        distance[j + 1] = d;
        order[j + 1] = o;
        if (!(d == d) || (j >= 0 && !(distance[j] < d)))
            return false;
    }
    return true;
}

// The candidates (found in table order) in the order of the peer's last
// step first, then the new ones in table order: any start gives the one
// order of distinct distances, and this one is nearly it.
void StartOrder(const NetPeer* p, const Candidate* found, int n, float* distance, uint8_t* order)
{
    int8_t bySlot[NET_MAX_ENTITIES];
    memset(bySlot, -1, sizeof(bySlot));
    for (int i = 0; i < n; ++i)
        bySlot[found[i].slot] = static_cast<int8_t>(i);
    bool placed[NET_MAX_ENTITIES] = {};
    int k = 0;
    const int known = p->nearCount < NET_MAX_ENTITIES ? p->nearCount : NET_MAX_ENTITIES;
    for (int j = 0; j < known; ++j) {
        const int slot = p->nearOrder[j];
        const int i = slot < NET_MAX_ENTITIES ? bySlot[slot] : -1;
        if (i >= 0 && !placed[i]) {
            placed[i] = true;
            order[k++] = static_cast<uint8_t>(i);
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!placed[i])
            order[k++] = static_cast<uint8_t>(i);
    }
    for (int i = 0; i < n; ++i)
        distance[i] = found[order[i]].distance;
}

} // namespace

void NetServerTierCounts(int rate, int c[4])
{
    // The float and double steps below are the wire's: peers of other
    // builds must give a rate the same tier counts.
    const double phi = static_cast<double>(1.618f);
    float w[4];
    double power = 1.0;
    for (int k = 0; k < 4; ++k) {
        w[k] = static_cast<float>(power * 1000.0 / (30.0 * (k + 1)));
        power *= phi;
    }
    float sum = w[0];
    sum += w[1];
    sum += w[2];
    sum += w[3];
    const float f = static_cast<float>(rate) / sum;
    float carry = 0.0f;
    for (int k = 0; k < 3; ++k) {
        const double period = 1000.0 / (30.0 * (k + 1));
        const float x = w[k] * f + carry;
        c[k] = static_cast<int>(static_cast<double>(x) / period);
        carry = static_cast<float>(static_cast<double>(x) - c[k] * period);
    }
    const float x = carry + w[3] * f;
    c[3] = static_cast<int>(static_cast<double>(x) / (1000.0 / 120.0));
}

int NetServerSendServerData(NetPeer* p)
{
    // Viewpoint: the followed entity when it has a sampled position.
    double view[3] = {p->view[0], p->view[1], p->view[2]};
    if (p->followedKey != 0) {
        for (const NetEntity& e : gSrv.entities) {
            if (e.inUse && e.key == p->followedKey && e.sampleValid) {
                view[0] = e.history.sampledPosition.x;
                view[1] = e.history.sampledPosition.y;
                view[2] = e.history.sampledPosition.z;
                break;
            }
        }
    }
    Candidate found[NET_MAX_ENTITIES];
    float distance[NET_MAX_ENTITIES];
    uint8_t order[NET_MAX_ENTITIES];
    // Others' entities without a state, in table order: only their keys go
    // out. Gathered in the same pass, as each entity record is large.
    int32_t stateless[NET_MAX_ENTITIES];
    int statelessCount = 0;
    int n = 0;
    for (int i = 0; i < NET_MAX_ENTITIES; ++i) {
        NetEntity& e = gSrv.entities[i];
        if (!Others(e, p))
            continue;
        if (!e.hasState)
            stateless[statelessCount++] = e.key;
        if (!e.sampleValid)
            continue;
        const double dx = e.history.sampledPosition.x - view[0];
        const double dy = e.history.sampledPosition.y - view[1];
        const double dz = e.history.sampledPosition.z - view[2];
        found[n] = {i, &e,
                    static_cast<int32_t>(static_cast<uint32_t>(e.stateStep) - static_cast<uint32_t>(gSrv.tickCount)),
                    static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)), 0};
        ++n;
    }
    StartOrder(p, found, n, distance, order);
    // The exchange order decides ties; peers of other builds see the same
    // choice. With all distances distinct (the usual case) any sort gives its
    // order, so an insertion sort runs first and the exchange only on a tie
    // or a distance that is not a number.
    if (!SortDistinct(distance, order, n)) {
        for (int i = 0; i < n; ++i)
            order[i] = static_cast<uint8_t>(i);
        for (int i = 0; i < n; ++i)
            distance[i] = found[i].distance;
        for (int i = 0; i + 1 < n; ++i) {
            for (int j = i + 1; j < n; ++j) {
                if (distance[i] > distance[j]) {
                    std::swap(distance[i], distance[j]);
                    std::swap(order[i], order[j]);
                }
            }
        }
    }
    Candidate list[NET_MAX_ENTITIES];
    for (int i = 0; i < n; ++i) {
        list[i] = found[order[i]];
        p->nearOrder[i] = static_cast<uint8_t>(list[i].slot);
    }
    p->nearCount = n;
    if (p->rate != 0) {
        int c[4];
        NetServerTierCounts(p->rate, c);
        const int total = c[0] + c[1] + c[2] + c[3];
        if (n > total)
            n = total;
        for (int i = 0; i < n; ++i) {
            int k = 0;
            for (int below = c[0]; k < 3 && i >= below; below += c[++k]) {
            }
            list[i].tier = k;
        }
    }
    // Recently sent entities wait for their tier's turn.
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t since = Since(gSrv.tickCount, p->entitySent[list[i].slot]);
        if (since >= 0 && since < list[i].tier + 1)
            continue;
        list[kept++] = list[i];
    }
    n = kept;

    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_SERVER_DATA);
    BufWriteS32(&w, gSrv.tickCount);
    BufWriteU8(&w, gSrv.entityOption != 0);
    if (gSrv.entityOption != 0)
        BufWriteS32(&w, gSrv.entityOption);
    int room = NET_MAX_DATAGRAM - w.length - 5 - 4 * statelessCount;
    int taken = 0;
    // A length byte carries at most 255: a longer state never fits.
    while (taken < n && list[taken].entity->packedLength <= 255 && list[taken].entity->packedLength <= room - 10) {
        room -= 10 + list[taken].entity->packedLength;
        ++taken;
    }
    n = taken;
    BufWriteU8(&w, n);
    for (int i = 0; i < n; ++i) {
        const NetEntity* e = list[i].entity;
        BufWriteS32(&w, e->key);
        BufWriteS32(&w, list[i].tickDelta);
        BufWriteU8(&w, e->stateFlag);
        BufWriteU8(&w, e->packedLength);
        BufWriteBytes(&w, e->packed, e->packedLength);
        p->entitySent[list[i].slot] = gSrv.tickCount;
    }
    for (int i = 0; i < statelessCount; ++i)
        BufWriteS32(&w, stateless[i]);
    BufWriteS32(&w, -1);
    SendAnswer(p->socket, &p->address, out, w.length);
    return 0;
}
