// The 2D services as the game module and the engine's overlays reach them,
// on a real context: op 183's justifications, the frames-per-second overlay
// drawn with the font the build generates, and the generated UI kit loaded by op
// 244 into the renderer and the mouse.
#include "engine/gui/gui.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_tick.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/game_module.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {
class GuiCallGl : public GuiGlTest {};

std::vector<std::string> gDeleteMessages;

// The game's own handler of the delete confirmation, watched.
int WatchedDeleteProc(int dialog, int message, int arg, const char* text)
{
    gDeleteMessages.push_back(std::to_string(message) + " " + text);
    return PrfDeleteDialogProc(dialog, message, arg, text);
}

void PumpMouse(int x, int y, Uint32 type)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
    PlatEvent event;
    while (PlatPollEvent(&event)) {
        if (event.kind >= PLAT_EV_MOUSE_MOVE)
            InpOnMouseMessage(&event);
    }
    InpUpdate(16);
    GuiUpdate(16);
}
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

TEST_F(GuiCallGl, TheGameRegistryGetsItsDialogsMessagesAndAClickOnNoHidesTheConfirmation)
{
    // A window wider than 16:9: the UI area stands pillar-boxed in its middle.
    Open(800, 300);
    InpInit(10, 30, 0, nullptr);
    InpAttachWindow(gui_gl::gWindow);
    ModSetLinkedModule(ModGetLinkedExports());
    char text[4][MOD_TEXT_SIZE];
    int version = 0;
    ASSERT_EQ(ModLoad("", text[0], &version, text[1], text[2], text[3]), 0);
    GamBindEntries();
    ASSERT_EQ(EngineCall(EC_GUI_LOAD_UIDEF, MORVALE_BINARY_DIR "/generated/ui/ui.ui", "english"), 0);
    gDeleteMessages.clear();
    int dialog = 0;
    ASSERT_EQ(GamOpenDialog(&dialog, "idd_profiledeleteconfirm", WatchedDeleteProc), 0);
    ASSERT_NE(dialog, 0);
    ASSERT_EQ(EngGuiDialogShow(dialog, 1, 0), 0);
    EXPECT_EQ(gDeleteMessages, (std::vector<std::string>{"1 ", "3 "}));

    // Op 261 hands the corners as x1, y1, x2, y2.
    int no = 0;
    ASSERT_EQ(EngGuiFindItem(dialog, "ID_NO", &no), 0);
    float r[4] = {};
    ASSERT_EQ(EngGuiGetItemRect(no, &r[0], &r[1], &r[2], &r[3]), 0);
    EXPECT_NEAR(r[0], 0.51f, 1e-6);
    EXPECT_NEAR(r[1], 0.52f, 1e-6);
    EXPECT_NEAR(r[2], 0.62f, 1e-6);
    EXPECT_NEAR(r[3], 0.58f, 1e-6);

    // ID_NO's centre (0.565, 0.55) in the UI area from x 1/6 to 5/6.
    const int x = static_cast<int>((1.0f / 6.0f + 0.565f * 2.0f / 3.0f) * 800.0f);
    const int y = static_cast<int>(0.55f * 300.0f);
    PumpMouse(x, y, SDL_MOUSEMOTION);
    PumpMouse(x, y, SDL_MOUSEBUTTONDOWN);
    EXPECT_EQ(gUi.visibleCount, 1);
    PumpMouse(x, y, SDL_MOUSEBUTTONUP);
    EXPECT_EQ(gDeleteMessages, (std::vector<std::string>{"1 ", "3 ", "9 ID_NO", "4 "}));
    EXPECT_EQ(gUi.visibleCount, 0);

    EXPECT_EQ(GamCloseDialog(dialog), 0);
    EXPECT_EQ(EngineCall(EC_GUI_SHUTDOWN), 0);
    ModSetLinkedModule(nullptr);
    InpShutdown();
}

namespace {
// The profiles screen as a new user meets it: the real GUI, the starter UI
// and the game's own handlers, driven by SDL mouse and key events on a 16:9
// window (the UI area is the whole window).
class ProfilesScreenGl : public GuiGlTest {
protected:
    void SetUp() override
    {
        GuiGlTest::SetUp();
        Open(640, 360);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(gui_gl::gWindow);
        ModSetLinkedModule(ModGetLinkedExports());
        char text[4][MOD_TEXT_SIZE];
        int version = 0;
        ASSERT_EQ(ModLoad("", text[0], &version, text[1], text[2], text[3]), 0);
        GamBindEntries();
        ASSERT_EQ(EngineCall(EC_GUI_LOAD_UIDEF, MORVALE_BINARY_DIR "/generated/ui/ui.ui", "english"), 0);
    }
    void TearDown() override
    {
        GamCloseDialog(gProfileScreen.profilesDialog);
        GamCloseDialog(gProfileScreen.modifyDialog);
        GamCloseDialog(gProfileScreen.deleteDialog);
        EngineCall(EC_GUI_SHUTDOWN);
        ModSetLinkedModule(nullptr);
        InpShutdown();
        GuiGlTest::TearDown();
    }
    // One frame tick's GUI part: events, input, the GUI's update and draw.
    void Frame()
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            if (e.kind >= PLAT_EV_MOUSE_MOVE)
                InpOnMouseMessage(&e);
            else if (e.kind == PLAT_EV_KEY_DOWN || e.kind == PLAT_EV_CHAR)
                InpOnKeyMessage(&e);
        }
        InpUpdate(16);
        GuiUpdate(16);
        Clear();
        GuiDraw();
    }
    void Push(SDL_Event e)
    {
        SDL_PushEvent(&e);
        Frame();
    }
    void Click(float x, float y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.motion.x = static_cast<int>(x * 640.0f);
        e.motion.y = static_cast<int>(y * 360.0f);
        Push(e);
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event b{};
            b.type = type;
            b.button.windowID = e.motion.windowID;
            b.button.button = SDL_BUTTON_LEFT;
            b.button.x = e.motion.x;
            b.button.y = e.motion.y;
            Push(b);
        }
    }
    void Type(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        Push(e);
    }
    void Enter()
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        Push(e);
    }
};
} // namespace

TEST_F(ProfilesScreenGl, ANewProfileTypedAndGivenARaceNumberGetsItsFolder)
{
    ASSERT_EQ(PrfScreenEnter(0), 0);
    Frame();
    Click(0.325f, 0.65f); // ID_NEW
    ASSERT_EQ(gUi.visibleCount, 2);
    // ID_RACENUM shows 2; its list opens with 2 in its first row, and the
    // third row down is 4.
    Click(0.52f, 0.505f);
    Click(0.52f, 0.53f + 0.036f * 2.5f);
    EXPECT_EQ(gProfileScreen.editRaceNumber, 4);
    Click(0.57f, 0.435f); // ID_NAME
    Type("Rider One");
    // Enter after the name is the dialog's OK.
    Enter();
    EXPECT_STREQ(gProfileScreen.editName, "Rider One");
    EXPECT_EQ(gUi.visibleCount, 1);
    ASSERT_TRUE(std::filesystem::exists("profiles/Rider_One/profile.ini"));
    const std::string ini = Read("profiles/Rider_One/profile.ini");
    EXPECT_NE(ini.find("name=Rider One"), std::string::npos) << ini;
    EXPECT_NE(ini.find("race_number=4"), std::string::npos) << ini;
    // The profiles dialog lists it.
    int pull = 0;
    ASSERT_EQ(EngGuiFindItem(gProfileScreen.profilesDialog, "ID_CURPROFILE", &pull), 0);
    char chosen[256] = {};
    ASSERT_EQ(EngGuiPullGetText(pull, chosen), 0);
    EXPECT_STREQ(chosen, "Rider One");
}

TEST_F(ProfilesScreenGl, TheKitDrawsButtonFacesWithTheirLabels)
{
    ASSERT_EQ(PrfScreenEnter(0), 0);
    Frame();
    const auto px = Grab();
    // Inside ID_NEW (0.27..0.38 x 0.62..0.68 of 640 x 360): the face sprite's
    // slate blue fills most of it, and the label's light grey glyphs stand
    // in its middle.
    int face = 0, label = 0, area = 0, labelX1 = 640, labelX2 = 0;
    for (int y = 226; y < 243; ++y) {
        for (int x = 175; x < 241; ++x) {
            const uint32_t c = At(px, x, y);
            const int r = c >> 16, g = (c >> 8) & 0xff, b = c & 0xff;
            ++area;
            face += std::abs(r - 56) < 10 && std::abs(g - 64) < 10 && std::abs(b - 78) < 10;
            if (r > 150 && g > 150 && b > 150) {
                ++label;
                labelX1 = std::min(labelX1, x);
                labelX2 = std::max(labelX2, x);
            }
        }
    }
    EXPECT_GT(face, area / 3);
    EXPECT_GT(label, 12);
    EXPECT_LT(std::abs((labelX1 + labelX2) / 2 - 208), 8) << labelX1 << " " << labelX2;
}
