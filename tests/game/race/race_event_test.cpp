// The event record: session lookup by event kind, entry lookup, and clearing
// that frees what the sessions own.
#include "game/race/race_event.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/race/race_timing.h"

namespace {

TEST(RaceEvent, SessionsFollowTheEventKind)
{
    RaceEvent* e = &gRaceSrv;
    RaceSrvClear();
    const struct {
        int kind, type;
        RaceSession* expected;
    } cases[] = {
        {RACE_KIND_NONE, 0, nullptr},
        {RACE_KIND_NONE, 4, nullptr},
        {RACE_KIND_TESTING_DAY, 0, &e->sessions[0]},
        {RACE_KIND_TESTING_DAY, 1, &e->testing},
        {RACE_KIND_TESTING_DAY, 2, &e->testing},
        {RACE_KIND_TESTING_DAY, 4, &e->testing},
        {RACE_KIND_RACE_WEEKEND, 0, &e->sessions[0]},
        {RACE_KIND_RACE_WEEKEND, 4, &e->sessions[4]},
        {RACE_KIND_RACE_WEEKEND, 5, nullptr},
        {RACE_KIND_RACE_WEEKEND, -1, nullptr},
    };
    for (const auto& c : cases) {
        e->header.kind = c.kind;
        EXPECT_EQ(RaceGetSession(e, c.type), c.expected) << c.kind << " " << c.type;
    }
    RaceSrvClear();
}

// Entries are moved, renumbered and dropped in place all over the race code:
// a lookup finds each number where it is now, in either event copy.
TEST(RaceEvent, FindEntryFollowsEntriesMovedInPlace)
{
    for (RaceEvent* e : {&gRaceSrv, &gRaceCli}) {
        RaceClear(e);
        e->entryCount = 3;
        e->entries[0].raceNumber = 4;
        e->entries[1].raceNumber = 9;
        e->entries[2].raceNumber = 300; // beyond the remembered numbers
        EXPECT_EQ(RaceFindEntry(e, 9), 1);
        EXPECT_EQ(RaceFindEntry(e, 300), 2);
        // The first dropped: the others move up.
        e->entries[0] = e->entries[1];
        e->entries[1] = e->entries[2];
        e->entryCount = 2;
        EXPECT_EQ(RaceFindEntry(e, 9), 0);
        EXPECT_EQ(RaceFindEntry(e, 300), 1);
        EXPECT_EQ(RaceFindEntry(e, 4), -1);
        // Dropped from the end, and a number given to another entry.
        e->entryCount = 1;
        EXPECT_EQ(RaceFindEntry(e, 300), -1);
        e->entries[0].raceNumber = 12;
        EXPECT_EQ(RaceFindEntry(e, 9), -1);
        EXPECT_EQ(RaceFindEntry(e, 12), 0);
        RaceClear(e);
    }
}

TEST(RaceEvent, ClearingFreesEverySessionsLapsAndZeroFills)
{
    RaceEvent* e = &gRaceSrv;
    RaceSrvClear();
    e->header.kind = RACE_KIND_RACE_WEEKEND;
    e->entryCount = 2;
    e->entries[0].raceNumber = 4;
    e->entries[1].raceNumber = 9;
    EXPECT_EQ(RaceFindEntry(e, 9), 1);
    EXPECT_EQ(RaceFindEntry(e, 5), -1);
    for (int type = 0; type < RACE_SESSION_COUNT; type++)
        ASSERT_EQ(RaceAddLap(e, 9, type, 40, 40, 0), 0) << type;
    ASSERT_NE(e->sessions[0].timing[1].lapRecords, nullptr);
    // The leak checker of the sanitized build sees any array left behind.
    RaceSrvClear();
    EXPECT_EQ(e->header.kind, RACE_KIND_NONE);
    EXPECT_EQ(e->entryCount, 0);
    EXPECT_EQ(e->sessions[0].timing[1].lapRecords, nullptr);

    RaceCliInit(1, "morvalepark", 2910.5f);
    EXPECT_EQ(gRaceCli.track, 1);
    EXPECT_STREQ(gRaceCli.trackName, "morvalepark");
    EXPECT_EQ(gRaceCli.trackLength, 2910.5f);
    RaceCliClear();
    EXPECT_EQ(gRaceCli.track, 0);
}

} // namespace
