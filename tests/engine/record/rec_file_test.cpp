/*
 * Saves recorded streams to files, loads them back and checks that the copy plays what the source
 * plays. A Recorder fills a source stream, RecSave writes a clock range of it and RecLoad turns
 * the file into a second stream; both are then moved to the same clock and compared through
 * Snapshots. Other tests cut or alter the bytes of a good file, or make writes fail, and expect a
 * refusal that leaves neither a stream nor a changed file. Stream handles and the file fail hook
 * outlast a test body, so the fixture clears both after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/platform/plat_file.h"
#include "engine/record/rec_stream.h"
#include "tests/engine/record/rec_fixture.h"

using namespace rec_test;
namespace fs = std::filesystem;

namespace {

// Binary, so no byte is translated; a file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held, so a shorter content leaves no old tail behind.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes because the offsets need not be aligned: the channels, for one, start at 42.
int32_t I32(const std::vector<uint8_t>& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, &b[at], 4);
    return v;
}

void SetI32(std::vector<uint8_t>& b, size_t at, int32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

// A nonzero return makes the operation fail. Only writes are hit, so a save gets past opening its
// file before it fails.
int FailWrites(int op, const char*)
{
    return op == PLAT_FILE_WRITE;
}

// Everything playback reads, to compare two streams.
struct Snapshot {
    // Stays 0 when Read leaves out the array and states, so two such snapshots still compare.
    int arrayCount = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Snapshot&) const = default;
};

// Gathers the content at the stream's present clock, so seek first. The flag is off where a copy
// stands at the start of its range, on its stored image alone; there only the sparse items and
// grids are compared.
Snapshot Read(int h, bool withArrayAndStates)
{
    Snapshot s;
    auto add = [&](const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        s.bytes.insert(s.bytes.end(), b, b + n);
    };
    if (withArrayAndStates) {
        // Zeroed, as all ARRAY_COUNT items go into the snapshot, also those past the count.
        int32_t items[ARRAY_COUNT] = {};
        EXPECT_EQ(RecGetArray(h, ARRAY_KEY, &s.arrayCount, items), 0);
        add(items, sizeof(items));
        for (int slot = 0; slot < STATE_SLOTS; ++slot) {
            int present = 0;
            // Zeroed so that a slot that is not present still adds defined bytes.
            State st{};
            EXPECT_EQ(RecGetState(h, STATE_KEY, slot, &present, &st), 0);
            add(&present, 4);
            add(&st, sizeof(st));
        }
    }
    for (int slot = 0; slot < SPARSE_COUNT; ++slot) {
        uint8_t item[SPARSE_SIZE];
        EXPECT_EQ(RecGetSparse(h, SPARSE_KEY, slot, item), 0);
        add(item, sizeof(item));
    }
    for (int layer = 0; layer < LAYERS; ++layer) {
        uint8_t* cells = nullptr;
        EXPECT_EQ(RecGetGrid(h, GRID_KEY, layer, &cells, nullptr), 0);
        // A layer without cells adds nothing, so a layer held by only one of two streams makes the
        // snapshots differ in length.
        if (cells)
            add(cells, GRID_BYTES);
    }
    return s;
}

class RecFileTest : public ::testing::Test {
protected:
    std::string dir;
    std::string path;

    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's files.
        dir = (fs::temp_directory_path() / ("morvale_rec_" + std::to_string(getpid()))).string();
        fs::create_directories(dir);
        path = dir + "/a.rpy";
    }
    void TearDown() override
    {
        // Cleared here as well, so that a test stopping halfway cannot make later writes fail.
        PlatFileSetFailHook(nullptr);
        // Goes through every possible handle, so a test stopped by a fatal check leaves no slot
        // taken.
        for (int h = 1; h <= REC_MAX_STREAMS; ++h)
            RecDestroy(h);
        fs::remove_all(dir);
    }

    // A stream of every channel kind, 40 frames in a ring that has dropped
    // some, marks every 90 clock units (each closed).
    int Recorded(Recorder** out, int storeSize = 6000)
    {
        int h = 0;
        EXPECT_EQ(RecCreate(&h, "morvale", 19), 0);
        EXPECT_EQ(Declare(h), 0);
        // The default of 6000 is too small for 40 frames, so the oldest are dropped; a caller that
        // needs them all passes more.
        EXPECT_EQ(RecAllocFrames(h, storeSize, 0), 0);
        // Owned by this function and deleted on its next call: the pointer handed out is valid
        // until then and must not be deleted by the caller.
        static Recorder* rec = nullptr;
        delete rec;
        rec = new Recorder(h, 11);
        for (int i = 0; i < 40; ++i) {
            // The mark is made before its frame is stepped and so gets that frame's clock: key 3
            // lies at 90, key 39 at 1170. The second closing value is twice the key, which the
            // tests check on reading back.
            if (i % 3 == 0) {
                int id = 0;
                RecAddMark(h, &id, 1, i, 0, 0);
                RecCloseMark(h, id, i, i * 2, 0, 0);
            }
            EXPECT_EQ(rec->Step(), 0);
        }
        *out = rec;
        return h;
    }
};

// Ranges saved and loaded play back what the source plays at every frame
// clock; marks come back at their clocks, both ends of the range included.
TEST_F(RecFileTest, SavedRangesPlayBackLikeTheSource)
{
    Recorder* rec = nullptr;
    const int src = Recorded(&rec);
    int oldest = 0, newest = 0;
    RecGetClock(src, &oldest, &newest);
    // Makes sure the ring really dropped frames; otherwise the ranges below would not test a start
    // after 0.
    ASSERT_GT(oldest, 0);
    // The first pair is what RecSave is given, the second what must come out.
    struct Range {
        int from, to, start, end;
    };
    // -1 leaves an end open and clocks outside the recording are drawn in to it. The end is
    // exclusive for frames: oldest + 95 to oldest + 270 becomes 90 to 270, six frames of 30.
    const Range ranges[] = {
        {-1, -1, oldest, newest + REC_FRAME_CLOCK},               // the newest frame too
        {oldest + 95, oldest + 270, oldest + 90, oldest + 270},   // off the frame grid: rounded down
        {oldest + 300, oldest + 300, oldest + 300, oldest + 300}, // no frame
        {oldest - 500, newest + 900, oldest, newest + REC_FRAME_CLOCK},
        {-1, newest, oldest, newest}, // an end given stops below it
    };
    const char blob[5] = {'b', 'l', 'o', 'b', 0};
    for (const Range& r : ranges) {
        SCOPED_TRACE(::testing::Message() << "from " << r.from << " to " << r.to);
        ASSERT_EQ(RecSave(src, path.c_str(), r.from, r.to, blob, 5), 0);
        char back[5] = {};
        // Start at -1, which no successful header read should leave.
        int length = -1, created = -1;
        ASSERT_EQ(RecReadHeader(path.c_str(), "morvale", 19, back, 5, &length, &created), 0);
        EXPECT_EQ(length, r.end - r.start);
        int h = 0;
        ASSERT_EQ(RecLoad(&h, path.c_str(), "morvale", 19, back, 5), 0);
        EXPECT_STREQ(back, "blob");
        int lo = 0, hi = 0;
        RecGetClock(h, &lo, &hi);
        EXPECT_EQ(lo, r.start);
        // The newest frame starts one frame before the end. For the empty range this puts hi one
        // frame below lo.
        EXPECT_EQ(hi, r.end - REC_FRAME_CLOCK);
        ASSERT_EQ(RecSeek(src, r.start), 0);
        ASSERT_EQ(RecSeek(h, r.start), 0);
        EXPECT_TRUE(Read(src, false) == Read(h, false));
        // Array and states are compared from one frame after the start. The loop stops at newest,
        // since the source has no frame at the open range's end, newest + 30.
        for (int c = r.start + REC_FRAME_CLOCK; c <= std::min(r.end, newest); c += REC_FRAME_CLOCK) {
            SCOPED_TRACE(c);
            ASSERT_EQ(RecSeek(src, c), 0);
            ASSERT_EQ(RecSeek(h, c), 0);
            EXPECT_TRUE(Read(src, true) == Read(h, true));
        }
        // Closed marks of [start, end], at their own clocks.
        int expected = 0;
        // Counts the marks the source still holds in the range. The second range is 180 wide with
        // both ends included, so it has three marks if its start falls on a multiple of 90 and two
        // if not.
        for (int c = 0; c <= newest; c += 90)
            expected += c >= r.start && c <= r.end && c >= oldest;
        int count = 0, found = 0;
        for (int key = 0; key < 40; key += 3) {
            RecCountMarks(h, &count, 1, key, 0, 0);
            if (count == 0)
                continue;
            ++found;
            int id = 0, clock = -1, v1 = -1;
            ASSERT_EQ(RecFindMark(h, &id, 0, 1, key, 0, 0), 0);
            ASSERT_EQ(RecGetMark(h, id, &clock, nullptr, &v1, nullptr, nullptr), 0);
            EXPECT_EQ(clock, key * REC_FRAME_CLOCK);
            EXPECT_EQ(v1, key * 2);
        }
        EXPECT_EQ(found, expected);
        // Freed on each pass; the next range loads into a new stream.
        RecDestroy(h);
    }
    // Saving used only a copy: the source's own playback is where it was.
    ASSERT_EQ(RecSeek(src, oldest), 0);
}

// Whatever its length, a recording saved whole and read back keeps every
// frame: the same clocks, and saving the copy again gives the same file.
TEST_F(RecFileTest, WholeSavesKeepEveryFrame)
{
    // 1, 2 and 3 are the lengths where losing a first or last frame would show at once.
    for (int frames : {1, 2, 3, 40}) {
        SCOPED_TRACE(frames);
        int src = 0;
        ASSERT_EQ(RecCreate(&src, "morvale", 19), 0);
        ASSERT_EQ(Declare(src), 0);
        // Large enough that nothing is dropped, which the check for a lowest clock of 0 relies on.
        ASSERT_EQ(RecAllocFrames(src, 100000, 0), 0);
        Recorder rec(src, 5);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(rec.Step(), 0);
        // Added after the last step, so its clock is one frame past the newest, 1200 for 40
        // frames: exactly the end of the range, where a mark still belongs to it.
        int id = 0;
        RecAddMark(src, &id, 1, 0, 0, 0);
        RecCloseMark(src, id, 0, 0, 0, 0);
        ASSERT_EQ(RecSave(src, path.c_str(), -1, -1, nullptr, 0), 0);
        int h = 0;
        ASSERT_EQ(RecLoad(&h, path.c_str(), "morvale", 19, nullptr, 0), 0);
        int lo = -1, hi = -1;
        RecGetClock(h, &lo, &hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, (frames - 1) * REC_FRAME_CLOCK);
        for (int c = 0; c <= hi; c += REC_FRAME_CLOCK) {
            ASSERT_EQ(RecSeek(src, c), 0);
            ASSERT_EQ(RecSeek(h, c), 0);
            EXPECT_TRUE(Read(src, true) == Read(h, true)) << c;
        }
        const std::string again = dir + "/b.rpy";
        ASSERT_EQ(RecSave(h, again.c_str(), -1, -1, nullptr, 0), 0);
        // Compares every byte, the header included, so the copy must also carry over what the
        // first save stored there.
        EXPECT_EQ(ReadAll(again), ReadAll(path));
        RecDestroy(h);
        RecDestroy(src);
    }
}

// A file without frames plays back its image.
TEST_F(RecFileTest, EmptyRangeLoadsAsImageOnly)
{
    Recorder* rec = nullptr;
    // With this much room nothing is dropped, so clock 600 is still in the recording.
    const int src = Recorded(&rec, 100000);
    ASSERT_EQ(RecSave(src, path.c_str(), 600, 600, nullptr, 0), 0);
    int h = 0;
    ASSERT_EQ(RecLoad(&h, path.c_str(), "morvale", 19, nullptr, 0), 0);
    ASSERT_EQ(RecSeek(src, 600), 0);
    // The source stays at 600 while the copy moves on: with no frame to play, later clocks must
    // show the same image.
    for (int c : {600, 630, 900}) {
        ASSERT_EQ(RecSeek(h, c), 0);
        EXPECT_TRUE(Read(src, false) == Read(h, false));
    }
    EXPECT_EQ(RecEndFrame(h), 1); // an empty store takes no frame
}

// Names, versions and blob lengths other than the caller's are refused by
// both readers.
TEST_F(RecFileTest, MismatchesAreRefused)
{
    Recorder* rec = nullptr;
    const int src = Recorded(&rec);
    ASSERT_EQ(RecSave(src, path.c_str(), -1, -1, "ab", 2), 0);
    char blob[4] = {};
    // Nonzero, so the checks below prove that a refused load sets the handle to 0.
    int length = 0, created = 0, h = 7;
    struct Case {
        const char* name;
        int version;
        int blobLength;
        int result;
    };
    // Another stream or version is not the caller's; the caller's own with
    // another blob length than his version writes is damaged.
    for (const Case& c : {Case{"morval", 19, 2, 1}, Case{"morvalex", 19, 2, 1}, Case{"morvale", 18, 2, 1},
                          Case{"morvale", 19, 3, REC_FILE_DAMAGED}, Case{"morvale", 19, 1, REC_FILE_DAMAGED}}) {
        EXPECT_EQ(RecReadHeader(path.c_str(), c.name, c.version, blob, c.blobLength, &length, &created), c.result);
        EXPECT_EQ(RecLoad(&h, path.c_str(), c.name, c.version, blob, c.blobLength), c.result);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(RecLoad(&h, (dir + "/missing.rpy").c_str(), "morvale", 19, blob, 2), 1);
    // Short files: the caller's identity cut is damaged, another's is not his.
    const struct {
        std::vector<uint8_t> bytes;
        int result;
    } shorts[] = {
        {{}, REC_FILE_DAMAGED}, {{'R', 'P'}, REC_FILE_DAMAGED}, {{'R', 'P', 'X'}, 1}, {{'R', 'P', 'Y', 0, 9}, 1}};
    for (const auto& c : shorts) {
        WriteAll(path, c.bytes);
        EXPECT_EQ(RecReadHeader(path.c_str(), "morvale", 19, blob, 2, &length, &created), c.result) << c.bytes.size();
        EXPECT_EQ(RecLoad(&h, path.c_str(), "morvale", 19, blob, 2), c.result) << c.bytes.size();
        EXPECT_EQ(h, 0);
    }
}

// Every cut and every altered count, index or length is damaged and leaves
// no stream behind; the header reader, which reads no frame, finds every cut.
TEST_F(RecFileTest, DamagedFilesAreRefusedWhole)
{
    int src = 0;
    ASSERT_EQ(RecCreate(&src, "morvale", 19), 0);
    ASSERT_EQ(RecAddChannel(src, 1, REC_CHANNEL_ARRAY, 4, 2), 0);
    ASSERT_EQ(RecAddChannel(src, 2, REC_CHANNEL_SPARSE, 4, 2), 0);
    ASSERT_EQ(RecAddGridChannel(src, 3, 4, 4, 1, 2, 2, 1), 0);
    ASSERT_EQ(RecAddStateChannel(src, 4, kWords, kParams, 3, 2), 0);
    ASSERT_EQ(RecAllocFrames(src, 4000, 0), 0);
    const int32_t items[2] = {5, 6};
    const uint8_t item[4] = {1, 2, 3, 4};
    // Noise does not deflate: the tile is stored raw.
    const uint8_t cells[16] = {0x9b, 0x31, 7, 7, 0xe2, 0x5c, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    // One flag for each of the four 2 by 2 tiles: only the first is marked, so a frame stores a
    // single grid tile.
    const uint8_t marks[4] = {1, 0, 0, 0};
    const State st{1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        RecPutArray(src, 1, 2, items);
        // The middle frame puts other bytes, so the slot changes in every frame and each one has a
        // sparse item to store.
        RecPutSparse(src, 2, 1, i == 1 ? static_cast<const void*>(items) : item);
        RecPutGrid(src, 3, 0, cells, marks);
        RecPutState(src, 4, 1, 1, &st);
        int id = 0;
        RecAddMark(src, &id, 1, 0, 0, 0);
        RecCloseMark(src, id, 1, 2, 3, 4);
        ASSERT_EQ(RecEndFrame(src), 0);
    }
    ASSERT_EQ(RecSave(src, path.c_str(), -1, -1, nullptr, 0), 0);
    RecDestroy(src);
    const std::vector<uint8_t> good = ReadAll(path);
    // Offsets: head 30, clocks and N 12, channels 16 + 16 + 36 + 16 + schema + 4 + 24.
    const size_t channels = 42;
    const size_t schemaAt = channels + 16 + 16 + 36 + 16;
    // Where the total of frame bytes stands, after the schema, the packed maximum and the last
    // channel fields. The image follows it, then the first frame's length and its payload.
    const size_t fAt = schemaAt + sizeof(StateSchema) + 4 + 24;
    const size_t image = 10 + 12 + 24 + 2 * (STATE_BYTES + 2);
    const size_t frame = fAt + 4 + image;
    const size_t payload = frame + 4;
    ASSERT_EQ(payload + 10 + 2, frame + 16); // array n and items, sparse n
    const size_t gridAt = payload + 10 + 2 + 10;
    // Checks the computed offsets against the real file, so a changed layout fails here and not as
    // a puzzling result further down.
    ASSERT_EQ(good[gridAt], 1);     // one tile
    ASSERT_EQ(good[gridAt + 6], 4); // stored raw: its 4 bytes
    int h = 0;
    // The unaltered file has to load, or the refusals below would prove nothing.
    ASSERT_EQ(RecLoad(&h, path.c_str(), "morvale", 19, nullptr, 0), 0);
    RecDestroy(h);
    // Wants both the damaged result and a handle set back to 0 from 9. A file that loads after all
    // is destroyed at once, so that it does not hold a slot.
    auto refused = [&](const std::vector<uint8_t>& bytes) {
        WriteAll(path, bytes);
        int handle = 9;
        const int r = RecLoad(&handle, path.c_str(), "morvale", 19, nullptr, 0);
        if (r == 0)
            RecDestroy(handle);
        return r == REC_FILE_DAMAGED && handle == 0;
    };
    // Cut from the end, shortening one file in place; every offset but
    // those deep inside the stored schema, whose bytes are one block.
    WriteAll(path, good);
    // Counts from size - 1 down to 0; the decrement sits in the condition because the type is
    // unsigned. Going downwards lets each step shorten the same file.
    for (size_t cut = good.size(); cut-- > 0;) {
        // Leaves out the schema's inside, 200 bytes in from either edge, except at every 97th
        // offset.
        if (cut > schemaAt + 200 && cut < fAt - 200 && cut % 97 != 0)
            continue;
        fs::resize_file(path, cut);
        int handle = 9, length = 0, created = 0;
        ASSERT_EQ(RecLoad(&handle, path.c_str(), "morvale", 19, nullptr, 0), REC_FILE_DAMAGED) << "cut at " << cut;
        ASSERT_EQ(handle, 0);
        ASSERT_EQ(RecReadHeader(path.c_str(), "morvale", 19, nullptr, 0, &length, &created), REC_FILE_DAMAGED)
            << "cut at " << cut;
    }
    struct Change {
        const char* what;
        size_t at;
        // Also picks how the value is written below: 2 as an unsigned 16-bit number, 4 as a signed
        // 32-bit one.
        int bytes; // 2 or 4
        int32_t value;
    };
    // Most values sit just past a limit: slot 2 where slots are 0 and 1, tile 4 of tiles 0 to 3,
    // layer 1 of a single layer, three items in an array of two. The end clock is moved by one
    // whole frame and then by 1, which is off the grid of 30.
    const Change changes[] = {
        {"end clock", 34, 4, I32(good, 34) + 30},
        {"end clock off the grid", 34, 4, I32(good, 34) + 1},
        {"channel count", 38, 4, 51},
        {"channel count short", 38, 4, 3},
        {"array kind", channels + 4, 4, 7},
        {"array count", channels + 12, 4, 65536},
        {"sparse size", channels + 16 + 8, 4, 0},
        {"grid size", channels + 32 + 8, 4, 15},
        {"grid tile width", channels + 32 + 16 + 12, 4, 0},
        {"schema field count", schemaAt, 4, 0},
        {"schema unpacked size", schemaAt + sizeof(StateSchema) - 4, 4, 16},
        {"schema kind", schemaAt + 4, 4, 12},
        {"packed maximum", fAt - 28, 4, 3000},
        {"frame bytes", fAt, 4, I32(good, fAt) - 1},
        {"frame bytes more", fAt, 4, I32(good, fAt) + 4},
        {"frame length", frame, 4, I32(good, frame) + 1},
        {"array items", payload, 2, 3},
        {"sparse slot", payload + 12, 2, 2},
        {"grid layer", gridAt + 2, 2, 1},
        {"grid tile", gridAt + 4, 2, 4},
        {"grid length", gridAt + 6, 2, 5},
        {"state slot", gridAt + 12 + 2, 2, 2},
        {"state length", gridAt + 12 + 5, 2, 200},
        {"mark count", good.size() - 3 * 40 - 4, 4, 4},
        {"mark count short", good.size() - 3 * 40 - 4, 4, 2},
    };
    for (const Change& c : changes) {
        // Each change starts from the good file, so only one thing is wrong at a time.
        std::vector<uint8_t> bad = good;
        if (c.bytes == 4)
            SetI32(bad, c.at, c.value);
        else {
            const uint16_t v = static_cast<uint16_t>(c.value);
            std::memcpy(&bad[c.at], &v, 2);
        }
        EXPECT_TRUE(refused(bad)) << c.what;
    }
    // One byte after the last mark is refused too. The lambda leaves this file on disk, where the
    // header reader then meets it.
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    EXPECT_TRUE(refused(longer));
    int length = 0, created = 0;
    EXPECT_EQ(RecReadHeader(path.c_str(), "morvale", 19, nullptr, 0, &length, &created), REC_FILE_DAMAGED);
    WriteAll(path, good);
    EXPECT_EQ(RecReadHeader(path.c_str(), "morvale", 19, nullptr, 0, &length, &created), 0);
    // No slot was left taken.
    int handles[REC_MAX_STREAMS];
    // Taking all REC_MAX_STREAMS slots works only if every refused load gave its slot back;
    // TearDown frees them.
    for (int& x : handles)
        ASSERT_EQ(RecCreate(&x, "x", 1), 0);
}

// A refused range and a failed write leave the old file as it was, with no
// temporary beside it.
TEST_F(RecFileTest, FailedSavesLeaveTheOldFile)
{
    Recorder* rec = nullptr;
    const int src = Recorded(&rec);
    ASSERT_EQ(RecSave(src, path.c_str(), -1, -1, nullptr, 0), 0);
    const std::vector<uint8_t> before = ReadAll(path);
    int oldest = 0, newest = 0;
    RecGetClock(src, &oldest, &newest);
    // Starts one frame past the newest. An empty range within the recording can be saved, but this
    // one, even with an open end, is refused.
    EXPECT_EQ(RecSave(src, path.c_str(), newest + 30, -1, nullptr, 0), 1);
    EXPECT_EQ(RecSave(src, path.c_str(), -1, oldest - 1, nullptr, 0), 1);
    // A blob length without a blob.
    EXPECT_EQ(RecSave(src, path.c_str(), -1, -1, nullptr, 5), 1);
    // The arguments of the next save are good, so its failure comes from the writing alone.
    PlatFileSetFailHook(FailWrites);
    EXPECT_EQ(RecSave(src, path.c_str(), -1, -1, nullptr, 0), 1);
    PlatFileSetFailHook(nullptr);
    // The same bytes as before all four failed saves, so the old file was never written over in
    // place.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    // The target's folder does not exist, so the save must fail and not create it.
    EXPECT_EQ(RecSave(src, (dir + "/no/such/folder/a.rpy").c_str(), -1, -1, nullptr, 0), 1);
}

} // namespace
