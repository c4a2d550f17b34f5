// The race screen against the recording engine: the ping and pit-speed
// colours, the start point and the ways off the track, the pause panel, the
// riders drawn with their name tags, the start help and grid guide, the
// flags the HUD takes over from the track, the pit-lane speed, the session
// message line, the chat lines and input, and the poll panel's texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/osc_race.h"
#include "game/ontrack/osc_screens.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/presentation/rdr_scene.h"
#include "game/race/race_event.h"
#include "game/race/race_gates.h"
#include "game/race/race_timing.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "game/shell/telemetry.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"
#include "interface/vehicle_records.h"
#include "interface/worlds.h"
#include "interface/world_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int LOCAL = 7, OTHER = 12;
constexpr int TAGS = 77;
constexpr float TRACK_LENGTH = 1000.0f;
constexpr float LINE = 500.0f; // the finish line
constexpr float GRID = 100.0f; // the local rider's grid slot

std::map<std::string, int> sItems, sSprites;
BikeTelemetry sTel[2]; // what the bike services answer for slots 0 and 1

// What the frame gave an item, a name tag, the text and textured quad drawn
// last, and the history's paragraphs: the calls' texts live only as long as
// the calls.
struct ItemState {
    std::string text;
    int colour = 0;
    int shown = -1; // 1 shown, 0 hidden, -1 untouched
};
struct TagState {
    std::string text;
    uint32_t colour = 0;
    float at[3] = {};
};
std::map<int, ItemState> sItemStates;
std::map<int, TagState> sTags;
std::string sText;
uint32_t sTextColour;
std::vector<float> sQuad;
std::vector<std::string> sParagraphs;
int sZone;
int sPing;
std::string sPollData;
int sPollKind, sPollValue, sPollCreator, sPollOpen, sVotes[2];

int Named(std::map<std::string, int>& table, const std::string& name, int base)
{
    auto it = table.find(name);
    if (it != table.end())
        return it->second;
    const int handle = base + static_cast<int>(table.size()) + 1;
    table[name] = handle;
    return handle;
}

int Item(const std::string& name)
{
    return Named(sItems, name, 0x100);
}

int Sprite(const std::string& path)
{
    return Named(sSprites, path, 0x200);
}

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// A flat track along +Z: the point (distance, lateral) lies at x = lateral,
// z = distance, in the pit zone the test chose.
int LayerQuery(const FakeCall* c)
{
    auto* out = static_cast<SurfaceContact*>(Out(c, 4));
    *out = SurfaceContact{};
    out->z = c->slots[2].f;
    out->x = c->slots[3].f;
    out->normal[1] = 1.0f;
    out->direction[2] = 1.0f;
    out->value.zone = sZone;
    return 0;
}

int ContactQuery(const FakeCall* c)
{
    *static_cast<float*>(Out(c, 4)) = c->slots[2].f;
    *static_cast<float*>(Out(c, 5)) = c->slots[1].f;
    return 0;
}

int Install()
{
    sItemStates.clear();
    sTags.clear();
    sText.clear();
    sTextColour = 0;
    sQuad.clear();
    sParagraphs.clear();
    FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
        const int i = c->slots[0].i - 100;
        if (i >= 0 && i < 2)
            *static_cast<BikeTelemetry*>(Out(c, 1)) = sTel[i];
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SET_ITEM_TEXT, [](const FakeCall* c) {
        sItemStates[c->slots[0].i].text = static_cast<const char*>(c->slots[1].p);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_TEXT_SET_COLOR, [](const FakeCall* c) {
        sItemStates[c->slots[0].i].colour = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        sItemStates[c->slots[0].i].shown = 1;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_HIDE_ITEM, [](const FakeCall* c) {
        sItemStates[c->slots[0].i].shown = 0;
        return 0;
    });
    FakeEngineSetHandler(EC_FX_TAG_SET, [](const FakeCall* c) {
        TagState& t = sTags[c->slots[1].i];
        std::memcpy(t.at, c->slots[2].p, sizeof t.at);
        t.text = static_cast<const char*>(c->slots[4].p);
        t.colour = static_cast<uint32_t>(c->slots[5].i);
        return 0;
    });
    FakeEngineSetHandler(EC_FNT_DRAW_TEXT_JUSTIFIED, [](const FakeCall* c) {
        sText = static_cast<const char*>(c->slots[5].p);
        sTextColour = static_cast<uint32_t>(c->slots[4].i);
        return 0;
    });
    FakeEngineSetHandler(EC_DRW_TEX_QUAD, [](const FakeCall* c) {
        const float* q = static_cast<const float*>(c->slots[1].p);
        sQuad.assign(q, q + 12);
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_EDIT_ADD_PARAGRAPH, [](const FakeCall* c) {
        sParagraphs.emplace_back(static_cast<const char*>(c->slots[1].p));
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, LayerQuery);
    FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, ContactQuery);
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
        *static_cast<float*>(Out(c, 1)) = TRACK_LENGTH;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 2)) = Item(static_cast<const char*>(c->slots[1].p));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = Named(sItems, static_cast<const char*>(c->slots[1].p), 0x1000);
        return 0;
    });
    FakeEngineSetHandler(EC_SPR_LOAD, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = Sprite(static_cast<const char*>(c->slots[1].p));
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        std::snprintf(static_cast<char*>(Out(c, 1)), 64, "<%s>", static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_STATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = 4;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_PING, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = sPing;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_STATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = 3;
        *static_cast<int*>(Out(c, 1)) = sPollOpen;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = sPollCreator;
        *static_cast<int*>(Out(c, 2)) = sPollKind;
        *static_cast<int*>(Out(c, 3)) = sPollValue;
        std::memcpy(Out(c, 4), sPollData.data(), sPollData.size());
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_VOTES, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = sVotes[0];
        *static_cast<int*>(Out(c, 1)) = sVotes[1];
        return 0;
    });
    return 0;
}

ItemState StateOf(const std::string& name)
{
    return sItemStates[Item(name)];
}

// The sprites drawn since the last FakeEngineStart, in order.
std::vector<int> Drawn()
{
    std::vector<int> out;
    for (int i = 0; i < FakeEngineCallCount(); ++i)
        if (FakeEngineGetCall(i)->opcode == EC_SPR_DRAW)
            out.push_back(FakeEngineGetCall(i)->slots[0].i);
    return out;
}

bool Has(const std::vector<int>& v, int x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

void Place(float* pose, float x, float y, float z)
{
    Mat4 m;
    Mat4Identity(&m);
    std::memcpy(pose, m.m, sizeof m.m);
    pose[3] = x;
    pose[7] = y;
    pose[11] = z;
}

class OscRaceTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs::create_directories("profiles/rider");
        fs::create_directories("misc/hud");
        fs::copy(MORVALE_SOURCE_DIR "/data/misc/hud/flags.cfg", "misc/hud/flags.cfg");
        fs::copy(MORVALE_SOURCE_DIR "/data/misc/hud/startlights.cfg", "misc/hud/startlights.cfg");
        Reset();
    }
    void TearDown() override
    {
        OscRaceHudProc(Hud(), GUI_MSG_CLOSE, 0, nullptr);
        GateFree();
        RaceCliClear();
        CliClearSlots();
        gTscFurniture = TscFurniture{};
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // A race weekend's race in the given state: the local rider #7 on the
    // track at distance, rider #12 riding 20 m ahead.
    void Reset(int state = RACE_PHASE_RUNNING, float distance = 300.0f)
    {
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        Install();
        // The dialog registry has room for a few dialogs only.
        if (gRaceHud.pollDialog || gRaceHud.historyDialog)
            OscRaceHudProc(Hud(), GUI_MSG_CLOSE, 0, nullptr);
        sZone = 0;
        sPing = 0;
        sPollOpen = 0;
        sPollData.assign(1000, '\0');
        sVotes[0] = sVotes[1] = 0;
        std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "%s", "rider");
        gGameFolders.userDir[0] = '\0';
        gProfileSettings = ProfileSettings{};
        gProfileSettings.trackHelp = 2;
        gTscFurniture = TscFurniture{};
        gTscFurniture.flagman.present = 1;
        gTscFurniture.marshalCount = 1;
        gGameClocks.frameMs = 30;
        gGameClocks.runMs = 100000;
        std::memset(gRidingInput, 0, sizeof gRidingInput);
        CliClearMessageLog();

        RaceCliClear();
        RaceEvent& e = gRaceCli;
        e.header.kind = RACE_KIND_RACE_WEEKEND;
        e.header.raceLaps = 5;
        e.header.sightingLap = e.header.warmupLap = 1;
        e.track = 1;
        e.finishLine.along = LINE;
        e.currentSession = RACE_SESSION_RACE;
        e.sessions[RACE_SESSION_RACE].active = 1;
        e.sessions[RACE_SESSION_RACE].state = state;
        e.sessions[RACE_SESSION_RACE].startingOrder[0] = LOCAL;
        e.sessions[RACE_SESSION_RACE].startingOrder[1] = OTHER;
        e.sessions[RACE_SESSION_RACE].startingCount = 2;
        e.gridSlotCount = 2;
        TrackSlot& g = e.gridSlots[0];
        g.along = GRID;
        g.placed = 1;
        const float corners[4][3] = {
            {-0.4f, 0, GRID}, {0.4f, 0, GRID}, {0.4f, 0, GRID - 2.5f}, {-0.4f, 0, GRID - 2.5f}};
        std::memcpy(g.corners, corners, sizeof corners);
        e.stallCount = 1;
        e.stalls[0].along = 40.0f;
        e.stalls[0].lat = -8.0f;
        AddEntry(LOCAL, "Ann Rider", 0);
        AddEntry(OTHER, "Bob Fast", -1);

        CliClearSlots();
        gLocalClient.inUse = 1;
        gLocalClient.clientId = 1;
        std::snprintf(gLocalClient.name, sizeof gLocalClient.name, "%s", "Ann");
        gLocalRiderSlot = 1;
        gCliNameTagSet = TAGS;
        Slot(0, LOCAL, distance, false);
        Slot(1, OTHER, distance + 20.0f, true);
        gClientList[0] = ClientListEntry{1, 5, "Bob", 1, 0, 2, 0, 0, 0};
        OscRaceHudProc(Hud(), GUI_MSG_OPEN, 0, nullptr);
        gOscRace = OnTrackScreenState{};
        gOscRace.hudDialog = Hud();
    }
    static void AddEntry(int number, const char* name, int stall)
    {
        RaceEntry& en = gRaceCli.entries[gRaceCli.entryCount++];
        en.raceNumber = number;
        en.pitStall = stall;
        std::snprintf(en.name, sizeof en.name, "%s", name);
    }
    static void Slot(int i, int number, float distance, bool remote)
    {
        // The other rider's state comes through the bike service too, as a
        // rider of the in-program server's world would: the fixture needs
        // no network entities.
        (void)remote;
        RiderSlot s = CliSlots()[i];
        s.inUse = 1;
        s.raceNumber = number;
        s.physicsBike = 100 + i;
        s.bikePresent = 1;
        s.nameTag = 40 + i;
        BikeTelemetry& t = sTel[i];
        t = BikeTelemetry{};
        t.free = 1;
        Place(t.chassisPose, 0.0f, 0.5f, distance);
        Place(t.wheels[0].pose, 0.0f, 0.3f, distance + 0.7f);
        Place(t.wheels[1].pose, 0.0f, 0.3f, distance - 0.7f);
        s.telemetry = t;
        CliSetSlot(i, s);
    }
    // The local rider's front wheel at (lateral, distance), the bike behind.
    static void LocalAt(float lateral, float distance)
    {
        BikeTelemetry& t = sTel[0];
        Place(t.chassisPose, lateral, 0.5f, distance - 0.7f);
        Place(t.wheels[0].pose, lateral, 0.3f, distance);
    }
    static int Hud() { return Named(sItems, "idd_multi_hud", 0x1000); }
    static void Draw(int suspended = 0)
    {
        FakeEngineStart();
        Install();
        OscRaceHudProc(Hud(), GUI_MSG_DRAW, suspended, nullptr);
    }
    static TagState Tag(int tag) { return sTags[tag]; }
};

TEST(OscRaceColours, PitSpeedColourAroundTheLimit)
{
    const struct {
        int kmh;
        uint32_t colour;
    } cases[] = {
        {40, 0xff00ff00u},                    // green
        {70, 0xff00ff00u},  {74, 0xff00cccc}, // green-orange, h = -0.2
        {75, 0xff00bfffu},                    // orange
        {78, 0xff004cffu},                    // orange-red, h = 0.6
        {80, 0xff0000ffu},                    // red from the limit on
        {130, 0xff0000ffu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OscPitSpeedColour(c.kmh), c.colour) << c.kmh << " km/h";
}

TEST(OscRaceColours, FinishFlagWinsOverPositionFlag)
{
    const struct {
        int position, finish, showFinish, showPosition;
        const char* name;
    } cases[] = {
        {1, 8, 1, 1, "Black"},      {1, 0, 1, 1, "Yellow"}, {4, 16, 1, 1, "White"}, {2, 64, 1, 1, "Chequered"},
        {0, 32, 1, 1, "Chequered"}, {0, 2, 1, 0, "Green"},  {1, 8, 0, 1, "Yellow"}, {1, 8, 1, 0, "Black"},
        {4, 0, 1, 0, ""},           {0, 0, 1, 1, ""},       {2, 0, 0, 1, "Green"},  {1, 8, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(OscRaceFlagName(c.position, c.finish, c.showFinish, c.showPosition), c.name)
            << c.position << " " << c.finish << " " << c.showFinish << c.showPosition;
}

TEST_F(OscRaceTest, EntersOnTheGridSlotOnlyBeforeTheStart)
{
    const struct {
        int state;
        float z; // where the bike is respawned
    } cases[] = {
        {RACE_PHASE_PRE_START, GRID - 0.2f}, {RACE_PHASE_WARMUP_LAP, 40.0f - 0.2f}, {RACE_PHASE_RUNNING, 39.8f}};
    for (const auto& c : cases) {
        Reset(c.state);
        OscRaceEnter(0);
        const FakeCall* r = FakeEngineLastCall(EC_BIKE_RESPAWN);
        ASSERT_NE(r, nullptr);
        EXPECT_NEAR(r->slots[2].f, c.z, 1e-3f) << c.state;
        // The event goes on: nothing paused, the panel not shown.
        EXPECT_EQ(FakeEngineCountOf(EC_NET_SET_PAUSED), 0);
        OscRaceLeave();
    }
}

TEST_F(OscRaceTest, LeavesTheTrackWhenTheRidersSessionIsOver)
{
    const struct {
        int kind, session, state, status;
        bool leaves;
    } cases[] = {
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_RACE, RACE_PHASE_RUNNING, 0, false},
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_RACE, RACE_PHASE_RACE_OVER, 0, false},
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_RACE, RACE_PHASE_COMPLETE, 0, true},
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_QUALIFY, RACE_PHASE_RUNNING, 0, false},
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_QUALIFY, RACE_PHASE_SESSION_COMPLETE, 0, true},
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_WAITING, RACE_PHASE_WAITING, 0, true},
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_RACE, RACE_PHASE_RUNNING, 2, true},
        {RACE_KIND_TESTING_DAY, RACE_SESSION_TESTING, RACE_PHASE_RUNNING, 0, false},
        {RACE_KIND_TESTING_DAY, RACE_SESSION_WAITING, RACE_PHASE_RUNNING, 0, true},
    };
    for (const auto& c : cases) {
        Reset();
        gRaceCli.header.kind = c.kind;
        gRaceCli.currentSession = c.session;
        gRaceCli.sessions[c.session].active = 1;
        gRaceCli.sessions[c.session].state = c.state;
        gRaceCli.sessions[c.session].timing[0].status = c.status;
        gRaceCli.testing = gRaceCli.sessions[c.session];
        OscRaceUpdate();
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), c.leaves ? 1 : 0)
            << c.kind << " " << c.session << " " << c.state << " " << c.status;
    }
    // A client out of the world leaves whatever the session.
    Reset();
    FakeEngineSetHandler(EC_NET_CLIENT_GET_STATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = 3;
        return 0;
    });
    OscRaceUpdate();
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), 1);
}

// Online, a bike breaking down every 12 s goes out to the pit as in testing:
// the count runs since its last clean lap, and only a lap begun after the
// breakdown and completed clears it.
TEST_F(OscRaceTest, BikeThatKeepsBreakingDownIsTakenOutUnlessALapWentCleanBetween)
{
    static int sStoppedBike;
    const auto stopped = [](int bike) {
        sStoppedBike = bike;
        FakeEngineSetHandler(EC_MOD_GET_VEHICLE_TICK, [](const FakeCall* c) {
            const int v[4] = {CLIENT_WORLD, VEH_TICK_BIKE_STOPPED, sStoppedBike, 0};
            for (int i = 0; i < 4; i++)
                *static_cast<int*>(Out(c, i)) = v[i];
            return 0;
        });
        GamTelemetrySnapshot();
    };
    // The clean lap's case comes soon after the breakdown: the count, not
    // the time, decides.
    const struct {
        int lapsBetween, msBetween;
        bool takenOut;
    } cases[] = {{0, 12000, true}, {1, 12000, true}, {2, 6000, false}};
    for (const auto& c : cases) {
        Reset();
        OscBindBreakdowns();
        OscClearTakenOutMessage();
        RiderSlot slot = CliSlots()[0];
        std::snprintf(slot.bikeId, sizeof slot.bikeId, "%s", "copy999");
        CliSetSlot(0, slot);
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(RaceAddLap(&gRaceCli, LOCAL, RACE_SESSION_RACE, 90.0f, 90.0f * (k + 1), 0), 0);

        stopped(100);
        OscRaceUpdate();
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_PLACE), 1) << c.lapsBetween;
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), 0) << c.lapsBetween;
        // Quiet frames, then the laps; the bike stops again.
        for (int f = 0; f < c.msBetween / 30; ++f) {
            gGameClocks.runMs += 30;
            OscRaceUpdate();
        }
        for (int k = 0; k < c.lapsBetween; ++k)
            ASSERT_EQ(RaceAddLap(&gRaceCli, LOCAL, RACE_SESSION_RACE, 90.0f, 90.0f * (k + 4), 0), 0);
        OscRaceUpdate();
        stopped(100);
        OscRaceUpdate();
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), c.takenOut ? 1 : 0) << c.lapsBetween;
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_PLACE), c.takenOut ? 1 : 2) << c.lapsBetween;
        const char* message = OscTakenOutMessage();
        EXPECT_STREQ(message ? message : "",
                     c.takenOut ? "Bike \"bikes/copy999\" taken out: it broke down twice (see log.txt)" : "")
            << c.lapsBetween;
    }
    OscClearTakenOutMessage();
}

TEST_F(OscRaceTest, PanelGreysReplayAndSettingsAndEnterLeavesOutsideTheRace)
{
    Reset();
    gRaceCli.currentSession = RACE_SESSION_QUALIFY;
    gRaceCli.sessions[RACE_SESSION_QUALIFY].active = 1;
    gRaceCli.sessions[RACE_SESSION_QUALIFY].state = RACE_PHASE_RUNNING;
    const int panel = Named(sItems, "test_panel", 0x1000);
    OscRacePanelProc(panel, GUI_MSG_OPEN, 0, nullptr);
    int greyed = 0;
    for (int i = 0; i < FakeEngineCallCount(); ++i) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_GUI_ENABLE_ITEM && c->slots[1].i == 0 &&
            (c->slots[0].i == Item("ID_REPLAY") || c->slots[0].i == Item("ID_SETTINGS")))
            ++greyed;
    }
    EXPECT_EQ(greyed, 2);
    EXPECT_EQ(OscRacePanelProc(panel, GUI_MSG_CLICK, 0, "ID_REPLAY"), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SET_PAUSED), 0);
    EXPECT_EQ(OscRacePanelProc(panel, GUI_MSG_ENTER, 0, nullptr), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), 1);
}

// From the warm-up lap to his flag a rider who leaves is retired: there
// the pit button asks first and Enter leaves nothing; before and after, and
// outside the race, both leave at once.
TEST_F(OscRaceTest, PitButtonAsksBeforeRetiringAndEnterNeverRetires)
{
    const struct {
        int state;
        int finished;
        bool asks;
    } cases[] = {
        {RACE_PHASE_RUNNING, 0, true},    {RACE_PHASE_WARMUP_LAP, 0, true}, {RACE_PHASE_START_SEQUENCE, 0, true},
        {RACE_PHASE_RUNNING, 1, false},   {RACE_PHASE_PRE_START, 0, false}, {RACE_PHASE_SIGHTING_LAP, 0, false},
        {RACE_PHASE_RACE_OVER, 1, false},
    };
    const int panel = Named(sItems, "test_panel", 0x1000);
    const int question = Named(sItems, "retire_confirm", 0x1000);
    for (const auto& c : cases) {
        Reset(c.state);
        gRaceCli.sessions[RACE_SESSION_RACE].timing[0].finished = c.finished;
        EXPECT_EQ(OscRacePanelProc(panel, GUI_MSG_ENTER, 0, nullptr), 1) << c.state;
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), c.asks ? 0 : 1) << c.state;
        Reset(c.state);
        gRaceCli.sessions[RACE_SESSION_RACE].timing[0].finished = c.finished;
        EXPECT_EQ(OscRacePanelProc(panel, GUI_MSG_CLICK, 0, "ID_TOPIT"), 1) << c.state;
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), c.asks ? 0 : 1) << c.state;
        EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_SHOW), c.asks ? 1 : 0) << c.state;
    }

    // The question: Enter is no answer, Escape and No keep him racing, Yes
    // leaves.
    const struct {
        int message;
        const char* item;
        int hides, leaves;
    } answers[] = {
        {GUI_MSG_ENTER, nullptr, 0, 0},
        {GUI_MSG_ESCAPE, nullptr, 1, 0},
        {GUI_MSG_CLICK, "ID_NO", 1, 0},
        {GUI_MSG_CLICK, "ID_YES", 1, 1},
    };
    for (const auto& a : answers) {
        Reset();
        EXPECT_EQ(OscRetireConfirmProc(question, a.message, 0, a.item), 1) << a.message;
        EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_HIDE), a.hides) << a.message;
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DISABLE), a.leaves) << a.message;
    }
}

TEST_F(OscRaceTest, RemoteRiderTaggedWithPlaceNameAndPing)
{
    gRaceCli.sessions[RACE_SESSION_RACE].orderCount = 2;
    gRaceCli.sessions[RACE_SESSION_RACE].classification[0] = OTHER;
    gRaceCli.sessions[RACE_SESSION_RACE].classification[1] = LOCAL;
    sPing = 180;
    gProfileSettings.hideNames = 1;
    Draw();
    // Hidden names: the set is not shown, the tags are filled all the same.
    const FakeCall* show = FakeEngineLastCall(EC_FX_TAG_SET_SHOW);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->slots[0].i, TAGS);
    EXPECT_EQ(show->slots[1].i, 0);
    const TagState tag = Tag(41);
    EXPECT_EQ(tag.text, "1 | Bob");
    EXPECT_EQ(tag.colour, OscPingColour(180));
    EXPECT_FLOAT_EQ(tag.at[1], 2.3f);
    EXPECT_FLOAT_EQ(tag.at[2], 320.0f);
    // The local rider's own tag is cleared.
    EXPECT_EQ(Tag(40).text, "");
    EXPECT_EQ(sTags.count(40), 1u);

    // Without a client-list row the tag takes the colour of 0 ms.
    gClientList[0].inUse = 0;
    Draw();
    EXPECT_EQ(Tag(41).colour, 0xccf2f2f2u);
}

// The ground under the stall was asked for: the bike is parked there.
bool StallQueried()
{
    for (int i = 0; i < FakeEngineCallCount(); ++i) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_PHY_TRACK_LAYER_QUERY && c->slots[2].f == 40.0f)
            return true;
    }
    return false;
}

TEST_F(OscRaceTest, RiderOffTheTrackParkedInItsStallOrHidden)
{
    // Not in play with a stall: parked on its stands; in play (or without a
    // stall) while held: hidden.
    sTel[1].free = 0;
    gRaceCli.entries[1].pitStall = 0;
    Draw();
    EXPECT_EQ(Tag(41).text, "");
    EXPECT_EQ(sTags.count(41), 1u);
    EXPECT_TRUE(StallQueried());

    gRaceCli.entries[1].pitStall = -1;
    Draw();
    EXPECT_EQ(Tag(41).text, "");
    EXPECT_FALSE(StallQueried());
}

TEST_F(OscRaceTest, StartHelpShownWhileClosingOnTheSlot)
{
    const struct {
        int state;
        float behind;
        bool shown;
    } cases[] = {
        {RACE_PHASE_WARMUP_LAP, 250.0f, true}, {RACE_PHASE_SIGHTING_LAP, 10.0f, true},
        {RACE_PHASE_WARMUP_LAP, 1.0f, false},  {RACE_PHASE_WARMUP_LAP, 350.0f, false},
        {RACE_PHASE_PRE_START, 250.0f, false}, {RACE_PHASE_RUNNING, 250.0f, false},
    };
    for (const auto& c : cases) {
        Reset(c.state);
        gRaceStartHelp.model = 55;
        LocalAt(0.0f, GRID - c.behind);
        Draw();
        const FakeCall* h = FakeEngineLastCall(EC_MDL_SET_HIDDEN);
        bool shown = false;
        for (int i = 0; i < FakeEngineCallCount(); ++i) {
            const FakeCall* k = FakeEngineGetCall(i);
            if (k->opcode == EC_MDL_SET_HIDDEN && k->slots[0].i == 55)
                shown = k->slots[1].i == 0;
        }
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(shown, c.shown) << c.state << " " << c.behind;
        gRaceStartHelp.model = 0;
    }
}

TEST_F(OscRaceTest, GridGuideInThePreStartOnlyOutOfTheSlot)
{
    const int slotSprite = Sprite("misc\\hud\\start1.tga");
    gRaceStartHelp.slotSprite = slotSprite;
    gRaceStartHelp.bikeSprite = Sprite("misc\\hud\\start2.tga");
    const struct {
        int state;
        float lateral, distance;
        bool guide;
        uint32_t box;
    } cases[] = {
        {RACE_PHASE_PRE_START, 0.0f, GRID - 0.5f, false, 0},             // standing in his slot
        {RACE_PHASE_PRE_START, 0.6f, GRID - 0.5f, true, 0x7f0000ffu},    // rolled sideways
        {RACE_PHASE_PRE_START, 0.0f, GRID - 40.0f, true, 0x7f0000ffu},   // far away: no proximity test
        {RACE_PHASE_WARMUP_LAP, 0.0f, GRID - 40.0f, false, 0},           // too far on the warm-up lap
        {RACE_PHASE_WARMUP_LAP, 0.2f, GRID - 1.0f, true, 0x7f0000ffu},   // closing, one wheel out
        {RACE_PHASE_SIGHTING_LAP, 0.0f, GRID - 0.5f, true, 0x7f000000u}, // in the slot
        {RACE_PHASE_RUNNING, 0.6f, GRID - 0.5f, false, 0},
    };
    for (const auto& c : cases) {
        Reset(c.state);
        gRaceStartHelp.slotSprite = slotSprite;
        gRaceStartHelp.bikeSprite = Sprite("misc\\hud\\start2.tga");
        LocalAt(c.lateral, c.distance);
        RacePositionState& p = gRaceCli.entries[0].pos;
        p.wheelA[0] = p.wheelB[0] = c.lateral;
        p.wheelA[2] = c.distance;
        p.wheelB[2] = c.distance - 1.4f;
        Draw();
        SCOPED_TRACE(testing::Message() << c.state << " at " << c.lateral << ", " << c.distance);
        EXPECT_EQ(Has(Drawn(), slotSprite), c.guide);
        if (!c.guide)
            continue;
        const FakeCall* box = nullptr;
        for (int i = 0; i < FakeEngineCallCount(); ++i)
            if (FakeEngineGetCall(i)->opcode == EC_DRW_RECT_FILLED && !box)
                box = FakeEngineGetCall(i);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(static_cast<uint32_t>(box->slots[4].i), c.box);
        ASSERT_EQ(sQuad.size(), 12u);
        // The footprint's front corners sit on the wheel: right of the
        // centre by its lateral offset. Points are x, y, z.
        EXPECT_NEAR(sQuad[0], 0.1f + 0.09375f * (c.lateral - 0.1f), 1e-4f);
        EXPECT_NEAR(sQuad[9], 0.1f + 0.09375f * (c.lateral + 0.1f), 1e-4f);
        EXPECT_EQ(sQuad[2], 0.0f);
    }
}

TEST_F(OscRaceTest, HudTakesOverTheFlagsTheTrackCannotShow)
{
    // The race is over: the chequered flag at the line; a fallen rider ahead
    // shows yellow.
    const struct {
        int flags2d, flagman, marshals;
        const char* flag; // drawn by the HUD, null none
    } cases[] = {
        {1, 1, 1, "flag_chequered.tga"}, // 2D flags: the finish flag wins
        {0, 0, 1, "flag_chequered.tga"}, // no flagman
        {0, 1, 0, "flag_yellow.tga"},    // no marshal posts
        {0, 1, 1, nullptr},              // the track shows both
    };
    for (const auto& c : cases) {
        Reset(RACE_PHASE_RACE_OVER, LINE - 50.0f);
        gProfileSettings.flags2d = c.flags2d;
        gTscFurniture.flagman.present = c.flagman;
        gTscFurniture.marshalCount = c.marshals;
        RaceEntry& other = gRaceCli.entries[1];
        other.pos.trackLong = LINE - 20.0f;
        other.pos.flags = 1;
        gRaceCli.entries[0].pos.trackLong = LINE - 50.0f;
        OscRaceHudProc(Hud(), GUI_MSG_CLOSE, 0, nullptr);
        OscRaceHudProc(Hud(), GUI_MSG_OPEN, 0, nullptr);
        Draw();
        SCOPED_TRACE(testing::Message() << c.flags2d << c.flagman << c.marshals);
        const std::vector<int> drawn = Drawn();
        for (const char* f : {"flag_chequered.tga", "flag_yellow.tga"})
            EXPECT_EQ(Has(drawn, Sprite(std::string("misc\\hud\\") + f)), c.flag && std::strcmp(c.flag, f) == 0) << f;
    }
}

TEST_F(OscRaceTest, PitLaneSpeedAndPitOutOnlyAfterThePitLane)
{
    const auto text = []() { return sText; };
    // Straight into the exit zone: nothing.
    sZone = 3;
    Draw();
    EXPECT_EQ(text(), "");
    const struct {
        int zone;
        float speed; // m/s
        const char* text;
        uint32_t colour;
    } ride[] = {
        {1, 19.0f, "<CC_pitlane> 68", 0xff00ff00u},
        {1, 20.6f, "<CC_pitlane> 74", 0xff00ccccu},
        {1, 22.3f, "<CC_pitlane> 80", 0xff0000ffu},
        {3, 22.0f, "<CC_pitout>", 0xff00ff00u}, // out of the pit lane
        {0, 30.0f, "", 0},                      // on the track: forgotten
        {3, 30.0f, "", 0},
        {2, 25.0f, "<CC_pitin> 90", 0xff0000ffu},
        {3, 25.0f, "", 0}, // the entry does not count as the lane
    };
    for (const auto& r : ride) {
        sZone = r.zone;
        sTel[0].speed = r.speed;
        Draw();
        SCOPED_TRACE(r.zone);
        EXPECT_EQ(text(), r.text);
        if (r.text[0] != '\0') {
            EXPECT_EQ(sTextColour, r.colour);
        }
    }
    // Below track help 2 the speed is not shown.
    gProfileSettings.trackHelp = 1;
    sZone = 1;
    Draw();
    EXPECT_EQ(text(), "");
}

TEST_F(OscRaceTest, SessionMessageLine)
{
    const struct {
        int trackHelp, session, state, laps;
        bool finished;
        const char* text; // how the line starts; null: hidden
        bool clock;       // two blanks and the session clock follow
    } cases[] = {
        {2, RACE_SESSION_RACE, RACE_PHASE_SIGHTING_LAP, 5, false, "<CC_SightingLap> : 5 <CC_laps>", true},
        {2, RACE_SESSION_RACE, RACE_PHASE_PRE_START, 1, false, "<CC_PreStart> : 1 <CC_lap>", true},
        {2, RACE_SESSION_RACE, RACE_PHASE_WARMUP_LAP, 5, false, "<CC_WarmupLap>", true},
        {2, RACE_SESSION_RACE, RACE_PHASE_RUNNING, 5, false, nullptr, false},
        {2, RACE_SESSION_RACE, RACE_PHASE_RUNNING, 5, true, "<CC_Finish> | 2", false},
        {2, RACE_SESSION_RACE, RACE_PHASE_RACE_OVER, 5, true, "<CC_RaceOver> | 2", true},
        {2, RACE_SESSION_QUALIFY, RACE_PHASE_RUNNING, 5, false, nullptr, false},
        {1, RACE_SESSION_RACE, RACE_PHASE_SIGHTING_LAP, 5, false, "<CC_SightingLap> : 5 <CC_laps>", true},
        {1, RACE_SESSION_RACE, RACE_PHASE_PRE_START, 5, false, nullptr, false},
        {0, RACE_SESSION_RACE, RACE_PHASE_SIGHTING_LAP, 5, false, nullptr, false},
    };
    for (const auto& c : cases) {
        Reset(c.state);
        gProfileSettings.trackHelp = c.trackHelp;
        gRaceCli.header.raceLaps = c.laps;
        gRaceCli.currentSession = c.session;
        RaceSession& s = gRaceCli.sessions[c.session];
        s.active = 1;
        s.state = c.state;
        s.orderCount = 2;
        s.classification[0] = OTHER;
        s.classification[1] = LOCAL;
        s.timing[0].finished = c.finished;
        Draw();
        SCOPED_TRACE(testing::Message() << c.trackHelp << " " << c.session << " " << c.state);
        const ItemState m = StateOf("ID_MESSAGE");
        EXPECT_EQ(m.shown, c.text ? 1 : 0);
        if (!c.text)
            continue;
        EXPECT_EQ(m.text.rfind(c.text, 0), 0u) << m.text;
        const size_t blanks = m.text.find("  ");
        EXPECT_EQ(blanks != std::string::npos, c.clock) << m.text;
        if (c.clock) {
            EXPECT_EQ(m.text.substr(blanks + 2), "00:00");
        }
    }
}

TEST_F(OscRaceTest, ChatLinesAgeAndTheInputLine)
{
    // Four lines: the oldest of the three newest is 6 s old.
    gGameClocks.runMs = 1000;
    CliLogMessage("Old", "first", 0x112233);
    gGameClocks.runMs = 2000;
    CliLogMessage("Bob", "second", 0x0000ff);
    gGameClocks.runMs = 5000;
    CliLogMessage("", "system line", 0x00ff00);
    CliLogMessage("Cid", std::string(151, 'x').c_str(), 0xff0000);
    gGameClocks.runMs = 8000;
    Draw();
    EXPECT_EQ(StateOf("ID_CHAT1").text, "system line");
    EXPECT_EQ(static_cast<uint32_t>(StateOf("ID_CHAT1").colour), 0xff00ff00u);
    EXPECT_EQ(StateOf("ID_CHAT2").text, "Cid: " + std::string(151, 'x'));
    EXPECT_EQ(StateOf("ID_CHAT3").shown, 0);
    EXPECT_EQ(gLastShownChatSeq, gMessageLogState.sequence);
    gGameClocks.runMs = 11000;
    Draw();
    EXPECT_EQ(StateOf("ID_CHAT1").shown, 0);

    // The chat key opens the line; then the number keys type, not chat.
    gRidingInput[CTRL_CHAT] = 1.0f;
    std::snprintf(gProfileSettings.autochat[0], sizeof gProfileSettings.autochat[0], "%s", "hello");
    FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, [](const FakeCall* c) { return c->slots[0].i == KEY_1 ? 1 : 0; });
    OscRaceHudProc(Hud(), GUI_MSG_DRAW, 0, nullptr);
    EXPECT_EQ(gRaceHud.chatInputOpen, 1);
    EXPECT_EQ(StateOf("ID_EDIT").shown, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHAT), 0);
    // Escape closes it; the key then sends the quick line.
    EXPECT_EQ(OscRaceHudProc(Hud(), GUI_MSG_EDIT, 2, "ID_EDIT"), 1);
    EXPECT_EQ(gRaceHud.chatInputOpen, 0);
    gRidingInput[CTRL_CHAT] = 0.0f;
    OscRaceHudProc(Hud(), GUI_MSG_DRAW, 0, nullptr);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHAT), 1);
    // Nothing while the dialog's input is suspended.
    OscRaceHudProc(Hud(), GUI_MSG_DRAW, 1, nullptr);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHAT), 1);

    // Enter sends what was typed, read into a line of its own size.
    FakeEngineSetHandler(EC_GUI_EDIT_GET_TEXT, [](const FakeCall* c) {
        EXPECT_EQ(c->slots[1].i, 101);
        std::snprintf(static_cast<char*>(Out(c, 2)), 101, "%s", "see you");
        return 0;
    });
    OscRaceHudProc(Hud(), GUI_MSG_EDIT, 3, "ID_EDIT");
    EXPECT_EQ(gRaceHud.chatInputOpen, 1);
    EXPECT_EQ(OscRaceHudProc(Hud(), GUI_MSG_EDIT, 1, "ID_EDIT"), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHAT), 2);
    EXPECT_EQ(gRaceHud.chatInputOpen, 0);
    EXPECT_EQ(OscRaceHudProc(Hud(), GUI_MSG_EDIT, 1, "ID_OTHER"), 0);
}

TEST_F(OscRaceTest, DrivingChatOffHidesLinesButF5StillToggles)
{
    gProfileSettings.disableDrivingChat = 1;
    CliLogMessage("Bob", "hi", 0xffffff);
    gRidingInput[CTRL_CHAT] = 1.0f;
    FakeEngineStart();
    Install();
    FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, [](const FakeCall* c) { return c->slots[0].i == KEY_F5 ? 1 : 0; });
    OscRaceHudProc(Hud(), GUI_MSG_DRAW, 0, nullptr);
    EXPECT_EQ(gRaceHud.chatInputOpen, 0);
    EXPECT_EQ(StateOf("ID_CHAT1").shown, 0);
    EXPECT_EQ(gRaceHud.historyShown, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_SHOW)->slots[0].i, gRaceHud.historyDialog);
    OscRaceHudProc(Hud(), GUI_MSG_DRAW, 0, nullptr);
    EXPECT_EQ(gRaceHud.historyShown, 0);

    // The history lists the newest 20 lines, oldest first, in their colours.
    for (int i = 0; i < 25; ++i)
        CliLogMessage("Bob", std::to_string(i).c_str(), 0x00ff00);
    FakeEngineStart();
    Install();
    OscChatHistoryProc(gRaceHud.historyDialog, GUI_MSG_DRAW, 0, nullptr);
    const std::vector<std::string>& lines = sParagraphs;
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), "Bob: 5");
    EXPECT_EQ(lines.back(), "Bob: 24");
}

TEST_F(OscRaceTest, PollPanelTexts)
{
    gClientList[1] = ClientListEntry{1, 9, "Spec", 1, 1, 0, 0, 0, 0};
    const struct {
        int creator, kind, value, data;
        const char* creatorText; // null: hidden
        const char* message;
    } cases[] = {
        {1, 1, 5, 0, "7 Ann", "<CC_PollEject> 12 Bob"},
        {5, 2, 9, 0, "12 Bob", "<CC_PollKick> Spec"},
        {9, 10, 1, 4, "Spec", "<CC_PollStartSession> <CC_Race>"},
        {42, 10, 2, OTHER, nullptr, "<CC_PollDisqualify> 12 Bob Fast"},
        {1, 10, 3, 0, "7 Ann", "<CC_ResetTrack>"},
    };
    sPollOpen = 1;
    for (const auto& c : cases) {
        sPollCreator = c.creator;
        sPollKind = c.kind;
        sPollValue = c.value;
        std::memcpy(sPollData.data(), &c.data, 4);
        Draw();
        SCOPED_TRACE(c.message);
        const ItemState creator = StateOf("ID_POLLCREATOR");
        EXPECT_EQ(creator.shown, c.creatorText ? 1 : 0);
        if (c.creatorText) {
            EXPECT_EQ(creator.text, c.creatorText);
        }
        EXPECT_EQ(StateOf("ID_POLLMESSAGE").text, c.message);
        EXPECT_EQ(FakeEngineLastCall(EC_GUI_DIALOG_SHOW)->slots[0].i, gRaceHud.pollDialog);
    }
    // Not voted: a grey "-"; after F2 the yes text in green; the help while
    // a vote may be cast.
    sVotes[0] = 1;
    Draw();
    EXPECT_EQ(StateOf("ID_VOTE").text, "-");
    EXPECT_EQ(static_cast<uint32_t>(StateOf("ID_VOTE").colour), 0xff7f7f7fu);
    EXPECT_EQ(StateOf("ID_VOTEHELP").shown, 1);
    sVotes[0] = 0;
    sVotes[1] = 2;
    Draw();
    EXPECT_EQ(StateOf("ID_VOTE").text, "<CC_Yes>");
    EXPECT_EQ(static_cast<uint32_t>(StateOf("ID_VOTE").colour), 0xff00ff00u);
    EXPECT_EQ(StateOf("ID_VOTEHELP").shown, 0);
    // A closed poll: the panel hidden and not shown again.
    sPollOpen = 0;
    Draw();
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_SHOW), 0);
}

} // namespace
