// Recording streams: putting 50 rider states and closing the frame, and
// seeking across a 10-minute recording either way. Allocations are counted
// through the C allocator, which the stream and zlib use.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/state_codec.h"
#include "engine/record/rec_stream.h"

#include "bench/malloc_count.h"

namespace {

// Times a recording stream in two ways: seeking across a finished recording, and adding frames to
// a running one. MakeStream lays out the channels, PutFrame fills one frame with made-up data that
// changes from frame to frame, and RecEndFrame closes it before the next is put. The seek
// benchmarks share one recording built on first use, while each put benchmark creates and destroys
// its own stream.
constexpr int kSlots = 50;
constexpr int kFrames = 20000; // ten minutes of 30 ms frames
constexpr int kFloats = 100;   // with a position and three angles: 436 bytes, a rider sample's size

struct Schema {
    std::vector<int> words;
    std::vector<float> params;
    Schema()
    {
        // Words and params are parallel lists: this word takes ten params, the angles one and each
        // float three, 311 in all. A word added without its params would shift the params of all
        // that follow.
        words.push_back(SCH_POS_VEL);
        params.insert(params.end(), {0.001f, -2000, 2000, -100, 200, -2000, 2000, 0.1f, 104, 0.104f});
        words.push_back(SCH_ANGLES3);
        params.push_back(0.1f);
        for (int i = 0; i < kFloats; ++i) {
            words.push_back(SCH_FLOAT);
            params.insert(params.end(), {-1, 1, 0.01f});
        }
    }
};

struct Rider {
    float v[6 + 3 + kFloats];
};

int MakeStream(int storeSize, bool grid)
{
    // Static, so the arrays behind the pointers passed below outlive every stream made here.
    static const Schema schema;
    int h = 0;
    RecCreate(&h, "morvale", 19);
    RecAddChannel(h, 1, REC_CHANNEL_ARRAY, 16, 32);
    RecAddChannel(h, 2, REC_CHANNEL_SPARSE, 8, 64);
    if (RecAddStateChannel(h, 12, schema.words.data(), schema.params.data(), static_cast<int>(schema.words.size()),
                           kSlots) != 0)
        std::abort();
    if (grid)
        RecAddGridChannel(h, 3, 256, 256, 1, 32, 32, 2);
    if (RecAllocFrames(h, storeSize, 0) != 0)
        std::abort();
    return h;
}

void PutFrame(int h, int frame, bool tiles)
{
    Rider r;
    uint8_t item[16 * 32] = {};
    item[0] = static_cast<uint8_t>(frame);
    RecPutArray(h, 1, 4, item);
    RecPutSparse(h, 2, frame % 64, item);
    for (int s = 0; s < kSlots; ++s) {
        // Values run from 0 to 0.99, inside the floats' range of -1 to 1. Every field moves each
        // frame: at slot 0, field 0 is 0.99 in frame 99 and 0 in frame 100.
        for (int i = 0; i < 9 + kFloats; ++i)
            r.v[i] = static_cast<float>((frame + s + i) % 100) * 0.01f;
        RecPutState(h, 12, s, 1, &r);
    }
    if (tiles) {
        static uint8_t cells[2][256 * 256];
        uint8_t marks[64] = {};
        // Steps of 9 walk the diagonal of the 8 by 8 tiles, marking eight. Tile 9 is row 1, column
        // 1, so its first cell is 1 * 32 * 256 + 32 = 8224, and frame % 32 moves along its top
        // row. The cells are static, so changes build up.
        for (int t = 0; t < 64; t += 9) {
            marks[t] = 1;
            cells[0][(t / 8) * 32 * 256 + (t % 8) * 32 + frame % 32] += 3;
        }
        RecPutGrid(h, 3, 0, cells[0], marks);
    }
}

// A whole ten-minute recording, made once.
int Recording()
{
    static int h = 0;
    // Zero stands for not made yet; the handle is kept until the program ends.
    if (h == 0) {
        h = MakeStream(1 << 28, false);
        for (int f = 0; f < kFrames; ++f) {
            PutFrame(h, f, false);
            if (RecEndFrame(h) != 0)
                std::abort();
        }
    }
    return h;
}

void BM_SeekForward(benchmark::State& state)
{
    const int h = Recording();
    int oldest = 0, newest = 0;
    RecGetClock(h, &oldest, &newest);
    for (auto _ : state) {
        state.PauseTiming();
        RecSeek(h, oldest);
        state.ResumeTiming();
        RecSeek(h, newest);
    }
    // The clock span divided by REC_FRAME_CLOCK is the number of frames one seek crosses.
    state.SetItemsProcessed(state.iterations() * (newest - oldest) / REC_FRAME_CLOCK);
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (newest - oldest) / REC_FRAME_CLOCK, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeekForward)->Unit(benchmark::kMillisecond);

void BM_SeekBackward(benchmark::State& state)
{
    const int h = Recording();
    int oldest = 0, newest = 0;
    RecGetClock(h, &oldest, &newest);
    for (auto _ : state) {
        state.PauseTiming();
        RecSeek(h, newest);
        state.ResumeTiming();
        RecSeek(h, oldest);
    }
    state.counters["frames/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * (newest - oldest) / REC_FRAME_CLOCK, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SeekBackward)->Unit(benchmark::kMillisecond);

// Put 50 rider states (with an array and a sparse slot) and close the frame,
// in a store that wraps and drops as a session's does.
void PutAndClose(benchmark::State& state, bool tiles)
{
    const int h = MakeStream(4 << 20, tiles);
    int frame = 0;
    for (; frame < 2000; ++frame) {
        PutFrame(h, frame, tiles);
        RecEndFrame(h);
    }
    // Read after set-up and warm-up, so only allocations in the measured frames count.
    const long before = gAllocations;
    for (auto _ : state) {
        PutFrame(h, frame++, tiles);
        if (RecEndFrame(h) != 0)
            state.SkipWithError("frame refused");
    }
    state.counters["allocations/frame"] =
        static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations());
    RecDestroy(h);
}

void BM_PutAndClose(benchmark::State& state)
{
    PutAndClose(state, false);
}
BENCHMARK(BM_PutAndClose)->Unit(benchmark::kMicrosecond);

void BM_PutAndCloseChangedTiles(benchmark::State& state)
{
    PutAndClose(state, true);
}
BENCHMARK(BM_PutAndCloseChangedTiles)->Unit(benchmark::kMicrosecond);

} // namespace
