// The replay screen's trackside, sounds and trails at the playback position,
// over a stream the real recorder filled, against the fake engine: lamps,
// clock board, live screens on the leader and the flagman from the recorded
// session; the track's ambience only at normal speed; the recorded skid
// marks and wakes back on their trail sets.
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <vector>

#include "game/ontrack/tsc_furniture.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/track_scene.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/game_main.h"
#include "interface/fx_records.h"

using namespace rplui;

namespace {

constexpr int kModel = 5, kFlagman = 30, kClockMaterial = 20, kSkidTrail = 7, kWakeTrail = 8, kAmbience = 44;
constexpr int kLampMaterial0 = 11; // the seven lamps are 11..17

// One recorded frame's session.
struct Session {
    int kind, session, boardValue, pitExit, lights, flagLevel;
};
// clang-format off
const Session kFrames[] = {
    {2, 4, 5, 2, 3, 2},      // race: laps to go, three reds, chequered (timed)
    {2, 2, 60000, 1, 5, 1},  // qualifying: time left, green, white
    {1, 1, 1234, 0, 0, 0},   // testing: time ridden, all dark, no flag
    {0, 0, 0, 2, 4, 9},      // no event: the board untouched, no flag
};
// clang-format on
constexpr int kFrameCount = 4;

struct TrailCall {
    int trail, slot, count;
    bool point;
    float width;
};
std::vector<TrailCall> sTrailCalls;

TrailPoint Mark(float width)
{
    TrailPoint p{};
    p.startWidth = p.endWidth = width;
    p.end[0] = 1.0f;
    p.startColour = p.endColour = 0xffffffffu;
    return p;
}

class RplTracksideTest : public ReplayUiTest {
protected:
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        sTrailCalls.clear();
        FakeEngineSetHandler(EC_FX_TRAIL_ADD_POINT, [](const FakeCall* c) {
            const auto* p = static_cast<const TrailPoint*>(c->slots[2].p);
            sTrailCalls.push_back({c->slots[0].i, c->slots[1].i, -1, p != nullptr, p ? p->startWidth : 0.0f});
            return 0;
        });
        FakeEngineSetHandler(EC_FX_TRAIL_SET_POINTS, [](const FakeCall* c) {
            const auto* p = static_cast<const TrailPoint*>(c->slots[2].p);
            const int n = c->slots[1].i;
            sTrailCalls.push_back({c->slots[0].i, -1, n, p != nullptr, p && n > 0 ? p[n - 1].startWidth : 0.0f});
            return 0;
        });
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        int ann = -1, bob = -1;
        RplAddRider(&ann, "Ann", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 7);
        RplAddRider(&bob, "Bob", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 9);
        BikeTelemetry t{};
        t.free = 1;
        const TrailPoint wake[2] = {Mark(0.3f), Mark(0.4f)};
        // The frames of the table, then one that only carries them on.
        for (int f = 0; f <= kFrameCount; ++f) {
            if (f == kFrameCount) {
                RplEncodeRider(ann, 0, &t);
                RplFlushRiders();
                break;
            }
            const Session& s = kFrames[f];
            RplPutEventKind(s.kind);
            RplPutSession(s.session, 0, 0, s.boardValue, 0, 0);
            const int32_t top[10] = {9, 7};
            RplPutSessionData(s.pitExit, s.lights, top);
            RplPutValue7(s.flagLevel);
            // Bob leads but has no sample from frame 2 on.
            RplPutRiderTiming(ann, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0);
            RplPutRiderTiming(bob, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);
            RplEncodeRider(ann, 0, &t);
            if (f < 2)
                RplEncodeRider(bob, 0, &t);
            if (f == 1) {
                const TrailPoint mark = Mark(0.15f);
                RplPutSkidQuad(5, &mark);
                RplPutSkidQuad(6, &mark);
                RplPutWake(2, wake);
            } else if (f == 2) {
                const TrailPoint emptied = Mark(0.0f);
                RplPutSkidQuad(6, &emptied);
                RplPutWake(0, wake);
            }
            RplFlushRiders();
        }
        // The two riders stand in slots 2 and 4, nothing of them drawn.
        for (int slot : {2, 4}) {
            RiderSlot r = CliSlots()[slot];
            r.inUse = 1;
            r.loadLevel = 3;
            r.replayRow = slot == 2 ? ann : bob;
            r.raceNumber = slot == 2 ? 7 : 9;
            r.cameraSlot = 100 + slot;
            CliSetSlot(slot, r);
        }
        gTrackSceneState.sceneModel = kModel;
        gTrackSceneState.ambientSources = kAmbience;
        for (int i = 0; i < TSC_LAMP_COUNT; ++i)
            gTscFurniture.lamps[i] = kLampMaterial0 + i;
        gTscFurniture.boards.clockMaterial = kClockMaterial;
        gTscFurniture.flagman.present = 1;
        gTscFurniture.flagman.model = kFlagman;
        RplSetSkidTrail(kSkidTrail);
        RplSetWakeTrail(kWakeTrail);
        gGameClocks.frameMs = 30;
    }
    void TearDown() override
    {
        RplScreenLeave();
        RplReset();
        RplSetSkidTrail(0);
        RplSetWakeTrail(0);
        gTscFurniture = TscFurniture{};
        gTrackSceneState = TrackSceneState{};
        ReplayUiTest::TearDown();
    }
    // One frame stopped where the stream shows recorded frame f: the image
    // at a clock holds the frames recorded before it.
    static void FrameAt(int f)
    {
        gReplayClock.clockMs = (f + 1) * RPL_FRAME_CLOCK_MS;
        RplClockStop(&gReplayClock);
        RplScreenUpdate();
        Drain();
    }
    // The frame each material of the scene model was last set to.
    static std::map<int, int> MaterialFrames(int from)
    {
        std::map<int, int> frames;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_MDL_MAT_SET_FRAME && c->slots[0].i == kModel)
                frames[c->slots[1].i] = c->slots[2].i;
        }
        return frames;
    }
    static int CountFrom(int from, int opcode, int arg0)
    {
        int n = 0;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            n += c->opcode == opcode && c->slots[0].i == arg0;
        }
        return n;
    }
    static int LastArg(int from, int opcode, int arg0, int slot)
    {
        int v = -1;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == opcode && c->slots[0].i == arg0)
                v = c->slots[slot].i;
        }
        return v;
    }
};

TEST_F(RplTracksideTest, RecordedSessionDrivesLampsBoardLeaderAndFlagman)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    // clang-format off
    const struct {
        int frame;
        int reds, green, pitRed, pitGreen;
        bool board;       // the clock board drawn
        int leaderCamera; // the live screens follow this camera slot
        int flagmanFrame; // -1 hidden
    } cases[] = {
        {0, 3, 0, 0, 1, true,  104, 3},
        {1, 0, 1, 1, 0, true,  104, 2},
        {2, 0, 0, 0, 0, true,  102, -1}, // Bob has no sample: Ann leads
        {3, 4, 0, 0, 1, false, 102, -1},
    };
    // clang-format on
    for (const auto& k : cases) {
        const int from = FakeEngineCallCount();
        FrameAt(k.frame);
        const std::map<int, int> lit = MaterialFrames(from);
        int reds = 0;
        for (int i = 0; i < 4; ++i)
            reds += lit.at(kLampMaterial0 + i);
        EXPECT_EQ(reds, k.reds) << k.frame;
        EXPECT_EQ(lit.at(kLampMaterial0 + TSC_LAMP_START_GREEN), k.green) << k.frame;
        EXPECT_EQ(lit.at(kLampMaterial0 + TSC_LAMP_PIT_RED), k.pitRed) << k.frame;
        EXPECT_EQ(lit.at(kLampMaterial0 + TSC_LAMP_PIT_GREEN), k.pitGreen) << k.frame;
        int boardDrawn = 0;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            boardDrawn += c->opcode == EC_MDL_MAT_SET_EMISSION && c->slots[1].i == kClockMaterial;
        }
        EXPECT_EQ(boardDrawn > 0, k.board) << k.frame;
        EXPECT_GT(CountFrom(from, EC_CAM_SET_SLOT, k.leaderCamera), 0) << k.frame;
        EXPECT_EQ(CountFrom(from, EC_CAM_SET_SLOT, 206 - k.leaderCamera), 0) << k.frame;
        if (k.flagmanFrame < 0) {
            EXPECT_EQ(LastArg(from, EC_MDL_SET_HIDDEN, kFlagman, 1), 1) << k.frame;
        } else {
            EXPECT_EQ(LastArg(from, EC_MDL_SET_HIDDEN, kFlagman, 1), 0) << k.frame;
            EXPECT_EQ(LastArg(from, EC_MDL_SET_FRAME_ALL, kFlagman, 1), k.flagmanFrame) << k.frame;
        }
    }
}

TEST_F(RplTracksideTest, LiveFollowingReadsTheClientsRaceCopy)
{
    // A testing day under way: the pit exit green, the start lamps dark and
    // the clock board counting, where the newest recorded frame has four reds
    // and no board.
    RaceCliInit(1, "morvalepark", 4000.0f);
    RaceEventHeader header = {};
    header.kind = RACE_KIND_TESTING_DAY;
    ASSERT_EQ(RaceCliSetHeader(&header), 0);
    ASSERT_EQ(RaceCliSetEntry(7, "Ann", "demo1000", "D", "Superbike", 0), 0);
    RaceSessionInfo info = {};
    info.session = RACE_SESSION_TESTING;
    info.state = RACE_PHASE_RUNNING;
    info.lengthMs = 600000;
    ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
    // Ann rides, drawn with her name tag from the entry list.
    RiderSlot ann = CliSlots()[2];
    ann.loadLevel = 1;
    ann.bikePresent = 1;
    ann.telemetry.free = 1;
    CliSetSlot(2, ann);
    static std::string tagged;
    tagged.clear();
    FakeEngineSetHandler(EC_FX_TAG_SET, [](const FakeCall* c) {
        tagged = static_cast<const char*>(c->slots[4].p);
        return 0;
    });
    ASSERT_EQ(RplScreenEnter(RPL_MODE_LIVE), 0);
    Drain();
    const int from = FakeEngineCallCount();
    RplScreenUpdate();
    const std::map<int, int> lit = MaterialFrames(from);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(lit.at(kLampMaterial0 + i), 0) << i;
    EXPECT_EQ(lit.at(kLampMaterial0 + TSC_LAMP_PIT_RED), 0);
    EXPECT_EQ(lit.at(kLampMaterial0 + TSC_LAMP_PIT_GREEN), 1);
    int boardDrawn = 0;
    for (int i = from; i < FakeEngineCallCount(); ++i) {
        const FakeCall* c = FakeEngineGetCall(i);
        boardDrawn += c->opcode == EC_MDL_MAT_SET_EMISSION && c->slots[1].i == kClockMaterial;
    }
    EXPECT_GT(boardDrawn, 0);
    EXPECT_EQ(tagged, "Ann");
    RplScreenLeave();
    RaceCliClear();
}

TEST_F(RplTracksideTest, AmbienceSoundsAtNormalSpeedOnly)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    const struct {
        int command;
        bool heard;
    } cases[] = {{RPL_CMD_PLAY, true},
                 {RPL_CMD_FAST_FORWARD, false},
                 {RPL_CMD_SLOW_FORWARD, false},
                 {RPL_CMD_PLAY_PAUSE, false},
                 {RPL_CMD_PLAY_PAUSE, true}};
    for (const auto& k : cases) {
        gReplayClock.clockMs = 0;
        RplRunCommand(k.command);
        const int from = FakeEngineCallCount();
        RplScreenUpdate();
        EXPECT_EQ(CountFrom(from, EC_SND_SOURCE_SET_PLAY, kAmbience), k.heard ? 1 : 0) << k.command;
        EXPECT_EQ(CountFrom(from, EC_SND_SOURCE_SET_STOP, kAmbience), k.heard ? 0 : 1) << k.command;
    }
    const int from = FakeEngineCallCount();
    RplScreenLeave();
    EXPECT_EQ(CountFrom(from, EC_SND_SOURCE_SET_STOP, kAmbience), 1);
    EXPECT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
}

TEST_F(RplTracksideTest, SkidMarksAndWakesFollowThePlaybackPosition)
{
    ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
    Drain();
    // Entering clears the skid trail before rebuilding it.
    ASSERT_FALSE(sTrailCalls.empty());
    EXPECT_EQ(sTrailCalls[0].trail, kSkidTrail);
    EXPECT_EQ(sTrailCalls[0].count, 0);

    // At frame 1 both slots change to marks and the wake holds two strips;
    // at frame 2 slot 6 ends its strip and the wake is empty. A full rebuild
    // there adds only the slots that hold a mark.
    const struct {
        int frame;
        std::vector<int> marked, ended;
        int wakeCount;
        std::vector<int> rebuilt;
    } cases[] = {{1, {5, 6}, {}, 2, {5, 6}}, {2, {}, {6}, 0, {5}}, {3, {}, {}, 0, {5}}};
    for (const auto& k : cases) {
        sTrailCalls.clear();
        FrameAt(k.frame);
        std::vector<int> marked, ended;
        int wakes = -1;
        for (const TrailCall& c : sTrailCalls) {
            if (c.trail == kSkidTrail && c.slot >= 0)
                (c.point ? marked : ended).push_back(c.slot);
            if (c.trail == kWakeTrail) {
                wakes = c.count;
                if (c.count == 2) {
                    EXPECT_FLOAT_EQ(c.width, 0.4f);
                }
            }
        }
        EXPECT_EQ(marked, k.marked) << k.frame;
        EXPECT_EQ(ended, k.ended) << k.frame;
        EXPECT_EQ(wakes, k.wakeCount) << k.frame;
        sTrailCalls.clear();
        EXPECT_EQ(RplRestoreSkidMarks(), 0);
        std::vector<int> rebuilt;
        for (const TrailCall& c : sTrailCalls)
            if (c.trail == kSkidTrail && c.slot >= 0 && c.point)
                rebuilt.push_back(c.slot);
        EXPECT_EQ(rebuilt, k.rebuilt) << k.frame;
    }
    // Without a trail set nothing is drawn.
    RplSetSkidTrail(0);
    RplSetWakeTrail(0);
    sTrailCalls.clear();
    EXPECT_EQ(RplRestoreSkidMarks(), 1);
    EXPECT_EQ(RplRestoreSkidMarksPresent(), 1);
    EXPECT_EQ(RplRestoreWake(), 1);
    EXPECT_TRUE(sTrailCalls.empty());
}

} // namespace
