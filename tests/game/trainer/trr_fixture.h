// A testing day for trainer laps against the recording engine with the real
// trainer recordings and files behind it: the client's race copy, the local
// rider slot and two catalogue bikes set by hand, the track's check values
// and the recorded bike's position along +X scripted.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/trainer/trr_laps.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

// Tests call TrrStart themselves, after any change to the scripted values. Those values are static
// so that the engine handlers, lambdas without captures, can read them.
class TrrFixture : public TempFolderTest {
protected:
    // Used for both the rider slot and the race entry, so the two describe the same rider.
    static constexpr int LOCAL = 3;
    // Read at the time of the engine call, so a test can change a value between runs to pose as
    // another surface.
    static inline int sChecks[2] = {11, 22};
    static inline float sX = 0.0f; // x of the recorded bike

    static BikeInfo Bike(const char* folder, const char* name)
    {
        BikeInfo b{};
        std::snprintf(b.folder, sizeof b.folder, "%s", folder);
        std::snprintf(b.name, sizeof b.name, "%s", name);
        b.categoryCount = 1;
        std::snprintf(b.categories[0], sizeof b.categories[0], "Sport");
        return b;
    }
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Must come before the scripting below, because a start forgets earlier handlers.
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // Relies on the trainer opcodes being numbered without gaps between these two, both
        // included.
        for (int op = EC_TRN_CREATE; op <= EC_TRN_SAVE; ++op)
            FakeEnginePassThrough(op);
        // Statics outlive a test, so values changed by the previous one are put back.
        sChecks[0] = 11;
        sChecks[1] = 22;
        sX = 0.0f;
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = sChecks[0];
            *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = sChecks[1];
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_GET_BOUNDS, [](const FakeCall* c) {
            const float lo[3] = {-100, -10, -100}, hi[3] = {100, 10, 100};
            std::memcpy(const_cast<void*>(c->slots[1].p), lo, sizeof lo);
            std::memcpy(const_cast<void*>(c->slots[2].p), hi, sizeof hi);
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
            auto* t = static_cast<BikeTelemetry*>(const_cast<void*>(c->slots[1].p));
            std::memset(t, 0, sizeof *t);
            t->free = 1;
            // An identity matrix; index 3 then holds the x translation.
            t->chassisPose[0] = t->chassisPose[5] = t->chassisPose[10] = t->chassisPose[15] = 1.0f;
            t->chassisPose[3] = sX;
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_GET_SETUP, [](const FakeCall* c) {
            auto* setup = static_cast<BikeSetup*>(const_cast<void*>(c->slots[1].p));
            std::memset(setup, 0, sizeof *setup);
            // A recognisable value that a test looks for in the saved header.
            setup->rakeAngle = 7;
            return 0;
        });
        std::snprintf(gGameFolders.userDir, sizeof gGameFolders.userDir, "%s/", dir_.c_str());
        std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "tester");
        std::filesystem::create_directories(dir_ + "/profiles/tester");
        // Also clears a layout id left behind by an earlier test.
        gCliServerData = ServerData{};
        std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "parkway");
        CatArrayAppend(&gBikes, Bike("demo600", "Demo 600"));
        CatArrayAppend(&gBikes, Bike("demo1000", "Demo 1000"));
        CliClearSlots();
        // A copy of the slot, which takes effect only through CliSetSlot below.
        RiderSlot s = CliSlots()[0];
        s.inUse = 1;
        s.physicsBike = 9;
        s.raceNumber = LOCAL;
        std::snprintf(s.bikeId, sizeof s.bikeId, "demo600");
        std::snprintf(s.helmet, sizeof s.helmet, "lid");
        std::snprintf(s.ridingStyle, sizeof s.ridingStyle, "calm");
        CliSetSlot(0, s);
        gLocalRiderSlot = 1;
        RaceCliInit(1, "Parkway", 2000.0f);
        gRaceCli.header.kind = RACE_KIND_TESTING_DAY;
        RaceCliSetEntry(LOCAL, "Tester", "demo600", "D6", "Sport", 0);
    }
    void TearDown() override
    {
        // Stops the trainer while the fake engine is still running. A test may already have
        // stopped it, so the result is not checked.
        TrrStop();
        CliClearSlots();
        CatArrayFree(&gBikes);
        RaceCliClear();
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // The clock is in milliseconds but the lap start in seconds. Both lap flags are cleared here,
    // so a test that wants no timed lap must set its flag after this call.
    static void Clock(int ms, float lapStart)
    {
        gRaceCli.testing.clockMs = ms;
        gRaceCli.sessions[0].clockMs = ms;
        RacePositionState& pos = gRaceCli.entries[0].pos;
        pos.noTimedLap = 0;
        pos.resetThisLap = 0;
        pos.lapStart = lapStart;
    }
    // Rides from the clock at, lap started at start, for ms in 30 ms frames,
    // 1 m a second along +X.
    static int Ride(int at, float start, int ms)
    {
        // The end is exclusive: 990 ms from 0 records 33 frames, the last at 960, and returns 990
        // as the start of the next ride.
        for (int t = at; t < at + ms; t += 30) {
            Clock(t, start);
            // Taken from the running clock, not the lap time, so the bike moves on steadily across
            // laps. Clock and position must be set before the frame is recorded.
            sX = t / 1000.0f;
            TrrRecordFrame();
        }
        return at + ms;
    }
    // Two laps: the first ends at lap1 seconds, the second at lap1 + lap2.
    static void TwoLaps(float lap1, float lap2)
    {
        int at = Ride(0, 0.0f, static_cast<int>(lap1 * 1000));
        // The lap is handed over before the first frame of the next one. With laps of 2.0 and 2.5
        // seconds, the frames run to 1980, the lap is taken, and riding resumes at 2000.
        TrrTakeLap(lap1);
        at = Ride(at, lap1, static_cast<int>(lap2 * 1000));
        TrrTakeLap(lap2);
        // Two more frames, so that the run goes on into a third lap.
        Ride(at, lap1 + lap2, 60);
    }
};
