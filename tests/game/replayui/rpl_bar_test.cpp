// The control bar's session, contact and camera pull-downs, the camera list
// and keys, and the rider keys that walk the field along the track, over a
// stream the real recorder filled, against the fake engine.
#include "tests/support/rider_slots.h"
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <set>
#include <string>
#include <vector>

#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/game_main.h"
#include "interface/key_codes.h"
#include "interface/plugin_api.h"

using namespace rplui;

namespace {

std::set<int>& sPressed = PressedKeys();
std::set<int>& sHeld = HeldKeys();
int sCameraCount = 0;

std::vector<std::string> Entries(const char* item)
{
    std::vector<std::string> out;
    for (const auto& row : Ctl("idd_replay", item).rows)
        out.push_back(row[0].text);
    return out;
}

class RplBarTest : public ReplayUiTest {
protected:
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        InstallKeysAndTexts();
        sCameraCount = 0;
        FakeEngineSetHandler(EC_CAM_GET_COUNT, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 1)) = sCameraCount;
            return 0;
        });
        FakeEngineSetHandler(EC_CAM_GET_NAME, [](const FakeCall* c) {
            std::snprintf(static_cast<char*>(Out(c, 2)), 32, "cam%d", c->slots[1].i);
            return 0;
        });
        // The track: centre line 1000 m along x; a rider beyond x 2000 is off it.
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
            *static_cast<float*>(Out(c, 1)) = 1000.0f;
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, [](const FakeCall* c) {
            if (c->slots[1].f > 2000.0f)
                return 1;
            *static_cast<float*>(Out(c, 4)) = c->slots[1].f;
            *static_cast<float*>(Out(c, 5)) = 0.0f;
            return 0;
        });
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        int row = -1;
        RplAddRider(&row, "Ann", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 7);
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < 40; ++f) { // clocks 0..1170
            RplPutEventKind(2);
            RplPutSession(f < 20 ? 1 : 4, 1, 0, 0, 0, 0);
            if (f == 0)
                RplMarkSession(1);
            if (f == 20)
                RplMarkSession(4);
            if (f == 30) {
                RplMarkSession(5); // a session the weekend has no name for
                RplMarkSpan(4, 60, 7, 9);
                RplMarkSpan(4, 0, -1, 12);
                RplMarkSpan(4, 0, 9, -1);
            }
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
    // Riders in slots 0..n-1 with race numbers and x positions along the track.
    static void Riders(const std::vector<std::pair<int, float>>& riders)
    {
        for (size_t i = 0; i < riders.size(); ++i) {
            RiderSlot s = CliSlots()[i];
            s.inUse = 1;
            s.raceNumber = riders[i].first;
            s.telemetry.free = 1;
            s.telemetry.chassisPose[3] = riders[i].second;
            s.replayRow = -1;
            CliSetSlot(i, s);
        }
    }
};

// A save says over the bar where the file went, for a few seconds; a save
// that failed adds nothing here (its dialog stays up with the error).
TEST_F(RplBarTest, ASaveIsToldOverTheBarForAWhile)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    gGameClocks.runMs = 50000;
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED").shown, 0);
    EXPECT_EQ(RplSaveAs("a/b"), 1);
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED").shown, 0);

    ASSERT_EQ(RplSaveAs("Sunday"), 0);
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED").shown, 1);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED_BACKGROUND").shown, 1);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED").text, "replay_saved replays/Sunday.rpy");
    gGameClocks.runMs += 6000;
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED").shown, 0);
    EXPECT_EQ(Ctl("idd_replay", "ID_SAVED_BACKGROUND").shown, 0);
}

TEST_F(RplBarTest, SessionAndContactPullDownsListTheMarksAndJump)
{
    Riders({{7, 0.0f}, {9, 0.0f}, {12, 0.0f}});
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    Frame();
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_END");
    Frame();
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Entries("ID_JUMPTOSESSION"), (std::vector<std::string>{"CC_Practice", "CC_Race", ""}));
    // The clock stands in the race, whose contacts are listed.
    EXPECT_EQ(Entries("ID_JUMPTOCONTACT"), (std::vector<std::string>{"1: 7 vs 9", "2: 12", "3: 9"}));
    // Each shows the last mark passed, never the text of no selection.
    EXPECT_EQ(Ctl("idd_replay", "ID_JUMPTOSESSION").text, "CC_Race");
    EXPECT_EQ(Ctl("idd_replay", "ID_JUMPTOCONTACT").text, "3: 9");

    int session = 0, markClock = 0;
    ASSERT_EQ(RplGetSessionMark(1, &session, &markClock), 0);
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_PLAY_PAUSE");
    Send("idd_replay", GUI_MSG_PULL, 1, "ID_JUMPTOSESSION");
    EXPECT_EQ(gReplayClock.clockMs, markClock);
    EXPECT_EQ(gReplayClock.speed, 0);
    // At the race's start none of its contacts is passed yet: the list ends
    // in "--", shown, and picking it jumps nowhere.
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay", "ID_JUMPTOSESSION").text, "CC_Race");
    EXPECT_EQ(Entries("ID_JUMPTOCONTACT"), (std::vector<std::string>{"1: 7 vs 9", "2: 12", "3: 9", "--"}));
    EXPECT_EQ(Ctl("idd_replay", "ID_JUMPTOCONTACT").text, "--");
    Send("idd_replay", GUI_MSG_PULL, 3, "ID_JUMPTOCONTACT");
    EXPECT_EQ(gReplayClock.clockMs, markClock);

    // A contact between 7 and 9 while following 12 turns to 7, sixty
    // milliseconds before the mark.
    gReplayView.targetSlot = 2;
    int first = 0, second = 0, contact = 0;
    ASSERT_EQ(RplGetSpanMark(0, 4, &first, &second, &contact), 0);
    Send("idd_replay", GUI_MSG_PULL, 0, "ID_JUMPTOCONTACT");
    EXPECT_EQ(gReplayView.targetSlot, 0);
    EXPECT_EQ(gReplayClock.clockMs, contact);
    // Following one of the two keeps the target.
    gReplayView.targetSlot = 1;
    Send("idd_replay", GUI_MSG_PULL, 0, "ID_JUMPTOCONTACT");
    EXPECT_EQ(gReplayView.targetSlot, 1);
}

TEST_F(RplBarTest, CameraListFollowsTheTargetsLoadAndTheKeysPickFromIt)
{
    Riders({{7, 0.0f}});
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    Frame();
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Entries("ID_CHANGE_CAMERA"), (std::vector<std::string>{"cc_autocamset", "cc_freeroamcam"}));

    EditSlot(0, [&](RiderSlot& slot) { slot.loadLevel = 1; });
    sCameraCount = 3;
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Entries("ID_CHANGE_CAMERA"), (std::vector<std::string>{"cc_autocamset", "cam0", "cam1", "cam2",
                                                                     "cc_orbitcam", "cc_freecam", "cc_freeroamcam"}));
    EXPECT_EQ(Ctl("idd_replay", "ID_CHANGE_CAMERA").text, "cc_autocamset");

    sHeld = {KEY_RALT};
    // clang-format off
    const struct { int key; int camera; } keys[] = {
        {KEY_NUMPAD2, 4}, {KEY_NUMPAD3, 5}, {KEY_NUMPAD0, 6}, {KEY_NUMPADPLUS, 6}, {KEY_NUMPADMINUS, 5},
        {KEY_NUMPAD1, 0}, {KEY_NUMPAD5, 2}, {KEY_NUMPAD6, 3}, {KEY_NUMPAD7, 3},
    };
    // clang-format on
    for (const auto& k : keys) {
        Frame({k.key});
        EXPECT_EQ(gReplayView.camera, k.camera) << k.key;
    }
    // Decade 1 needs six cameras of the target's own: three leave it at 0.
    Frame({KEY_1});
    EXPECT_EQ(gReplayView.cameraDecade, 0);

    // The free-roam camera's mouse mode shows; a target without its own
    // cameras lowers the view to its highest.
    gReplayView.camera = 6;
    gReplayCameras.freeRoam.mouseMode = 2;
    Send("idd_replay", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay", "ID_CAMERAMODE").text, "TR");
    EditSlot(0, [&](RiderSlot& slot) { slot.loadLevel = 2; });
    sHeld.clear();
    Frame();
    EXPECT_EQ(gReplayView.camera, 1);
}

TEST_F(RplBarTest, KeypadPlusAndMinusWalkTheFieldAcrossTheFinishLine)
{
    // Target at 990 m; riders at 10 m (just over the line, ahead), 500 m and
    // 980 m (close behind), and one off the track.
    Riders({{1, 990.0f}, {2, 10.0f}, {3, 500.0f}, {4, 980.0f}, {5, 5000.0f}});
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    Frame();
    gReplayView.targetSlot = 0;
    sHeld = {KEY_RSHIFT};
    Frame({KEY_NUMPADMINUS});
    EXPECT_EQ(gReplayView.targetSlot, 1) << "ahead: across the line";
    gReplayView.targetSlot = 0;
    Frame({KEY_NUMPADPLUS});
    EXPECT_EQ(gReplayView.targetSlot, 3) << "behind: the nearest";
    // A target off the track takes the first rider drawn.
    gReplayView.targetSlot = 4;
    Frame({KEY_NUMPADPLUS});
    EXPECT_EQ(gReplayView.targetSlot, 0);
    // A rider without a sample is no candidate.
    CliSlotTelemetry(1)->free = 0;
    gReplayView.targetSlot = 0;
    Frame({KEY_NUMPADMINUS});
    EXPECT_EQ(gReplayView.targetSlot, 2);
}

TEST_F(RplBarTest, InfoBoxAndPanelsFollowTheViews)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    EXPECT_TRUE(Visible("idd_replay_classification"));
    EXPECT_TRUE(Visible("idd_replay_telemetry"));
    EXPECT_FALSE(Visible("idd_replay_info"));
    Send("idd_replay", GUI_MSG_CHECKBOX, 0, "ID_INFO");
    EXPECT_TRUE(Visible("idd_replay_info"));
    Send("idd_replay", GUI_MSG_SPACE);
    EXPECT_FALSE(Visible("idd_replay_info"));
    EXPECT_FALSE(Visible("idd_replay_classification"));
    Send("idd_dummy", GUI_MSG_SPACE);
    EXPECT_TRUE(Visible("idd_replay_info"));
    Send("idd_replay", GUI_MSG_CLICK, 0, "ID_HELP");
    EXPECT_EQ(gReplayView.helpFocus, 1);
    Send("idd_replay", GUI_MSG_GUIDE_CLICK, 0, "ID_HELP");
    EXPECT_EQ(gReplayView.helpFocus, 0);
}

TEST_F(RplBarTest, PluginsHearWhereTheRidersAreAndWhatTheFollowedBikeDoes)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    FakeEngineKeepSlot(EC_PLG_SEND_RACE_VEHICLE_DATA, 0, sizeof(PluginRaceVehicleData));
    Frame();
    const FakeCall* data = FakeEngineLastCall(EC_PLG_SEND_RACE_VEHICLE_DATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(static_cast<const PluginRaceVehicleData*>(data->slots[0].p)->raceNumber, -1) << "no rider followed";
    EXPECT_EQ(FakeEngineLastCall(EC_PLG_SEND_RACE_TRACK_POSITION)->slots[0].i, 0);
    RplScreenLeave();

    // Two riders; the one off the track is left out of the positions.
    Riders({{7, 250.0f}, {9, 5000.0f}});
    CliSlotTelemetry(0)->gear = 3;
    CliSlotTelemetry(0)->engineSpeed = 200.0f;
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    struct Captured {
        int count = 0;
        PluginRaceTrackPosition first{};
        PluginRaceVehicleData data{};
    };
    static Captured captured;
    captured = Captured{};
    FakeEngineSetHandler(EC_PLG_SEND_RACE_TRACK_POSITION, [](const FakeCall* c) {
        captured.count = c->slots[0].i;
        if (captured.count > 0)
            captured.first = *static_cast<const PluginRaceTrackPosition*>(c->slots[1].p);
        return 0;
    });
    FakeEngineSetHandler(EC_PLG_SEND_RACE_VEHICLE_DATA, [](const FakeCall* c) {
        captured.data = *static_cast<const PluginRaceVehicleData*>(c->slots[0].p);
        return 0;
    });
    Frame();
    EXPECT_EQ(captured.count, 1);
    EXPECT_EQ(captured.first.raceNumber, 7);
    EXPECT_FLOAT_EQ(captured.first.lapFraction, 0.25f);
    EXPECT_EQ(captured.data.raceNumber, 7);
    EXPECT_EQ(captured.data.gear, 3);
    EXPECT_EQ(captured.data.engineSpeed, 12000);
}

} // namespace
