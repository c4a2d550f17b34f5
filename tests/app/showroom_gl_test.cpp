// The home screen's showroom in the program as a user sees it: the main menu
// over the profile's bike on its stand in the showroom's room after the
// splash, and the viewer whose background drag turns the camera and whose
// Space hides the bar.
#include "tests/support/ui_drive.h"

#include "engine/gui/gui_runtime.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "game/menus/showroom.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

class ShowroomAppTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }

    // The profile of these cases: intro on, the guides of the first pages
    // seen.
    static std::string Profile(const std::string& bike)
    {
        return "[info]\nname=Tester\nrace_number=7\nbikeid=" + bike +
               "\n[misc]\nskip_intro=0\n[guide]\nprofiles=1\nsettings=1\n"
               // llvmpipe's elliptical anisotropic filter spends minutes on
               // each frame of the showroom's grazing floor.
               "[gfx]\nanisotropic=0\n";
    }

    // Starts with profile (the intro on) and waits out the splash into the
    // main menu, then returns that frame.
    std::vector<Rgba> MainMenuFrame(const std::string& profile)
    {
        ui_.frameMs = 30;
        // A user's install, with the on-track display bound as the program
        // binds it: the room and the bike's models come from the whole folder.
        if (!std::filesystem::exists(Game() + "/morvale") && !LayOutInstall(Game(), 1280, 720)) {
            ADD_FAILURE() << "no window size in the shipped settings";
            return {};
        }
        ui_.onTrack = true;
        UiStart(&ui_, Game(), profile);
        if (HasFatalFailure())
            return {};
        UiStep(&ui_, 3);
        EXPECT_EQ(UiTopScreen(), "splash");
        EXPECT_TRUE(UiWaitScreen(&ui_, "main_menu", 400)) << UiTopScreen();
        UiStep(&ui_, 5);
        int w = 0, h = 0;
        std::vector<Rgba> frame = UiScreenshot(&ui_, &w, &h);
        EXPECT_EQ(w, 1280);
        EXPECT_EQ(h, 720);
        return frame;
    }
    // From the main menu into the viewer; its first frame.
    std::vector<Rgba> ViewerFrame()
    {
        MainMenuFrame(Profile("demo1000"));
        if (HasFailure())
            return {};
        if (!UiClick(&ui_, "main_menu", "ID_HOME") || !UiWaitScreen(&ui_, "viewer")) {
            ADD_FAILURE() << "no viewer: " << UiTopScreen();
            return {};
        }
        UiStep(&ui_, 3);
        int w = 0, h = 0;
        std::vector<Rgba> frame = UiScreenshot(&ui_, &w, &h);
        EXPECT_EQ(w, 1280);
        return w == 1280 ? frame : std::vector<Rgba>{};
    }
    UiDrive ui_;
};

// Pixels of the rectangle (window pixels, top-left origin) whose colours
// differ clearly between two 1280-wide frames.
int Differing(const std::vector<Rgba>& a, const std::vector<Rgba>& b, int x, int y, int w, int h)
{
    int n = 0;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) {
            const Rgba& p = a[static_cast<size_t>(r) * 1280 + c];
            const Rgba& q = b[static_cast<size_t>(r) * 1280 + c];
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 48)
                n++;
        }
    return n;
}

// Pixels of a 1280-wide frame's rectangle in a clear blue.
int Blue(const std::vector<Rgba>& f, int x, int y, int w, int h)
{
    int n = 0;
    for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) {
            const Rgba& p = f[static_cast<size_t>(r) * 1280 + c];
            n += p.b > 140 && p.r < 90 && p.b > p.g + 40;
        }
    return n;
}

// The display name of an owner's paint file, "" when not installed.
std::string PaintName(const CatArray<PaintInfo>& list, int owner, const char* file)
{
    for (int i = 0; i < list.count; ++i)
        if (list.items[i].owner == owner && StrICmp1252(list.items[i].file, file) == 0)
            return list.items[i].name;
    return "";
}

// Content files the program opens while counted.
std::vector<std::string> sOpens;
int CountOpens(int op, const char* path)
{
    if (op == PLAT_FILE_OPEN_READ)
        sOpens.push_back(std::string("/") + path);
    return 0;
}
int Opens(const char* part)
{
    int n = 0;
    for (const std::string& p : sOpens)
        n += strcasestr(p.c_str(), part) ? 1 : 0;
    return n;
}

// Right of the menu's panel, where the stand and the bike are.
constexpr int kSceneX = 400, kSceneY = 80, kSceneW = 840, kSceneH = 560;

TEST_F(ShowroomAppTest, TheMainMenuStandsOverTheDemoBikeOnItsStand)
{
    const std::vector<Rgba> frame = MainMenuFrame(Profile("demo1000"));
    ASSERT_FALSE(frame.empty());
    // Right of the menu's panel the room's grey floor and backdrop fill most
    // of the picture (a black room had none), and the bike, its stands and
    // the rider's panels show their red.
    int grey = 0, red = 0;
    for (int r = kSceneY; r < kSceneY + kSceneH; ++r)
        for (int c = kSceneX; c < kSceneX + kSceneW; ++c) {
            const Rgba& p = frame[static_cast<size_t>(r) * 1280 + c];
            grey += p.r > 40 && p.r < 170 && std::abs(p.r - p.g) < 14 && std::abs(p.g - p.b) < 20;
            red += p.r > 150 && p.g < 80 && p.b < 80;
        }
    EXPECT_GT(grey, kSceneW * kSceneH / 3) << grey;
    EXPECT_GT(red, kSceneW * kSceneH / 100) << red;
}

TEST_F(ShowroomAppTest, TheViewerTurnsTheBikeByDragAndSpaceHidesTheBar)
{
    const std::vector<Rgba> before = ViewerFrame();
    ASSERT_FALSE(before.empty());
    int w = 0, h = 0;

    // Across the background, clear of the bar below.
    UiDrag(&ui_, 0.3f, 0.5f, 0.6f, 0.45f);
    const std::vector<Rgba> turned = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    const int moved = Differing(before, turned, 0, 0, 1280, 600);
    EXPECT_GT(moved, 1280 * 600 / 50) << moved;
    // The bar itself stays where it was.
    EXPECT_LT(Differing(before, turned, 26, 634, 1228, 72), 1228 * 72 / 100);

    ASSERT_TRUE(UiVisible("idd_viewer"));
    EXPECT_EQ(gGuiFrame.pointerOff, 0);
    UiKey(&ui_, SDL_SCANCODE_SPACE);
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("idd_viewer"));
    EXPECT_EQ(gGuiFrame.pointerOff, 1);
    // With the bar hidden a drag moves nothing.
    const std::vector<Rgba> hidden = UiScreenshot(&ui_, &w, &h);
    UiDrag(&ui_, 0.3f, 0.5f, 0.6f, 0.45f);
    const std::vector<Rgba> still = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    EXPECT_LT(Differing(hidden, still, 0, 0, 1280, 720), 1280 * 720 / 200);

    // Space again brings the bar and the pointer back.
    UiKey(&ui_, SDL_SCANCODE_SPACE);
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("idd_viewer"));
    EXPECT_EQ(gGuiFrame.pointerOff, 0);
}

// In the viewer C gives the free camera and W flies it forward; R reloads
// the bike and the rider even though nothing changed, so the rider's idle
// starts again; the camera's keys, written when the program quits, give the
// same picture at the next start.
TEST_F(ShowroomAppTest, TheFreeCameraFliesOnWRReloadsAndTheCameraComesBackNextStart)
{
    const std::vector<Rgba> orbit = ViewerFrame();
    ASSERT_FALSE(orbit.empty());
    int w = 0, h = 0;

    UiKey(&ui_, SDL_SCANCODE_C);
    EXPECT_EQ(gShowroom.homeCamera.mode, 1);
    UiStep(&ui_, 2);
    const std::vector<Rgba> free = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    EXPECT_GT(Differing(orbit, free, 0, 0, 1280, 600), 1280 * 600 / 20);

    const Vec3 from = gShowroom.homeCamera.freePos;
    UiKeyHold(&ui_, SDL_SCANCODE_W, true, 20);
    UiKeyHold(&ui_, SDL_SCANCODE_W, false, 2);
    const Vec3 to = gShowroom.homeCamera.freePos;
    // 0.8 m a second for about 20 frames of 30 ms.
    const float flown = std::hypot(to.x - from.x, to.y - from.y, to.z - from.z);
    EXPECT_GT(flown, 0.3f);
    EXPECT_LT(flown, 0.7f);
    UiStep(&ui_, 2);
    const std::vector<Rgba> ahead = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    EXPECT_GT(Differing(free, ahead, 0, 0, 1280, 600), 1280 * 600 / 50);

    // Well into an idle, then R: the table is read again, the idle restarts.
    for (int i = 0; i < 200 && (gShowroom.animState != 0 || gShowroom.playMs < 400); ++i)
        UiStep(&ui_, 1);
    ASSERT_GE(gShowroom.playMs, 400);
    UiKey(&ui_, SDL_SCANCODE_R);
    EXPECT_EQ(gShowroom.animCount, 3);
    EXPECT_NE(gShowroom.riderModel, 0);
    EXPECT_LT(gShowroom.playMs, 400);

    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    UiStep(&ui_, 3);
    const PrvCamera kept = gShowroom.homeCamera;
    const std::vector<Rgba> last = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    UiStop(&ui_);

    const std::string saved = ReadFile(Game() + "/profiles/Tester/profile.ini");
    EXPECT_NE(saved.find("home_freecameraposz"), std::string::npos) << saved;
    const std::vector<Rgba> again = MainMenuFrame(saved);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(gShowroom.homeCamera.mode, 1);
    EXPECT_NEAR(gShowroom.homeCamera.freePos.x, kept.freePos.x, 1e-4f);
    EXPECT_NEAR(gShowroom.homeCamera.freePos.y, kept.freePos.y, 1e-4f);
    EXPECT_NEAR(gShowroom.homeCamera.freePos.z, kept.freePos.z, 1e-4f);
    // The same picture but for the rider's idle, which goes its own way.
    EXPECT_LT(Differing(last, again, kSceneX, kSceneY, kSceneW, kSceneH), kSceneW * kSceneH / 25);
}

// On the bike choice page the bike's second paint shows the next frame (the
// suit, on its base paint, follows it), and a helmet paint reloads the
// helmet alone: neither the bike's models and paints, its stands, the
// rider's model nor his idles are read again.
TEST_F(ShowroomAppTest, ASecondPaintRepaintsTheBikeAndAHelmetPaintOnlyTheHelmet)
{
    MainMenuFrame(Profile("demo1000"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_BIKE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "bike_choose")) << UiTopScreen();
    UiStep(&ui_, 3);
    int w = 0, h = 0;
    const std::vector<Rgba> red = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    int bike = -1, helmet = -1;
    ASSERT_EQ(CatFindBike(&bike, "demo1000"), 0);
    ASSERT_EQ(CatFindHelmet(&helmet, "demo_helmet"), 0);
    const std::string blue = PaintName(gBikePaints, bike, "blue");
    const std::string silver = PaintName(gHelmetPaints, helmet, "silver");
    ASSERT_FALSE(blue.empty());
    ASSERT_FALSE(silver.empty());

    ASSERT_TRUE(UiChoose(&ui_, "idd_bikechoose2", "ID_CURPAINT", blue));
    UiStep(&ui_, 2);
    EXPECT_STREQ(gShowroom.loaded[SHOWROOM_BIKE_PAINT], "blue");
    const std::vector<Rgba> repainted = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    // The whole bike stands in the part of the window the page's panel
    // leaves free: its blue body shows beside the panel (some 5000 pixels;
    // 1600 while the panel hid all but its front).
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ASSERT_EQ(GuiGetItemRect(UiItem("idd_bikechoose2", "ID_BACKGROUND"), &x1, &x2, &y1, &y2), 0);
    int left = 0, top = 0, right = 0, bottom = 0;
    UiToWindow(x1, y1, &left, &top);
    UiToWindow(x2, y2, &right, &bottom);
    const int before = Blue(red, 0, 0, 1280, 720), after = Blue(repainted, 0, 0, 1280, 720);
    const int beside = after - Blue(repainted, left, top, right - left, bottom - top);
    EXPECT_GT(after, before + 1000) << before << " " << after;
    EXPECT_GT(beside, 3500) << "blue pixels of the bike beside the panel";

    sOpens.clear();
    PlatFileSetFailHook(CountOpens);
    ASSERT_TRUE(UiChoose(&ui_, "idd_bikechoose2", "ID_CURHELMETPAINT", silver));
    UiStep(&ui_, 2);
    PlatFileSetFailHook(nullptr);
    EXPECT_STREQ(gShowroom.loaded[SHOWROOM_HELMET_PAINT], "silver");
    EXPECT_GE(Opens("silver.pnt"), 1);
    // The bike's data file gives the tyre, as for every reload; nothing else
    // of the bike is read.
    EXPECT_EQ(Opens("/bikes/"), Opens("/bikes/demo1000/demo1000.cfg"));
    EXPECT_EQ(Opens("/stands/"), 0);
    EXPECT_EQ(Opens("/animations/"), 0);
    EXPECT_EQ(Opens("demo_racer.edf"), 0);
    EXPECT_EQ(gShowroom.animCount, 3);
}

// The guide shown in frame stands on its own item's row, its span around the
// item's centre line, so that it reads as that item's and not as the label
// of the next one; it lies over no item that a click works, on any dialog on
// screen, and its blue outline shows on none. Kept as name.tga in the build
// folder for a look.
void ExpectGuideOnItsRowCoveringNoButton(const std::vector<Rgba>& frame, const char* name)
{
    Rect guide{};
    ASSERT_EQ(GuiGetGuideRect(&guide), 0) << "no guide";
    const Rect* anchor = GuiWidgetGuideAnchor(gGuiFrame.focusItem);
    ASSERT_NE(anchor, nullptr);
    const float centre = (anchor->y1 + anchor->y2) / 2;
    EXPECT_LT(guide.y1, centre) << name;
    EXPECT_GT(guide.y2, centre) << name;
    const auto outline = [&](float ux1, float uy1, float ux2, float uy2) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, n = 0;
        UiToWindow(ux1, uy1, &x1, &y1);
        UiToWindow(ux2, uy2, &x2, &y2);
        for (int y = std::max(y1, 0); y < std::min(y2, 720); ++y)
            for (int x = std::max(x1, 0); x < std::min(x2, 1280); ++x) {
                const Rgba& p = frame[static_cast<size_t>(y) * 1280 + x];
                n += std::abs(p.r - 80) < 8 && std::abs(p.g - 170) < 8 && std::abs(p.b - 255) < 8;
            }
        return n;
    };
    EXPECT_GT(outline(guide.x1, guide.y1, guide.x2, guide.y2), 0) << name;
    int buttons = 0;
    for (int i = 0; i < gUi.visibleCount; ++i) {
        const Dialog* d = GuiDialogFromHandle(gUi.visible[i].handle);
        if (d == nullptr)
            continue;
        for (const Control* c : d->controls) {
            const Rect* r = c != nullptr && !c->hidden ? GuiWidgetRect(c) : nullptr;
            if (r == nullptr || c->kind == WIDGET_TEXT || c->kind == WIDGET_BITMAP || c->kind == WIDGET_DARKBOX ||
                c == gGuiFrame.focusItem)
                continue;
            ++buttons;
            EXPECT_FALSE(r->x1 < guide.x2 && guide.x1 < r->x2 && r->y1 < guide.y2 && guide.y1 < r->y2)
                << name << ": " << d->name << " " << c->name;
            EXPECT_EQ(outline(r->x1, r->y1, r->x2, r->y2), 0) << name << ": " << d->name << " " << c->name;
        }
    }
    EXPECT_GE(buttons, 8);
    std::vector<Rgba> kept;
    for (int r = 719; r >= 0; --r)
        for (int col = 0; col < 800; ++col)
            kept.push_back(frame[static_cast<size_t>(r) * 1280 + col]);
    golden::WriteTga(std::string(MORVALE_BINARY_DIR "/") + name + ".tga", kept, 800, 720);
}

// On a new profile the main menu guides the player to the profiles first,
// and once that guide is clicked away, to the settings.
TEST_F(ShowroomAppTest, OnAFreshProfileTheFirstGuidesStandOnTheirRowsCoveringNoButton)
{
    const std::vector<Rgba> frame = MainMenuFrame("[info]\nname=Tester\n[gfx]\nanisotropic=0\n");
    ASSERT_FALSE(frame.empty());
    ASSERT_EQ(gGuiFrame.focusItem, GuiItemFromHandle(UiItem("main_menu", "ID_PROFILES")));
    ExpectGuideOnItsRowCoveringNoButton(frame, "main_menu_first_guide");

    Rect first{};
    ASSERT_EQ(GuiGetGuideRect(&first), 0);
    int x = 0, y = 0;
    UiToWindow(first.x2 - 0.02f, first.y2 - 0.02f, &x, &y);
    UiPressAt(&ui_, x, y);
    ASSERT_EQ(gGuiFrame.focusItem, GuiItemFromHandle(UiItem("main_menu", "ID_SETTINGS")));
    int w = 0, h = 0;
    const std::vector<Rgba> second = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    ExpectGuideOnItsRowCoveringNoButton(second, "main_menu_second_guide");
}

} // namespace
