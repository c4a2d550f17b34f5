/*
 * Checks the trackside objects built from a track's gfx.cfg and marshals.cfg: start and pit lamps,
 * the board clock, the standings tower, marshals, flag lights and the flagman. The fixture puts
 * handlers on a fake engine that hand out predictable ids and record hidden flags and matrices,
 * and one track, "park", as index 0. A test writes a config, loads it with TscLoadFurniture(0),
 * calls one update or draw function, then reads back what the engine was told. Most checks note
 * the engine's call count first, so that only calls made after it are examined. A config has to be
 * written before the load that reads it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "game/multiplayer/cli_client.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/ontrack/tsc_scene.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int SCENE = 5;
// Material slots of the fake scene model by name; lamps are 1..7 in the
// order of their names.
const std::map<std::string, int> kMaterials = {
    {"starting_lightr1_off", 1},
    {"starting_lightr2_off", 2},
    {"starting_lightr3_off", 3},
    {"starting_lightr4_off", 4},
    {"starting_lightg_off", 5},
    {"pit_lightr_off", 6},
    {"pit_lightg_off", 7},
    {"flag_a", 30},
    {"flag_b", 31},
};
// These ids match the texture=20 and texture=21 keys in the gfx.cfg texts below; a change here has
// to be made there too.
constexpr int CLOCK = 20, TOWER = 21;

// Raised before each use, so from the start value of 100 the first model created gets 101 and no
// two models in a test share an id.
int gNextModel;
std::map<int, int> gStamps; // stamps added per material
// The last hidden flag set per model. Looking up a model that was never set yields 0, the same as
// shown, so only a check for 1 proves that a call was made.
std::map<int, int> gHidden;
// The last matrix given to each model, as 16 floats. A model without one yields an empty vector,
// which is why a test checks the size before it indexes.
std::map<int, std::vector<float>> gMatrices;

class TscFurnitureTest : public TempFolderTest {
protected:
    // The recording maps are globals that outlive a test, so they are emptied here before the
    // first load. The handlers must be in place before TscLoadFurniture runs, because loading
    // looks up materials, stamps, models and animations through them.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gNextModel = 100;
        gHidden.clear();
        gMatrices.clear();
        gStamps.clear();
        // Slot 0 receives the material id and slot 2 carries the name. A name outside the table
        // gives id 0 and the failure result 1.
        FakeEngineSetHandler(EC_MDL_FIND_MATERIAL, [](const FakeCall* c) {
            int* out = static_cast<int*>(const_cast<void*>(c->slots[0].p));
            std::string name = static_cast<const char*>(c->slots[2].p);
            // The table's keys are lower case, so the name is folded first, making the lookup
            // blind to case. The cast to unsigned char keeps tolower defined for characters with a
            // negative value.
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            const auto it = kMaterials.find(name);
            *out = it == kMaterials.end() ? 0 : it->second;
            return *out ? 0 : 1;
        });
        // The clock's digits strip therefore becomes stamp 0 and its marks strip stamp 1, which is
        // what Stamped relies on to choose a character set. The count is reset only in SetUp, so
        // loading the same board twice in one test would shift these numbers.
        FakeEngineSetHandler(EC_MDL_MAT_SET_TEXTURE, [](const FakeCall* c) {
            // Stamps of a material count up from 0.
            *static_cast<int*>(const_cast<void*>(c->slots[4].p)) = gStamps[c->slots[1].i]++;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_CREATE_FROM_FILE_SIMPLE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = ++gNextModel;
            return 0;
        });
        // Any name other than "waving" gets 2. With just the ids 1 and 2 in play, the flagman test
        // can name the other animation as 3 minus the one played.
        FakeEngineSetHandler(EC_MDL_FIND_ANIMATION, [](const FakeCall* c) {
            const std::string name = static_cast<const char*>(c->slots[2].p);
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = name == "waving" ? 1 : 2;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_SET_HIDDEN, [](const FakeCall* c) {
            gHidden[c->slots[0].i] = c->slots[1].i;
            return 0;
        });
        // The floats are copied out during the call, so the record does not depend on the caller's
        // matrix staying alive.
        FakeEngineSetHandler(EC_MDL_SET_MATRIX, [](const FakeCall* c) {
            const float* m = static_cast<const float*>(c->slots[1].p);
            gMatrices[c->slots[0].i] = std::vector<float>(m, m + 16);
            return 0;
        });
        // The same 4000 m is given to RaceCliInit in the clock test, so the furniture and the race
        // agree on the length.
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = 4000.0f;
            return 0;
        });
        // A straight track along +z: lateral offsets run along +x.
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
            auto* out = static_cast<SurfaceContact*>(const_cast<void*>(c->slots[4].p));
            *out = SurfaceContact{};
            // Slot 3 is the offset to the side and slot 2 the distance along, so a post 100 m
            // along ends up at z = 100 and one at x = 5 has a lateral offset of 5.
            out->x = c->slots[3].f;
            out->z = c->slots[2].f;
            out->normal[1] = 1.0f;
            out->direction[2] = 1.0f;
            return 0;
        });
        TrackInfo t{};
        std::snprintf(t.id, sizeof t.id, "%s", "park");
        // The array is freed after each test, so this entry is index 0 each time, the index the
        // tests load.
        CatArrayAppend(&gTracks, t);
        std::system("mkdir -p tracks/park");
        gTrackSceneState.sceneModel = SCENE;
    }
    void TearDown() override
    {
        // The posts are released while the fake engine still runs, and the globals are reset
        // before the base class takes the folder away.
        TscFreeFlagPosts();
        gTrackSceneState = TrackSceneState{};
        CatArrayFree(&gTracks);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // The last frame and emission each material got since call index from.
    static std::map<int, std::pair<int, float>> Lamps(int from)
    {
        // Later calls overwrite earlier ones. A material that got neither call has no entry, so an
        // empty map means that no lamp was touched, and at() throws for a lamp that was skipped.
        std::map<int, std::pair<int, float>> lit;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_MDL_MAT_SET_FRAME)
                lit[c->slots[1].i].first = c->slots[2].i;
            if (c->opcode == EC_MDL_MAT_SET_EMISSION)
                lit[c->slots[1].i].second = c->slots[2].f;
        }
        return lit;
    }
    // The text stamped into a material since call index from, read back
    // through its strips' character sets; a restored cell is a blank.
    static std::string Stamped(int from, int material, const char* set1, const char* set2)
    {
        // Characters are collected in call order, so the text also proves the order in which cells
        // were drawn. Slot 4 holds the stamp and slot 5 the cell within its strip: stamp 1, cell 2
        // of "|:L" reads as L.
        std::string text;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            // The opcode is tested only afterwards, so slot 1 is compared for other kinds of call
            // as well; that does no harm, as they add no text.
            if (c->slots[1].i != material)
                continue;
            if (c->opcode == EC_MDL_TEX_RESTORE_RECT)
                text += ' ';
            else if (c->opcode == EC_MDL_TEX_STAMP_OVER_BASE)
                text += (c->slots[4].i == 0 ? set1 : set2)[c->slots[5].i];
        }
        return text;
    }
    // An ASSERT that fails in here leaves only this helper, not the test that called it.
    static void LoadBoards()
    {
        // The timer has two strips with cells 16 and 8 wide and no stride key. The standings ask
        // for 15 rows, more than the tower takes, and step 20 down per row with no step sideways.
        Write("tracks/park/gfx.cfg", "timer\n{\n texture=20\n pos\n {\n  x=4\n  y=8\n }\n"
                                     " font\n {\n  file=digits.tga\n  spacing=16\n  string=0123456789\n"
                                     "  file2=marks.tga\n  spacing2=8\n  string2=|:L\n }\n}\n"
                                     "standings\n{\n texture=21\n num=15\n pos\n {\n  x=2\n  y=3\n }\n"
                                     " spacing\n {\n  y=20\n }\n stride=12\n"
                                     " font\n {\n  file=digits.tga\n  spacing=10\n  string=0123456789\n }\n}\n");
        ASSERT_EQ(TscLoadFurniture(0), 0);
    }
};

// Values 1 to 4 light that many red lamps from the first on, and 5 swaps them all for the green
// one. Values outside 0 to 5 are accepted but leave the lamps as they are.
TEST_F(TscFurnitureTest, StartLampsAndPitExitStates)
{
    // No config has been written here: the lamps are found by material name in the scene model, so
    // the load succeeds without one.
    ASSERT_EQ(TscLoadFurniture(0), 0);
    // Lit lamps of materials 1..5 for each start value; -1 for no change.
    struct {
        int value;
        int lit[5];
    } starts[] = {
        {0, {0, 0, 0, 0, 0}}, {1, {1, 0, 0, 0, 0}},      {4, {1, 1, 1, 1, 0}},
        {5, {0, 0, 0, 0, 1}}, {6, {-1, -1, -1, -1, -1}}, {-1, {-1, -1, -1, -1, -1}},
    };
    for (const auto& s : starts) {
        const int from = FakeEngineCallCount();
        EXPECT_EQ(TscSetStartLights(s.value), 0);
        const auto lamps = Lamps(from);
        for (int i = 0; i < 5; ++i) {
            // No change means no lamp call whatsoever, which is stricter than the lamps being set
            // to their old state again.
            if (s.lit[i] < 0) {
                EXPECT_TRUE(lamps.empty()) << s.value;
                continue;
            }
            ASSERT_TRUE(lamps.count(i + 1)) << s.value;
            EXPECT_EQ(lamps.at(i + 1).first, s.lit[i]) << s.value << " lamp " << i;
            // A lit lamp needs both its second texture frame and an emission of 3; an unlit one
            // goes back to frame 0 and emission 0.
            EXPECT_EQ(lamps.at(i + 1).second, s.lit[i] ? 3.0f : 0.0f);
        }
    }
    // State 1 is red, 2 is green and 0 is dark. State 3 lies outside the range and must cause no
    // lamp calls.
    struct {
        int state, red, green;
    } pits[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, -1, -1}};
    for (const auto& p : pits) {
        const int from = FakeEngineCallCount();
        TscSetPitExitLight(p.state);
        const auto lamps = Lamps(from);
        if (p.red < 0) {
            EXPECT_TRUE(lamps.empty());
            continue;
        }
        EXPECT_EQ(lamps.at(6).first, p.red) << p.state;
        EXPECT_EQ(lamps.at(7).first, p.green) << p.state;
    }
}

// The formatter always yields seven characters here, one per board cell. Part seconds are dropped,
// so 3599999 ms reads 59:59 and one more millisecond switches to the hour form. Minutes are padded
// with a blank, seconds with a zero, and a negative time is shown as zero.
TEST_F(TscFurnitureTest, BoardTimeAndClockForms)
{
    struct {
        int ms;
        const char* text;
    } times[] = {{3599999, " |59:59"}, {3600000, "1:00:00"}, {61000, " | 1:01"}, {0, " | 0:00"}, {-5000, " | 0:00"}};
    for (const auto& t : times) {
        char text[16];
        TscFormatBoardTime(text, t.ms);
        EXPECT_STREQ(text, t.text) << t.ms;
    }

    // Formatting needs no furniture, but from here on the board's materials and stamps have to be
    // loaded.
    LoadBoards();
    const TrackBoards& b = TscGetFurniture()->boards;
    EXPECT_EQ(b.clockMaterial, CLOCK);
    EXPECT_EQ(b.clockStamp1, 0);
    EXPECT_EQ(b.clockStamp2, 1);
    EXPECT_EQ(b.clockStride1, 16); // no stride: the cell width
    EXPECT_EQ(b.clockStride2, 8);
    // Mode 0 blanks the digits but keeps both bars, 1 shows a time in ms, 2 shows laps with an L,
    // and the unknown mode 7 blanks all seven cells. Each shown text is what Stamped reads back
    // from the engine calls.
    struct {
        int mode, value;
        const char* shown;
    } clocks[] = {
        {0, 0, " |  |  "}, {1, 3599999, " |59:59"}, {1, 3600000, "1:00:00"}, {2, 12, " |12| L"}, {7, 5, "       "},
    };
    for (const auto& c : clocks) {
        const int from = FakeEngineCallCount();
        EXPECT_EQ(TscDrawBoardClock(c.mode, c.value), 0);
        EXPECT_EQ(Stamped(from, CLOCK, "0123456789", "|:L"), c.shown) << c.mode << " " << c.value;
        // The clock stays lit at 3 in each form, even when its cells are all blank.
        const FakeCall* e = FakeEngineLastCall(EC_MDL_MAT_SET_EMISSION);
        EXPECT_EQ(e->slots[1].i, CLOCK);
        EXPECT_EQ(e->slots[2].f, 3.0f);
    }
}

// Testing shows the time run, practice the time left and a race the laps left. Each case builds a
// fresh race client, since the board takes its kind, session and clock from gRaceCli.
TEST_F(TscFurnitureTest, BoardClockFollowsTheEventKindAndSession)
{
    LoadBoards();
    struct {
        int kind, session;
        const char* shown;
        int minutes = 10;
        // The default agrees with the 10 minutes above: 10 x 60 x 1000 = 600000. In the last case
        // 40000 minutes would be 2400000000 ms, beyond INT_MAX at 2147483647, so the length is
        // INT_MAX and 61000 ms remain, shown as 1:01.
        int lengthMs = 600000; // as the server's session runs them
        int clockMs = 0;
    } cases[] = {
        {RACE_KIND_TESTING_DAY, RACE_SESSION_TESTING, " | 0:00"},   // counts up from the start
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_PRACTICE, " |10:00"}, // the time left
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_RACE, " | 3| L"},     // laps to go
        // More minutes than an int of ms holds: the session's clock stops
        // at INT_MAX, and the board counts down to it.
        {RACE_KIND_RACE_WEEKEND, RACE_SESSION_PRACTICE, " | 1:01", 40000, INT_MAX, INT_MAX - 61000},
    };
    for (const auto& c : cases) {
        RaceCliInit(1, "park", 4000.0f);
        RaceEventHeader header = {};
        header.kind = c.kind;
        // The three timed sessions get the same length, so a case may pick any of them without
        // touching the header.
        header.practiceMinutes = header.qualifyMinutes = header.warmupMinutes = c.minutes;
        header.raceLaps = 3;
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        ASSERT_EQ(RaceCliSetEntry(7, "Rider", "demo", "D", "Superbike", 0), 0);
        RaceSessionInfo info = {};
        info.session = c.session;
        info.state = RACE_PHASE_RUNNING;
        info.lengthMs = c.lengthMs;
        ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
        // The clock is written after the session start, so the board reads the case's own value
        // whatever the start did to it.
        gRaceCli.sessions[c.session].clockMs = c.clockMs;
        CliClearSlots();
        const int from = FakeEngineCallCount();
        EXPECT_EQ(TscUpdateBoards(), 0);
        EXPECT_EQ(Stamped(from, CLOCK, "0123456789", "|:L"), c.shown) << c.kind << " " << c.session;
        // Cleared inside the loop, so that no entry or session of one case reaches the next.
        RaceCliClear();
    }
}

// Each row is three cells wide with the number set to the right. The 0 in row 1 and the -1 in row
// 9 stand for no rider and leave their rows blank, but the rows still take up their place.
TEST_F(TscFurnitureTest, TowerRowsAreCappedAtTen)
{
    LoadBoards();
    EXPECT_EQ(TscGetFurniture()->boards.towerRows, 10);
    int numbers[10] = {7, 0, 112, 3, 4, 5, 6, 8, 9, -1};
    const int from = FakeEngineCallCount();
    TscDrawBoardPositions(numbers);
    const std::string rows = Stamped(from, TOWER, "0123456789", "");
    // Ten rows of three cells make 30 characters, so a missing or extra row would show in the
    // length as well.
    EXPECT_EQ(rows, "  7   112  3  4  5  6  8  9   ");
    // Each row a spacing lower than the one before: the last at 3 + 9 x 20.
    int lastY = 0;
    for (int i = from; i < FakeEngineCallCount(); ++i) {
        const FakeCall* c = FakeEngineGetCall(i);
        // The last row is blank and so consists of restored cells; counting stamps alone would
        // report the row above it, at 163.
        if (c->opcode == EC_MDL_TEX_STAMP_OVER_BASE || c->opcode == EC_MDL_TEX_RESTORE_RECT)
            lastY = c->slots[3].i;
    }
    EXPECT_EQ(lastY, 183);
}

// The limits apply while drawing, not while loading: the config is accepted, and each draw then
// stops at the first position an int can't hold.
TEST_F(TscFurnitureTest, TowerAndClockStopWhereTheirSpacingLeavesThePicture)
{
    // A downloaded track's spacing or stride that would carry a row or a
    // cell past the int range ends the tower or the row there.
    Write("tracks/park/gfx.cfg", "timer\n{\n texture=20\n stride=2000000000\n pos\n {\n  x=2000000000\n }\n"
                                 " font\n {\n  string=0123456789\n  string2=|:L\n }\n}\n"
                                 "standings\n{\n texture=21\n num=10\n spacing\n {\n  x=1000000000\n"
                                 "  y=-1500000000\n }\n stride=12\n font\n {\n  string=0123456789\n }\n}\n");
    ASSERT_EQ(TscLoadFurniture(0), 0);
    // Ten numbers are passed and ten rows configured, so only the position limit can shorten the
    // output.
    const int numbers[10] = {7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int from = FakeEngineCallCount();
    TscDrawBoardPositions(numbers);
    // Rows 0 and 1 fit both ways (y -1.5e9); row 2 would reach y -3e9.
    EXPECT_EQ(Stamped(from, TOWER, "0123456789", ""), "  7  8");
    from = FakeEngineCallCount();
    // The second cell would start at 2e9 + 2e9 = 4e9. The first cell of this time is the leading
    // blank, so a single restored cell is all that remains.
    TscDrawBoardClock(1, 65000);
    // " |01:05" from x 2e9: one cell, the next would pass the int range.
    EXPECT_EQ(Stamped(from, CLOCK, "0123456789", "|:L"), " ");
}

TEST_F(TscFurnitureTest, NoMarshalsFileLeavesEveryFlagToTheHud)
{
    ASSERT_EQ(TscLoadFurniture(0), 0);
    // The result is a set of bits for what the track can't show itself: 1 without a flagman, 2
    // without marshals, 4 without flag lights. With no marshals.cfg all three are set, giving 7.
    EXPECT_EQ(TscUpdateFlagPosts(100.0f, 1, 64, 1.0f), 7);
    Write("tracks/park/marshals.cfg", "flagman\n{\n pos\n {\n  x=5\n  y=0\n  z=10\n }\n long=10\n}\n");
    ASSERT_EQ(TscLoadFurniture(0), 0);
    // The flagman now covers bit 1, leaving 2 + 4 = 6. Each load has to replace what the load
    // before it found, since the file is rewritten twice within this test.
    EXPECT_EQ(TscUpdateFlagPosts(100.0f, 1, 64, 1.0f), 6);
    // A flagman missing one position key is absent.
    Write("tracks/park/marshals.cfg", "flagman\n{\n pos\n {\n  x=5\n  z=10\n }\n long=10\n}\n");
    ASSERT_EQ(TscLoadFurniture(0), 0);
    // The y key is left out of pos. Leaving it out is not the same as giving 0, which the block
    // before did and was accepted.
    EXPECT_EQ(TscGetFurniture()->flagman.present, 0);
    EXPECT_EQ(TscUpdateFlagPosts(100.0f, 1, 64, 1.0f), 7);
}

// A marshal shows a flag from 250 m before the post to 50 m past it, both ends excluded: for the
// post at 1000 m, a rider at 750.0 sees nothing and one at 750.1 does. The flag light follows the
// same window.
TEST_F(TscFurnitureTest, MarshalWindowEndsAndFlagLights)
{
    Write("tracks/park/marshals.cfg", "marshal0\n{\n pos\n {\n  x=-3\n  y=0\n  z=1000\n }\n long=1000\n}\n"
                                      "flaglight0\n{\n texture=flag_a\n long=1000\n}\n");
    ASSERT_EQ(TscLoadFurniture(0), 0);
    ASSERT_EQ(TscGetFurniture()->marshalCount, 1);
    ASSERT_EQ(TscGetFurniture()->flagLightCount, 1);
    // Flag bits 1, 2 and 4 become frames 1, 2 and 3. Bits 1 and 2 together, given as 3, show no
    // flag rather than one of the two.
    struct {
        float rider;
        int flags;
        int shown;
    } cases[] = {
        {750.0f, 1, 0}, {750.1f, 1, 1}, {1049.9f, 1, 1}, {1050.0f, 1, 0},
        {900.0f, 2, 2}, {900.0f, 4, 3}, {900.0f, 3, 0},  {900.0f, 0, 0},
    };
    for (const auto& c : cases) {
        const int from = FakeEngineCallCount();
        // Only bit 1 comes back, since marshals and flag lights exist but no flagman. It stays the
        // same when no flag is shown: the result tells what the track has, not what is visible.
        EXPECT_EQ(TscUpdateFlagPosts(c.rider, c.flags, 0, 0.0f), 1);
        EXPECT_EQ(TscGetFurniture()->marshals[0].flag, c.shown) << c.rider << " " << c.flags;
        const auto lamps = Lamps(from);
        // at() requires the light to be written on every update, including those where it is dark.
        EXPECT_EQ(lamps.at(30).first, c.shown) << c.rider;
        EXPECT_EQ(lamps.at(30).second, c.shown ? 3.0f : 0.0f);
    }
    TscHideFlagPosts();
    EXPECT_EQ(FakeEngineLastCall(EC_MDL_MAT_SET_FRAME)->slots[2].i, 0);
    // Each entry is a pair of models, index 0 for the left side of the track and 1 for the right.
    // Hiding must cover both.
    for (const auto& pair : TscGetFurniture()->marshalModels) {
        EXPECT_EQ(gHidden[pair[0]], 1);
        EXPECT_EQ(gHidden[pair[1]], 1);
    }
}

// Posts stand from 100 m to 210 m and the rider is at 95 m, so all twelve are inside the 250 m
// window and the number of models decides. The posts at 200 m and 210 m go without.
TEST_F(TscFurnitureTest, TheTenNearestOfTwelveFlaggedPostsShowOnTheirSides)
{
    std::string cfg;
    for (int k = 0; k < 12; ++k) {
        // Listed farthest first, so the nearest ten are found by sorting.
        const int along = 210 - 10 * k;
        // Sides alternate by distance: 210 gives 21, odd, so x = 3 on the right; 200 gives 20,
        // even, so x = -3 on the left.
        const int x = (along / 10) % 2 ? 3 : -3;
        cfg += "marshal" + std::to_string(k) + "\n{\n pos\n {\n  x=" + std::to_string(x) +
               "\n  y=0\n  z=" + std::to_string(along) + "\n }\n long=" + std::to_string(along) + "\n}\n";
    }
    Write("tracks/park/marshals.cfg", cfg);
    ASSERT_EQ(TscLoadFurniture(0), 0);
    ASSERT_EQ(TscGetFurniture()->marshalCount, 12);
    // Marshals are there, but no flagman and no flag lights, hence bits 1 and 4.
    EXPECT_EQ(TscUpdateFlagPosts(95.0f, 1, 0, 3.0f), 1 | 4);
    const TscFurniture* f = TscGetFurniture();
    // Model pair j must serve the j-th nearest post, so the pairs run 100, 110, 120 m and on.
    // Within a pair, exactly the model for the post's side is visible.
    for (int j = 0; j < TSC_MARSHAL_MODELS; ++j) {
        const int along = 100 + 10 * j;
        const int side = (along / 10) % 2 ? 1 : 0; // right for x = 3
        const int shown = f->marshalModels[j][side];
        const int other = f->marshalModels[j][1 - side];
        EXPECT_EQ(gHidden[shown], 0) << j;
        EXPECT_EQ(gHidden[other], 1) << j;
        ASSERT_EQ(gMatrices[shown].size(), 16u);
        // Element 11 is the z translation and element 10 the z part of the forward axis, as the
        // rows of the matrix come first in memory.
        EXPECT_FLOAT_EQ(gMatrices[shown][11], static_cast<float>(along)) << j;
        EXPECT_FLOAT_EQ(gMatrices[shown][10], 1.0f); // facing along the track
    }
    // The rider gone far past: nobody waves.
    TscUpdateFlagPosts(2000.0f, 1, 0, 3.0f);
    for (const auto& pair : f->marshalModels) {
        EXPECT_EQ(gHidden[pair[0]], 1);
        EXPECT_EQ(gHidden[pair[1]], 1);
    }
}

// The flagman reacts to the finish flags alone; the marshal flags are 0 throughout. He is hidden
// after loading and again whenever the value has no flag for him, as with 0 and 4.
TEST_F(TscFurnitureTest, FlagmanStatesAndAnimations)
{
    Write("tracks/park/marshals.cfg", "flagman\n{\n pos\n {\n  x=5\n  y=0\n  z=10\n }\n long=10\n}\n");
    ASSERT_EQ(TscLoadFurniture(0), 0);
    const Flagman& man = TscGetFurniture()->flagman;
    ASSERT_EQ(man.present, 1);
    EXPECT_FLOAT_EQ(man.post.lateral, 5.0f);
    EXPECT_EQ(man.waving, 1);
    EXPECT_EQ(man.wavingFinish, 2);
    EXPECT_EQ(gHidden[man.model], 1);
    // Finish flag: texture frame and the animation played (0 hidden).
    struct {
        // 64 and 32 share texture frame 3 and differ only in the animation: 64 plays the finish
        // wave, 32 the plain one.
        int finish, frame, played;
    } cases[] = {{64, 3, 2}, {32, 3, 1}, {2, 4, 1}, {8, 1, 1}, {16, 2, 1}, {0, -1, 0}, {4, -1, 0}};
    for (const auto& c : cases) {
        const int from = FakeEngineCallCount();
        EXPECT_EQ(TscUpdateFlagPosts(0.0f, 0, c.finish, 0.75f), 2 | 4);
        // A hidden flagman ends the case here. The checks below look up the last call of a kind,
        // which could stem from an earlier case.
        if (c.frame < 0) {
            EXPECT_EQ(gHidden[man.model], 1) << c.finish;
            continue;
        }
        EXPECT_EQ(gHidden[man.model], 0) << c.finish;
        EXPECT_EQ(FakeEngineLastCall(EC_MDL_SET_FRAME_ALL)->slots[1].i, c.frame) << c.finish;
        EXPECT_EQ(FakeEngineLastCall(EC_MDL_ANIM_SET_STATE)->slots[1].i, c.played) << c.finish;
        // The two animations are 1 and 2, so 3 minus the played one is the other. It has to be
        // stopped, or both would run on the same model.
        EXPECT_EQ(FakeEngineLastCall(EC_MDL_ANIM_STOP)->slots[1].i, 3 - c.played) << c.finish;
        EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_MDL_ANIM_SET_POSITION)->slots[2].f, 0.5f);
        EXPECT_GT(FakeEngineCallCount(), from);
    }
}

} // namespace
