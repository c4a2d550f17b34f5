// Packed texture blocks and the texture cache without GL: inflate and its
// refusals, resampling, the embedded loader's kinds, and two runs over a
// temporary cache folder (entries, names, rewrites, growth, bad files).
#include "engine/core/vfs.h"
#include "engine/platform/plat_file.h"
#include "engine/render/gl_front.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_packed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Drives the packed-block reader and the disk cache with small made-up pictures, then inspects the
// results and the files left behind. Pixels and Block make the data, Model writes blocks into one
// file, and Load reads them back one per record, so records and blocks must agree in order. A
// cache run opens the cache, acquires an entry for a model, loads, releases the entry, which
// writes its cache file, and writes the index, after which the folder can be opened again. The
// cache, capability flags and options are global, so the fixture resets them after each test.
std::vector<uint8_t> Pixels(int count, int bytes, int seed)
{
    std::vector<uint8_t> p(static_cast<size_t>(count) * bytes);
    for (size_t i = 0; i < p.size(); i++)
        p[i] = static_cast<uint8_t>(i * 31 + seed * 7 + (i / 64));
    return p;
}

// The result starts with a 4-byte length, so callers that want the format and the packed bytes
// skip 4. EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value.
std::vector<uint8_t> Block(const std::vector<uint8_t>& pixels, int format)
{
    std::vector<uint8_t> out;
    EXPECT_EQ(TexWritePackedBlock(pixels.data(), static_cast<int>(pixels.size()), format, &out), 0);
    return out;
}

// The stamp byte is repeated over all 16 bytes; two records with the same name and different
// stamps stand for a texture that was edited between runs.
TexRecord Record(const char* name, int flags, int w, int h, int stamp)
{
    TexRecord r{};
    std::snprintf(r.name, sizeof(r.name), "%s", name);
    r.flags = flags;
    r.width = w;
    r.height = h;
    std::memset(r.stamp, stamp, 16);
    return r;
}

// The -1 values are the test's own: one that is still there after a load shows the loader did not
// write that output.
struct Loaded {
    int status = -1, length = -1, kind = -1;
    std::vector<uint8_t> data;
};

class TexPacked : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("tex_packed_" + std::to_string(getpid()));
        fs::create_directories(dir_ / "cache");
        // No context exists, so the flags are set by hand; with them and quality 4 the cache path
        // takes the DXT route the tests count on.
        gGlCaps.s3tc = 1;
        gGlCaps.textureCompression = 1;
        gRenderOptions = RenderOptions{};
        gRenderOptions.words[0].i = 4;
    }
    void TearDown() override
    {
        TexCacheWriteIndex();
        PlatFileSetFailHook(nullptr);
        gGlCaps = GlCaps{};
        gRenderOptions = RenderOptions{};
        // Several tests write a different m.edf to the same path; anything held from one must not
        // reach the next.
        VfsCacheFree();
        fs::remove_all(dir_);
    }
    std::string Cache() const { return (dir_ / "cache").string() + "/"; }
    // A model file of the textures' blocks, one after another.
    std::string Model(const std::string& name, const std::vector<std::vector<uint8_t>>& blocks)
    {
        std::ofstream f(dir_ / name, std::ios::binary);
        for (const auto& b : blocks)
            f.write(reinterpret_cast<const char*>(b.data()), b.size());
        return (dir_ / name).string();
    }
    // Loads every record's block of the model through the cache entry.
    std::vector<Loaded> Load(const std::string& model, const std::vector<TexRecord>& records, int index)
    {
        std::vector<Loaded> out;
        int file = 0;
        EXPECT_EQ(VfsOpen(&file, model.c_str()), 0);
        for (const TexRecord& r : records) {
            Loaded l;
            uint8_t* data = nullptr;
            l.status = TexLoadEmbedded(file, index, &l.length, &data, &l.kind, &r, 0);
            // A refused block or one of size 0 leaves data null. Otherwise the buffer belongs to
            // the caller and is released with free, which also accepts null.
            if (data)
                l.data.assign(data, data + l.length);
            std::free(data);
            out.push_back(l);
        }
        VfsClose(file);
        return out;
    }
    std::vector<std::string> CacheFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_ / "cache"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path dir_;
};

} // namespace

TEST_F(TexPacked, InflateAndItsRefusals)
{
    const std::vector<uint8_t> px = Pixels(6 * 4, 3, 1);
    std::vector<uint8_t> b = Block(px, TEX_PACKED_RGB);
    const uint8_t* data = b.data() + 4;
    const int n = static_cast<int>(b.size()) - 4;
    // With a last argument of 0 the call allocates the buffer, freed further down; with 1 it fills
    // the buffer that is passed in.
    uint8_t* out = nullptr;
    int format = -1;
    ASSERT_EQ(TexInflate(&out, data, n, 6, 4, &format, 0), 0);
    EXPECT_EQ(format, TEX_PACKED_RGB);
    EXPECT_EQ(std::vector<uint8_t>(out, out + px.size()), px);
    // Into an existing buffer.
    std::vector<uint8_t> existing(px.size());
    uint8_t* into = existing.data();
    ASSERT_EQ(TexInflate(&into, data, n, 6, 4, nullptr, 1), 0);
    EXPECT_EQ(existing, px);
    std::free(out);
    // Wrong size either way, short data, an unknown format, huge sizes (some
    // whose byte count overflows 64 bits, a cube's six faces among them).
    struct Case {
        int length, w, h, format;
    };
    const int kMax = 0x7FFFFFFF;
    // 6x4 RGB is 72 bytes, so 6x5 wants 90 and 5x4 wants 60. A length of 7 is less than the 8-byte
    // head. 65536 x 65536 x 3 is a multiple of 2^32 and would be 0 in 32 bits; kMax squared is
    // just under 2^62, and three bytes a texel take it past the signed 64-bit limit.
    for (Case c : {Case{n, 6, 5, 1}, Case{n, 5, 4, 1}, Case{n - 3, 6, 4, 1}, Case{7, 6, 4, 1}, Case{n, 6, 4, 6},
                   Case{n, 65536, 65536, 1}, Case{n, kMax, kMax, 1}, Case{n, kMax, kMax, 4}, Case{n, kMax, 1, 1},
                   Case{n, 1, kMax, 4}}) {
        std::vector<uint8_t> copy(data, data + n);
        std::memcpy(copy.data(), &c.format, 4);
        out = nullptr;
        EXPECT_EQ(TexInflate(&out, copy.data(), c.length, c.w, c.h, nullptr, 0), 1) << c.length << " " << c.w;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(TexPacked, ResampleByArea)
{
    // Equal sizes copy; a uniform picture stays uniform at any size.
    const std::vector<uint8_t> px = Pixels(300 * 200, 1, 3);
    std::vector<uint8_t> same(px.size());
    ImgResample(300, 200, px.data(), 300, 200, same.data(), 1);
    EXPECT_EQ(same, px);
    const std::vector<uint8_t> flat(300 * 200 * 4, 77);
    std::vector<uint8_t> small(256 * 128 * 4);
    ImgResample(300, 200, flat.data(), 256, 128, small.data(), 4);
    EXPECT_EQ(small, std::vector<uint8_t>(small.size(), 77));
    // Enlarging 2x2 to 4x4 blends edges with the opposite edge: the corner
    // texel's span [-0.25, 0.75] takes a quarter from the far column.
    const uint8_t two[4] = {0, 100, 0, 100};
    // Each span is one source texel wide. The second, [0.25, 1.25], gives 0.75 x 0 + 0.25 x 100 =
    // 25; the third, [0.75, 1.75], gives 75; the fourth, [1.25, 2.25], wraps back to column 0 for
    // its last quarter and also gives 75.
    uint8_t four[16];
    ImgResample(2, 2, two, 4, 4, four, 1);
    EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{25, 25, 75, 75}));
    EXPECT_EQ(std::vector<uint8_t>(four + 12, four + 16), (std::vector<uint8_t>{25, 25, 75, 75}));
}

TEST_F(TexPacked, EmbeddedKindsWithoutAndWithCache)
{
    const int w = 8, h = 8;
    const auto rgba = Block(Pixels(w * h, 4, 1), TEX_PACKED_RGBA);
    const auto rgb = Block(Pixels(w * h, 3, 2), TEX_PACKED_RGB);
    const auto alpha = Block(Pixels(w * h, 1, 3), TEX_PACKED_ALPHA);
    const std::vector<uint8_t> empty(4, 0);
    const std::string model = Model("m.edf", {rgba, rgba, rgba, rgb, alpha, rgba, rgba, empty});
    const std::vector<TexRecord> records = {Record("opaque", 0, w, h, 1),     Record("tested", 1, w, h, 1),
                                            Record("blended", 2, w, h, 1),    Record("rgb", 0, w, h, 1),
                                            Record("alpha", 0, w, h, 1),      Record("W_edit", 0x40, w, h, 1),
                                            Record("MIRRORx", 0x20, w, h, 1), Record("none", 0, w, h, 1)};
    // No cache: every block comes back raw.
    for (const Loaded& l : Load(model, records, 0))
        EXPECT_EQ(l.kind == -1 ? TEX_KIND_PACKED : l.kind, TEX_KIND_PACKED);
    TexCacheOpen(Cache().c_str());
    int index = 0;
    // Acquired indexes start at 1; 0 is the value that means loading without the cache.
    ASSERT_EQ(TexCacheAcquire(&index, model.c_str()), 0);
    // The counter is not reset here, so only differences are compared.
    const int before = TexPackedCompressions();
    const std::vector<Loaded> got = Load(model, records, index);
    // RGBA becomes a different compressed kind for each of the flags 0, 1 and 2, and RGB shares
    // the opaque one. The alpha block and the records flagged 0x40 and 0x20 stay raw, kind 0,
    // which leaves four compressions to count.
    const int kinds[] = {1, 2, 3, 1, 0, 0, 0};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(got[i].status, 0) << i;
        EXPECT_EQ(got[i].kind, kinds[i]) << records[i].name;
    }
    EXPECT_EQ(TexPackedCompressions() - before, 4);
    // DXT stream of 8x8: levels 8, 4, 2, 1 with DXT1 blocks (8 bytes each).
    EXPECT_EQ(got[0].length, (4 + 32) + (4 + 8) + (4 + 8) + (4 + 8));
    // Raw data: the 8-byte head and the deflate bytes.
    EXPECT_EQ(got[4].data, std::vector<uint8_t>(alpha.begin() + 4, alpha.end()));
    // A block size of 0 leaves the outputs untouched.
    EXPECT_EQ(got[7].status, 0);
    EXPECT_EQ(got[7].length, -1);
    EXPECT_EQ(got[7].kind, -1);
    EXPECT_EQ(TexCacheRelease(index), 0);
}

TEST_F(TexPacked, BadBlocksRefused)
{
    std::vector<uint8_t> block = Block(Pixels(16, 4, 1), TEX_PACKED_RGBA);
    const int32_t small = 7;
    std::vector<uint8_t> shortHead = block;
    std::memcpy(shortHead.data(), &small, 4);
    std::vector<uint8_t> past = block;
    // The stated length is now one byte more than the file holds.
    past.pop_back();
    const TexRecord r = Record("t", 0, 4, 4, 1);
    for (const auto& b : {shortHead, past}) {
        // The two blocks differ in size by one byte, so each gets a file name of its own.
        const std::string model = Model("bad" + std::to_string(b.size()) + ".edf", {b});
        const std::vector<Loaded> l = Load(model, {r}, 0);
        EXPECT_EQ(l[0].status, 1);
        EXPECT_TRUE(l[0].data.empty());
    }
    // A damaged stream is refused on the cache path too.
    std::vector<uint8_t> damaged = block;
    // Bytes 14 and 15 lie behind the 4-byte length and the 8-byte head, inside the deflate data:
    // the sizes still agree and only unpacking can fail. The cache path has to unpack before it
    // can compress.
    damaged[14] ^= 0xFF;
    damaged[15] ^= 0xFF;
    TexCacheOpen(Cache().c_str());
    int index = 0;
    const std::string model = Model("damaged.edf", {damaged});
    ASSERT_EQ(TexCacheAcquire(&index, model.c_str()), 0);
    EXPECT_EQ(Load(model, {r}, index)[0].status, 1);
}

TEST_F(TexPacked, TwoRunsOverOneCacheFolder)
{
    const int w = 16, h = 8;
    const auto a = Block(Pixels(w * h, 4, 1), TEX_PACKED_RGBA);
    const auto b = Block(Pixels(w * h, 3, 2), TEX_PACKED_RGB);
    const std::string m1 = Model("one.edf", {a, b});
    const std::string m2 = Model("two.edf", {b});
    const std::vector<TexRecord> r1 = {Record("brick", 1, w, h, 1), Record("road", 0, w, h, 1)};
    const std::vector<TexRecord> r2 = {Record("grass", 0, w, h, 1)};

    // First run: an empty folder.
    EXPECT_EQ(TexCacheOpen(Cache().c_str()), 1);
    EXPECT_EQ(TexCacheOpen(Cache().c_str()), 1); // already open: nothing changes
    int i1 = 0, i2 = 0;
    ASSERT_EQ(TexCacheAcquire(&i1, m1.c_str()), 0);
    ASSERT_EQ(TexCacheAcquire(&i2, m2.c_str()), 0);
    // State -1 marks an entry with no usable cache file, 1 one whose file was found and read.
    EXPECT_EQ(TexCacheGetEntry(i1)->state, -1);
    const std::vector<Loaded> first = Load(m1, r1, i1);
    Load(m2, r2, i2);
    EXPECT_EQ(TexCacheRelease(i1), 0);
    EXPECT_EQ(TexCacheRelease(i2), 0);
    ASSERT_EQ(TexCacheWriteIndex(), 0);
    std::vector<std::string> files = CacheFiles();
    ASSERT_EQ(files.size(), 3u);
    files.erase(std::find(files.begin(), files.end(), "main"));
    for (size_t i = 0; i < 2; i++) {
        // Cache names are eight digits or lower-case letters; the index's own name, main, is taken
        // out first.
        ASSERT_EQ(files[i].size(), 8u);
        EXPECT_EQ(files[i].find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    }
    // A 12-byte head and 269 bytes for each of the two entries: 260 for the source name, 8 for the
    // cache name and 1 more.
    EXPECT_EQ(fs::file_size(dir_ / "cache" / "main"), 12u + 2 * 269);

    // Second run: entries from the index, nothing compressed or rewritten.
    const auto stamp = fs::last_write_time(dir_ / "cache" / files[0]);
    ASSERT_EQ(TexCacheOpen(Cache().c_str()), 0);
    ASSERT_EQ(TexCacheAcquire(&i1, m1.c_str()), 0);
    EXPECT_EQ(TexCacheGetEntry(i1)->state, 1);
    const int before = TexPackedCompressions();
    const std::vector<Loaded> second = Load(m1, r1, i1);
    EXPECT_EQ(TexPackedCompressions(), before);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(second[i].data, first[i].data);
        EXPECT_EQ(second[i].kind, first[i].kind);
    }
    EXPECT_EQ(TexCacheRelease(i1), 0);
    // Releasing an entry that gained nothing must leave its file alone.
    EXPECT_EQ(fs::last_write_time(dir_ / "cache" / files[0]), stamp);

    // A changed stamp adds a second item of the same name; the old stays.
    ASSERT_EQ(TexCacheAcquire(&i1, m1.c_str()), 0);
    // Same name and picture with another stamp. One record is enough: Load then reads just the
    // first block.
    const std::vector<TexRecord> changed = {Record("brick", 1, w, h, 2)};
    Load(m1, changed, i1);
    EXPECT_EQ(TexPackedCompressions(), before + 1);
    EXPECT_EQ(TexCacheRelease(i1), 0);
    ASSERT_EQ(TexCacheAcquire(&i1, m1.c_str()), 0);
    const TexCacheEntry* e = TexCacheGetEntry(i1);
    ASSERT_EQ(e->itemCount, 3);
    EXPECT_STREQ(e->items[0].name, "brick");
    EXPECT_STREQ(e->items[2].name, "brick");
    EXPECT_EQ(TexCacheRelease(i1), 0);
    ASSERT_EQ(TexCacheWriteIndex(), 0);

    // A cache file deleted by hand: compressed again under a new name.
    ASSERT_EQ(TexCacheOpen(Cache().c_str()), 0);
    for (const std::string& f : files)
        fs::remove(dir_ / "cache" / f);
    ASSERT_EQ(TexCacheAcquire(&i1, m1.c_str()), 0);
    // The index still lists the model, but with its file gone the entry starts over; brick and
    // road are both compressed again, which with the changed brick makes three.
    EXPECT_EQ(TexCacheGetEntry(i1)->state, -1);
    Load(m1, r1, i1);
    EXPECT_EQ(TexPackedCompressions(), before + 3);
    EXPECT_EQ(TexCacheRelease(i1), 0);
    ASSERT_EQ(TexCacheWriteIndex(), 0);
    // The other entry stays listed until its own model is loaded again.
    files = CacheFiles();
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(fs::file_size(dir_ / "cache" / "main"), 12u + 2 * 269);
}

TEST_F(TexPacked, CacheFileGoneAfterAcquiringComesRaw)
{
    const auto a = Block(Pixels(64, 4, 1), TEX_PACKED_RGBA);
    const std::string m = Model("m.edf", {a});
    const TexRecord r = Record("t", 0, 8, 8, 1);
    TexCacheOpen(Cache().c_str());
    int index = 0;
    ASSERT_EQ(TexCacheAcquire(&index, m.c_str()), 0);
    Load(m, {r}, index);
    ASSERT_EQ(TexCacheRelease(index), 0);
    ASSERT_EQ(TexCacheAcquire(&index, m.c_str()), 0);
    ASSERT_EQ(TexCacheGetEntry(index)->state, 1);
    // The entry was acquired while its file was whole, so the loss can only be noticed when the
    // data is read.
    fs::remove(dir_ / "cache" / TexCacheGetEntry(index)->cacheName);
    const int before = TexPackedCompressions();
    const std::vector<Loaded> l = Load(m, {r}, index);
    // The block from the model is handed over unchanged, and it is not compressed again during
    // this load.
    EXPECT_EQ(l[0].kind, TEX_KIND_PACKED);
    EXPECT_EQ(l[0].data, std::vector<uint8_t>(a.begin() + 4, a.end()));
    EXPECT_EQ(TexPackedCompressions(), before);
}

TEST_F(TexPacked, ForeignFilesAndBadIndexes)
{
    const auto a = Block(Pixels(64, 4, 1), TEX_PACKED_RGBA);
    const std::string m = Model("m.edf", {a});
    TexCacheOpen(Cache().c_str());
    int index = 0;
    ASSERT_EQ(TexCacheAcquire(&index, m.c_str()), 0);
    Load(m, {Record("t", 0, 8, 8, 1)}, index);
    ASSERT_EQ(TexCacheRelease(index), 0);
    const std::string name = TexCacheGetEntry(index)->cacheName;
    ASSERT_EQ(TexCacheWriteIndex(), 0);
    // A cache file whose items overrun it is unreadable: the entry is new.
    const fs::path file = dir_ / "cache" / name;
    const auto size = fs::file_size(file);
    fs::copy_file(file, dir_ / "whole");
    fs::resize_file(file, size - 1);
    ASSERT_EQ(TexCacheOpen(Cache().c_str()), 0);
    ASSERT_EQ(TexCacheAcquire(&index, m.c_str()), 0);
    EXPECT_EQ(TexCacheGetEntry(index)->state, -1);
    EXPECT_EQ(TexCacheGetEntry(index)->itemCount, 0);
    TexCacheWriteIndex();
    fs::copy_file(dir_ / "whole", file, fs::copy_options::overwrite_existing);
    // The file copied under another name, the index pointing at the copy.
    fs::rename(dir_ / "cache" / name, dir_ / "cache" / "zzzzzzzz");
    std::vector<uint8_t> main;
    {
        std::ifstream f(dir_ / "cache" / "main", std::ios::binary);
        main.assign(std::istreambuf_iterator<char>(f), {});
    }
    // Offset 12 skips the head and 260 the source name of the first entry, which lands on its
    // 8-byte cache name.
    std::memcpy(&main[12 + 260], "zzzzzzzz", 8);
    std::ofstream(dir_ / "cache" / "main", std::ios::binary).write(reinterpret_cast<char*>(main.data()), main.size());
    ASSERT_EQ(TexCacheOpen(Cache().c_str()), 0);
    ASSERT_EQ(TexCacheAcquire(&index, m.c_str()), 0);
    // The bytes are whole this time, so the refusal comes from the name alone, and the file is
    // removed as well.
    EXPECT_EQ(TexCacheGetEntry(index)->state, -1);
    EXPECT_FALSE(fs::exists(dir_ / "cache" / "zzzzzzzz"));
    ASSERT_EQ(TexCacheRelease(index), 0); // nothing loaded: dropped
    ASSERT_EQ(TexCacheWriteIndex(), 0);
    EXPECT_FALSE(fs::exists(dir_ / "cache" / "main")); // no entry left

    // An index truncated anywhere or naming a path opens empty or partly.
    for (size_t n = 0; n < main.size(); n += 7) {
        // main is 281 bytes, one entry, so the cuts run from 0 to 280 and fall in the head, in the
        // source name and in the cache name.
        std::ofstream(dir_ / "cache" / "main", std::ios::binary).write(reinterpret_cast<char*>(main.data()), n);
        TexCacheOpen(Cache().c_str());
        EXPECT_TRUE(TexCacheIsOpen());
        // Closes the cache, since an open on an open cache would not read the next cut.
        TexCacheWriteIndex();
    }
    std::memcpy(&main[12 + 260], "../../x", 8);
    std::ofstream(dir_ / "cache" / "main", std::ios::binary).write(reinterpret_cast<char*>(main.data()), main.size());
    ASSERT_EQ(TexCacheOpen(Cache().c_str()), 0);
    // The index itself is accepted and only the slot with the path is emptied.
    EXPECT_EQ(TexCacheGetEntry(1)->sourceName[0], 0);
}

TEST_F(TexPacked, CapacityGrowthAndWriteFailure)
{
    // An index of 10 entries, then new files: 11, 12, 14, 14, 18 slots.
    std::vector<uint8_t> main = {'C', 'C', 'H', 0, 0, 1, 0, 0, 10, 0, 0, 0};
    for (int i = 0; i < 10; i++) {
        std::vector<uint8_t> e(269, 0);
        std::snprintf(reinterpret_cast<char*>(e.data()), 260, "model%d.edf", i);
        // Opening the index does not look at the cache files, so ten entries can share one name
        // with no file behind it.
        std::memcpy(&e[260], "abcdefgh", 8);
        main.insert(main.end(), e.begin(), e.end());
    }
    std::ofstream(dir_ / "cache" / "main", std::ios::binary).write(reinterpret_cast<char*>(main.data()), main.size());
    ASSERT_EQ(TexCacheOpen(Cache().c_str()), 0);
    // The room grows by 1, 1, 2 and then 4. The fourth file takes index 14, the last free slot, so
    // nothing grows there.
    const int want[] = {11, 12, 14, 14, 18};
    for (int i = 0; i < 5; i++) {
        int index = 0;
        ASSERT_EQ(TexCacheAcquire(&index, ("new" + std::to_string(i)).c_str()), 0);
        EXPECT_EQ(index, 11 + i);
        EXPECT_EQ(TexCacheCapacity(), want[i]);
    }
    // A cache file that cannot be written drops its entry.
    const std::string m = Model("m.edf", {Block(Pixels(64, 4, 1), TEX_PACKED_RGBA)});
    int index = 0;
    ASSERT_EQ(TexCacheAcquire(&index, m.c_str()), 0);
    Load(m, {Record("t", 0, 8, 8, 1)}, index);
    // Set after the load, and for writes alone, so the failure comes when the release writes the
    // file.
    PlatFileSetFailHook([](int op, const char*) { return op == PLAT_FILE_WRITE ? 1 : 0; });
    EXPECT_EQ(TexCacheRelease(index), 1);
    EXPECT_EQ(TexCacheGetEntry(index)->sourceName[0], 0);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(TexCacheRelease(0), 1);
}
