// Sprites without a display (GL on no-op functions, leaks checked): sharing,
// the texture layout of the pixels, animation clocks and frame choice, sheet
// keys, texture packs, and failed loads that leave nothing behind.
#include "engine/gui/spr_sprite.h"

#include "engine/core/cfg_file.h"
#include "engine/core/checksum.h"
#include "engine/core/mem.h"
#include "engine/render/tex_packed.h"
#include "tests/engine/gui/spr_fixture.h"
#include "tests/support/gl_noop.h"
#include "tests/support/temp_folder.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// The no-op GL functions are in place before SprInit and stay until SprShutdown has finished, so
// GL calls made by loading, drawing or freeing sprites have somewhere to go. Tests may therefore
// leave sprites loaded.
class SprTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GlUseNoopProcs();
        SprInit();
    }
    void TearDown() override
    {
        SprShutdown();
        // A test may have set pack hooks; clearing them makes the next test start without any.
        SprSetTexturePackHooks(nullptr);
        GlDropNoopProcs();
        TempFolderTest::TearDown();
    }
    static int Load(const std::string& name)
    {
        // Starting at -1 shows that SprLoad writes the handle itself: success must come with a
        // nonzero handle and failure with 0.
        int h = -1;
        const int status = SprLoad(name.c_str(), &h);
        EXPECT_EQ(status == 0, h != 0) << name;
        return h;
    }
    // Four frames of 2 x 2 pixels in "anims/", and an animation file there.
    void WriteAnimation(const std::string& keys, const char* name = "anims/run.frm")
    {
        // The -p matters because one test calls this repeatedly in the same folder.
        ASSERT_EQ(system("mkdir -p anims"), 0);
        for (int i = 0; i < 4; i++)
            ASSERT_EQ(WriteSolidTga("anims/f" + std::to_string(i) + ".tga", 2, 2, CellColour(i)), 0);
        // The frame keys carry no folder although the images lie in anims/, so a load only
        // succeeds if frames are looked up beside the animation file.
        Write(name, keys + "frame0 = f0.tga\nframe1 = f1.tga\nframe2 = f2.tga\nframe3 = f3.tga\n");
    }
};

} // namespace

TEST_F(SprTest, ImagesAreSharedAndLaidOutAsTextures)
{
    // Red in the bottom row, blue above.
    ASSERT_EQ(WriteTga("img.tga", 100, 50, [](int, int y) { return y == 49 ? 0xff0000ffu : 0x0000ffffu; }), 0);
    const int a = Load("img.tga");
    // Names are matched without regard to case, so this adds a second reference to the same sprite
    // instead of reading a new one.
    EXPECT_EQ(Load("IMG.TGA"), a);
    const Sprite* s = SprFind(a);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->refCount, 2);
    EXPECT_EQ(s->frameCount, 1);
    // Texture sides grow to the next power of two, 100 to 128 and 50 to 64. The image's share of
    // each is 100 / 128 = 50 / 64 = 0.78125, which becomes the upper texture coordinate.
    EXPECT_EQ(s->texWidth, 128);
    EXPECT_EQ(s->texHeight, 64);
    EXPECT_FLOAT_EQ(s->umax, 0.78125f);
    EXPECT_FLOAT_EQ(s->vmax, 0.78125f);
    EXPECT_EQ(s->umin, 0);
    EXPECT_EQ(s->vmin, 0);
    // Bottom row first at texture pitch, the image in the lower-left corner.
    const uint8_t* px = s->frames[0].pixels;
    // The generated image is red only at y = 49, its last row from the top, so red in the first
    // stored pixel proves the rows were flipped.
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[(128 * 1) * 4 + 2], 255); // second row: blue
    EXPECT_EQ(px[99 * 4 + 3], 255);
    EXPECT_EQ(px[100 * 4 + 3], 0);        // beyond the image: zero
    EXPECT_EQ(px[(128 * 50) * 4 + 3], 0); // above it too
    // The checksum covers the whole texture, 128 * 64 * 4 = 32768 bytes, so the zeroed padding
    // counts too and must be the same on every load.
    EXPECT_EQ(s->frames[0].checksum, SumFletcher16(px, 128 * 64 * 4));
    EXPECT_NE(s->frames[0].texture, 0);
    // Two loads need two releases. The first only lowers the count, the second frees the sprite,
    // and a third finds no such handle and returns 1.
    EXPECT_EQ(SprRelease(a), 0);
    EXPECT_NE(SprFind(a), nullptr);
    EXPECT_EQ(SprRelease(a), 0);
    EXPECT_EQ(SprFind(a), nullptr);
    EXPECT_EQ(SprRelease(a), 1);
}

TEST_F(SprTest, AnimationsAreNeverShared)
{
    WriteAnimation("num_frames = 4\nanimate = 1\nanim_length = 2\nanim_loop = 1\n");
    // Each animation has its own clock, so a second load of the same file must give a separate
    // sprite rather than another reference.
    const int a = Load("anims/run.frm"), b = Load("anims/run.frm");
    ASSERT_NE(a, 0);
    EXPECT_NE(a, b);
    const Sprite* s = SprFind(a);
    EXPECT_EQ(s->frameCount, 4);
    EXPECT_EQ(s->animate, 1);
    EXPECT_EQ(s->loop, 1);
    EXPECT_FLOAT_EQ(s->length, 2);
    EXPECT_EQ(s->texWidth, 2);
    // Each frame's own pixels, each with its own checksum.
    EXPECT_EQ(s->frames[1].pixels[1], 200); // green
    EXPECT_EQ(s->frames[2].pixels[2], 200); // blue
    EXPECT_NE(s->frames[0].checksum, s->frames[1].checksum);
    // Clocks are per sprite.
    SprSetAnimPos(a, 0.75f);
    EXPECT_EQ(SprFind(b)->clock, 0);
}

TEST_F(SprTest, ClocksChooseTheFrame)
{
    struct Case {
        const char* keys;
        float seconds;
        int frame;
    };
    const char* loop = "num_frames = 4\nanimate = 1\nanim_length = 2\nanim_loop = 1\n";
    const char* once = "num_frames = 4\nanimate = 1\nanim_length = 2\nanim_loop = 0\n";
    const char* still = "num_frames = 4\nanimate = 0\nanim_length = 2\nanim_loop = 1\n";
    // The frame is clock / length * count, rounded down. With 4 frames in 2 seconds, 0.49 gives
    // 0.98 and so frame 0, while 0.5 gives frame 1. At 2.0 a loop starts again at frame 0, but a
    // single run stays on frame 3. With animate = 0 the frame remains 0.
    const Case cases[] = {
        {loop, 0, 0},    {loop, 0.49f, 0}, {loop, 0.5f, 1},  {loop, 1.5f, 3}, {loop, 1.99f, 3}, {loop, 2.0f, 0},
        {loop, 2.5f, 1}, {once, 0.5f, 1},  {once, 1.99f, 3}, {once, 2.0f, 3}, {once, 30.0f, 3}, {still, 1.5f, 0},
    };
    for (const Case& c : cases) {
        // The same file is rewritten for every case. This works because animations are not shared
        // and the previous handle is released at the end of the round, so each load reads the new
        // keys.
        WriteAnimation(c.keys);
        const int h = Load("anims/run.frm");
        // In frame-sized steps, as the renderer's tick would.
        for (float t = 0; t + 0.25f <= c.seconds; t += 0.25f)
            SprAdvanceClocks(0.25f);
        // The remainder after whole steps: 1.99 seconds are seven steps of 0.25 and then 0.24.
        // Quarter steps are exact in floating point, so the cases at 0.5 and 2.0 land precisely on
        // their boundaries.
        const float rest = c.seconds - 0.25f * static_cast<int>(c.seconds / 0.25f);
        SprAdvanceClocks(rest);
        EXPECT_EQ(SprCurrentFrame(SprFind(h)), c.frame) << c.keys << " at " << c.seconds;
        // The pointer comparison is enough because the table holds the very pointer named once.
        // Only the 30 second case gets here; its clock must have stopped at the length of 2
        // instead of counting on.
        if (c.keys == once && c.seconds > 2) {
            EXPECT_FLOAT_EQ(SprFind(h)->clock, 2);
        }
        SprRelease(h);
    }
}

TEST_F(SprTest, WithoutALengthThePositionIsSetFromOutside)
{
    WriteAnimation("num_frames = 4\nanimate = 1\n");
    const int h = Load("anims/run.frm");
    struct Case {
        float position;
        int frame;
        float clock;
    };
    // Without a length the clock is a position limited to 0..1, and the frame is position * 4
    // rounded down: 0.3 gives 1.2 and so frame 1. Position 1.0 would give 4, one past the end, and
    // is limited to frame 3. The values 1.7 and -0.3 are first limited to 1 and 0.
    const Case cases[] = {{0.5f, 2, 0.5f}, {1.0f, 3, 1.0f}, {1.7f, 3, 1.0f}, {-0.3f, 0, 0.0f}, {0.3f, 1, 0.3f}};
    for (const Case& c : cases) {
        EXPECT_EQ(SprSetAnimPos(h, c.position), 0);
        SprAdvanceClocks(5); // never runs by itself
        EXPECT_FLOAT_EQ(SprFind(h)->clock, c.clock) << c.position;
        EXPECT_EQ(SprCurrentFrame(SprFind(h)), c.frame) << c.position;
    }
    EXPECT_EQ(SprResetAnim(h), 0);
    EXPECT_EQ(SprFind(h)->clock, 0);
    // No sprite has handle 99, so both services report 1 instead of touching a clock.
    EXPECT_EQ(SprSetAnimPos(99, 0.5f), 1);
    EXPECT_EQ(SprResetAnim(99), 1);
}

TEST_F(SprTest, SheetsReadTheirKeysAndKeepTheSlot)
{
    ASSERT_EQ(system("mkdir -p ui"), 0);
    ASSERT_EQ(WriteSheetTga("ui/cells.tga"), 0);
    Write("ui/cells.arr", "sprite = cells.tga\nnum_x_slots = 4\nnum_y_slots = 2\n");
    const int h = Load("ui/cells.arr");
    const Sprite* s = SprFind(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->slotsAcross, 4);
    EXPECT_EQ(s->slotsDown, 2);
    EXPECT_EQ(s->slot, 0);
    EXPECT_EQ(s->imageWidth, 32);
    EXPECT_EQ(SprDrawFrame(h, 5, 0, 0, 1, 1), 0);
    // Drawing a frame stores its slot in the sprite, so the choice outlives the call and is common
    // to everyone sharing the handle.
    EXPECT_EQ(s->slot, 5);
    // Any slot draws: negative and huge ones stay inside the arithmetic.
    EXPECT_EQ(SprDrawFrame(h, -2147483647 - 1, 0, 0, 1, 1), 0);
    EXPECT_EQ(SprDrawFrame(99, 1, 0, 0, 1, 1), 1);
    // An image file named twice, once as a sheet's image: still one sprite.
    EXPECT_EQ(Load("ui/cells.arr"), h);
}

TEST_F(SprTest, FailedLoadsLeaveNothingBehind)
{
    WriteAnimation("num_frames = 4\nanimate = 1\n");
    ASSERT_EQ(WriteSolidTga("anims/big.tga", 4, 4, 0xffffffff), 0);
    struct Case {
        const char* what;
        const char* file;
        const char* keys;
    };
    // The cases stop at different stages, some after a first frame has already been read. Those
    // must give back that frame as well as the configuration file. In the size case a 4 x 4 image
    // follows a 2 x 2 one, and all frames must match the first.
    const Case cases[] = {
        {"missing frame image", "anims/a.frm", "num_frames = 2\nframe0 = f0.tga\nframe1 = none.tga\n"},
        {"missing frame key", "anims/b.frm", "num_frames = 3\nframe0 = f0.tga\nframe1 = f1.tga\n"},
        {"frame of another size", "anims/c.frm", "num_frames = 2\nframe0 = f0.tga\nframe1 = big.tga\n"},
        {"count past its keys", "anims/d.frm", "num_frames = 1000000000\nframe0 = f0.tga\nframe1 = f1.tga\n"},
        {"sheet without image", "anims/e.arr", "num_x_slots = 2\nnum_y_slots = 2\n"},
        {"sheet of a missing image", "anims/f.arr", "sprite = none.tga\n"},
    };
    for (const Case& c : cases) {
        Write(c.file, c.keys);
        int h = -1;
        EXPECT_EQ(SprLoad(c.file, &h), 1) << c.what;
        EXPECT_EQ(h, 0) << c.what;
    }
    int h = -1;
    EXPECT_EQ(SprLoad("anims/none.frm", &h), 1);
    EXPECT_EQ(SprLoad("none.tga", &h), 1);
    EXPECT_EQ(SprLoad(nullptr, &h), 1);
    // 255 characters fit the name's field; a longer name would be cut into
    // another sprite's key.
    EXPECT_EQ(SprLoad((std::string(252, 'n') + ".tga").c_str(), &h), 1);
    // The last name is 252 + 4 = 256 characters, one more than the field takes.
    EXPECT_EQ(h, 0);
    // Every configuration slot was given back, and no sprite was kept.
    int slots[CFG_FILE_COUNT];
    // Opening as many files as there are slots can only succeed if none of the failed loads kept
    // one open.
    for (int& s : slots)
        EXPECT_EQ(CfgOpen(&s, "anims/run.frm"), 0);
    for (int s : slots)
        CfgClose(s);
    // Handle 1 shows that the sprite table is empty again; a sprite left by a failed load would
    // have taken that place.
    EXPECT_EQ(Load("anims/f0.tga"), 1);
    // Repeats the load under allocation limits of 0 to 5 and lifts the limit with -1 before
    // looking at the result. Both outcomes are accepted: a successful load is released, and a
    // failed one must have set the handle to 0.
    for (int allowed = 0; allowed < 6; allowed++) {
        MemFailAfter(allowed);
        const int status = SprLoad("anims/run.frm", &h);
        MemFailAfter(-1);
        if (status == 0)
            SprRelease(h);
        else
            EXPECT_EQ(h, 0);
    }
}

TEST_F(SprTest, AnAnimationWithoutFramesHasNoBlock)
{
    Write("empty.frm", "num_frames = 0\nanimate = 1\n");
    // Zero frames is a valid load with a real handle but a null frame block. Every draw must
    // therefore refuse with 1 before it indexes the frames.
    const int h = Load("empty.frm");
    ASSERT_NE(h, 0);
    EXPECT_EQ(SprFind(h)->frames, nullptr);
    EXPECT_EQ(SprDraw(h, 0, 0, 1, 1), 1);
    EXPECT_EQ(SprDrawRaw(h, 0, 0, 1, 1, 0xffffffff), 1);
    const float quad[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    EXPECT_EQ(DrwTexQuad(h, quad, 0xffffffff), 1);
    EXPECT_EQ(DrwTexQuadRaw(0, quad, 0xffffffff), 1);
    // These two walk over all sprites, so they must also get past one whose frame block is null.
    SprAdvanceClocks(1);
    SprUploadAll();
}

namespace {

// Texture packs as the scene will hand them over: named entries of packed
// pixels.
struct FakePack {
    // The size travels apart from the pixels: findTextureSource reports it, while
    // readEmbeddedTexture hands out only the block.
    int width, height;
    std::vector<uint8_t> block; // packed data behind the size
};
// Keys are bare names without folder or extension. The map's sorted order also supplies the entry
// numbers the hooks pass around.
std::map<std::string, FakePack> gPackEntries;
// Raised by listInit and lowered by listFree, so 0 after a load means that its list was given
// back, whether the load succeeded or failed.
int gListsOpen;

// Builds hooks whose functions capture nothing and work on the two globals above. A load opens a
// list, adds the pack file, asks for a texture by name, reads it by number and frees the list.
SprTexturePackHooks FakePackHooks()
{
    SprTexturePackHooks h{};
    h.listInit = []() -> void* {
        gListsOpen++;
        return &gPackEntries;
    };
    // Only paint.pnt counts as an existing pack; 1 reports any other as missing.
    h.listAdd = [](void*, const char* file) { return std::string(file) == "paint.pnt" ? 0 : 1; };
    h.listFree = [](void*) { gListsOpen--; };
    h.findTextureSource = [](void*, const char* name, int* w, int* h) {
        // Numbers start at 1 because 0 is the answer for a name that is not in the pack.
        int i = 1;
        for (const auto& [key, entry] : gPackEntries) {
            if (key == name) {
                *w = entry.width;
                *h = entry.height;
                return i;
            }
            i++;
        }
        return 0;
    };
    // Turns the number back into a map position, so the entries must not change between finding
    // and reading. The copy comes from malloc and no pointer to it is kept here, so freeing it
    // falls to the caller.
    h.readEmbeddedTexture = [](void*, int index, int* size, uint8_t** data) {
        auto it = gPackEntries.begin();
        std::advance(it, index - 1);
        *size = static_cast<int>(it->second.block.size());
        *data = static_cast<uint8_t*>(std::malloc(it->second.block.size()));
        std::memcpy(*data, it->second.block.data(), it->second.block.size());
        return 0;
    };
    return h;
}

// Makes an entry in which every byte of the unpacked pixels is value. The bytes argument is the
// storage for one pixel position, so a cube map passes 3 * 6 for its six faces.
FakePack Packed(int w, int h, int format, int bytes, uint8_t value)
{
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * bytes, value);
    std::vector<uint8_t> out;
    TexWritePackedBlock(px.data(), static_cast<int>(px.size()), format, &out);
    // The first four bytes of the written block are its size, which the hook reports separately,
    // so only the data behind them is kept.
    return {w, h, std::vector<uint8_t>(out.begin() + 4, out.end())};
}

} // namespace

TEST_F(SprTest, TexturePacksStandInForImageFiles)
{
    int h = -1;
    ASSERT_EQ(WriteSolidTga("team.tga", 2, 2, 0x0000ffff), 0);
    // No scene yet: every pack counts as missing, the file is read.
    ASSERT_EQ(SprLoadFrom("team.tga", "paint.pnt", &h), 0);
    // The file is solid blue, so 255 in the third byte shows that the pixels came from it.
    EXPECT_EQ(SprFind(h)->frames[0].pixels[2], 255);
    SprRelease(h);

    const SprTexturePackHooks hooks = FakePackHooks();
    SprSetTexturePackHooks(&hooks);
    gPackEntries.clear();
    gPackEntries["team"] = Packed(3, 2, TEX_PACKED_RGB, 3, 200);
    // No file exists at this path. The load works because the pack is searched for team, the name
    // without its folder and extension.
    ASSERT_EQ(SprLoadFrom("bikes/x/team.tga", "paint.pnt", &h), 0);
    EXPECT_EQ(gListsOpen, 0);
    const Sprite* s = SprFind(h);
    EXPECT_EQ(s->imageWidth, 3);
    EXPECT_EQ(s->texWidth, 4);
    // Widened to RGBA at texture pitch.
    const uint8_t* px = s->frames[0].pixels;
    // The 3 x 2 entry becomes a texture 4 wide. Its three-byte pixels gain alpha 255, the fourth
    // pixel of a row is zero padding, and the second row starts at pixel 4.
    EXPECT_EQ(px[0], 200);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[2 * 4 + 3], 255);
    EXPECT_EQ(px[3 * 4 + 3], 0);
    EXPECT_EQ(px[4 * 4 + 0], 200); // second row at pitch 4
    SprRelease(h);

    // A frame sized unlike the first, or no 2D image, fails the load.
    ASSERT_EQ(system("mkdir -p anims"), 0);
    // The pack has no entry f0, so this frame comes from the file while the others come from the
    // pack. One animation can mix both sources.
    ASSERT_EQ(WriteSolidTga("anims/f0.tga", 3, 2, 0xffffffff), 0);
    gPackEntries["f1"] = Packed(2, 2, TEX_PACKED_RGBA, 4, 9);
    gPackEntries["f2"] = Packed(3, 2, TEX_PACKED_ALPHA, 1, 77);
    gPackEntries["f3"] = Packed(3, 3, TEX_PACKED_CUBE_RGB, 3 * 6, 1);
    Write("anims/a.frm", "num_frames = 2\nframe0 = f0.tga\nframe1 = f2.tga\n");
    ASSERT_EQ(SprLoadFrom("anims/a.frm", "paint.pnt", &h), 0);
    // An alpha-only entry becomes white pixels that carry its value as alpha, and its 3 x 2 size
    // matches the first frame.
    EXPECT_EQ(SprFind(h)->frames[1].pixels[0], 255);
    EXPECT_EQ(SprFind(h)->frames[1].pixels[3], 77);
    Write("anims/b.frm", "num_frames = 2\nframe0 = f0.tga\nframe1 = f1.tga\n");
    // The second frame is 2 x 2 after one of 3 x 2, so the whole load is refused.
    EXPECT_EQ(SprLoadFrom("anims/b.frm", "paint.pnt", &h), 1);
    Write("anims/c.frm", "num_frames = 1\nframe0 = f3.tga\n");
    // The entry is found, but a cube map is not a 2D image and cannot be a frame.
    EXPECT_EQ(SprLoadFrom("anims/c.frm", "paint.pnt", &h), 1);
    EXPECT_EQ(gListsOpen, 0);
}

TEST_F(SprTest, ContextLossAndShutdown)
{
    ASSERT_EQ(WriteSolidTga("a.tga", 5, 3, 0x11223344), 0);
    const int h = Load("a.tga");
    const int checksum = SprFind(h)->frames[0].checksum;
    // Only the texture names go; handle, pixels and checksum stay. Drawing in this state still
    // returns 0, and SprUploadAll makes new textures from the kept pixels.
    SprReleaseAll();
    EXPECT_EQ(SprFind(h)->frames[0].texture, 0);
    EXPECT_EQ(SprDraw(h, 0, 0, 1, 1), 0);
    SprUploadAll();
    EXPECT_NE(SprFind(h)->frames[0].texture, 0);
    EXPECT_EQ(SprFind(h)->frames[0].checksum, checksum);
    // What owners left goes with the renderer.
    Load("a.tga");
    // The sprite has two references here and goes all the same. TearDown calls SprShutdown once
    // more, so a second call must do no harm.
    SprShutdown();
    EXPECT_EQ(SprFind(h), nullptr);
}
