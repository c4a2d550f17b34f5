// The texture registry's name rules and sharing, the texture budget, and
// paint lists.
#include "engine/scene/mdl_texture.h"
#include "engine/scene/model_paint.h"
#include "tests/engine/scene/paint_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <tuple>
#include <string>

namespace {

// Builds texture descriptions and paint files in memory and checks the registry, the size
// reduction and the paint lookups against results worked out by hand. Desc zeroes a description
// before filling it, so two calls differ only in the arguments given. The sharing test starts the
// registry with MdlInit and gives back each registration before it expects a count of zero. The
// paint test writes its files to a temporary folder and reuses one PaintList, which is freed
// before it is initialised again.
TextureDesc Desc(const char* name, int flags = 0, int w = 64, int h = 32, uint8_t stamp = 1)
{
    TextureDesc d{};
    std::snprintf(d.name, sizeof(d.name), "%s", name);
    d.flags = flags;
    d.width = w;
    d.height = h;
    std::memset(d.stamp, stamp, 16);
    return d;
}

TEST(MdlTextureTest, NameRules)
{
    struct Case {
        const char* name;
        int flags;
    } cases[] = {
        {"screen_live_1", MDL_TEX_SCREEN_LIVE},
        {"rearMirrorLeft", MDL_TEX_MIRROR},
        {"w_decal", MDL_TEX_EDITABLE},
        {"paint_w_", 0},
        {"mirror_screen_live", MDL_TEX_MIRROR | MDL_TEX_SCREEN_LIVE},
    };
    // Bit 0x1 goes in as the caller's own flag and must come out beside those the name adds. The
    // prefix "w_" counts at the start of w_decal but not at the end of paint_w_, and
    // mirror_screen_live gains two flags at once.
    for (const Case& c : cases)
        EXPECT_EQ(MdlTexNameFlags(c.name, 0x1), 0x1 | c.flags) << c.name;
}

TEST(MdlTextureTest, SizesWhosePixelsFit)
{
    // 32768 x 32768 is 2^30 pixels, which a 32-bit int still holds, so the limit lies below plain
    // overflow of the count; 2^28 pixels pass. The products of the last two rows do overflow an
    // int.
    struct Case {
        int w, h;
        bool fits;
    } cases[] = {{1, 1, true},  {8192, 8192, true}, {16384, 16384, true},   {32768, 32768, false},
                 {0, 4, false}, {4, -1, false},     {0x7fffffff, 2, false}, {0x7fffffff, 0x7fffffff, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MdlTexSizeFits(c.w, c.h), c.fits) << c.w << " x " << c.h;
}

TEST(MdlTextureTest, SharingByNameSizeAndStamps)
{
    MdlInit();
    TextureDesc a = Desc("tank", 0x1), b = Desc("TANK", 0x10), c = Desc("tank", 0, 64, 32, 2);
    TextureEntry *ea, *eb, *ec;
    // A return of 0 means a new entry was made, 1 that an existing one was found. TANK finds tank,
    // so case is ignored.
    EXPECT_EQ(MdlTexRegister(&ea, &a), 0);
    EXPECT_EQ(MdlTexRegister(&eb, &b), 1) << "flags take no part";
    EXPECT_EQ(ea, eb);
    EXPECT_EQ(ea->gl.flags, 0x1) << "the first registration's flags stay";
    EXPECT_EQ(MdlTexRegister(&ec, &c), 0) << "another stamp";
    TextureDesc m1 = Desc("mirror"), m2 = Desc("mirror");
    TextureEntry *em1, *em2;
    EXPECT_EQ(MdlTexRegister(&em1, &m1), 0);
    EXPECT_EQ(MdlTexRegister(&em2, &m2), 0) << "mirrors are never shared";
    EXPECT_NE(em1, em2);
    TextureDescFrame f1{}, f2{};
    f2.stamp[0] = 9;
    TextureDesc fa = Desc("anim"), fb = Desc("anim");
    fa.frameCount = fb.frameCount = 1;
    fa.frames = &f1;
    fb.frames = &f2;
    TextureEntry *efa, *efb;
    EXPECT_EQ(MdlTexRegister(&efa, &fa), 0);
    EXPECT_EQ(MdlTexRegister(&efb, &fb), 0) << "frame stamps are part of the identity";
    EXPECT_EQ(MdlTexCount(), 6);
    // Seven releases for six entries: ea and eb are one entry registered twice, and it goes only
    // when both registrations are given back.
    for (TextureEntry* e : {ea, eb, ec, em1, em2, efa, efb})
        MdlTexRelease(e);
    EXPECT_EQ(MdlTexCount(), 0);
}

TEST(MdlTextureTest, Budget)
{
    // In the first row the textures hold 1048576 + 65536 pixels. Halving both sides of the larger
    // one leaves 327680, already under half the sum, so the 256 x 256 texture keeps its size.
    struct Case {
        const char* what;
        int percent;
        int w[3], h[3];
        bool fixed[3];
        int wantW[3], wantH[3];
    } cases[] = {
        {"half of 1024 and 256",
         50,
         {1024, 256, 0},
         {1024, 256, 0},
         {false, false, true},
         {512, 256, 0},
         {512, 256, 0}},
        {"order does not matter",
         50,
         {256, 1024, 0},
         {256, 1024, 0},
         {false, false, true},
         {256, 512, 0},
         {256, 512, 0}},
        {"p = 0 reduces nothing", 0, {1024, 256, 8}, {1024, 256, 8}, {}, {1024, 256, 8}, {1024, 256, 8}},
        {"p below 0 reduces nothing", -5, {1024, 256, 8}, {1024, 256, 8}, {}, {1024, 256, 8}, {1024, 256, 8}},
        {"p over 100 makes every unfixed 1 x 1",
         150,
         {1024, 256, 64},
         {16, 256, 64},
         {false, false, true},
         {1, 1, 64},
         {1, 1, 64}},
        {"a side stops at 1", 100, {1024, 1, 0}, {4, 1, 0}, {false, false, true}, {1, 1, 0}, {1, 1, 0}},
    };
    for (const Case& c : cases) {
        int w[3], h[3];
        // The budget call writes the new sizes over its input, so it works on copies of the
        // constant case.
        std::memcpy(w, c.w, sizeof(w));
        std::memcpy(h, c.h, sizeof(h));
        MdlTexBudget(3, w, h, c.fixed, c.percent);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(w[i], c.wantW[i]) << c.what << " " << i;
            EXPECT_EQ(h[i], c.wantH[i]) << c.what << " " << i;
        }
    }
}

class PaintListTest : public TempFolderTest {};

// A paint entry list: (name, width, height) each with 8 bytes of data.
std::string PaintOf(std::initializer_list<std::tuple<const char*, int, int>> entries)
{
    // The length of 4 keeps the zero byte after PNT; without it the string would end at that byte.
    std::string b("PNT\0", 4);
    b += paintfix::Name100("model");
    paintfix::Put32(b, static_cast<int32_t>(entries.size()));
    for (const auto& [name, w, h] : entries) {
        b += paintfix::Name100(name);
        paintfix::Put32(b, w);
        paintfix::Put32(b, h);
        b.append(16, '\x11');
        // This is the length of the data that follows, so the 8 here and in the next append must
        // change together.
        paintfix::Put32(b, 8);
        b.append(8, '\x55');
    }
    return b;
}

TEST_F(PaintListTest, FilesAndLookups)
{
    Write("a.pnt", PaintOf({{"tank", 64, 64}, {"tank#2", 64, 64}, {"seat", 32, 32}, {"seat#2", 16, 16}}));
    Write("b.pnt", PaintOf({{"fork", 8, 8}}));
    PaintList list;
    MdlPaintListInit(&list);
    MdlPaintListAddAll(&list, "a.pnt|b.pnt|");
    EXPECT_EQ(list.fileCount, 2) << "the empty last piece is skipped";
    EXPECT_EQ(list.entryCount, 5);

    TextureDescFrame frame{};
    TextureDesc tank{};
    std::snprintf(tank.name, sizeof(tank.name), "TANK");
    tank.frameCount = 1;
    tank.frames = &frame;
    // Results are one-based and count on across files: tank is 1, tank#2 is 2, seat is 3, seat#2
    // is 4 and fork is 5. Zero means no match.
    EXPECT_EQ(MdlFindTextureSource(&list, &tank), 1);
    EXPECT_EQ(tank.width, 64);
    EXPECT_EQ(frame.paintSource, 2);
    TextureDesc seat = tank;
    std::snprintf(seat.name, sizeof(seat.name), "seat");
    EXPECT_EQ(MdlFindTextureSource(&list, &seat), 0) << "a frame of another size";
    seat.frameCount = 0;
    EXPECT_EQ(MdlFindTextureSource(&list, &seat), 3) << "no frame asked for";
    TextureDesc fork{};
    std::snprintf(fork.name, sizeof(fork.name), "fork");
    EXPECT_EQ(MdlFindTextureSource(&list, &fork), 5);
    int size = 0, kind = 0;
    uint8_t* data = nullptr;
    // Five entries are loaded, so 6 is the first number past the end.
    EXPECT_EQ(MdlReadPaintTexture(&list, 6, &size, &data, &kind, nullptr, 0), 1);
    EXPECT_EQ(MdlReadEmbeddedTexture(nullptr, 1, &size, &data), 1) << "a null list finds nothing";
    MdlPaintListFree(&list);

    MdlPaintListInit(&list);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(MdlPaintListAdd(&list, "b.pnt"), 0);
    EXPECT_EQ(MdlPaintListAdd(&list, "b.pnt"), 1) << "an 11th file is refused";
    MdlPaintListFree(&list);

    // A path longer than a path field is left out rather than cut into
    // another name.
    const std::string folder(200, 'a');
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string cut = folder + "/" + std::string(58, 'b');
    const std::string longName = cut + "x.pnt";
    // The folder, the slash and 58 letters make 259 characters, and the full path has 264. A file
    // really exists at the shorter name, so a path cut there would open it and give a file count
    // of 1.
    Write(cut, PaintOf({{"cut", 8, 8}}));
    MdlPaintListInit(&list);
    MdlPaintListAddAll(&list, longName.c_str());
    EXPECT_EQ(list.fileCount, 0);
    MdlPaintListFree(&list);
}

} // namespace
