// The whole program in this test's process, started with "-testing" on the
// demo circuit with the profile's trainer on, its clock the test's own (one
// client tick a frame, as fast as the machine goes): the local bike is put
// on the track and the headless pilot rides it one timed lap and on. The
// replay's decoded positions follow the bike, the lap's mark holds the race
// copy's lap time, leaving writes the profile trainer whose samples follow
// the lap, and the next run loads that trainer as its ghost.
#include "engine/bike/bike_place.h"
#include "engine/platform/plat_time.h"
#include "engine/record/trn_recording.h"
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/srv_clients.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_sample.h"
#include "game/replay/rpl_stream.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "game/shell/telemetry.h"
#include "game/trainer/trr_laps.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/game_module.h"
#include "interface/worlds.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"
#include "tools/pilot/pilot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kTickMs = 30;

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

// The rider aids of the profile, then the pilot's inputs over the player's.
int PilotedAids(int a, int)
{
    CliApplyRiderAids(a);
    if (sPiloting)
        PilotTick(&sPilot);
    return 0;
}

// Where the bike was at a replay frame, the session's clock then and the
// start of the timed lap the client knew of (-1: none).
struct Where {
    float x, y, z;
    int sessionMs;
    float lapStart;
};

class TestingLapTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        me_ = dir_ + "/client";
        MakeFolder(me_);
        std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", me_ + "/testing.ini");
        // A small window: its frames are drawn on the processor.
        std::string ini = ReadFile(me_ + "/morvale.ini");
        const size_t mode = ini.find("\nx=1280\ny=720\n");
        ASSERT_NE(mode, std::string::npos) << ini;
        ini.replace(mode, 16, "\nx=320\ny=180\n");
        Write(me_ + "/morvale.ini", ini);
        ASSERT_EQ(chdir(me_.c_str()), 0);
        setenv("HOME", (me_ + "/home").c_str(), 1);
        unsetenv("XDG_DOCUMENTS_DIR");
        setenv("ALSOFT_DRIVERS", "null", 1);
        PlatSetClockHook(TestClock, TestSleep);
    }
    void TearDown() override
    {
        PlatSetClockHook(nullptr, nullptr);
        ModSetLinkedModule(nullptr);
        TempFolderTest::TearDown();
    }

    // The program started with "-testing" until its world is entered, the
    // trainer on and the aids the pilot rides with.
    void Start()
    {
        GamBindEntries();
        SrvBindEntries();
        CliBindEntries();
        TrrBindEntries();
        GamBindFinishLineQuery(RaceCliGetFinishLinePos);
        GameEntryBind(GE_CLI_RIDER_AIDS, PilotedAids);
        ModSetLinkedModule(ModGetLinkedExports());
        line_ = "-testing -log";
        SysSplitCommandLine(line_.data());
        ASSERT_EQ(SysInit(), 0) << ReadLog(me_);
        lastTick_ = SysGetTimeMs();
        ProfileSettings& p = gProfileSettings;
        p.trainer = 1;
        p.autoshift = p.shifthelp = p.autoclutch = p.tractionhelp = p.wheelinghelp = 1;
        p.brakehelp = p.leanhelp = p.directsteer = 0;
        p.autoriderlrlean = p.autoriderfblean = 1;
        for (int step = 0; step < 20000 && !gCliWorldEntered; ++step)
            ASSERT_EQ(Step(), 0);
        ASSERT_EQ(gCliWorldEntered, 1) << ReadLog(me_);
        ASSERT_NE(CliLocalSlot(), nullptr);
    }
    int Step()
    {
        sNow += kTickMs;
        return SysLoopStep(&lastTick_);
    }
    // The local bike on the main straight where the pilot's own rides start,
    // 640 m short of the finish line so that the timed lap begins at speed,
    // and the pilot at its controls.
    void PutOnTrack()
    {
        const RiderSlot* local = CliLocalSlot();
        ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        ASSERT_EQ(
            PilotStart(&sPilot, CLIENT_WORLD, local->physicsBike, "tracks/morvalepark/bestline.tl", PilotLimits{}), 0);
        sPiloting = 1;
    }
    void Stop()
    {
        sPiloting = 0;
        PilotStop(&sPilot);
        SysShutdown();
    }
    // The trainer files of the program's folder.
    std::vector<std::string> Trainers() const
    {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::recursive_directory_iterator(me_))
            if (e.path().extension() == ".trn")
                found.push_back(e.path().string());
        return found;
    }

    std::string me_, line_;
    int lastTick_ = 0;
};

TEST_F(TestingLapTest, ATimedLapIsReplayedAndKeptAsTheNextRunsGhost)
{
    Start();
    if (HasFatalFailure())
        return;
    PutOnTrack();
    if (HasFatalFailure())
        return;
    const RiderSlot* local = CliLocalSlot();
    const int number = local->raceNumber;
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    Vec3 lo{}, hi{};
    EngPhyTrackGetBounds(CLIENT_WORLD, &lo, &hi);

    // One lap timed, then three seconds of the next: where the bike was at
    // each replay frame, and where the timed lap started.
    std::map<int, Where> path;
    int laps = 0, after = 0;
    float lapStart = -1.0f;
    for (int step = 0; step < 8000 && after < 100; ++step) {
        ASSERT_EQ(Step(), 0);
        int oldest = 0, newest = 0, sessionMs = 0;
        RplGetClock(&oldest, &newest);
        RaceCliGetSessionClock(&sessionMs);
        float start = -1.0f;
        if (RaceCliGetLapStartTime(number, &start) != 0)
            start = -1.0f;
        const float* pose = local->telemetry.chassisPose;
        if (local->telemetry.free)
            path[newest] = Where{pose[3], pose[7], pose[11], sessionMs, start};
        RaceCliGetLapCount(number, session, &laps);
        if (laps == 0)
            lapStart = start;
        after += laps > 0;
    }
    ASSERT_EQ(laps, 1) << ReadLog(me_);
    LapRecord lap{};
    int lapNumber = 0;
    ASSERT_EQ(RaceCliGetBestLap(number, session, &lap, &lapNumber), 0);
    printf("lap %d: %.3f s from %.3f s\n", lapNumber, static_cast<double>(lap.lapTime), static_cast<double>(lapStart));
    EXPECT_GT(lap.lapTime, 60.0f);
    EXPECT_LT(lap.lapTime, 120.0f);
    ASSERT_GT(lapStart, 0.0f);

    // The replay: the state a seek finds is that of the frame before, which
    // is within a position step of the bike's at that frame.
    int words[RPL_SAMPLE_FIELDS], count = 0;
    float params[RPL_SAMPLE_PARAMS];
    const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
    RplBuildSampleSchema(RPL_SAMPLE_REPLAY, &count, words, params, low, high);
    const float step = params[0];
    int compared = 0;
    float worst = 0.0f;
    for (const auto& [clock, w] : path) {
        if (path.count(clock + 30) == 0 || RplSeek(clock + 30) != 0)
            continue;
        BikeTelemetry t{};
        RplDecodeRider(local->replayRow, &t, local->standaloneBike, &local->setup);
        worst = std::max({worst, std::fabs(t.chassisPose[3] - w.x), std::fabs(t.chassisPose[7] - w.y),
                          std::fabs(t.chassisPose[11] - w.z)});
        ++compared;
    }
    printf("%d replay frames within %.4f m of the bike\n", compared, static_cast<double>(worst));
    EXPECT_GT(compared, static_cast<int>(path.size()) * 9 / 10);
    EXPECT_LE(worst, step);

    // The lap's mark: its number and the race copy's time to the millisecond.
    int marks = 0, markLap = 0, markMs = 0, markClock = 0;
    RplCountLapMarks(&marks, session, local->replayRow);
    ASSERT_GE(marks, 1);
    ASSERT_EQ(RplGetLapMark(0, session, local->replayRow, &markLap, &markMs, &markClock), 0);
    EXPECT_EQ(markLap, lapNumber);
    EXPECT_LT(std::fabs(static_cast<float>(markMs) - lap.lapTime * 1000.0f), 1.0f) << markMs;
    Stop();

    // Leaving wrote the profile trainer: from the frame the client knew the
    // lap had started to its end, a sample for each frame, where the bike was.
    const std::vector<std::string> trainers = Trainers();
    ASSERT_EQ(trainers.size(), 1u);
    const std::string profileTrainer = trainers[0];
    int trainerWords[RPL_SAMPLE_FIELDS], trainerCount = 0;
    float trainerParams[RPL_SAMPLE_PARAMS];
    TrrBuildSchema(&trainerCount, trainerWords, trainerParams, low, high);
    int recording = 0;
    ASSERT_EQ(TrnCreate(&recording, TRR_RECORDING_BYTES, trainerWords, trainerParams, trainerCount), 0);
    static TrainerHeader header;
    ASSERT_EQ(TrnLoad(recording, profileTrainer.c_str(), TRR_TAG, TRR_DATA_VERSION, &header, sizeof header), 0);
    EXPECT_EQ(header.lapTime, lap.lapTime);
    EXPECT_STREQ(header.track, "morvalepark");
    int samples = 0;
    worst = 0.0f;
    for (const auto& [clock, w] : path) {
        if (w.lapStart != lapStart)
            continue;
        // The unpacked state opens with the position.
        float position[TRN_MAX_STATE / 4] = {};
        ASSERT_EQ(TrnGetSample(recording, position, static_cast<float>(w.sessionMs) / 1000.0f - lapStart), 0);
        worst =
            std::max({worst, std::fabs(position[0] - w.x), std::fabs(position[1] - w.y), std::fabs(position[2] - w.z)});
        ++samples;
    }
    TrnFree(recording);
    printf("%d trainer samples within %.4f m of the bike\n", samples, static_cast<double>(worst));
    EXPECT_GT(samples, static_cast<int>(lap.lapTime / 0.03f) - 5);
    EXPECT_LE(worst, step);

    // The next run starts with it as its ghost, the best lap until beaten:
    // saved under a name, it is the profile trainer byte for byte.
    Start();
    if (HasFatalFailure())
        return;
    for (int step = 0; step < 10; ++step)
        ASSERT_EQ(Step(), 0);
    EXPECT_EQ(TrrSaveBestLap("ghost"), 0);
    Stop();
    EXPECT_EQ(Read(me_ + "/trainers/ghost.trn"), Read(profileTrainer));
}

} // namespace
