// The export and overwrite dialogs over the real dialog runtime and the UI
// kit the build generates, reached through the game module's registry and
// the engine's own EngineCall, on a real window (Xvfb) with SDL key and
// mouse events: opened as the best-laps page opens them, a typed name is
// written, a listed name double-clicked and confirmed is replaced, and the
// export dialog is drawn at its kit rectangle (a golden picture of it).
#include "engine/gui/gui.h"
#include "engine/gui/gui_state.h"
#include "engine/input/input.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/mod_load.h"
#include "game/results/exp_results.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "tests/engine/gui/gui_gl_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 640, kHeight = 360; // 16:9: the UI area is the window
const std::string kGolden = MORVALE_SOURCE_DIR "/tests/game/results/golden/export_save.tga";

// Pixels of a rectangle of the frame, rows top first, as 0xRRGGBBAA.
std::vector<uint32_t> Crop(const std::vector<uint32_t>& px, int x1, int y1, int x2, int y2)
{
    std::vector<uint32_t> out;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            out.push_back(px[static_cast<size_t>(y) * kWidth + x]);
    return out;
}

void WriteTga(const std::string& path, const std::vector<uint32_t>& px, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    const uint8_t header[18] = {
        0,  0,     2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(w & 255), uint8_t(w >> 8), uint8_t(h & 255), uint8_t(h >> 8),
        32, 8 | 32}; // top row first
    std::fwrite(header, 1, sizeof header, f);
    for (uint32_t p : px) {
        const uint8_t bgra[4] = {uint8_t(p >> 8), uint8_t(p >> 16), uint8_t(p >> 24), uint8_t(p)};
        std::fwrite(bgra, 1, 4, f);
    }
    std::fclose(f);
}

std::vector<uint32_t> ReadTga(const std::string& path, int w, int h)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    uint8_t header[18];
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    bool ok = std::fread(header, 1, 18, f) == 18 && header[12] + 256 * header[13] == w &&
              header[14] + 256 * header[15] == h && header[16] == 32;
    for (size_t i = 0; ok && i < px.size(); ++i) {
        uint8_t bgra[4];
        ok = std::fread(bgra, 1, 4, f) == 4;
        px[i] = uint32_t(bgra[2]) << 24 | uint32_t(bgra[1]) << 16 | uint32_t(bgra[0]) << 8 | bgra[3];
    }
    std::fclose(f);
    return ok ? px : std::vector<uint32_t>{};
}

class ExpExportGl : public GuiGlTest {
protected:
    void SetUp() override
    {
        GuiGlTest::SetUp();
        Open(kWidth, kHeight);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(gui_gl::gWindow);
        ModSetLinkedModule(ModGetLinkedExports());
        char text[4][MOD_TEXT_SIZE];
        int version = 0;
        ASSERT_EQ(ModLoad("", text[0], &version, text[1], text[2], text[3]), 0);
        GamBindEntries();
        ASSERT_EQ(EngineCall(EC_GUI_LOAD_UIDEF, MORVALE_BINARY_DIR "/generated/ui/ui.ui", "english"), 0);
        gGameFolders.userDir[0] = '\0';
        fs::create_directories("exports");
        Write("exports/old.html", "old");
        // The best-laps page opens the export dialog when it is entered.
        ASSERT_EQ(GamOpenDialog(&save_, "idd_export_save", ExpExportDialogProc), 0);
        ASSERT_NE(save_, 0);
    }
    void TearDown() override
    {
        GamCloseDialog(save_);
        EngineCall(EC_GUI_SHUTDOWN);
        ModSetLinkedModule(nullptr);
        InpShutdown();
        GuiGlTest::TearDown();
    }

    // The page's "ID_EXPORT": the request of the best laps, the dialog shown.
    void AskExport()
    {
        gExportRequest.kind = EXPORT_DOC_BEST_LAPS;
        gExportRequest.bestLapsBike = 0;
        std::snprintf(gExportRequest.riderName, sizeof gExportRequest.riderName, "Ann");
        std::snprintf(gExportRequest.profileFolder, sizeof gExportRequest.profileFolder, "Pro");
        ASSERT_EQ(EngGuiDialogShow(save_, 1, 0), 0);
        Frame();
    }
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
    }
    static Uint32 WindowId() { return SDL_GetWindowID(SDL_GL_GetCurrentWindow()); }
    void Mouse(Uint32 type, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        const int px = static_cast<int>(x * kWidth), py = static_cast<int>(y * kHeight);
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = WindowId();
            e.motion.x = px;
            e.motion.y = py;
        } else {
            e.button.windowID = WindowId();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = px;
            e.button.y = py;
        }
        SDL_PushEvent(&e);
        Frame();
    }
    void Click(float x, float y)
    {
        Mouse(SDL_MOUSEMOTION, x, y);
        Mouse(SDL_MOUSEBUTTONDOWN, x, y);
        Mouse(SDL_MOUSEBUTTONUP, x, y);
    }
    void Type(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        SDL_strlcpy(e.text.text, text, sizeof e.text.text);
        SDL_PushEvent(&e);
        Frame();
    }
    void Key(SDL_Scancode code)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = WindowId();
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
        Frame();
    }
    static std::string Page(const char* name) { return Read(std::string("exports/") + name + ".html"); }

    int save_ = 0;
};

TEST_F(ExpExportGl, TypedNameIsWrittenAndAPickedOneReplacedAfterTheQuestion)
{
    AskExport();
    EXPECT_EQ(gUi.visibleCount, 1);
    Type("Lap Record");
    Key(SDL_SCANCODE_RETURN);
    EXPECT_NE(Page("Lap Record").find("<B>Best Laps</B>"), std::string::npos) << Page("Lap Record");
    EXPECT_EQ(gUi.visibleCount, 0) << "the dialog hides once written";

    // Again: both pages are listed, "Lap Record" first; a double click on
    // "old" asks, and "Yes" replaces it.
    AskExport();
    const float oldRow = 0.40f + 0.032f * 1.5f;
    Mouse(SDL_MOUSEMOTION, 0.4f, oldRow);
    for (int i = 0; i < 2; ++i) {
        Mouse(SDL_MOUSEBUTTONDOWN, 0.4f, oldRow);
        Mouse(SDL_MOUSEBUTTONUP, 0.4f, oldRow);
    }
    EXPECT_EQ(Page("old"), "old");
    ASSERT_EQ(gUi.visibleCount, 1);
    int overwrite = 0;
    Dialog* question = nullptr;
    ASSERT_EQ(GuiFindDialog("idd_export_overwrite", &question, &overwrite), 0);
    Click(0.435f, 0.55f); // "ID_YES"
    EXPECT_NE(Page("old").find("<B>Best Laps</B>"), std::string::npos) << Page("old");
    EXPECT_EQ(gUi.visibleCount, 0);
}

// The export dialog drawn alone, at the kit's rectangle 0.25, 0.17 - 0.75, 0.89,
// with the two pages listed and the name box empty; shown modal, it has a
// frame a pixel wide about it (its shadow is black on black here).
TEST_F(ExpExportGl, TheDialogStandsAtItsKitRectangle)
{
    Write("exports/Lap Record.html", "x");
    AskExport();
    GuiShowPointer(0);
    Clear();
    GuiDraw();
    const std::vector<uint32_t> frame = Grab();
    const GuiBox box = Lit(frame);
    EXPECT_EQ(box, (GuiBox{159, 60, 481, 321})) << "0.25 .. 0.75 of 640, 0.17 .. 0.89 of 360, and the frame";
    const int w = 480 - 160, h = 320 - 61;
    const std::vector<uint32_t> px = Crop(frame, 160, 61, 480, 320);
    if (const char* u = std::getenv("MORVALE_UPDATE_GOLDEN"); u && std::string(u) == "1")
        WriteTga(kGolden, px, w, h);
    const std::vector<uint32_t> stored = ReadTga(kGolden, w, h);
    ASSERT_FALSE(stored.empty()) << kGolden;
    size_t bad = 0;
    for (size_t i = 0; i < px.size(); ++i)
        for (int shift : {8, 16, 24})
            if (std::abs(int((px[i] >> shift) & 255) - int((stored[i] >> shift) & 255)) > 8) {
                ++bad;
                break;
            }
    // The caret blinks; a few pixels may differ.
    EXPECT_LT(bad, px.size() / 100) << bad << " pixels differ";
    if (bad >= px.size() / 100)
        WriteTga(MORVALE_BINARY_DIR "/export_save_actual.tga", px, w, h);
}

} // namespace
