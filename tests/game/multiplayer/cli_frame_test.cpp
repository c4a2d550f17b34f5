// The client's tick against the recording stand-in for the engine: the local
// rider's aids and controls, the gestures and low-speed push, the pit-stall
// boxes, departed riders let go in stages, tyre wear sent on change, a bike
// put elsewhere as a reset of the race copy, and leaving the world.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/control_actions.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// The fake's scripts are lambdas without captures, so what they answer or record has to live at
// file scope or in function statics. A test changes these values between ticks and the next engine
// call picks them up.
float gInputs[CTL_RIDING_COUNT];
BikeStateInfo gState;
int gRiding;           // the local bike's telemetry says it rides
// SetUp does not clear this, so read it only after a tick that has sent a remote state; otherwise
// it may still hold what an earlier test left.
RemoteBikeState gSent; // the last state a remote model was given

// The client keeps its state in globals that outlive a test, so SetUp puts back the ones these
// tests touch and builds one local rider. He sits at index 0 of the slot table while
// gLocalRiderSlot holds 1, so the stored number is one above the index.
class CliFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        std::memset(gInputs, 0, sizeof gInputs);
        gState = BikeStateInfo{};
        gRiding = 0;
        // Control ids start at 1 and the input script subtracts 1 again, so gInputs can be indexed
        // directly with the CTRL_ constants.
        for (int i = 0; i < CTL_RIDING_COUNT; ++i)
            gRidingControlIds[i] = i + 1;
        SetUpHandlersAgain();
        CliClearSlots();
        // Wear is sent when it differs from the bytes in this table, so bytes left by another test
        // would change how many messages a tick sends.
        std::memset(gTyreSetWear, 0, sizeof gTyreSetWear);
        gCliViewpoint = CliViewpoint{};
        gViewHeadYaw = 0.0f;
        gProfileSettings = ProfileSettings{};
        gCliServerData = ServerData{};
        gLocalSetup = SetupSelection{};
        RaceCliInit(1, "Demo Park", 2000.0f);
        gLocalClient.inUse = 1;
        RiderSlot& s = gRiderSlots[0];
        s.inUse = 1;
        s.physicsBike = 9;
        s.raceNumber = 3;
        s.entityKey = 77;
        s.loadLevel = 1;
        s.bikePresent = 1;
        gLocalRiderSlot = 1;
    }
    void TearDown() override
    {
        CliClearSlots();
        RaceCliClear();
        FakeEngineStop();
    }
    // The fake forgets its scripts when it starts again.
    static void SetUpHandlersAgain()
    {
        FakeEngineSetHandler(EC_INP_GET_CONTROL_VALUE, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = gInputs[c->slots[0].i - 1];
            return 0;
        });
        // Writes the one field and leaves the rest of the caller's telemetry as it was. A test
        // that needs more, such as a placement byte, installs its own handler over this one.
        FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
            static_cast<BikeTelemetry*>(const_cast<void*>(c->slots[1].p))->free = gRiding;
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_GET_STATE, [](const FakeCall* c) {
            std::memcpy(const_cast<void*>(c->slots[1].p), &gState, sizeof gState);
            return 0;
        });
        // The state is copied during the call because the recorded call keeps just a pointer, and
        // the memory behind it belongs to the caller.
        FakeEngineSetHandler(EC_BIKE_REMOTE_SET_STATE, [](const FakeCall* c) {
            std::memcpy(&gSent, c->slots[1].p, sizeof gSent);
            return 0;
        });
    }
    // A remote rider in slot 1, his bike present.
    static RiderSlot& RemoteRider()
    {
        RiderSlot& s = gRiderSlots[1];
        s.inUse = 1;
        s.remote = 1;
        s.bikePresent = 1;
        s.remoteBike = 61;
        s.entityKey = 5;
        return s;
    }
    // Reads one integer argument of the latest call with this opcode. The value -99 stands for no
    // such call, so a comparison with 0 cannot pass merely because nothing was called.
    static int Last(int opcode, int slot)
    {
        const FakeCall* c = FakeEngineLastCall(opcode);
        return c ? c->slots[slot].i : -99;
    }
};

TEST_F(CliFrameTest, UnderNoAidsSixAidsKeepTheBikesValues)
{
    gProfileSettings.autoshift = 1;
    gProfileSettings.wheelinghelp = 1;
    gProfileSettings.leanhelp = 1;
    gProfileSettings.autoclutch = 1;
    const int kept[] = {EC_BIKE_SET_AUTO_SHIFT, EC_BIKE_SET_THROTTLE_HELP, EC_BIKE_SET_BRAKE_HELP,
                        EC_BIKE_SET_SHIFT_HELP, EC_BIKE_SET_SLIDE_ASSIST,  EC_BIKE_SET_AUTO_DAB};
    const int applied[] = {EC_BIKE_SET_WHEELING_HELP,   EC_BIKE_SET_STEER_ASSIST, EC_BIKE_SET_RIDER_FORE_LIMIT,
                           EC_BIKE_SET_AUTO_RIDER_LEAN, EC_BIKE_SET_AUTO_CLUTCH,  EC_BIKE_SET_RESPAWN_OPTION};
    // The order matters after the loop: the last round runs with noAids at 1, which is why shift
    // help is then expected to be missing from the log.
    for (int noAids : {0, 1}) {
        SCOPED_TRACE(noAids);
        // Restarting empties the call log, so each round counts from zero. It also drops the
        // scripts, which must be installed again before the client asks for input.
        FakeEngineStart();
        SetUpHandlersAgain();
        gCliServerData.noAids = noAids;
        EXPECT_EQ(CliApplyRiderAids(0), 0);
        for (int op : kept)
            EXPECT_EQ(FakeEngineCountOf(op), noAids ? 0 : 1) << FakeEngineOpcodeName(op);
        for (int op : applied)
            EXPECT_EQ(FakeEngineCountOf(op), 1) << FakeEngineOpcodeName(op);
    }
    // Autoshift forces shift help on.
    EXPECT_EQ(Last(EC_BIKE_SET_SHIFT_HELP, 1), -99);
    gCliServerData.noAids = 0;
    CliApplyRiderAids(0);
    // Nothing in this test turns shift help on in the profile; the 1 comes from autoshift being
    // set.
    EXPECT_EQ(Last(EC_BIKE_SET_SHIFT_HELP, 1), 1);
    EXPECT_EQ(Last(EC_BIKE_SET_STEER_ASSIST, 1), 1);
    // A spectator's tick addresses no bike.
    FakeEngineStart();
    gLocalClient.spectator = 1;
    CliApplyRiderAids(0);
    // The count covers the whole log, so even a read of a control would fail this check, not just
    // a call that names a bike.
    EXPECT_EQ(FakeEngineCallCount(), 0);
}

TEST_F(CliFrameTest, AHeadsetsPositionLeansTheRider)
{
    // The headset answers angles first, then the head's position.
    FakeEngineSetHandler(EC_SYS_VR_GET_HEAD_POSE, [](const FakeCall* c) {
        float* angles = static_cast<float*>(const_cast<void*>(c->slots[0].p));
        float* position = static_cast<float*>(const_cast<void*>(c->slots[1].p));
        // The angles are large and differ from the position values, so reading the wrong buffer
        // would give a clearly different lean.
        angles[0] = 30.0f;
        angles[1] = 40.0f;
        angles[2] = 50.0f;
        position[0] = 0.1f;
        position[1] = 0.0f;
        position[2] = 0.2f;
        return 0;
    });
    gProfileSettings.riderTracking = 1;
    CliApplyRiderAids(0);
    // Both results fit the head position times 2.5: 0.2 gives 0.5 fore, and 0.1 gives 0.25 to the
    // side.
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_BIKE_SET_RIDER_FORE)->slots[1].f, 0.5f);
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_BIKE_SET_RIDER_LATERAL)->slots[1].f, 0.25f);
}

TEST_F(CliFrameTest, GesturesAndTheLowSpeedPush)
{
    struct Row {
        float yaw, lowSpeed, throttle;
        int look, headKind, push;
    };
    // The rows sit on the edges of the limits. Looking back needs a yaw beyond 90 either way, so
    // 90.0 gives 0 and 90.1 gives 1. The head turn starts beyond 6 degrees, with 2 for positive
    // and 1 for negative yaw. The push needs a low-speed input above 0.5 in size, whatever its
    // sign, and a throttle of no more than 0.5: 0.8 with 0.5 pushes, 0.8 with 0.51 does not.
    const Row rows[] = {
        {90.0f, 0.8f, 0.5f, 0, 2, 1}, {90.1f, 0.8f, 0.51f, 1, 2, 0}, {-90.1f, -0.8f, 0.0f, 1, 1, 1},
        {6.0f, 0.5f, 0.0f, 0, 0, 0},  {6.1f, 0.0f, 0.0f, 0, 2, 0},   {-6.1f, 0.0f, 0.0f, 0, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.yaw);
        FakeEngineStart();
        SetUpHandlersAgain();
        gViewHeadYaw = r.yaw;
        gInputs[CTRL_LOWSPEED] = r.lowSpeed;
        gInputs[CTRL_THROTTLE] = r.throttle;
        CliApplyRiderAids(0);
        std::vector<std::pair<int, int>> gestures;
        // Three gesture calls share one opcode, so the last-call lookup would show just the final
        // one. The whole log is walked to keep all three in the order they were made.
        for (int i = 0; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_BIKE_RIDER_GESTURE)
                gestures.push_back({c->slots[1].i, c->slots[2].i});
        }
        // This has to be an assert, since it leaves the test before the lines below index into a
        // list that is too short.
        ASSERT_EQ(gestures.size(), 3u);
        EXPECT_EQ(gestures[0].second, r.look);
        EXPECT_EQ(gestures[2].second, r.headKind);
        EXPECT_EQ(Last(EC_BIKE_SET_LOW_SPEED, 1), r.push);
    }
    // Another gesture only when not looking back.
    FakeEngineStart();
    SetUpHandlersAgain();
    // The last row left the yaw at -6.1, and the globals survive a restart of the fake, so it is
    // set back by hand.
    gViewHeadYaw = 0.0f;
    gInputs[CTRL_WINGESTURE] = 1.0f;
    CliApplyRiderAids(0);
    // The middle gesture is found by its distance from the end of the log. A call added or moved
    // at the end of CliApplyRiderAids shifts this position even when the gesture itself is right.
    EXPECT_EQ(FakeEngineGetCall(FakeEngineCallCount() - 3)->slots[2].i, 3);
}

TEST_F(CliFrameTest, TyreWearIsSentOnlyWhenAByteChanges)
{
    gRiding = 1;
    gState.frontTyreSet = 2;
    gState.rearTyreSet = 0;
    gState.frontZoneWear[0] = 0.999f;
    CliUpdateFrame(30, 0);
    ASSERT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 1);
    EXPECT_EQ(Last(EC_NET_CLIENT_SEND_DATA, 0), 1);
    // The byte is the wear times 255, cut down and not rounded: 0.999 gives 254.7 and is stored as
    // 254. The later 0.9995 gives 254.9, which is again 254, so nothing is sent.
    EXPECT_EQ(gTyreSetWear[0][2][0], 254);
    // Less than a step of 1/255 sends nothing.
    gState.frontZoneWear[0] = 0.9995f;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 1);
    // The rear moves; a set index beyond the table from the bike is left alone.
    gState.rearZoneWear[1] = 0.5f;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 2);
    // The first argument tells the tyres apart here: 1 when the front changed, 2 when the rear
    // did. The rear byte went from 0 to 127.
    EXPECT_EQ(Last(EC_NET_CLIENT_SEND_DATA, 0), 2);
    gState.frontTyreSet = 25;
    // This wear would make a different byte, so the unchanged count comes from the set index of 25
    // being refused, not from equal values.
    gState.frontZoneWear[0] = 0.1f;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 2);
    // Not riding: nothing sent, the entity goes out inactive.
    gRiding = 0;
    // Again a value that would change the rear byte, from 127 to 229, so that not riding is the
    // sole reason for silence.
    gState.rearZoneWear[1] = 0.9f;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_DATA), 2);
    EXPECT_EQ(Last(EC_NET_CLIENT_SET_OWN_ENTITY, 1), 0);
}

TEST_F(CliFrameTest, APitStallIsSolidWhileItsRemoteOwnerIsNotOnTrack)
{
    RaceCliSetPitStalls(2, (const float[2][3]){{10, 0, 0}, {20, 0, 0}});
    RaceCliSetEntry(8, "Ann", "Demo 600", "D6", "Sport", 0);
    // The stall number is a zero-based index, so 1 is the second of the two stalls and shows up as
    // mask[1].
    RaceCliSetEntryPitStall(8, 1);
    RiderSlot& s = gRiderSlots[1];
    s.inUse = 1;
    s.remote = 1;
    s.bikePresent = 1;
    s.raceNumber = 8;
    static int32_t mask[50];
    FakeEngineSetHandler(EC_PHY_WORLD_ENABLE_STATIC_BOXES2, [](const FakeCall* c) {
        // The copy takes 50 integers whatever the number of stalls, so the client must pass an
        // array at least that long.
        std::memcpy(mask, c->slots[1].p, sizeof mask);
        return 0;
    });
    // The remote riders' refresh finds no entity: he is not on track.
    CliUpdateFrame(30, 0);
    EXPECT_EQ(mask[1], 1);
    // The first stall has no owner, so its box stays off; a missing owner is not treated as an
    // owner who is off the track.
    EXPECT_EQ(mask[0], 0);
}

TEST_F(CliFrameTest, DepartedRidersAreLetGoInStagesAndLeavingFreesAll)
{
    // Unlike the rider from RemoteRider, this one has bikePresent at 0 while his slot still holds
    // loaded things, which is what makes the tick let him go.
    RiderSlot& s = gRiderSlots[1];
    s.inUse = 1;
    s.remote = 1;
    s.loadLevel = 1;
    s.standaloneBike = 44;
    s.teamLogo = 12;
    s.raceNumber = 8;
    // The replay stand-in needs nothing: one update passes all three stages.
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_CAM_CLEAR_SLOT), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_FREE), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SPR_RELEASE), 1);
    EXPECT_EQ(s.inUse, 0);

    gLocalSetup.garageBike = 31;
    gRiderSlots[0].teamLogo = 5;
    CliLeaveWorld();
    EXPECT_EQ(Last(EC_BIKE_DESTROY, 0), 31);
    // One call is for the local slot's physics bike and one for the garage bike. The check above
    // also fixes the order, with the garage bike last.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DESTROY), 2);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_UNLOAD_TRACK), 2);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_EVENT_DEINIT), 1);
    EXPECT_EQ(gRiderSlots[0].inUse, 0);
    EXPECT_EQ(gLocalSetup.garageBike, 0);
}

TEST_F(CliFrameTest, RemoteModelsPositionsAndTheClassificationEachTick)
{
    RemoteRider().raceNumber = 8;
    RaceCliSetEntry(8, "Ann", "Demo 600", "D6", "Sport", 0);
    RaceCliSetEntry(3, "Me", "Demo 600", "D6", "Sport", 0);
    static int hasState;
    static std::vector<int> classified;
    FakeEngineSetHandler(EC_NET_CLIENT_GET_ENTITY, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = hasState;
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = hasState;
        return 0;
    });
    FakeEngineSetHandler(EC_PLG_SEND_RACE_CLASSIFICATION, [](const FakeCall* c) {
        const auto* h = static_cast<const PluginRaceClassification*>(c->slots[0].p);
        const auto* rows = static_cast<const PluginRaceClassificationEntry*>(c->slots[2].p);
        classified.clear();
        for (int i = 0; i < h->entryCount; ++i)
            classified.push_back(rows[i].raceNumber * 10 + rows[i].offTrack);
        return 0;
    });
    // The order counts, because the script keeps answering with 0 after the loop, and the riding
    // tick further down relies on the remote rider having no state.
    for (int state : {1, 0}) {
        hasState = state;
        CliUpdateFrame(30, 0);
        EXPECT_EQ(Last(EC_BIKE_REMOTE_SET_STATE, 0), 61);
        // A remote rider without an entity is still sent a state, with active at 0, so his model
        // is switched off and not left in its last pose.
        EXPECT_EQ(gSent.active, state);
    }
    // While waiting, entries in entry order, all off the track.
    EXPECT_EQ(classified, (std::vector<int>{81, 31}));
    // Riding slots get a track position; others lose it.
    gRiding = 1;
    FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, [](const FakeCall* c) {
        *static_cast<float*>(const_cast<void*>(c->slots[4].p)) = 120.0f;
        return 0;
    });
    CliUpdateFrame(30, 0);
    EXPECT_EQ(gRiderSlots[0].trackValid, 1);
    EXPECT_EQ(gRiderSlots[0].trackAlong, 120.0f);
    // The contact script answers 120 to whoever asks, so the remote slot is invalid because he is
    // not riding, not because the query failed.
    EXPECT_EQ(gRiderSlots[1].trackValid, 0);
}

// Feeding the remote model and posing the telemetry copy share one fetch and
// one decode of the entity; the screens' refreshes between ticks fetch anew.
TEST_F(CliFrameTest, ARemoteRidersEntityIsFetchedOnceATick)
{
    const RiderSlot& s = RemoteRider();
    static uint8_t image[SYNC_RIDER_IMAGE_SIZE];
    const auto send = [](int gear) {
        BikeTelemetry t{};
        // An identity rotation, with element 3 holding the first coordinate of the position, gives
        // the packer a proper pose to encode.
        t.chassisPose[0] = t.chassisPose[5] = t.chassisPose[10] = t.chassisPose[15] = 1.0f;
        t.chassisPose[3] = 100.0f;
        t.gear = gear;
        SyncPackRiderState(image, &t);
    };
    FakeEngineSetHandler(EC_NET_CLIENT_GET_ENTITY, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 1;
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = 1;
        std::memcpy(const_cast<void*>(c->slots[4].p), image, sizeof image);
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_REMOTE_GET_STATE, [](const FakeCall* c) {
        auto* m = static_cast<RemoteBikeState*>(const_cast<void*>(c->slots[1].p));
        m->active = 1;
        // Deliberately one off from the 100 in the entity, so the checks can tell the two sources
        // apart: the model is fed the decoded 100, while the telemetry copy takes its pose from
        // the model's 99 and its gear from the entity.
        m->pose[3] = 99.0f;
        return 0;
    });
    send(3);
    // Counting from a baseline keeps the check on what this tick adds, whatever was fetched
    // before.
    const int fetches = FakeEngineCountOf(EC_NET_CLIENT_GET_ENTITY);
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_ENTITY), fetches + 1);
    EXPECT_EQ(gSent.active, 1);
    EXPECT_EQ(gSent.pose[3], 100.0f);
    EXPECT_EQ(s.telemetry.free, 1);
    EXPECT_EQ(s.telemetry.gear, 3);
    EXPECT_EQ(s.telemetry.chassisPose[3], 99.0f);
    send(4);
    // Called outside a tick, this must not reuse the entity decoded earlier; the count goes up by
    // one more and the gear changes from 3 to 4.
    SyncUpdateRemoteRiders(1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_ENTITY), fetches + 2);
    EXPECT_EQ(s.telemetry.gear, 4);
}

TEST_F(CliFrameTest, VisualReloadsWaitUntilTheLocalRiderStops)
{
    RiderSlot& s = gRiderSlots[1];
    s.inUse = 1;
    s.remote = 1;
    s.bikePresent = 1;
    s.visualState = 2;
    s.standIndex = -1;
    s.standState = 2;
    std::snprintf(s.bikeId, sizeof s.bikeId, "demo600");
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "demo600");
    // The folder equals the slot's bikeId, so the reload has a bike in the catalogue to find.
    CatArrayAppend(&gBikes, b);
    gRiding = 1;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(s.visualState, 2);
    gRiding = 0;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(s.visualState, 0);
    EXPECT_EQ(s.standState, 0);
    // TearDown does not touch the catalogue, so the test has to empty it or the bike would remain
    // for later tests.
    CatArrayFree(&gBikes);
}

TEST_F(CliFrameTest, RainFallsOnRidingSlotsOnlyInARainySession)
{
    RaceEventHeader h{};
    h.kind = 2;
    h.practiceMinutes = 10;
    RaceCliSetHeader(&h);
    RaceCliSetSessionIndex(1);
    // The session index of 1 set above goes with element 0 of the weather list. Condition 2 brings
    // rain and condition 1 does not.
    gCliEventWeather.sessions[0].condition = 2;
    gRiderSlots[0].visual.windshieldRain = 14;
    gRiding = 1;
    CliUpdateFrame(30, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_RAIN_SET_STATE), 1);
    EXPECT_EQ(Last(EC_RAIN_SET_STATE, 0), 14);
    EXPECT_EQ(FakeEngineCountOf(EC_RAIN_CLEAR), 0);
    gCliEventWeather.sessions[0].condition = 1;
    CliUpdateFrame(30, 0);
    // The count stays at 1, so the dry tick sent no further rain state and cleared the same
    // object, 14, instead.
    EXPECT_EQ(FakeEngineCountOf(EC_RAIN_SET_STATE), 1);
    EXPECT_EQ(Last(EC_RAIN_CLEAR, 0), 14);
}

// The local bike's placement byte goes to the server with its state, and a
// change of it (the reset key, a marker) resets the running lap of the
// client's own copy, outside the race.
TEST_F(CliFrameTest, ANewPlacementByteIsAResetOfTheLapOutsideTheRace)
{
    RaceEventHeader h{};
    h.kind = RACE_KIND_RACE_WEEKEND;
    h.practiceMinutes = 10;
    h.raceLaps = 5;
    RaceCliSetHeader(&h);
    RaceCliSetEntry(3, "Me", "Demo 600", "D6", "Sport", 0);
    static int sequence;
    FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
        auto* t = static_cast<BikeTelemetry*>(const_cast<void*>(c->slots[1].p));
        t->free = gRiding;
        t->placeSequence = sequence;
        return 0;
    });
    gRiding = 1;
    const RacePositionState& pos = gRaceCli.entries[0].pos;
    // The byte is compared for being different, not for being larger, so 255 followed by 0 is a
    // reset. The first byte seen is just remembered, since there is nothing to compare it with,
    // and in the race the change from 0 to 1 has no effect on the lap.
    const struct {
        const char* what;
        int session, sequence, reset;
    } steps[] = {
        {"the first state after leaving the pits", RACE_SESSION_PRACTICE, 255, 0},
        {"the same byte", RACE_SESSION_PRACTICE, 255, 0},
        {"a new byte", RACE_SESSION_PRACTICE, 0, 1},
        {"the race keeps its own rules", RACE_SESSION_RACE, 1, 0},
    };
    for (const auto& k : steps) {
        SCOPED_TRACE(k.what);
        RaceCliSetSessionIndex(k.session);
        sequence = k.sequence;
        // Cleared before each tick, so the flag checked below can come from this step alone and
        // not from the one before.
        gRaceCli.entries[0].pos.resetThisLap = 0;
        CliUpdateFrame(30, 0);
        // The byte goes out in each step, the race included; the session decides just what the
        // client does with its own copy.
        EXPECT_EQ(Last(EC_NET_CLIENT_SET_OWN_ENTITY, 2), k.sequence);
        EXPECT_EQ(pos.resetThisLap, k.reset);
        EXPECT_EQ(pos.offTrack, 0); // back on the track within the tick
    }
}

TEST_F(CliFrameTest, AHundredLoadsAndLeavesKeepNothing)
{
    const uint8_t row[40] = {1};
    for (int i = 0; i < 100; ++i) {
        CliBeginLoading();
        for (int k = 0; k < 5; ++k)
            CliQueueMessage(CLI_Q_RACE_DATA, 2, 0, row, sizeof row);
        CliAddMismatch(row);
        CliLogMessage("", "line", 255);
        // Leaving empties the slot, so it is filled again each round. Without this the later
        // rounds would have no bike to destroy and the final count would fall short of 100.
        gRiderSlots[0].inUse = 1;
        gRiderSlots[0].loadLevel = 1;
        gRiderSlots[0].physicsBike = 9;
        CliLeaveWorld();
    }
    // A null pointer shows that the queue gave back its storage, which a count of zero entries
    // alone would not.
    EXPECT_EQ(gCliQueue.entries, nullptr);
    EXPECT_EQ(CliMismatchCount(), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DESTROY), 100);
}

} // namespace
