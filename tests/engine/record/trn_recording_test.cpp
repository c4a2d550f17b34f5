/*
 * Exercises timed recordings of a small state: appending samples, reading them at chosen times,
 * saving and loading them, and the limits on capacity and slots. Recordings are reached through
 * integer handles, which the fixture's Create makes with one shared two-word schema. Files live in
 * a folder of the test process, and TearDown frees the slots and deletes that folder, so a test
 * starts with nothing left over. In the calls checked here 0 means success and 1 refusal.
 */
#include "engine/record/trn_recording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/state_codec.h"
#include "engine/platform/plat_file.h"

namespace fs = std::filesystem;

namespace {

// A float in 0.01 steps and an int.
const int kWords[] = {SCH_FLOAT, SCH_INT};
// Parameters follow the order of kWords: the first three belong to the float, the last two to the
// int.
const float kParams[] = {-1000, 1000, 0.01f, 0, 100};

// The fields must keep the order and sizes of kWords, because recordings read and write this
// structure through the schema.
struct State {
    float x;
    int32_t n;
};

// Fail hook that picks out write operations only, so the other file operations of a save go ahead.
int FailWrites(int op, const char*)
{
    return op == PLAT_FILE_WRITE;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class TrnTest : public ::testing::Test {
protected:
    std::string dir;
    std::string path;
    void SetUp() override
    {
        // The process id keeps test programs running at the same time out of each other's files.
        dir = (fs::temp_directory_path() / ("morvale_trn_" + std::to_string(getpid()))).string();
        fs::create_directories(dir);
        path = dir + "/lap.trn";
    }
    void TearDown() override
    {
        // TearDown also runs after an ASSERT has left a test early, so a hook still installed is
        // removed here. Handles start at 1, and freeing an unused one merely returns 1.
        PlatFileSetFailHook(nullptr);
        for (int h = 1; h <= TRN_MAX_RECORDINGS; ++h)
            TrnFree(h);
        fs::remove_all(dir);
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. On failure the
    // caller gets whatever TrnCreate stored, starting from 0.
    int Create(int capacity)
    {
        int h = 0;
        EXPECT_EQ(TrnCreate(&h, capacity, kWords, kParams, 2), 0);
        return h;
    }
};

// Held at both ends, blended between samples with x = (t - a) / (b - a).
TEST_F(TrnTest, ReadsBlendBetweenSamplesAndHoldAtEnds)
{
    const int h = Create(1000);
    State out{};
    EXPECT_EQ(TrnGetSample(h, &out, 0), 1);
    const State a{10, 3}, b{20, 7}, c{-4, 9};
    ASSERT_EQ(TrnAddSample(h, &a, 1.0f), 0);
    ASSERT_EQ(TrnGetSample(h, &out, 99), 0);
    EXPECT_FLOAT_EQ(out.x, 10);
    ASSERT_EQ(TrnAddSample(h, &b, 2.0f), 0);
    ASSERT_EQ(TrnAddSample(h, &c, 4.0f), 0);
    struct Case {
        float t, x;
        int n;
    };
    // The float is blended, the int comes from the nearer sample. At 1.25, x = 0.25 gives 10 +
    // 0.25 * 10 = 12.5 and n = 3; at 1.75 n is already 7. At 2.5, between times 2 and 4, x is
    // again 0.25 and gives 20 - 0.25 * 24 = 14.
    for (const Case& k : {Case{0, 10, 3}, Case{1, 10, 3}, Case{1.25f, 12.5f, 3}, Case{1.75f, 17.5f, 7}, Case{2, 20, 7},
                          Case{2.5f, 14, 7}, Case{4, -4, 9}, Case{50, -4, 9}}) {
        SCOPED_TRACE(k.t);
        ASSERT_EQ(TrnGetSample(h, &out, k.t), 0);
        // Packing rounds the float to 0.01 steps, so an exact comparison would fail.
        EXPECT_NEAR(out.x, k.x, 0.011);
        EXPECT_EQ(out.n, k.n);
    }
    // Times must rise: an equal or earlier one is refused, nothing appended.
    EXPECT_EQ(TrnAddSample(h, &a, 4.0f), 1);
    EXPECT_EQ(TrnAddSample(h, &a, 3.0f), 1);
    // NaN compares false with everything, so a plain "not later than the last" test would let it
    // in.
    EXPECT_EQ(TrnAddSample(h, &a, NAN), 1);
    ASSERT_EQ(TrnGetSample(h, &out, 50), 0);
    EXPECT_EQ(out.n, 9);
    ASSERT_EQ(TrnReset(h), 0);
    EXPECT_EQ(TrnGetSample(h, &out, 0), 1);
    // Time 0.5 is earlier than the old last time of 4, so this passes only if the reset forgot
    // that time too.
    ASSERT_EQ(TrnAddSample(h, &a, 0.5f), 0);
}

// A sample needs p + 8 bytes: exactly that room succeeds, one byte less fails.
TEST_F(TrnTest, AppendFitsCapacityExactly)
{
    const State s{1, 1};
    uint8_t packed[32] = {};
    StateSchema schema;
    int p = 0, size = 0;
    // The packed length p is taken from the codec instead of being written down, so the limits
    // below follow the schema. If p were 4, two samples would need 24 bytes and the tight
    // recording would have 23.
    SchBuild(&schema, &p, &size, kWords, kParams, 2);
    SchEncode(&schema, &p, packed, &s);
    const int h = Create(2 * (p + 8));
    ASSERT_EQ(TrnAddSample(h, &s, 1), 0);
    ASSERT_EQ(TrnAddSample(h, &s, 2), 0);
    EXPECT_EQ(TrnAddSample(h, &s, 3), 1);
    const int tight = Create(2 * (p + 8) - 1);
    ASSERT_EQ(TrnAddSample(tight, &s, 1), 0);
    EXPECT_EQ(TrnAddSample(tight, &s, 2), 1);
    State out{};
    ASSERT_EQ(TrnGetSample(tight, &out, 2), 0);
    EXPECT_EQ(out.n, 1);
}

// Files round-trip; every mismatch, cut or damaged sample gives 1.
TEST_F(TrnTest, FilesRoundTripAndMismatchesAreRefused)
{
    const int h = Create(1000);
    // x is 3 * i at time i, so reading at 2.5 must give 7.5.
    for (int i = 0; i < 5; ++i) {
        const State s{static_cast<float>(i * 3), i};
        ASSERT_EQ(TrnAddSample(h, &s, static_cast<float>(i)), 0);
    }
    const char header[6] = "head";
    ASSERT_EQ(TrnSave(h, path.c_str(), "morvale", 4, header, 6), 0);
    const int back = Create(1000);
    char got[6] = {};
    ASSERT_EQ(TrnLoad(back, path.c_str(), "morvale", 4, got, 6), 0);
    EXPECT_STREQ(got, "head");
    State out{};
    ASSERT_EQ(TrnGetSample(back, &out, 2.5f), 0);
    EXPECT_NEAR(out.x, 7.5f, 0.011);
    char only[6] = {};
    ASSERT_EQ(TrnReadHeader(path.c_str(), "morvale", 4, only, 6), 0);
    EXPECT_STREQ(only, "head");
    struct Case {
        const char* tag;
        int version, length;
    };
    for (const Case& c : {Case{"morvale", 3, 6}, Case{"morval", 4, 6}, Case{"morvalex", 4, 6}, Case{"morvale", 4, 5}}) {
        EXPECT_EQ(TrnReadHeader(path.c_str(), c.tag, c.version, only, c.length), 1);
        EXPECT_EQ(TrnLoad(back, path.c_str(), c.tag, c.version, only, c.length), 1);
    }
    EXPECT_EQ(TrnLoad(back, (dir + "/none.trn").c_str(), "morvale", 4, got, 6), 1);
    const int small = Create(10);
    EXPECT_EQ(TrnLoad(small, path.c_str(), "morvale", 4, got, 6), 1); // more than its capacity
    const std::vector<uint8_t> good = ReadAll(path);
    // The samples start after 34 fixed bytes and the 6-byte header. The last 8 bytes before them
    // hold the counts N and U, and each sample opens with its 4-byte time.
    const size_t samples = 34 + 6;
    // Each entry is an offset and the bytes to put there. 0, 0, 0xc0, 0x7f is the little-endian
    // float 0x7fc00000, a NaN.
    const std::vector<std::pair<size_t, std::vector<uint8_t>>> damage = {
        {samples - 8, {6}},            // N
        {samples - 4, {0xff}},         // U beyond the bytes
        {samples + 4, {0xff}},         // a packed length
        {samples, {0, 0, 0xc0, 0x7f}}, // a time turned NaN
        {good.size() - 2, {1}},        // a trailing copy
    };
    for (const auto& [at, bytes] : damage) {
        std::vector<uint8_t> bad = good;
        std::memcpy(&bad[at], bytes.data(), bytes.size());
        WriteAll(path, bad);
        EXPECT_EQ(TrnLoad(back, path.c_str(), "morvale", 4, got, 6), 1) << "at " << at;
    }
    WriteAll(path, good);
    // Runs from one byte short down to an empty file. Lengths only shrink, so the good file need
    // not be written again between steps.
    for (size_t cut = good.size(); cut-- > 0;) {
        fs::resize_file(path, cut);
        EXPECT_EQ(TrnLoad(back, path.c_str(), "morvale", 4, got, 6), 1) << "cut at " << cut;
    }
    // A failed load after the counts leaves the recording empty.
    EXPECT_EQ(TrnGetSample(back, &out, 1), 1);
    // Times that do not rise.
    std::vector<uint8_t> swapped = good;
    // The first sample's time becomes 10 while the second stays at 1.
    const float late = 10.0f;
    std::memcpy(&swapped[samples], &late, 4);
    WriteAll(path, swapped);
    EXPECT_EQ(TrnLoad(back, path.c_str(), "morvale", 4, got, 6), 1);
}

// A failed write leaves the old file as it was.
TEST_F(TrnTest, FailedSaveKeepsOldFile)
{
    const int h = Create(100);
    const State s{1, 2};
    ASSERT_EQ(TrnAddSample(h, &s, 1), 0);
    ASSERT_EQ(TrnSave(h, path.c_str(), "morvale", 4, nullptr, 0), 0);
    const std::vector<uint8_t> before = ReadAll(path);
    // The recording now differs from the file, so a save that got through would be noticed.
    ASSERT_EQ(TrnAddSample(h, &s, 2), 0);
    PlatFileSetFailHook(FailWrites);
    EXPECT_EQ(TrnSave(h, path.c_str(), "morvale", 4, nullptr, 0), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(TrnTest, SlotsAndDeclarationsAreChecked)
{
    // Starts non-zero to show that a failed create stores 0 in the handle.
    int h = 5;
    EXPECT_EQ(TrnCreate(&h, 0, kWords, kParams, 2), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(TrnCreate(&h, 100, kWords, kParams, 0), 1);
    for (int i = 0; i < TRN_MAX_RECORDINGS; ++i)
        ASSERT_EQ(TrnCreate(&h, 100, kWords, kParams, 2), 0);
    EXPECT_EQ(TrnCreate(&h, 100, kWords, kParams, 2), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(TrnFree(TRN_MAX_RECORDINGS + 1), 1);
    // A freed handle must be refused by a second free and by a reset.
    EXPECT_EQ(TrnFree(3), 0);
    EXPECT_EQ(TrnFree(3), 1);
    EXPECT_EQ(TrnReset(3), 1);
}

} // namespace
