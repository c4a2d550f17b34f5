// Sprites on a real context: sheet cells, animation frames, the colour
// multiply, and a new context drawing the same pixels.
#include "engine/gui/spr_sprite.h"

#include "tests/engine/gui/gui_gl_fixture.h"
#include "tests/engine/gui/spr_fixture.h"

#include <gtest/gtest.h>

namespace {
// Each test opens a target, writes its images, loads them through the sprite services and judges
// the drawing by pixels read back. Nothing can be loaded or drawn before Open has made a context.
class SprGl : public GuiGlTest {
protected:
    int Load(const char* name)
    {
        int h = 0;
        EXPECT_EQ(SprLoad(name, &h), 0) << name;
        return h;
    }
    // The colour at the centre of a full-target draw, as 0xRRGGBB.
    uint32_t Centre()
    {
        // Both sides of a comparison drop alpha: At gives 0xRRGGBB, so expected cell colours are
        // shifted right by 8.
        const auto px = Grab();
        return At(px, w_ / 2, h_ / 2);
    }
};
} // namespace

TEST_F(SprGl, SheetCellsRowByRowFromTheTopLeft)
{
    Open(160, 120);
    ASSERT_EQ(WriteSheetTga("cells.tga"), 0);
    Write("cells.arr", "sprite = cells.tga\nnum_x_slots = 4\nnum_y_slots = 2\n");
    const int h = Load("cells.arr");
    struct Case {
        int slot, cell;
    };
    // Slot 9 lies below the last row: the row is limited to it.
    const Case cases[] = {{0, 0}, {2, 2}, {5, 5}, {7, 7}, {9, 5}, {4, 4}};
    // With 4 columns and 2 rows, slot 9 is column 9 % 4 = 1 in row 9 / 4 = 2, limited to row 1,
    // which shows cell 1 * 4 + 1 = 5.
    for (const Case& c : cases) {
        Clear();
        ASSERT_EQ(SprDrawFrame(h, c.slot, 0, 0, 1, 1), 0);
        EXPECT_EQ(Centre(), CellColour(c.cell) >> 8) << "slot " << c.slot;
    }
}

TEST_F(SprGl, AnimationsDrawTheFrameOfTheirClock)
{
    Open(64, 64);
    for (int i = 0; i < 4; i++)
        ASSERT_EQ(WriteSolidTga("f" + std::to_string(i) + ".tga", 2, 2, CellColour(i)), 0);
    const std::string frames = "frame0 = f0.tga\nframe1 = f1.tga\nframe2 = f2.tga\nframe3 = f3.tga\n";
    Write("loop.frm", "num_frames = 4\nanimate = 1\nanim_length = 2\nanim_loop = 1\n" + frames);
    Write("once.frm", "num_frames = 4\nanimate = 1\nanim_length = 2\nanim_loop = 0\n" + frames);
    Write("pos.frm", "num_frames = 4\nanimate = 1\n" + frames);
    const int loop = Load("loop.frm"), once = Load("once.frm"), pos = Load("pos.frm");
    auto shows = [this](int h) {
        // Clearing first keeps a draw that does nothing from passing on the pixels of the previous
        // one.
        Clear();
        SprDraw(h, 0, 0, 1, 1);
        return Centre();
    };
    EXPECT_EQ(shows(loop), CellColour(0) >> 8);
    // Four frames over 2 seconds last 0.5 each, so 1.5 gives frame 3 and a total of 2.0 wraps the
    // looping one to frame 0.
    SprAdvanceClocks(1.5f);
    EXPECT_EQ(shows(loop), CellColour(3) >> 8);
    EXPECT_EQ(shows(once), CellColour(3) >> 8);
    SprAdvanceClocks(0.5f);
    EXPECT_EQ(shows(loop), CellColour(0) >> 8);
    SprAdvanceClocks(5);
    EXPECT_EQ(shows(once), CellColour(3) >> 8);
    EXPECT_EQ(shows(pos), CellColour(0) >> 8);
    SprSetAnimPos(pos, 0.5f);
    EXPECT_EQ(shows(pos), CellColour(2) >> 8);
    // The colour multiplies the image.
    Clear();
    SprDrawUi(pos, 0, 0, 1, 1, 0xff7f7f7f);
    // Frame 2 has blue 0xc8, so 200 * 127 / 255 gives 99; the margin of 2 allows for rounding.
    EXPECT_NEAR(static_cast<int>(Centre() & 0xff), 0xc8 * 0x7f / 255, 2);
}

TEST_F(SprGl, ANewContextDrawsTheSamePixels)
{
    Open(128, 96);
    ASSERT_EQ(WriteSheetTga("cells.tga"), 0);
    const int h = Load("cells.tga");
    SprDraw(h, 0.1f, 0.1f, 0.9f, 0.8f);
    const auto before = Grab();
    SprReleaseAll();
    EXPECT_EQ(SprFind(h)->frames[0].texture, 0);
    Open(128, 96);
    // Textures belong to their context, so the upload must follow the second Open. The handle
    // stays valid throughout.
    SprUploadAll();
    SprDraw(h, 0.1f, 0.1f, 0.9f, 0.8f);
    EXPECT_TRUE(Grab() == before);
}
