// World data: the byte grids (the track surface's dynamic layers) that the
// server and its clients share. Grids are cut into tiles; a changed tile
// travels raw-deflated in chunks on the reliable channel, and the receiver
// adds the inflated bytes, modulo 256, into its copy. This header holds the
// record of one registered grid, the tile arithmetic and the chunk format
// both sides use; net_server_world.cpp and net_client_world.cpp hold the two
// ends.
//
// Chunk (CLIENT_WORLDDATA 42 from a client, SERVER_WORLDDATA 43 from the
// server), little-endian, reliable:
//   id S32, row S32 (0..4), tile S32, position S32, length S32 (1..1363),
//   length bytes of the tile's compressed form, last U8 (1 on the piece
//   that ends it)
#pragma once

#include <cstdint>

constexpr int NET_WORLD_ROWS = 5;
// The most compressed bytes one chunk carries: its whole message of 1384
// bytes then fits one reliable block with the block's length prefix.
constexpr int NET_WORLD_CHUNK = 1363;
constexpr int NET_WORLD_CHUNK_HEADER = 20;
// Chunks that arrive for client rows not registered yet wait for them; past
// this many bytes for all rows together they are dropped (and counted).
constexpr int NET_WORLD_PENDING_CAP = 64 * 1024 * 1024;
// Whole grid and single tile ceilings: a registration beyond them is refused.
constexpr int64_t NET_WORLD_GRID_MAX = 256ll * 1024 * 1024;
constexpr int64_t NET_WORLD_TILE_MAX = 4ll * 1024 * 1024;

// The track surface's query for the changed flags of a tile range: world
// and layer code as registered, out the flag array (one byte per tile
// index, taken and cleared by the query), range [first, end).
using NetWorldQuery = int (*)(int world, int code, uint8_t** outFlags, const int* range);

// One registered grid ("row"), common to both sides.
struct WorldDataLayer {
    uint8_t* data; // the game's grid; the client's may be null (receive only)
    int32_t width;
    int32_t height;
    int32_t cellBytes;
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t across;
    int32_t down;
    int32_t tileCount;
    int32_t tileBytes; // cell bytes x tile width x tile height
    // Room for one tile's compressed form, and the limit of position +
    // length in a chunk: zlib's bound for the tile, so an incompressible
    // tile still fits (the format itself does not change).
    int32_t limit;
    NetWorldQuery query;
    int32_t world;
    int32_t layer;
};

// The rectangle of tile t: first byte offset in the grid, bytes per cell
// row of the tile, and cell rows.
struct NetWorldRect {
    int64_t offset;
    int32_t lineBytes;
    int32_t lines;
};

// Fills the geometry of a layer from width, height, cell bytes and tile
// size (0: the whole width or height). 1 (layer untouched) when a value is
// negative or zero where it must not be, or the grid or a tile is larger
// than the ceilings.
int NetWorldSetGeometry(WorldDataLayer* layer, int width, int height, int cellBytes, int tileWidth, int tileHeight);
NetWorldRect NetWorldTileRect(const WorldDataLayer* layer, int tile);
// Bytes of tile t as they are compressed (smaller in the last column and
// row).
int NetWorldTileSize(const WorldDataLayer* layer, int tile);
// The group of tiles a step inspects: step mod slices picks group k of
// ceil(count / slices) tiles; 1 when group k does not exist.
int NetWorldGroup(const WorldDataLayer* layer, int step, int slices, int* outFirst, int* outEnd);

// Raw deflate (window bits -15, memory level 8, default strategy) of lines
// cell rows of lineBytes each, stride apart, at level (9 or -1). The
// compressed length, or -1 when it does not fit capacity.
int NetWorldDeflate(int level, const uint8_t* src, int lineBytes, int lines, int64_t stride, uint8_t* out,
                    int capacity);
// Raw inflate of n bytes into out; the output length when the stream ended
// within capacity, else -1.
int NetWorldInflate(const uint8_t* src, int n, uint8_t* out, int capacity);

// Builds the chunks of one compressed tile and hands each whole message to
// send(context, message, length). Returns the number of chunks.
int NetWorldChunks(int id, int row, int tile, const uint8_t* bytes, int n, void (*send)(void*, const void*, int),
                   void* context);

// One chunk read from a reader standing after the row field, checked
// against the layer: 0 with the piece; 1 when the layout is broken or a
// field is out of the layer's range (the chunk is to be ignored).
struct NetWorldPiece {
    int32_t tile;
    int32_t position;
    int32_t length;
    const uint8_t* bytes;
    int32_t last;
};
struct BinBuffer;
int NetWorldReadPiece(BinBuffer* reader, const WorldDataLayer* layer, NetWorldPiece* out);
// Adds src (the tile's bytes, cell row after cell row) into the grid,
// byte by byte modulo 256.
void NetWorldAddTile(const WorldDataLayer* layer, uint8_t* grid, int tile, const uint8_t* src);

// ---- Server side ---------------------------------------------------------------

struct NetPeer;

// EC_NET_SERVER_SET_WORLD_DATA: registers row 0..4 (a null grid or a size
// of 0 unregisters it and answers 1). 0 with the row's buffers allocated.
int NetServerSetWorldData(int row, void* grid, int width, int height, int cellBytes, int tileWidth, int tileHeight,
                          NetWorldQuery query, int world, int layer);
// EC_NET_SERVER_GET_WORLD_TILE: the row's output buffer (the tile last
// received from a client, inflated). 1 (null) for an unregistered row.
int NetServerGetWorldTile(int row, uint8_t** outBytes);
// The upload of one network step.
int NetServerSendWorldData();
// The stored full tiles, queued to one peer (its NEW).
int NetServerSendWorldSnapshots(NetPeer* peer);
// CLIENT_WORLDDATA from a peer, reader after the id.
int NetServerReadClientWorldData(NetPeer* peer, BinBuffer* reader);
// SERVER_WORLDDATA from this server's hub, reader after the id: a whole
// tile is added onto the row's grid, then server event 17 (row, tile).
int NetServerReadHubWorldData(BinBuffer* reader);
// Frees every row (a change of world, a stop).
void NetServerFreeWorldData();
// Chunks ignored as broken or out of range since the rows were last freed.
int NetServerGetWorldDataIgnored();

// ---- Client side ---------------------------------------------------------------

// A client row: the common fields, then what the client keeps.
struct NetClientWorldRow {
    WorldDataLayer layer;
    uint8_t* copy;     // the sum of everything the server sent; null: unregistered
    uint8_t* work;     // deflate output when sending, inflate output when receiving
    uint8_t* assembly; // chunk assembly
    // Whole SERVER_WORLDDATA messages (int32 n, n bytes from the id) that
    // came before the row was registered.
    uint8_t* pending;
    int32_t pendingLength;
    int32_t pendingCapacity;
};

struct NetClient;
// EC_NET_CLIENT_SET_WORLD_DATA on a client record: 0 with the row
// registered and its pending chunks replayed; 1 for a size of 0 (the grid
// cleared), a bad row or geometry, or no memory.
int NetClientSetWorldDataOn(NetClient* c, int row, void* grid, int width, int height, int cellBytes, int tileWidth,
                            int tileHeight, NetWorldQuery query, int world, int layer);
int NetClientSetWorldData(int row, void* grid, int width, int height, int cellBytes, int tileWidth, int tileHeight,
                          NetWorldQuery query, int world, int layer);
// EC_NET_CLIENT_GET_WORLD_TILE: the row's world copy; 1 (null) when the row
// is not registered.
int NetClientGetWorldTileOn(NetClient* c, int row, uint8_t** outBytes);
int NetClientGetWorldTile(int row, uint8_t** outBytes);
// The client's upload of one network step (in the world, after CLIENT_DATA).
int NetClientSendWorldData(NetClient* c);
// SERVER_WORLDDATA, reader after the id.
int NetClientReadWorldData(NetClient* c, BinBuffer* reader);
// CHANGE: every row's buffers freed and its fields cleared; pending chunks
// stay.
int NetClientClearWorldData(NetClient* c);
// Everything, the pending chunks too (a disconnection or a new start).
void NetClientFreeWorldData(NetClient* c);
