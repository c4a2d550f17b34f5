// The program with "-testing" in this test's process on a clock of the
// test's own, as testing_lap_gl_test runs it, in a program folder holding the
// generated models: the client's world build loads Morvale Park's scene, and
// the picture from the scene renderer's straight camera compares with a
// stored one, in the dry and in the rain; the headless pilot rides the local
// bike, whose visual is posed from its telemetry at three moments (upright,
// leaned, braking) and pictured beside it, the hands on the grips.
// MORVALE_UPDATE_GOLDEN=1 (never set in CI) rewrites the stored pictures:
// look at them before committing.
#include "engine/bike/bike_place.h"
#include "engine/platform/plat_time.h"
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/scn_cull.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/srv_clients.h"
#include "game/ontrack/ontrack.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/race/track_scene.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "game/shell/telemetry.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/game_module.h"
#include "interface/worlds.h"
#include "tests/support/draw_order_reference.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/pilot/pilot.h"
#include "tools/scenerender/scene_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kTickMs = 30;
constexpr int kW = 320, kH = 240;

uint32_t sNow = 1000;
uint32_t TestClock()
{
    return sNow;
}
void TestSleep(int ms)
{
    if (ms > 0)
        sNow += static_cast<uint32_t>(ms);
}

Pilot sPilot;
int sPiloting;

int PilotedAids(int a, int)
{
    CliApplyRiderAids(a);
    if (sPiloting)
        PilotTick(&sPilot);
    return 0;
}

// A frame against tests/app/golden/<name> within 8 per channel on all but 1 %
// of the pixels; a failing frame and its difference go beside the build.
void ExpectGolden(const std::vector<uint8_t>& px, const std::string& name)
{
    const std::string golden = std::string(MORVALE_SOURCE_DIR) + "/tests/app/golden/" + name;
    if (const char* u = std::getenv("MORVALE_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        ASSERT_EQ(SrWriteTga(golden.c_str(), px, kW, kH), 0);
    }
    std::vector<uint8_t> stored;
    ASSERT_EQ(SrReadTga(golden.c_str(), kW, kH, &stored), 0) << "no stored picture at " << golden;
    std::vector<uint8_t> diff;
    const double share = SrDifferentShare(px, stored, 8, &diff);
    if (share > 0.01) {
        const std::string out = std::string(MORVALE_BINARY_DIR) + "/testing_";
        SrWriteTga((out + name).c_str(), px, kW, kH);
        SrWriteTga((out + "diff_" + name).c_str(), diff, kW, kH);
        ADD_FAILURE() << name << ": " << share * 100 << "% of pixels differ; see " << out << name;
    }
}

SrCamera LookAt(const float eye[3], const float target[3], float fov)
{
    SrCamera c{};
    for (int k = 0; k < 3; ++k) {
        c.eye[k] = eye[k];
        c.target[k] = target[k];
    }
    c.fov = fov;
    return c;
}

class TestingPicturesTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        me_ = dir_ + "/client";
        fs::create_directories(me_ + "/home");
        for (const char* folder : {"bikes", "rider", "tyres", "effects", "tracks", "ui", "misc"}) {
            LinkTree(std::string(MORVALE_BINARY_DIR "/generated/") + folder, me_ + "/" + folder);
            LinkTree(std::string(MORVALE_SOURCE_DIR "/data/") + folder, me_ + "/" + folder);
        }
        ASSERT_TRUE(fs::exists(me_ + "/bikes/demo1000/demo1000.edf")) << "build the modelgen_content target";
        std::string ini = ReadFile(MORVALE_SOURCE_DIR "/data/morvale.ini");
        const size_t mode = ini.find("\nx=1280\ny=720\n");
        ASSERT_NE(mode, std::string::npos) << ini;
        ini.replace(mode, 16, "\nx=320\ny=240\n");
        Write(me_ + "/morvale.ini", ini);
        ASSERT_EQ(chdir(me_.c_str()), 0);
        setenv("HOME", (me_ + "/home").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("ALSOFT_DRIVERS", "null", 1);
        // Every test starts on the same clock, which seeds the program's
        // random start: the pilot's ride, and so the moments pictured, are
        // then the same whichever tests ran before in this process.
        sNow = 1000;
        PlatSetClockHook(TestClock, TestSleep);
    }
    void TearDown() override
    {
        Stop();
        PlatSetClockHook(nullptr, nullptr);
        ModSetLinkedModule(nullptr);
        TempFolderTest::TearDown();
    }

    // testing.ini with the weather held at condition (0 clear, 2 rain), then
    // the program until its world is entered, and a view of the test's own.
    void Start(int condition)
    {
        std::string testing = ReadFile(MORVALE_SOURCE_DIR "/data/testing.ini");
        for (const auto& [from, to] :
             {std::pair<std::string, std::string>{"weather_realistic=1", "weather_realistic=0"},
              {"weather_conditions=0", "weather_conditions=" + std::to_string(condition)},
              {"track_conditions=0", condition == 2 ? "track_conditions=1" : "track_conditions=0"}}) {
            const size_t at = testing.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            testing.replace(at, from.size(), to);
        }
        Write(me_ + "/testing.ini", testing);
        GamBindEntries();
        SrvBindEntries();
        CliBindEntries();
        OntBindEntries();
        GamBindFinishLineQuery(RaceCliGetFinishLinePos);
        GameEntryBind(GE_CLI_RIDER_AIDS, PilotedAids);
        ModSetLinkedModule(ModGetLinkedExports());
        line_ = "-testing -log";
        SysSplitCommandLine(line_.data());
        ASSERT_EQ(SysInit(), 0) << ReadLog(me_);
        started_ = true;
        lastTick_ = SysGetTimeMs();
        gProfileSettings.autoshift = gProfileSettings.shifthelp = gProfileSettings.autoclutch = 1;
        gProfileSettings.tractionhelp = gProfileSettings.wheelinghelp = 1;
        gProfileSettings.brakehelp = gProfileSettings.leanhelp = gProfileSettings.directsteer = 0;
        gProfileSettings.autoriderlrlean = gProfileSettings.autoriderfblean = 1;
        for (int step = 0; step < 20000 && !gCliWorldEntered; ++step)
            ASSERT_EQ(Step(), 0);
        ASSERT_EQ(gCliWorldEntered, 1) << ReadLog(me_);
        ASSERT_NE(CliLocalSlot(), nullptr);
        ASSERT_EQ(EngScnViewCreate(&view_), 0);
        ASSERT_EQ(EngLgtGroupCreate(&camera_), 0);
        EngScnViewSetLightGroup(view_, camera_);
        EngScnViewSetViewport(view_, 0, 1, 0, 1, 0.3f, 1500);
        scene_.view = view_;
        scene_.camera = camera_;
    }
    // The pilot off, the test's view gone and the program shut down.
    void Stop()
    {
        if (sPiloting) {
            sPiloting = 0;
            PilotStop(&sPilot);
        }
        if (camera_)
            EngLgtGroupDelete(camera_);
        if (view_ >= 0)
            EngScnViewDelete(view_);
        camera_ = 0, view_ = -1;
        if (started_)
            SysShutdown();
        started_ = false;
    }
    int Step()
    {
        sNow += kTickMs;
        return SysLoopStep(&lastTick_);
    }
    std::vector<uint8_t> Render(const SrCamera& camera)
    {
        EXPECT_EQ(SrSetCamera(&scene_, &camera), 0);
        EXPECT_EQ(SrRenderFrame(1000), 0);
        return SrReadFrame(kW, kH);
    }
    // The scene renderer's straight camera: before the line, towards the
    // gantry, the flagman and the tower.
    std::vector<uint8_t> RenderStraight()
    {
        const float eye[3] = {-3.0f, 2.2f, 722.0f}, target[3] = {2.0f, 4.0f, 765.0f};
        return Render(LookAt(eye, target, 60.0f));
    }

    std::string me_, line_;
    int lastTick_ = 0;
    bool started_ = false;
    int view_ = -1, camera_ = 0;
    SrScene scene_{};
};

TEST_F(TestingPicturesTest, TheWorldBuildLoadsTheSceneDryAndWet)
{
    Start(0);
    if (HasFatalFailure())
        return;
    const TrackSceneState& s = gTrackSceneState;
    ASSERT_EQ(s.loaded, 1);
    EXPECT_NE(s.sceneModel, 0);
    EXPECT_EQ(s.objectCount, 6);
    EXPECT_GT(s.gridMarkerCount, 0);
    EXPECT_NE(s.raceLineStrip, 0);
    EXPECT_EQ(TscGetFurniture()->flagman.present, 1);
    for (int step = 0; step < 10; ++step)
        ASSERT_EQ(Step(), 0);
    const std::vector<uint8_t> dry = RenderStraight();
    ExpectGolden(dry, "testing_scene_dry.tga");
    Stop();

    Start(2);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(gTrackSceneState.currentCondition, 2);
    for (int step = 0; step < 10; ++step)
        ASSERT_EQ(Step(), 0);
    const std::vector<uint8_t> wet = RenderStraight();
    ExpectGolden(wet, "testing_scene_rain.tga");
    EXPECT_GT(SrDifferentShare(dry, wet, 8, nullptr), 0.2);
}

// Where a point of the chassis frame lies in the world.
Vec3 Through(const float* m, float x, float y, float z)
{
    return Vec3{m[0] * x + m[1] * y + m[2] * z + m[3], m[4] * x + m[5] * y + m[6] * z + m[7],
                m[8] * x + m[9] * y + m[10] * z + m[11]};
}

float Distance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The world position of a node of a model instance as the last frame drew
// it: the node query passes the body through its tracks again without the
// links, so it would show the wrists where the animation alone puts them.
Vec3 NodePosition(int model, const char* name)
{
    int node = 0;
    EngMdlFindNode(&node, model, name);
    const ModelInstance* inst = MdlFindInstance(model);
    if (node < 1 || inst == nullptr || inst->lodCount < 1)
        return Vec3{1e6f, 1e6f, 1e6f};
    const float* m = inst->lods[0]->nodes[node - 1].draw.world;
    return Vec3{m[3], m[7], m[11]};
}

// The renderer sorts its draw list through packed numbers; the order must be
// the comparators' own on a real frame: the road, the scenery and the ridden
// bike with its rider, opaque, alpha-tested and blended, at many depths, in
// the order the frame left them, reversed and shuffled.
TEST_F(TestingPicturesTest, TheFramesDrawListSortsAsTheComparatorsOrderIt)
{
    Start(0);
    if (HasFatalFailure())
        return;
    const RiderSlot* local = CliLocalSlot();
    ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    for (int step = 0; step < 20; ++step)
        ASSERT_EQ(Step(), 0);
    const BikeTelemetry& t = local->telemetry;
    RdrClearHidden(CliSlotVisual(gLocalRiderSlot - 1));
    RdrUpdate(CliSlotVisual(gLocalRiderSlot - 1), &t, 0, nullptr, 0, 0);
    const float* c = t.chassisPose;
    const Vec3 seat = Through(c, 0, 0.8f, 0.2f);
    const float eye[3] = {seat.x + 3.0f * c[2] - 0.6f * c[10], seat.y + 1.3f, seat.z + 3.0f * c[10] + 0.6f * c[2]};
    const float target[3] = {seat.x, seat.y - 0.1f, seat.z};
    Render(LookAt(eye, target, 50.0f));

    // The main pass's list stays in place after the frame.
    const std::vector<MeshChunk*> frame(gDrawList.chunks, gDrawList.chunks + gDrawList.count);
    std::set<const void*> instances;
    std::set<int> keys, classes;
    std::set<float> depths;
    std::vector<std::pair<int, int>> layerByKey;
    bool nan = false, mixedLayer = false;
    for (const MeshChunk* m : frame) {
        instances.insert(m->draw.instance);
        keys.insert(m->textureKey);
        classes.insert(m->draw.drawClass);
        depths.insert(m->depth);
        nan = nan || std::isnan(m->depth);
        const int layer = m->draw.flags & 0x10;
        for (const auto& [key, l] : layerByKey)
            mixedLayer = mixedLayer || (key == m->textureKey && l != layer);
        layerByKey.emplace_back(m->textureKey, layer);
    }
    printf("%zu chunks, %zu instances, %zu keys, %zu classes, %zu depths\n", frame.size(), instances.size(),
           keys.size(), classes.size(), depths.size());
    ASSERT_GE(instances.size(), 3u);
    EXPECT_GE(keys.size(), 10u);
    EXPECT_GE(classes.size(), 2u);
    EXPECT_GT(depths.size(), frame.size() / 2);
    // Otherwise the renderer falls back to the comparators and this proves
    // nothing about the packed order.
    EXPECT_FALSE(nan || mixedLayer) << "the frame no longer takes the packed sort";

    std::mt19937 rng(93);
    for (int order = 0; order < 5; ++order) {
        std::vector<MeshChunk*> input = frame;
        if (order == 1)
            std::reverse(input.begin(), input.end());
        else if (order > 1)
            std::shuffle(input.begin(), input.end(), rng);
        std::vector<MeshChunk*> want = input;
        ReferenceDrawOrder(want);
        ScnClearDrawList();
        for (MeshChunk* m : input)
            ASSERT_EQ(ScnAppendChunk(m), 0);
        ScnSortDrawList();
        ASSERT_EQ(gDrawList.count, static_cast<int>(want.size()));
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(gDrawList.chunks[i], want[i]) << "order " << order << " at " << i;
    }
}

// The local bike ridden by the pilot, pictured from ahead at three moments:
// the whole bike and rider on the road. Once a grey surface covered the
// bike or the road went missing under it: the camera had been loaded into a
// texture matrix a chain's scrolling pass left selected.
TEST_F(TestingPicturesTest, TheRiddenBikeIsPosedUprightLeanedAndBraking)
{
    Start(0);
    if (HasFatalFailure())
        return;
    const RiderSlot* local = CliLocalSlot();
    // The local rider's instance is the whole one, its cockpit included.
    EXPECT_EQ(local->visual.cockpitLoaded, 1);
    const BgfxParts& parts = local->visual.external.parts;
    ASSERT_EQ(parts.riderLoaded, 1);
    ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(PilotStart(&sPilot, CLIENT_WORLD, local->physicsBike, "tracks/morvalepark/bestline.tl", PilotLimits{}),
              0);
    sPiloting = 1;

    struct Moment {
        const char* name;
        bool taken;
        bool (*now)(const BikeTelemetry&, int step);
    } moments[] = {
        {"testing_bike_upright.tga", false,
         [](const BikeTelemetry& t, int step) {
             return step > 150 && t.speed > 25 && std::fabs(t.contactLineLean) < 2 && t.frontBrakeInput == 0;
         }},
        {"testing_bike_leaned.tga", false,
         [](const BikeTelemetry& t, int) { return std::fabs(t.contactLineLean) > 35; }},
        {"testing_bike_braking.tga", false,
         [](const BikeTelemetry& t, int) { return t.frontBrakeInput > 0.5f && t.speed > 15; }},
    };
    int taken = 0;
    for (int step = 0; step < 4000 && taken < 3; ++step) {
        ASSERT_EQ(Step(), 0);
        const BikeTelemetry& t = local->telemetry;
        for (Moment& m : moments) {
            if (m.taken || !m.now(t, step))
                continue;
            m.taken = true;
            ++taken;
            RdrClearHidden(CliSlotVisual(gLocalRiderSlot - 1));
            RdrUpdate(CliSlotVisual(gLocalRiderSlot - 1), &t, 0, nullptr, 0, 0);
            // Ahead of the bike, a little to its right and above the
            // rider's head, looking back at the seat: clear of the trackside
            // objects beside the road.
            const float* c = t.chassisPose;
            float fx = c[2], fz = c[10];
            const float flat = std::sqrt(fx * fx + fz * fz);
            fx /= flat, fz /= flat;
            const Vec3 seat = Through(c, 0, 0.8f, 0.2f);
            const float eye[3] = {seat.x + 3.0f * fx - 0.6f * fz, seat.y + 1.3f, seat.z + 3.0f * fz + 0.6f * fx};
            const float target[3] = {seat.x, seat.y - 0.1f, seat.z};
            const std::vector<uint8_t> px = Render(LookAt(eye, target, 50.0f));
            printf("%s at step %d: %.1f m/s, lean %.1f, brake %.2f\n", m.name, step, static_cast<double>(t.speed),
                   static_cast<double>(t.contactLineLean), static_cast<double>(t.frontBrakeInput));
            ExpectGolden(px, m.name);
            // The hands stay at the bars: the hand bones (the wrists) on
            // the grip points through the steering on both sides, whatever
            // the body does.
            const Vec3 leftGrip =
                Through(t.steerPose, parts.leftGrip.pos.x, parts.leftGrip.pos.y, parts.leftGrip.pos.z);
            const Vec3 rightGrip =
                Through(t.steerPose, parts.rightGrip.pos.x, parts.rightGrip.pos.y, parts.rightGrip.pos.z);
            const float left = Distance(NodePosition(parts.rider, "l_hand"), leftGrip);
            const float right = Distance(NodePosition(parts.rider, "r_hand"), rightGrip);
            printf("  hands %.3f and %.3f m from the grips\n", static_cast<double>(left), static_cast<double>(right));
            EXPECT_LT(left, 0.03f) << m.name;
            EXPECT_LT(right, 0.03f) << m.name;
        }
    }
    EXPECT_EQ(taken, 3) << ReadLog(me_);
}

} // namespace
