// The client's world data: the copy of each server row it registers, the
// server's chunks added into it (kept pending while the row is not
// registered yet), and the upload of the rider's own increments.
#include "engine/net/net_world.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/net/net_block.h"
#include "engine/net/net_client.h"
#include "engine/net/net_log.h"

namespace {

void FreeBuffers(NetClientWorldRow* w)
{
    MemFree(w->copy);
    MemFree(w->work);
    MemFree(w->assembly);
    w->copy = w->work = w->assembly = nullptr;
    memset(&w->layer, 0, sizeof(w->layer));
}

// Keeps a whole message for a row that is not registered yet; capacity
// doubles from the first need.
int KeepPending(NetClient* c, NetClientWorldRow* w, const uint8_t* message, int n)
{
    // The cap holds for all rows together: a server could spread its
    // chunks over the five.
    int64_t held = 0;
    for (const NetClientWorldRow& other : c->worldRows)
        held += other.pendingLength;
    const int64_t need = static_cast<int64_t>(w->pendingLength) + 4 + n;
    if (held + 4 + n > NET_WORLD_PENDING_CAP) {
        ++c->worldDropped;
        return 1;
    }
    if (need > w->pendingCapacity) {
        int64_t capacity = w->pendingCapacity > 0 ? w->pendingCapacity : need;
        while (capacity < need)
            capacity *= 2;
        if (capacity > NET_WORLD_PENDING_CAP)
            capacity = NET_WORLD_PENDING_CAP;
        uint8_t* grown = static_cast<uint8_t*>(MemReallocArray(w->pending, static_cast<size_t>(capacity), 1));
        if (!grown) {
            ++c->worldDropped;
            return 1;
        }
        w->pending = grown;
        w->pendingCapacity = static_cast<int32_t>(capacity);
    }
    NetStoreS32(w->pending + w->pendingLength, n);
    memcpy(w->pending + w->pendingLength + 4, message, static_cast<size_t>(n));
    w->pendingLength = static_cast<int32_t>(need);
    return 0;
}

// One chunk for a registered row, reader after the row field.
int ApplyPiece(NetClient* c, int row, BinBuffer* r)
{
    NetClientWorldRow* w = &c->worldRows[row];
    NetWorldPiece piece;
    if (NetWorldReadPiece(r, &w->layer, &piece) != 0) {
        ++c->worldIgnored;
        return 1;
    }
    memcpy(w->assembly + piece.position, piece.bytes, static_cast<size_t>(piece.length));
    if (!piece.last)
        return 0;
    // Only a tile that inflates to exactly its own size is added: anything
    // else would shift every later byte of the copy against the server's.
    const int expected = NetWorldTileSize(&w->layer, piece.tile);
    const int n = NetWorldInflate(w->assembly, piece.position + piece.length, w->work, w->layer.tileBytes + 2);
    if (n != expected) {
        ++c->worldIgnored;
        return 1;
    }
    NetWorldAddTile(&w->layer, w->copy, piece.tile, w->work);
    if (c->callback)
        c->callback(NET_CLI_EV_WORLD_TILE, row, piece.tile, nullptr);
    return 0;
}

void QueueChunk(void* context, const void* message, int length)
{
    NetChannelQueue(&static_cast<NetClient*>(context)->channel, message, length);
}

} // namespace

int NetClientSetWorldDataOn(NetClient* c, int row, void* grid, int width, int height, int cellBytes, int tileWidth,
                            int tileHeight, NetWorldQuery query, int world, int layer)
{
    if (row < 0 || row >= NET_WORLD_ROWS)
        return 1;
    NetClientWorldRow* w = &c->worldRows[row];
    FreeBuffers(w);
    if (NetWorldSetGeometry(&w->layer, width, height, cellBytes, tileWidth, tileHeight) != 0) {
        memset(&w->layer, 0, sizeof(w->layer));
        return 1;
    }
    const size_t gridBytes = static_cast<size_t>(width) * height * cellBytes;
    w->copy = static_cast<uint8_t*>(MemAllocZero(gridBytes, 1));
    w->work = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(w->layer.limit), 1));
    w->assembly = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(w->layer.limit), 1));
    if (!w->copy || !w->work || !w->assembly) {
        FreeBuffers(w);
        return 1;
    }
    w->layer.data = static_cast<uint8_t*>(grid);
    w->layer.query = query;
    w->layer.world = world;
    w->layer.layer = layer;
    // What came before registration, in arrival order.
    uint8_t* pending = w->pending;
    const int length = w->pendingLength;
    w->pending = nullptr;
    w->pendingLength = w->pendingCapacity = 0;
    for (int at = 0; at + 4 <= length;) {
        int32_t n = 0;
        memcpy(&n, pending + at, 4);
        BinBuffer r;
        BufReaderInit(&r, pending + at + 4, n);
        BufReadS32(&r); // the id
        NetClientReadWorldData(c, &r);
        at += 4 + n;
    }
    MemFree(pending);
    return 0;
}

int NetClientGetWorldTileOn(NetClient* c, int row, uint8_t** outBytes)
{
    *outBytes = nullptr;
    if (row < 0 || row >= NET_WORLD_ROWS || !c->worldRows[row].copy)
        return 1;
    *outBytes = c->worldRows[row].copy;
    return 0;
}

int NetClientSetWorldData(int row, void* grid, int width, int height, int cellBytes, int tileWidth, int tileHeight,
                          NetWorldQuery query, int world, int layer)
{
    return NetClientSetWorldDataOn(NetClientDefault(), row, grid, width, height, cellBytes, tileWidth, tileHeight,
                                   query, world, layer);
}

int NetClientGetWorldTile(int row, uint8_t** outBytes)
{
    return NetClientGetWorldTileOn(NetClientDefault(), row, outBytes);
}

int NetClientSendWorldData(NetClient* c)
{
    const int slices = c->uploadSlices > 0 ? c->uploadSlices : 200;
    for (int i = 0; i < NET_WORLD_ROWS; ++i) {
        NetClientWorldRow* w = &c->worldRows[i];
        const WorldDataLayer* l = &w->layer;
        if (!w->copy || !l->data || !l->query)
            continue;
        int range[2];
        if (NetWorldGroup(l, c->step, slices, &range[0], &range[1]) != 0)
            continue;
        uint8_t* flags = nullptr;
        if (l->query(l->world, l->layer, &flags, range) != 0 || !flags)
            continue;
        const int64_t stride = static_cast<int64_t>(l->width) * l->cellBytes;
        for (int t = range[0]; t < range[1]; ++t) {
            if (!flags[t])
                continue;
            const NetWorldRect rect = NetWorldTileRect(l, t);
            const int n =
                NetWorldDeflate(9, l->data + rect.offset, rect.lineBytes, rect.lines, stride, w->work, l->limit);
            if (n < 0)
                continue; // kept in the grid for the tile's next change
            NetWorldChunks(NET_MSG_CLIENT_WORLDDATA, i, t, w->work, n, QueueChunk, c);
            // The increments are on their way.
            for (int y = 0; y < rect.lines; ++y)
                memset(l->data + rect.offset + y * stride, 0, static_cast<size_t>(rect.lineBytes));
        }
    }
    return 0;
}

int NetClientReadWorldData(NetClient* c, BinBuffer* r)
{
    const int at = r->pos - 4; // the message from its id
    const int row = BufReadS32(r);
    if (at < 0 || r->pos > r->length || row < 0 || row >= NET_WORLD_ROWS) {
        ++c->worldIgnored;
        return 1;
    }
    if (!c->worldRows[row].copy)
        return KeepPending(c, &c->worldRows[row], r->data + at, r->length - at);
    return ApplyPiece(c, row, r);
}

int NetClientClearWorldData(NetClient* c)
{
    for (NetClientWorldRow& w : c->worldRows)
        FreeBuffers(&w);
    return 0;
}

void NetClientFreeWorldData(NetClient* c)
{
    for (NetClientWorldRow& w : c->worldRows) {
        FreeBuffers(&w);
        MemFree(w.pending);
        w.pending = nullptr;
        w.pendingLength = w.pendingCapacity = 0;
    }
}
