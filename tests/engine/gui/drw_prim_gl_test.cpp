// 2D primitives on a real context: the UI area on wide and narrow targets,
// raw against corrected drawing, the colour's byte order, outlines and
// lines, the render state every primitive leaves, and primitives gathered
// into runs drawing what they would draw one by one.
#include "engine/gui/drw_prim.h"

#include "engine/gui/fnt_font.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"
#include "tests/engine/gui/spr_fixture.h"

#include <gtest/gtest.h>

namespace {
class DrwGl : public GuiGlTest {};
} // namespace

TEST_F(DrwGl, AFullUiRectangleCoversExactlyTheUiArea)
{
    struct Case {
        int w, h;
        GuiBox box;
    };
    // UI 4:3: pillar bands of 0.125 on 16:9, letter bands of 0.03125 on 5:4.
    const Case cases[] = {{640, 360, {80, 0, 560, 360}}, {640, 512, {0, 16, 640, 496}}, {640, 480, {0, 0, 640, 480}}};
    for (const Case& c : cases) {
        Open(c.w, c.h);
        ASSERT_EQ(DrwRectFilled(0, 0, 1, 1, 0xff336699), 0);
        const auto px = Grab();
        EXPECT_EQ(Lit(px), c.box) << c.w << "x" << c.h;
        // Red in the low byte, blue in the third.
        EXPECT_EQ(At(px, c.w / 2, c.h / 2), 0x996633u);
    }
}

TEST_F(DrwGl, RawEqualsCorrectedAtEqualAspects)
{
    Open(640, 480);
    const float quad[12] = {0.1f, 0.1f, 0, 0.2f, 0.8f, 0, 0.7f, 0.9f, 0, 0.6f, 0.15f, 0};
    struct Pair {
        int (*corrected)();
        int (*raw)();
    };
    const Pair pairs[] = {
        {[] { return DrwRectFilled(0.1f, 0.2f, 0.6f, 0.7f, 0xff00ff00); },
         [] { return DrwQuadRaw(0.1f, 0.2f, 0.6f, 0.7f, 0xff00ff00); }},
        {[] { return DrwRectOutline(0.1f, 0.2f, 0.6f, 0.7f, 0xff00ff00); },
         [] { return DrwRectOutlineRaw(0.1f, 0.2f, 0.6f, 0.7f, 0xff00ff00); }},
        {[] { return DrwLine(0.1f, 0.2f, 0.6f, 0.7f, 0xff00ff00); },
         [] { return DrwLineRaw(0.1f, 0.2f, 0.6f, 0.7f, 0xff00ff00); }},
    };
    for (const Pair& p : pairs) {
        Clear();
        ASSERT_EQ(p.corrected(), 0);
        const auto corrected = Grab();
        Clear();
        ASSERT_EQ(p.raw(), 0);
        const auto raw = Grab();
        EXPECT_NE(Lit(raw), GuiBox{});
        EXPECT_TRUE(corrected == raw);
    }
    Clear();
    DrwPoly(quad, 0xffffffff);
    const auto corrected = Grab();
    Clear();
    DrwPolyRaw(quad, 0xffffffff);
    EXPECT_TRUE(corrected == Grab());
}

TEST_F(DrwGl, OutlinesAndLinesDrawEdgesOnly)
{
    Open(200, 200);
    DrwRectOutlineRaw(0.25f, 0.25f, 0.75f, 0.75f, 0xffffffff);
    auto px = Grab();
    EXPECT_EQ(At(px, 100, 100), 0u);
    const GuiBox box = Lit(px);
    EXPECT_NEAR(box.x1, 50, 1);
    EXPECT_NEAR(box.x2, 151, 1);
    EXPECT_NEAR(box.y1, 50, 1);
    // Filled again afterwards.
    Clear();
    DrwQuadRaw(0.25f, 0.25f, 0.75f, 0.75f, 0xffffffff);
    EXPECT_EQ(At(Grab(), 100, 100), 0xffffffu);
    Clear();
    DrwLineRaw(0.1f, 0.5f, 0.9f, 0.5f, 0xffffffff);
    px = Grab();
    const GuiBox line = Lit(px);
    EXPECT_LE(line.y2 - line.y1, 2);
    EXPECT_NEAR(line.x2 - line.x1, 160, 2);
}

TEST_F(DrwGl, ColourAlphaBlendsAndZIsIgnored)
{
    Open(100, 100);
    DrwRectFilled(0, 0, 1, 1, 0x00ffffff);
    EXPECT_EQ(Lit(Grab()), GuiBox{});
    DrwRectFilled(0, 0, 1, 1, 0x80ffffff);
    const uint32_t grey = At(Grab(), 50, 50);
    EXPECT_NEAR(static_cast<int>(grey & 0xff), 0x80, 2);
    Clear();
    // The third float of each point is not a depth: far outside the clip
    // volume the polygon still draws.
    const float quad[12] = {0, 0, 9, 0, 1, 9, 1, 1, -9, 1, 0, -9};
    EXPECT_EQ(DrwPolyRaw(quad, 0xffffffff), 0);
    EXPECT_EQ(Lit(Grab()), (GuiBox{0, 0, 100, 100}));
    Clear();
    EXPECT_EQ(DrwPoly(quad, 0xffffffff), 0);
    EXPECT_EQ(Lit(Grab()), (GuiBox{0, 13, 100, 88})); // letter-boxed on a square target
    EXPECT_EQ(DrwPoly(nullptr, 0xffffffff), 1);
    EXPECT_EQ(DrwTexQuad(0, quad, 0xffffffff), 1);
}

TEST_F(DrwGl, EveryPrimitiveLeavesTheDepthTestOn)
{
    Open(64, 64);
    ASSERT_EQ(WriteSolidTga("s.tga", 2, 2, 0xffffffff), 0);
    int sprite = 0;
    ASSERT_EQ(SprLoad("s.tga", &sprite), 0);
    static int sSprite;
    sSprite = sprite;
    const float quad[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    static const float* sQuad;
    sQuad = quad;
    int (*const draws[])() = {
        [] { return DrwQuadRaw(0, 0, 1, 1, 0xffffffff); },
        [] { return DrwRectFilled(0, 0, 1, 1, 0xffffffff); },
        [] { return DrwRectOutline(0, 0, 1, 1, 0xffffffff); },
        [] { return DrwLine(0, 0, 1, 1, 0xffffffff); },
        [] { return DrwPoly(sQuad, 0xffffffff); },
        [] { return DrwTexQuad(sSprite, sQuad, 0xffffffff); },
        [] { return DrwRectRaw(-1, -1, 1, 1, 0, 0xffffffff); },
        [] { return SprDraw(sSprite, 0, 0, 1, 1); },
    };
    for (auto draw : draws) {
        GlSetDepthTestOff(1);
        GlSetLighting(1);
        ASSERT_EQ(draw(), 0);
        EXPECT_TRUE(gGlProcs.glIsEnabled(GL_DEPTH_TEST));
        EXPECT_EQ(gGlState->depthTestOff, 0);
        EXPECT_FALSE(gGlProcs.glIsEnabled(GL_LIGHTING));
        EXPECT_TRUE(gGlProcs.glIsEnabled(GL_BLEND));
    }
}

TEST_F(DrwGl, TexturedQuadsMapTheWholeImage)
{
    Open(128, 128);
    // Top half red, bottom half blue.
    ASSERT_EQ(WriteTga("two.tga", 4, 4, [](int, int y) { return y < 2 ? 0xc81414ffu : 0x1414c8ffu; }), 0);
    int sprite = 0;
    ASSERT_EQ(SprLoad("two.tga", &sprite), 0);
    const float quad[12] = {0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0, 0};
    ASSERT_EQ(DrwTexQuadRaw(sprite, quad, 0xffffffff), 0);
    auto px = Grab();
    EXPECT_EQ(At(px, 64, 10), 0xc81414u);
    EXPECT_EQ(At(px, 64, 118), 0x1414c8u);
    // Point 1 takes the image's top-left: a quad turned half round shows the
    // image turned with it.
    const float flipped[12] = {1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0};
    Clear();
    ASSERT_EQ(DrwTexQuadRaw(sprite, flipped, 0xff7f7f7f), 0);
    px = Grab();
    EXPECT_NEAR(static_cast<int>(At(px, 64, 118) >> 16), 0xc8 * 0x7f / 255, 2);
}

// Overlapping, half-transparent primitives of every kind with runs changing
// texture and kind: gathered, the picture is the one drawn primitive by
// primitive, in the same order. A run shows when it ends, or at a flush.
TEST_F(DrwGl, GatheredPrimitivesDrawWhatTheyWouldOneByOne)
{
    Open(160, 120);
    ASSERT_EQ(WriteSolidTga("red.tga", 2, 2, 0xff2020c8), 0);
    ASSERT_EQ(WriteSolidTga("blue.tga", 2, 2, 0xffc82020), 0);
    static int sRed, sBlue, sFont;
    ASSERT_EQ(SprLoad("red.tga", &sRed), 0);
    ASSERT_EQ(SprLoad("blue.tga", &sBlue), 0);
    Write("f.fnt", SquareFont().Bytes());
    ASSERT_EQ(FntLoad(&sFont, "f.fnt"), 0);
    static const float kQuad[12] = {0.3f, 0.1f, 0, 0.2f, 0.9f, 0, 0.8f, 0.8f, 0, 0.7f, 0.2f, 0};
    auto drawAll = [] {
        DrwRectFilled(0.1f, 0.1f, 0.6f, 0.6f, 0x8000ff00);
        SprDraw(sRed, 0.2f, 0.2f, 0.5f, 0.9f);
        SprDrawUi(sRed, 0.4f, 0.0f, 0.9f, 0.3f, 0x80ffffff);
        DrwTexQuad(sBlue, kQuad, 0xa0ffffff);
        FntDrawText(sFont, 0.05f, 0.7f, 0.2f, 0xc0ffff00, "WW");
        DrwRectOutline(0.15f, 0.15f, 0.85f, 0.85f, 0xffffffff);
        DrwLine(0, 1, 1, 0, 0xff00ffff);
        DrwPoly(kQuad, 0x40ff00ff);
        SprDraw(sBlue, 0.6f, 0.5f, 0.95f, 0.95f);
        FntDrawTextRaw(sFont, 0.5f, 0.4f, 0.1f, 0xffffffff, "W");
    };
    drawAll();
    const auto oneByOne = Grab();
    ASSERT_GT(Lit(oneByOne).x2, 0);
    Clear();
    ASSERT_EQ(DrwBatchSet(1), 0);
    drawAll();
    ASSERT_EQ(DrwBatchSet(0), 1);
    EXPECT_TRUE(Grab() == oneByOne);
    EXPECT_TRUE(gGlProcs.glIsEnabled(GL_DEPTH_TEST));
    // A flush draws what was gathered and the session goes on.
    Clear();
    DrwBatchSet(1);
    DrwRectFilled(0, 0, 0.5f, 1, 0xffffffff);
    DrwRectFilled(0.5f, 0, 1, 1, 0xffffffff);
    EXPECT_EQ(Lit(Grab()).x2, 0); // nothing lit yet
    DrwFlush();
    EXPECT_EQ(DrwBatching(), 1);
    EXPECT_EQ(Lit(Grab()), (GuiBox{0, 0, 160, 120}));
    DrwBatchSet(0);
    FntRelease(sFont);
}
