// World-data tiles: the tile arithmetic and upload groups, the chunk format,
// the chunks both ends refuse, the client's pending chunks, and a grid
// replicated through a real server to clients under loss.
#include "engine/net/net_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The sink that Chunks hands to NetWorldChunks. The context has to be a std::vector<Bytes>*, and
// each message is copied into it.
void Collect(void* context, const void* message, int length)
{
    const uint8_t* m = static_cast<const uint8_t*>(message);
    static_cast<std::vector<Bytes>*>(context)->emplace_back(m, m + length);
}

// A chunk message as a peer could send it, fields given.
Bytes Chunk(int id, int row, int tile, int position, const Bytes& piece, int last)
{
    // Five int32 fields make a 20-byte header: id at 0, row at 4, tile at 8, position at 12, piece
    // length at 16. The piece follows, then one byte that marks the last chunk.
    Bytes out = NetTestInts({id, row, tile, position, static_cast<int>(piece.size())});
    out.insert(out.end(), piece.begin(), piece.end());
    out.push_back(static_cast<uint8_t>(last));
    return out;
}

// Cuts off the closing flag byte while the length field still promises the whole piece.
Bytes WithoutLast(Bytes b)
{
    b.pop_back();
    return b;
}

// The chunks of a tile's bytes as the sender makes them.
std::vector<Bytes> Chunks(int id, int row, int tile, const Bytes& compressed)
{
    std::vector<Bytes> out;
    NetWorldChunks(id, row, tile, compressed.data(), static_cast<int>(compressed.size()), Collect, &out);
    return out;
}

// A failed deflate comes back as an empty list, which no chunk test could mistake for a packed
// tile.
Bytes Deflate(const Bytes& raw, int capacity)
{
    Bytes out(static_cast<size_t>(capacity));
    const int n = NetWorldDeflate(9, raw.data(), static_cast<int>(raw.size()), 1, 0, out.data(), capacity);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

TEST(WorldTiles, GeometryAndUploadGroups)
{
    WorldDataLayer l = {};
    ASSERT_EQ(NetWorldSetGeometry(&l, 1000, 1000, 1, 64, 64), 0);
    // 1000 = 15 * 64 + 40, so a line needs 16 tiles, the last 40 cells wide; 16 lines of tiles
    // give 256.
    EXPECT_EQ(l.across, 16);
    EXPECT_EQ(l.tileCount, 256);
    EXPECT_EQ(NetWorldTileSize(&l, 15), 40 * 64);  // last column
    EXPECT_EQ(NetWorldTileSize(&l, 255), 40 * 40); // last column and row
    // Tile 17 is the second tile of the second tile line: 64 whole grid lines down and 64 bytes
    // in.
    EXPECT_EQ(NetWorldTileRect(&l, 17).offset, 64 * 1000 + 64);
    int first = 0, end = 0;
    // 256 tiles over 200 steps need two tiles a step, so step 127 takes the final pair, 254 and
    // 255.
    EXPECT_EQ(NetWorldGroup(&l, 127, 200, &first, &end), 0);
    EXPECT_EQ(first, 254);
    EXPECT_EQ(end, 256);
    EXPECT_EQ(NetWorldGroup(&l, 128, 200, &first, &end), 1); // 128..199 inspect nothing
    EXPECT_EQ(NetWorldGroup(&l, 399, 200, &first, &end), 1);

    ASSERT_EQ(NetWorldSetGeometry(&l, 250, 1, 4, 1, 0), 0); // 250 tiles, whole height
    EXPECT_EQ(l.tileBytes, 4);
    // 250 tiles over 100 steps need three a step. Step 83 starts at 83 * 3 = 249 and is clipped to
    // the one tile left; step 84 would start at 252, past the end.
    EXPECT_EQ(NetWorldGroup(&l, 83, 100, &first, &end), 0);
    EXPECT_EQ(first, 249);
    EXPECT_EQ(end, 250);
    EXPECT_EQ(NetWorldGroup(&l, 84, 100, &first, &end), 1);

    // Sizes that make no grid, and grids past the ceilings, some whose byte
    // count overflows 64 bits.
    const int kMax = 0x7FFFFFFF;
    // Columns are width, height, bytes per cell, tile width and tile height. The three kMax
    // factors multiply to about 2^93, so a size check done after a plain 64-bit product could be
    // fooled.
    const int kBad[][5] = {{0, 10, 1, 0, 0},           {10, -1, 1, 0, 0},           {10, 10, 0, 0, 0},
                           {10, 10, 1, -2, 0},         {100000, 100000, 1, 64, 64}, {4096, 4096, 4, 0, 0},
                           {kMax, kMax, kMax, 0, 0},   {kMax, kMax, 4, 64, 64},     {kMax, 1, 2, 0, 0},
                           {1, kMax, kMax, kMax, kMax}};
    for (const auto& b : kBad)
        EXPECT_EQ(NetWorldSetGeometry(&l, b[0], b[1], b[2], b[3], b[4]), 1) << b[0] << " " << b[1];
}

TEST(WorldTiles, ChunksCarryAtMost1363BytesAndMarkTheLast)
{
    // The longest piece that fits one chunk, and one byte more.
    const Bytes exact(1363, 5), over(1364, 6);
    std::vector<Bytes> c = Chunks(NET_MSG_SERVER_WORLDDATA, 2, 9, exact);
    ASSERT_EQ(c.size(), 1u);
    // 20 bytes of header, 1363 of piece and the flag byte.
    EXPECT_EQ(c[0].size(), 1384u); // one reliable block with its prefix
    EXPECT_EQ(NetTestIntAt(c[0], 16), 1363);
    EXPECT_EQ(c[0].back(), 1);
    c = Chunks(NET_MSG_SERVER_WORLDDATA, 2, 9, over);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(NetTestIntAt(c[0], 12), 0);
    EXPECT_EQ(NetTestIntAt(c[0], 16), 1363);
    EXPECT_EQ(c[0].back(), 0);
    // The second chunk starts where the first one stopped and carries the single byte left over.
    EXPECT_EQ(NetTestIntAt(c[1], 12), 1363);
    EXPECT_EQ(NetTestIntAt(c[1], 16), 1);
    EXPECT_EQ(c[1].back(), 1);
}

// ---- The client's end ---------------------------------------------------------

std::vector<std::vector<int>> gClientEvents;

// Notes row and tile of each finished tile, so the tests can check both how many tiles were
// applied and in what order.
int OnClient(int type, int a, int b, const void*)
{
    if (type == NET_CLI_EV_WORLD_TILE)
        gClientEvents.push_back({a, b});
    return 0;
}

// Drives the client's chunk reader on a bare NetClient, with no server or connection: messages go
// straight from Chunks or Chunk into NetClientReadWorldData, and results are read from the events,
// the counters and the row's copy.
class ClientWorldTest : public testing::Test {
protected:
    void SetUp() override
    {
        c = new NetClient();
        c->callback = OnClient;
        gClientEvents.clear();
    }
    void TearDown() override
    {
        // The world rows are released while the client still exists; the delete comes after.
        NetClientFreeWorldData(c);
        delete c;
    }
    // Returns the reader's answer: 0 for a chunk that was taken or kept pending, 1 for one refused
    // or dropped. The reader expects the message id to be consumed already, hence the BufReadS32.
    int Feed(const Bytes& m)
    {
        BinBuffer r;
        BufReaderInit(&r, m.data(), static_cast<int>(m.size()));
        BufReadS32(&r);
        return NetClientReadWorldData(c, &r);
    }
    // The number of refused chunks, so 0 means that all were accepted.
    int FeedAll(const std::vector<Bytes>& ms)
    {
        int failed = 0;
        for (const Bytes& m : ms)
            failed += Feed(m);
        return failed;
    }
    // The pointer starts as null and the call's result is not looked at, so an unregistered row
    // shows up as a null copy.
    uint8_t* Copy(int row)
    {
        uint8_t* copy = nullptr;
        NetClientGetWorldTileOn(c, row, &copy);
        return copy;
    }
    NetClient* c = nullptr;
};

TEST_F(ClientWorldTest, TilesAddModulo256AndEarlyChunksWaitForTheirRow)
{
    // 100 x 70 cells of 1 byte in 64 x 64 tiles: 2 x 2, the last ones
    // narrower and lower.
    const int id = NET_MSG_SERVER_WORLDDATA;
    // Tile 1 is the right-hand one of the upper two: 100 - 64 = 36 cells wide and 64 high. Its
    // varying pattern would expose a byte put in the wrong place, which a constant fill would not.
    Bytes first(36 * 64, 200), second(36 * 64, 100);
    for (size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(FeedAll(Chunks(id, 1, 1, Deflate(first, 4200))), 0); // before registration: pending
    EXPECT_EQ(FeedAll(Chunks(id, 1, 1, Deflate(Bytes(36 * 64, 200), 4200))), 0);
    // Without a registered row the geometry is unknown, so nothing can be applied or announced
    // yet.
    EXPECT_TRUE(gClientEvents.empty());
    EXPECT_EQ(Copy(1), nullptr);
    ASSERT_EQ(NetClientSetWorldDataOn(c, 1, nullptr, 100, 70, 1, 64, 64, nullptr, 0, 0), 0);
    // Registration works through the pending chunks before it returns: two complete tiles, two
    // events.
    EXPECT_EQ(gClientEvents, (std::vector<std::vector<int>>{{1, 1}, {1, 1}}));
    // The third increment finds the row registered and is added at once, on top of the two that
    // waited.
    EXPECT_EQ(FeedAll(Chunks(id, 1, 1, Deflate(second, 4200))), 0);
    const uint8_t* copy = Copy(1);
    ASSERT_NE(copy, nullptr);
    // The copy has the layout of the whole grid, with lines of 100 bytes, while the tile's own
    // bytes are packed 36 to a line. For the last cell, (63 * 36 + 35) * 7 + 300 = 16421, which
    // wraps to 37.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 36; ++x) {
            // i * 7 + 200 + 100, wrapped: 100 + 200 gives 44 where i * 7 is 0.
            ASSERT_EQ(copy[y * 100 + 64 + x], static_cast<uint8_t>((y * 36 + x) * 7 + 300)) << x << " " << y;
        }
    }
    // One cell of tile 0 and one of tile 3: the neighbours of the changed tile stay zero.
    EXPECT_EQ(copy[0], 0);
    EXPECT_EQ(copy[69 * 100 + 99], 0);

    // A change of world frees the rows; a new registration starts at zero.
    NetClientClearWorldData(c);
    EXPECT_EQ(Copy(1), nullptr);
    ASSERT_EQ(NetClientSetWorldDataOn(c, 1, nullptr, 100, 70, 1, 64, 64, nullptr, 0, 0), 0);
    // The first cell of tile 1, which held 44 before the clear.
    EXPECT_EQ(Copy(1)[64], 0);
    // Width 0 clears the row and answers 1.
    EXPECT_EQ(NetClientSetWorldDataOn(c, 1, nullptr, 0, 70, 1, 64, 64, nullptr, 0, 0), 1);
    EXPECT_EQ(Copy(1), nullptr);
}

TEST_F(ClientWorldTest, ChunksOutOfRangeOrNotInflatingToTheTileAreIgnoredAndCounted)
{
    ASSERT_EQ(NetClientSetWorldDataOn(c, 0, nullptr, 100, 70, 1, 64, 64, nullptr, 0, 0), 0);
    const int id = NET_MSG_SERVER_WORLDDATA;
    // The layer's own ceiling for the compressed bytes of one tile; the bounds cases below are
    // built around it.
    const int limit = c->worldRows[0].layer.limit;
    const Bytes tile(64 * 64, 3);
    const Bytes packed = Deflate(tile, limit);
    // An incompressible tile is larger than tile bytes + 2 compressed, and
    // still arrives whole.
    Bytes noise(64 * 64);
    // The fixed seed gives the same noise in each run, so the compressed size does not vary.
    std::mt19937 random(5);
    for (uint8_t& b : noise)
        b = static_cast<uint8_t>(random());
    const Bytes noisy = Deflate(noise, limit);
    ASSERT_GT(noisy.size(), noise.size() + 2);
    ASSERT_EQ(FeedAll(Chunks(id, 0, 0, noisy)), 0);
    // The tile's first line only: in the copy its next line begins 100 bytes on, not 64.
    EXPECT_EQ(memcmp(Copy(0), noise.data(), 64), 0);
    EXPECT_EQ(c->worldIgnored, 0);

    // Each case spoils one thing in an otherwise plausible chunk. "past the limit" ends at limit -
    // 10 + 11, one byte too far. The last two have acceptable fields and the last flag set, so it
    // takes inflating to find them out: tile 1 holds 36 * 64 = 2304 bytes, but the packed tile
    // yields 4096.
    const struct {
        const char* what;
        Bytes message;
    } kBad[] = {
        {"row 7", Chunk(id, 7, 0, 0, packed, 1)},
        {"row -1", Chunk(id, -1, 0, 0, packed, 1)},
        {"tile = count", Chunk(id, 0, 4, 0, packed, 1)},
        {"position < 0", Chunk(id, 0, 0, -1, packed, 1)},
        {"past the limit", Chunk(id, 0, 0, limit - 10, Bytes(11, 1), 0)},
        {"length 1364", Chunk(id, 0, 0, 0, Bytes(1364, 1), 0)},
        {"length 0", Chunk(id, 0, 0, 0, Bytes(), 1)},
        {"no last byte", WithoutLast(Chunk(id, 0, 0, 0, packed, 1))},
        {"wrong size", Chunk(id, 0, 1, 0, packed, 1)}, // a full tile's bytes for the narrow one
        {"not deflate", Chunk(id, 0, 0, 0, Bytes(40, 0xff), 1)},
    };
    // Each refusal has to raise the counter by exactly one.
    int ignored = 0;
    for (const auto& b : kBad) {
        EXPECT_EQ(Feed(b.message), 1) << b.what;
        EXPECT_EQ(c->worldIgnored, ++ignored) << b.what;
    }
    EXPECT_EQ(gClientEvents.size(), 1u); // the noisy tile's
    // No refused chunk may have touched the tile that arrived before.
    EXPECT_EQ(memcmp(Copy(0), noise.data(), 64), 0);

    // A tile whose last chunk never came is overwritten by the next one.
    std::vector<Bytes> lost = Chunks(id, 0, 2, noisy);
    // The noise packs to more than 4098 bytes, so it takes at least four chunks; without the last
    // one the tile stays unfinished, which is no error in itself.
    ASSERT_GE(lost.size(), 2u);
    lost.pop_back();
    EXPECT_EQ(FeedAll(lost), 0);
    gClientEvents.clear();
    // The new tile starts again at position 0 and is shorter than the remains of the lost one:
    // tile 2 is 64 cells by 6. Leftover bytes taken along would spoil the inflated size.
    EXPECT_EQ(FeedAll(Chunks(id, 0, 2, Deflate(Bytes(64 * 6, 1), limit))), 0);
    EXPECT_EQ(gClientEvents, (std::vector<std::vector<int>>{{0, 2}}));
    EXPECT_EQ(Copy(0)[64 * 100], 1);
}

TEST_F(ClientWorldTest, PendingChunksAreCappedAndFreedWithTheClient)
{
    const Bytes big = Chunk(NET_MSG_SERVER_WORLDDATA, 3, 0, 0, Bytes(1363, 1), 0);
    // Row 3 is never registered here, so its chunks pile up. A message has 20 + 1363 + 1 = 1384
    // bytes and is counted with 4 more for its stored length: 1388 each.
    const int fit = NET_WORLD_PENDING_CAP / static_cast<int>(big.size() + 4);
    for (int i = 0; i < fit; ++i)
        ASSERT_EQ(Feed(big), 0);
    EXPECT_EQ(c->worldDropped, 0);
    EXPECT_EQ(Feed(big), 1);
    // A chunk dropped for lack of room has a counter of its own, apart from worldIgnored for
    // malformed ones.
    EXPECT_EQ(c->worldDropped, 1);
    // The cap is for all rows together.
    const Bytes other = Chunk(NET_MSG_SERVER_WORLDDATA, 4, 0, 0, Bytes(1363, 1), 0);
    EXPECT_EQ(Feed(other), 1);
    EXPECT_EQ(c->worldDropped, 2);
    // The buffer's growth has to respect the cap too, not just the bytes in use.
    EXPECT_LE(c->worldRows[3].pendingCapacity, NET_WORLD_PENDING_CAP);
}

// ---- The server's end ---------------------------------------------------------

std::vector<std::vector<int>> gServerEvents;

constexpr int kHubTile = 17; // the server event of a tile from the hub

// Keeps the event type as well, because a client's tile and a hub's tile are told apart by nothing
// else.
int OnServerTile(int type, int a, int b, int)
{
    if (type == NET_SRV_EV_CLIENT_TILE || type == kHubTile)
        gServerEvents.push_back({type, a, b});
    return 0;
}

TEST(ServerWorld, ClientChunksAreCheckedBeforeTheyReachTheGame)
{
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    ServerSettings s = {};
    s.maxClients = 4;
    ASSERT_EQ(NetServerStart(&s, OnServerTile), 0);
    gServerEvents.clear();
    NetPeer* p = NetServerGetPeer(0);
    // The peer is made an entered one by hand; its chunks are passed to the reader directly, so no
    // socket is involved.
    p->clientId = 11;
    p->state = NET_PEER_ENTERED;
    Bytes grid(100 * 70);
    // A row of 5 and a missing grid are both answered with 1, which leaves row 2 as the one
    // registered row.
    ASSERT_EQ(NetServerSetWorldData(5, grid.data(), 100, 70, 1, 64, 64, nullptr, 0, 0), 1);
    ASSERT_EQ(NetServerSetWorldData(2, nullptr, 100, 70, 1, 64, 64, nullptr, 0, 0), 1);
    ASSERT_EQ(NetServerSetWorldData(2, grid.data(), 100, 70, 1, 64, 64, nullptr, 0, 0), 0);
    auto feed = [&](const Bytes& m) {
        BinBuffer r;
        BufReaderInit(&r, m.data(), static_cast<int>(m.size()));
        BufReadS32(&r);
        return NetServerReadClientWorldData(p, &r);
    };
    const int id = NET_MSG_CLIENT_WORLDDATA;
    // Tile 3 is the lower right corner: 36 cells wide and 70 - 64 = 6 high, 216 bytes in all.
    Bytes tile(36 * 6);
    for (size_t i = 0; i < tile.size(); ++i)
        tile[i] = static_cast<uint8_t>(i);
    for (const Bytes& m : Chunks(id, 2, 3, Deflate(tile, 4200)))
        EXPECT_EQ(feed(m), 0);
    ASSERT_EQ(gServerEvents, (std::vector<std::vector<int>>{{NET_SRV_EV_CLIENT_TILE, 2, 3}}));
    uint8_t* out = nullptr;
    // A client's increments are handed over as a packed tile of their own and are not added to the
    // grid. That is why the hub sums further down start from zero.
    ASSERT_EQ(NetServerGetWorldTile(2, &out), 0);
    EXPECT_EQ(memcmp(out, tile.data(), tile.size()), 0);

    const Bytes packed = Deflate(tile, 4200);
    EXPECT_EQ(feed(Chunk(id, 1, 0, 0, packed, 1)), 1);          // unregistered row
    EXPECT_EQ(feed(Chunk(id, 2, 4, 0, packed, 1)), 1);          // tile = count
    EXPECT_EQ(feed(Chunk(id, 2, 0, 0, packed, 1)), 1);          // a full tile's row but smaller bytes
    EXPECT_EQ(feed(Chunk(id, 2, 3, 5000, Bytes(10, 1), 1)), 1); // past the limit
    EXPECT_EQ(feed(Chunk(id, 2, 3, 0, Bytes(1364, 1), 1)), 1);  // too long
    // One for each of the five refusals above, and none of them raised an event.
    EXPECT_EQ(NetServerGetWorldDataIgnored(), 5);
    EXPECT_EQ(gServerEvents.size(), 1u);

    // A tile from this server's hub is added onto the grid itself.
    gServerEvents.clear();
    auto hub = [&](const Bytes& m) {
        BinBuffer r;
        BufReaderInit(&r, m.data(), static_cast<int>(m.size()));
        BufReadS32(&r);
        return NetServerReadHubWorldData(&r);
    };
    // The same increment twice shows that hub tiles are added up, not copied over.
    for (int round = 0; round < 2; ++round) {
        for (const Bytes& m : Chunks(NET_MSG_SERVER_WORLDDATA, 2, 3, Deflate(tile, 4200)))
            EXPECT_EQ(hub(m), 0);
    }
    EXPECT_EQ(gServerEvents, (std::vector<std::vector<int>>{{kHubTile, 2, 3}, {kHubTile, 2, 3}}));
    EXPECT_EQ(grid[64 * 100 + 64 + 5], 10);                                  // 5 + 5
    // The tile's last byte is number 215; twice that is 430, which wraps to 174.
    EXPECT_EQ(grid[69 * 100 + 99], static_cast<uint8_t>((5 * 36 + 35) * 2)); // the last byte twice, wrapped
    // The grid line just above the tile is left alone.
    EXPECT_EQ(grid[63 * 100 + 64], 0);
    EXPECT_EQ(hub(Chunk(NET_MSG_SERVER_WORLDDATA, 3, 0, 0, packed, 1)), 1); // unregistered row
    EXPECT_EQ(hub(Chunk(NET_MSG_SERVER_WORLDDATA, 2, 0, 0, packed, 1)), 1); // not the tile's size

    // A change of world unregisters every row.
    ASSERT_EQ(NetServerChangeWorld("w", 1), 0);
    EXPECT_EQ(NetServerGetWorldTile(2, &out), 1);
    NetStopServer();
    NetShutdown();
}

// ---- Through a server to clients --------------------------------------------------

constexpr int kSide = 1000;
constexpr int kTile = 64;
// 16 tiles across times 16 down for kSide and kTile. The flag arrays are indexed by tile number,
// so this has to change along with those two.
constexpr int kTiles = 256;

// Flags of one grid, taken and cleared by the query as the track surface
// does.
struct Flags {
    // The game sets live; taken is the snapshot handed out by the query, which stays readable
    // after live has been cleared.
    uint8_t live[kTiles];
    uint8_t taken[kTiles];
};
Flags gServerFlags;
Flags gClientFlags[4];

// Moves the flags of the tiles range[0] up to but not including range[1]. A tile changed
// afterwards is flagged anew for a later upload. The result points at the whole array, indexed by
// tile number and not from the start of the range.
int Take(Flags* f, uint8_t** out, const int* range)
{
    for (int t = range[0]; t < range[1]; ++t) {
        f->taken[t] = f->live[t];
        f->live[t] = 0;
    }
    *out = f->taken;
    return 0;
}
int ServerQuery(int, int, uint8_t** out, const int* range)
{
    return Take(&gServerFlags, out, range);
}
// The world number is the rider's index, given at registration, and picks that rider's flags.
int ClientQuery(int world, int, uint8_t** out, const int* range)
{
    return Take(&gClientFlags[world], out, range);
}

Bytes gServerGrid;

// The game's part on the server: an increment from a client is added into
// the grid and flagged, so the next upload spreads it.
int OnServerGame(int type, int a, int b, int)
{
    if (type == NET_SRV_EV_CLIENT_TILE && a == 0) {
        uint8_t* tile = nullptr;
        NetServerGetWorldTile(0, &tile);
        WorldDataLayer l = {};
        // The callback is told just the row and tile, so the geometry is worked out again; it must
        // match the one the grid was registered with.
        NetWorldSetGeometry(&l, kSide, kSide, 1, kTile, kTile);
        NetWorldAddTile(&l, gServerGrid.data(), b, tile);
        gServerFlags.live[b] = 1;
    }
    return 0;
}

// The client is given a pointer to the grid's bytes, so the vector must not be resized while the
// row is registered.
struct Rider {
    NetClient* client = nullptr;
    Bytes grid; // the rider's own increments
    int index = 0;
};
Rider gRiders[4];

// The callback receives no context pointer, so the rider's index is built into the function as a
// template argument.
template <int I> int OnRiderN(int type, int a, int b, const void* r)
{
    if (type == NET_CLI_EV_FINISH) {
        Rider& rider = gRiders[I];
        // The row is registered before the rider enters, so that tiles sent on entering find their
        // grid.
        NetClientSetWorldDataOn(rider.client, 0, rider.grid.data(), kSide, kSide, 1, kTile, kTile, ClientQuery, I, 0);
        NetClientEnterOn(rider.client);
    }
    (void)a;
    (void)b;
    (void)r;
    return 0;
}
// Entry i has to be the instance for rider i, since Join picks the callback by the same index as
// the rider.
const NetClientCallback kRiderCallbacks[4] = {OnRiderN<0>, OnRiderN<1>, OnRiderN<2>, OnRiderN<3>};

// Runs a server and up to four clients in one thread over real local UDP sockets. Frame moves them
// all on by one step, the callbacks play the game's part, and Same compares a rider's copy with
// the server's grid.
class WorldReplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        NetClientSetPort(0, 0);
        NetClientSetClientPort(0);
        memset(&gServerFlags, 0, sizeof(gServerFlags));
        memset(gClientFlags, 0, sizeof(gClientFlags));
        gServerGrid.assign(kSide * kSide, 0);
        ServerSettings s = {};
        s.maxClients = 8;
        ASSERT_EQ(NetServerStart(&s, OnServerGame), 0);
        port = NetTestBoundPort(NetServerGetUdpSocket()); // before anything arrives
        ASSERT_EQ(NetServerSetWorldData(0, gServerGrid.data(), kSide, kSide, 1, kTile, kTile, ServerQuery, 2, 0), 0);
    }
    void TearDown() override
    {
        // Lag and loss are global settings: they are switched off first so that neither the
        // goodbyes nor the next test suffer from them.
        SockSetSimulation(0, 0);
        for (Rider& r : gRiders) {
            if (r.client) {
                NetClientDisconnectOn(r.client);
                delete r.client;
                // gRiders outlives the test, and Frame and TearDown take a non-null client for a
                // live one.
                r.client = nullptr;
            }
        }
        NetStopServer();
        NetShutdown();
    }
    // Starts rider i and runs frames until it is in the world. The grid is sized before the start
    // because the rider's callback registers it during the join.
    void Join(int i)
    {
        Rider& r = gRiders[i];
        r.client = new NetClient();
        r.grid.assign(kSide * kSide, 0);
        NetAddress a = NetTestLocalAddress(port);
        uint8_t packed[NET_PACKED_ADDRESS_SIZE];
        SockPackAddress(packed, &a);
        ASSERT_EQ(NetClientStartOn(r.client, packed, nullptr, "r", 1, "", 0, kRiderCallbacks[i]), 0);
        for (int k = 0; k < 400 && r.client->state != NET_CLIENT_IN_WORLD; ++k)
            Frame();
        ASSERT_EQ(r.client->state, NET_CLIENT_IN_WORLD) << r.client->result[0] << " " << r.client->result[1];
    }
    // Delayed datagrams are released first, then the server and the riders take their step. Game
    // time moves by NET_STEP_MS, whatever the real time; the short sleep lets the sockets deliver.
    static void Frame()
    {
        SockFlushDelayed(NET_STEP_MS);
        NetServerTick(NET_STEP_MS);
        for (Rider& r : gRiders) {
            if (r.client)
                NetClientTickOn(r.client, NET_STEP_MS);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // Changes a few tiles of the server grid and flags them.
    static void Paint(std::mt19937& random, int tiles)
    {
        WorldDataLayer l = {};
        NetWorldSetGeometry(&l, kSide, kSide, 1, kTile, kTile);
        for (int i = 0; i < tiles; ++i) {
            const int t = static_cast<int>(random() % kTiles);
            const NetWorldRect rect = NetWorldTileRect(&l, t);
            // Changes one byte in every third line of the tile. The column stays below lineBytes,
            // 40 in the last column of tiles, so the change never lands in a neighbour that is not
            // flagged.
            for (int y = 0; y < rect.lines; y += 3)
                gServerGrid[rect.offset + y * kSide + random() % rect.lineBytes] += static_cast<uint8_t>(random());
            gServerFlags.live[t] = 1;
        }
    }
    // True when the rider's copy equals the server grid byte for byte; a rider without a copy
    // counts as different.
    static bool Same(int i)
    {
        uint8_t* copy = nullptr;
        NetClientGetWorldTileOn(gRiders[i].client, 0, &copy);
        return copy && memcmp(copy, gServerGrid.data(), gServerGrid.size()) == 0;
    }
    uint16_t port = 0;
};

TEST_F(WorldReplicationTest, AGridReachesThreeClientsUnderLossAndALateJoinerAndIncrementsComeBack)
{
    std::mt19937 random(42);
    for (int i = 0; i < 3; ++i)
        Join(i);
    // The three join over a clean line; lag and loss begin with the painting.
    SockSetSimulation(20, 30);
    // Changes for two full rounds of the upload, then quiet until every
    // retransmission is through.
    for (int step = 0; step < 200; ++step) {
        // Six tiles in every tenth step: 20 rounds, at most 120 tile changes.
        Paint(random, step % 10 == 0 ? 6 : 0);
        Frame();
    }
    // Nothing is painted any more, so the riders catch up with a grid that stands still. The loop
    // ends as soon as all three agree.
    for (int step = 0; step < 800 && !(Same(0) && Same(1) && Same(2)); ++step)
        Frame();
    // An all-zero grid would equal three untouched copies and prove nothing.
    EXPECT_NE(std::count(gServerGrid.begin(), gServerGrid.end(), 0), static_cast<long>(gServerGrid.size()));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Same(i)) << i;

    // A late joiner builds the grid from the stored tiles.
    SockSetSimulation(0, 0);
    // The flags of the painted tiles were taken long ago, so no fresh upload can bring them to
    // this rider.
    Join(3);
    for (int step = 0; step < 100 && !Same(3); ++step)
        Frame();
    EXPECT_TRUE(Same(3));

    // A rider's own increments go to the server and from there to all.
    SockSetSimulation(20, 30);
    Bytes& own = gRiders[1].grid;
    own[5 * kSide + 900] = 9;
    own[999 * kSide + 999] = 250;
    gClientFlags[1].live[14] = gClientFlags[1].live[255] = 1;
    for (int step = 0; step < 1200 && !(Same(0) && Same(1) && Same(2) && Same(3) && gServerGrid[5 * kSide + 900] != 0);
         ++step)
        Frame();
    // Uploading takes the increment out of the rider's grid, so it cannot be sent and added a
    // second time.
    EXPECT_EQ(own[5 * kSide + 900], 0); // on their way
    EXPECT_NE(gServerGrid[5 * kSide + 900], 0);
    // Rider 1 is included: it gets its own increment back through the server like the others.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Same(i)) << i;
}

} // namespace
