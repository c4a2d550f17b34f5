#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_display.h"
#include "game/ontrack/ontrack.h"
#include "game/ontrack/pitboard.h"
#include "game/race/race_classify.h"
#include "game/race/race_event.h"
#include "game/race/race_penalties.h"
#include "game/race/race_timing.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "tests/support/rider_slots.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int MODEL = 5, MATERIAL = 3, STAMP = 2;

float gLength;
float gDistance;
int gLost;
int gHidden;
float gMatrix[16];
std::string gPaint;
// The names given with the last texture and background loads, read while the
// call is made (they may live on the caller's stack).
std::string gTextureFile, gBackgroundFile;
std::set<std::string> gValidPaints;
// Cells of the board texture: x -> glyph index, -1 for a cleared cell.
std::map<std::pair<int, int>, int> gCells;
int Cell(int x, int y)
{
    const auto at = gCells.find(std::make_pair(x, y));
    return at == gCells.end() ? -2 : at->second;
}
struct Frame {
    int sprite, frame;
    float x1, y1, x2, y2;
};
std::vector<Frame> gDrawn;

constexpr int LOCAL = 7;

class PitboardTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gLength = 4000.0f;
        gDistance = 0.0f;
        gLost = 0;
        gHidden = -1;
        std::memset(gMatrix, 0, sizeof gMatrix);
        gPaint = "<none>";
        gValidPaints.clear();
        gCells.clear();
        gDrawn.clear();
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = gLength;
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, [](const FakeCall* c) {
            if (gLost)
                return 1;
            *static_cast<float*>(const_cast<void*>(c->slots[4].p)) = gDistance;
            return 0;
        });
        // A straight track along +z, lateral offset along +x.
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
            auto* s = static_cast<SurfaceContact*>(const_cast<void*>(c->slots[4].p));
            *s = SurfaceContact{};
            s->x = c->slots[3].f;
            s->z = c->slots[2].f;
            s->direction[2] = 1.0f;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_CREATE_FROM_FILE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = MODEL;
            gPaint = c->slots[3].p ? static_cast<const char*>(c->slots[3].p) : "<none>";
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_GET_PAINT_MODEL, [](const FakeCall* c) {
            return gValidPaints.count(static_cast<const char*>(c->slots[1].p)) ? 0 : 1;
        });
        FakeEngineSetHandler(EC_MDL_FIND_MATERIAL, [](const FakeCall* c) {
            const bool board = std::strcmp(static_cast<const char*>(c->slots[2].p), "board") == 0;
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = board ? MATERIAL : 0;
            return board ? 0 : 1;
        });
        FakeEngineSetHandler(EC_MDL_MAT_SET_TEXTURE, [](const FakeCall* c) {
            gTextureFile = static_cast<const char*>(c->slots[2].p);
            *static_cast<int*>(const_cast<void*>(c->slots[4].p)) = STAMP;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_TEX_STAMP_COPY, [](const FakeCall* c) {
            gCells[{c->slots[2].i, c->slots[3].i}] = c->slots[5].i;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_TEX_RESTORE_RECT, [](const FakeCall* c) {
            gCells[{c->slots[2].i, c->slots[3].i}] = -1;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_SET_HIDDEN, [](const FakeCall* c) {
            gHidden = c->slots[1].i;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_SET_MATRIX, [](const FakeCall* c) {
            std::memcpy(gMatrix, c->slots[1].p, sizeof gMatrix);
            return 0;
        });
        FakeEngineSetHandler(EC_SPR_LOAD, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 21;
            return 0;
        });
        FakeEngineSetHandler(EC_SPR_LOAD_FROM, [](const FakeCall* c) {
            gBackgroundFile = static_cast<const char*>(c->slots[2].p);
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 20;
            return 0;
        });
        FakeEngineSetHandler(EC_SPR_DRAW, [](const FakeCall* c) {
            gDrawn.push_back({c->slots[0].i, -1, c->slots[1].f, c->slots[2].f, c->slots[3].f, c->slots[4].f});
            return 0;
        });
        FakeEngineSetHandler(EC_SPR_DRAW_FRAME, [](const FakeCall* c) {
            gDrawn.push_back(
                {c->slots[0].i, c->slots[1].i, c->slots[2].f, c->slots[3].f, c->slots[4].f, c->slots[5].f});
            return 0;
        });
        std::system("mkdir -p misc/pitboard misc/hud");
        Write("misc/pitboard/pitboard.cfg", "texture = board\nspacing = 16\nstride = 14\nmaxrowlength = 5\n"
                                            "font = glyphs.tga\nfontstring = 0123456789LP+-.<>\n"
                                            "string0posx = 10\nstring0posy = 20\nstring1posx = 10\n"
                                            "string1posy = 60\nstring2posx = 10\nstring2posy = 100\n"
                                            "string3posx = 10\nstring3posy = 140\nhandgripx = 0.3\nhandgripy = 1.5\n");
        Write("misc/hud/pitboard.cfg", "sprite = board.tga\nfont = digits.tga\nfontstring = 0123456789LP\n"
                                       "pos\n{\nleft = 0.8\ntop = 0.1\nright = 0.95\nbottom = 0.4\n}\n"
                                       "string02dposx = 0.82\nstring02dposy = 0.12\nfontsizex = 0.02\n"
                                       "fontsizey = 0.04\n");
        gGameFolders.userDir[0] = '\0';
        BikeInfo bike = {};
        std::snprintf(bike.folder, sizeof bike.folder, "%s", "demo");
        CatArrayAppend(&gBikes, bike);

        RaceCliClear();
        gRaceCli.header.kind = RACE_KIND_TESTING_DAY;
        for (int n : {LOCAL, 5, 9, 11}) {
            RaceEntry& e = gRaceCli.entries[gRaceCli.entryCount++];
            e.raceNumber = n;
            e.pitStall = -1;
        }
        gRaceCli.entries[0].pitStall = 0;
        gRaceCli.stallCount = 1;
        gRaceCli.pitBoardHeight = 1.2f;
        Board(300.0f, 5.0f);
        Session(0);
        CliClearSlots();
        gLocalRiderSlot = 1;
        EditSlot(0, [](RiderSlot& s) {
            s.inUse = 1;
            s.raceNumber = LOCAL;
        });
        CliBindDisplayEntries(nullptr);
        OntBindEntries();
    }
    void TearDown() override
    {
        HudFreeDashboard();
        CliBindDisplayEntries(nullptr);
        RaceCliClear();
        CliClearSlots();
        CatArrayFree(&gBikePaints);
        CatArrayFree(&gBikes);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    static void Board(float along, float lat)
    {
        gRaceCli.pitBoards[0][0] = along;
        gRaceCli.pitBoards[0][1] = lat;
    }
    static void Session(int type, int state = RACE_PHASE_RUNNING)
    {
        gRaceCli.currentSession = type;
        RaceSession& s = gRaceCli.sessions[type];
        s.active = 1;
        s.state = state;
        s.lengthMs = 600000;
    }
    static void Lap(int number, int type, float lapTime, float total)
    {
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(RaceSetLapSplit(&gRaceCli, number, type, k, lapTime * static_cast<float>(k + 1) / 4), 0);
        ASSERT_EQ(RaceAddLap(&gRaceCli, number, type, lapTime, total, 0), 0);
    }
    // Frames at the given track distances.
    static void Ride(std::initializer_list<float> distances)
    {
        for (float d : distances) {
            gDistance = d;
            CliSlotTelemetry(0)->chassisPose[11] = d;
            ASSERT_EQ(HudDrawPitboard(), 0);
        }
    }
    // Crosses the refresh point from just before it.
    static void Refresh()
    {
        const float r = gPitboard.refreshPoint;
        Ride({r - 10.0f, r + 1.0f});
    }
    static std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (const auto& row : gPitboard.rows)
            out.emplace_back(row);
        return out;
    }
    static void Load()
    {
        ASSERT_EQ(HudLoadPitboard(0, "Blue"), 0);
        HudSetupPitboard();
    }
};

TEST_F(PitboardTest, LoadReadsBothFilesAndPicksThePaint)
{
    PaintInfo paint = {};
    std::snprintf(paint.file, sizeof paint.file, "%s", "blue");
    std::snprintf(paint.root, sizeof paint.root, "%s", "mods/");
    CatArrayAppend(&gBikePaints, paint);
    Load();
    EXPECT_EQ(gPaint, "mods/bikes\\demo\\paints\\blue.pnt");
    const Pitboard& b = gPitboard;
    EXPECT_EQ(b.model, MODEL);
    EXPECT_EQ(b.material, MATERIAL);
    EXPECT_EQ(b.stamp, STAMP);
    EXPECT_EQ(b.stride, 14);
    EXPECT_EQ(b.rowLength, 5);
    EXPECT_STREQ(b.fontString, "0123456789LP+-.<>");
    EXPECT_EQ(b.rowPos[3][1], 140);
    EXPECT_FLOAT_EQ(b.gripY, 1.5f);
    EXPECT_EQ(gHidden, 1);
    const FakeCall* texture = FakeEngineLastCall(EC_MDL_MAT_SET_TEXTURE);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(gTextureFile, "misc\\pitboard\\glyphs.tga");
    EXPECT_EQ(texture->slots[3].i, 16);
    const FakeCall* background = FakeEngineLastCall(EC_SPR_LOAD_FROM);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(gBackgroundFile, "mods/bikes\\demo\\paints\\blue.pnt");
    EXPECT_FLOAT_EQ(b.overlay.right, 0.95f);
    EXPECT_FLOAT_EQ(b.overlay.glyphY, 0.04f);

    // The program folder's board paint comes before the bike's; without a
    // paint name and board paint the board has none.
    gValidPaints.insert("misc\\pitboard\\pitboard.pnt");
    Load();
    EXPECT_EQ(gPaint, "misc\\pitboard\\pitboard.pnt");
    gValidPaints.clear();
    HudLoadPitboard(0, nullptr);
    EXPECT_EQ(gPaint, "<none>");
    HudLoadPitboard(0, "red");
    EXPECT_EQ(gPaint, "<none>");

    // A font string longer than its field is cut to it.
    Write("misc/pitboard/pitboard.cfg", "fontstring = " + std::string(80, 'x') + "\n");
    HudLoadPitboard(0, nullptr);
    EXPECT_EQ(std::strlen(gPitboard.fontString), 51u);
    EXPECT_EQ(gPitboard.material, 0); // no "texture" material: handle 0 passed on

    HudFreeDashboard();
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_DELETE), 5); // each load frees the board before

    EXPECT_EQ(gPitboard.model, 0);
}

TEST_F(PitboardTest, RefreshPointLiesAwayFromTheWindow)
{
    struct Case {
        float length, finish, board, refresh;
    } cases[] = {
        {4000, 0, 300, 2175},     // window 50..350 after the line: halfway to the next line
        {4000, 0, 100, 2000},     // window across the line: halfway round the rest of the lap
        {4000, 0, 1000, 2525},    // shortly after the line
        {4000, 0, 1500, 625},     // well after it: halfway from the line to the window
        {4000, 0, 3000, 1525},    // before the line
        {4000, 0, 2000, 875},     // window across the half lap
        {2000, 0, 1000, 1525},    // across the half lap, near: before the line
        {4000, 500, 800, 2675},   // the finish line elsewhere
        {4000, 3000, 3300, 1175}, // wrapped past the lap
    };
    Load();
    for (const Case& c : cases) {
        gLength = c.length;
        gRaceCli.finishLine.along = c.finish;
        Board(c.board, 5.0f);
        HudSetupPitboard();
        EXPECT_NEAR(gPitboard.refreshPoint, c.refresh, 0.01f) << c.board << " " << c.finish;
        EXPECT_EQ(gPitboard.side, 1);
        EXPECT_FLOAT_EQ(gPitboard.height, 1.2f);
    }
}

TEST_F(PitboardTest, RowsChangeOnlyAtTheRefreshPointAndTheBoardShowsInItsWindow)
{
    Load();
    ASSERT_NEAR(gPitboard.refreshPoint, 2175, 0.01f);
    Lap(LOCAL, 0, 61.3f, 61.3f);
    Lap(LOCAL, 0, 60.0f, 121.3f);
    // The first frame only starts: passing the point then is not a crossing.
    Ride({2200});
    EXPECT_EQ(gPitboard.showing, 0);
    Ride({100, 2174});
    EXPECT_EQ(gPitboard.showing, 0);
    Ride({2175});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"L2", "00.0", "", ""})); // the last is the best
    // Stamped: "L2" in row 0 at x 10, 24; the other three cells cleared.
    EXPECT_EQ(Cell(10, 20), 10);
    EXPECT_EQ(Cell(24, 20), 2);
    EXPECT_EQ(Cell(38, 20), -1);
    EXPECT_EQ(Cell(66, 20), -1);
    EXPECT_EQ(gCells.count(std::make_pair(80, 20)), 0u);

    struct Step {
        float d;
        int visible;
    } steps[] = {{49, 0}, {50, 0}, {51, 1}, {300, 1}, {349, 1}, {350, 0}, {1000, 0}};
    for (const Step& s : steps) {
        Ride({s.d});
        EXPECT_EQ(gPitboard.visible, s.visible) << s.d;
        EXPECT_EQ(gHidden, s.visible ? 0 : 1) << s.d;
    }
    // A lap added while riding past the board: the rows wait for the point.
    Lap(LOCAL, 0, 62.0f, 183.3f);
    Ride({100, 300, 2000});
    EXPECT_EQ(Rows()[0], "L2");
    Ride({2180});
    EXPECT_EQ(Rows(), (std::vector<std::string>{"L3", "02.0", "+2.0", ""}));
    // Going back over the point is no crossing; going forward again is.
    Lap(LOCAL, 0, 63.0f, 246.3f);
    Ride({2100});
    EXPECT_EQ(Rows()[0], "L3");
    Ride({2176});
    EXPECT_EQ(Rows()[0], "L4");
    // A frame without a track position changes nothing.
    gLost = 1;
    EXPECT_EQ(HudDrawPitboard(), 1);
    EXPECT_FLOAT_EQ(gPitboard.lastDistance, 2176);
    // Reset clears the content until the next crossing.
    HudResetPitboard();
    EXPECT_EQ(gPitboard.showing + gPitboard.visible + gPitboard.started, 0);
}

TEST_F(PitboardTest, PracticeRowsShowPositionAndTheGapToTheLeader)
{
    gRaceCli.header.kind = RACE_KIND_RACE_WEEKEND;
    Session(1);
    Lap(5, 1, 59.0f, 59.0f);
    Lap(LOCAL, 1, 61.5f, 61.5f);
    RaceClassifyTimed(&gRaceCli, 1);
    Load();
    Refresh();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"L1", "01.5", "P2", "+2.5"}));
    // No laps: nothing shown.
    Session(2);
    Refresh();
    EXPECT_EQ(gPitboard.showing, 0);
}

TEST_F(PitboardTest, RaceRowsCountLapsToGoAndGaps)
{
    gRaceCli.header.kind = RACE_KIND_RACE_WEEKEND;
    Session(4);
    RaceSession& race = gRaceCli.sessions[4];
    race.raceLaps = 10;
    // Rider 5 leads by 3 s a lap of 30 s, rider 11 follows 3 s behind; rider
    // 9, at 46 s a lap, is lapped.
    for (float total : {30.0f, 60.0f, 90.0f})
        Lap(5, 4, 30, total);
    for (float total : {31.0f, 62.0f, 93.0f})
        Lap(LOCAL, 4, 31, total);
    for (float total : {32.0f, 64.0f, 96.0f})
        Lap(11, 4, 32, total);
    Lap(9, 4, 46, 46);
    Lap(9, 4, 46, 92);
    race.clockMs = 97000;
    RaceClassifyRace(&gRaceCli, 4);
    Load();
    Refresh();
    const std::vector<std::string> rows = Rows();
    EXPECT_EQ(rows[0], " 6L");
    EXPECT_EQ(rows[1], "P2");
    EXPECT_EQ(rows[2], ">3.0");
    EXPECT_EQ(rows[3], "<3.0");

    // The lapped rider: the lap he is down counts, so his laps to go match.
    EditSlot(0, [](RiderSlot& s) { s.raceNumber = 9; });
    gRaceCli.entries[2].pitStall = 0;
    Refresh();
    EXPECT_EQ(Rows()[0], " 6L");
    EXPECT_EQ(Rows()[1], "P4");
    EditSlot(0, [](RiderSlot& s) { s.raceNumber = LOCAL; });

    // A pending drive-through shows "PIT" and no gaps.
    ASSERT_EQ(RaceAddDriveThrough(&gRaceCli, LOCAL, 1), 0);
    Refresh();
    EXPECT_EQ(Rows(), (std::vector<std::string>{" 6L", "PIT", "", ""}));
    // The last lap reads "LL"; past the end, and outside the running race,
    // nothing is shown.
    race.raceLaps = 4;
    Refresh();
    EXPECT_EQ(Rows()[0], "LL");
    race.raceLaps = 3;
    Refresh();
    EXPECT_EQ(gPitboard.showing, 0);
    race.raceLaps = 10;
    race.state = RACE_PHASE_RUNNING + 1;
    Refresh();
    EXPECT_EQ(gPitboard.showing, 0);
}

TEST_F(PitboardTest, BoardTurnsTowardsTheRiderWithinItsSide)
{
    struct Case {
        float lateral, riderX, riderZ, angle;
    } cases[] = {
        {5, 0, 100, 1.432f},   {5, 10, 299, 0},    {5, -50, 260, 40},
        {-5, 0, 100, -1.432f}, {-5, 10, 299, -40}, {-5, -50, 299, 0},
    };
    Lap(LOCAL, 0, 60.0f, 60.0f);
    for (const Case& c : cases) {
        Board(300, c.lateral);
        Load();
        Refresh();
        ASSERT_EQ(gPitboard.showing, 1);
        CliSlotTelemetry(0)->chassisPose[3] = c.riderX;
        gDistance = 100; // inside the window
        CliSlotTelemetry(0)->chassisPose[11] = c.riderZ;
        ASSERT_EQ(HudDrawPitboard(), 0);
        ASSERT_EQ(gPitboard.visible, 1);
        const float angle = std::atan2(gMatrix[2], gMatrix[0]) * MTH_RAD_TO_DEG_F;
        EXPECT_NEAR(angle, c.angle, 0.01f) << c.lateral << " " << c.riderX;
        // The grip offset is taken in the turned board's frame, out over the wall.
        const float a = c.angle * MTH_DEG_TO_RAD_F, grip = c.lateral > 0 ? -0.3f : 0.3f;
        EXPECT_NEAR(gMatrix[3], c.lateral + grip * std::cos(a), 1e-4);
        EXPECT_NEAR(gMatrix[7], 1.2f + 1.5f, 1e-5);
        CliSlotTelemetry(0)->chassisPose[3] = 0;
    }
}

TEST_F(PitboardTest, TextCellsAndOverlay)
{
    struct Case {
        const char* text;
        std::vector<int> cells; // per cell of the row, -1 cleared
    } cases[] = {
        {"L12", {10, 1, 2, -1, -1}},
        {"P?3", {11, -1, 3, -1, -1}},
        {"1234567", {1, 2, 3, 4, 5}},
        {"", {-1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        gCells.clear();
        EXPECT_EQ(HudDrawPitboardText(1, 2, 0, 7, 3, 10, "0123456789LP", 5, "%s", c.text), 5);
        ASSERT_EQ(gCells.size(), 5u) << c.text;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Cell(i * 10, 7), c.cells[static_cast<size_t>(i)]) << c.text << " " << i;
    }

    // Board files whose row length or stride run past any text or pixel
    // position: at most the longest text's cells, none past the int range.
    const struct {
        int x, stride, rowLength;
        size_t cells;
    } huge[] = {
        {0, 10, 0x7FFFFFFF, 63},
        {0, 0x40000000, 5, 2},
        {0, -0x40000000, 5, 3},
        {0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, 1},
    };
    for (const auto& h : huge) {
        gCells.clear();
        EXPECT_EQ(HudDrawPitboardText(1, 2, h.x, 7, 3, h.stride, "0123456789LP", h.rowLength, "%s", "L12"),
                  h.rowLength);
        EXPECT_EQ(gCells.size(), h.cells) << h.stride << " " << h.rowLength;
    }
    EXPECT_EQ(Cell(0x7FFFFFF0, 7), 10);

    Load();
    std::snprintf(gPitboard.rows[0], PITBOARD_ROW_SIZE, "%s", "L?2");
    gPitboard.visible = 0;
    HudDrawPitboardOverlay();
    EXPECT_TRUE(gDrawn.empty());
    gPitboard.visible = 1;
    HudDrawPitboardOverlay();
    ASSERT_EQ(gDrawn.size(), 3u); // the background and two glyphs, the unknown one a gap
    EXPECT_EQ(gDrawn[0].sprite, 20);
    EXPECT_FLOAT_EQ(gDrawn[0].x2, 0.95f);
    EXPECT_EQ(gDrawn[1].frame, 10);
    EXPECT_FLOAT_EQ(gDrawn[1].x1, 0.82f);
    EXPECT_EQ(gDrawn[2].frame, 2);
    EXPECT_FLOAT_EQ(gDrawn[2].x1, 0.86f);
    EXPECT_FLOAT_EQ(gDrawn[2].y2, 0.16f);
    HudHidePitboard();
    EXPECT_EQ(gHidden, 1);
    EXPECT_EQ(gPitboard.visible, 0);
}

} // namespace
