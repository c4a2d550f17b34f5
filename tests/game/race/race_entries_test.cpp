// Entries of the authoritative event: race numbers wanted, drawn and
// reserved, pit stalls, leaving, returning, purging and deletion that keeps
// every session's timing parallel to the entries.
#include "game/race/race_entries.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/mem.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"

namespace {

// Scripted unit draws for opcode 13, in order; the last one repeats.
std::vector<float>& Draws()
{
    static std::vector<float> draws;
    return draws;
}

// Runs in place of the random unit opcode and writes the next scripted value through the call's
// first slot, or 0 while the script is empty. Called by hand with nullptr it rewinds, which a test
// must do after refilling Draws().
int ScriptDraw(const FakeCall* call)
{
    static size_t next = 0;
    if (call == nullptr) {
        next = 0;
        return 0;
    }
    const float value = Draws().empty() ? 0 : Draws()[next < Draws().size() ? next : Draws().size() - 1];
    next++;
    *static_cast<float*>(const_cast<void*>(call->slots[0].p)) = value;
    return 0;
}

class RaceEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        Draws().clear();
        ScriptDraw(nullptr);
        // Start lets the random opcode through to the real service, so the script has to be
        // installed after it.
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, ScriptDraw);
    }
    void TearDown() override { RaceDriverStop(); }
    // Folds both results of RaceSrvAddEntry into one int: the race number given, or the refusal
    // code negated, so -3 means code 3.
    static int Add(int wanted, int listPosition = 0, const char* name = "Rider")
    {
        int number = 0;
        const int r =
            RaceSrvAddEntry(&number, name, "Demo 1000", "Demo", "Superbike", nullptr, "tag", wanted, listPosition);
        return r == 0 ? number : -r;
    }
    // Makes the given session the current one of a race weekend and marks it and those before it
    // active; later sessions keep the mark they had.
    static void Weekend(int session)
    {
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        gRaceSrv.currentSession = session;
        for (int type = 0; type <= session; type++)
            gRaceSrv.sessions[type].active = 1;
    }
};

// The draws used here fit 2 + 97 r with the fraction cut: 0 gives 2, 0.25 gives 26, 0.5 gives 50
// and 1.0 gives 99.
TEST_F(RaceEntriesTest, WantedNumbersAreClampedAndTakenOnesRedrawn)
{
    EXPECT_EQ(Add(0), 1);
    EXPECT_EQ(Add(150), 99);
    EXPECT_EQ(Add(-7), 2); // 1 is taken: the draw 0 gives 2
    // A number held by an entry that left is still taken: r = 0.5 gives 50.
    Weekend(RACE_SESSION_PRACTICE);
    // The lap makes the removal keep the entry, marked as left, so 99 stays at index 1 and blocks
    // its number.
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 99, RACE_SESSION_PRACTICE, 50, 50, 0), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(99), 0);
    ASSERT_EQ(RaceFindEntry(&gRaceSrv, 99), 1);
    Draws() = {0.5f};
    ScriptDraw(nullptr);
    EXPECT_EQ(Add(99), 50);
    // A draw of 1.0 gives 99, which here is taken, then 0.25 gives 26.
    Draws() = {1.0f, 0.25f};
    ScriptDraw(nullptr);
    EXPECT_EQ(Add(50), 26);
    // Reserved numbers are never given, not even when wanted.
    gRaceSrv.resume.reservedCount = 1;
    gRaceSrv.resume.reservedNumbers[0] = 33;
    Draws() = {0.0f};
    ScriptDraw(nullptr);
    EXPECT_EQ(RaceIsNumberTaken(&gRaceSrv, 33), 1);
    EXPECT_EQ(Add(33), -4); // every draw gives 2, taken too: 49 draws, then 4
    // The draws by request: one for -7, one for 99, two for 50 and 49 for 33. The rewinds call
    // ScriptDraw directly and so are not counted.
    EXPECT_EQ(FakeEngineCountOf(EC_MTH_RANDOM_UNIT), 1 + 1 + 2 + 49);
}

TEST_F(RaceEntriesTest, RefusalsChangeNothing)
{
    for (int i = 0; i < 50; i++)
        ASSERT_GT(Add(i + 1), 0) << i;
    // Number 60 is free, so this refusal comes from the full list of 50 and not from the number.
    EXPECT_EQ(Add(60), -1);
    EXPECT_EQ(gRaceSrv.entryCount, 50);

    ASSERT_EQ(RaceDriverInitEvent(), 0);
    Weekend(RACE_SESSION_RACE);
    for (int state : {RACE_PHASE_PRE_START, RACE_PHASE_RACE_OVER}) {
        gRaceSrv.sessions[RACE_SESSION_RACE].state = state;
        EXPECT_EQ(Add(5), -2) << state;
    }
    // The race record still says over, but the warm-up is now the current session, so the entry
    // goes in.
    gRaceSrv.currentSession = RACE_SESSION_WARMUP;
    EXPECT_EQ(Add(5), 5);
    gRaceSrv.stallCount = 1;
    EXPECT_EQ(Add(6), -3);
    gRaceSrv.stallCount = 0; // a track without stalls
    EXPECT_EQ(Add(6), -3);
    EXPECT_EQ(gRaceSrv.entryCount, 1);
}

TEST_F(RaceEntriesTest, TheLowestStallNoPresentEntryHoldsIsGiven)
{
    ASSERT_EQ(Add(1), 1);
    ASSERT_EQ(Add(2), 2);
    ASSERT_EQ(Add(3), 3);
    int stall = -1;
    ASSERT_EQ(RaceSrvGetEntryPitStall(3, &stall), 0);
    EXPECT_EQ(stall, 2);
    // Rider 1 leaves with laps kept: his stall 0 is free again.
    Weekend(RACE_SESSION_PRACTICE);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, RACE_SESSION_PRACTICE, 50, 50, 0), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(1), 0);
    ASSERT_EQ(RaceFindEntry(&gRaceSrv, 1), 0);
    // The entry that left still stores stall 0, so whether a stall is free has to be judged by the
    // left mark as well as by the stored number.
    EXPECT_EQ(gRaceSrv.entries[0].pitStall, 0);
    EXPECT_EQ(Add(4), 4);
    ASSERT_EQ(RaceSrvGetEntryPitStall(4, &stall), 0);
    EXPECT_EQ(stall, 0);
    // He returns to the next free one, with his laps.
    ASSERT_EQ(RaceSrvReassignPitStall(1), 0);
    // Riders 4, 2 and 3 hold stalls 0, 1 and 2, so 3 is the lowest free one; his old stall is not
    // given back.
    EXPECT_EQ(gRaceSrv.entries[0].pitStall, 3);
    EXPECT_EQ(gRaceSrv.entries[0].left, 0);
    EXPECT_EQ(gRaceSrv.entries[0].pos.offTrack, 1);
    EXPECT_EQ(gRaceSrv.sessions[RACE_SESSION_PRACTICE].timing[0].laps, 1);
    EXPECT_EQ(RaceSrvReassignPitStall(77), 1);
    // With four stalls all are now held. Rider 9 fills the gap of the deleted rider 2 and rider 10
    // the one opened by setting rider 1's left mark by hand, so rider 1 finds none on his return.
    gRaceSrv.stallCount = 4;
    ASSERT_EQ(RaceSrvRemoveEntry(2), 0); // no laps: deleted
    ASSERT_EQ(Add(9), 9);
    gRaceSrv.entries[RaceFindEntry(&gRaceSrv, 1)].left = 1;
    ASSERT_EQ(Add(10), 10);
    EXPECT_EQ(RaceSrvReassignPitStall(1), 3);
    EXPECT_EQ(RaceSrvGetEntryPitStall(77, &stall), 1);
}

TEST_F(RaceEntriesTest, JoinerTextsAreCutToTheirFields)
{
    // Longer than every text field. Each cut text must still end with a zero inside its field,
    // since std::string reads up to it.
    const std::string longText(200, 'x');
    int number = 0;
    const uint8_t id[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(RaceSrvAddEntry(&number, longText.c_str(), longText.c_str(), longText.c_str(), longText.c_str(), id,
                              longText.c_str(), 12, 3),
              0);
    const RaceEntry& e = gRaceSrv.entries[0];
    EXPECT_EQ(std::string(e.name), longText.substr(0, 39));
    EXPECT_EQ(std::string(e.bike), longText.substr(0, 63));
    EXPECT_EQ(std::string(e.bikeShort), longText.substr(0, 31));
    EXPECT_EQ(std::string(e.category), longText.substr(0, 31));
    EXPECT_EQ(std::string(e.tag), longText.substr(0, 18));
    EXPECT_EQ(e.riderId[8], 9);
    EXPECT_EQ(e.raceNumber, 12);
    EXPECT_EQ(e.listPosition, 3);
    EXPECT_EQ(e.pos.offTrack, 1);
    EXPECT_EQ(e.pos.noTimedLap, 1);
}

TEST_F(RaceEntriesTest, ReservedNumbersAdmitTheirRidersOnce)
{
    gRaceSrv.resume.reservedCount = 2;
    gRaceSrv.resume.reservedNumbers[0] = 21;
    gRaceSrv.resume.reservedNumbers[1] = 22;
    gRaceSrv.resume.reservedNumbers[2] = 23; // beyond the count
    // 23 stands in the array but the count is 2, so the lookup has to stop at the count.
    EXPECT_EQ(RaceSrvAddReservedEntry(23, "A", "", "", "", nullptr, ""), 4);
    EXPECT_EQ(RaceSrvAddReservedEntry(21, "A", "", "", "", nullptr, ""), 0);
    EXPECT_EQ(gRaceSrv.entries[0].listPosition, 0);
    // A second entry under one number would shadow the first.
    EXPECT_EQ(RaceSrvAddReservedEntry(21, "B", "", "", "", nullptr, ""), 4);
    // A plain entry gets in during the warm-up of a race weekend; a reserved one is refused with
    // code 2.
    Weekend(RACE_SESSION_WARMUP);
    EXPECT_EQ(RaceSrvAddReservedEntry(22, "C", "", "", "", nullptr, ""), 2);
    EXPECT_EQ(gRaceSrv.entryCount, 1);
    // A reserved rider's entry is never dropped.
    ASSERT_EQ(RaceSrvRemoveEntry(21), 0);
    // He has no laps, which would get another rider deleted. Neither the removal nor the purge
    // deletes him, so no notice goes out.
    RaceSrvPurgeEntries();
    EXPECT_EQ(gRaceSrv.entryCount, 1);
    EXPECT_EQ(RaceDriverNoticeCodes(), "");
}

TEST_F(RaceEntriesTest, RemovalAndPurgeDeleteOnlyEntriesWithoutResults)
{
    Weekend(RACE_SESSION_QUALIFY);
    for (int n : {1, 2, 3})
        ASSERT_EQ(Add(n), n);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 2, RACE_SESSION_PRACTICE, 50, 50, 0), 0);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 3, RACE_SESSION_QUALIFY, 50, 50, 0), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(1), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(2), 0);
    ASSERT_EQ(RaceSrvRemoveEntry(3), 0);
    EXPECT_EQ(RaceSrvRemoveEntry(1), 1);
    // Three riders were removed but only rider 1, who has no laps, was deleted: one notice, code
    // 8, carrying his race number.
    ASSERT_EQ(RaceDriverNoticeCodes(), "8");
    EXPECT_EQ(RaceDriverNotices()[0].As<int32_t>(), 1);
    ASSERT_EQ(gRaceSrv.entryCount, 2);
    EXPECT_EQ(gRaceSrv.entries[0].left, 1);
    EXPECT_EQ(gRaceSrv.entries[0].pos.resetThisLap, 1);
    EXPECT_EQ(gRaceSrv.entries[0].pos.offTrack, 1);

    // The qualifying is cleared, the practice stays: the purge drops rider 3.
    RaceClearSessionRecord(&gRaceSrv, &gRaceSrv.sessions[RACE_SESSION_QUALIFY]);
    RaceSrvPurgeEntries();
    ASSERT_EQ(RaceDriverNoticeCodes(), "8 8");
    EXPECT_EQ(RaceDriverNotices()[1].As<int32_t>(), 3);
    EXPECT_EQ(gRaceSrv.entryCount, 1);
    EXPECT_EQ(gRaceSrv.entries[0].raceNumber, 2);
    // Once the practice is gone too, rider 2 goes.
    RaceClearSessionRecord(&gRaceSrv, &gRaceSrv.sessions[RACE_SESSION_PRACTICE]);
    RaceSrvPurgeEntries();
    EXPECT_EQ(gRaceSrv.entryCount, 0);
    EXPECT_EQ(RaceDriverNoticeCodes(), "8 8 8");
}

// Entries and each session's timing are matched by index, so a deletion must move them alike. Each
// lap time is the race number plus the session type and so tells its owner and session: index 2
// held number 30 and must then hold 40 with 40's laps.
TEST_F(RaceEntriesTest, DeletionMovesEveryActiveSessionsTimingDown)
{
    Weekend(RACE_SESSION_WARMUP);
    for (int n = 1; n <= 5; n++)
        ASSERT_EQ(Add(n * 10), n * 10);
    // Laps in practice and warm-up: number x 10 + session seconds.
    for (int n = 1; n <= 5; n++) {
        for (int type : {RACE_SESSION_PRACTICE, RACE_SESSION_WARMUP})
            ASSERT_EQ(RaceAddLap(&gRaceSrv, n * 10, type, static_cast<float>(n * 10 + type), 1, 0), 0);
    }
    RaceDeleteEntry(&gRaceSrv, 2);
    ASSERT_EQ(gRaceSrv.entryCount, 4);
    const int expected[] = {10, 20, 40, 50};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gRaceSrv.entries[i].raceNumber, expected[i]);
        for (int type : {RACE_SESSION_PRACTICE, RACE_SESSION_WARMUP}) {
            const RaceTiming& t = gRaceSrv.sessions[type].timing[i];
            ASSERT_EQ(t.laps, 1);
            EXPECT_EQ(t.lapRecords[0].lapTime, static_cast<float>(expected[i] + type));
        }
    }
    EXPECT_EQ(gRaceSrv.entries[4].raceNumber, 0);
    for (int type = 0; type < RACE_SESSION_COUNT; type++) {
        // The lap array of number 50 now belongs to index 3; a pointer left here as well would
        // make two timings own it.
        EXPECT_EQ(gRaceSrv.sessions[type].timing[4].lapRecords, nullptr);
        EXPECT_EQ(gRaceSrv.sessions[type].timing[4].laps, 0);
    }
    // A testing day moves its testing session's timing likewise.
    RaceSrvClear();
    gRaceSrv.header.kind = RACE_KIND_TESTING_DAY;
    // RaceSrvClear wiped the stall count, and without stalls Add would be refused with code 3.
    gRaceSrv.stallCount = 3;
    gRaceSrv.testing.active = 1;
    ASSERT_EQ(Add(1), 1);
    ASSERT_EQ(Add(2), 2);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 2, RACE_SESSION_TESTING, 40, 40, 0), 0);
    RaceDeleteEntry(&gRaceSrv, 0);
    EXPECT_EQ(gRaceSrv.testing.timing[0].laps, 1);
    EXPECT_EQ(gRaceSrv.testing.timing[1].lapRecords, nullptr);
}

TEST_F(RaceEntriesTest, DropRulesFollowTheEvent)
{
    ASSERT_EQ(Add(1), 1);
    // No event kind: nothing to keep.
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 0), 1);
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 5), 0);
    gRaceSrv.header.kind = RACE_KIND_TESTING_DAY;
    gRaceSrv.testing.active = 1;
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, RACE_SESSION_TESTING, 40, 40, 0), 0);
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 0), 0);
    gRaceSrv.testing.active = 0;
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 0), 1);
    gRaceSrv.testing.active = 1;
    // Race weekend: only sessions up to the current one count.
    RaceSrvClear();
    ASSERT_EQ(RaceDriverInitEvent(), 0);
    ASSERT_EQ(Add(1), 1);
    Weekend(RACE_SESSION_QUALIFY);
    // The race is active and gets a lap, yet it comes after the current qualifying, so it does not
    // hold the entry.
    gRaceSrv.sessions[RACE_SESSION_RACE].active = 1;
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, RACE_SESSION_RACE, 40, 40, 0), 0);
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 0), 1);
    // A lap in progress alone (its speed, a split) keeps nothing.
    ASSERT_EQ(RaceSetLapSpeed(&gRaceSrv, 1, RACE_SESSION_PRACTICE, 55.0f), 0);
    // The speed alone allocated a lap array, so the drop test must go by finished laps and not by
    // the array.
    ASSERT_GT(gRaceSrv.sessions[RACE_SESSION_PRACTICE].timing[0].lapCapacity, 0);
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 0), 1);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, RACE_SESSION_WAITING, 40, 40, 0), 0);
    EXPECT_EQ(RaceCanDropEntry(&gRaceSrv, 0), 0);
}

} // namespace
