#include <string>
#include <vector>

#include "tests/game/ontrack/view_fixture.h"

namespace {

class ViewTest : public ViewTestBase {};

int Code()
{
    int code = -1;
    ViewGetViewCode(&code);
    return code;
}

TEST_F(ViewTest, SavedViewLoadsWithinTheCycleAndABadOneStartsOnboard)
{
    struct Case {
        const char* profile; // curview, or null for no profile file
        int onboardOnly;
        int code;
    };
    const Case cases[] = {
        {"2", 1, 1},     // 2 modulo 2: dynamic onboard
        {"2", 0, 0},     // external
        {"1", 0, 2},     // static onboard
        {"5", 1, 2},     // 5 modulo 2
        {"-1", 0, 1},    // negative: first view
        {"-4", 1, 1},    // negative: first view
        {nullptr, 0, 1}, // no profile
        {"junk", 0, 1},  // not a number
    };
    for (const Case& c : cases) {
        std::remove("profiles/rider/profile.ini");
        if (c.profile)
            Write("profiles/rider/profile.ini", std::string("[view]\ncurview=") + c.profile + "\n");
        ViewLoad(1, c.onboardOnly);
        EXPECT_EQ(Code(), c.code) << (c.profile ? c.profile : "none") << " onboardOnly " << c.onboardOnly;
        // Whatever was stored, the frame gets a camera.
        const ViewCamera cam = Frame();
        EXPECT_GT(cam.fov, 0.0f);
        ViewSave();
    }
}

TEST_F(ViewTest, CyclingAndSavingFollowTheRestriction)
{
    SaveCurview(2);
    ViewLoad(1, 1);
    std::vector<int> codes;
    for (int i = 0; i < 4; i++) {
        ViewNextView();
        codes.push_back(Code());
    }
    EXPECT_EQ(codes, (std::vector<int>{2, 1, 2, 1}));
    ViewSave();
    int saved = -1;
    EngIniReadInt("profiles\\rider\\profile.ini", "view", "curview", &saved);
    EXPECT_EQ(saved, 0);

    ViewLoad(1, 0);
    codes.clear();
    for (int i = 0; i < 3; i++) {
        ViewNextView();
        codes.push_back(Code());
    }
    EXPECT_EQ(codes, (std::vector<int>{2, 0, 1}));
    ViewSave();
}

TEST_F(ViewTest, LookAxisShapingWithDeadZoneAndCut)
{
    gProfileSettings.cornerAnticipation = 2; // lean: 50 degrees of lean gives full scale 20
    struct Case {
        float heading;
        float lean;
        float yaw;
    };
    const Case cases[] = {
        {0.15f, 0, 0},     // at the dead zone
        {-0.1f, 0, 0},     // inside it
        {0.575f, 0, 15},   // half way past it: 0.5 squared of 60
        {-0.575f, 0, -15}, // signed
        {1, 0, 60},        // full
        {-1, 0, -60},      //
        {0.575f, 50, 35},  // plus lean anticipation
        {1, 50, 60},       // cut
        {-1, -100, -60},   // cut, anticipation held to full scale
        {0, 25, 10},       // anticipation alone
    };
    for (const Case& c : cases) {
        LoadAt(0);
        bike.leanAngle = c.lean;
        gGameClocks.frameMs = 1000; // enough to reach any target
        Frame(0, c.heading);
        EXPECT_NEAR(gViewHeadYaw, c.yaw, 1e-3) << c.heading << " lean " << c.lean;
        ViewSave();
    }
}

TEST_F(ViewTest, LookFollowsAtItsRateAndRestartsOnAViewChange)
{
    LoadAt(0);
    gGameClocks.frameMs = 50; // 30 degrees a frame
    Frame(0, 1);
    EXPECT_NEAR(gViewHeadYaw, 30, 1e-3);
    Frame(0, 1);
    EXPECT_NEAR(gViewHeadYaw, 60, 1e-3);
    Frame(0, 1);
    EXPECT_NEAR(gViewHeadYaw, 60, 1e-3);
    ViewNextView();
    Frame(0, 0);
    EXPECT_NEAR(gViewHeadYaw, 0, 1e-3);
    ViewSave();
}

// The name's rectangle and text colours drawn in one frame; 0 when nothing
// was drawn.
struct NameDraw {
    unsigned rect;
    unsigned text;
    std::string name;
};
NameDraw DrawName(int ms)
{
    gGameClocks.frameMs = ms;
    const int rects = FakeEngineCountOf(EC_DRW_RECT_FILLED);
    ViewDrawViewName();
    NameDraw d{0, 0, ""};
    if (FakeEngineCountOf(EC_DRW_RECT_FILLED) == rects)
        return d;
    d.rect = static_cast<unsigned>(FakeEngineLastCall(EC_DRW_RECT_FILLED)->slots[4].i);
    const FakeCall* t = FakeEngineLastCall(EC_FNT_DRAW_TEXT_JUSTIFIED);
    d.text = static_cast<unsigned>(t->slots[4].i);
    d.name = static_cast<const char*>(t->slots[5].p);
    return d;
}

TEST_F(ViewTest, ViewNameStaysTwoSecondsThenFadesOverTheLast)
{
    LoadAt(0);
    EXPECT_EQ(DrawName(20).rect, 0u); // nothing before a change
    ViewNextView();
    struct Step {
        int ms;         // frame time
        unsigned alpha; // text alpha after it
    };
    const Step steps[] = {{1000, 255}, {1000, 255}, {500, 127}, {250, 63}, {250, 0}};
    for (const Step& s : steps) {
        const NameDraw d = DrawName(s.ms);
        if (s.alpha == 0) {
            EXPECT_EQ(d.rect, 0u);
            continue;
        }
        EXPECT_EQ(d.name, "Static Onboard View");
        EXPECT_EQ(d.text, s.alpha << 24 | 0xFFFFFFu);
        EXPECT_EQ(d.rect, (s.alpha * 127 / 255) << 24) << s.ms;
    }
    const FakeCall* rect = FakeEngineLastCall(EC_DRW_RECT_FILLED);
    EXPECT_FLOAT_EQ(rect->slots[1].f, 0.85f);
    EXPECT_FLOAT_EQ(rect->slots[3].f, 0.88f);
    EXPECT_FLOAT_EQ(rect->slots[0].f + rect->slots[2].f, 1.0f); // centred
    ViewSave();
}

TEST_F(ViewTest, PlatformReplacesEveryViewButKeepsTheName)
{
    LoadAt(0);
    gProfileSettings.simPlatform = 1;
    for (int i = 0; i < 3; i++) {
        ViewNextView();
        EXPECT_EQ(Code(), 3);
        const ViewCamera cam = Frame();
        EXPECT_EQ(cam.kind, VIEW_KIND_PLATFORM);
        EXPECT_EQ(cam.onboard, 1);
    }
    // Back at dynamic onboard.
    EXPECT_EQ(DrawName(20).name, "Dynamic Onboard View");
    ViewSave();
}

TEST_F(ViewTest, FallenRiderIsSeenFromOutsideAndCannotLookBack)
{
    LoadAt(0);
    bike.riderFallen = 1;
    const ViewCamera plain = Frame(0);
    const ViewCamera back = Frame(1);
    EXPECT_EQ(plain.kind, VIEW_KIND_EXTERNAL);
    EXPECT_FLOAT_EQ(plain.fov, 75.0f);
    EXPECT_EQ(plain.onboard, 1); // follows the index
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(back.matrix.m[i], plain.matrix.m[i]) << i;
    ViewSave();
}

TEST_F(ViewTest, UnknownFreeLookInputGivesNoRotation)
{
    gProfileSettings.freeLook = 1;
    LoadAt(0);
    const ViewCamera still = Frame();
    for (int input : {9, -1, 3}) { // 3: the joystick is not attached
        gProfileSettings.freeLookInput = input;
        const ViewCamera cam = Frame();
        for (int i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(cam.matrix.m[i], still.matrix.m[i]) << input;
        EXPECT_FLOAT_EQ(gViewHeadYaw, 0.0f);
    }
    ViewSave();
}

TEST_F(ViewTest, FreeLookRollTurnsTheExternalImageTheOtherWay)
{
    static float sPose[3];
    FakeEngineSetHandler(EC_HTR_GET_FREE_TRACK_POSE, [](const FakeCall* c) {
        std::memcpy(const_cast<void*>(c->slots[0].p), sPose, sizeof sPose);
        return 0;
    });
    gProfileSettings.freeLook = 1;
    gProfileSettings.freeLookInput = 1;
    gProfileSettings.pitch = 0;
    sPose[0] = 30 * kDeg; // yaw
    sPose[2] = 10 * kDeg; // roll
    LoadAt(0);
    const ViewCamera onboard = Frame();
    EXPECT_NEAR(gViewHeadYaw, 30, 1e-3);
    ViewNextView();
    ViewNextView();
    ASSERT_EQ(Code(), 0);
    const ViewCamera external = Frame();
    // The right axis tips one way onboard and the other outside.
    EXPECT_LT(Axis(onboard.matrix, 0).y * Axis(external.matrix, 0).y, 0.0f);
    EXPECT_NEAR(Axis(onboard.matrix, 0).y, -std::sin(10 * kDeg), 1e-4);
    ViewSave();
}

// The best line as the track services give it: a straight +Z centre line,
// and the line's point at the look-ahead distance where the test puts it.
Vec3 gAhead;
void ScriptTrack()
{
    gTrackSceneState.lines[TSC_LINE_BEST] = 3;
    FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, [](const FakeCall* c) {
        *static_cast<float*>(const_cast<void*>(c->slots[4].p)) = 100.0f;
        return 0;
    });
    FakeEngineSetHandler(EC_TLN_EVAL, [](const FakeCall* c) {
        *static_cast<float*>(const_cast<void*>(c->slots[2].p)) = 1.0f;
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
        SurfaceContact* s = static_cast<SurfaceContact*>(const_cast<void*>(c->slots[4].p));
        *s = SurfaceContact{};
        s->direction[2] = 1.0f;
        if (c->slots[2].f > 100.0f) {
            s->x = gAhead.x;
            s->height = gAhead.y;
            s->z = gAhead.z;
        } else {
            s->x = 1.0f;
        }
        return 0;
    });
}

TEST_F(ViewTest, RacingLineAnticipationStaysWithinTheBend)
{
    ScriptTrack();
    gProfileSettings.cornerAnticipation = 1;
    struct Case {
        Vec3 ahead;     // the line's point 10 m on
        float bikeYaw;  // degrees
        float expected; // anticipation at scale 0.5
    };
    // From the line's point at x 1 the line bends by atan2(5, 10) = 26.565
    // degrees towards +X; from the bike's eye at the origin the point 10 m on
    // lies atan2(6, 10) = 30.964 degrees off the bike's heading at yaw 0.
    const Case cases[] = {
        {{1, 0, 10}, 0, 0},               // straight: the line at +1 m is aimed at, but no bend
        {{1, 0, 10}, -30, 0},             // straight, bike turned away
        {{6, 0, 10}, 0, 26.565f * 0.5f},  // aim beyond the bend: held to it
        {{6, 0, 10}, 10, 20.964f * 0.5f}, // aim within it
        {{6, 0, 10}, 45, 0},              // aim against the bend: 0
    };
    for (const Case& c : cases) {
        gAhead = c.ahead;
        SetPose(bike.chassisPose, 0, 0, 0, c.bikeYaw, 0);
        LoadAt(0);
        gGameClocks.frameMs = 1000;
        Frame();
        EXPECT_NEAR(gViewHeadYaw, c.expected, 2e-3) << c.ahead.x << " yaw " << c.bikeYaw;
        ViewSave();
    }
    // The look-ahead is the minimum distance at rest, 1.2 s of travel above.
    bike.speed = 20;
    LoadAt(0);
    Frame();
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_PHY_TRACK_LAYER_QUERY)->slots[2].f, 124.0f);
    ViewSave();
}

TEST_F(ViewTest, HeadYawPublishesTheHeadsetYawWrapped)
{
    static float sAngles[3];
    FakeEngineSetHandler(EC_SYS_VR_GET_HEAD_POSE, [](const FakeCall* c) {
        std::memcpy(const_cast<void*>(c->slots[0].p), sAngles, sizeof sAngles);
        return 0;
    });
    LoadAt(0);
    sAngles[0] = 200 * kDeg;
    Frame();
    EXPECT_NEAR(gViewHeadYaw, -160, 1e-3);
    sAngles[0] = -190 * kDeg;
    Frame();
    EXPECT_NEAR(gViewHeadYaw, 170, 1e-3);
    ViewSave();
}

} // namespace
