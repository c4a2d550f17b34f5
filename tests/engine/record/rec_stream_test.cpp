#include "engine/record/rec_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/engine/record/rec_fixture.h"

using namespace rec_test;

namespace {

class RecStreamTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (int h = 1; h <= REC_MAX_STREAMS; ++h)
            RecDestroy(h);
    }

    int NewStream(int storeSize)
    {
        int h = 0;
        EXPECT_EQ(RecCreate(&h, "morvale", 19), 0);
        EXPECT_EQ(Declare(h), 0);
        EXPECT_EQ(RecAllocFrames(h, storeSize, 0), 0);
        return h;
    }
};

// What playback must read at a frame clock: the arrays of arrayClock's
// frame, sparse slots and grid cells of the frame before clock, the states
// of stateClock's frame.
void ExpectPlayback(int h, const Recorder& rec, int clock, int arrayClock, int stateClock, int oldest)
{
    SCOPED_TRACE(::testing::Message() << "clock " << clock);
    const Frame none;
    auto at = [&](int c) -> const Frame& {
        auto it = rec.frames.find(c);
        return it == rec.frames.end() ? none : it->second;
    };
    // Before the oldest frame the image is the key image: the last dropped frame.
    const Frame& before = at(clock - REC_FRAME_CLOCK);
    if (arrayClock != INT32_MIN) {
        const Frame& a = at(arrayClock);
        int count = -1;
        int32_t items[ARRAY_COUNT] = {};
        ASSERT_EQ(RecGetArray(h, ARRAY_KEY, &count, items), 0);
        ASSERT_EQ(count, a.arrayCount);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(items[i], a.array[i]);
    }
    for (int s = 0; s < SPARSE_COUNT; ++s) {
        std::array<uint8_t, SPARSE_SIZE> item{};
        ASSERT_EQ(RecGetSparse(h, SPARSE_KEY, s, item.data()), 0);
        EXPECT_EQ(item, before.sparse[s]) << "slot " << s;
    }
    for (int layer = 0; layer < LAYERS; ++layer) {
        uint8_t* cells = nullptr;
        ASSERT_EQ(RecGetGrid(h, GRID_KEY, layer, &cells, nullptr), 0);
        EXPECT_EQ(std::memcmp(cells, before.grid.data() + layer * GRID_BYTES, GRID_BYTES), 0) << "layer " << layer;
    }
    const Frame& st = at(stateClock);
    for (int s = 0; s < STATE_SLOTS; ++s) {
        int present = -1;
        State got{};
        ASSERT_EQ(RecGetState(h, STATE_KEY, s, &present, &got), 0);
        auto it = st.states.find(s);
        ASSERT_EQ(present, it != st.states.end()) << "state slot " << s;
        if (present) {
            EXPECT_EQ(got.x, it->second.second.x);
            EXPECT_EQ(got.y, it->second.second.y);
            EXPECT_EQ(got.n, it->second.second.n);
        }
    }
    (void)oldest;
}

// Records with drops and wraps of varying frame sizes, seeking in random
// order between recordings, and reads what the shadow kept.
TEST_F(RecStreamTest, SeeksMatchShadowAcrossWrapsAndDrops)
{
    for (int storeSize : {1500, 2600, 100000}) {
        SCOPED_TRACE(::testing::Message() << "store " << storeSize);
        const int h = NewStream(storeSize);
        Recorder rec(h, static_cast<unsigned>(storeSize));
        int k = 0;                  // the playback clock as the seek leaves it
        int arrayClock = INT32_MIN; // the frame whose array playback holds
        int oldest = 0;
        for (int round = 0; round < 40; ++round) {
            const int frames = 1 + rec.Pick(12);
            for (int i = 0; i < frames; ++i) {
                ASSERT_EQ(rec.Step(), 0);
                int newest = 0;
                RecGetClock(h, &oldest, &newest);
                // Dropping moves playback forward off the dropped frames.
                if (k < oldest + REC_FRAME_CLOCK && oldest > 0) {
                    k = oldest + REC_FRAME_CLOCK;
                    arrayClock = oldest;
                }
            }
            int newest = 0;
            ASSERT_EQ(RecGetClock(h, &oldest, &newest), 0);
            EXPECT_EQ(newest, rec.clock - REC_FRAME_CLOCK);
            for (int s = 0; s < 4; ++s) {
                const int target = oldest + REC_FRAME_CLOCK * rec.Pick((newest - oldest) / REC_FRAME_CLOCK + 2);
                ASSERT_EQ(RecSeek(h, target), 0);
                if (target < k)
                    arrayClock = target;
                else if (target > k)
                    arrayClock = target - REC_FRAME_CLOCK;
                k = target;
                const int stateClock = target == oldest ? oldest : target - REC_FRAME_CLOCK;
                ExpectPlayback(h, rec, target, arrayClock == oldest - REC_FRAME_CLOCK ? INT32_MIN : arrayClock,
                               stateClock, oldest);
            }
            EXPECT_EQ(RecSeek(h, oldest - 1), 1);
        }
        if (storeSize < 100000) {
            EXPECT_GT(oldest, 0) << "the ring never dropped";
        }
        RecDestroy(h);
    }
}

// Right after a drop, with no seek between, playback reads the frame it was
// moved to and a save of the key image alone (empty range at the oldest
// clock) loads as the last dropped frame: states included.
TEST_F(RecStreamTest, ReadsAndSavesRightAfterDropsSeeTheDroppedFrames)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("morvale_drop_" + std::to_string(getpid()) + ".rpy")).string();
    const int h = NewStream(1500);
    Recorder rec(h, 5);
    int k = 0, arrayClock = INT32_MIN, lastOldest = 0, checked = 0;
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(rec.Step(), 0);
        int oldest = 0, newest = 0;
        RecGetClock(h, &oldest, &newest);
        if (k < oldest + REC_FRAME_CLOCK && oldest > 0) {
            k = oldest + REC_FRAME_CLOCK;
            arrayClock = oldest;
        }
        if (k > 0)
            ExpectPlayback(h, rec, k, arrayClock, k - REC_FRAME_CLOCK, oldest);
        if (oldest != lastOldest && i % 2 == 0) {
            ASSERT_EQ(RecSave(h, path.c_str(), -1, oldest, nullptr, 0), 0);
            int loaded = 0;
            ASSERT_EQ(RecLoad(&loaded, path.c_str(), "morvale", 19, nullptr, 0), 0);
            const int last = oldest - REC_FRAME_CLOCK;
            ExpectPlayback(loaded, rec, oldest, last, last, oldest);
            // The key image flags the slots of the frames this drop applied.
            std::set<int> dropped;
            for (int c = lastOldest; c < oldest; c += REC_FRAME_CLOCK)
                dropped.insert(rec.frames[c].sparseChanged.begin(), rec.frames[c].sparseChanged.end());
            int flagged = -1;
            ASSERT_EQ(RecCountSparse(loaded, SPARSE_KEY, &flagged), 0);
            EXPECT_EQ(flagged, static_cast<int>(dropped.size()));
            // A seek on the loaded stream clears what the file's image flagged.
            ASSERT_EQ(RecSeek(loaded, oldest), 0);
            ASSERT_EQ(RecCountSparse(loaded, SPARSE_KEY, &flagged), 0);
            EXPECT_EQ(flagged, 0);
            RecDestroy(loaded);
            ++checked;
        }
        lastOldest = oldest;
        // Now and then playback moves ahead, so later drops pass it by.
        if (i % 17 == 0) {
            ASSERT_EQ(RecSeek(h, newest), 0);
            k = newest;
            arrayClock = newest - REC_FRAME_CLOCK;
        }
    }
    EXPECT_GT(checked, 10);
    std::remove(path.c_str());
}

// Frames carry old and new: over the same frames back and forth every slot
// and cell comes back exactly, and the seek flags the slots it changed.
TEST_F(RecStreamTest, BackAndForthRestoresAndFlagsChangedSlots)
{
    const int h = NewStream(100000);
    Recorder rec(h);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(rec.Step(), 0);
    ASSERT_EQ(RecSeek(h, 600), 0);
    ASSERT_EQ(RecSeek(h, 300), 0);
    std::set<int> changed;
    for (int c = 300; c < 600; c += 30) {
        changed.insert(rec.frames[c].sparseChanged.begin(), rec.frames[c].sparseChanged.end());
    }
    int flagged = 0;
    ASSERT_EQ(RecCountSparse(h, SPARSE_KEY, &flagged), 0);
    EXPECT_EQ(flagged, static_cast<int>(changed.size()));
    int slot = -1;
    std::array<uint8_t, SPARSE_SIZE> item{};
    if (!changed.empty()) {
        ASSERT_EQ(RecGetNthSparse(h, SPARSE_KEY, 0, &slot, item.data()), 0);
        EXPECT_EQ(slot, *changed.begin());
    }
    EXPECT_EQ(RecGetNthSparse(h, SPARSE_KEY, flagged, &slot, item.data()), 1);
    ExpectPlayback(h, rec, 300, 300, 270, 0);
    ASSERT_EQ(RecSeek(h, 600), 0);
    ExpectPlayback(h, rec, 600, 570, 570, 0);
}

// Between two frames, states with equal ids blend; differing ids snap at 0.5.
TEST_F(RecStreamTest, StatesBlendBetweenFramesAndSnapOnNewId)
{
    int h = 0;
    ASSERT_EQ(RecCreate(&h, "morvale", 19), 0);
    ASSERT_EQ(RecAddStateChannel(h, STATE_KEY, kWords, kParams, 3, 3), 0);
    ASSERT_EQ(RecAllocFrames(h, 10000, 0), 0);
    const State a0{0, 10, 5}, a1{30, 40, 9};
    // Frame 0: slots 0 and 1; frame 30: slot 0 same id, slot 1 new id, slot 2 only here.
    RecPutState(h, STATE_KEY, 0, 1, &a0);
    RecPutState(h, STATE_KEY, 1, 1, &a0);
    ASSERT_EQ(RecEndFrame(h), 0);
    RecPutState(h, STATE_KEY, 0, 1, &a1);
    RecPutState(h, STATE_KEY, 1, 2, &a1);
    RecPutState(h, STATE_KEY, 2, 1, &a1);
    ASSERT_EQ(RecEndFrame(h), 0);
    ASSERT_EQ(RecEndFrame(h), 0); // frame 60 puts nothing
    ASSERT_EQ(RecEndFrame(h), 0);
    struct Case {
        int clock;
        int present[3];
        float x0; // slot 0's x
        float x1; // slot 1's x
    };
    const Case cases[] = {
        {30, {1, 1, 0}, 0, 0},                            // the states of frame 0
        {40, {1, 1, 0}, 10, 0},                           // a third of the way: blended, slot 1 keeps frame 0's
        {45, {1, 1, 0}, 15, 30},                          // halfway: slot 1 snaps to the new id
        {59, {1, 1, 0}, 29, 30}, {60, {1, 1, 1}, 30, 30}, // slot 2 appears once its frame is behind the clock
        {90, {0, 0, 0}, 0, 0},                            // frame 60 put nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        ASSERT_EQ(RecSeek(h, c.clock), 0);
        for (int s = 0; s < 3; ++s) {
            int present = -1;
            State got{};
            ASSERT_EQ(RecGetState(h, STATE_KEY, s, &present, &got), 0);
            EXPECT_EQ(present, c.present[s]) << "slot " << s;
            if (present && s < 2) {
                EXPECT_NEAR(got.x, s == 0 ? c.x0 : c.x1, 0.02);
            }
        }
    }
    int seen = 0, clocks[2] = {};
    ASSERT_EQ(RecGetStateInfo(h, STATE_KEY, 2, &seen, clocks), 0);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(clocks[0], 30);
    EXPECT_EQ(clocks[1], 30);
    ASSERT_EQ(RecGetStateInfo(h, STATE_KEY, 0, &seen, clocks), 0);
    EXPECT_EQ(clocks[0], 0);
    EXPECT_EQ(clocks[1], 30);
    EXPECT_EQ(RecGetStateInfo(h, 77, 0, &seen, clocks), 0); // no such key
}

// An empty frame takes 2 bytes per channel plus the arrays; frames that do
// not fit before the end of the store go to offset 0.
TEST_F(RecStreamTest, EmptyFramesFillTheRingExactly)
{
    int h = 0;
    ASSERT_EQ(RecCreate(&h, "morvale", 19), 0);
    ASSERT_EQ(RecAddChannel(h, 1, REC_CHANNEL_ARRAY, 4, 4), 0);
    ASSERT_EQ(RecAddChannel(h, 2, REC_CHANNEL_SPARSE, 4, 4), 0);
    // Each frame: 8 + 2 + 8 + 2 = 20 bytes; a 70-byte store keeps 3 and wraps.
    ASSERT_EQ(RecAllocFrames(h, 70, 0), 0);
    const int32_t items[2] = {7, 8};
    ASSERT_EQ(RecPutArray(h, 1, 2, items), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(RecEndFrame(h), 0);
    int oldest = -1, newest = -1;
    RecGetClock(h, &oldest, &newest);
    EXPECT_EQ(oldest, 0);
    EXPECT_EQ(newest, 60);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(RecEndFrame(h), 0);
    RecGetClock(h, &oldest, &newest);
    EXPECT_EQ(newest, 270);
    EXPECT_EQ(oldest, 210); // three frames fit, one frame's room is left over
    for (int c : {270, 210, 240, 300}) {
        ASSERT_EQ(RecSeek(h, c), 0);
        int count = 0;
        int32_t got[4] = {};
        ASSERT_EQ(RecGetArray(h, 1, &count, got), 0);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(got[1], 8);
    }
}

// Dropping frames under the playback position moves it to the new oldest
// clock + 30, and marks older than the oldest frame go.
TEST_F(RecStreamTest, DropsMovePlaybackAndRemoveOldMarks)
{
    int h = 0;
    ASSERT_EQ(RecCreate(&h, "morvale", 19), 0);
    ASSERT_EQ(RecAddChannel(h, 1, REC_CHANNEL_ARRAY, 4, 1), 0);
    ASSERT_EQ(RecAllocFrames(h, 60, 0), 0); // 14-byte frames: four fit
    int id = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(RecAddMark(h, &id, 5, i, 0, 0), 0);
        ASSERT_EQ(RecCloseMark(h, id, i, 0, 0, 0), 0);
        const int32_t v = 100 + i;
        RecPutArray(h, 1, 1, &v);
        ASSERT_EQ(RecEndFrame(h), 0);
    }
    ASSERT_EQ(RecSeek(h, 30), 0);
    for (int i = 4; i < 6; ++i) {
        const int32_t v = 100 + i;
        RecPutArray(h, 1, 1, &v);
        ASSERT_EQ(RecEndFrame(h), 0);
    }
    int oldest = 0, newest = 0;
    RecGetClock(h, &oldest, &newest);
    EXPECT_EQ(oldest, 60);
    int count = 0;
    int32_t v = 0;
    // Playback now stands at 90: the array of the frame of 60.
    ASSERT_EQ(RecGetArray(h, 1, &count, &v), 0);
    EXPECT_EQ(v, 102);
    ASSERT_EQ(RecCountMarks(h, &count, 5, 2, 0, 0), 0);
    EXPECT_EQ(count, 1);
    ASSERT_EQ(RecCountMarks(h, &count, 5, 1, 0, 0), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(RecFindMark(h, &id, 0, 5, 3, 0, 0), 0);
    EXPECT_EQ(id, 4);
}

// Frames that cannot fit are refused whole: the first one too, and a frame
// when the only other frame cannot be dropped. Nothing pending is lost.
TEST_F(RecStreamTest, FrameThatCannotFitKeepsPendingValues)
{
    int h = 0;
    ASSERT_EQ(RecCreate(&h, "morvale", 19), 0);
    ASSERT_EQ(RecAddChannel(h, 1, REC_CHANNEL_ARRAY, 8, 4), 0);
    ASSERT_EQ(RecAddChannel(h, 2, REC_CHANNEL_SPARSE, 4, 2), 0);
    ASSERT_EQ(RecAllocFrames(h, 60, 0), 0);
    const uint8_t items[32] = {1};
    const uint8_t a[4] = {1, 2, 3, 4};
    const uint8_t b[4] = {5, 6, 7, 8};
    RecPutArray(h, 1, 4, items);
    RecPutSparse(h, 2, 0, a);
    RecPutSparse(h, 2, 1, b);
    EXPECT_EQ(RecEndFrame(h), 1); // 34 + 22 + 8 bytes: over the whole store
    int oldest = -1, newest = -1;
    RecGetClock(h, &oldest, &newest);
    EXPECT_EQ(newest, -30);
    RecPutArray(h, 1, 0, items);
    ASSERT_EQ(RecEndFrame(h), 0); // 2 + 22 + 8: the pending slots go in
    RecPutArray(h, 1, 3, items);
    EXPECT_EQ(RecEndFrame(h), 1); // the one frame cannot be dropped for another
    RecGetClock(h, &oldest, &newest);
    EXPECT_EQ(newest, 0);
    ASSERT_EQ(RecSeek(h, 30), 0);
    uint8_t got[4] = {};
    ASSERT_EQ(RecGetSparse(h, 2, 1, got), 0);
    EXPECT_EQ(std::memcmp(got, b, 4), 0);
    int count = 0;
    ASSERT_EQ(RecCountSparse(h, 2, &count), 0);
    EXPECT_EQ(count, 2);
}

// Putting equal sparse bytes marks nothing; a tile not marked is never
// stored; reading grid flags clears them, with or without the flags out.
TEST_F(RecStreamTest, PutsStoreOnlyWhatChanged)
{
    int h = 0;
    ASSERT_EQ(RecCreate(&h, "morvale", 19), 0);
    ASSERT_EQ(RecAddChannel(h, 1, REC_CHANNEL_SPARSE, 4, 2), 0);
    ASSERT_EQ(RecAddGridChannel(h, 2, 4, 4, 1, 2, 2, 1), 0);
    ASSERT_EQ(RecAllocFrames(h, 1000, 0), 0);
    const uint8_t zero[4] = {};
    RecPutSparse(h, 1, 0, zero);
    uint8_t cells[16];
    for (int i = 0; i < 16; ++i)
        cells[i] = static_cast<uint8_t>(i + 1);
    const uint8_t marks[4] = {1, 0, 0, 1};
    ASSERT_EQ(RecPutGrid(h, 2, 0, cells, marks), 0);
    ASSERT_EQ(RecEndFrame(h), 0);
    ASSERT_EQ(RecSeek(h, 30), 0);
    int count = -1;
    RecCountSparse(h, 1, &count);
    EXPECT_EQ(count, 0);
    uint8_t* got = nullptr;
    uint8_t* flags = nullptr;
    ASSERT_EQ(RecGetGrid(h, 2, 0, &got, &flags), 0);
    const uint8_t want[16] = {1, 2, 0, 0, 5, 6, 0, 0, 0, 0, 11, 12, 0, 0, 15, 16};
    EXPECT_EQ(std::memcmp(got, want, 16), 0);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 4), std::vector<uint8_t>({1, 0, 0, 1}));
    ASSERT_EQ(RecGetGrid(h, 2, 0, &got, &flags), 0);
    EXPECT_EQ(std::vector<uint8_t>(flags, flags + 4), std::vector<uint8_t>({0, 0, 0, 0}));
    ASSERT_EQ(RecSeek(h, 0), 0);
    ASSERT_EQ(RecGetGrid(h, 2, 0, &got, nullptr), 0);
    ASSERT_EQ(RecGetGrid(h, 2, 0, &got, &flags), 0);
    EXPECT_EQ(flags[0], 0);
    EXPECT_EQ(got[0], 0);
    EXPECT_EQ(RecGetGrid(h, 9, 0, &got, &flags), 1);
    EXPECT_EQ(got, nullptr);
}

// Declarations and accesses that a frame or the buffers cannot carry are
// refused with nothing written.
TEST_F(RecStreamTest, RefusesWhatFramesCannotCarry)
{
    int h = 0;
    EXPECT_EQ(RecCreate(&h, "toolongname", 1), 1);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(RecCreate(&h, "morvale", 19), 0);
    EXPECT_EQ(RecAddChannel(h, 0, REC_CHANNEL_ARRAY, 4, 1), 1);
    EXPECT_EQ(RecAddChannel(h, 1, REC_CHANNEL_GRID, 4, 1), 1);
    EXPECT_EQ(RecAddChannel(h, 1, REC_CHANNEL_ARRAY, 0, 1), 1);
    EXPECT_EQ(RecAddChannel(h, 1, REC_CHANNEL_ARRAY, 4, 65536), 1);
    EXPECT_EQ(RecAddChannel(h, 1, REC_CHANNEL_SPARSE, 1 << 30, 4), 1);
    EXPECT_EQ(RecAddGridChannel(h, 2, 10, 10, 1, 0, 2, 1), 1);
    EXPECT_EQ(RecAddGridChannel(h, 2, 1000, 1000, 1, 300, 300, 1), 1);         // a tile over 65535 bytes
    EXPECT_EQ(RecAddGridChannel(h, 2, 1000, 1000, 1, 2, 2, 1), 1);             // 250000 tiles
    EXPECT_EQ(RecAddGridChannel(h, 2, 1 << 30, 1 << 30, 1 << 30, 1, 1, 1), 1); // cells overflow 64 bits
    EXPECT_EQ(RecAddStateChannel(h, 3, kWords, kParams, 0, 1), 1);
    const std::vector<int> many(600, SCH_POS_VEL);
    const std::vector<float> params(600 * 12, 1.0f);
    EXPECT_EQ(RecAddStateChannel(h, 3, many.data(), params.data(), 256, 1), 1); // unpacked over 2016
    EXPECT_EQ(RecAllocFrames(h, 100, 0), 1);                                    // no channel
    ASSERT_EQ(Declare(h), 0);
    ASSERT_EQ(RecAllocFrames(h, 0, 0), 1);
    ASSERT_EQ(RecAllocFrames(h, 100000, 0), 0);
    EXPECT_EQ(RecAllocFrames(h, 100000, 0), 1);
    EXPECT_EQ(RecAddChannel(h, 9, REC_CHANNEL_ARRAY, 4, 1), 1);
    const int32_t items[ARRAY_COUNT + 1] = {};
    uint8_t item[SPARSE_SIZE] = {};
    uint8_t cells[GRID_BYTES] = {};
    uint8_t marks[TILES] = {};
    State st{};
    EXPECT_EQ(RecPutArray(h, ARRAY_KEY, ARRAY_COUNT + 1, items), 1);
    EXPECT_EQ(RecPutArray(h, SPARSE_KEY, 1, items), 1); // another kind
    EXPECT_EQ(RecPutSparse(h, SPARSE_KEY, SPARSE_COUNT, item), 1);
    EXPECT_EQ(RecPutSparse(h, SPARSE_KEY, -1, item), 1);
    EXPECT_EQ(RecPutGrid(h, GRID_KEY, LAYERS, cells, marks), 1);
    EXPECT_EQ(RecPutState(h, STATE_KEY, STATE_SLOTS, 1, &st), 1);
    EXPECT_EQ(RecGetSparse(h, SPARSE_KEY, SPARSE_COUNT, item), 1);
    int present = 0;
    EXPECT_EQ(RecGetState(h, STATE_KEY, -1, &present, &st), 1);
    EXPECT_EQ(RecCloseMark(h, 42, 0, 0, 0, 0), 1);
    int id = 9;
    EXPECT_EQ(RecFindMark(h, &id, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(id, 0);
    int clock = 77;
    EXPECT_EQ(RecGetMark(h, 42, &clock, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(clock, 77);
    for (int i = 2; i <= REC_MAX_STREAMS; ++i)
        ASSERT_EQ(RecCreate(&h, "x", 1), 0);
    EXPECT_EQ(RecCreate(&h, "x", 1), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(RecEndFrame(REC_MAX_STREAMS + 1), 1);
    EXPECT_EQ(RecSeek(0, 0), 1);
}

} // namespace
