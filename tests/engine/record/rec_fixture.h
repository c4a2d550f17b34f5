// A stream with one channel of every kind, and a shadow that keeps what each
// frame stored so playback can be checked against it at any clock.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/core/state_codec.h"
#include "engine/record/rec_stream.h"

namespace rec_test {

// Drives a recording stream with random data while keeping a plain copy of what it should hold, so
// tests can compare playback with it. Declare sets up the four channels, and must run before
// frames are allocated and before Recorder::Step. Step copies the newest stored frame, puts random
// values into both the stream and that copy, then ends the frame. A copy is filed by clock once
// RecEndFrame accepts the frame. TileRect gives the tile bounds used both to change cells and to
// copy marked tiles.
enum Keys { ARRAY_KEY = 1, SPARSE_KEY = 2, GRID_KEY = 3, STATE_KEY = 4 };
constexpr int ARRAY_COUNT = 8;
constexpr int SPARSE_SIZE = 6;
constexpr int SPARSE_COUNT = 20;
constexpr int GRID_W = 20, GRID_H = 13, GRID_BPC = 2, TILE_W = 8, TILE_H = 5, LAYERS = 2;
constexpr int GRID_BYTES = GRID_W * GRID_H * GRID_BPC;
// 20 cells at 8 per tile need 3 columns and 13 at 5 need 3 rows, so 9; change it with the sizes
// above.
constexpr int TILES = 9;
constexpr int STATE_SLOTS = 5;

// Two floats and an int.
inline const int kWords[] = {SCH_FLOAT, SCH_FLOAT, SCH_INT};
// The two floats take three values each and the int two, in the order of kWords.
inline const float kParams[] = {-100, 100, 0.01f, -100, 100, 0.01f, 0, 1000};
constexpr int STATE_BYTES = 12;

// Passed to the codec as raw memory, so the field order must match kWords and the size
// STATE_BYTES.
struct State {
    float x, y;
    int32_t n;
};

// The channels as one frame left them.
struct Frame {
    int arrayCount = 0;
    std::array<int32_t, ARRAY_COUNT> array{};
    std::vector<std::array<uint8_t, SPARSE_SIZE>> sparse = std::vector<std::array<uint8_t, SPARSE_SIZE>>(SPARSE_COUNT);
    // Slots whose bytes differ from the previous stored frame, not the slots that were put.
    std::set<int> sparseChanged;
    std::vector<uint8_t> grid = std::vector<uint8_t>(LAYERS * GRID_BYTES);
    std::map<int, std::pair<int, State>> states; // slot -> id, codec round trip
};

inline int Declare(int handle)
{
    int r = RecAddChannel(handle, ARRAY_KEY, REC_CHANNEL_ARRAY, 4, ARRAY_COUNT);
    r |= RecAddChannel(handle, SPARSE_KEY, REC_CHANNEL_SPARSE, SPARSE_SIZE, SPARSE_COUNT);
    r |= RecAddGridChannel(handle, GRID_KEY, GRID_W, GRID_H, GRID_BPC, TILE_W, TILE_H, LAYERS);
    r |= RecAddStateChannel(handle, STATE_KEY, kWords, kParams, 3, STATE_SLOTS);
    return r;
}

// Bounds are half-open and clipped at the grid's edge: tile 8 starts at (16, 10) and ends at (20,
// 13) rather than (24, 15).
inline void TileRect(int tile, int* x0, int* y0, int* x1, int* y1)
{
    const int perRow = (GRID_W + TILE_W - 1) / TILE_W;
    *x0 = tile % perRow * TILE_W;
    *y0 = tile / perRow * TILE_H;
    *x1 = std::min(*x0 + TILE_W, GRID_W);
    *y1 = std::min(*y0 + TILE_H, GRID_H);
}

// Records random frames into a stream and remembers each one by its clock.
struct Recorder {
    int handle = 0;
    std::mt19937 rng;
    // Entries stay after the stream drops their frames, so tests can still look up the last
    // dropped one.
    std::map<int, Frame> frames; // by clock
    Frame pending;
    std::vector<uint8_t> cells = std::vector<uint8_t>(LAYERS * GRID_BYTES); // what the caller puts
    int clock = 0;
    StateSchema schema;

    explicit Recorder(int h, unsigned seed = 7) : handle(h), rng(seed)
    {
        int packed = 0, unpacked = 0;
        SchBuild(&schema, &packed, &unpacked, kWords, kParams, 3);
    }

    // Gives 0 to n - 1; n must be positive, as zero would divide by zero.
    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // Packing can lose precision, so the shadow keeps the decoded value, which tests can compare
    // exactly with playback.
    State RoundTrip(const State& s)
    {
        uint8_t packed[64] = {};
        int p = 0;
        SchEncode(&schema, &p, packed, &s);
        State out;
        SchDecode(&schema, &out, packed, p);
        return out;
    }

    // Puts random values; returns RecEndFrame's result, keeping the shadow
    // only for stored frames.
    int Step(int sparseChanges = -1, int tilesChanged = -1)
    {
        // Sparse slots and grid cells carry over from frame to frame; states do not, so a slot not
        // put below is absent.
        Frame f = frames.empty() ? Frame() : frames.rbegin()->second;
        f.sparseChanged.clear();
        f.states.clear();
        f.arrayCount = Pick(ARRAY_COUNT + 1);
        for (int i = 0; i < f.arrayCount; ++i)
            f.array[i] = static_cast<int32_t>(rng());
        EXPECT_EQ(RecPutArray(handle, ARRAY_KEY, f.arrayCount, f.array.data()), 0);
        const int changes = sparseChanges >= 0 ? sparseChanges : Pick(6);
        for (int i = 0; i < changes; ++i) {
            const int slot = Pick(SPARSE_COUNT);
            std::array<uint8_t, SPARSE_SIZE> item;
            for (auto& b : item)
                b = static_cast<uint8_t>(rng());
            EXPECT_EQ(RecPutSparse(handle, SPARSE_KEY, slot, item.data()), 0);
            f.sparse[slot] = item;
        }
        const Frame none;
        const Frame& last = frames.empty() ? none : frames.rbegin()->second;
        // Compared after all puts, because a slot can be drawn twice or receive the bytes it
        // already had.
        for (int s = 0; s < SPARSE_COUNT; ++s) {
            const auto& before = last.sparse[s];
            if (before != f.sparse[s])
                f.sparseChanged.insert(s);
        }
        for (int layer = 0; layer < LAYERS; ++layer) {
            uint8_t marks[TILES] = {};
            const int n = tilesChanged >= 0 ? tilesChanged : Pick(3);
            // One tile more than is marked. If it repeats a marked tile, or is marked in a later
            // step, its new bytes are stored with that whole tile.
            for (int i = 0; i < n + 1; ++i) {
                const int tile = Pick(TILES);
                int x0, y0, x1, y1;
                TileRect(tile, &x0, &y0, &x1, &y1);
                for (int k = 0; k < 4; ++k) {
                    const int x = x0 + Pick(x1 - x0), y = y0 + Pick(y1 - y0);
                    cells[layer * GRID_BYTES + (y * GRID_W + x) * GRID_BPC + Pick(GRID_BPC)] =
                        static_cast<uint8_t>(rng());
                }
                // The last change of each layer goes unmarked: never stored.
                if (i < n)
                    marks[tile] = 1;
            }
            EXPECT_EQ(RecPutGrid(handle, GRID_KEY, layer, cells.data() + layer * GRID_BYTES, marks), 0);
            for (int t = 0; t < TILES; ++t) {
                if (!marks[t])
                    continue;
                int x0, y0, x1, y1;
                TileRect(t, &x0, &y0, &x1, &y1);
                for (int y = y0; y < y1; ++y) {
                    const int at = layer * GRID_BYTES + (y * GRID_W + x0) * GRID_BPC;
                    // Copies the whole tile row, including earlier unmarked changes; for tile 8
                    // that is 8 bytes in each of 3 rows.
                    std::memcpy(&f.grid[at], &cells[at], (x1 - x0) * GRID_BPC);
                }
            }
        }
        for (int slot = 0; slot < STATE_SLOTS; ++slot) {
            if (Pick(3) == 0)
                continue;
            // x and y run from -50 to 49.95 in steps of 0.05.
            State s{static_cast<float>(Pick(2000)) / 20 - 50, static_cast<float>(Pick(2000)) / 20 - 50, Pick(1000)};
            const int id = Pick(2) + 1;
            EXPECT_EQ(RecPutState(handle, STATE_KEY, slot, id, &s), 0);
            f.states[slot] = {id, RoundTrip(s)};
        }
        const int result = RecEndFrame(handle);
        // A refused frame leaves the clock alone, so the next stored frame takes it.
        if (result == 0) {
            frames[clock] = f;
            clock += REC_FRAME_CLOCK;
        }
        return result;
    }
};

} // namespace rec_test
