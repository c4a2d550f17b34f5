// The server's world data: its registered rows, the upload of changed tiles
// to the synchronised peers (a delta against what they were last sent), the
// full tiles a joining peer gets, and the increments clients send back.
#include "engine/net/net_world.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"

using namespace netsrv;

namespace {

struct ServerRow {
    WorldDataLayer layer;
    uint8_t* shadow;                  // the grid as last sent to the peers
    uint8_t* snapshots;               // per tile: int32 n, then the raw-deflated tile (limit bytes)
    uint8_t* delta;                   // tile bytes
    uint8_t* output;                  // compressed delta when sending; a client's inflated tile
    uint8_t* assembly[NET_MAX_PEERS]; // per peer slot, allocated with its first chunk
    uint8_t* hubAssembly;             // chunks from this server's hub
};

struct ServerWorld {
    ServerRow rows[NET_WORLD_ROWS];
    int32_t ignored;
};
ServerWorld sWorld;

void FreeRow(ServerRow* r)
{
    MemFree(r->shadow);
    MemFree(r->snapshots);
    MemFree(r->delta);
    MemFree(r->output);
    for (uint8_t*& a : r->assembly)
        MemFree(a);
    MemFree(r->hubAssembly);
    memset(r, 0, sizeof(*r));
}

int SnapshotStride(const ServerRow* r)
{
    return r->layer.limit + 4;
}

void QueueOn(void* context, const void* message, int length)
{
    Queue(static_cast<NetPeer*>(context), message, length);
}

void QueueToSynced(void*, const void* message, int length)
{
    NetServerSendToOthers(message, length, 0);
}

void UploadTile(int index, ServerRow* r, int tile)
{
    const WorldDataLayer* l = &r->layer;
    const NetWorldRect rect = NetWorldTileRect(l, tile);
    const int64_t stride = static_cast<int64_t>(l->width) * l->cellBytes;
    uint8_t* d = r->delta;
    for (int y = 0; y < rect.lines; ++y) {
        const uint8_t* now = l->data + rect.offset + y * stride;
        const uint8_t* was = r->shadow + rect.offset + y * stride;
        for (int i = 0; i < rect.lineBytes; ++i)
            *d++ = static_cast<uint8_t>(now[i] - was[i]);
    }
    const int n = NetWorldDeflate(-1, r->delta, rect.lineBytes * rect.lines, 1, 0, r->output, l->limit);
    if (n < 0)
        return; // zlib could not run; the tile stays unsent and goes with the next change
    NetWorldChunks(NET_MSG_SERVER_WORLDDATA, index, tile, r->output, n, QueueToSynced, nullptr);
    for (int y = 0; y < rect.lines; ++y)
        memcpy(r->shadow + rect.offset + y * stride, l->data + rect.offset + y * stride,
               static_cast<size_t>(rect.lineBytes));
    uint8_t* slot = r->snapshots + static_cast<int64_t>(tile) * SnapshotStride(r);
    const int full =
        NetWorldDeflate(-1, r->shadow + rect.offset, rect.lineBytes, rect.lines, stride, slot + 4, l->limit);
    NetStoreS32(slot, full < 0 ? 0 : full);
}

} // namespace

int NetServerSetWorldData(int row, void* grid, int width, int height, int cellBytes, int tileWidth, int tileHeight,
                          NetWorldQuery query, int world, int layer)
{
    if (row < 0 || row >= NET_WORLD_ROWS)
        return 1;
    ServerRow* r = &sWorld.rows[row];
    FreeRow(r);
    if (!grid || NetWorldSetGeometry(&r->layer, width, height, cellBytes, tileWidth, tileHeight) != 0) {
        memset(&r->layer, 0, sizeof(r->layer));
        return 1;
    }
    const size_t gridBytes = static_cast<size_t>(width) * height * cellBytes;
    r->shadow = static_cast<uint8_t*>(MemAllocZero(gridBytes, 1));
    r->snapshots = static_cast<uint8_t*>(MemAllocZero(static_cast<size_t>(r->layer.tileCount), SnapshotStride(r)));
    r->delta = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(r->layer.tileBytes), 1));
    r->output = static_cast<uint8_t*>(MemAllocZero(static_cast<size_t>(r->layer.limit), 1));
    if (!r->shadow || !r->snapshots || !r->delta || !r->output) {
        FreeRow(r);
        return 1;
    }
    r->layer.data = static_cast<uint8_t*>(grid);
    r->layer.query = query;
    r->layer.world = world;
    r->layer.layer = layer;
    return 0;
}

int NetServerGetWorldTile(int row, uint8_t** outBytes)
{
    *outBytes = nullptr;
    if (row < 0 || row >= NET_WORLD_ROWS || !sWorld.rows[row].layer.data)
        return 1;
    *outBytes = sWorld.rows[row].output;
    return 0;
}

int NetServerSendWorldData()
{
    const int slices = gSrv.uploadSlices > 0 ? gSrv.uploadSlices : 100;
    for (int i = 0; i < NET_WORLD_ROWS; ++i) {
        ServerRow* r = &sWorld.rows[i];
        if (!r->layer.data || !r->layer.query)
            continue;
        int range[2];
        if (NetWorldGroup(&r->layer, gSrv.tickCount, slices, &range[0], &range[1]) != 0)
            continue;
        uint8_t* flags = nullptr;
        if (r->layer.query(r->layer.world, r->layer.layer, &flags, range) != 0 || !flags)
            continue;
        for (int t = range[0]; t < range[1]; ++t) {
            if (flags[t])
                UploadTile(i, r, t);
        }
    }
    return 0;
}

int NetServerSendWorldSnapshots(NetPeer* p)
{
    for (int i = 0; i < NET_WORLD_ROWS; ++i) {
        ServerRow* r = &sWorld.rows[i];
        if (!r->layer.data)
            continue;
        for (int t = 0; t < r->layer.tileCount; ++t) {
            const uint8_t* slot = r->snapshots + static_cast<int64_t>(t) * SnapshotStride(r);
            int32_t n = 0;
            memcpy(&n, slot, 4);
            if (n > 0)
                NetWorldChunks(NET_MSG_SERVER_WORLDDATA, i, t, slot + 4, n, QueueOn, p);
        }
    }
    return 0;
}

namespace {

// One chunk into an assembly buffer of the row (allocated with its first
// chunk); on the last piece the tile inflated into the output buffer. 0 when
// a whole tile of exactly its own size is there, 2 while pieces are still to
// come, 1 when the chunk is ignored.
int Assemble(ServerRow* r, uint8_t** assembly, BinBuffer* reader, int* outTile)
{
    NetWorldPiece piece;
    if (NetWorldReadPiece(reader, &r->layer, &piece) != 0)
        return 1;
    if (!*assembly) {
        *assembly = static_cast<uint8_t*>(MemAllocArray(static_cast<size_t>(r->layer.limit), 1));
        if (!*assembly)
            return 1;
    }
    memcpy(*assembly + piece.position, piece.bytes, static_cast<size_t>(piece.length));
    if (!piece.last)
        return 2;
    // Only a whole tile of exactly its own size goes on: anything else would
    // shift every later byte of the grid against the sender's.
    const int n = NetWorldInflate(*assembly, piece.position + piece.length, r->output, r->layer.tileBytes + 2);
    if (n != NetWorldTileSize(&r->layer, piece.tile))
        return 1;
    *outTile = piece.tile;
    return 0;
}

ServerRow* RegisteredRow(BinBuffer* reader, int* outRow)
{
    *outRow = BufReadS32(reader);
    if (reader->pos > reader->length || *outRow < 0 || *outRow >= NET_WORLD_ROWS || !sWorld.rows[*outRow].layer.data)
        return nullptr;
    return &sWorld.rows[*outRow];
}

} // namespace

int NetServerReadClientWorldData(NetPeer* p, BinBuffer* reader)
{
    int row = 0, tile = 0;
    ServerRow* r = RegisteredRow(reader, &row);
    const int peer = static_cast<int>(p - gSrv.peers);
    const int got = r && peer >= 0 && peer < NET_MAX_PEERS ? Assemble(r, &r->assembly[peer], reader, &tile) : 1;
    if (got == 1)
        ++sWorld.ignored;
    if (got != 0)
        return got == 2 ? 0 : 1;
    // The game adds the increments into its grid.
    Raise(NET_SRV_EV_CLIENT_TILE, row, tile, 0);
    return 0;
}

int NetServerReadHubWorldData(BinBuffer* reader)
{
    int row = 0, tile = 0;
    ServerRow* r = RegisteredRow(reader, &row);
    const int got = r ? Assemble(r, &r->hubAssembly, reader, &tile) : 1;
    if (got == 1)
        ++sWorld.ignored;
    if (got != 0)
        return got == 2 ? 0 : 1;
    NetWorldAddTile(&r->layer, r->layer.data, tile, r->output);
    Raise(NET_SRV_EV_HUB_TILE, row, tile, 0);
    return 0;
}

void NetServerFreeWorldData()
{
    for (ServerRow& r : sWorld.rows)
        FreeRow(&r);
    sWorld.ignored = 0;
}

int NetServerGetWorldDataIgnored()
{
    return sWorld.ignored;
}
