// The shell's control actions reaching the input layer through EngineCall:
// all 49 created with their default keys, ridden on pushed key events, and
// their bindings file written and read back unchanged.
#include "engine/input/inp_controls.h"
#include "engine/input/input.h"
#include "engine/platform/plat_window.h"
#include "engine/runtime/engine_call.h"
#include "game/shell/control_actions.h"
#include "interface/game_module.h"
#include "tests/support/temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ShellControlsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(PlatVideoInit(), 0);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(0);
        ModStoreEngineCall(EngineCall);
    }
    void TearDown() override
    {
        CtlUnregisterActions(riding_, replay_, system_);
        ModStoreEngineCall(nullptr);
        InpShutdown();
        PlatVideoShutdown();
        TempFolderTest::TearDown();
    }
    static void Key(bool down, SDL_Scancode scancode)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    static void Frame()
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            if (e.kind >= PLAT_EV_KEY_DOWN && e.kind <= PLAT_EV_CHAR)
                InpOnKeyMessage(&e);
        }
        InpUpdate(10);
    }
    static std::string ReadAll(const char* path)
    {
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    int riding_[CTL_RIDING_COUNT] = {};
    int replay_[CTL_REPLAY_COUNT] = {};
    int system_[CTL_SYSTEM_COUNT] = {};
};

TEST_F(ShellControlsTest, DefaultKeysRideAndTheFileRoundTrips)
{
    ASSERT_EQ(CtlRegisterActions(riding_, replay_, system_, "controls.txt"), 0);
    EXPECT_EQ(riding_[0], 1);
    EXPECT_EQ(system_[CTL_SYSTEM_COUNT - 1], int(CTL_RIDING_COUNT) + int(CTL_REPLAY_COUNT) + int(CTL_SYSTEM_COUNT));
    for (int i = 0; i < CTL_RIDING_COUNT; i++) {
        BindingDesc d;
        ASSERT_EQ(InpGetControlDesc(riding_[i], &d), 0);
        EXPECT_EQ(d.source, INPUT_SOURCE_KEYBOARD) << gRidingActions[i].name;
        EXPECT_EQ(d.inputs[0].number, gRidingActions[i].defaultKey) << gRidingActions[i].name;
    }
    // Lean right eases in at the shell's rate, then left pulls past zero.
    Key(true, SDL_SCANCODE_RIGHT);
    Frame();
    CtlPollRiding(riding_);
    const float first = gRidingInput[CTRL_LEAN];
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.2f);
    Key(false, SDL_SCANCODE_RIGHT);
    Key(true, SDL_SCANCODE_LEFT);
    for (int i = 0; i < 30; i++)
        Frame();
    CtlPollRiding(riding_);
    EXPECT_FLOAT_EQ(gRidingInput[CTRL_LEAN], -1.0f);
    // Paused: the riding controls hold, the system ones go on.
    InpSetInactive(1);
    Key(false, SDL_SCANCODE_LEFT);
    Key(true, SDL_SCANCODE_RETURN);
    Frame();
    CtlPollRiding(riding_);
    CtlPollSystem(system_);
    EXPECT_FLOAT_EQ(gRidingInput[CTRL_LEAN], -1.0f);
    EXPECT_EQ(gSystemInput[SYST_ENTER], 1.0f);
    InpSetInactive(0);
    ASSERT_EQ(CtlSaveMapping("controls.txt"), 0);
    const std::string written = ReadAll("controls.txt");
    EXPECT_EQ(written.substr(0, 22), "CTRL_LEAN KEY 203 205 ");
    CtlUnregisterActions(riding_, replay_, system_);
    ASSERT_EQ(CtlRegisterActions(riding_, replay_, system_, "controls.txt"), 0);
    CtlSaveMapping("again.txt");
    EXPECT_EQ(ReadAll("again.txt"), written);
}
