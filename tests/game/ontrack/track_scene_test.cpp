/*
 * Drives the track scene code against a fake engine and checks the engine calls, handles and state
 * that result. A fixture installs handlers that record skies, model files, matrices and trail
 * points in globals, and that answer queries about a simple straight track. The tests write small
 * ambience, layout and object files into a temporary folder, run a load, build or query, then
 * compare the records, the call counts and gTrackSceneState. Because those globals and the scene
 * state outlive a single test, set-up clears the records and tear-down releases the scene before
 * the fake engine stops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_display.h"
#include "game/ontrack/ontrack.h"
#include "game/ontrack/tsc_scene.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/fx_records.h"
#include "interface/world_records.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// What the fake engine saw: model files created (with the handle given),
// the background's sky file, the trail points.
std::vector<std::string> gCreated;
std::string gSky;
std::vector<TrailPoint> gTrail;
// Input rather than a record: a test fills this before the load, and the occluder handler hands it
// to the scene.
std::vector<OccluderInfo> gOccluders;
std::map<int, std::vector<float>> gMatrices; // last matrix set per handle
std::vector<std::string> gFailing;           // model files that do not load
// Length in metres reported for the centre line; zero or less makes the query fail.
float gCentreLength;

// The handlers are lambdas without captures, so whatever they record or read has to live in the
// globals above. A test may replace a handler or change an input after SetUp, since the handlers
// read the globals at call time.
class TrackSceneTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gCreated.clear();
        gSky = "<none>";
        gTrail.clear();
        gOccluders.clear();
        gFailing.clear();
        gMatrices.clear();
        gCentreLength = 1000.0f;
        // Copies the 16 floats instead of keeping the caller's pointer, so the matrix can still be
        // checked after the scene call returns. A second call for the same handle overwrites the
        // first.
        FakeEngineSetHandler(EC_MDL_SET_MATRIX, [](const FakeCall* c) {
            const float* m = static_cast<const float*>(c->slots[1].p);
            gMatrices[c->slots[0].i] = std::vector<float>(m, m + 16);
            return 0;
        });
        // Hands out light handle 0 with a success code. The release test still expects one light
        // deletion, so a zero light handle must not be taken to mean that there is no light.
        FakeEngineSetHandler(EC_LGT_CREATE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 0;
            return 0;
        });
        FakeEngineSetHandler(EC_MDL_CREATE_FROM_FILE_SIMPLE, [](const FakeCall* c) {
            int* out = static_cast<int*>(const_cast<void*>(c->slots[0].p));
            const std::string path = static_cast<const char*>(c->slots[1].p);
            *out = 0;
            // A listed file fails before it is recorded, so gCreated holds successful creations
            // only and a failed attempt uses up no handle.
            for (const std::string& f : gFailing)
                if (f == path)
                    return 1;
            // The handle is 100 plus the number of models created so far: the first is 101, the
            // second 102. Clearing gCreated in the middle of a test restarts the numbering.
            gCreated.push_back(path);
            *out = static_cast<int>(gCreated.size()) + 100;
            return 0;
        });
        FakeEngineSetHandler(EC_GL_SET_BACKGROUND, [](const FakeCall* c) {
            gSky = c->slots[0].p ? static_cast<const char*>(c->slots[0].p) : "<null>";
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[1].p)) = gCentreLength > 0 ? gCentreLength : 0.0f;
            return gCentreLength > 0 ? 0 : 1;
        });
        // A straight track along +z: lateral offsets run along +x.
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
            // Slot 2 is the distance along the track and becomes z; slot 3 is the lateral offset
            // and becomes x. The surface is flat at height 2, so a height in a later check is 2
            // plus whatever lift the scene adds.
            auto* out = static_cast<SurfaceContact*>(const_cast<void*>(c->slots[4].p));
            *out = SurfaceContact{};
            out->x = c->slots[3].f;
            out->height = 2.0f;
            out->z = c->slots[2].f;
            out->normal[1] = 1.0f;
            out->direction[2] = 1.0f;
            return 0;
        });
        FakeEngineSetHandler(EC_FX_TRAIL_CREATE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 3;
            return 0;
        });
        FakeEngineSetHandler(EC_FX_TRAIL_ADD_POINT, [](const FakeCall* c) {
            gTrail.push_back(*static_cast<const TrailPoint*>(c->slots[2].p));
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_WORLD_GET_OCCLUDERS, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = static_cast<int>(gOccluders.size());
            auto* out = static_cast<OccluderInfo*>(const_cast<void*>(c->slots[2].p));
            for (size_t i = 0; i < gOccluders.size(); ++i)
                out[i] = gOccluders[i];
            return 0;
        });
        // This single entry has index 0, which is the track number the tests pass; any other index
        // names no track.
        TrackInfo t{};
        std::snprintf(t.id, sizeof t.id, "%s", "park");
        CatArrayAppend(&gTracks, t);
        std::system("mkdir -p tracks/park misc/objs");
        CliBindDisplayEntries(nullptr);
        OntBindEntries();
    }
    void TearDown() override
    {
        // Must come before FakeEngineStop, since releasing the scene calls the engine. It also
        // runs after tests that already freed the scene or never loaded one, so TscFree has to
        // tolerate an empty scene.
        TscFree();
        CliBindDisplayEntries(nullptr);
        CatArrayFree(&gTracks);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // Builds an ambience file whose clear block is supplied by the test and whose rainy block is
    // fixed. Condition 0 reads the clear block and condition 2 the rainy one. The text passed in
    // must end each line with a newline, because the closing brace follows it directly.
    static std::string Amb(const std::string& clearBlock)
    {
        return "sun_position\n{\n x=0.5\n y=1\n z=-0.5\n}\nbackground=hills.edf\n"
               "clear\n{\n" +
               clearBlock +
               "}\n"
               "rainy\n{\n ambient\n {\n  red=0.2\n  green=0.25\n  blue=0.3\n }\n fog\n {\n  density=0.01\n }\n"
               " sky=rain.edf\n}\n";
    }
};

TEST_F(TrackSceneTest, SkyCountAndChoiceWithItsClampAndSharedSkies)
{
    // The value picks one of the listed skies by its share of the list: with three skies, 0 gives
    // the first and 0.99 the last. 1.0 with two skies must stay on the second instead of stepping
    // past the end. Infinities and huge values end at the nearest end of the list, and a NaN gives
    // the first sky.
    const float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* skies;
        float value;
        const char* expected;
    } cases[] = {
        {" sky=one.edf\n", 0.99f, "tracks\\park\\one.edf"},
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", 0.0f, "tracks\\park\\a.edf"},
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", 0.99f, "tracks\\park\\c.edf"},
        {" sky=a.edf\n sky2=b.edf\n", 1.0f, "tracks\\park\\b.edf"},
        // A gap ends the list: sky3 without sky2 leaves one sky.
        {" sky=a.edf\n sky3=c.edf\n", 0.99f, "tracks\\park\\a.edf"},
        {" sky=*dusk.edf\n", 0.5f, "misc\\skies\\dusk.edf"},
        {" sky=dusk.edf\n", 0.5f, "tracks\\park\\dusk.edf"},
        // Values a file can carry: past the list's ends, or no number.
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", 1e30f, "tracks\\park\\c.edf"},
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", kInf, "tracks\\park\\c.edf"},
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", -kInf, "tracks\\park\\a.edf"},
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", -1e30f, "tracks\\park\\a.edf"},
        {" sky=a.edf\n sky2=b.edf\n sky3=c.edf\n", kNaN, "tracks\\park\\a.edf"},
        // No sky at all: the one empty sky, drawn as none.
        {"", 1e30f, "<null>"},
        {"", kInf, "<null>"},
    };
    for (const Case& c : cases) {
        Write("tracks/park/park.amb", Amb(c.skies));
        ASSERT_EQ(TscLoad(0, c.value, 0, 0, nullptr, nullptr), 0) << c.skies;
        EXPECT_EQ(gSky, c.expected) << c.skies << " at " << c.value;
        // Freeing after each case makes the next one a full load; otherwise condition 0 would
        // still be current from the case before.
        TscFree();
    }
}

TEST_F(TrackSceneTest, LoadAppliesTheConditionsBlockAndTheSunPointsWhereTheFileSays)
{
    // The clear block gets different ambient values from the rainy one, so reading the wrong block
    // would show up as 0.4 instead of 0.2.
    Write("tracks/park/park.amb", Amb(" ambient\n {\n  red=0.4\n  green=0.5\n  blue=0.6\n }\n sky=a.edf\n"));
    ASSERT_EQ(TscLoad(0, 0.0f, 2, 0, nullptr, ""), 0);
    const FakeCall* ambient = FakeEngineLastCall(EC_GL_SET_AMBIENT);
    ASSERT_NE(ambient, nullptr);
    EXPECT_FLOAT_EQ(ambient->slots[0].f, 0.2f);
    EXPECT_FLOAT_EQ(ambient->slots[2].f, 0.3f);
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_GL_SET_FOG)->slots[0].f, 0.01f);
    EXPECT_EQ(gSky, "tracks\\park\\rain.edf");
    const FakeCall* sun = FakeEngineLastCall(EC_LGT_SET_DIRECTION);
    ASSERT_NE(sun, nullptr);
    // These are x and z of sun_position as written in the file. A normalised vector would fail
    // here: (0.5, 1, -0.5) has length about 1.22, which would turn 0.5 into about 0.41.
    EXPECT_FLOAT_EQ(sun->slots[1].f, 0.5f);
    EXPECT_FLOAT_EQ(sun->slots[3].f, -0.5f);
    ASSERT_FALSE(gCreated.empty());
    EXPECT_EQ(gCreated[0], "tracks\\park\\park.map");
    // The map is the first model created, hence handle 101.
    EXPECT_EQ(gTrackSceneState.sceneModel, 101);
    EXPECT_EQ(gTrackSceneState.currentCondition, 2);
}

// Collects the log text for the next test, whose handler has no captures and so needs a global.
std::string gLogged;

TEST_F(TrackSceneTest, BadAmbienceOrConditionCreatesNothing)
{
    // A missing ambience file leaves the track undrawn: the log says which.
    gLogged.clear();
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        gLogged += static_cast<const char*>(c->slots[0].p);
        return 0;
    });
    EXPECT_EQ(TscLoad(0, 0.0f, 0, 0, nullptr, nullptr), 1); // no .amb
    EXPECT_NE(gLogged.find("park.amb"), std::string::npos) << gLogged;
    Write("tracks/park/park.amb", Amb(" sky=a.edf\n"));
    // The ambience file is valid from here on, so these failures come from the condition number or
    // the track index alone.
    EXPECT_EQ(TscLoad(0, 0.0f, 3, 0, nullptr, nullptr), 1);
    EXPECT_EQ(TscLoad(0, 0.0f, -1, 0, nullptr, nullptr), 1);
    EXPECT_EQ(TscLoad(7, 0.0f, 0, 0, nullptr, nullptr), 1); // no such track
    // The counts cover all four failed loads: every check has to come before the first light,
    // model or sky is created, or a failed load would leave something behind.
    EXPECT_EQ(FakeEngineCountOf(EC_LGT_CREATE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_FILE_SIMPLE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_GL_SET_BACKGROUND), 0);
}

TEST_F(TrackSceneTest, TheCurrentConditionIsNotAppliedAgain)
{
    Write("tracks/park/park.amb", Amb(" sky=a.edf\n"));
    ASSERT_EQ(TscLoad(0, 0.0f, 0, 0, nullptr, nullptr), 0);
    const int before = FakeEngineCallCount();
    EXPECT_EQ(TscApplyAmbience(0, 0), 0);
    // An unchanged total means that applying the current condition returns before making any
    // engine call at all.
    EXPECT_EQ(FakeEngineCallCount(), before);
    // A rejected condition must leave the current one in place; the switch to 2 that follows then
    // does the work exactly once.
    EXPECT_EQ(TscApplyAmbience(0, 3), 1);
    EXPECT_EQ(TscApplyAmbience(0, 2), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_GL_CLEAR_BACKGROUND), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_GL_REBUILD_TRACK_MODELS), 1);
    EXPECT_EQ(gSky, "tracks\\park\\rain.edf");
    // The sun keeps its direction: set once, at the load.
    EXPECT_EQ(FakeEngineCountOf(EC_LGT_SET_DIRECTION), 1);
    EXPECT_EQ(gTrackSceneState.currentCondition, 2);
}

TEST_F(TrackSceneTest, LayoutObjectsReplaceGlobalOnesAndUnknownNamesAreSkipped)
{
    // The names differ in case on purpose: Tree, tree and TREE must all match. The layout's own
    // tree replaces the global one, so oak.edf is loaded and tree.edf never is, while fence still
    // comes from the global list.
    Write("misc/objs/objs.cfg", "obj0\n{\n name=Tree\n model=tree.edf\n}\nobj1\n{\n name=fence\n model=fence.edf\n}\n");
    Write("tracks/park/park.lyt", "customobj0\n{\n name=tree\n model=oak.edf\n}\n"
                                  "obj0\n{\n name=TREE\n pos\n {\n  x=1\n  y=2\n  z=3\n }\n}\n"
                                  "obj1\n{\n name=nothing\n}\n"
                                  "obj2\n{\n name=fence\n rot\n {\n  y=90\n }\n}\n"
                                  "obj3\n{\n name=tree\n}\n");
    ASSERT_EQ(TscLoadObjects(0), 0);
    // Four placements give three objects, in file order, because the unknown name is dropped
    // without leaving a gap. The two trees are separate models, although they share a file.
    const std::vector<std::string> expected = {"tracks\\park\\oak.edf", "misc\\objs\\fence.edf",
                                               "tracks\\park\\oak.edf"};
    EXPECT_EQ(gCreated, expected);
    ASSERT_EQ(gTrackSceneState.objectCount, 3);
    EXPECT_GE(gTrackSceneState.objectCapacity, 3);
    // Placements carry their position, and their rotation in degrees.
    const std::vector<float>& first = gMatrices[gTrackSceneState.objects[0]];
    ASSERT_EQ(first.size(), 16u);
    // The position sits in elements 3, 7 and 11, the last column of a matrix stored row by row.
    EXPECT_FLOAT_EQ(first[3], 1.0f);
    EXPECT_FLOAT_EQ(first[7], 2.0f);
    EXPECT_FLOAT_EQ(first[11], 3.0f);
    const std::vector<float>& turned = gMatrices[gTrackSceneState.objects[1]];
    ASSERT_EQ(turned.size(), 16u);
    // Element 2 holds the sine of the turn about y, here 1 for 90 degrees. Taking 90 as radians
    // would give about 0.89 and fail. Only the size is checked, not the sign.
    EXPECT_NEAR(std::fabs(turned[2]), 1.0f, 1e-6f);
    // The third object has neither position nor rotation in the file and still gets a matrix.
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_MATRIX), 3);
    TscFreeObjects();
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_DELETE), 3);
    EXPECT_EQ(gTrackSceneState.objects, nullptr);

    // Without a layout file: no objects.
    std::remove("tracks/park/park.lyt");
    gCreated.clear();
    EXPECT_EQ(TscLoadObjects(0), 1);
    EXPECT_TRUE(gCreated.empty());
    EXPECT_EQ(gTrackSceneState.objectCount, 0);
}

TEST_F(TrackSceneTest, GridMarkersFallBackToTheSharedStallAndStopAtFifty)
{
    // The track's own stall model is made to fail, so each marker has to take the shared file.
    gFailing = {"tracks\\park\\stall.edf"};
    std::vector<float> slots(120);
    // Slots are pairs of distance along the track and lateral offset: slot 3 is (30, 2) and slot 4
    // is (40, -2). Sixty are offered, to go past the limit of fifty.
    for (int i = 0; i < 60; ++i) {
        slots[2 * i] = 10.0f * static_cast<float>(i);
        slots[2 * i + 1] = (i % 2) ? 2.0f : -2.0f;
    }
    ASSERT_EQ(TscLoadGridMarkers(0, 60, slots.data()), 0);
    EXPECT_EQ(gTrackSceneState.gridMarkerCount, TSC_MAX_GRID_MARKERS);
    ASSERT_EQ(gCreated.size(), 50u);
    for (const std::string& f : gCreated)
        EXPECT_EQ(f, "misc\\shared\\stall.edf");
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_STATIC), 50);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_MATRIX), 50);
    // Slot 3 at 30 m, 2 m right: lifted 15 mm along the normal, y up.
    const std::vector<float>& m = gMatrices[gTrackSceneState.gridMarkers[3]];
    ASSERT_EQ(m.size(), 16u);
    EXPECT_FLOAT_EQ(m[3], 2.0f);
    EXPECT_FLOAT_EQ(m[7], 2.015f);
    EXPECT_FLOAT_EQ(m[11], 30.0f);
    EXPECT_FLOAT_EQ(m[5], 1.0f);
    TscFreeGridMarkers();
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_DELETE), 50);
}

TEST_F(TrackSceneTest, RacingLinePointsRepeatAndColours)
{
    ASSERT_EQ(TscBuildRaceLine(), 0);
    const FakeCall* create = FakeEngineLastCall(EC_FX_TRAIL_CREATE);
    ASSERT_NE(create, nullptr);
    // 1000 m in steps of 1.5 m gives 666.67, cut down to 666 points.
    EXPECT_EQ(create->slots[1].i, 666);
    EXPECT_FLOAT_EQ(create->slots[3].f, 4.0f);
    ASSERT_EQ(gTrail.size(), 666u);
    EXPECT_EQ(gTrail[0].hasPrevious, 0);
    EXPECT_EQ(gTrail[1].hasPrevious, 1);
    // Each point after the first carries its predecessor's place; point 1 points back to point 0,
    // at z = 0.
    EXPECT_FLOAT_EQ(gTrail[1].previous[2], 0.0f);
    // The strip lies 0.04 above the surface height of 2.
    EXPECT_FLOAT_EQ(gTrail[0].start[1], 2.04f);
    // Ten steps of exactly 1.5 m. Stretching 666 steps over the full 1000 m would give 15.015
    // here, outside the tolerance.
    EXPECT_NEAR(gTrail[10].distance, 15.0f, 1e-3f);
    EXPECT_NEAR(gTrail[10].length, 1.5f, 1e-4f);
    // On a straight track the colour equals TscRaceLineColour(0), the first entry of the table
    // below.
    EXPECT_EQ(gTrail[5].startColour, 0x8f19f2e5u);
    TscFreeRaceLine();

    struct {
        float x;
        uint32_t packed;
    } colours[] = {{0.0f, 0x8f19f2e5u}, {-1.0f, 0x8f0000f2u}, {1.0f, 0x8f33e519u}};
    for (const auto& c : colours)
        EXPECT_EQ(TscRaceLineColour(c.x), c.packed) << c.x;

    // No centre line, or one shorter than 4 m: no strip at all.
    for (float length : {0.0f, 3.99f}) {
        gCentreLength = length;
        const int before = FakeEngineCountOf(EC_FX_TRAIL_CREATE);
        EXPECT_EQ(TscBuildRaceLine(), 0);
        EXPECT_EQ(FakeEngineCountOf(EC_FX_TRAIL_CREATE), before) << length;
        EXPECT_EQ(gTrackSceneState.raceLineStrip, 0);
    }
}

TEST_F(TrackSceneTest, WetThresholdSwitchesThePassAndTheFrames)
{
    struct {
        float wetness;
        int on, frame;
    } cases[] = {{0.0099f, 0, 0}, {0.01f, 1, 1}, {0.8f, 1, 1}, {0.0f, 0, 0}};
    // The threshold is inclusive: 0.0099 is dry and 0.01 is wet. The last case goes back to 0
    // after a wet one, so the pass and the frame must also switch off again.
    for (const auto& c : cases) {
        EXPECT_EQ(TscSetRainEffect(c.wetness, nullptr, nullptr), 0);
        EXPECT_EQ(FakeEngineLastCall(EC_MDL_TRACK_SET_WET)->slots[1].i, c.on) << c.wetness;
        EXPECT_EQ(FakeEngineLastCall(EC_MDL_SET_FRAME_ALL)->slots[1].i, c.frame) << c.wetness;
    }
    // Null grids change the wet state without uploading a map, so none of the four cases may have
    // sent one.
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_TRACK_UPLOAD_WET_MAP), 0);
    const uint8_t grid[4] = {}, mask[1] = {};
    TscSetRainEffect(0.5f, grid, mask);
    // Null pointers skip the upload here as well, which is why the layer map count below stays at
    // 0.
    TscUploadGroove(nullptr, nullptr);
    TscUploadMarbles(grid, mask);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_TRACK_UPLOAD_WET_MAP), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_TRACK_UPLOAD_LAYER_MAP1), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_TRACK_SET_WORLD_DATA), 1);
}

TEST_F(TrackSceneTest, CoverBoxEdgesAndRoofHeight)
{
    // Each box is a roof centre, a turn in degrees, a width and a depth. The first reaches 2
    // either side in x and 1 in z, and its roof is at y = 5. The edges are exclusive: x = 11.99 is
    // covered and 12.0 is not, and a point at roof height is not under it. The second is turned by
    // 90 degrees, so it reaches 5 along z but only 1 along x: z = 4.5 is covered, while 4.5 off in
    // x is not.
    gOccluders = {{{10.0f, 5.0f, 20.0f}, 0.0f, 4.0f, 2.0f}, {{-50.0f, 3.0f, 0.0f}, 90.0f, 10.0f, 2.0f}};
    Write("tracks/park/park.amb", Amb(" sky=a.edf\n"));
    ASSERT_EQ(TscLoad(0, 0.0f, 0, 0, nullptr, nullptr), 0);
    ASSERT_EQ(gTrackSceneState.coverBoxCount, 2);
    EXPECT_EQ(FakeEngineLastCall(EC_MDL_MARK_VERTICES)->slots[1].i, 2);
    struct {
        float p[3];
        float covered;
    } cases[] = {
        {{10.0f, 4.0f, 20.0f}, 1.0f},
        {{11.99f, 0.0f, 20.99f}, 1.0f},
        {{12.0f, 4.0f, 20.0f}, 0.0f},
        {{10.0f, 4.0f, 21.0f}, 0.0f},
        {{10.0f, 5.5f, 20.0f}, 0.0f},
        {{10.0f, 5.0f, 20.0f}, 0.0f},
        // Turned a quarter: the width now runs along z.
        {{-50.0f, 0.0f, 4.5f}, 1.0f},
        {{-54.5f, 0.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        // Starts at -1, a value the query never gives, so a call that wrote nothing would be
        // noticed.
        float covered = -1.0f;
        EXPECT_EQ(TscIsUnderCover(c.p, &covered), 0);
        EXPECT_EQ(covered, c.covered) << c.p[0] << " " << c.p[1] << " " << c.p[2];
    }
    // Freeing drops the boxes: a point that was covered before must now read as 0, and the output
    // must still be written.
    TscFree();
    float covered = -1.0f;
    const float under[3] = {10.0f, 4.0f, 20.0f};
    TscIsUnderCover(under, &covered);
    EXPECT_EQ(covered, 0.0f);
}

TEST_F(TrackSceneTest, FreeUndoesTheLoad)
{
    Write("tracks/park/park.amb", Amb(" sky=a.edf\n"));
    // Two slots at 0 m and 10 m, both on the centre line. The temporary vector lives until TscLoad
    // has returned, so the pointer is valid for the whole call.
    ASSERT_EQ(TscLoad(0, 0.0f, 0, 2, std::vector<float>{0, 0, 10, 0}.data(), nullptr), 0);
    EXPECT_EQ(gTrackSceneState.gridMarkerCount, 2);
    EXPECT_EQ(gTrackSceneState.checkLinesPresent, 1);
    TscFree();
    EXPECT_EQ(gTrackSceneState.sceneModel, 0);
    EXPECT_EQ(gTrackSceneState.gridMarkerCount, 0);
    EXPECT_EQ(gTrackSceneState.raceLineStrip, 0);
    // The light was given handle 0 by the fixture, so a release that skipped zero handles would
    // leave this count at 0.
    EXPECT_EQ(FakeEngineCountOf(EC_LGT_DELETE), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SND_FREE_ENVIRONMENTS), 1);
    for (int line : gTrackSceneState.lines)
        EXPECT_EQ(line, 0);
}

} // namespace
