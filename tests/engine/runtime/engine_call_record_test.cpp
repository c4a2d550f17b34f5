// The recording streams and trainer recordings as the game module reaches
// them: through its stubs and EngineCall.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/core/state_codec.h"
#include "engine/runtime/engine_dispatch.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

namespace {

// Drives the recorder and trainer services with real files in a temporary folder. Setup installs
// EngineCall behind the stubs; a test then creates a handle, feeds it frames or samples, reads
// them back, saves, and loads the file again. The channel ids and word layouts given at creation
// must be the ones used by the later puts and gets. Both tests share kWords and kParams as the
// layout of a two-word state.
class EngineCallRecord : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ModStoreEngineCall(EngineCall);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves its handle open, and the streams test expects its first handle to
        // be 1, so leftovers are destroyed here. A handle already destroyed just returns 1. This
        // has to come before the engine pointer is cleared, because the stubs go through it.
        for (int h = 1; h <= 10; ++h) {
            EngRecDestroy(h);
            EngTrnFree(h);
        }
        ModStoreEngineCall(nullptr);
        TempFolderTest::TearDown();
    }
};

// The float comes first and the int second, so the unnamed structs passed as states and samples
// must keep that member order.
const int kWords[] = {SCH_FLOAT, SCH_INT};
const float kParams[] = {-100, 100, 0.01f, 0, 255};

TEST_F(EngineCallRecord, StreamsRecordSeekAndSave)
{
    int h = 0;
    ASSERT_EQ(EngRecCreate(&h, "morvale", 19), 0);
    ASSERT_EQ(h, 1);
    ASSERT_EQ(EngRecAddChannel(h, 1, 0, 4, 2), 0);
    ASSERT_EQ(EngRecAddChannel(h, 2, 1, 4, 3), 0);
    ASSERT_EQ(EngRecAddGridChannel(h, 3, 4, 4, 1, 2, 2, 1), 0);
    ASSERT_EQ(EngRecAddStateChannel(h, 4, kWords, kParams, 2, 2), 0);
    ASSERT_EQ(EngRecAllocFrames(h, 10000), 0);
    int mark = 0;
    ASSERT_EQ(EngRecAddMark(h, &mark, 3, 1, 2, 3), 0);
    for (int i = 0; i < 4; ++i) {
        const int32_t items[2] = {i, -i};
        const int32_t slot = 100 + i;
        uint8_t cells[16] = {};
        cells[5] = static_cast<uint8_t>(i);
        const uint8_t tiles[4] = {1, 0, 0, 0};
        const struct {
            float x;
            int32_t n;
        } state = {static_cast<float>(i), 200 + i};
        ASSERT_EQ(EngRecPutArray(h, 1, 2, items), 0);
        ASSERT_EQ(EngRecPutSparse(h, 2, 2, &slot), 0);
        ASSERT_EQ(EngRecPutGrid(h, 3, 0, cells, tiles), 0);
        ASSERT_EQ(EngRecPutState(h, 4, 1, static_cast<char>(0xfe), &state), 0);
        ASSERT_EQ(EngRecEndFrame(h), 0);
    }
    ASSERT_EQ(EngRecCloseMark(h, mark, 4, 5, 6, 7), 0);
    int oldest = -1, newest = -1;
    ASSERT_EQ(EngRecGetClock(h, &oldest, &newest), 0);
    EXPECT_EQ(newest, 90);
    // Seeking to 60 lands on the values put with i = 1: item -1, slot value 101, cell 1 and state
    // word 201.
    ASSERT_EQ(EngRecSeek(h, 60), 0);
    int count = 0;
    int32_t items[2] = {};
    ASSERT_EQ(EngRecGetArray(h, 1, &count, items), 0);
    EXPECT_EQ(items[1], -1);
    int32_t slotValue = 0;
    ASSERT_EQ(EngRecGetSparse(h, 2, 2, &slotValue), 0);
    EXPECT_EQ(slotValue, 101);
    ASSERT_EQ(EngRecCountSparse(h, 2, &count), 0);
    int slot = -1;
    ASSERT_EQ(EngRecGetNthSparse(h, 2, 0, &slot, &slotValue), 0);
    EXPECT_EQ(slot, 2);
    uint8_t* cells = nullptr;
    uint8_t* flags = nullptr;
    ASSERT_EQ(EngRecGetGrid(h, 3, 0, &cells, &flags), 0);
    EXPECT_EQ(cells[5], 1);
    int present = 0;
    struct {
        float x;
        int32_t n;
    } state{};
    ASSERT_EQ(EngRecGetState(h, 4, 1, &present, &state), 0);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(state.n, 201);
    int seen = 0, clocks[2] = {};
    ASSERT_EQ(EngRecGetStateInfo(h, 4, 1, &seen, clocks), 0);
    // Still 90 after the seek to 60: the info covers the recording, not just the current position.
    EXPECT_EQ(clocks[1], 90);
    int clock = -1, v[4] = {};
    // v[3] is 7, the last of the closing numbers 4, 5, 6, 7; counting and finding below use the
    // opening numbers 3, 1, 2, 3.
    ASSERT_EQ(EngRecGetMark(h, mark, &clock, &v[0], &v[1], &v[2], &v[3]), 0);
    EXPECT_EQ(v[3], 7);
    ASSERT_EQ(EngRecCountMarks(h, &count, 3, 1, 2, 3), 0);
    EXPECT_EQ(count, 1);
    int id = 0;
    ASSERT_EQ(EngRecFindMark(h, &id, 0, 3, 1, 2, 3), 0);
    EXPECT_EQ(id, mark);
    ASSERT_EQ(EngRecSave(h, "a.rpy", -1, -1, "hdr", 4), 0);
    char blob[4] = {};
    int length = 0, created = 0;
    ASSERT_EQ(EngRecReadHeader("a.rpy", "morvale", 19, blob, 4, &length, &created), 0);
    EXPECT_EQ(length, 120) << "all four frames, the newest too";
    int loaded = 0;
    ASSERT_EQ(EngRecLoad(&loaded, "a.rpy", "morvale", 19, blob, 4), 0);
    // Handle 1 is still open, so the loaded stream gets 2.
    EXPECT_EQ(loaded, 2);
    ASSERT_EQ(EngRecDestroy(loaded), 0);
    ASSERT_EQ(EngRecDestroy(h), 0);
    EXPECT_EQ(EngRecDestroy(h), 1);
}

TEST_F(EngineCallRecord, TrainersRecordAndSave)
{
    int h = 0;
    ASSERT_EQ(EngTrnCreate(&h, 1000, kWords, kParams, 2), 0);
    const struct {
        float x;
        int32_t n;
    } a = {0, 1}, b = {10, 2};
    ASSERT_EQ(EngTrnAddSample(h, &a, 1.0f), 0);
    ASSERT_EQ(EngTrnAddSample(h, &b, 2.0f), 0);
    struct {
        float x;
        int32_t n;
    } out{};
    ASSERT_EQ(EngTrnGetSample(h, &out, 1.5f), 0);
    // 1.5 is halfway between the samples at 1.0 and 2.0, so x is halfway from 0 to 10.
    EXPECT_NEAR(out.x, 5, 0.011);
    // Size 3 counts the terminator, which lets the bytes read back compare as a string.
    const char header[3] = "hd";
    ASSERT_EQ(EngTrnSave(h, "lap.trn", "morvale", 4, header, 3), 0);
    char back[3] = {};
    ASSERT_EQ(EngTrnReadHeader("lap.trn", "morvale", 4, back, 3), 0);
    EXPECT_NE(EngTrnReadHeader("lap.trn", "morvale", 3, back, 3), 0);
    ASSERT_EQ(EngTrnReset(h), 0);
    ASSERT_EQ(EngTrnLoad(h, "lap.trn", "morvale", 4, back, 3), 0);
    EXPECT_STREQ(back, "hd");
    ASSERT_EQ(EngTrnFree(h), 0);
    EXPECT_EQ(EngTrnFree(h), 1);
}

} // namespace
