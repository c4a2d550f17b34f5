// Stamps on editable textures without a display: placement and clipping,
// the blend arithmetic, frame files shown by fraction, restoring from the
// base copy and the refusals.
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_stamps.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/engine/scene/stamp_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

using stampfix::Frames;
using stampfix::Tga;

namespace {

// A 64 x 32 editable board of (10, 20, 30) and a plain texture.
const char* kBoard = "edf b.edf\n"
                     "texture W_board 64 32 solid 10 20 30\n"
                     "texture plain 2 2 solid 1 2 3\n"
                     "material board W_board 1 1 1\n"
                     "material plain plain 1 1 1\n"
                     "scene s\n"
                     "node n - 0 0 0\n"
                     "box n board 0 0 0 1 1 1\n"
                     "box n plain 2 0 0 1 1 1\n";

// The colour that kBoard's solid 10 20 30 decodes to, equal to Rgba(10, 20, 30, 255). Change the
// two together, since untouched and restored pixels are compared with this value.
constexpr uint32_t kBase = 0xFF1E140Au; // alpha 255, b 30, g 20, r 10

// Red sits in the lowest byte and alpha in the highest. Nothing is masked, so an argument above
// 255 would spill into the next channel.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

class StampTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
        Write("b.edf", MdlFixtureEdf(kBoard));
        ASSERT_EQ(MdlCreateFromFileSimple(&h_, "b.edf", nullptr, 0), 0);
        // Asks for the board by its texture's name in other letter case, not by the material name,
        // so the lookup has to ignore case.
        ASSERT_EQ(MdlFindMaterial(&board_, h_, "w_BOARD"), 0);
        ASSERT_EQ(MdlFindMaterial(&plain_, h_, "plain"), 0);
        e_ = MdlSlotOf(h_, board_)->texture;
        ASSERT_TRUE(e_->gl.flags & MDL_TEX_EDITABLE);
        ASSERT_EQ(Px(0, 0), kBase) << "the base decoded into the working copy";
    }
    void TearDown() override
    {
        // The model stays loaded until here, so the texture count can only be expected to reach 0
        // after the shutdown.
        MdlShutdown();
        EXPECT_EQ(MdlTexCount(), 0);
        TempFolderTest::TearDown();
    }
    // Working pixel at picture (x, y), rows stored bottom-up.
    uint32_t Px(int x, int y) const { return e_->workPixels[(e_->height - 1 - y) * e_->width + x]; }
    // Uses EXPECT because gtest's ASSERT macros need a void function; a failed add therefore still
    // returns. The start value -7 shows up if the call never wrote an index, and differs from the
    // -1 of a refusal.
    int Add(const std::string& file, const std::string& bytes, int frameWidth = 0)
    {
        Write(file, bytes);
        int stamp = -7;
        EXPECT_EQ(MdlTexAddStamp(h_, board_, file.c_str(), frameWidth, &stamp), 0) << file;
        return stamp;
    }
    int h_ = 0, board_ = 0, plain_ = 0;
    // Borrowed from the board's slot, not owned: don't read it after TearDown has shut the models
    // down.
    TextureEntry* e_ = nullptr;
};

TEST_F(StampTest, ImageFramesClipOnEverySide)
{
    // Two frames of 32 x 8; red = column in the picture, opaque.
    const int s = Add("n.tga", Tga(64, 8, [](int x, int) { return Rgba(x, 0, 0, 255); }), 32);
    EXPECT_EQ(e_->stamps[s].frameCount, 2);
    // At x -10 the frame's columns 10 to 31 land on board columns 0 to 21, so column 22 and row 8
    // are the first ones left alone.
    ASSERT_EQ(MdlTexStampOverBase(h_, board_, -10, 0, s, 0, 0), 0);
    EXPECT_EQ(Px(0, 0), Rgba(10, 0, 0, 255));
    EXPECT_EQ(Px(21, 7), Rgba(31, 0, 0, 255));
    EXPECT_EQ(Px(22, 0), kBase);
    EXPECT_EQ(Px(0, 8), kBase);
    EXPECT_TRUE(e_->changed);
    // Frame 1 over the bottom-right corner, and partly above the top.
    ASSERT_EQ(MdlTexStampOver(h_, board_, 60, -4, s, 1, 0), 0);
    // Frame 1 starts at picture column 32, so board columns 60 to 63 take red 32 to 35. With y -4
    // the frame's rows 4 to 7 land on rows 0 to 3.
    EXPECT_EQ(Px(63, 0), Rgba(32 + 3, 0, 0, 255));
    EXPECT_EQ(Px(60, 3), Rgba(32, 0, 0, 255));
    EXPECT_EQ(Px(60, 4), kBase);
    // The calls run while the array is filled. The positions are the first ones wholly outside: a
    // frame 32 wide at x -32 ends at column -1, and one 8 high at y -8 ends at row -1.
    struct Case {
        const char* what;
        int result;
    } refused[] = {
        {"left of the texture", MdlTexStampOverBase(h_, board_, -32, 0, s, 0, 0)},
        {"above", MdlTexStampOverBaseAlpha(h_, board_, 0, -8, s, 0, 0)},
        {"right", MdlTexStampOver(h_, board_, 64, 0, s, 0, 0)},
        {"below", MdlTexStampCopy(h_, board_, 0, 32, s, 0)},
        {"frame past the frames", MdlTexStampOverBase(h_, board_, 0, 0, s, 2, 0)},
        {"negative frame", MdlTexStampCopy(h_, board_, 0, 0, s, -1)},
        {"unknown stamp", MdlTexStampCopy(h_, board_, 0, 0, s + 1, 0)},
        {"a frame file's call on an image", MdlTexStampFrame(h_, board_, s, 1)},
        {"a plain texture", MdlTexStampCopy(h_, plain_, 0, 0, s, 0)},
        {"no slot", MdlTexStampCopy(h_, 9, 0, 0, s, 0)},
    };
    for (const Case& c : refused)
        EXPECT_EQ(c.result, 1) << c.what;
    // Copy and restore clip negative positions instead of writing before the
    // picture.
    ASSERT_EQ(MdlTexStampCopy(h_, board_, -20, -4, s, 0), 0);
    EXPECT_EQ(Px(0, 0), Rgba(20, 0, 0, 255));
    EXPECT_EQ(Px(12, 0), Rgba(22, 0, 0, 255)) << "beyond the copied frame: the first stamp";
    // The stamp only lends its frame size here: 32 x 8 at (-20, -2) covers board columns 0 to 11
    // and rows 0 to 5.
    ASSERT_EQ(MdlTexRestoreRect(h_, board_, -20, -2, s), 0);
    EXPECT_EQ(Px(11, 5), kBase);
    EXPECT_EQ(Px(12, 0), Rgba(22, 0, 0, 255)) << "outside the restored 32 x 8 at (-20, -2)";
}

TEST_F(StampTest, BlendArithmetic)
{
    // Stamp pixels: alpha 127, 128, 255, 0; all pure blue 200.
    const uint32_t alphas[4] = {127, 128, 255, 0};
    const int s = Add("a.tga", Tga(4, 1, [&](int x, int) { return Rgba(0, 0, 200, alphas[x]); }));
    const uint32_t half = 128;
    // Weighted mean in whole numbers, rounded down: blue 30 under 200 at alpha 127 gives (30 * 128
    // + 200 * 127) / 255 = 114.
    const auto mixB = [](uint32_t d, uint32_t sv, uint32_t a) { return (d * (255 - a) + sv * a) / 255; };
    // Leaves the alpha byte 0 so that each case can OR in the alpha it expects.
    const auto mixed = [&](uint32_t a) { return Rgba(mixB(10, 0, a), mixB(20, 0, a), mixB(30, 200, a), 0); };
    // With the flag clear, alpha is a switch at 128. In the last case the stamp's alpha is
    // weighted by itself, and both pixels come to 48769 / 255 = 191.
    struct Case {
        const char* what;
        int (*op)(int, int, int, int, int, int, int);
        int blend;
        uint32_t want0, want1; // pixels under alpha 127 and 128
    } cases[] = {
        {"over base, flag clear: 127 leaves, 128 replaces keeping alpha", MdlTexStampOverBase, 0, kBase,
         Rgba(0, 0, 200, 255)},
        {"over base, blended, base alpha", MdlTexStampOverBase, 1, mixed(127) | 255u << 24, mixed(half) | 255u << 24},
        {"over base alpha, flag clear: opaque", MdlTexStampOverBaseAlpha, 0, kBase, Rgba(0, 0, 200, 255)},
        {"over base alpha, blended: alpha built up", MdlTexStampOverBaseAlpha, 1,
         mixed(127) | ((255 * 128 + 127 * 127) / 255) << 24, mixed(half) | ((255 * 127 + 128 * 128) / 255) << 24},
    };
    for (const Case& c : cases) {
        // Clearing the working copy proves that these calls read the base copy: blending over the
        // cleared pixels would give red 0 instead of 5.
        ASSERT_EQ(MdlTexFill(h_, board_, 0), 0);
        ASSERT_EQ(c.op(h_, board_, 0, 0, s, 0, c.blend), 0);
        EXPECT_EQ(Px(0, 0), c.want0) << c.what;
        EXPECT_EQ(Px(1, 0), c.want1) << c.what;
    }
    // Over the working copy: a filled half-transparent black takes the stamp.
    ASSERT_EQ(MdlTexFill(h_, board_, static_cast<int>(Rgba(0, 0, 0, 100))), 0);
    ASSERT_EQ(MdlTexStampOver(h_, board_, 0, 0, s, 0, 1), 0);
    EXPECT_EQ(Px(2, 0), Rgba(0, 0, 200, 255));
    EXPECT_EQ(Px(3, 0), Rgba(0, 0, 0, 100)) << "alpha 0 changes nothing";
    // Blue is 25600 / 255 = 100 and alpha 29084 / 255 = 114, both mixed with the filled pixel and
    // not with the base.
    EXPECT_EQ(Px(1, 0), Rgba(0, 0, 200 * 128 / 255, (100 * 127 + 128 * 128) / 255));
}

TEST_F(StampTest, FillThenRestoreBringsTheModelBack)
{
    // The pixels of this stamp don't matter; the restore takes only its 8 x 4 size.
    const int s = Add("r.tga", Tga(8, 4, [](int, int) { return Rgba(1, 1, 1, 255); }));
    ASSERT_EQ(MdlTexFill(h_, board_, static_cast<int>(0xFF00FF00u)), 0);
    EXPECT_EQ(e_->basePixels[0], kBase) << "the base copy is untouched";
    // Clipped at the corner to columns 60 to 63 and rows 30 to 31, so column 59 keeps the fill.
    ASSERT_EQ(MdlTexRestoreRect(h_, board_, 60, 30, s), 0);
    EXPECT_EQ(Px(63, 31), kBase);
    EXPECT_EQ(Px(59, 31), 0xFF00FF00u);
    EXPECT_EQ(MdlTexRestoreRect(h_, board_, 64, 0, s), 1);
    // Takes an explicit size instead of a stamp: 10 x 10 at (-5, -5) leaves columns and rows 0 to
    // 4 to bring back.
    ASSERT_EQ(MdlTexCopyRect(h_, board_, -5, -5, 10, 10), 0);
    EXPECT_EQ(Px(4, 4), kBase);
    EXPECT_EQ(Px(5, 5), 0xFF00FF00u);
    EXPECT_EQ(MdlTexCopyRect(h_, board_, 0, 32, 1, 1), 1);
    EXPECT_EQ(MdlTexFill(h_, plain_, 0), 1);
    EXPECT_EQ(MdlTexFill(h_, h_ + 3, 0), 1);
}

TEST_F(StampTest, FrameFilesShowByFraction)
{
    // Ten one-pixel patches along the top row, patch f in colour f.
    std::vector<stampfix::Patch> patches;
    for (int f = 1; f <= 10; f++)
        patches.push_back({f - 1, 0, 1, 1, Rgba(f, 0, 0, 255)});
    // The extension in capitals must still give a frame file.
    const int s = Add("dirt.SPR", Frames(patches));
    ASSERT_EQ(e_->stamps[s].kind, STAMP_FRAMES);
    // Counts the top row's pixels that differ from the base, which works because no patch has the
    // base colour.
    const auto shown = [&] {
        int n = 0;
        for (int x = 0; x < 10; x++)
            n += Px(x, 0) != kBase;
        return n;
    };
    // The count is the fraction of ten rounded down, held between 1 and 10, and NaN gives 1. Order
    // matters: 0.3 follows 3, so seven patches shown before must go back to the base.
    struct Case {
        float fraction;
        int shown;
    } cases[] = {{0, 1}, {0.55f, 5}, {1, 10}, {3, 10}, {0.3f, 3}, {NAN, 1}};
    for (const Case& c : cases) {
        ASSERT_EQ(MdlTexStampFrame(h_, board_, s, c.fraction), 0);
        EXPECT_EQ(shown(), c.shown) << "fraction " << c.fraction << ", falling ones restore";
    }
    EXPECT_EQ(Px(0, 0), Rgba(1, 0, 0, 255));
    // Over the working copy nothing is restored.
    ASSERT_EQ(MdlTexStampFrameOver(h_, board_, s, 1, 0), 0);
    ASSERT_EQ(MdlTexStampFrameOver(h_, board_, s, 0.2f, 0), 0);
    EXPECT_EQ(shown(), 10);
    // Over the base: the patch whole (its alpha) with the flag clear, base
    // restored behind the fraction.
    ASSERT_EQ(MdlTexStampFrameOverBase(h_, board_, s, 0.2f, 0), 0);
    EXPECT_EQ(shown(), 2);
    ASSERT_EQ(MdlTexStampFrameOverBaseAlpha(h_, board_, s, 0.5f, 1), 0);
    EXPECT_EQ(shown(), 5);
    EXPECT_EQ(MdlTexStampOverBase(h_, board_, 0, 0, s, 0, 0), 1) << "an image call on a frame file";
}

TEST_F(StampTest, FramePatchesClipAtEveryEdge)
{
    // Only a 2 x 2 part of each patch lies on the board: columns and rows 0 to 1 of it for the
    // first, columns 62 to 63 and rows 30 to 31 for the second.
    const int s = Add("edge.spr", Frames({{-2, -2, 4, 4, 0xFFFFFFFFu}, {62, 30, 4, 4, 0xFF000000u}}));
    ASSERT_EQ(MdlTexStampFrame(h_, board_, s, 1), 0);
    EXPECT_EQ(Px(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Px(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Px(2, 2), kBase);
    EXPECT_EQ(Px(63, 31), 0xFF000000u);
    // Fraction 0 still shows the first patch, so only the second one is restored.
    ASSERT_EQ(MdlTexStampFrame(h_, board_, s, 0), 0);
    EXPECT_EQ(Px(63, 31), kBase) << "restored, clipped the same way";
}

TEST_F(StampTest, AddingRefusesWhatItCannotUse)
{
    std::string past = Frames({{0, 0, 2, 2, 1}});
    // Drops the last 4 bytes, one pixel of the 2 x 2 patch.
    past.resize(past.size() - 4);
    std::string tail = Frames({{0, 0, 1, 1, 1}});
    tail += "xx";
    // A slot of 0 stands for the board and 1 for the plain texture. The second argument of Frames
    // sets a count that disagrees with the records.
    struct Case {
        const char* what;
        std::string file, bytes;
        int slot, frameWidth;
    } cases[] = {
        {"records past the end", "a.spr", past, 0, 0},
        {"fewer records than the count", "b.spr", Frames({{0, 0, 1, 1, 1}}, 2), 0, 0},
        {"more records than the count", "c.spr", Frames({{0, 0, 1, 1, 1}, {0, 0, 1, 1, 1}}, 1), 0, 0},
        {"a negative count", "d.spr", Frames({}, -3), 0, 0},
        {"bytes after the last record", "e.spr", tail, 0, 0},
        {"a negative patch size", "f.spr", Frames({{0, 0, -1, 1, 1}}), 0, 0},
        {"a cut count", "g.spr", "ab", 0, 0},
        {"not a picture", "h.tga", "nonsense", 0, 0},
        {"a negative frame width", "i.tga", Tga(4, 4, [](int, int) { return 0u; }), 0, -4},
        {"a texture that is not editable", "j.tga", Tga(4, 4, [](int, int) { return 0u; }), 1, 0},
    };
    for (const Case& c : cases) {
        Write(c.file, c.bytes);
        // Starts at 5 so that the -1 has to come from the refused call.
        int stamp = 5;
        EXPECT_EQ(MdlTexAddStamp(h_, c.slot ? plain_ : board_, c.file.c_str(), c.frameWidth, &stamp), 1) << c.what;
        EXPECT_EQ(stamp, -1) << c.what;
    }
    int stamp = 5;
    EXPECT_EQ(MdlTexAddStamp(h_, board_, "missing.tga", 0, &stamp), 1);
    EXPECT_EQ(e_->stampCount, 0);
    // A frame wider than the picture leaves no frame to draw.
    const int wide = Add("w.tga", Tga(4, 4, [](int, int) { return 0u; }), 8);
    // 4 / 8 rounds down to no frames: the add succeeds, but even frame 0 is then out of range.
    EXPECT_EQ(e_->stamps[wide].frameCount, 0);
    EXPECT_EQ(MdlTexStampCopy(h_, board_, 0, 0, wide, 0), 1);
}

// Sides read from the file are checked against the bytes left without
// forming a product that can overflow; an empty side holds no pixels.
TEST_F(StampTest, FrameSidesAreCheckedWithoutOverflow)
{
    // A 2 x 2 patch needs 16 bytes, so 15 fail. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits
    // and would then seem to fit.
    struct Case {
        int32_t w, h;
        size_t pixels;
        bool valid;
    } cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 0, false}, {0x7FFFFFFF, 2, 0, false},  {2, 0x7FFFFFFF, 64, false},
        {65536, 65536, 16, false},          {0x40000000, 4, 16, false}, {0, 0x7FFFFFFF, 0, true},
        {0x7FFFFFFF, 0, 0, true},           {2, 2, 16, true},           {2, 2, 15, false},
    };
    for (const Case& c : cases) {
        const std::string bytes = stampfix::FrameHead(c.w, c.h, c.pixels);
        // Steps over the 4-byte count, which is passed separately as 1; the size below is cut by
        // the same 4.
        const auto* records = reinterpret_cast<const uint8_t*>(bytes.data()) + 4;
        EXPECT_EQ(MdlStampFramesValid(records, static_cast<int64_t>(bytes.size()) - 4, 1), c.valid)
            << c.w << " x " << c.h << " with " << c.pixels << " bytes";
    }
}

// The fuzz harness's seeds are this writer's frame files; rewritten on
// purpose with MORVALE_UPDATE_SEEDS=1.
TEST_F(StampTest, FuzzSeedsAreTheWritersFrameFiles)
{
    const std::string folder = std::string(MORVALE_SOURCE_DIR) + "/fuzz/corpus/stamp_frames/";
    const char* update = std::getenv("MORVALE_UPDATE_SEEDS");
    for (const auto& [name, bytes] : stampfix::FrameSeeds()) {
        // The rewrite comes before the read, so an update run compares the new file with itself.
        if (update && std::string(update) == "1")
            Write(folder + name, bytes);
        EXPECT_EQ(Read(folder + name), bytes) << name;
        if (name == "huge_sides") {
            // The input that overflowed: refused.
            Write(name + ".spr", bytes);
            int stamp = 0;
            EXPECT_EQ(MdlTexAddStamp(h_, board_, (name + ".spr").c_str(), 0, &stamp), 1);
            continue;
        }
        const int stamp = Add(name + ".spr", bytes);
        // Each accepted seed goes to the end of the list, and the refused one takes no place in
        // it.
        EXPECT_EQ(stamp, e_->stampCount - 1);
    }
}

} // namespace
