// Track objects from small lists beside the seed track: turning objects and
// their arms, wind flags choosing their morph channel, texture animations on
// objects and on the track, shared wind data, and lists that end early.
#include "engine/render/gl_front.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_objects.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/seeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loads object lists onto a small track and checks the world matrix, morph channel or texture
// frame that results at chosen clock times and winds. The fixture turns the text sources here into
// model files, writes them with the wind data to a temporary folder and creates the track. A test
// then writes a list, loads it with MdlTrackLoadObjects and moves it on with
// MdlUpdateTrackObjects. Objects get a phase from 0 up to 1, which is set to 0 where exact
// positions matter.
const char kSign[] = "edf sign.edf\n"
                     "texture face 2 2 solid 1 1 1\n"
                     "frame solid 2 2 2\nframe solid 3 3 3\nframe solid 4 4 4\n"
                     "material face face 1 1 1\n"
                     "scene sign\nnode board - 0 0 0\nbox board face 0 0 0 1 1 0.1\n";
// The cloth is the second node, which the wind test reads as nodes[1], and its two waves pair with
// the two channels of wind.cfg.
const char kFlag[] = "edf flag.edf\n"
                     "texture cloth 2 2 solid 200 0 0\n"
                     "material cloth cloth 1 1 1\n"
                     "scene flag\nnode pole - 0 0 0\nnode cloth pole 0 1 0\n"
                     "cloth cloth cloth 0.5 0 0 1 0.5 2 1\n"
                     "wave cloth 2 0.1 1\nwave cloth 2 0.2 2\n";

// The keys must end in a newline, so that the closing brace stands on its own line.
std::string Obj(int n, const std::string& keys)
{
    return "obj" + std::to_string(n) + "\n{\n" + keys + "}\n";
}

class TrackObjectsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The settings are global, so they are put back to their defaults in case an earlier test
        // changed them.
        gRendererSettings = RendererSettings{};
        MdlInit();
        std::string error;
        ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
        Write("t.map", Read("seeds/map/modelgen_patch"));
        ASSERT_EQ(mkdir("objs", 0700), 0);
        ASSERT_EQ(mkdir("shared", 0700), 0);
        // The sign lies only beside the lists and the flag only in the shared folder. A plain name
        // is looked up next to the list and a name with '*' in the folder passed to the load, so a
        // mix-up of the two finds no file.
        Write("objs/sign.edf", MdlFixtureEdf(kSign));
        Write("shared/flag.edf", MdlFixtureEdf(kFlag));
        Write("shared/wind.cfg", "channel0\n{\nanim_time = 1000\nmax_wind_speed = 2\n}\n"
                                 "channel1\n{\nanim_time = 400\nmax_wind_speed = 5\n}\n");
        ASSERT_EQ(MdlCreateFromFileSimple(&track_, "t.map", nullptr, 0), 0);
    }
    void TearDown() override
    {
        // The counts are read after the shutdown, so anything still held then is a leak, whichever
        // test ran.
        MdlShutdown();
        EXPECT_EQ(MdlInstanceCount(), 0);
        EXPECT_EQ(MdlTexCount(), 0) << "textures left registered";
        EXPECT_EQ(MdlMeshDataCount(), 0) << "mesh data left";
        TempFolderTest::TearDown();
    }
    // Looked up afresh on each call, because loading a second list replaces the first; keep no
    // pointer across a load.
    TrackObjects* Objects() { return MdlFindInstance(track_)->track->objects; }
    const float* World(int object) { return MdlFindInstance(Objects()->objects[object].instance)->draw.world; }
    // A failed ASSERT here returns from this helper only, and the calling test carries on.
    void Update(int t) { ASSERT_EQ(MdlUpdateTrackObjects(MdlFindInstance(track_), t), 0); }
    int track_ = 0;
};

TEST_F(TrackObjectsTest, ObjectsLoadAndShareTheirWindData)
{
    // Entry 3 has kind 2 and entry 4 is a good sign. A count of 3 shows that loading stops at the
    // unknown kind; skipping it would give 4.
    Write("objs/list.scr", Obj(0, "name = sign.edf\nrot_axis = 0, 2, 0\nrot_time = 2000\npos = 1, 2, 3\n") +
                               Obj(1, "name = *flag.edf\nflag = 1\npos = 5, 0, 5\ndata = wind.cfg\n") +
                               Obj(2, "name = *flag.edf\nflag = 1\npos = 6, 0, 5\ndata = WIND.cfg\n") +
                               Obj(3, "name = sign.edf\nflag = 2\n") + Obj(4, "name = sign.edf\n"));
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/list.scr", "shared/"), 0);
    const TrackObjects* o = Objects();
    ASSERT_EQ(o->count, 3) << "kind 2 ends the list";
    // wind.cfg and WIND.cfg count as one file, so both flags point at index 0.
    EXPECT_EQ(o->windCount, 1) << "one copy of the wind data";
    EXPECT_EQ(o->objects[1].wind, 0);
    EXPECT_EQ(o->objects[2].wind, 0);
    EXPECT_EQ(o->wind[0].channelCount, 2);
    EXPECT_FLOAT_EQ(o->objects[0].axis[1], 1) << "the axis is normalised";
    for (int i = 0; i < 3; i++) {
        EXPECT_GE(o->objects[i].phase, 0);
        EXPECT_LT(o->objects[i].phase, 1);
    }
    // Without the shared folder the list ends at the first '*' name.
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/list.scr", nullptr), 0);
    EXPECT_EQ(Objects()->count, 1);
    EXPECT_EQ(MdlTrackLoadObjects(track_, "objs/missing.scr", nullptr), 1);
    // A model that is not a track must be refused by the load, the wind and the update alike.
    int plain = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&plain, "objs/sign.edf", nullptr, 0), 0);
    EXPECT_EQ(MdlTrackLoadObjects(plain, "objs/list.scr", nullptr), 1) << "not a track";
    EXPECT_EQ(MdlTrackSetWind(plain, 1, 0), 1);
    EXPECT_EQ(MdlUpdateTrackObjects(MdlFindInstance(plain), 0), 1);
}

TEST_F(TrackObjectsTest, TurningObjectsFollowTheClock)
{
    Write("objs/list.scr", Obj(0, "name = sign.edf\nrot_axis = 0, 1, 0\nrot_time = 2000\npos = 1, 2, 3\nradius = 2\n") +
                               Obj(1, "name = sign.edf\nrot_axis = 0, 0, 0\nrot_time = 2000\npos = 4, 5, 6\n"));
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/list.scr", nullptr), 0);
    ASSERT_EQ(Objects()->count, 2);
    Objects()->objects[0].phase = 0;
    // Entries 3, 7 and 11 hold the translation. Taking off the object's place 1, 2, 3 leaves the
    // arm, whose length is the radius of 2.
    auto arm = [&](int t) {
        Update(t);
        const float* m = World(0);
        return Vec3{m[3] - 1, m[7] - 2, m[11] - 3};
    };
    const Vec3 a0 = arm(0), a500 = arm(500), a2000 = arm(2000);
    EXPECT_NEAR(std::hypot(a0.x, a0.z), 2, 1e-5f) << "the arm's length";
    EXPECT_NEAR(a0.y, 0, 1e-5f) << "the arm turns across the axis";
    // 500 of 2000 ms is 90 degrees, so the two arms have a dot product of zero. The test holds for
    // either sense of turning.
    EXPECT_NEAR(a0.x * a500.x + a0.z * a500.z, 0, 1e-4f) << "a quarter turn at 500 of 2000 ms";
    EXPECT_NEAR(a2000.x, a0.x, 1e-5f);
    EXPECT_NEAR(a2000.z, a0.z, 1e-5f);
    // A zero axis leaves the object unturned at its place.
    const float* m = World(1);
    // No rotation, with the place 4, 5, 6 in the last column. An axis of length zero cannot be
    // normalised, so it needs this case of its own.
    const float want[16] = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1};
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m[i], want[i], 1e-6f) << i;
}

TEST_F(TrackObjectsTest, FlagsFaceTheWindAndWaveWithTheirChannel)
{
    Write("objs/list.scr", Obj(0, "name = *flag.edf\nflag = 1\npos = 5, 0, 7\ndata = wind.cfg\n"));
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/list.scr", "shared/"), 0);
    ASSERT_EQ(Objects()->count, 1);
    Objects()->objects[0].phase = 0;
    const ModelNode* cloth = &MdlFindInstance(Objects()->objects[0].instance)->lods[0]->nodes[1];
    Update(250);
    EXPECT_EQ(cloth->morphCurrent, 0) << "calm until the wind is set";
    // Channel 0 runs for 1000 ms, so 250 ms is a quarter of the way through.
    EXPECT_FLOAT_EQ(cloth->morphValue, 0.25f);
    // Speed 3 is past channel 0's limit of 2 but below channel 1's 5. That channel lasts 400 ms,
    // so 500 ms wraps to 100, again a quarter.
    ASSERT_EQ(MdlTrackSetWind(track_, 3, 90), 0);
    Update(500);
    EXPECT_EQ(cloth->morphCurrent, 1);
    EXPECT_FLOAT_EQ(cloth->morphValue, 0.25f) << "500 of 400 ms";
    const float* m = World(0);
    EXPECT_FLOAT_EQ(m[3], 5);
    EXPECT_FLOAT_EQ(m[11], 7);
    Mat4 want;
    Mat4Identity(&want);
    Mat4RotateY(&want, 270);
    // A turn about y changes just these four entries.
    for (int i : {0, 2, 8, 10})
        EXPECT_NEAR(m[i], want.m[i], 1e-6f) << i;
}

TEST_F(TrackObjectsTest, TheWindChannelIsTheFirstAboveTheSpeed)
{
    WindData w{};
    w.channelCount = 3;
    w.maxWindSpeed[0] = 2, w.maxWindSpeed[1] = 5, w.maxWindSpeed[2] = 8;
    // The limit must be strictly above the speed: 2 is not below 2 and moves on to channel 1. A
    // speed of 20 is above each limit and stays on the last channel.
    const struct {
        float speed;
        int channel;
    } cases[] = {{1, 0}, {2, 1}, {4.9f, 1}, {7, 2}, {20, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(MdlWindChannel(&w, c.speed), c.channel) << c.speed;
}

TEST_F(TrackObjectsTest, TexturesCycleThroughTheirFrames)
{
    // FACE must find the texture named face. The last texture block stands outside the objects and
    // so belongs to the track itself.
    Write("objs/list.scr", Obj(0, "name = sign.edf\nrot_axis = 0, 1, 0\ntexture0\n{\nname = FACE\nloop_time = 1000\n}\n"
                                  "texture1\n{\nname = nothing\nloop_time = 500\n}\n") +
                               "texture0\n{\nname = g\nloop_time = 1000\n}\n");
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/list.scr", nullptr), 0);
    const TrackObjects* o = Objects();
    ASSERT_EQ(o->objects[0].animCount, 2);
    // Slots are one-based, which leaves 0 to mean that no texture matched. The unmatched animation
    // still counts towards animCount.
    EXPECT_EQ(o->objects[0].anims[0].slot, 1);
    EXPECT_EQ(o->objects[0].anims[1].slot, 0) << "no texture of that name";
    ASSERT_EQ(o->trackAnimCount, 1);
    EXPECT_EQ(o->trackAnims[0].slot, 1);
    const MaterialSlot& slot = MdlFindInstance(o->objects[0].instance)->slots[0];
    ASSERT_EQ(slot.texture->gl.frameCount, 3);
    // Three frames share 1000 ms, and the wanted values are t x 3 / 1000 rounded to the nearest
    // frame and wrapped. 250 gives 0.75, so frame 1; 875 gives 2.625, so 3, which wraps to 0. The
    // phase is left as loaded, so the frame must not depend on it.
    const struct {
        int t, frame;
    } cases[] = {{0, 0}, {250, 1}, {500, 2}, {875, 0}, {1250, 1}};
    for (const auto& c : cases) {
        Update(c.t);
        EXPECT_EQ(slot.frame, c.frame) << c.t;
    }
}

TEST_F(TrackObjectsTest, AListHoldsAHundredObjects)
{
    std::string list;
    // One object more than the list holds; the load still succeeds and the last one is left out.
    for (int n = 0; n < 101; n++)
        list += Obj(n, "name = sign.edf\n");
    Write("objs/list.scr", list);
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/list.scr", nullptr), 0);
    EXPECT_EQ(Objects()->count, 100);
    EXPECT_EQ(MdlInstanceCount(), 101) << "the track and its hundred objects";
    // The third entry would load, so a count of 1 shows that nothing after the missing model is
    // tried.
    Write("objs/short.scr", Obj(0, "name = sign.edf\n") + Obj(1, "name = missing.edf\n") + Obj(2, "name = sign.edf\n"));
    ASSERT_EQ(MdlTrackLoadObjects(track_, "objs/short.scr", nullptr), 0);
    EXPECT_EQ(Objects()->count, 1) << "a model that does not load ends the list";
    EXPECT_EQ(MdlInstanceCount(), 2) << "the earlier objects went";
}

// The demo circuit's list as the game loads it: the turning sign and the
// gantry blink from the track's folder, the flags and their wind data from
// the shared flag folder.
TEST_F(TrackObjectsTest, TheDemoCircuitsObjects)
{
    const std::string gen = std::string(MORVALE_BINARY_DIR) + "/generated/";
    const std::string data = std::string(MORVALE_SOURCE_DIR) + "/data/";
    ASSERT_EQ(mkdir("misc", 0700), 0);
    ASSERT_EQ(mkdir("misc/flags", 0700), 0);
    // The flag model is generated and its wind file belongs to the source tree, but the load takes
    // a single shared folder, so links bring the two together.
    ASSERT_EQ(symlink((gen + "misc/flags/flag.edf").c_str(), "misc/flags/flag.edf"), 0);
    ASSERT_EQ(symlink((data + "misc/flags/flag_wind.cfg").c_str(), "misc/flags/flag_wind.cfg"), 0);
    int circuit = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&circuit, (gen + "tracks/morvalepark/morvalepark.map").c_str(), nullptr, 0), 0)
        << "run the modelgen_content target";
    ASSERT_EQ(MdlTrackLoadObjects(circuit, (gen + "tracks/morvalepark/morvalepark.scr").c_str(), "misc/flags/"), 0);
    const TrackObjects* o = MdlFindInstance(circuit)->track->objects;
    ASSERT_EQ(o->count, 4);
    EXPECT_EQ(o->objects[0].kind, 0);
    EXPECT_GT(o->objects[0].anims[0].slot, 0) << "the sign's face blinks";
    EXPECT_EQ(o->windCount, 1);
    EXPECT_EQ(o->wind[0].channelCount, 3) << "calm, breeze and gale";
    ASSERT_EQ(o->trackAnimCount, 1);
    EXPECT_GT(o->trackAnims[0].slot, 0) << "the gantry board";
    EXPECT_GE(o->objects[0].position[1], 10) << "the sign turns on the pit roof";

    ModelInstance* track = MdlFindInstance(circuit);
    const ModelInstance* sign = MdlFindInstance(o->objects[0].instance);
    ASSERT_EQ(MdlUpdateTrackObjects(track, 1000), 0);
    // Copied out as numbers, because the next update overwrites the sign's matrix. The phase is
    // not set here, so the test compares two times with each other: 3000 of 12000 ms is 90
    // degrees.
    const float x1 = sign->draw.world[0], z1 = sign->draw.world[8];
    ASSERT_EQ(MdlUpdateTrackObjects(track, 4000), 0);
    EXPECT_NEAR(x1 * sign->draw.world[0] + z1 * sign->draw.world[8], 0, 1e-3f) << "a quarter turn in 3 of 12 s";
    // Turning objects spin about their model's z axis; the sign is modelled
    // upright in y and stood up on its arm, so its board stays vertical.
    EXPECT_NEAR(sign->draw.world[5], 1, 1e-4f) << "the sign stands upright";
    const ModelInstance* flag = MdlFindInstance(o->objects[1].instance);
    const ModelNode* cloth = nullptr;
    // The cloth is found by its morphs, so the test does not depend on the node order of the
    // generated flag.
    for (int n = 0; n < flag->lods[0]->nodeCount; n++)
        if (flag->lods[0]->nodes[n].morphCount > 0)
            cloth = &flag->lods[0]->nodes[n];
    ASSERT_NE(cloth, nullptr);
    const struct {
        float speed;
        int channel;
    } winds[] = {{0, 0}, {5, 1}, {25, 2}};
    for (const auto& w : winds) {
        // The clock stays at 5000 for all three winds, so a change of channel can only come from
        // the wind speed.
        ASSERT_EQ(MdlTrackSetWind(circuit, w.speed, 45), 0);
        ASSERT_EQ(MdlUpdateTrackObjects(track, 5000), 0);
        EXPECT_EQ(cloth->morphCurrent, w.channel) << w.speed;
    }
}

} // namespace
