// The 2D services as the game module and the engine's overlays reach them,
// on a real context: op 183's justifications, the frames-per-second overlay
// drawn with the font the build generates, and the starter UI loaded by op
// 244 into the renderer and the mouse.
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/runtime/engine_call.h"
#include "engine/runtime/sys_tick.h"
#include "interface/engine_call.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {
class GuiCallGl : public GuiGlTest {};
} // namespace

TEST_F(GuiCallGl, Op183JustifiesOnX)
{
    Open(640, 480);
    Write("square.fnt", SquareFont().Bytes());
    int font = 0;
    ASSERT_EQ(EngineCall(EC_FNT_LOAD, &font, "square.fnt"), 0);
    ASSERT_NE(font, 0);
    float width = 0;
    ASSERT_EQ(EngineCall(EC_FNT_TEXT_WIDTH, &width, font, 0.1, "WW"), 0);
    EXPECT_FLOAT_EQ(width, 0.15f);
    // "WW" at size 0.1 is 96 pixels wide on 640: centred on x 0.5, ended at
    // it, or started at it.
    struct Case {
        int justify, left;
    };
    const Case cases[] = {{1, 272}, {2, 224}, {0, 320}, {3, 320}};
    for (const Case& c : cases) {
        Clear();
        ASSERT_EQ(EngineCall(EC_FNT_DRAW_TEXT_JUSTIFIED, font, 0.5, 0.25, 0.1, -1, "WW", c.justify), 0);
        EXPECT_EQ(Lit(Grab()), (GuiBox{c.left, 120, c.left + 96, 168})) << c.justify;
    }
    EXPECT_EQ(EngineCall(EC_FNT_DRAW_TEXT_JUSTIFIED, 99, 0.5, 0.25, 0.1, -1, "WW", 1), 1);
    EXPECT_EQ(EngineCall(EC_FNT_RELEASE, font), 0);
    EXPECT_EQ(EngineCall(EC_FNT_RELEASE, font), 1);
}

TEST_F(GuiCallGl, TheFpsOverlayShowsText)
{
    Open(640, 480);
    ASSERT_EQ(SysSetOverlayFont(MORVALE_BINARY_DIR "/testdata/test.fnt"), 0);
    SysSetFpsOverlay(1, 0);
    SysDrawStatsOverlay(16);
    const auto px = Grab();
    const GuiBox box = Lit(px);
    // White digits inside the corner box, 0.03 of the height tall.
    EXPECT_LT(box.x1, box.x2);
    EXPECT_LE(box.y2, 15);
    EXPECT_LT(box.x2, 640 / 5);
    // Grey-white: the glyphs are drawn smaller than the font's cells.
    int bright = 0;
    for (uint32_t p : px)
        bright += (p >> 24) > 0x80 && (p >> 24) == ((p >> 8) & 0xff);
    EXPECT_GT(bright, 20);
    SysSetFpsOverlay(0, 0);
    SysFreeOverlayFont();
}

TEST_F(GuiCallGl, TheStarterUiSetsTheUiAreaAndTheMouseArea)
{
    Open(640, 480);
    InpInit(10, 30, 0, nullptr);
    InpAttachWindow(gui_gl::gWindow);
    ASSERT_EQ(EngineCall(EC_GUI_LOAD_UIDEF, MORVALE_BINARY_DIR "/generated/ui/ui.ui", "english"), 0);
    float aspect = 0;
    ASSERT_EQ(EngineCall(EC_GUI_GET_UI_ASPECT, &aspect), 0);
    EXPECT_FLOAT_EQ(aspect, 16.0f / 9.0f);
    EXPECT_FLOAT_EQ(GlGetUiAspect(), 16.0f / 9.0f);
    // A 16:9 area letter-boxed in 4:3: the top and bottom eighths are out.
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GlGetUiRect(&x1, &y1, &x2, &y2);
    EXPECT_FLOAT_EQ(y1, 0.125f);
    EXPECT_FLOAT_EQ(y2, 0.875f);
    // The mouse reports the pointer in that area.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.motion.x = 160;
    e.motion.y = 330;
    SDL_PushEvent(&e);
    PlatEvent event;
    while (PlatPollEvent(&event)) {
        if (event.kind >= PLAT_EV_MOUSE_MOVE)
            InpOnMouseMessage(&event);
    }
    InpUpdate(10);
    UiMouse mouse;
    InpGetUiMouse(&mouse);
    EXPECT_FLOAT_EQ(mouse.x, 0.25f);
    EXPECT_FLOAT_EQ(mouse.y, 0.75f);
    // The three profile dialogs the game opens, with the items it looks up.
    int dialog = 0, item = 0;
    for (const char* name : {"idd_profiles", "idd_profilemodify", "idd_profiledeleteconfirm"})
        EXPECT_EQ(GuiFindDialog(name, nullptr, &dialog), 0) << name;
    GuiFindDialog("idd_profiles", nullptr, &dialog);
    ASSERT_EQ(EngineCall(EC_GUI_FIND_ITEM, dialog, "ID_CURPROFILE", &item), 0);
    EXPECT_EQ(GuiItemFromHandle(item)->kind, WIDGET_PULL);
    char text[GUI_LOOKUP_TEXT_SIZE];
    EXPECT_EQ(EngineCall(EC_GUI_TEXT_LOOKUP, "BTN_DONE", text), 0);
    EXPECT_STREQ(text, "Done");
    EXPECT_EQ(EngineCall(EC_GUI_SHUTDOWN), 0);
    InpShutdown();
}
