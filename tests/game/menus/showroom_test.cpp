/*
 * Checks the showroom behind the home and viewer menus by running it against the fake engine and
 * reading back gShowroom and the engine's call log. The fixture writes small content files, sets
 * the profile's choices and installs handlers that hand out model and animation handles, so a load
 * can run to its end. Choices in gProfileSettings are compared with the names in gShowroom.loaded,
 * which decides what a load replaces. Restart empties the log while gShowroom stays loaded, so a
 * test can count what one further step costs. Pose and idle tests feed telemetry or tables
 * directly.
 */
#include "tests/game/menus/front_fixture.h"

#include <cmath>
#include <random>

#include "game/menus/showroom.h"
#include "game/presentation/prv_camera.h"
#include "game/race/race_client.h"
#include "game/shell/cat_stands.h"
#include "interface/key_codes.h"

namespace front_test {
namespace {

// One generator behind a function, shared by the whole run. SetUp seeds it again with 7, so the
// random draws that pick idles do not depend on which tests ran before.
std::mt19937& Rng()
{
    static std::mt19937 rng;
    return rng;
}

// The front pages' catalogue with the rider "road", helmet "fullface" and
// style "tuck" given files in the test folder: the rider's model and its
// rider.ini, the helmet's model, the style's three idles.
class ShowroomTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        gShowroom = ShowroomState{};
        StrCopy(gRiderModels.items[0].root, CAT_PATH_SIZE, "");
        StrCopy(gHelmets.items[0].root, CAT_PATH_SIZE, "");
        StrCopy(gAnimations.items[0].root, CAT_PATH_SIZE, "");
        for (const char* d : {"rider/riders/road", "rider/helmets/fullface", "rider/animations/tuck", "misc/bg"})
            std::filesystem::create_directories(d);
        Write("rider/riders/road/gfx.cfg",
              "model\n{\n file = road.edf\n name = road\n}\nshadow\n{\n file = road.edf\n}\nhelmetlinkobj = head\n");
        Write("rider/riders/road/rider.ini", "[ui]\npos=0.25\n");
        Write("rider/helmets/fullface/gfx.cfg", "model = lid.edf\nshadow = lid.edf\n");
        Write("rider/animations/tuck/gfx.cfg", "anim_stand = stand.anm\n"
                                               "stand_anim0\n{\n name = idle_a\n length = 3000\n loop = 1\n"
                                               " transition2 = 0\n}\n"
                                               "stand_anim1\n{\n name = idle_b\n length = 2000\n loop = 0\n}\n"
                                               "stand_anim2\n{\n name = idle_c\n length = 5000\n loop = 1\n"
                                               " transition0 = 1\n}\n");
        SetChoices("alpha", "red", "road", "tuck", "fullface", "stripe", "leather");
        Rng().seed(7);
        Restart();
    }
    // A fresh call log over the same scripts.
    static void Restart()
    {
        // Restart puts back the handlers below and no test's own, so a test that keeps slots or
        // adds a handler does so after calling it. gShowroom and the generator are left alone.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        InstallFrontGui();
        FakeEngineSetHandler(EC_LGT_CREATE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 3;
            return 0;
        });
        // Models get fresh handles; an animation's index is its last letter.
        FakeEngineSetHandler(EC_MDL_CREATE_FROM_FILE, NewHandle);
        FakeEngineSetHandler(EC_MDL_CREATE_FROM_NODE_SIMPLE, NewHandle);
        FakeEngineSetHandler(EC_SHW_CREATE, NewHandle);
        // Maps idle_a to 10, idle_b to 11 and idle_c to 12 through the last letter. A name without
        // the idle_ prefix returns 1 and writes no handle, which is how the loader is told that
        // the model lacks an idle.
        FakeEngineSetHandler(EC_MDL_FIND_ANIMATION, [](const FakeCall* c) {
            const std::string name = garage_test::Str(c, 2);
            if (name.rfind("idle_", 0) != 0)
                return 1;
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = name.back() - 'a' + 10;
            return 0;
        });
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[0].p)) = std::uniform_real_distribution<float>(0, 1)(Rng());
            return 0;
        });
    }
    void TearDown() override
    {
        gShowroom = ShowroomState{};
        CatArrayFree(&gStands);
        FrontTest::TearDown();
    }
    static int NewHandle(const FakeCall* c)
    {
        // The counter is never set back, not even by Restart, so handles stay distinct over the
        // run and a deleted model's handle cannot be taken for its replacement's.
        static int next = 500;
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = ++next;
        return 0;
    }
    static void SetChoices(const char* bike, const char* paint, const char* rider, const char* style,
                           const char* helmet, const char* helmetPaint, const char* suit)
    {
        ProfileSettings& p = gProfileSettings;
        StrCopy(p.bikeId, PRF_TEXT_SIZE, bike);
        StrCopy(p.bikePaint, PRF_TEXT_SIZE, paint);
        StrCopy(p.riderModel, PRF_TEXT_SIZE, rider);
        StrCopy(p.ridingStyle, PRF_TEXT_SIZE, style);
        StrCopy(p.helmet, PRF_TEXT_SIZE, helmet);
        StrCopy(p.helmetPaint, PRF_TEXT_SIZE, helmetPaint);
        StrCopy(p.suitPaint, PRF_TEXT_SIZE, suit);
    }
    static void MarkLoaded()
    {
        for (int i = 0; i < SHOWROOM_NAMES; ++i)
            StrCopy(gShowroom.loaded[i], SHOWROOM_NAME_SIZE, "");
        // The order must follow the index constants of loaded, and the values must equal the
        // choices the tests set, since a difference here would itself ask for a reload. The list
        // must have at least SHOWROOM_NAMES entries.
        const char* names[] = {"alpha", "red", "road", "tuck", "fullface", "stripe", "leather"};
        for (int i = 0; i < SHOWROOM_NAMES; ++i)
            StrCopy(gShowroom.loaded[i], SHOWROOM_NAME_SIZE, names[i]);
    }
    // Every argument slot of each call to opcode, as text.
    static std::vector<std::string> CallsOf(int opcode)
    {
        // Gives one string per matching call, in call order, with slots parted by a space. Floats
        // go through %g, so -0.6f reads -0.6, and pointers become a bare p because their values
        // can differ between runs.
        std::vector<std::string> out;
        for (int i = 0; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode != opcode)
                continue;
            std::string line;
            for (int s = 0; s < c->slotCount; ++s) {
                const FakeSlot& v = c->slots[s];
                char buf[64];
                if (v.kind == 'f')
                    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v.f));
                else if (v.kind == 'i')
                    std::snprintf(buf, sizeof buf, "%d", v.i);
                else
                    std::snprintf(buf, sizeof buf, "p");
                line += (s ? " " : "") + std::string(buf);
            }
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(ShowroomTest, EachChangedChoiceReloadsItsParts)
{
    constexpr int B = SHOWROOM_RELOAD_BIKE, S = SHOWROOM_RELOAD_STAND, R = SHOWROOM_RELOAD_RIDER,
                  H = SHOWROOM_RELOAD_HELMET;
    struct Case {
        const char* what;
        void (*change)();
        int force;
        int flags;
    };
    // A new bike or bike paint pulls the stand and the rider along but does not set the helmet
    // flag; rider, style and suit paint ask for the rider alone. Ids are compared without case, so
    // Alpha matches the loaded alpha.
    const Case cases[] = {
        {"nothing", [] {}, 0, 0},
        {"bike", [] { StrCopy(gProfileSettings.bikeId, PRF_TEXT_SIZE, "BETA"); }, 0, B | S | R},
        {"bike id case only", [] { StrCopy(gProfileSettings.bikeId, PRF_TEXT_SIZE, "Alpha"); }, 0, 0},
        {"bike paint", [] { StrCopy(gProfileSettings.bikePaint, PRF_TEXT_SIZE, "blue"); }, 0, B | S | R},
        {"rider", [] { StrCopy(gProfileSettings.riderModel, PRF_TEXT_SIZE, "classic"); }, 0, R},
        {"style", [] { StrCopy(gProfileSettings.ridingStyle, PRF_TEXT_SIZE, "hangoff"); }, 0, R},
        {"suit paint", [] { StrCopy(gProfileSettings.suitPaint, PRF_TEXT_SIZE, ""); }, 0, R},
        {"helmet", [] { StrCopy(gProfileSettings.helmet, PRF_TEXT_SIZE, "open"); }, 0, H},
        {"helmet paint", [] { StrCopy(gProfileSettings.helmetPaint, PRF_TEXT_SIZE, "gold"); }, 0, H},
        {"forced", [] {}, 1, B | S | R | H},
        // A bike shown without paint or rider, changed for another without
        // paint: the absent rider stays as it is.
        {"bike, no paint, no rider",
         [] {
             gShowroom.loaded[SHOWROOM_BIKE_PAINT][0] = '\0';
             gShowroom.loaded[SHOWROOM_RIDER][0] = '\0';
             gProfileSettings.bikePaint[0] = '\0';
             gProfileSettings.riderModel[0] = '\0';
             StrCopy(gProfileSettings.bikeId, PRF_TEXT_SIZE, "beta");
         },
         0, B | S},
        // The same, but nothing was loaded before: the rider comes too.
        {"first bike, no paint, no rider",
         [] {
             for (auto& n : gShowroom.loaded)
                 n[0] = '\0';
             gProfileSettings.bikePaint[0] = '\0';
         },
         0, B | S | R | H},
    };
    for (const Case& c : cases) {
        SetChoices("alpha", "red", "road", "tuck", "fullface", "stripe", "leather");
        MarkLoaded();
        c.change();
        EXPECT_EQ(ShowroomReloadFlags(c.force), c.flags) << c.what;
    }
}

TEST_F(ShowroomTest, AHelmetPaintReloadsOnlyTheHelmetAndAPaintTheBikeStandAndRider)
{
    MenuShowroomLoadBike(0);
    const int rider = gShowroom.riderModel;
    ASSERT_NE(rider, 0);
    EXPECT_NE(gShowroom.helmetModel, 0);
    EXPECT_EQ(gShowroom.riderHeight, 0.25f);
    EXPECT_EQ(gShowroom.animCount, 3);
    EXPECT_EQ(CallsOf(EC_MDL_LOAD_INSTANCE_ANIMATIONS).size(), 1u);

    Restart();
    MenuShowroomLoadBike(0);
    EXPECT_EQ(FakeEngineCallCount(), 0) << "nothing changed, nothing loaded";

    StrCopy(gProfileSettings.helmetPaint, PRF_TEXT_SIZE, "gold");
    const int oldHelmet = gShowroom.helmetModel;
    MenuShowroomLoadBike(0);
    EXPECT_EQ(CallsOf(EC_MDL_DELETE), (std::vector<std::string>{std::to_string(oldHelmet)}));
    // The two create opcodes tell the models apart: the helmet is built from a node, the rider
    // from a file. One node and no file therefore means that the rider was left as it was.
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_NODE_SIMPLE), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_FILE), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_LOAD), 0);
    EXPECT_EQ(gShowroom.riderModel, rider);

    Restart();
    // The paint's flags include the rider but not the helmet, yet the helmet is created again,
    // because reloading a rider brings its helmet along.
    StrCopy(gProfileSettings.bikePaint, PRF_TEXT_SIZE, "blue");
    MenuShowroomLoadBike(0);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_FILE), 1) << "the rider";
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_NODE_SIMPLE), 1) << "its helmet";
    EXPECT_GE(FakeEngineCountOf(EC_CFG_OPEN), 1);
}

TEST_F(ShowroomTest, MissingContentLeavesItsPartOut)
{
    struct Case {
        const char* what;
        void (*change)();
        bool rider, helmet;
        int anims;
    };
    // A missing rider takes the helmet and the idles with it, since both hang on its model; a
    // missing helmet or style costs just itself.
    const Case cases[] = {
        {"all there", [] {}, true, true, 3},
        {"rider not in the catalogue", [] { StrCopy(gProfileSettings.riderModel, PRF_TEXT_SIZE, "ghost"); }, false,
         false, 0},
        {"rider gfx.cfg missing", [] { std::filesystem::remove("rider/riders/road/gfx.cfg"); }, false, false, 0},
        {"helmet not in the catalogue", [] { StrCopy(gProfileSettings.helmet, PRF_TEXT_SIZE, "ghost"); }, true, false,
         3},
        {"helmet gfx.cfg missing", [] { std::filesystem::remove("rider/helmets/fullface/gfx.cfg"); }, true, false, 3},
        // The table keeps what it had: none after the fresh load here.
        {"style gfx.cfg missing", [] { std::filesystem::remove("rider/animations/tuck/gfx.cfg"); }, true, true, 0},
        {"an idle the model lacks",
         [] {
             // The lookup of nosuch fails, and the entry is dropped without ending the table:
             // idle_c after it is still taken, which gives 2.
             Write("rider/animations/tuck/gfx.cfg", "stand_anim0\n{\n name = idle_a\n length = 10\n}\n"
                                                    "stand_anim1\n{\n name = nosuch\n}\n"
                                                    "stand_anim2\n{\n name = idle_c\n}\n");
         },
         true, true, 2},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp for the first case. Later ones rebuild the fixture
        // by hand, as a case may have removed a file or left models loaded; the change has to
        // follow SetUp, which writes the files.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        c.change();
        MenuShowroomLoadBike(0);
        EXPECT_EQ(gShowroom.riderModel != 0, c.rider) << c.what;
        EXPECT_EQ(gShowroom.helmetModel != 0, c.helmet) << c.what;
        EXPECT_EQ(gShowroom.animCount, c.anims) << c.what;
    }
}

TEST_F(ShowroomTest, WithoutTheBikeFilesNothingIsPosedOrDrawn)
{
    // The catalogue's bikes have no files here: no standalone bike.
    MenuShowroomLoadBike(0);
    EXPECT_EQ(gShowroom.standaloneBike, 0);
    EXPECT_EQ(gShowroom.standIndex, -1);
    Restart();
    // Keeps a copy of the 16 floats with the call, as the matrix the pointer refers to may be gone
    // when the test reads it.
    FakeEngineKeepSlot(EC_LGT_GROUP_SET_MATRIX, 1, 16 * sizeof(float));
    MenuShowroomUpdate();
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_GEOMETRY), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_MATRIX), 1) << "the rider only";
    const FakeCall* m = FakeEngineLastCall(EC_LGT_GROUP_SET_MATRIX);
    ASSERT_NE(m, nullptr);
    const float* camera = static_cast<const float*>(m->slots[1].p);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(camera[i]));
    EXPECT_EQ(FakeEngineCountOf(EC_SCN_RENDER_FRAME), 1);
}

// The demo-sized bike: front wheel centre (0, 0.3, 0.7), radius 0.3; rear
// (0, 0.31, -0.7), radius 0.31; stand links at (0, 0.2, 0.5) front and
// (0, 0.25, -0.6) rear.
BikeTelemetry StandingBike()
{
    BikeTelemetry t{};
    // Writes an unrotated pose whose position sits at indexes 3, 7 and 11, the last column of a
    // row-major matrix.
    auto place = [](float* pose, float x, float y, float z) {
        Mat4Identity(reinterpret_cast<Mat4*>(pose));
        pose[3] = x;
        pose[7] = y;
        pose[11] = z;
    };
    place(t.wheels[0].pose, 0, 0.3f, 0.7f);
    place(t.wheels[1].pose, 0, 0.31f, -0.7f);
    t.wheels[0].loadedRadius = 0.3f;
    t.wheels[1].loadedRadius = 0.31f;
    place(t.standFrontPose, 0, 0.2f, 0.5f);
    place(t.standPose, 0, 0.25f, -0.6f);
    return t;
}

// Takes the position out of a part's pose in bike space and sends it through the bike's placement,
// giving the point where that support lands in the world.
Vec3 Placed(const Mat4& pose, const float* local)
{
    const Vec3 p = {local[3], local[7], local[11]};
    Vec3 out;
    Mat4TransformPoint(&out, &pose, &p);
    return out;
}

TEST_F(ShowroomTest, TheSupportsStandAtTheirHeightsCentredOnTheGround)
{
    const BikeTelemetry t = StandingBike();
    struct Case {
        const char* what;
        int type;
        Vec3 front, rear; // where the supports land
        float span;
    };
    // Spans: sqrt(d^2 - (hB - hA)^2) with d the support distance.
    const float noStand = std::sqrt(1.4f * 1.4f + 0.01f * 0.01f - 0.01f * 0.01f);
    // The supports are a fixed distance apart on the bike, so a height difference between them
    // shortens the ground span. For the rear stand alone the points lie 0.05 by 1.3 apart; the
    // landing heights 0.29 and 0.40 differ by 0.11, and sqrt(1.6925 - 0.0121) is about 1.296.
    const float dPaddock = std::sqrt(0.05f * 0.05f + 1.1f * 1.1f);
    const float paddock = std::sqrt(dPaddock * dPaddock - 0.05f * 0.05f);
    const float dRear = std::sqrt(0.05f * 0.05f + 1.3f * 1.3f);
    const float rearOnly = std::sqrt(dRear * dRear - 0.11f * 0.11f);
    // A wheel lands at its radius less 0.01, so 0.3 gives 0.29 and 0.31 gives 0.30; a stand's link
    // lands at the height passed in. The front and rear points lie half a span to either side of
    // the origin.
    const Case cases[] = {
        {"no stand", -1, {0, 0.29f, noStand / 2}, {0, 0.30f, -noStand / 2}, noStand},
        {"front and rear stands", 1, {0, 0.35f, paddock / 2}, {0, 0.40f, -paddock / 2}, paddock},
        {"rear stand", 0, {0, 0.29f, rearOnly / 2}, {0, 0.40f, -rearOnly / 2}, rearOnly},
    };
    Mat4 ground;
    Mat4Identity(&ground);
    for (const Case& c : cases) {
        Mat4 pose, rear, front;
        Mat4Identity(&rear);
        Mat4Identity(&front);
        ShowroomPose(&t, c.type, 0.40f, 0.35f, &ground, &pose, &rear, &front);
        // The front stand holds the bike for type 1 alone, so type 0 is measured at the front
        // wheel; the rear link is used for both stand types.
        const Vec3 a = Placed(pose, c.type == 1 ? t.standFrontPose : t.wheels[0].pose);
        const Vec3 b = Placed(pose, c.type >= 0 ? t.standPose : t.wheels[1].pose);
        EXPECT_NEAR(a.x, c.front.x, 1e-5f) << c.what;
        EXPECT_NEAR(a.y, c.front.y, 1e-5f) << c.what;
        EXPECT_NEAR(a.z, c.front.z, 1e-5f) << c.what;
        EXPECT_NEAR(b.y, c.rear.y, 1e-5f) << c.what;
        EXPECT_NEAR(b.z, c.rear.z, 1e-5f) << c.what;
        if (c.type >= 0) {
            // The rear stand on the ground under its support.
            EXPECT_NEAR(rear.m[7], 0, 1e-6f) << c.what;
            EXPECT_NEAR(rear.m[11], -c.span / 2, 1e-5f) << c.what;
        }
        if (c.type == 1) {
            EXPECT_NEAR(front.m[11], c.span / 2, 1e-5f) << c.what;
        }
    }
    // The turned ground frame carries the whole placement.
    Mat4 turned = ground;
    // Half a turn about Y sends the front support to negative z, and the lift of 2 makes its
    // height 2 + 0.29. With no stand the two stand matrices may be null.
    Mat4RotateY(&turned, 180);
    turned.m[7] = 2;
    Mat4 pose;
    ShowroomPose(&t, -1, 0, 0, &turned, &pose, nullptr, nullptr);
    const Vec3 a = Placed(pose, t.wheels[0].pose);
    EXPECT_NEAR(a.y, 2.29f, 1e-5f);
    EXPECT_NEAR(a.z, -noStand / 2, 1e-5f);
}

TEST_F(ShowroomTest, SupportsThatCannotSpanStandUntilted)
{
    BikeTelemetry t = StandingBike();
    struct Case {
        const char* what;
        float rearY, rearZ, rearRadius;
    };
    // In the first row the distance is 0, which leaves no direction to tilt along. In the second
    // the supports are 0.01 apart but would have to land at 0.29 and 0.89: 0.0001 - 0.36 is
    // negative and has no real square root. Both must give an upright pose with the front wheel at
    // its height.
    const Case cases[] = {
        {"both supports at one point", 0.3f, 0.7f, 0.3f},
        {"a step taller than the distance", 0.3f, 0.69f, 0.9f},
    };
    Mat4 ground;
    Mat4Identity(&ground);
    for (const Case& c : cases) {
        t.wheels[1].pose[7] = c.rearY;
        t.wheels[1].pose[11] = c.rearZ;
        t.wheels[1].loadedRadius = c.rearRadius;
        Mat4 pose;
        ShowroomPose(&t, -1, 0, 0, &ground, &pose, nullptr, nullptr);
        for (float v : pose.m)
            EXPECT_TRUE(std::isfinite(v)) << c.what;
        EXPECT_EQ(pose.m[0], 1) << c.what;
        EXPECT_EQ(pose.m[5], 1) << c.what;
        EXPECT_NEAR(Placed(pose, t.wheels[0].pose).y, 0.29f, 1e-6f) << c.what;
    }
}

// Stand player fixtures: entries given directly, the rider a known model.
void Table(std::vector<StandAnimation> entries)
{
    // A non-zero handle stands for a loaded rider, so the player runs without a load. State 0 is
    // an idle playing; state 1, set by a test below, is a blend from animPrevious to animCurrent.
    gShowroom.riderModel = 42;
    gShowroom.animCount = static_cast<int>(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        gShowroom.anims[i] = entries[i];
    gShowroom.animState = 0;
    gShowroom.animCurrent = 0;
    gShowroom.playMs = gShowroom.blendMs = 0;
}

// The last position and weight given to animation a, -1 when none.
std::pair<float, float> Played(int a)
{
    std::pair<float, float> out = {-1, -1};
    // The scan goes through the whole log and later calls overwrite earlier ones, so a test
    // restarts the log when it wants the result of one step.
    for (int i = 0; i < FakeEngineCallCount(); ++i) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_MDL_ANIM_SET_POSITION && c->slots[1].i == a)
            out.first = c->slots[2].f;
        if (c->opcode == EC_MDL_ANIM_SET_VALUE && c->slots[1].i == a)
            out.second = c->slots[2].f;
    }
    return out;
}

TEST_F(ShowroomTest, TheIdlesFollowTheirTransitionsAndBlend)
{
    // The fields are handle, length in ms, loop and the transition marks, where a 1 at index n
    // forbids entry n as successor; an empty list forbids none.
    const StandAnimation a{10, 3000, 1, {0, 0, 1}}; // never followed by the third
    const StandAnimation b{11, 2000, 0, {}};
    const StandAnimation c{12, 500, 1, {}};
    Table({a, b, c});
    int switches = 0;
    // 20000 frames of 16 ms are 320 s. Even if 8090 ms idles followed one another, with a blend
    // between them, that leaves room for more than 30 switches.
    for (int frame = 0; frame < 20000; ++frame) {
        const int before = gShowroom.animCurrent;
        const int state = gShowroom.animState;
        const int play = gShowroom.playMs;
        ShowroomStandStep(16);
        if (gShowroom.animCurrent == before)
            continue;
        ++switches;
        EXPECT_EQ(state, 0);
        EXPECT_FALSE(before == 0 && gShowroom.animCurrent == 2) << "a forbidden successor at frame " << frame;
        // A looping idle yields at 8090 ms, whatever its length.
        const StandAnimation& e = gShowroom.anims[before];
        const int limit = e.loop ? SHOWROOM_LOOP_MS : e.length;
        // The switch falls in the step that crosses the limit, and the surplus starts the blend:
        // from 8080 a step of 16 reaches 8096, so playMs is held at 8090 and blendMs becomes 6.
        EXPECT_LT(play, limit);
        EXPECT_GE(play + 16, limit);
        EXPECT_EQ(gShowroom.playMs, limit);
        EXPECT_EQ(gShowroom.blendMs, play + 16 - limit);
    }
    EXPECT_GT(switches, 20);

    // Half-way through a blend both idles weigh a half.
    Table({a, b});
    gShowroom.animState = 1;
    gShowroom.animPrevious = 0;
    gShowroom.animCurrent = 1;
    gShowroom.playMs = SHOWROOM_LOOP_MS;
    gShowroom.blendMs = 437;
    Restart();
    // A step of 0 ms reports positions and weights without moving the clock. The old idle stays
    // where it stopped, 8090 % 3000 = 2090 of 3000, about 0.697, and the new one waits at 0 until
    // the blend is over.
    ShowroomStandStep(0);
    EXPECT_NEAR(Played(10).second, 0.5f, 1e-3f);
    EXPECT_NEAR(Played(11).second, 0.5f, 1e-3f);
    EXPECT_NEAR(Played(10).first, static_cast<float>(SHOWROOM_LOOP_MS % 3000) / 3000, 1e-5f);
    EXPECT_EQ(Played(11).first, 0);
    // Past the blend the excess becomes the new idle's play time.
    ShowroomStandStep(500);
    EXPECT_EQ(gShowroom.animState, 0);
    EXPECT_EQ(gShowroom.playMs, 437 + 500 - SHOWROOM_BLEND_MS);
}

TEST_F(ShowroomTest, AnIdleWithNowhereToGoPlaysOn)
{
    struct Case {
        const char* what;
        std::vector<StandAnimation> table;
        int ms;
        float position;
    };
    // 10250 ms is past the 8090 ms at which a looping idle yields, so a permitted successor would
    // have been taken by then. 10250 % 1000 leaves 250, hence 0.25. Lengths of 0 or less must not
    // be divided by. In the last row the second idle is barred, and the first does not count as
    // its own successor.
    const Case cases[] = {
        {"one looping idle wraps", {{10, 1000, 1, {}}}, 10250, 0.25f},
        {"one non-looping idle stays at its end", {{10, 1000, 0, {}}}, 10250, 1},
        {"a length of 0 stays at its start", {{10, 0, 1, {}}}, 10250, 0},
        {"a negative length likewise", {{10, -5, 0, {}}}, 10250, 0},
        {"every successor forbidden", {{10, 1000, 1, {0, 1}}, {11, 1000, 1, {}}}, 10250, 0.25f},
    };
    for (const Case& c : cases) {
        Table(c.table);
        for (int t = 0; t < c.ms; t += 50)
            ShowroomStandStep(50);
        Restart();
        ShowroomStandStep(0);
        EXPECT_EQ(gShowroom.animCurrent, 0) << c.what;
        EXPECT_EQ(gShowroom.animState, 0) << c.what;
        EXPECT_NEAR(Played(10).first, c.position, 1e-5f) << c.what;
        EXPECT_EQ(Played(10).second, 1) << c.what;
    }
}

TEST_F(ShowroomTest, CameraKeysDefaultAreWrittenAndReadBack)
{
    // Two keys are given and the others left out, so the checks see values read from the profile
    // beside defaults, and see that home_camera and home_camera2 are kept apart.
    PutProfile("[ui]\nhome_cameradistance=4.5\nhome_camera2mode=1\n");
    MenuShowroomLoad();
    EXPECT_EQ(gShowroom.homeCamera.distance, 4.5f);
    EXPECT_EQ(gShowroom.homeCamera.angleX, -30);
    EXPECT_EQ(gShowroom.camera2.mode, 1);
    EXPECT_EQ(gShowroom.camera2.distance, 3.7f);
    EXPECT_EQ(gShowroom.camera2.freePos.y, 1.65f);
    gShowroom.homeCamera.angleY = 12.5f;
    MenuShowroomUnload();
    const std::string profile = Profile();
    for (const char* line :
         {"home_cameramode=0", "home_cameraangley=12.500000", "home_camera2mode=1", "home_camera2distance=3.700000",
          "home_freecameraposz=-2.750000", "home_freecamera2rotx=-30.000000", "home_camera2shifty=0.000000"})
        EXPECT_NE(profile.find(line), std::string::npos) << line;
    // Without this reset the values would still be in memory and the second load would prove
    // nothing.
    gShowroom = ShowroomState{};
    MenuShowroomLoad();
    EXPECT_EQ(gShowroom.homeCamera.angleY, 12.5f);
    EXPECT_EQ(gShowroom.homeCamera.distance, 4.5f);
}

TEST_F(ShowroomTest, TheSceneLoadsWithDefaultsWhenItsFilesAreMissing)
{
    // A track that fails to load is replaced by a ground plane. The unload call is still made once
    // when the scene goes.
    FakeEngineSetResult(EC_PHY_WORLD_LOAD_TRACK, 1);
    MenuShowroomLoad();
    EXPECT_EQ(CallsOf(EC_LGT_SET_DIRECTION), (std::vector<std::string>{"3 -0.6 1 -0.4"}));
    EXPECT_EQ(CallsOf(EC_GL_SET_AMBIENT), (std::vector<std::string>{"0.5 0.5 0.5"}));
    EXPECT_EQ(FakeEngineCountOf(EC_GL_SET_BACKGROUND), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_SET_GROUND_PLANE), 1);
    EXPECT_EQ(CallsOf(EC_LGT_GROUP_SET_VALUE), (std::vector<std::string>{"0 60"}));
    MenuShowroomUnload();
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_UNLOAD_TRACK), 1);

    // A whole ambience file is used as given.
    Write("misc/bg/bg.amb", "light\n{\n direction\n {\n x = 1\n y = 2\n z = 3\n }\n}\nsky = dome.edf\n");
    Restart();
    FakeEngineKeepSlot(EC_GL_SET_BACKGROUND, 0, -1);
    // The file just written gives a direction and a sky but no ambient colour, which comes out as
    // 0 0 0: the 0.5 defaults stand in for a missing file, not for a missing key. The sky's name
    // is joined to the folder of the ambience file.
    MenuShowroomLoad();
    EXPECT_EQ(CallsOf(EC_LGT_SET_DIRECTION), (std::vector<std::string>{"3 1 2 3"}));
    EXPECT_EQ(CallsOf(EC_GL_SET_AMBIENT), (std::vector<std::string>{"0 0 0"}));
    ASSERT_EQ(FakeEngineCountOf(EC_GL_SET_BACKGROUND), 1);
    EXPECT_STREQ(garage_test::Str(FakeEngineLastCall(EC_GL_SET_BACKGROUND), 0), "misc\\bg\\dome.edf");
    MenuShowroomUnload();
}

TEST_F(ShowroomTest, InThePitTheBikeStandsAtTheLastStallOverTheRaceTrack)
{
    RaceCliInit(1, "park", 4000.0f);
    // Two stalls, so the last one, at 70 and -3, can be told from the first in the layer query
    // below.
    const float stalls[2][3] = {{50, 8, 90}, {70, -3, 0}};
    ASSERT_EQ(RaceCliSetPitStalls(2, stalls), 0);
    MenuHomeScreenEnter(5);
    MenuHomeProc(1, GUI_MSG_OPEN, 0, "");
    // In the pit, opening loads no track and creates no light, so closing must not unload or
    // delete what this screen did not make.
    EXPECT_EQ(gShowroom.inPit, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_LOAD_TRACK), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_LGT_CREATE), 0);
    MenuHomeProc(1, GUI_MSG_ITEM_DRAWN, 0, "ID_PLACEHOLDER");
    const FakeCall* q = FakeEngineLastCall(EC_PHY_TRACK_LAYER_QUERY);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->slots[0].i, 1);
    EXPECT_EQ(q->slots[2].f, 70);
    EXPECT_EQ(q->slots[3].f, -3);
    MenuHomeProc(1, GUI_MSG_CLOSE, 0, "");
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_UNLOAD_TRACK), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_LGT_DELETE), 0);
    MenuHomeScreenLeave();
    RaceCliClear();
}

TEST_F(ShowroomTest, TheViewerHidesItsPanelKeepsItsGuideAndReloadsOnR)
{
    MenuShowroomLoadBike(0);
    MenuViewerScreenEnter(0);
    const int viewer = DialogOf("idd_viewer"), dummy = DialogOf("idd_dummy");
    MenuViewerProc(viewer, GUI_MSG_OPEN, 0, "");
    MenuViewerProc(viewer, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(TheExtra().focus.size(), 1u) << "the guide shows";
    EXPECT_EQ(MenuViewerProc(viewer, GUI_MSG_GUIDE_CLICK, 0, "ID_GUIDE"), 1);
    EXPECT_EQ(gViewerGuideSeen, 1);

    // Space: the panel gives way to the bare scene, whose input hides the pointer.
    EXPECT_EQ(MenuViewerProc(viewer, GUI_MSG_SPACE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown.count(viewer), 0u);
    EXPECT_EQ(TheExtra().shown.count(dummy), 1u);
    MenuViewerInputProc(dummy, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_SHOW_POINTER)->slots[0].i, 0);
    EXPECT_EQ(MenuViewerInputProc(dummy, GUI_MSG_SPACE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown.count(viewer), 1u);
    MenuViewerInputProc(dummy, GUI_MSG_DEACTIVATE, 0, "");
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_SHOW_POINTER)->slots[0].i, 1);

    // R reloads everything though nothing changed.
    const int riders = FakeEngineCountOf(EC_MDL_CREATE_FROM_FILE);
    // Without the key this update creates nothing, so the one extra rider after the handler is set
    // comes from R.
    MenuViewerScreenUpdate();
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_FILE), riders);
    FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, [](const FakeCall* c) { return c->slots[0].i == KEY_R ? 1 : 0; });
    MenuViewerScreenUpdate();
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_CREATE_FROM_FILE), riders + 1);

    MenuViewerProc(viewer, GUI_MSG_CLOSE, 0, "");
    EXPECT_NE(Profile().find("viewer=1"), std::string::npos);
    MenuViewerScreenLeave();
    // Dismissed once, the guide stays away on later visits.
    TheExtra().focus.clear();
    MenuViewerProc(viewer, GUI_MSG_OPEN, 0, "");
    MenuViewerProc(viewer, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_TRUE(TheExtra().focus.empty());
}

// The Camera button, the guide's anchor, switches the home camera between
// orbit and free as the C key does, and ends a drag as the key does.
TEST_F(ShowroomTest, TheViewersCameraButtonSwitchesTheCameraAsTheCKeyDoes)
{
    MenuViewerScreenEnter(0);
    const int viewer = DialogOf("idd_viewer");
    MenuViewerProc(viewer, GUI_MSG_OPEN, 0, "");
    ASSERT_EQ(gShowroom.homeCamera.mode, 0);
    // A drag is put in progress by hand so that the click can be seen to end it.
    gPrvDrag = PRV_DRAG_ROTATE;
    EXPECT_EQ(MenuViewerProc(viewer, GUI_MSG_CLICK, 0, "ID_GUIDE"), 1);
    EXPECT_EQ(gShowroom.homeCamera.mode, 1);
    EXPECT_EQ(gPrvDrag, PRV_DRAG_NONE);
    EXPECT_EQ(MenuViewerProc(viewer, GUI_MSG_CLICK, 0, "ID_GUIDE"), 1);
    EXPECT_EQ(gShowroom.homeCamera.mode, 0);

    // The handler reports C as pressed on each query, so a single draw message is enough to switch
    // the camera.
    FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, [](const FakeCall* c) { return c->slots[0].i == KEY_C ? 1 : 0; });
    MenuViewerProc(viewer, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(gShowroom.homeCamera.mode, 1);
    MenuViewerProc(viewer, GUI_MSG_CLOSE, 0, "");
    MenuViewerScreenLeave();
}

} // namespace
} // namespace front_test
