// The replay screen over a stream the real recorder filled, against the fake
// engine: the keys as the modes take them, the control bar's buttons, speed
// text, markers and slider, and live following left and taken up again.
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <set>

#include "game/replayui/rpl_screen.h"
#include "game/shell/game_main.h"
#include "interface/key_codes.h"

using namespace rplui;

namespace {

std::set<int> sPressed, sHeld;

class RplScreenTest : public ReplayUiTest {
protected:
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        sPressed.clear();
        sHeld.clear();
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED,
                             [](const FakeCall* c) { return sPressed.count(c->slots[0].i) ? 1 : 0; });
        FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, [](const FakeCall* c) { return sHeld.count(c->slots[0].i) ? 1 : 0; });
        FakeEngineSetHandler(EC_GUI_SLIDER_GET_VALUE, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 1)) = 500;
            return 0;
        });
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        int row = -1;
        RplAddRider(&row, "Ann", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 7);
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < 40; ++f) { // clocks 0..1170
            RplEncodeRider(row, 0, &t);
            RplFlushRiders();
        }
        gGameClocks.frameMs = 10;
    }
    void TearDown() override
    {
        RplScreenLeave();
        RplReset();
        ReplayUiTest::TearDown();
    }
    static void Frame(std::set<int> pressed = {})
    {
        sPressed = pressed;
        RplScreenUpdate();
        sPressed.clear();
        Drain();
    }
};

TEST_F(RplScreenTest, KeysPlayOnlyWithoutTheRightModifiers)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    EXPECT_TRUE(Visible("idd_replay"));
    Frame(); // ten seconds back lies before this short stream: held at its start
    EXPECT_EQ(gReplayClock.clockMs, 0);
    EXPECT_EQ(gReplayClock.speed, 0);
    Frame({KEY_NUMPAD5});
    EXPECT_EQ(gReplayClock.clockMs, 10);
    sHeld = {KEY_RSHIFT};
    Frame({KEY_NUMPAD0}); // a rider key now: playback goes on
    EXPECT_EQ(gReplayClock.speed, 1);
    EXPECT_EQ(gReplayClock.clockMs, 20);
    const int tags = gReplayView.nameTagsShown;
    sHeld = {KEY_RALT};
    Frame({KEY_NUMPADDIVIDE, KEY_NUMPAD1});
    EXPECT_EQ(gReplayView.nameTagsShown, !tags);
    EXPECT_EQ(gReplayClock.clockMs, 30);
    sHeld.clear();
    Frame({KEY_NUMPAD1}); // to the end, held there
    EXPECT_EQ(gReplayClock.clockMs, 1170);
    EXPECT_EQ(gReplayClock.speed, 0);
}

TEST_F(RplScreenTest, BarButtonsSpeedTextMarkersAndSlider)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    Frame();
    // clang-format off
    const struct { const char* button; const char* speed; } steps[] = {
        {"ID_FAST_FORWARD", "2x"}, {"ID_FAST_FORWARD", "3x"}, {"ID_SLOW_MOTION", "1/2x"},
        {"ID_REWIND_SLOW", "-1/2x"}, {"ID_REWIND_SLOW", "-1/3x"}, {"ID_REWIND", "-1x"}, {"ID_PLAY_PAUSE", "0x"},
    };
    // clang-format on
    for (const auto& s : steps) {
        EXPECT_EQ(Send("idd_replay", GUI_MSG_CLICK, 0, s.button), 1) << s.button;
        Send("idd_replay", GUI_MSG_DRAW);
        EXPECT_EQ(Ctl("idd_replay", "ID_REPLAYSPEED").text, s.speed) << s.button;
    }
    gReplayClock.clockMs = 300;
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_SPLIT_START");
    gReplayClock.clockMs = 600;
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_SPLIT_END");
    EXPECT_EQ(gReplayClock.startMarker, 300);
    EXPECT_EQ(gReplayClock.endMarker, 600);
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_START");
    Frame();
    EXPECT_EQ(gReplayClock.clockMs, 300) << "to start lands on the start marker";
    Send("idd_replay", GUI_MSG_SLIDER, 2, "ID_REPLAY_SLIDER");
    EXPECT_EQ(gReplayClock.clockMs, 585); // half of 0..1170
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_SPLIT_START");
    EXPECT_EQ(gReplayClock.startMarker, -1);
    Send("idd_replay", GUI_MSG_SPACE);
    EXPECT_TRUE(Visible("idd_dummy"));
    EXPECT_FALSE(Visible("idd_replay"));
    Send("idd_dummy", GUI_MSG_SPACE);
    EXPECT_TRUE(Visible("idd_replay"));
}

// The instant replay says what it is over its clean view, and follows the
// rider who asked for it (not the first of the order) from the orbit camera,
// which moves with his bike; the recent replay keeps the track cameras.
TEST_F(RplScreenTest, TheInstantReplaySaysSoAndOrbitsTheLocalRider)
{
    FakeEngineSetHandler(EC_CAM_GET_COUNT, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 3;
        return 0;
    });
    for (int k : {0, 1}) {
        RiderSlot s = CliSlots()[k];
        s.inUse = 1;
        s.loadLevel = 1;
        CliSetSlot(k, s);
    }
    gLocalRiderSlot = 2;
    ASSERT_EQ(RplScreenEnter(RPL_MODE_INSTANT), 0);
    Drain();
    EXPECT_TRUE(Visible("idd_dummy"));
    EXPECT_TRUE(Visible("idd_replay_instant"));
    EXPECT_EQ(gReplayView.targetSlot, 1);
    EXPECT_EQ(gReplayView.camera, 3 + 1);
    RplScreenLeave();
    EXPECT_FALSE(Visible("idd_replay_instant"));

    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    EXPECT_FALSE(Visible("idd_replay_instant"));
    EXPECT_EQ(gReplayView.camera, 0);
    gLocalRiderSlot = 0;
    CliClearSlots();
}

TEST_F(RplScreenTest, LiveFollowsTheEndUntilACommandAndResumesByLive)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_LIVE), 0);
    Drain();
    Frame();
    EXPECT_EQ(gReplayClock.live, 1);
    EXPECT_EQ(gReplayClock.clockMs, 1170);
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_NE(Ctl("idd_replay", "ID_REPLAYSPEED").text, "1x");
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_FAST_FORWARD"); // nothing but leaving live
    EXPECT_EQ(gReplayClock.live, 0);
    EXPECT_EQ(gReplayClock.speed, 1);
    Frame({KEY_NUMPAD4});
    EXPECT_EQ(gReplayClock.clockMs, 1140);
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_LIVE");
    Frame();
    EXPECT_EQ(gReplayClock.live, 1);
    EXPECT_EQ(gReplayClock.clockMs, 1170);
}

} // namespace
