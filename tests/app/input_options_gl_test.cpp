// The input options driven as a user drives them: the whole program in this
// process with a virtual game controller attached, the settings screen
// opened from the main menu. Its frame completes every capture and widens
// the axis ranges while calibrating; leaving it asks first after a change,
// and only Done writes the bindings.
#include "tests/support/ui_drive.h"

#include "game/menus/opt_input.h"
#include "engine/input/inp_controls.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

#include <cstring>

namespace {

// The window at the virtual display's own mode, so that the graphics page
// finds the saved size listed and has nothing to fall back from.
const std::string kDisplayMode = "[gfx]\nx=1280\ny=1024\nbpp=32\nfullscreen=0\n";

class InputOptionsTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    // The program with the pad attached, on the input options.
    void Open()
    {
        ui_.joysticks = {{"Morvale Test Pad", 4, 8, 1}};
        UiStart(&ui_, dir_ + "/game",
                UiDefaultProfile() + "calibration=1\ncontrols=1\ncalibration_info=1\n" + kDisplayMode);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
        ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_SETTINGS"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "settings")) << UiTopScreen();
        UiStep(&ui_, 3);
        ASSERT_TRUE(UiVisible("idd_input_options"));
    }
    // The window pixel of a point of the 1600 x 900 layout.
    Rgba PixelAt(float x, float y)
    {
        int wx = 0, wy = 0, width = 0, height = 0;
        UiToWindow(x / 1600.0f, y / 900.0f, &wx, &wy);
        const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
        if (frame.empty() || wx >= width || wy >= height)
            return {};
        return frame[static_cast<size_t>(wy) * width + wx];
    }
    // A window rectangle of a UI rectangle, compared with its golden.
    void CompareUi(float x1, float y1, float x2, float y2, const std::string& name)
    {
        int ax = 0, ay = 0, bx = 0, by = 0;
        UiToWindow(x1, y1, &ax, &ay);
        UiToWindow(x2, y2, &bx, &by);
        UiCompareRect(&ui_, ax, ay, bx - ax, by - ay, name);
    }
    bool BackHidden() const
    {
        const Control* back = GuiItemFromHandle(UiItem("idd_options", "ID_BACK"));
        return back && back->hidden;
    }
    std::string Controls() const { return ReadFile(dir_ + "/game/profiles/Tester/controls.txt"); }
    UiDrive ui_;
};

// Throttle bound to a key: Back appears; leaving without saving keeps
// controls.txt as it was, Done writes the key into it.
TEST_F(InputOptionsTest, LeavingAsksAfterAChangeAndOnlyDoneSaves)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = Controls();
    // The frame as it opens: six tabs and Done, Back hidden while nothing
    // changed.
    EXPECT_TRUE(BackHidden());
    CompareUi(0.02f, 0.0f, 0.98f, 0.052f, "options_frame");
    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_THROTTLE"));
    UiKey(&ui_, SDL_SCANCODE_G);
    UiStep(&ui_, 2);
    EXPECT_FALSE(UiVisible("idd_wait_control"));
    const std::string key = UiItemText("idd_input_options", "ID_THROTTLE");
    EXPECT_EQ(key, "G");
    EXPECT_FALSE(BackHidden());

    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_options_confirm"));
    EXPECT_EQ(UiTopScreen(), "settings");
    ASSERT_TRUE(UiClick(&ui_, "idd_options_confirm", "ID_YES"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu", 30)) << UiTopScreen();
    EXPECT_EQ(Controls(), before);

    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_SETTINGS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "settings")) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_NE(UiItemText("idd_input_options", "ID_THROTTLE"), key);
    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_THROTTLE"));
    UiKey(&ui_, SDL_SCANCODE_G);
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiClick(&ui_, "idd_options", "ID_DONE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu", 30)) << UiTopScreen();
    const std::string after = Controls();
    EXPECT_NE(after, before);
    EXPECT_NE(after.find("CTRL_THROTTLE"), std::string::npos) << after;
}

// One start of the program for all of it, as starting is the slow part.
TEST_F(InputOptionsTest, KeysAndAPadAxisAreCapturedCalibratedAndShownLive)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UiItemText("idd_input_options", "ID_LEAN"), "Left Right");
    CompareUi(0.03f, 0.055f, 0.97f, 0.95f, "input_options");

    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_LEAN"));
    ASSERT_TRUE(UiVisible("idd_wait_control"));
    EXPECT_EQ(UiItemText("idd_wait_control", "ID_TITLE"), "Lean left");
    // The first of the two keys shows at once and the title asks for the
    // second direction.
    UiKey(&ui_, SDL_SCANCODE_HOME);
    EXPECT_EQ(gOptionsState.captureSet, OPT_CAPTURE_RIDING);
    EXPECT_EQ(UiItemText("idd_wait_control", "ID_TITLE"), "Lean right");
    EXPECT_EQ(UiItemText("idd_wait_control", "ID_CONTROL"), "Home Unassigned");
    CompareUi(0.28f, 0.36f, 0.72f, 0.64f, "input_wait");
    ASSERT_TRUE(UiClick(&ui_, "idd_wait_control", "ID_CANCEL"));
    EXPECT_FALSE(UiVisible("idd_wait_control"));
    EXPECT_EQ(gOptionsState.captureSet, OPT_CAPTURE_NONE);
    EXPECT_EQ(UiItemText("idd_input_options", "ID_LEAN"), "Left Right");

    // A key the program keeps for itself does not end the capture.
    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_THROTTLE"));
    EXPECT_EQ(UiItemText("idd_wait_control", "ID_TITLE"), "Throttle");
    UiKey(&ui_, SDL_SCANCODE_1);
    EXPECT_TRUE(UiVisible("idd_wait_control"));
    UiKey(&ui_, SDL_SCANCODE_T);
    EXPECT_FALSE(UiVisible("idd_wait_control"));
    EXPECT_EQ(UiItemText("idd_input_options", "ID_THROTTLE"), "T");
    EXPECT_EQ(gOptionsState.changed, 1);

    // The replay keeps other keys for itself: the keypad, but not the digits.
    ASSERT_TRUE(UiClick(&ui_, "idd_options", "ID_INPUT3_TAB"));
    ASSERT_TRUE(UiVisible("idd_input3_options"));
    EXPECT_FALSE(UiVisible("idd_input_options"));
    ASSERT_TRUE(UiClick(&ui_, "idd_input3_options", "ID_REPLAYMOVELEFT"));
    EXPECT_EQ(UiItemText("idd_wait_control", "ID_TITLE"), "Move left");
    UiKey(&ui_, SDL_SCANCODE_KP_4);
    EXPECT_TRUE(UiVisible("idd_wait_control"));
    UiKey(&ui_, SDL_SCANCODE_1);
    EXPECT_FALSE(UiVisible("idd_wait_control"));
    EXPECT_EQ(UiItemText("idd_input3_options", "ID_REPLAYMOVELEFT"), "1");
    ASSERT_TRUE(UiClick(&ui_, "idd_options", "ID_INPUT_TAB"));
    ASSERT_TRUE(UiVisible("idd_input_options"));

    // A pad without calib.txt reads its whole raw range, so it is captured
    // at once, and named as it names itself.
    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_LEAN"));
    UiJoystickAxis(&ui_, 0, 0, -32768);
    UiStep(&ui_, 2);
    EXPECT_FALSE(UiVisible("idd_wait_control"));
    EXPECT_EQ(UiItemText("idd_input_options", "ID_LEAN"), "Morvale Test Pad Axis1 <>");
    UiJoystickAxis(&ui_, 0, 0, 0);

    // Calibrating: the dialog follows the axis through its travel.
    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_CALIBRATION"));
    ASSERT_TRUE(UiVisible("idd_calibration"));
    EXPECT_EQ(gOptionsState.calibrating, 1);
    EXPECT_EQ(UiPullText("idd_calibration", "ID_JOYSTICK"), "Morvale Test Pad");
    UiJoystickAxis(&ui_, 0, 0, 32767);
    UiJoystickAxis(&ui_, 0, 0, -32768);
    UiJoystickAxis(&ui_, 0, 0, 16384);
    UiStep(&ui_, 2);
    const int raw = std::stoi(UiItemText("idd_calibration", "id_axis1_raw"));
    const int min = std::stoi(UiItemText("idd_calibration", "id_axis1_min"));
    const int max = std::stoi(UiItemText("idd_calibration", "id_axis1_max"));
    EXPECT_LT(min, raw);
    EXPECT_GT(max, raw);
    CompareUi(0.15f, 0.1f, 0.85f, 0.9f, "input_calibration");
    UiJoystickAxis(&ui_, 0, 0, 0);
    ASSERT_TRUE(UiClick(&ui_, "idd_calibration", "ID_OK"));
    EXPECT_FALSE(UiVisible("idd_calibration"));
    EXPECT_EQ(gOptionsState.calibrationChanged, 1);

    // Lean takes the axis pushed left: one entry for both directions.
    ASSERT_TRUE(UiClick(&ui_, "idd_input_options", "ID_LEAN"));
    UiJoystickAxis(&ui_, 0, 0, -32768);
    UiStep(&ui_, 2);
    EXPECT_FALSE(UiVisible("idd_wait_control"));
    // No profile gives captions: the pad by its own name, the axis numbered.
    EXPECT_EQ(UiItemText("idd_input_options", "ID_LEAN"), "Morvale Test Pad Axis1 <>");
    // An axis eases by itself: no smoothing on top.
    int smooth = -1;
    float press = 0, release = 0;
    ASSERT_EQ(InpGetControlSmoothing(gOptionsState.ridingWork[CTRL_LEAN], &smooth, &press, &release), 0);
    EXPECT_EQ(smooth, 0);

    // The lean gauge fills left of its centre with the axis held left, and
    // empties as it comes back.
    UiStep(&ui_, 10);
    const Rgba held = PixelAt(820, 730);
    EXPECT_GT(held.r, 200);
    EXPECT_GT(held.g, 200);
    EXPECT_LT(held.b, 60);
    CompareUi(0.5f, 0.78f, 0.66f, 0.92f, "input_gauges");
    UiJoystickAxis(&ui_, 0, 0, 0);
    UiStep(&ui_, 20);
    const Rgba centred = PixelAt(820, 730);
    EXPECT_FALSE(centred.r > 200 && centred.g > 200 && centred.b < 60);
}

} // namespace
