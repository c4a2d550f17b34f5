// The testing screen against the recording engine: the reset button and the
// reset guide point with another rider near it, entering fresh and again
// under the pause panel, the pause panel's events, the instant replay, the
// groove editor's message and the plug-ins' lap fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/osc_screens.h"
#include "game/race/race_event.h"
#include "game/race/race_gates.h"
#include "game/race/track_scene.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "game/shell/telemetry.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"
#include "interface/plugin_api.h"
#include "interface/vehicle_records.h"
#include "interface/world_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// The local rider is known by his race number, LOCAL, while engine calls about his bike carry the
// physics handle, BIKE. The two differ so that a call given the wrong one fails its check.
constexpr int LOCAL = 7;
constexpr int BIKE = 9;
constexpr float TRACK_LENGTH = 1000.0f;
constexpr int HUD = 31, PANEL = 32;

// The demo surface: flat, the track running along +Z, a point (distance,
// lateral) at x = lateral, z = distance.
int LayerQuery(const FakeCall* c)
{
    // Slot 4 is where the caller wants the answer. The recorded call holds it as a const pointer,
    // so the cast is needed to write through it.
    auto* out = static_cast<SurfaceContact*>(const_cast<void*>(c->slots[4].p));
    *out = SurfaceContact{};
    out->z = c->slots[2].f;
    out->x = c->slots[3].f;
    // The surface height comes back as the bike's height in the pit stall test.
    out->height = 0.5f;
    out->normal[1] = 1.0f;
    out->direction[2] = 1.0f;
    return 0;
}

// The edge lines at -5 and +5 m.
int EdgeLine(const FakeCall* c)
{
    *static_cast<float*>(const_cast<void*>(c->slots[2].p)) = c->slots[0].i == 11 ? -5.0f : 5.0f;
    return 0;
}

// The handle tells the tests which dialog was meant: "testing_hud" gives HUD, and any other name
// gives PANEL.
int OpenDialog(const FakeCall* c)
{
    const std::string name = static_cast<const char*>(c->slots[1].p);
    *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = name == "testing_hud" ? HUD : PANEL;
    return 0;
}

// The handlers are plain functions with nothing captured, so tests steer them and read their
// findings through these variables. Reset puts them back.
float sCentreLength = TRACK_LENGTH;
float sRiderDistance = 0.0f;
std::vector<PluginRaceTrackPosition> sPositions;

int CentreLength(const FakeCall* c)
{
    *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = sCentreLength;
    return 0;
}

// Answers with the distance set by the test, whatever position is asked about, and with the rider
// on the centre line.
int ContactQuery(const FakeCall* c)
{
    *static_cast<float*>(const_cast<void*>(c->slots[4].p)) = sRiderDistance;
    *static_cast<float*>(const_cast<void*>(c->slots[5].p)) = 0.0f;
    return 0;
}

int TrackPositions(const FakeCall* c)
{
    const auto* p = static_cast<const PluginRaceTrackPosition*>(c->slots[1].p);
    // Copied while the call is made, since the array belongs to the caller and may be gone once
    // the call returns.
    sPositions.assign(p, p + c->slots[0].i);
    return 0;
}

// Each test drives the screen code directly, then reads the recorded engine calls and the screen
// state. Reset stands apart from SetUp so that table tests can start every case from the same
// ground.
class OscTestingTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The folder matches the profile name "rider" that Reset sets, with the user folder left
        // empty so that paths start in the temporary folder.
        ASSERT_EQ(std::system("mkdir -p profiles/rider"), 0);
        Reset();
    }
    // A fresh engine, race copy and local rider standing at the origin.
    void Reset()
    {
        // Starting the engine drops the calls recorded so far, so a case that expects no call is
        // not misled by the case before it. The handlers are set after it for the same reason.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, LayerQuery);
        FakeEngineSetHandler(EC_TLN_EVAL, EdgeLine);
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, CentreLength);
        FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, ContactQuery);
        FakeEngineSetHandler(EC_PLG_SEND_RACE_TRACK_POSITION, TrackPositions);
        FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, OpenDialog);
        sCentreLength = TRACK_LENGTH;
        sRiderDistance = 0.0f;
        sPositions.clear();
        std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "%s", "rider");
        gGameFolders.userDir[0] = '\0';
        gProfileSettings = ProfileSettings{};
        gGlobalSettings = GlobalSettings{};
        gTrackSceneState = TrackSceneState{};
        // EdgeLine knows the left edge by the handle 11 and answers +5 m for any other, so these
        // two numbers have to stay in step with it.
        gTrackSceneState.lines[TSC_LINE_CHECK_LEFT] = 11;
        gTrackSceneState.lines[TSC_LINE_CHECK_RIGHT] = 12;
        // The expected times in the tests are multiples of this frame, such as 3030 for the first
        // frame past 3000 ms.
        gGameClocks.frameMs = 30;
        std::memset(gRidingInput, 0, sizeof gRidingInput);
        std::memset(gSystemInput, 0, sizeof gSystemInput);

        RaceCliClear();
        gRaceCli.header.kind = RACE_KIND_TESTING_DAY;
        RaceEntry& e = gRaceCli.entries[gRaceCli.entryCount++];
        e.raceNumber = LOCAL;
        // An index into the stalls below: the local rider owns stall 0.
        e.pitStall = 0;
        gRaceCli.stallCount = 1;
        // The stall lies at 40 m along the track and 8 m to the -X side, turned to face +X. A
        // reset without a known gate point is checked against these numbers.
        gRaceCli.stalls[0].along = 40.0f;
        gRaceCli.stalls[0].lat = -8.0f;
        gRaceCli.stalls[0].angle = 90.0f;
        // The tests that end at the pit stall need a race without a fallback point left over from
        // an earlier case.
        GateFree();

        CliClearSlots();
        gLocalRiderSlot = 1;
        // This is a copy. Nothing set on it reaches the client until CliSetSlot below writes it
        // back.
        RiderSlot s = CliSlots()[0];
        s.inUse = 1;
        s.bikePresent = 1;
        s.raceNumber = LOCAL;
        s.physicsBike = BIKE;
        s.telemetry.free = 1;
        Mat4 id;
        Mat4Identity(&id);
        // The identity pose puts the rider at the origin facing +Z, which is along the track.
        std::memcpy(s.telemetry.chassisPose, id.m, sizeof id.m);
        state_ = OnTrackScreenState{};
        // Tests that work on state_ skip OscTestingEnter, so the HUD handle is filled in by hand.
        state_.hudDialog = HUD;
        CliSetSlot(0, s);
    }
    void TearDown() override
    {
        GateFree();
        RaceCliClear();
        CliClearSlots();
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // Refers to the live telemetry, so tests can change it in place, unlike the slots, which are
    // copied and written back.
    BikeTelemetry& Tel() { return *CliSlotTelemetry(0); }
    // Holds the button for ms, then lets it go (one more frame).
    void Press(int ms)
    {
        // The hold is rounded up to whole frames: 3100 ms takes 104 frames, which is 3120 ms, and
        // 200 ms takes 7 frames, which is 210 ms.
        for (int t = 0; t < ms; t += gGameClocks.frameMs)
            OscUpdateResetButton(&state_, 0, 1, gGameClocks.frameMs);
        // The release has to be a frame of its own, because a short press is acted on when the
        // button comes up.
        OscUpdateResetButton(&state_, 0, 0, gGameClocks.frameMs);
    }
    // Null when no bike was placed since the engine was last started.
    static const FakeCall* Placed() { return FakeEngineLastCall(EC_BIKE_PLACE); }
    // A rider in slot 1 at distance and lateral, moving along at speed.
    static void Other(float distance, float lateral, float speed)
    {
        RiderSlot o = CliSlots()[1];
        o.inUse = 1;
        o.remote = 1;
        o.entityPresent = 1;
        o.trackValid = 1;
        o.trackAlong = distance;
        o.trackLateral = lateral;
        o.trackSpeed = speed;
        CliSetSlot(1, o);
    }
    // Stands in for a gate already passed: with a known fallback a long press aims here and not at
    // the pit stall.
    static void Fallback(float distance, float lateral)
    {
        gGates.fallbackKnown = 1;
        gGates.fallbackDistance = distance;
        gGates.fallbackLateral = lateral;
    }
    // The tests' own screen state. OscTestingUpdate works on gOscTesting instead, so tests that go
    // through it set or read that one.
    OnTrackScreenState state_;
};

// A long press acts while held, once the ring passes 3000 ms; a short press acts on release. Both
// need a fallen rider: the long one after enough time down, the short one when he has nearly
// stopped.
TEST_F(OscTestingTest, ResetButtonPressesTable)
{
    struct Case {
        const char* what;
        float speed;
        int fallen, fallenMs, engineStopped;
        int holdMs;
        // -1 is the bare ring without words, 0 a reset that was done, 1 a refusal.
        int message;   // after the release
        bool moved;    // EngBikePlace called
        int ringAfter; // ring once the button is up
    };
    // Frames of 30 ms reach 3000 after 100 and pass it with the 101st, so a refused long press
    // leaves the ring at 3030 although the button is held to 3300. A reset that succeeds clears
    // the ring to 0.
    const Case cases[] = {
        {"long press riding fast", 10.0f, 0, 0, 0, 3300, 1, false, 3030},
        {"long press sliding after 5 s down", 10.0f, 1, 5000, 1, 3300, 0, true, 0},
        {"long press sliding just fallen", 10.0f, 1, 4000, 1, 3300, 1, false, 3030},
        {"short press riding normally", 10.0f, 0, 0, 0, 600, -1, false, 600},
        {"short press fallen and stopped", 1.0f, 1, 800, 1, 600, 0, true, 0},
        {"short press fallen still sliding", 5.0f, 1, 800, 1, 600, 1, false, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        // Gives the long presses a place to go, so a refusal in the table comes from the rider's
        // state and not from a missing target.
        Fallback(200.0f, 1.0f);
        Tel().speed = c.speed;
        Tel().riderFallen = c.fallen;
        Tel().fallenTime = c.fallenMs;
        Tel().engineStopped = c.engineStopped;
        // Elements 3, 7 and 11 of a pose are its x, y and z. The short press takes the bike's
        // place from this wheel.
        Tel().wheels[0].pose[3] = 3.0f;
        Tel().wheels[0].pose[7] = 0.3f;
        Tel().wheels[0].pose[11] = 150.0f;
        Press(c.holdMs);
        EXPECT_EQ(state_.resetMessage, c.message);
        EXPECT_EQ(Placed() != nullptr, c.moved);
        EXPECT_EQ(state_.resetRingMs, c.ringAfter);
        EXPECT_EQ(state_.resetPressing, 0);
    }
}

TEST_F(OscTestingTest, ShortPressShowsTheRingForASecond)
{
    Tel().speed = 20.0f;
    Press(300);
    EXPECT_EQ(state_.resetMessage, -1);
    // The release frame that starts the second also counts itself off: 1000 - 30 = 970.
    EXPECT_EQ(state_.resetMessageMs, 1000 - gGameClocks.frameMs);
    // 40 frames take 1200 ms, more than the 970 left, so this also shows that the countdown stops
    // at 0 and does not go negative.
    for (int i = 0; i < 40; ++i)
        OscUpdateResetButton(&state_, 0, 0, gGameClocks.frameMs);
    EXPECT_EQ(state_.resetMessageMs, 0);
}

TEST_F(OscTestingTest, ShortPressPicksTheBikeUpWhereItLies)
{
    Tel().riderFallen = 1;
    // Slow enough to count as stopped; the table above has a short press refused at 5.
    Tel().speed = 0.5f;
    Tel().wheels[0].pose[3] = 3.0f;
    Tel().wheels[0].pose[7] = 0.3f;
    Tel().wheels[0].pose[11] = 150.0f;
    // The chassis turned 90 degrees: facing +X.
    Mat4 p;
    Mat4Identity(&p);
    Mat4RotateY(&p, 90.0f);
    std::memcpy(Tel().chassisPose, p.m, sizeof p.m);
    Press(200);
    const FakeCall* c = Placed();
    ASSERT_NE(c, nullptr);
    // The order of the placing call is bike, x, z, heading in degrees, then height. The height
    // comes last, not between x and z.
    EXPECT_EQ(c->slots[0].i, BIKE);
    EXPECT_FLOAT_EQ(c->slots[1].f, 3.0f);
    EXPECT_FLOAT_EQ(c->slots[2].f, 150.0f);
    EXPECT_NEAR(c->slots[3].f, 90.0f, 1e-4);
    EXPECT_FLOAT_EQ(c->slots[4].f, 0.3f);
}

TEST_F(OscTestingTest, LongPressWithNoGatePassedGoesToThePitStall)
{
    Tel().riderFallen = 1;
    // No fallback point is set here, so a reset allowed by the 6 s down has the rider's own stall
    // as its target.
    Tel().fallenTime = 6000;
    Press(3100);
    const FakeCall* c = Placed();
    ASSERT_NE(c, nullptr);
    // The stall at (40, -8) turned 90 degrees: facing +X, 0.2 m behind.
    EXPECT_NEAR(c->slots[1].f, -8.2f, 1e-4);
    // Facing +X, the 0.2 m behind comes off x alone: -8 - 0.2 = -8.2, while z stays at the stall's
    // 40.
    EXPECT_NEAR(c->slots[2].f, 40.0f, 1e-4);
    EXPECT_NEAR(c->slots[3].f, 90.0f, 1e-4);
    EXPECT_NEAR(c->slots[4].f, 0.5f, 1e-4);
    // The slot's track position takes the stall's own point, without the 0.2 m, so that it is
    // right before the next track query.
    EXPECT_FLOAT_EQ(CliSlots()[0].trackAlong, 40.0f);
    EXPECT_FLOAT_EQ(CliSlots()[0].trackLateral, -8.0f);
    EXPECT_EQ(state_.resetMessage, 0);
}

// OscComputeGuidePoint returns 1 and places nothing when another rider threatens the point;
// otherwise it returns 0 and places the bike.
TEST_F(OscTestingTest, GuidePointStaysInsideTheNearerEdgeUnlessARiderComes)
{
    struct Case {
        const char* what;
        float otherDistance, otherLateral, otherSpeed;
        int blocked;
    };
    // The reset point at 200 m, 4 m right: moved to 4.5 m (shift 0.5).
    const Case cases[] = {
        {"nobody near", 500.0f, 0.0f, 0.0f, 0},
        {"2 m behind closing at 1 m/s", 198.0f, 0.0f, 1.0f, 1},
        {"10 m behind at 1 m/s: 10 s away", 190.0f, 0.0f, 1.0f, 0},
        {"2 m behind crawling, far across", 198.0f, -3.0f, 0.005f, 0},
        {"2 m behind crawling, in the line", 198.0f, 4.2f, 0.005f, 1},
        {"2 m ahead riding away", 202.0f, 0.0f, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Fallback(200.0f, 4.0f);
        Other(c.otherDistance, c.otherLateral, c.otherSpeed);
        EXPECT_EQ(OscComputeGuidePoint(0), c.blocked);
        const FakeCall* p = Placed();
        EXPECT_EQ(p != nullptr, c.blocked == 0);
        if (p) {
            EXPECT_NEAR(p->slots[1].f, 4.5f, 1e-4);
            EXPECT_NEAR(p->slots[2].f, 200.0f, 1e-4);
            // The slot gets the shifted lateral too, not the 4 m of the fallback point.
            EXPECT_FLOAT_EQ(CliSlots()[0].trackLateral, 4.5f);
        }
    }
}

TEST_F(OscTestingTest, LongPressRefusedOnABlockedTrackKeepsTheRing)
{
    Fallback(200.0f, 4.0f);
    Other(198.0f, 0.0f, 1.0f);
    Tel().riderFallen = 1;
    Tel().fallenTime = 6000;
    // The button stays down for 102 frames, 3060 ms, and is not let go, so the ring is seen while
    // the refusal is on screen.
    for (int t = 0; t <= 3030; t += gGameClocks.frameMs)
        OscUpdateResetButton(&state_, 0, 1, gGameClocks.frameMs);
    // Message 2 is the blocked track, apart from 1, which refuses because of the rider's own
    // state.
    EXPECT_EQ(state_.resetMessage, 2);
    EXPECT_GT(state_.resetRingMs, 3000);
    EXPECT_EQ(Placed(), nullptr);
}

TEST_F(OscTestingTest, GuideComesAfterFiveSecondsDownAndIsLearntByAReset)
{
    // Any item looked up is found as 77, which lets the focus call below be traced to the lookup.
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = 77;
        return 0;
    });
    Tel().riderFallen = 1;
    Tel().fallenTime = 6000;
    // 166 frames make 4980 ms, and the next one passes 5 s at 5010. The fall time is 6000 from the
    // start, so the guide counts its own frames and does not go by that value.
    for (int t = 0; t < 4980; t += gGameClocks.frameMs)
        OscUpdateResetGuide(&state_, &Tel(), gGameClocks.frameMs);
    EXPECT_EQ(state_.guideActive, 0);
    OscUpdateResetGuide(&state_, &Tel(), gGameClocks.frameMs);
    EXPECT_EQ(state_.guideActive, 1);
    ASSERT_NE(FakeEngineLastCall(EC_GUI_SET_FOCUS_ITEM), nullptr);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_SET_FOCUS_ITEM)->slots[0].i, 77);
    // A reset that succeeds marks the guide as learnt. The rider is still set as fallen
    // afterwards, so the unchanged focus count shows that learning alone keeps it away.
    Press(3100);
    EXPECT_EQ(state_.guideLearnt, 1);
    const int focused = FakeEngineCountOf(EC_GUI_SET_FOCUS_ITEM);
    OscUpdateResetGuide(&state_, &Tel(), gGameClocks.frameMs);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_SET_FOCUS_ITEM), focused);
}

TEST_F(OscTestingTest, FreshEntryPlacesTheBikeAndReEntryUnderThePanelDoesNot)
{
    ASSERT_EQ(OscTestingEnter(0), 0);
    // Entering uses the respawn call, not the placing call of the reset button, but ends at the
    // same spot by the stall.
    const FakeCall* r = FakeEngineLastCall(EC_BIKE_RESPAWN);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->slots[0].i, BIKE);
    EXPECT_NEAR(r->slots[1].f, -8.2f, 1e-4);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_INIT), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_START), 1);
    ASSERT_NE(FakeEngineLastCall(EC_FFB_PREPARE_CONSTANT), nullptr);
    EXPECT_EQ(FakeEngineLastCall(EC_PLG_SEND_RUN_INIT)->slots[1].i, 116);
    // Only the HUD is shown, covering.
    ASSERT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_SHOW), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_SHOW)->slots[0].i, HUD);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_SHOW)->slots[1].i, 2);
    OscTestingLeave();

    // A fresh recording, so that the zero counts below speak for the second entry alone. The
    // dialog handler goes with the old one and is set again, or the panel's handle could not be
    // told.
    FakeEngineStart();
    FakeEnginePassThroughFiles();
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, OpenDialog);
    // The paused flag is what makes this a return under the panel: the run is still going on, so
    // the bike stays and the plug-ins hear of no new run.
    FakeEngineSetResult(EC_NET_IS_PAUSED, 1);
    ASSERT_EQ(OscTestingEnter(0), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_RESPAWN), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_INIT), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_START), 0);
    const FakeCall* shown = FakeEngineLastCall(EC_GUI_DIALOG_SHOW);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->slots[0].i, PANEL);
    // The panel is shown with mode 1, while the HUD above covered with mode 2.
    EXPECT_EQ(shown->slots[1].i, 1);
    OscTestingLeave();
}

TEST_F(OscTestingTest, PanelPausesResumesAndLeavesForThePit)
{
    // Showing the panel is itself the pause: it stops the simulation, tells the plug-ins, halts
    // the force feedback and turns the riding input off.
    OscTestPanelProc(PANEL, GUI_MSG_ACTIVATE, 0, "");
    ASSERT_NE(FakeEngineLastCall(EC_NET_SET_PAUSED), nullptr);
    EXPECT_EQ(FakeEngineLastCall(EC_NET_SET_PAUSED)->slots[0].i, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_STOP), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_FFB_PAUSE), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_INP_SET_INACTIVE)->slots[0].i, 1);

    // The proc returns 1 for a message it has dealt with. Escape undoes the pause and hides the
    // panel.
    EXPECT_EQ(OscTestPanelProc(PANEL, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_NET_SET_PAUSED)->slots[0].i, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_START), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_HIDE)->slots[0].i, PANEL);

    // Enter leaves for the pit: the plug-ins' run is closed, the force feedback cleared and the
    // bike taken out of the physics.
    EXPECT_EQ(OscTestPanelProc(PANEL, GUI_MSG_ENTER, 0, ""), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_DEINIT), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_FFB_CLEAR), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_BIKE_DISABLE)->slots[0].i, BIKE);
    // A click on an item without an action returns 0, as not handled.
    EXPECT_EQ(OscTestPanelProc(PANEL, GUI_MSG_CLICK, 0, "ID_BACKGROUND"), 0);
}

TEST_F(OscTestingTest, InstantReplayPausesAndEndsTheFrame)
{
    gSystemInput[SYST_INSTANTREPLAY] = 1.0f;
    OscTestingUpdate();
    ASSERT_NE(FakeEngineLastCall(EC_NET_SET_PAUSED), nullptr);
    EXPECT_EQ(FakeEngineLastCall(EC_NET_SET_PAUSED)->slots[0].i, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_STOP), 1);
    // The groove rate is set later in the same update, so a count of 0 proves that the frame ended
    // at the replay key.
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_SET_GROOVE_RATE), 0);
    // Paused already: the key does nothing more.
    FakeEngineStart();
    FakeEngineSetResult(EC_NET_IS_PAUSED, 1);
    OscTestingUpdate();
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SET_PAUSED), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_SET_GROOVE_RATE), 1);
}

TEST_F(OscTestingTest, GrooveSavedWithCtrlGShowsItsMessage)
{
    // The right Ctrl key is held and G newly pressed in every frame, so only the flag and the
    // result of the save differ between the three updates.
    FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, [](const FakeCall* c) { return c->slots[0].i == KEY_RCTRL ? 1 : 0; });
    FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, [](const FakeCall* c) { return c->slots[0].i == KEY_G ? 1 : 0; });
    gOscTesting = OnTrackScreenState{};
    OscTestingUpdate();
    EXPECT_EQ(gOscTesting.grooveMessageMs, 0) << "no editing without the flag";
    gGlobalSettings.editGroove = 1;
    // A result other than 0 is a failure.
    FakeEngineSetResult(EC_PHY_TRACK_SAVE_GROOVE, 1);
    OscTestingUpdate();
    EXPECT_EQ(gOscTesting.grooveMessageMs, 0) << "a failed save says nothing";
    FakeEngineSetResult(EC_PHY_TRACK_SAVE_GROOVE, 0);
    OscTestingUpdate();
    // The message starts at 5000 ms and loses the frame that set it: 4970 are left.
    EXPECT_EQ(gOscTesting.grooveMessageMs, 5000 - gGameClocks.frameMs);
    EXPECT_STREQ(static_cast<const char*>(FakeEngineLastCall(EC_PHY_TRACK_SAVE_GROOVE)->slots[1].p), "temp.grv");
    // The HUD is opened before it draws and closed at the end, so that what it loads does not
    // outlive the test.
    OscTestingHudProc(HUD, GUI_MSG_OPEN, 0, "");
    OscTestingHudProc(HUD, GUI_MSG_DRAW, 0, "");
    const FakeCall* text = FakeEngineLastCall(EC_FNT_DRAW_TEXT_JUSTIFIED);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(text->slots[5].p), "Track groove saved to file temp.grv");
    OscTestingHudProc(HUD, GUI_MSG_CLOSE, 0, "");
}

TEST_F(OscTestingTest, LapFractionOfThePlugInPositions)
{
    struct Case {
        float length, distance, fraction;
    };
    // The finish line at 0 of the fixture's race copy.
    const Case cases[] = {{1000.0f, 999.0f, 0.999f}, {1000.0f, 250.0f, 0.25f}, {0.0f, 30.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        sCentreLength = c.length;
        sRiderDistance = c.distance;
        OscTestingHudProc(HUD, GUI_MSG_DRAW, 0, "");
        // One entry: the local rider is the only one in the race copy. Drawing the HUD is what
        // sends the positions.
        ASSERT_EQ(sPositions.size(), 1u);
        EXPECT_EQ(sPositions[0].raceNumber, LOCAL);
        EXPECT_NEAR(sPositions[0].lapFraction, c.fraction, 1e-5);
    }
    const FakeCall* data = FakeEngineLastCall(EC_PLG_SEND_RACE_VEHICLE_DATA);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->slots[1].i, 32);
    EXPECT_EQ(FakeEngineLastCall(EC_PLG_DRAW)->slots[0].i, 0);
}

} // namespace

namespace {

// The tick handler captures nothing, so the values of the latest Tick reach it through these.
int sTickWorld = 0, sTickNotice = 0, sTickBike = 0;
std::string sLogged;

// The world's tick as the physics sends it after a step.
void Tick(int world, int notice, int bike)
{
    sTickWorld = world;
    sTickNotice = notice;
    sTickBike = bike;
    FakeEngineSetHandler(EC_MOD_GET_VEHICLE_TICK, [](const FakeCall* c) {
        const int v[4] = {sTickWorld, sTickNotice, sTickBike, 0};
        for (int i = 0; i < 4; i++)
            *static_cast<int*>(const_cast<void*>(c->slots[i].p)) = v[i];
        return 0;
    });
    // Setting the handler delivers nothing by itself; the snapshot reads the tick and passes its
    // notice on.
    GamTelemetrySnapshot();
}

} // namespace

// The world stopped the rider's bike, its values breaking the physics: put
// back where the reset key would put it and named in the log and on screen;
// stopped again before a clean lap, it is taken out, back to the pit, where
// the message names its folder. A notice of another bike or world is not
// his.
TEST_F(OscTestingTest, BikeTheWorldStoppedIsPutBackThenTakenOutToThePit)
{
    // Without this binding the notices read by the snapshot would not reach OscHandleBreakdown.
    OscBindBreakdowns();
    sLogged.clear();
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        sLogged += static_cast<const char*>(c->slots[0].p);
        sLogged += "\n";
        return 0;
    });
    RiderSlot slot = CliSlots()[0];
    std::snprintf(slot.bikeId, sizeof slot.bikeId, "%s", "copy1000");
    CliSetSlot(0, slot);
    gGameClocks.runMs = 20000;

    // One value is wrong in each: the right world with another bike, then the right bike in
    // another world. Neither may move the rider or write to the log.
    Tick(1, VEH_TICK_BIKE_STOPPED, BIKE + 1);
    Tick(3, VEH_TICK_BIKE_STOPPED, BIKE);
    EXPECT_EQ(OscHandleBreakdown(&state_, 0), 0);
    EXPECT_EQ(Placed(), nullptr);
    EXPECT_EQ(sLogged, "");

    Tick(1, VEH_TICK_BIKE_STOPPED, BIKE);
    EXPECT_EQ(OscHandleBreakdown(&state_, 0), 0);
    // No gate passed yet: at the pit stall, as the reset key puts it.
    const FakeCall* c = Placed();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->slots[0].i, BIKE);
    EXPECT_NEAR(c->slots[1].f, -8.2f, 1e-4);
    EXPECT_NEAR(c->slots[2].f, 40.0f, 1e-4);
    EXPECT_NE(sLogged.find("\"copy1000\" broke down"), std::string::npos) << sLogged;
    EXPECT_NE(std::string(state_.breakdownText).find("copy1000"), std::string::npos);
    EXPECT_GT(state_.breakdownMessageMs, 0);
    // Named once: the frames after it place and log nothing more.
    const int placed = FakeEngineCountOf(EC_BIKE_PLACE);
    EXPECT_EQ(OscHandleBreakdown(&state_, 0), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_PLACE), placed);
    EXPECT_EQ(OscTakenOutMessage(), nullptr);

    // Again 12 s later, through the screen's frame: out to the pit.
    gOscTesting = state_;
    // No lap is completed in these 12 s, which is what makes the second stop count as a repeat.
    gGameClocks.runMs += 12000;
    Tick(1, VEH_TICK_BIKE_STOPPED, BIKE);
    OscTestingUpdate();
    // The repeat disables the bike in place of putting it back, so the count of placings has not
    // moved.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_PLACE), placed);
    ASSERT_NE(FakeEngineLastCall(EC_BIKE_DISABLE), nullptr);
    EXPECT_EQ(FakeEngineLastCall(EC_BIKE_DISABLE)->slots[0].i, BIKE);
    EXPECT_NE(sLogged.find("\"copy1000\" broke down again: taken out"), std::string::npos) << sLogged;
    ASSERT_NE(OscTakenOutMessage(), nullptr);
    EXPECT_NE(std::string(OscTakenOutMessage()).find("bikes/copy1000"), std::string::npos);
    // The message lives outside the fixture and Reset does not touch it, so it is cleared here for
    // the tests that follow.
    OscClearTakenOutMessage();
}
