// The rider's pose against the recording engine: which gesture plays which
// track, the feet's slot weight, body and head lean, the hands on grips and
// levers, boots, knees over the track, the rider off the bike, and a rider
// that is not drawn.
#include <algorithm>
#include <cmath>
#include <map>

#include "game/presentation/rdr_visual.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/pose_fixture.h"

namespace {

using namespace posefix;

// NAN stands for "no call set this", so a test can tell a track whose position or value was left
// alone from one set to 0. A NAN also fails EXPECT_NEAR, so a track that was expected but not
// played is caught by the ordinary value checks.
struct Played {
    int state = 0;
    float pos = NAN;
    float value = NAN;
};

// Every track's last state, position and value in this frame, by name;
// stopped tracks are left out.
std::map<std::string, Played> Tracks()
{
    std::map<std::string, Played> out;
    for (int n = 0; n < FakeEngineCallCount(); n++) {
        const FakeCall* c = FakeEngineGetCall(n);
        // The first slot holds the model instance. Calls for any other instance are dropped here,
        // before their second slot is read as a track.
        if (c->slots[0].i != kRider)
            continue;
        const std::string name = TrackNameOf(c->slots[1].i);
        // The log is replayed in order: a stop wipes what came before it, and a later set call
        // starts a new entry with NAN in the fields it doesn't touch. A pose that stops a track
        // and then plays it again is therefore counted as playing it.
        if (c->opcode == EC_MDL_ANIM_STOP)
            out.erase(name);
        else if (c->opcode == EC_MDL_ANIM_SET_STATE)
            out[name].state = c->slots[2].i;
        else if (c->opcode == EC_MDL_ANIM_SET_POSITION)
            out[name].pos = c->slots[2].f;
        else if (c->opcode == EC_MDL_ANIM_SET_VALUE)
            out[name].value = c->slots[2].f;
    }
    return out;
}

// The last link setting of link: kind and release weight.
std::pair<int, float> LinkOf(int link)
{
    // A kind of -1 means that no call touched this link, which differs from kind 0, an explicit
    // release.
    std::pair<int, float> out = {-1, 0};
    for (int n = 0; n < FakeEngineCallCount(); n++) {
        const FakeCall* c = FakeEngineGetCall(n);
        // No break here: a link may be set more than once in a frame, and the last setting is the
        // one wanted. Only the link number is compared, not the instance.
        if (c->opcode == EC_MDL_SET_ATTACHMENT && c->slots[1].i == link)
            out = {c->slots[2].i, c->slots[6].f};
    }
    return out;
}

// The weight of the last call in the frame, or NAN if there was none, which makes EXPECT_NEAR fail
// instead of passing for a weight of 0.
float SlotWeight()
{
    const FakeCall* c = FakeEngineLastCall(EC_MDL_SET_SLOT_WEIGHT);
    return c == nullptr ? NAN : c->slots[2].f;
}

// Poses the rider alone through RdrPoseRider and reads the result back from the engine's call log
// with Tracks, LinkOf and SlotWeight.
class RdrRider : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartPoseLog();
        gGlobalSettings.debugLinks = 0;
        parts_ = FullParts();
        tel_ = UprightTelemetry();
    }
    void TearDown() override { FakeEngineStop(); }
    void Pose(int weather = 0, int visibility = 0)
    {
        // A new log and an empty owner for each pose, so the helpers see one frame only and
        // nothing kept in the owner carries over from the case before.
        StartPoseLog();
        owner_ = {};
        EXPECT_EQ(RdrPoseRider(&owner_, &parts_, &tel_, weather, visibility), 0);
    }
    BikeGfx owner_ = {};
    BgfxParts parts_ = {};
    // Kept between the poses of one test, unlike owner_. A loop over cases has to set each field
    // its cases depend on, or the value from the previous case stays in force.
    BikeTelemetry tel_ = {};
};

TEST(RdrAnimState, GestureKindsWithATrackPlayItAndStandingOnesTheirSeatedTwin)
{
    // Kinds 0 to 15 stand for themselves. In the second row, which starts at 16, only 26, 27, 28
    // and 29 give a track: 3, 4, 6 and 7. The rest give 0.
    const int expected[32] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                              0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,  4,  6,  7,  0,  0};
    for (int kind = 0; kind < 32; kind++)
        EXPECT_EQ(RdrAnimStateOf(kind), expected[kind]) << kind;
    // One below and one above the table's range: both must fall back to 0.
    EXPECT_EQ(RdrAnimStateOf(-1), 0);
    EXPECT_EQ(RdrAnimStateOf(32), 0);
}

TEST_F(RdrRider, TheFootPhaseWeighsSlotOneAndPicksTheFootTracks)
{
    struct Case {
        float phase, side;
        int dab;
        float weight;
        const char* single;
        const char* both;
        float pos;
    } cases[] = {
        {-0.75f, -0.4f, 0, 0.5f, "'left foot stop'", "'both feet stop'", 0.25f},
        {-0.5f, 0.4f, 0, 1, "'right foot stop'", "'both feet stop'", 0.5f},
        {0, -0.4f, 0, 1, "'left foot start'", "'both feet start'", 0},
        {0.5f, 0.4f, 0, 1, "'right foot start'", "'both feet start'", 0.5f},
        {0.75f, 0.4f, 0, 0.5f, "'right foot start'", "'both feet start'", 0.75f},
        {-1, 0.4f, -1, 0.4f, "'dangling leg left'", nullptr, 0},
        {1, 0.4f, 1, 0.4f, "'dangling leg right'", nullptr, 0},
        {1.5f, 0.4f, 0, 0, nullptr, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        tel_.stopRatio = c.phase;
        tel_.footSide = c.side;
        tel_.dabSide = c.dab;
        // A dangling leg is weighed by amount times blend, 0.8 x 0.5 = 0.4. Both are set in every
        // case, so the rows with dab 0 also show that they have no effect without a side.
        tel_.dabAmount = 0.8f;
        tel_.dabBlend = 0.5f;
        Pose();
        EXPECT_NEAR(SlotWeight(), c.weight, 1e-5f);
        auto tracks = Tracks();
        if (c.single != nullptr && c.both != nullptr) {
            // The sign of footSide picks the left or right track and its size is the share of that
            // track: 0.4 to the single foot, the remaining 0.6 to both feet.
            EXPECT_NEAR(tracks[c.single].value, 0.4f, 1e-6f);
            EXPECT_NEAR(tracks[c.single].pos, c.pos, 1e-6f);
            EXPECT_NEAR(tracks[c.both].value, 0.6f, 1e-6f);
            EXPECT_NEAR(tracks[c.both].pos, c.pos, 1e-6f);
        } else if (c.single != nullptr) {
            // The dangling leg plays whole at its first key.
            EXPECT_EQ(tracks[c.single].state, 1);
            EXPECT_EQ(tracks[c.single].value, 1);
            EXPECT_TRUE(std::isnan(tracks[c.single].pos));
        }
        // Counts whatever plays for the feet, so a track of the wrong side or phase that plays as
        // well is caught, not only a missing one.
        int feet = 0;
        for (const auto& [name, t] : tracks)
            feet += name.find("foot") != std::string::npos || name.find("feet") != std::string::npos ||
                    name.find("dangling") != std::string::npos;
        EXPECT_EQ(feet, c.single == nullptr ? 0 : c.both == nullptr ? 1 : 2);
    }
}

// Braking blends over fore-aft -1 to 0, accelerating over 0 to 2, which is why 1 is half and half.
// The standing ratio of 0.2 is taken off first, leaving 0.8 to share, so -0.5 gives 0.4 and 0.4.
TEST_F(RdrRider, BodyAndHeadBlendByForeAftLateralStandingAndLean)
{
    struct Case {
        float foreAft;
        int standing; // the standing tracks exist
        const char* first;
        float firstValue;
        const char* second;
        float secondValue;
    } cases[] = {
        {-1, 1, "leaning braking", 0.8f, "leaning", 0},
        {-0.5f, 1, "leaning braking", 0.4f, "leaning", 0.4f},
        {0, 1, "leaning", 0.8f, "leaning accelerating", 0},
        {1, 0, "leaning", 0.5f, "leaning accelerating", 0.5f}, // half and half
        {2, 1, "leaning", 0, "leaning accelerating", 0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foreAft);
        parts_ = FullParts();
        // Without the standing tracks nothing is taken off for standing: the two seated tracks
        // share a full 1, hence 0.5 each in that case. FullParts above puts the handles back for
        // the next case.
        if (!c.standing)
            parts_.animLeanStanding = parts_.animHeadStanding = 0;
        tel_.riderPitch = c.foreAft;
        tel_.riderLean = 0.5f;
        tel_.standRatio = 0.2f;
        tel_.contactLineLean = 25;
        Pose();
        auto tracks = Tracks();
        // Skips the seven letters of "leaning" and keeps the rest, so "leaning braking" becomes
        // 'headlean braking' and plain "leaning" becomes 'headlean'.
        const std::string head = std::string("'headlean") + (c.first + 7) + "'";
        const std::string headSecond = std::string("'headlean") + (c.second + 7) + "'";
        EXPECT_NEAR(tracks[std::string("'") + c.first + "'"].value, c.firstValue, 1e-6f);
        EXPECT_NEAR(tracks[std::string("'") + c.second + "'"].value, c.secondValue, 1e-6f);
        // Positions run from one side to the other with upright in the middle: a lean of 0.5 lies
        // at (1 - 0.5) / 2 = 0.25. The head follows contactLineLean instead, and (1 - 25 / 50) / 2
        // happens to give the same number.
        EXPECT_NEAR(tracks[std::string("'") + c.first + "'"].pos, 0.25f, 1e-6f);
        EXPECT_NEAR(tracks[head].value, c.firstValue, 1e-6f);
        EXPECT_NEAR(tracks[headSecond].value, c.secondValue, 1e-6f);
        EXPECT_NEAR(tracks[head].pos, 0.25f, 1e-6f); // 25 of 50 degrees
        EXPECT_EQ(tracks.count("'leaning standing'"), static_cast<size_t>(c.standing));
        if (c.standing) {
            EXPECT_NEAR(tracks["'leaning standing'"].value, 0.2f, 1e-6f);
            EXPECT_NEAR(tracks["'headlean standing'"].pos, 0.25f, 1e-6f);
        }
    }
    // Beyond the lean limit the head stays at its ends.
    for (float lean : {60.0f, -80.0f}) {
        // Fore-aft is still 2 from the last case, so 'headlean' has weight 0 here, yet its
        // position must still be set.
        tel_.contactLineLean = lean;
        Pose();
        EXPECT_EQ(Tracks()["'headlean'"].pos, lean > 0 ? 0 : 1);
    }
}

// State 0 plays the gesture whole and ignores the blend; states 1 and 2 weigh it by the blend. For
// the hands, kind 2 is a held grip with its release weight and kind 0 a free hand. Pushing
// backwards loosens the right hand; looking back left, the tear-off and the complaint loosen the
// left.
TEST_F(RdrRider, GesturesPlayTheirTracksAndLoosenTheHands)
{
    struct Case {
        int kind, state;
        float blend, stop, foreAft;
        std::map<std::string, float> values;
        int leftHand;
        float leftWeight;
        int rightHand;
        float rightWeight;
    } cases[] = {
        {1, 0, 0, -1, 0, {{"'push forwards'", 1}}, 2, 0, 2, 0},
        {2, 1, 0.3f, -1, 0, {{"'push backwards'", 0.3f}}, 2, 0, 2, 0.3f},
        {2, 0, 0, -1, 0, {{"'push backwards'", 1}}, 2, 0, 0, 0},
        {26, 0, 0, -0.25f, 0, {{"'LookBack Left'", 0.25f}, {"'LookBack Left Stop'", 0.75f}}, 0, 0, 2, 0},
        {27, 2, 0.5f, -1, 0, {{"'LookBack Right'", 0.5f}}, 2, 0, 2, 0},
        {5, 2, 0.4f, -1, 1.5f, {{"'Tearoff'", 0.2f}, {"'Tearoff Speed'", 0.2f}}, 2, 0.4f, 2, 0},
        {5, 0, 0, -1, 0.5f, {{"'Tearoff'", 1}}, 0, 0, 2, 0},
        {28, 1, 0.6f, -1, 0, {{"'Complaint'", 0.6f}}, 2, 0.6f, 2, 0},
        {8, 0, 0, -1, 0, {{"'Frustration'", 1}}, 2, 0, 2, 0},
        {20, 0, 0, -1, 0, {}, 2, 0, 2, 0},
    };
    // Each of these is checked in every case, so a gesture that plays when it should not fails
    // too. 'Celebration' is listed only for that: no case expects it.
    const char* gestures[] = {"'push forwards'",  "'push backwards'", "'LookBack Left'", "'LookBack Left Stop'",
                              "'LookBack Right'", "'Tearoff'",        "'Tearoff Speed'", "'Complaint'",
                              "'Celebration'",    "'Frustration'"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        tel_.gestureKind = c.kind;
        tel_.gestureState = c.state;
        tel_.gestureBlend = c.blend;
        tel_.gesturePhase = 0.7f;
        // The stop phase also splits the look back to the left: at -0.25 the moving track gets
        // 0.25 and the stop track 0.75. At -1 the stop track must not play at all.
        tel_.stopRatio = c.stop;
        // Fore-aft splits the tear-off: at 1.5 the blend of 0.4 is halved into 0.2 and 0.2, while
        // at 0.5 the plain track keeps everything.
        tel_.riderPitch = c.foreAft;
        Pose();
        auto tracks = Tracks();
        for (const char* g : gestures) {
            const auto it = c.values.find(g);
            EXPECT_EQ(tracks.count(g), it != c.values.end() ? 1u : 0u) << g;
            if (it != c.values.end()) {
                EXPECT_NEAR(tracks[g].value, it->second, 1e-6f) << g;
                EXPECT_NEAR(tracks[g].pos, 0.7f, 1e-6f) << g;
            }
        }
        EXPECT_EQ(LinkOf(parts_.leftHandLink).first, c.leftHand);
        EXPECT_NEAR(LinkOf(parts_.leftHandLink).second, c.leftWeight, 1e-6f);
        EXPECT_EQ(LinkOf(parts_.rightHandLink).first, c.rightHand);
        EXPECT_NEAR(LinkOf(parts_.rightHandLink).second, c.rightWeight, 1e-6f);
    }
}

// When both the gesture and the arm loosen the hand, the arm's setting has to come last, since
// LinkOf reports the last call. A hand the gesture has already freed must not be linked again by
// the arm's fade.
TEST_F(RdrRider, TheRaisedArmLetsGoOfTheLeftGripUnlessAGestureAlreadyHas)
{
    struct Case {
        int kind, gestureState, armState;
        int kindExpected;
        float weight;
    } cases[] = {
        {0, 0, 0, 0, 0},    // raised: the arm is off the grip
        {0, 0, 1, 2, 0.3f}, // raising: let go by its fade
        {6, 0, 1, 0, 0},    // the complaint already let go
        {6, 1, 1, 2, 0.3f}, // the complaint fading in holds by 0.5, the arm then by its fade
    };
    for (const Case& c : cases) {
        tel_.gestureKind = c.kind;
        tel_.gestureState = c.gestureState;
        tel_.gestureBlend = 0.5f;
        tel_.armRaise = 1;
        tel_.armRaiseTime = 0.4f;
        tel_.armRaiseState = c.armState;
        tel_.armRaisePhase = 0.3f;
        Pose();
        EXPECT_EQ(LinkOf(parts_.leftHandLink).first, c.kindExpected) << c.kind << " " << c.armState;
        EXPECT_NEAR(LinkOf(parts_.leftHandLink).second, c.weight, 1e-6f);
        // The position comes from armRaiseTime (0.4), not from armRaisePhase (0.3), which only
        // fades the link.
        EXPECT_NEAR(Tracks()["'Raise Arm'"].pos, 0.4f, 1e-6f);
    }
}

// The reach has two halves. At u = 0.25 the blend track stands at 2 x 0.25 = 0.5 and shares the
// weight with the throttle. At u = 0.75 it has reached its end, the throttle is gone and the
// weight is shared with the lever. Once the hand is over, the lever has all of it and the blend
// track stays on at weight 0.
TEST_F(RdrRider, HandsReachOverToTheLeversAndTheThrottleHandLetsGo)
{
    struct Case {
        int hand, blending;
        float u;
        float blendPos, blendValue, lever, throttle; // NAN: not played
    } cases[] = {
        {0, 0, 0, NAN, NAN, NAN, 1},
        {1, 0, 0, 1, 0, 1, NAN},
        {1, 1, 0.25f, 0.5f, 0.5f, NAN, 0.5f},
        {1, 1, 0.75f, 1, 0.5f, 0.5f, NAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.u);
        tel_.clutchHand = tel_.brakeHand = c.hand;
        tel_.clutchHandState = tel_.brakeHandState = c.blending;
        tel_.clutchHandPhase = tel_.brakeHandPhase = c.u;
        tel_.clutchHandInput = tel_.brakeHandInput = 0.9f;
        tel_.throttleInput = 0.3f;
        Pose();
        auto tracks = Tracks();
        for (auto [blend, lever] :
             {std::pair{"'Clutch Blend'", "'Clutch'"}, {"'Front Brake Blend'", "'Front Brake'"}}) {
            // Presence is checked apart from the values: a track at weight 0 still counts as
            // played, while NAN in the table demands that it is absent.
            EXPECT_EQ(tracks.count(blend), std::isnan(c.blendPos) ? 0u : 1u);
            EXPECT_EQ(tracks.count(lever), std::isnan(c.lever) ? 0u : 1u);
            if (!std::isnan(c.blendPos)) {
                EXPECT_NEAR(tracks[blend].pos, c.blendPos, 1e-6f);
                EXPECT_NEAR(tracks[blend].value, c.blendValue, 1e-6f);
            }
            if (!std::isnan(c.lever)) {
                EXPECT_NEAR(tracks[lever].value, c.lever, 1e-6f);
                EXPECT_NEAR(tracks[lever].pos, 0.9f, 1e-6f);
            }
        }
        EXPECT_EQ(tracks.count("'Throttle'"), std::isnan(c.throttle) ? 0u : 1u);
        if (!std::isnan(c.throttle)) {
            EXPECT_NEAR(tracks["'Throttle'"].value, c.throttle, 1e-6f);
            EXPECT_NEAR(tracks["'Throttle'"].pos, 0.3f, 1e-6f);
        }
    }
}

// Here kind 1 is a boot held on its peg with its release weight, and kind 0 a free boot. A foot
// going down releases by 1 - |stop|, so -0.25 gives 0.75. With the push fading in at 0.3 and stop
// at -0.9, the foot asks for only 0.1 and 0.3 wins. Pushing loosens the right boot only.
TEST_F(RdrRider, BootsHoldThePegsUnlessAFootDanglesGoesDownOrPushes)
{
    struct Case {
        int dab, fading, kind, gestureState;
        float stop;
        int left;
        float leftWeight;
        int right;
        float rightWeight;
    } cases[] = {
        {0, 0, 0, 0, -1, 1, 0, 1, 0},
        {0, 0, 0, 0, -0.25f, 1, 0, 1, 0.75f}, // a foot going down
        {0, 0, 0, 0, 1.5f, 1, 0, 1, 0},       // beyond 1: no foot down
        {-1, 1, 0, 0, -1, 1, 0.5f, 1, 0},     // the left leg fading out to dangle
        {-1, 0, 0, 0, -0.5f, 0, 0, 1, 0.5f},  // dangling: the left boot is free
        {1, 1, 0, 0, -1, 1, 0, 1, 0.5f},
        {1, 1, 1, 1, -0.5f, 1, 0, 1, 0.5f}, // pushing: the larger of its fade and the foot's
        {0, 0, 2, 1, -0.9f, 1, 0, 1, 0.3f},
        {0, 0, 2, 0, -1, 1, 0, 0, 0}, // pushing whole: free
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dab << " " << c.kind << " " << c.stop);
        tel_.dabSide = c.dab;
        tel_.dabFading = c.fading;
        tel_.dabBlend = 0.5f;
        tel_.gestureKind = c.kind;
        tel_.gestureState = c.gestureState;
        tel_.gestureBlend = 0.3f;
        // footSide is left as the fixture gives it; the table counts on the foot that goes down
        // being the right one.
        tel_.stopRatio = c.stop;
        Pose();
        EXPECT_EQ(LinkOf(parts_.leftBootLink).first, c.left);
        EXPECT_NEAR(LinkOf(parts_.leftBootLink).second, c.leftWeight, 1e-6f);
        EXPECT_EQ(LinkOf(parts_.rightBootLink).first, c.right);
        EXPECT_NEAR(LinkOf(parts_.rightBootLink).second, c.rightWeight, 1e-6f);
    }
}

TEST_F(RdrRider, KneesTouchHardSurfacesOnOrBelowThemOnly)
{
    // The knee points stand 0.05 above the origin.
    struct Case {
        // Classes 0, 2 and 8 count as hard, 4 and 5 do not. A surface at exactly 0.05, level with
        // the knee, already touches. With no track found the link is released (kind 0) instead of
        // set to kind 4.
        int found, cls;
        float surface;
        int link, contact;
    } cases[] = {
        {1, 0, 0, 4, 0},     {1, 0, 0.05f, 4, 1}, {1, 2, 0.06f, 4, 1}, {1, 8, 0.06f, 4, 1},
        {1, 4, 0.06f, 4, 0}, {1, 5, 0.06f, 4, 0}, {0, 0, 0.06f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.found << " " << c.cls << " " << c.surface);
        StartPoseLog();
        gWorld.trackFound = c.found;
        gWorld.surface.cls = c.cls;
        gWorld.surface.height = c.surface;
        // Cleared so that a contact recorded in one case cannot be read as the result of the next.
        owner_ = {};
        RdrPoseRider(&owner_, &parts_, &tel_, 0, 0);
        for (int side = 0; side < 2; side++) {
            EXPECT_EQ(LinkOf(side == 0 ? parts_.leftKneeLink : parts_.rightKneeLink).first, c.link);
            EXPECT_EQ(owner_.kneeContact[side], c.contact);
            if (c.contact) {
                // The contact point is laid on the surface, not at the knee: 0.06 is expected
                // although the knee is at 0.05.
                EXPECT_EQ(owner_.kneeContactPos[side].y, c.surface);
            }
        }
    }
    // The log now holds only the last case, where no track is found: one query for each knee, and
    // no layer asked for after a miss.
    EXPECT_EQ(LinesOf("TrackContact 1 0.0000 0.0000 0.0500").size(), 2u);
    EXPECT_EQ(LinesOf("TrackLayer").size(), 0u);
}

TEST_F(RdrRider, AFallenRiderPlaysOnlyHisFallAndLetsGoOfEverything)
{
    tel_.riderFallen = 1;
    tel_.gestureKind = 11;
    tel_.gesturePhase = 0.6f;
    tel_.riderPose[3] = 5;
    Pose(2);
    auto tracks = Tracks();
    // Tracks leaves out stopped tracks, so one entry left after a stop for every rider track means
    // that the fall was started after its own stop.
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks["'Slide'"].state, 1);
    EXPECT_NEAR(tracks["'Slide'"].pos, 0.6f, 1e-6f);
    // The fall plays without a blend value being set, so NAN is the right result here.
    EXPECT_TRUE(std::isnan(tracks["'Slide'"].value));
    EXPECT_EQ(static_cast<int>(LinesOf("Stop").size()), BGFX_RIDER_TRACKS);
    EXPECT_EQ(LinesOf("Link").size(), 6u);
    // As many lines as there are links in all, so every link released belongs to the rider's own
    // instance, 11.
    EXPECT_EQ(LinesOf("Link 11 6").size(), 6u);
    // Kind 0, no vectors and no weight: a full release, not a fade.
    for (const std::string& line : LinesOf("Link"))
        EXPECT_NE(line.find(" 0 - - - 0.0000"), std::string::npos) << line;
    // The 5 set in riderPose[3] must arrive as the x translation: off the bike, the body is placed
    // by the rider's own pose.
    EXPECT_EQ(LinesOf("SetMatrix 11 [1.0000 0.0000 0.0000 5.0000 0.0000 1.0000 0.0000 0.0000 ").size(), 1u);
    EXPECT_EQ(LinesOf("SlotWeight").size(), 0u);
    EXPECT_EQ(LinesOf("MatFrame 12 47 1").size(), 1u); // rain on the visor, fallen or not
    EXPECT_EQ(LinesOf("LayerFrame 11 48 0 0").size(), 1u);

    // A riding state while off the bike plays nothing.
    tel_.gestureKind = 3;
    // Kind 3 plays a look back when riding, so the empty result shows that a fallen rider does not
    // take his track from the riding gestures.
    Pose();
    EXPECT_TRUE(Tracks().empty());
}

TEST_F(RdrRider, ARiderNotDrawnIsHiddenAndLeftAsHeWas)
{
    Pose(2, 2);
    // The whole log is compared: hiding the body and helmet must be the only calls, with no
    // tracks, links, matrix or rain frames, even though the weather is 2.
    EXPECT_EQ(gLog, (std::vector<std::string>{"Hidden 11 1", "Hidden 12 1"}));
    parts_.riderLoaded = 0;
    Pose(2);
    // A rider that was not loaded has no models to hide, so not even those two calls may be made.
    EXPECT_TRUE(gLog.empty());
}

// The parked bike of a pit stall is held with its rider off: the whole pose
// draws it without him; a bike held with the rider on keeps him.
TEST_F(RdrRider, ABikeHeldWithItsRiderOffIsDrawnWithoutHim)
{
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        tel_.holdMode = mode;
        StartPoseLog();
        owner_ = {};
        // Goes through RdrPose, not the fixture's Pose, because the hold mode has to be tested on
        // the pose of the whole bike. Only mode 2 may hide the rider.
        EXPECT_EQ(RdrPose(&owner_, &parts_, &tel_, 0), 0);
        const bool hidden = std::find(gLog.begin(), gLog.end(), "Hidden 11 1") != gLog.end() &&
                            std::find(gLog.begin(), gLog.end(), "Hidden 12 1") != gLog.end();
        EXPECT_EQ(hidden, mode == 2);
        // Hiding alone is not enough: no track may be left playing on a rider who is off, and in
        // modes 0 and 1 some must play.
        EXPECT_EQ(Tracks().empty(), mode == 2);
    }
}

} // namespace
