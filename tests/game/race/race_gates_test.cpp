// The gate tracker on a scripted straight track, where every number is
// known, and on the demo circuit as the physics layer serves it.
#include "game/race/race_gates.h"

#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "game/race/track_scene.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

// The game's reading of the engine's track-point record must match it.
static_assert(sizeof(TrackGroundPoint) == sizeof(SurfaceContact));
static_assert(offsetof(TrackGroundPoint, height) == offsetof(SurfaceContact, height));
static_assert(offsetof(TrackGroundPoint, value) == offsetof(SurfaceContact, value));
static_assert(offsetof(TrackGroundPoint, direction) == offsetof(SurfaceContact, direction));
static_assert(offsetof(TrackGroundPoint, lateral) == offsetof(SurfaceContact, lateral));

namespace {

// ---- A scripted straight track ----
//
// The centre line runs along +z from the origin, so the track position
// (d, l) is the world point (l, 0, d); the check lines lie at -5 (left) and
// +5 (right); the ground is everywhere unless a test takes it away.
constexpr int kLeftLine = 7, kRightLine = 8;

struct Straight {
    float length = 100;
    int lengthResult = 0;
    // Queries at this distance fail while the lateral is below the limit (the
    // left edge) or above it (the right edge); the limit is left out of reach
    // to take the whole edge away.
    float holeDistance = -1;
    float holeLeftBelow = -100, holeRightAbove = 100;
    int zone = 0;
    int queryResult = 0; // scripted failure of every query
} gStraight;

int CentreLength(const FakeCall* call)
{
    *static_cast<float*>(const_cast<void*>(call->slots[1].p)) = gStraight.length;
    return gStraight.lengthResult;
}

int Eval(const FakeCall* call)
{
    const int line = call->slots[0].i;
    float* lateral = static_cast<float*>(const_cast<void*>(call->slots[2].p));
    *lateral = 0;
    if (line == kLeftLine)
        *lateral = -5;
    else if (line == kRightLine)
        *lateral = 5;
    else
        return 1;
    return 0;
}

int Ground(const FakeCall* call)
{
    const float d = call->slots[2].f, l = call->slots[3].f;
    auto* point = static_cast<TrackGroundPoint*>(const_cast<void*>(call->slots[4].p));
    if (gStraight.queryResult != 0)
        return gStraight.queryResult;
    if (std::fabs(d - gStraight.holeDistance) < 0.001f && (l < gStraight.holeLeftBelow || l > gStraight.holeRightAbove))
        return 1;
    point->x = l;
    point->height = 0.5f;
    point->z = d;
    point->value.zone = gStraight.zone;
    return 0;
}

class StraightGates : public ::testing::Test {
protected:
    void SetUp() override
    {
        gStraight = Straight{};
        FakeEngineStart();
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, CentreLength);
        FakeEngineSetHandler(EC_TLN_EVAL, Eval);
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, Ground);
        gTrackSceneState = TrackSceneState{};
        gTrackSceneState.lines[TSC_LINE_CHECK_LEFT] = kLeftLine;
        gTrackSceneState.lines[TSC_LINE_CHECK_RIGHT] = kRightLine;
        gTrackSceneState.checkLinesPresent = 1;
    }
    void TearDown() override
    {
        GateFree();
        FakeEngineStop();
    }
    // Rides from track position (from, x) to (to, x) in one frame, first
    // jumping to the start as Move does.
    static void Ride(float from, float to, int mayCommit = 1, float x = 0)
    {
        Move(Vec3{x, 0, from}, Vec3{x, 0, to}, mayCommit);
    }
    // Moves from a to b in one frame, getting to a first by a way that is no
    // riding along this track: beside the gates, in frames of a metre, at
    // the track position of another stretch half a lap from where the rider
    // has come to (as off the track beside an infield), then a hair across
    // to a. So a is reached by a jump: on a lap of 200 m, one of 70 m is a
    // short cut that gains nothing.
    static void Move(const Vec3& a, const Vec3& b, int mayCommit = 1)
    {
        if (gGates.lastPositionKnown) {
            const float come = gGates.progress.known ? gGates.progress.along : 0;
            const float elsewhere = come + gStraight.length / 2;
            const float from = gGates.lastPosition.z;
            const int frames = static_cast<int>(std::ceil(std::fabs(a.z - from)));
            for (int k = 0; k <= frames; k++) {
                const Vec3 p{7, 0,
                             frames ? from + (a.z - from) * static_cast<float>(k) / static_cast<float>(frames) : a.z};
                GateTrack(&p, elsewhere, 7, mayCommit);
            }
            const Vec3 hair{a.x + 0.01f, 0, a.z};
            GateTrack(&hair, elsewhere, 7, mayCommit);
        }
        GateTrack(&a, a.z, a.x, mayCommit);
        GateTrack(&b, b.z, b.x, mayCommit);
    }
};

} // namespace

TEST_F(StraightGates, CountAndSpacingFollowTheCentreLine)
{
    struct Case {
        float length;
        int result;
        int present;
        int count;
        float spacing;
    };
    const Case cases[] = {
        {1234, 0, 1, 124, 9.952f}, {100, 0, 1, 10, 10}, {5, 0, 1, 1, 5},   {10.001f, 0, 1, 2, 5.0005f},
        {0, 0, 1, 0, 0},           {100, 1, 1, 0, 0},   {100, 0, 0, 0, 0}, // no length, no check lines
    };
    for (const Case& c : cases) {
        gStraight.length = c.length;
        gStraight.lengthResult = c.result;
        gTrackSceneState.checkLinesPresent = c.present;
        ASSERT_EQ(GateBuild(), 0);
        ASSERT_EQ(gGates.count, c.count) << c.length;
        if (c.count > 1) {
            EXPECT_NEAR(gGates.gates[1].distance, c.spacing, 0.0005f) << c.length;
        }
        for (int i = 0; i < c.count; i++) {
            const Gate& g = gGates.gates[i];
            ASSERT_FALSE(g.invalid);
            EXPECT_FLOAT_EQ(g.distance, static_cast<float>(i) * (c.length / static_cast<float>(c.count)));
            EXPECT_EQ(g.leftLateral, -5);
            EXPECT_EQ(g.rightLateral, 5);
            EXPECT_EQ(g.left.x, -5);
            EXPECT_EQ(g.left.y, 0.5f);
            EXPECT_EQ(g.right.z, g.distance);
        }
        // Always left reset, whatever was built.
        EXPECT_EQ(gGates.crossed, -1);
        EXPECT_EQ(gGates.committed, -1);
        EXPECT_EQ(gGates.lastPositionKnown, 0);
    }
    GateFree();
    EXPECT_EQ(gGates.count, 0);
    EXPECT_EQ(gGates.gates, nullptr);
}

TEST_F(StraightGates, EdgesStepInwardUpToFiveQueries)
{
    struct Case {
        float leftBelow, rightAbove; // where the ground of gate 3 begins and ends
        bool valid;
        float left, right;
    };
    const Case cases[] = {
        {-4.965f, 100, true, -4.96f, 5}, // four misses on the left, the fifth finds ground
        {-4.955f, 100, false, 0, 0},     // five misses: no left edge
        {-100, 4.965f, true, -5, 4.96f}, // the right edge steps the other way
        {-100, 4.955f, false, 0, 0},
    };
    for (const Case& c : cases) {
        gStraight.holeDistance = 30;
        gStraight.holeLeftBelow = c.leftBelow;
        gStraight.holeRightAbove = c.rightAbove;
        ASSERT_EQ(GateBuild(), 0);
        ASSERT_EQ(gGates.count, 10);
        const Gate& g = gGates.gates[3];
        EXPECT_EQ(!g.invalid, c.valid) << c.leftBelow << " " << c.rightAbove;
        if (c.valid) {
            EXPECT_NEAR(g.leftLateral, c.left, 1e-4f);
            EXPECT_NEAR(g.rightLateral, c.right, 1e-4f);
            EXPECT_NEAR(g.left.x, c.left, 1e-4f);
            EXPECT_NEAR(g.right.x, c.right, 1e-4f);
        }
        EXPECT_FALSE(gGates.gates[2].invalid);
        EXPECT_FALSE(gGates.gates[4].invalid);
    }
    // Every query failing leaves every gate invalid, and nothing ever counts.
    gStraight.queryResult = 1;
    ASSERT_EQ(GateBuild(), 0);
    for (int i = 0; i < gGates.count; i++)
        EXPECT_TRUE(gGates.gates[i].invalid);
    Ride(5, 15);
    EXPECT_EQ(gGates.crossed, -1);
}

TEST_F(StraightGates, GatesCountForwardInOrderOnly)
{
    gStraight.length = 200;
    ASSERT_EQ(GateBuild(), 0);
    float d, l;
    EXPECT_EQ(GateGetResetPoint(&d, &l), 1);

    // The first position is only recorded.
    const Vec3 start{2.5f, 0, 15};
    GateTrack(&start, 15, 2.5f, 1);
    EXPECT_EQ(gGates.crossed, -1);

    struct Step {
        float from, to;
        int mayCommit;
        int crossed, committed;
        const char* what;
    };
    const Step steps[] = {
        {15, 25, 1, 2, 2, "the first gate crossed counts whichever it is"},
        {25, 35, 1, 3, 3, "the next gate"},
        {35, 25, 1, 3, 3, "backwards through gate 3"},
        {25, 35, 1, 3, 3, "forwards through gate 3 again: not the gate after the last one"},
        {105, 115, 1, 3, 3, "gate 11 out of order, 70 m on by a jump (a short cut)"},
        {35, 45, 0, 4, 3, "without may-commit only the crossed gate moves"},
        // Only a placement ends a fall in the game, and it sets one gate
        // onto the other; here the rider rode on to the next gate.
        {45, 55, 1, 5, 5, "the committed gate takes up the gate the rider rode on to"},
        {55, 65, 1, 6, 6, ""},
        {165, 175, 1, 6, 6, "gate 17 out of order"},
        {65, 75, 1, 7, 7, ""},
    };
    for (const Step& s : steps) {
        Ride(s.from, s.to, s.mayCommit, 2.5f);
        EXPECT_EQ(gGates.crossed, s.crossed) << s.from << " -> " << s.to << ": " << s.what;
        EXPECT_EQ(gGates.committed, s.committed) << s.from << " -> " << s.to << ": " << s.what;
    }
    for (int g = 8; g < gGates.count; g++) {
        Ride(static_cast<float>(g) * 10 - 5, static_cast<float>(g) * 10 + 5, 1, 2.5f);
        EXPECT_EQ(gGates.committed, g);
    }
    const Step wrap[] = {
        {-1, 1, 1, 0, 0, "gate 0 after the last gate: the lap wraps"},
        {5, 15, 1, 1, 1, ""},
        {15, 25, 0, 2, 1, ""},
    };
    for (const Step& s : wrap) {
        Ride(s.from, s.to, s.mayCommit, 2.5f);
        EXPECT_EQ(gGates.crossed, s.crossed) << s.from << " -> " << s.to << ": " << s.what;
        EXPECT_EQ(gGates.committed, s.committed) << s.from << " -> " << s.to << ": " << s.what;
    }
    // The reset point lies where the rider crossed: 3/4 across gate 1.
    ASSERT_EQ(GateGetResetPoint(&d, &l), 0);
    EXPECT_FLOAT_EQ(d, 10);
    EXPECT_FLOAT_EQ(l, 2.5f);

    EXPECT_EQ(GateReset(), 0);
    EXPECT_EQ(GateGetResetPoint(&d, &l), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(l, 0);
}

TEST_F(StraightGates, OnlyARealCrossingCounts)
{
    ASSERT_EQ(GateBuild(), 0);
    struct Move {
        Vec3 a, b;
        bool counts;
        const char* what;
    };
    const Move moves[] = {
        {{0, 0, 9}, {0, 0, 11}, true, "straight through"},
        {{-4.9f, 0, 9}, {-4.9f, 0, 11}, true, "at the left edge"},
        {{-6, 0, 9}, {-6, 0, 11}, false, "beside the gate"},
        {{0, 0, 9}, {0, 0, 9.9f}, false, "short of the gate"},
        {{-6, 0, 9.9999f}, {6, 0, 10.0001f}, false, "nearly along the gate line"},
        {{0, 0, 10}, {0, 0, 11}, false, "starting on the gate line"},
        {{0, 0, 9}, {0, 0, 10}, true, "ending on the gate line"},
        {{1.3f, 0, 7.77f}, {0.7f, 0, 10}, true, "ending on the gate line, slanting"},
        {{-3, 0, 8}, {3, 0, 12}, true, "slanting"},
    };
    for (const Move& m : moves) {
        GateReset();
        GateTrack(&m.a, m.a.z, m.a.x, 1);
        GateTrack(&m.b, m.b.z, m.b.x, 1);
        EXPECT_EQ(gGates.crossed == 1, m.counts) << m.what;
    }
}

TEST_F(StraightGates, AFrameEndingOnAGateLineCountsItOnce)
{
    ASSERT_EQ(GateBuild(), 0);
    Ride(5, 15);
    ASSERT_EQ(gGates.crossed, 1);
    // Gate 2 lies at 20: one frame ends on it, the next leaves it.
    struct Frame {
        float z;
        int crossed;
    };
    const Frame frames[] = {{15, 1}, {20, 2}, {25, 2}, {35, 3}};
    for (const Frame& f : frames) {
        const Vec3 p{0, 0, f.z};
        GateTrack(&p, f.z, 0, 1);
        EXPECT_EQ(gGates.crossed, f.crossed) << f.z;
        EXPECT_EQ(gGates.committed, f.crossed) << f.z;
    }
}

TEST_F(StraightGates, AfterAResetTheNextResetLandsBehindTheNextFall)
{
    struct Case {
        const char* what;
        // After riding through gates 2 and 3 and falling at 38 m: how the
        // bike is put back, then where it goes until the next fall.
        bool pickUp;
        std::vector<Vec3> away;
    };
    const Case cases[] = {
        // Put 0.5 m inside the right check line at gate 3, the rider
        // wobbles across gate 4 just outside the line.
        {"reset to the guide point", false, {{4.5f, 0, 30}, {5.2f, 0, 38}, {5.3f, 0, 42}, {4, 0, 48}}},
        // The bike slid off past gates 4 to 6 outside their spans and is
        // picked up at 62 m, off the track.
        {"picked up off the gates' spans", true, {{8, 0, 62}, {3, 0, 68}, {3, 0, 72}}},
        // Picked up 30 m off the track at 62 m, the rider rides back onto it
        // at a slant, outside the gates' spans for 60 m.
        {"picked up far off", true, {{30, 0, 62}, {25, 0, 80}, {15, 0, 100}, {6, 0, 120}, {4, 0, 128}}},
    };
    gStraight.length = 200;
    for (const Case& c : cases) {
        ASSERT_EQ(GateBuild(), 0);
        Ride(15, 25);
        Ride(25, 35);
        // The fall: the bike slides on, the rider off it.
        const Vec3 slide[] = {{6, 0, 38}, {8, 0, 45}, {8, 0, 55}, {8, 0, 62}};
        for (const Vec3& p : slide)
            GateTrack(&p, p.z, p.x, 0);
        ASSERT_EQ(gGates.committed, 3) << c.what;
        float d, l;
        if (c.pickUp) {
            GateCommit();
        } else {
            ASSERT_EQ(GateGetResetPoint(&d, &l), 0);
            ASSERT_EQ(d, 30);
            GateRevert();
        }
        for (const Vec3& p : c.away)
            GateTrack(&p, p.z, p.x, 1);
        // On along the track to the next fall at 148 m.
        for (float z = c.away.back().z + 5; z <= 146; z += 5) {
            const Vec3 p{2, 0, z};
            GateTrack(&p, z, 2, 1);
        }
        const Vec3 down{2, 0, 148};
        GateTrack(&down, 148, 2, 0);
        ASSERT_EQ(GateGetResetPoint(&d, &l), 0) << c.what;
        EXPECT_EQ(d, 140) << c.what;
        EXPECT_FLOAT_EQ(l, 2) << c.what;
        GateFree();
    }
}

TEST_F(StraightGates, ThePickUpsReachGoesOverTheFinishLine)
{
    ASSERT_EQ(GateBuild(), 0);
    Ride(65, 75);
    // Down at 78, the bike slides off past gates 8 and 9 and is picked up at
    // 95 m; the rider rejoins the track across gate 1 of the next lap.
    const Vec3 slide[] = {{6, 0, 79}, {7, 0, 85}, {7, 0, 95}};
    for (const Vec3& p : slide)
        GateTrack(&p, p.z, p.x, 0);
    GateCommit();
    ASSERT_EQ(gGates.committed, 7);
    const Vec3 back[] = {{7, 0, 95}, {3, 0, 8}, {3, 0, 12}};
    for (const Vec3& p : back)
        GateTrack(&p, p.z, p.x, 1);
    EXPECT_EQ(gGates.crossed, 1);
    EXPECT_EQ(gGates.committed, 1);
}

TEST_F(StraightGates, AfterAResetAJumpGainsNothing)
{
    gStraight.length = 200;
    ASSERT_EQ(GateBuild(), 0);
    Ride(15, 25);
    GateRevert(); // back at gate 2
    struct Step {
        Vec3 a, b;
        int crossed;
        const char* what;
    };
    const Step steps[] = {
        {{4.5f, 0, 20}, {4.5f, 0, 21}, 2, "put back at gate 2"},
        {{3, 0, 45}, {3, 0, 35}, 2, "backwards through gate 4"},
        {{3, 0, 25}, {3, 0, 35}, 3, "on in order"},
        {{3, 0, 105}, {3, 0, 115}, 3, "gate 11, 70 m on by a jump"},
        {{3, 0, 35}, {3, 0, 45}, 4, ""},
    };
    for (const Step& s : steps) {
        Move(s.a, s.b);
        EXPECT_EQ(gGates.crossed, s.crossed) << s.what;
        EXPECT_EQ(gGates.committed, s.crossed) << s.what;
    }
}

TEST_F(StraightGates, AnInvalidGateIsSteppedOver)
{
    gStraight.holeDistance = 40;
    gStraight.holeLeftBelow = 10; // no ground at all across d = 40
    ASSERT_EQ(GateBuild(), 0);
    ASSERT_TRUE(gGates.gates[4].invalid);
    Ride(25, 35);
    ASSERT_EQ(gGates.crossed, 3);
    Ride(35, 45);
    EXPECT_EQ(gGates.crossed, 3); // gate 4 is not there
    Ride(45, 55);
    EXPECT_EQ(gGates.crossed, 5);
    EXPECT_EQ(gGates.committed, 5);

    // With gate 0 invalid, the lap wraps from gate 9 straight to gate 1.
    gStraight.holeDistance = 0;
    ASSERT_EQ(GateBuild(), 0);
    ASSERT_TRUE(gGates.gates[0].invalid);
    Ride(85, 95);
    Ride(-1, 1);
    EXPECT_EQ(gGates.crossed, 9);
    Ride(5, 15);
    EXPECT_EQ(gGates.crossed, 1);
}

TEST_F(StraightGates, CommitAndRevertMoveOneGateOntoTheOther)
{
    ASSERT_EQ(GateBuild(), 0);
    Ride(15, 25, 1, -2.5f); // both at gate 2, 1/4 across
    Ride(25, 35, 0, 2.5f);  // crossed gate 3, 3/4 across
    ASSERT_EQ(gGates.committed, 2);
    float d, l;
    ASSERT_EQ(GateGetResetPoint(&d, &l), 0);
    EXPECT_FLOAT_EQ(d, 20);
    EXPECT_FLOAT_EQ(l, -2.5f);

    GateCommit();
    EXPECT_EQ(gGates.committed, 3);
    ASSERT_EQ(GateGetResetPoint(&d, &l), 0);
    EXPECT_FLOAT_EQ(d, 30);
    EXPECT_FLOAT_EQ(l, 2.5f);
    // The bike was placed elsewhere: the next frame only records where.
    EXPECT_EQ(gGates.lastPositionKnown, 0);
    const Vec3 there{0, 0, 39}, past{0, 0, 41};
    GateTrack(&past, 41, 0, 0);
    EXPECT_EQ(gGates.crossed, 3);
    GateTrack(&there, 39, 0, 0);
    GateTrack(&past, 41, 0, 0);
    EXPECT_EQ(gGates.crossed, 4);
    EXPECT_EQ(gGates.committed, 3);

    // Reset to the guide point: the crossed gate goes back to the committed one.
    GateRevert();
    EXPECT_EQ(gGates.crossed, 3);
    EXPECT_EQ(gGates.crossedFraction, 0.75f);
    EXPECT_EQ(gGates.lastPositionKnown, 0);
}

TEST_F(StraightGates, WithoutGatesTheLastGoodTrackPositionIsTheResetPoint)
{
    gTrackSceneState.checkLinesPresent = 0;
    ASSERT_EQ(GateBuild(), 0);
    ASSERT_EQ(gGates.count, 0);
    float d, l;
    EXPECT_EQ(GateGetResetPoint(&d, &l), 1);

    struct Frame {
        float d, l;
        int zone, queryResult, mayCommit;
        float resetD, resetL;
    };
    const Frame frames[] = {
        {10, 1, 0, 0, 1, 10, 1}, {20, 2, 1, 0, 1, 10, 1}, // not on the main line's ground
        {30, 3, 0, 1, 1, 10, 1},                          // no ground there
        {40, 4, 0, 0, 0, 10, 1},                          // the rider's state forbids it
        {50, 5, 0, 0, 1, 50, 5},
    };
    for (const Frame& f : frames) {
        gStraight.zone = f.zone;
        gStraight.queryResult = f.queryResult;
        const Vec3 p{f.l, 0, f.d};
        GateTrack(&p, f.d, f.l, f.mayCommit);
        ASSERT_EQ(GateGetResetPoint(&d, &l), 0);
        EXPECT_EQ(d, f.resetD);
        EXPECT_EQ(l, f.resetL);
        EXPECT_EQ(gGates.lastPositionKnown, 0);
    }
    const FakeCall* query = FakeEngineLastCall(EC_PHY_TRACK_LAYER_QUERY);
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->slots[0].i, 1); // world 1
    EXPECT_EQ(query->slots[1].i, 0); // the main centre line
    GateReset();
    EXPECT_EQ(GateGetResetPoint(&d, &l), 1);
}

// ---- The demo circuit ----

namespace {

const std::string kDemoDir = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

class DemoGates : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        ASSERT_EQ(SrfOpen(&PhyWorldGet(1)->surface, (kDemoDir + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr,
                          nullptr, 0, 0),
                  0)
            << "run the build first: the demo circuit is generated into " << kDemoDir;
        FakeEngineStart();
        for (int op : {EC_PHY_TRACK_GET_CENTRE_LENGTH, EC_PHY_TRACK_LAYER_QUERY, EC_PHY_TRACK_LOAD_LINE, EC_TLN_EVAL,
                       EC_TLN_FREE})
            FakeEnginePassThrough(op);
        gTrackSceneState = TrackSceneState{};
        int* lines = gTrackSceneState.lines;
        ASSERT_EQ(EngPhyTrackLoadLine(1, &lines[TSC_LINE_CHECK_LEFT], (kDemoDir + "checkleft.tl").c_str(), 0, 1), 0);
        ASSERT_EQ(EngPhyTrackLoadLine(1, &lines[TSC_LINE_CHECK_RIGHT], (kDemoDir + "checkright.tl").c_str(), 0, 1), 0);
        gTrackSceneState.checkLinesPresent = 1;
        ASSERT_EQ(EngPhyTrackGetCentreLength(1, &length_), 0);
    }
    void TearDown() override
    {
        GateFree();
        EngTlnFree(gTrackSceneState.lines[TSC_LINE_CHECK_LEFT]);
        EngTlnFree(gTrackSceneState.lines[TSC_LINE_CHECK_RIGHT]);
        gTrackSceneState = TrackSceneState{};
        FakeEngineStop();
        PhyShutdown();
    }
    // The world point on the centre line at distance d.
    static Vec3 Centre(float d)
    {
        SurfaceContact c{};
        EXPECT_EQ(PhyTrackLayerQuery(1, 0, d, 0, &c), 0) << d;
        return Vec3{c.x, c.height, c.z};
    }
    // Rides along the centre line from distance a to b in one frame.
    static void Ride(float a, float b, int mayCommit = 1)
    {
        const Vec3 from = Centre(a), to = Centre(b);
        GateTrack(&from, a, 0, mayCommit);
        GateTrack(&to, b, 0, mayCommit);
    }
    float length_ = 0;
};

} // namespace

TEST_F(DemoGates, GatesEveryTenMetresBetweenTheCheckLines)
{
    ASSERT_GT(length_, 1000);
    ASSERT_EQ(GateBuild(), 0);
    const int n = static_cast<int>(std::ceil(length_ / 10));
    ASSERT_EQ(gGates.count, n);
    const float spacing = length_ / static_cast<float>(n);
    EXPECT_LE(spacing, 10);
    EXPECT_GT(spacing, 9.9f);
    int valid = 0;
    for (int i = 0; i < n; i++) {
        const Gate& g = gGates.gates[i];
        EXPECT_FLOAT_EQ(g.distance, static_cast<float>(i) * spacing);
        if (g.invalid)
            continue;
        valid++;
        // The left line lies on the negative side; the gate spans the track.
        EXPECT_LT(g.leftLateral, 0) << i;
        EXPECT_GT(g.rightLateral, 0) << i;
    }
    EXPECT_EQ(valid, n);
    // On the start-finish straight (d, l) is the world point (l, 0, d).
    const Gate& g = gGates.gates[10];
    EXPECT_NEAR(g.left.x, g.leftLateral, 0.01f);
    EXPECT_NEAR(g.left.z, g.distance, 0.01f);
    EXPECT_NEAR(g.right.x, g.rightLateral, 0.01f);
}

TEST_F(DemoGates, ALapAroundTheCircuitWrapsToGateZero)
{
    ASSERT_EQ(GateBuild(), 0);
    const float spacing = gGates.gates[1].distance;
    // Ride the whole lap in frames shorter than a gate's spacing.
    float d = spacing / 2;
    int expected = -1;
    while (d + 4 < length_) {
        Ride(d, d + 4);
        d += 4;
        const int passed = static_cast<int>(d / spacing);
        if (passed >= 1)
            expected = passed;
        ASSERT_EQ(gGates.crossed, expected) << d;
        ASSERT_EQ(gGates.committed, expected) << d;
    }
    ASSERT_EQ(gGates.crossed, gGates.count - 1);
    Ride(length_ - 2, 2);
    EXPECT_EQ(gGates.crossed, 0);
    float resetD, resetL;
    ASSERT_EQ(GateGetResetPoint(&resetD, &resetL), 0);
    EXPECT_EQ(resetD, 0);
    EXPECT_NEAR(resetL, 0, 0.5f);
    // Backwards across gate 0 changes nothing.
    Ride(2, length_ - 2);
    EXPECT_EQ(gGates.crossed, 0);
}
TEST_F(DemoGates, AShortCutAcrossTheInfieldCountsNothingWithOrWithoutAReset)
{
    ASSERT_EQ(GateBuild(), 0);
    const float spacing = gGates.gates[1].distance;
    // From the centre line at 620 m straight across the infield to the line
    // at 1,050 m (about 50 m away, 430 m on), then along it through the gate
    // at 1,060 m.
    const Vec3 from = Centre(620), to = Centre(1050);
    ASSERT_LT(std::hypot(to.x - from.x, to.z - from.z), 60);
    for (bool reset : {false, true}) {
        GateReset();
        for (float d = 580; d < 620; d += 4)
            Ride(d, d + 4);
        const int held = gGates.committed;
        ASSERT_NEAR(gGates.gates[held].distance, 615, spacing);
        if (reset)
            GateRevert();
        GateTrack(&from, 620, 0, 1);
        for (int k = 1; k <= 20; k++) {
            const float f = static_cast<float>(k) / 20;
            const Vec3 p{from.x + f * (to.x - from.x), from.y, from.z + f * (to.z - from.z)};
            GateTrack(&p, 620 + f * 430, 0, 1);
        }
        for (float d = 1050; d < 1070; d += 4) {
            const Vec3 p = Centre(d + 4);
            GateTrack(&p, d + 4, 0, 1);
        }
        EXPECT_EQ(gGates.crossed, held) << (reset ? "after a reset" : "riding on");
        EXPECT_EQ(gGates.committed, held) << (reset ? "after a reset" : "riding on");
    }
}

TEST_F(DemoGates, AfterAFallOrAResetAGateGainsOnlyTheTrackComeAlong)
{
    // The rider's way, in frames of at most a metre, each fed at the track
    // position the physics gives the point as the game asks it (the nearest
    // stretch's: beside the infield, another stretch's).
    struct Leg {
        enum Kind { kTo, kAlong, kWide, kCircles, kCirclesBack, kPickUp, kGuide } kind;
        // kTo: the world point (a, b); kAlong: on to distance a on the centre
        // line, round the lap if need be; kWide: on to distance a, the
        // lateral offset going evenly to b; kCircles: round (a, b), and
        // kCirclesBack the other way round
        float a = 0, b = 0;
        int onBike = 1; // 0 while the bike slides with the rider off it
    };
    struct Case {
        const char* what;
        float start; // on the centre line
        std::vector<Leg> legs;
        float resetAt;            // the reset point after a fall at the end
        float resetLateral = NAN; // and its lateral offset, where it matters
    };
    const float held = 617.9f; // the gate before 620 m
    const Case cases[] = {
        {"cut across the infield, fell beside the later stretch and picked up",
         580,
         {{Leg::kAlong, 620}, {Leg::kTo, 40, 636}, {Leg::kTo, 43, 614, 0}, {Leg::kPickUp}, {Leg::kAlong, 1100}},
         held},
        {"reset, 300 m of circles in the infield, then across",
         580,
         {{Leg::kAlong, 620},
          {Leg::kTo, 8, 630, 0},
          {Leg::kGuide},
          {Leg::kTo, 15, 640},
          {Leg::kCircles, 25, 640},
          {Leg::kTo, 42, 650},
          {Leg::kAlong, 1100}},
         held},
        {"300 m of circles the other way round, across the middle of the infield, then across",
         580,
         {{Leg::kAlong, 620}, {Leg::kTo, 35, 640}, {Leg::kCircles, 25, 640}, {Leg::kTo, 42, 650}, {Leg::kAlong, 1100}},
         held},
        {"zig-zags across the middle of the infield, on along it, then across",
         580,
         {{Leg::kAlong, 620},
          {Leg::kTo, 20, 630},
          {Leg::kTo, 30, 640},
          {Leg::kTo, 20, 650},
          {Leg::kTo, 30, 660},
          {Leg::kTo, 20, 670},
          {Leg::kTo, 30, 680},
          {Leg::kTo, 42, 690},
          {Leg::kAlong, 1100}},
         held},
        {"fell, slid off past three gates, picked up and rode back on",
         580,
         {{Leg::kAlong, 620},
          {Leg::kTo, -4, 624, 0},
          {Leg::kTo, -10, 640, 0},
          {Leg::kTo, -12, 655, 0},
          {Leg::kPickUp},
          {Leg::kTo, -5, 664},
          {Leg::kAlong, 700}},
         697.6f},
        {"reset, the next gate missed by centimetres",
         580,
         {{Leg::kAlong, 620},
          {Leg::kTo, 8, 630, 0},
          {Leg::kGuide},
          {Leg::kTo, 6.35f, 619},
          {Leg::kTo, 6.35f, 630},
          {Leg::kTo, 4, 634},
          {Leg::kAlong, 660}},
         657.8f},
        // Honest rides outside the gates' spans, each followed by a fall.
        {"ran wide 16 m onto the grass, fell 450 m on",
         960,
         {{Leg::kAlong, 990},
          {Leg::kWide, 1000, -16},
          {Leg::kWide, 1030, -16},
          {Leg::kWide, 1045, 0},
          {Leg::kAlong, 1500}},
         1494.9f},
        {"ran wide, fell on the next lap before the place of it",
         960,
         {{Leg::kAlong, 990},
          {Leg::kWide, 1000, -16},
          {Leg::kWide, 1030, -16},
          {Leg::kWide, 1045, 0},
          {Leg::kAlong, 905}},
         897.0f},
        {"ran wide 17 m in the long right-hander, fell 620 m on",
         2100,
         {{Leg::kAlong, 2138},
          {Leg::kWide, 2160, -16.9f},
          {Leg::kWide, 2210, -16.9f},
          {Leg::kWide, 2228, 0},
          {Leg::kAlong, 2851}},
         2850.3f},
        {"rode through the pit lane, 19 m off the centre line, fell 580 m after it",
         0,
         {{Leg::kAlong, 20}, {Leg::kWide, 150, -19}, {Leg::kWide, 600, -19}, {Leg::kWide, 720, 0}, {Leg::kAlong, 1300}},
         1295.6f},
        {"30 m onto the grass beside the infield and back to 15 m, picked up, rode back on and fell",
         610,
         {{Leg::kAlong, 650},
          {Leg::kWide, 655, 30},
          {Leg::kWide, 660, 15},
          {Leg::kPickUp},
          {Leg::kWide, 700, 0},
          {Leg::kAlong, 720}},
         717.6f},
        {"the same, and 350 m more of riding",
         610,
         {{Leg::kAlong, 650},
          {Leg::kWide, 655, 30},
          {Leg::kWide, 660, 15},
          {Leg::kPickUp},
          {Leg::kWide, 700, 0},
          {Leg::kAlong, 1070}},
         1066.4f},
        // The lane leaves the track at 20 m and runs 19 m off it from 150 m.
        {"fell 400 m into the pit lane",
         0,
         {{Leg::kAlong, 20}, {Leg::kWide, 150, -19}, {Leg::kWide, 550, -19}},
         550.0f,
         -19.0f},
        // The main straight's infield is 50 m across: from 26 m into it the
        // nearest stretch is the one beyond the hairpin.
        {"ran 28 m into the infield for 60 m, fell at 1,100 m",
         580,
         {{Leg::kAlong, 680}, {Leg::kTo, 28, 700}, {Leg::kTo, 28, 760}, {Leg::kTo, 4, 780}, {Leg::kAlong, 1100}},
         1096.3f},
        {"slid 70 m along the infield 28 m off, picked up, fell at 1,100 m",
         580,
         {{Leg::kAlong, 680},
          {Leg::kTo, 28, 690, 0},
          {Leg::kTo, 28, 760, 0},
          {Leg::kPickUp},
          {Leg::kTo, 4, 780},
          {Leg::kAlong, 1100}},
         1096.3f},
        // Picked up in the hairpin after a fall at 790 m.
        {"300 m of circles round the hairpin's centre, then across to the far stretch",
         700,
         {{Leg::kAlong, 790},
          {Leg::kTo, 10, 800, 0},
          {Leg::kPickUp},
          {Leg::kCircles, 25, 800},
          {Leg::kTo, 45, 700},
          {Leg::kAlong, 1100}},
         787.3f},
        {"the same circles the other way round",
         700,
         {{Leg::kAlong, 790},
          {Leg::kTo, 10, 800, 0},
          {Leg::kPickUp},
          {Leg::kCirclesBack, 25, 800},
          {Leg::kTo, 45, 700},
          {Leg::kAlong, 1100}},
         787.3f},
    };
    ASSERT_EQ(GateBuild(), 0);
    Vec3 at{};
    int unplaced = 0;
    // Where the way stands on the main centre line, for kWide.
    float pathD = 0, pathL = 0;
    auto feed = [&](int mayCommit) {
        float d = 0, l = 0;
        if (PhyTrackContactQuery(1, at.x, at.z, at.y, &d, &l) == 0)
            GateTrack(&at, d, l, mayCommit);
        else
            unplaced++;
    };
    auto go = [&](const Vec3& to, int mayCommit) {
        const Vec3 from = at;
        const int frames = std::max(1, static_cast<int>(std::ceil(std::hypot(to.x - from.x, to.z - from.z))));
        for (int k = 1; k <= frames; k++) {
            const float f = static_cast<float>(k) / static_cast<float>(frames);
            at = Vec3{from.x + f * (to.x - from.x), from.y + f * (to.y - from.y), from.z + f * (to.z - from.z)};
            feed(mayCommit);
        }
    };
    // A metre of centre line a frame from d on to the lap's distance to.
    auto wide = [&](float d, float to, float fromLateral, float toLateral, int mayCommit) {
        const float way = std::fmod(to - d + 2 * length_, length_);
        for (float k = 0; k <= way; k += 1) {
            const float f = way > 0 ? k / way : 1;
            SurfaceContact c{};
            ASSERT_EQ(
                PhyTrackLayerQuery(1, 0, std::fmod(d + k, length_), fromLateral + f * (toLateral - fromLateral), &c),
                0);
            go(Vec3{c.x, c.height, c.z}, mayCommit);
        }
        pathD = to;
        pathL = toLateral;
    };
    for (const Case& c : cases) {
        GateReset();
        unplaced = 0;
        at = Centre(c.start);
        pathD = c.start;
        pathL = 0;
        feed(1);
        for (const Leg& leg : c.legs) {
            switch (leg.kind) {
            case Leg::kTo:
                go(Vec3{leg.a, 0.5f, leg.b}, leg.onBike);
                break;
            case Leg::kAlong: {
                float d = 0, l = 0;
                ASSERT_EQ(PhyTrackContactQuery(1, at.x, at.z, at.y, &d, &l), 0);
                wide(std::ceil(d), leg.a, 0, 0, leg.onBike);
                break;
            }
            case Leg::kWide:
                wide(pathD, leg.a, pathL, leg.b, leg.onBike);
                break;
            case Leg::kCircles:
            case Leg::kCirclesBack: {
                const float r = std::hypot(at.x - leg.a, at.z - leg.b), from = std::atan2(at.z - leg.b, at.x - leg.a);
                const float turn = leg.kind == Leg::kCircles ? 1.0f : -1.0f;
                for (float way = 1; way <= 300; way += 1)
                    go(Vec3{leg.a + r * std::cos(from + turn * way / r), 0.5f,
                            leg.b + r * std::sin(from + turn * way / r)},
                       leg.onBike);
                break;
            }
            case Leg::kPickUp: // where it lies
                GateCommit();
                feed(1);
                break;
            case Leg::kGuide: { // beside the nearer check line, as the reset guide puts it
                float d = 0, l = 0;
                ASSERT_EQ(GateGetResetPoint(&d, &l), 0);
                const Gate& g = gGates.gates[gGates.committed];
                const float lateral = std::fabs(l - g.leftLateral) < std::fabs(l - g.rightLateral)
                                          ? g.leftLateral + 0.5f
                                          : g.rightLateral - 0.5f;
                SurfaceContact p{};
                ASSERT_EQ(PhyTrackLayerQuery(1, 0, d, lateral, &p), 0);
                at = Vec3{p.x, p.height, p.z};
                GateRevert();
                feed(1);
                break;
            }
            }
        }
        // Down at the end: the bike slides on a metre.
        go(Vec3{at.x + 0.5f, at.y, at.z + 0.5f}, 0);
        EXPECT_EQ(unplaced, 0) << c.what;
        float d = 0, l = 0;
        ASSERT_EQ(GateGetResetPoint(&d, &l), 0) << c.what;
        EXPECT_NEAR(d, c.resetAt, 0.05f) << c.what;
        if (!std::isnan(c.resetLateral)) {
            EXPECT_NEAR(l, c.resetLateral, 0.05f) << c.what;
        }
    }
}
