// Bitmap fonts without a display (GL on no-op functions, leaks checked):
// sharing by name, widths with lead, trail and kerning, and every damaged
// file refused with nothing made.
#include "engine/gui/fnt_font.h"

#include "engine/core/mem.h"
#include "engine/render/gl_screen_ratio.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/support/gl_noop.h"
#include "tests/support/temp_folder.h"

#include <string>

namespace {

// Drives the font functions with files that FntBuilder lays out, written to a temporary folder and
// loaded by name. SetUp installs the no-op GL functions and a 4:3 UI aspect before FntInit, so
// fonts get texture numbers without a display and widths can be worked out by hand; TearDown shuts
// the fonts down before those functions go. Load ties the returned status to the handle, and Width
// wraps a measurement that must succeed. The fonts live in state shared by all calls, so several
// tests check that a font gets handle 1 to prove that earlier refusals kept nothing.
class FntTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GlUseNoopProcs();
        GlSetUiAspect(4.0f / 3.0f);
        FntInit();
    }
    void TearDown() override
    {
        FntShutdown();
        GlDropNoopProcs();
        TempFolderTest::TearDown();
    }
    int Load(const std::string& bytes, const char* name = "font.fnt")
    {
        Write(name, bytes);
        // Starting from -1 catches a failed load that forgets to clear the handle: status 1 with h
        // still -1 breaks the check below.
        int h = -1;
        const int status = FntLoad(&h, name);
        EXPECT_EQ(status == 0, h != 0);
        return h;
    }
    static float Width(int font, const char* text, float size = 0.3f)
    {
        float w = -1;
        EXPECT_EQ(FntTextWidth(&w, font, size, text), 0);
        return w;
    }
};

} // namespace

TEST_F(FntTest, SharedByNameFreedAtTheLastRelease)
{
    const int a = Load(TwoGlyphFont().Bytes(), "misc.fnt");
    ASSERT_NE(a, 0);
    int b = 0, c = 0;
    EXPECT_EQ(FntLoad(&b, "misc.fnt"), 0);
    // Only misc.fnt was written, so on a case-sensitive disk this can succeed only by finding the
    // font already loaded.
    EXPECT_EQ(FntLoad(&c, "MISC.FNT"), 0);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, a);
    EXPECT_EQ(FntFind(a)->refCount, 3);
    EXPECT_STREQ(FntFind(a)->faceName, "Test Face");
    EXPECT_NE(FntFind(a)->texture, 0);
    EXPECT_EQ(FntRelease(a), 0);
    EXPECT_EQ(FntRelease(a), 0);
    EXPECT_NE(FntFind(a), nullptr);
    EXPECT_EQ(FntRelease(a), 0);
    EXPECT_EQ(FntFind(a), nullptr);
    // The third release freed the font, so a fourth finds no such handle and returns 1.
    EXPECT_EQ(FntRelease(a), 1);
}

TEST_F(FntTest, TextureCoordinatesOfTheCells)
{
    const Font* f = FntFind(Load(TwoGlyphFont().Bytes()));
    ASSERT_NE(f, nullptr);
    // u_right = (cell right + 2) / W; rows run top-first.
    const FontGlyph& e = f->glyphs[0xE9];
    // Glyph stores the right edge as left + width - 2, here 8 + 3 - 2 = 9, so the right side is (9
    // + 2) / 32. Corners 0 and 3 are the left side, 1 and 2 the right.
    EXPECT_FLOAT_EQ(e.u[0], 8.0f / 32);
    EXPECT_FLOAT_EQ(e.u[1], 11.0f / 32);
    EXPECT_FLOAT_EQ(e.u[2], 11.0f / 32);
    EXPECT_FLOAT_EQ(e.u[3], 8.0f / 32);
    EXPECT_FLOAT_EQ(e.v[0], 0);
    EXPECT_FLOAT_EQ(e.v[2], 1);
}

TEST_F(FntTest, WidthsAddLeadWidthTrailAndKerning)
{
    const int f = Load(TwoGlyphFont(-1).Bytes());
    // Font pixels: A = 1 + 4 + 2, é = 0 + 3 + 1, the pair A-é = -1.
    struct Case {
        const char* text;
        int pixels;
    };
    // The split literals matter: a hex escape takes in every hex digit after it, so an A written
    // straight after \xE9 would become part of the number.
    const Case cases[] = {
        {"", 0},
        {"A", 7},
        {"\xE9", 4},
        {"A\xE9", 7 + 4 - 1},
        {"\xE9"
         "A",
         4 + 7},           // no pair that way round
        {"AB\xE9", 7 + 4}, // B is absent: it takes no room, and A's pair
                           // looks at the byte that follows, B
        {"BBB", 0},
        {"A\xE9"
         "A\xE9",
         2 * (7 + 4 - 1)},
        {"AA", 14},
    };
    // A width in UI units is pixels x size / (cell height x aspect): "A" gives 7 x 0.3 / (8 x 4/3)
    // = 0.196875.
    const float size = 0.3f, u = 4.0f / 3.0f;
    for (const Case& c : cases)
        EXPECT_NEAR(Width(f, c.text, size), c.pixels * size / (8 * u), 1e-6) << c.text;
    float w = -1;
    EXPECT_EQ(FntTextWidth(&w, f, size, nullptr), 0);
    EXPECT_EQ(w, 0);
    // The raw form takes a height and a horizontal factor in place of the UI aspect: 10 pixels x
    // 16 / 8 x 0.5 = 10.
    EXPECT_EQ(FntTextWidthRaw(&w, f, 16, 0.5f, "A\xE9"), 0);
    EXPECT_FLOAT_EQ(w, 10 * 16.0f / 8 * 0.5f);
    // The UI's aspect scales UI widths.
    GlSetUiAspect(16.0f / 9.0f);
    // The font was loaded under 4:3, so this also shows that the aspect is read when measuring,
    // not fixed at load.
    EXPECT_NEAR(Width(f, "A", size), 7 * size / (8 * 16.0f / 9.0f), 1e-6);
    // A pair for 0xE9 stored as 233 is never the signed byte -23.
    FntBuilder unsignedPair = TwoGlyphFont();
    unsignedPair.pairs[0].next = 0xE9;
    // u was worked out for 4:3, so the aspect must go back before the next width is compared.
    GlSetUiAspect(4.0f / 3.0f);
    // The full 7 + 4 = 11 pixels are expected; a match with the pair would give 10.
    EXPECT_NEAR(Width(Load(unsignedPair.Bytes(), "u.fnt"), "A\xE9", size), 11 * size / (8 * u), 1e-6);
}

// No font is loaded, so 7 is a handle never given out and 0 is the value for no font. The preset 5
// shows that a refused measurement leaves the output alone.
TEST_F(FntTest, UnknownHandlesChangeNothing)
{
    float w = 5;
    EXPECT_EQ(FntTextWidth(&w, 7, 0.1f, "A"), 1);
    EXPECT_EQ(FntTextWidthRaw(&w, 7, 1, 1, "A"), 1);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(FntDrawText(7, 0, 0, 0.1f, 0xffffffff, "A"), 1);
    EXPECT_EQ(FntDrawTextRaw(0, 0, 0, 0.1f, 0xffffffff, "A"), 1);
    EXPECT_EQ(FntDrawRaw(0, 0, 0, 0, 1, 1, 1, 0xffffffff, "A"), 1);
    EXPECT_EQ(FntRelease(0), 1);
}

TEST_F(FntTest, DamagedFilesAreRefusedWithNothingMade)
{
    struct Case {
        const char* what;
        void (*damage)(FntBuilder& b);
    };
    // Each case spoils one thing in a good font. A's right edge of 31 ends at 31 + 2 = 33 in a
    // 32-wide atlas, and -3 makes its width -1. A start of 0x7fffffff plus its count of 1
    // overflows a signed 32-bit sum, so a plain start + count check would miss it.
    const Case cases[] = {
        {"cell height 0", [](FntBuilder& b) { b.cellHeight = 0; }},
        {"cell height negative", [](FntBuilder& b) { b.cellHeight = -8; }},
        {"width 0", [](FntBuilder& b) { b.width = 0; }},
        {"height negative", [](FntBuilder& b) { b.height = -8; }},
        {"cell past the right edge", [](FntBuilder& b) { b.glyphs['A'].cellRight = 31; }},
        {"cell left negative", [](FntBuilder& b) { b.glyphs['A'].cellLeft = -1; }},
        {"cell right before left", [](FntBuilder& b) { b.glyphs['A'].cellRight = -3; }},
        {"cell below the bottom", [](FntBuilder& b) { b.glyphs[0xE9].cellBottom = 9; }},
        {"cell upside down", [](FntBuilder& b) { b.glyphs[0xE9].cellTop = 5, b.glyphs[0xE9].cellBottom = 4; }},
        {"kerning past the pairs", [](FntBuilder& b) { b.glyphs['A'].kerningCount = 2; }},
        {"kerning start negative", [](FntBuilder& b) { b.glyphs['A'].kerningStart = -1; }},
        {"kerning count negative", [](FntBuilder& b) { b.glyphs['A'].kerningCount = -1; }},
        {"kerning start huge", [](FntBuilder& b) { b.glyphs['A'].kerningStart = 0x7fffffff; }},
        {"block short of W x H", [](FntBuilder& b) { b.blockTexels = 32 * 8 - 1; }},
        {"block beyond W x H", [](FntBuilder& b) { b.blockTexels = 32 * 8 + 1; }},
        {"cube map kind", [](FntBuilder& b) { b.kind = TEX_PACKED_CUBE_RGBA; }},
        {"unknown kind", [](FntBuilder& b) { b.kind = 9; }},
    };
    for (const Case& c : cases) {
        FntBuilder b = TwoGlyphFont();
        c.damage(b);
        // One file name serves all cases, which also means that an entry wrongly kept from a
        // refused load could be found by the next.
        EXPECT_EQ(Load(b.Bytes(), "f.fnt"), 0) << c.what;
    }
    // Raw corruptions of the counts and sizes in the file.
    const std::string good = TwoGlyphFont().Bytes();
    auto patch = [&good](size_t at, int32_t v) {
        std::string s = good;
        std::memcpy(&s[at], &v, 4);
        return s;
    };
    // Offset of the atlas width: past the 4-byte pair count and the single 8-byte pair. The height
    // follows at + 4 and the packed block begins at + 8.
    const size_t sizes = FNT_KERNING_OFFSET + 4 + 8;
    // A face name filling its whole field is ended by the reader.
    std::string unterminated = good;
    // Starts at 4, after the "FNT" tag and its zero byte, and overwrites the name's terminator
    // too.
    unterminated.replace(4, FNT_NAME_SIZE, FNT_NAME_SIZE, 'x');
    const int face = Load(unterminated, "face.fnt");
    ASSERT_NE(face, 0);
    EXPECT_EQ(std::string(FntFind(face)->faceName), std::string(FNT_NAME_SIZE - 1, 'x'));
    // Frees the handle, so that the good font at the end can be expected to get 1 again.
    FntRelease(face);
    EXPECT_EQ(Load("FNX" + good.substr(3), "m.fnt"), 0);
    EXPECT_EQ(Load(patch(FNT_KERNING_OFFSET, -1), "k.fnt"), 0);
    // At 8 bytes a pair this count needs 0x80000000 bytes, one more than a signed 32-bit size can
    // hold.
    EXPECT_EQ(Load(patch(FNT_KERNING_OFFSET, 0x10000000), "k.fnt"), 0);
    EXPECT_EQ(Load(patch(sizes + 8, 7), "p.fnt"), 0);
    EXPECT_EQ(Load(patch(sizes + 8, 0x7fffffff), "p.fnt"), 0);
    // 0x40000 x 8 is 2097152 texels, against the 256 in the block.
    EXPECT_EQ(Load(patch(sizes, 0x40000), "w.fnt"), 0);
    int h = 0;
    EXPECT_EQ(FntLoad(&h, "missing.fnt"), 1);
    // Nothing was left behind: the next font takes the first handle.
    EXPECT_EQ(Load(good, "good.fnt"), 1);
}

TEST_F(FntTest, AFontCutAtEveryOffsetIsRefused)
{
    const std::string good = TwoGlyphFont().Bytes();
    // Ten thousand rewrites of one file: in memory where the machine has it.
    char shm[] = "/dev/shm/morvale_cut_XXXXXX";
    // mkdtemp fills in the template in place, and after chdir the relative names below land in
    // that folder. If either step fails the test runs where it is.
    const bool inMemory = mkdtemp(shm) != nullptr && chdir(shm) == 0;
    // Runs from the empty file up to one byte short, so even a missing last byte must be refused.
    for (size_t n = 0; n < good.size(); n++) {
        Write("cut.fnt", good.substr(0, n));
        int h = 0;
        ASSERT_EQ(FntLoad(&h, "cut.fnt"), 1) << n;
        ASSERT_EQ(h, 0);
    }
    EXPECT_EQ(Load(good, "whole.fnt"), 1);
    if (inMemory) {
        // rmdir removes only an empty folder, so both files go first, and the process steps back
        // to the test's own folder before removing it.
        std::remove("cut.fnt");
        std::remove("whole.fnt");
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        rmdir(shm);
    }
}

TEST_F(FntTest, OverlongNamesAndFailedAllocationsMakeNothing)
{
    const std::string bytes = TwoGlyphFont().Bytes();
    Write("f.fnt", bytes);
    // 259 characters fit the name's field; 260 would be cut into another key.
    const std::string folder(250, 'd');
    ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
    // 250 for the folder, 1 for the slash and 8 for the file make 259. The length is split because
    // one path component usually may not exceed 255.
    const std::string fits = folder + "/" + std::string(259 - folder.size() - 1, 'f');
    Write(fits, bytes);
    int h = 0;
    EXPECT_EQ(FntLoad(&h, fits.c_str()), 0);
    EXPECT_EQ(FntRelease(h), 0);
    EXPECT_EQ(FntLoad(&h, (fits + "x").c_str()), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(FntLoad(&h, nullptr), 1);
    // Lets 0 to 3 allocations through before one fails, and lifts the limit straight after the
    // load. A load that succeeds is released, so the next round reads the file afresh instead of
    // sharing the loaded font.
    for (int allowed = 0; allowed < 4; allowed++) {
        MemFailAfter(allowed);
        const int status = FntLoad(&h, "f.fnt");
        MemFailAfter(-1);
        if (status == 0)
            FntRelease(h);
        else
            EXPECT_EQ(h, 0);
    }
}

TEST_F(FntTest, ShutdownFreesWhatOwnersLeftAndReleasedTexturesComeBack)
{
    const int f = Load(TwoGlyphFont().Bytes());
    // Drops the textures but keeps the fonts and their handles, so FntUploadAll can make the
    // textures again without reading the file.
    FntReleaseAll();
    EXPECT_EQ(FntFind(f)->texture, 0);
    // Without a texture text still measures and draws (binding none).
    EXPECT_GT(Width(f, "A"), 0);
    EXPECT_EQ(FntDrawText(f, 0, 0, 0.1f, 0xffffffff, "A"), 0);
    FntUploadAll();
    EXPECT_NE(FntFind(f)->texture, 0);
    // Loads without a context keep the block for the first context.
    GlDropNoopProcs();
    const int g = Load(SquareFont().Bytes(), "square.fnt");
    EXPECT_EQ(FntFind(g)->texture, 0);
    GlUseNoopProcs();
    FntUploadAll();
    EXPECT_NE(FntFind(g)->texture, 0);
    // Neither font was released by its owner. TearDown calls FntShutdown again, so it must also
    // cope with having nothing left to free.
    FntShutdown();
    EXPECT_EQ(FntFind(f), nullptr);
    EXPECT_EQ(FntFind(g), nullptr);
}
