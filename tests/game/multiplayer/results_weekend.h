// The scripted race weekend of the results tests: three entries (one whose
// name needs escaping), a practice cut short, a one-minute qualifying and a
// race with a rider a lap down, a disqualification and penalties, written
// into the server's event against the recording fake engine with the real
// race model; and the fixtures its documents are compared with.
#pragma once

#include "game/multiplayer/srv_results.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "engine/physics/phys_layers.h"
#include "engine/platform/plat_file.h"
#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/race/race_classify.h"
#include "game/race/race_entries.h"
#include "game/race/race_event.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "game/replay/rpl_stream.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = MORVALE_SOURCE_DIR "/tests/fixtures/results/";
// The stamp every save of these tests reads: 14/6/2026 15:04:05.
constexpr const char* kStamp = "20260614-150405";
constexpr int kNow = 1781449445;

std::vector<std::string> gConsole;

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

void InstallClock()
{
    FakeEngineSetHandler(EC_SYS_GET_TIME, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = kNow;
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_GET_LOCAL_DATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 2026;
        *static_cast<int*>(Out(c, 2)) = 6;
        *static_cast<int*>(Out(c, 3)) = 14;
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_GET_LOCAL_TIME, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 15;
        *static_cast<int*>(Out(c, 2)) = 4;
        *static_cast<int*>(Out(c, 3)) = 5;
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_CONSOLE_PRINT, [](const FakeCall* c) {
        gConsole.emplace_back(static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    for (int op : {EC_PHY_TRACK_SAVE_GROOVE, EC_PHY_TRACK_SAVE_MARBLES, EC_PHY_TRACK_SAVE_WET, EC_PHY_TRACK_LOAD_GROOVE,
                   EC_PHY_TRACK_LOAD_MARBLES, EC_PHY_TRACK_RESET_GROOVE, EC_PHY_TRACK_RESET_MARBLES})
        FakeEnginePassThrough(op);
}

class SrvResultsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        RaceDriverStart();
        InstallClock();
        gConsole.clear();
        SrvClearClients();
        gSrvEvent = EventSettings{};
        StrCopy(gSrvEvent.trackId, sizeof gSrvEvent.trackId, "morvalepark");
        gSrvEvent.eventKind = EVENT_RACE_WEEKEND;
        gSrvEventState = SrvEventState{0, 0, 2000, 1000, 0, -1, 0};
        gSrvDedicated = 1;
        gSrvRecordReplay = 0;
        gDedSettings = DedSettings{};
        gDedSettings.exportMode = DED_EXPORT_BOTH;
        StrCopy(gDedSettings.exportDir, sizeof gDedSettings.exportDir, "out/");
        StrCopy(gDedSettings.exportPrefix, sizeof gDedSettings.exportPrefix, "cup-");
        StrCopy(gDedSettings.saveDir, sizeof gDedSettings.saveDir, "resume/");
        ASSERT_EQ(RaceDriverInitEvent(), 0);
    }
    void TearDown() override
    {
        RplReset();
        PlatFileSetFailHook(nullptr);
        gSrvDedicated = 0;
        gDedSettings = DedSettings{};
        SrvClearClients();
        RaceDriverStop();
        TempFolderTest::TearDown();
    }

    static void Lap(int number, int session, float lapTime, float total, const float splits[3], float speed,
                    int flags = 0)
    {
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(RaceSetLapSplit(&gRaceSrv, number, session, k, splits[k]), 0)
                << number << " " << session << " " << lapTime;
        ASSERT_EQ(RaceSetLapSpeed(&gRaceSrv, number, session, speed), 0);
        ASSERT_EQ(RaceAddLap(&gRaceSrv, number, session, lapTime, total, flags), 0);
    }
    static void End(int session, int phase)
    {
        gRaceSrv.currentSession = session;
        gRaceSrv.sessions[session].state = phase;
    }
    static void Conditions(int session, int weather, float air, float ground)
    {
        RaceSrvSetSessionConditions(session, weather, air, ground, 2.0f, 90.0f);
    }

    // Three riders: 7 (a name that needs escaping), 12, 33. Practice of 20
    // minutes cut short at 12:30; qualifying of one minute.
    static void Entries()
    {
        RaceSrvInitRaceWeekend("Morvale Cup", 20, 1, 0, 0, 0, 3, 0, nullptr);
        const uint8_t ids[3][9] = {{0x01, 0xAB, 0, 0, 0, 0, 0, 0, 0}, {0x02, 0, 0, 0, 0, 0, 0, 0, 0x0C}, {}};
        const char* names[3] = {"Ann & <Bee>, \"Cee\"", "Bob", "Cid"};
        const int numbers[3] = {7, 12, 33};
        for (int i = 0; i < 3; ++i) {
            int number = 0;
            ASSERT_EQ(RaceSrvAddEntry(&number, names[i], "Demo 1000", "D1000", "Superbike", ids[i], i ? "" : "Team A",
                                      numbers[i], i + 1),
                      0);
            ASSERT_EQ(number, numbers[i]);
        }
    }
    static void Practice()
    {
        ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_PRACTICE, 0), 0);
        Conditions(1, 0, 21.7f, 30.2f);
        const float a1[3] = {30.0f, 60.0f, 80.0f}, a2[3] = {29.5f, 59.0f, 79.0f};
        Lap(7, 1, 100.0f, 100.0f, a1, 70.0f);
        Lap(7, 1, 98.5f, 198.5f, a2, 71.5f);
        const float b1[3] = {29.0f, 58.0f, 77.0f}, b2[3] = {30.25f, 60.5f, 80.5f};
        Lap(12, 1, 97.0f, 97.0f, b1, 72.0f, 1); // fastest, but invalid
        Lap(12, 1, 99.0f, 196.0f, b2, 69.0f);
        ASSERT_EQ(RaceAddLap(&gRaceSrv, 33, 1, 0.0f, 120.0f, 0), 0); // a lap without time
        gRaceSrv.sessions[1].endClockMs = 750000;
        End(1, RACE_PHASE_SESSION_COMPLETE);
    }
    static void Qualify()
    {
        ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_QUALIFY, 0), 0);
        Conditions(2, 1, -0.5f, 5.0f);
        const float s[3] = {30.0f, 60.0f, 80.0f};
        Lap(7, 2, 97.25f, 97.25f, s, 70.0f);
        Lap(12, 2, 96.75f, 96.75f, s, 70.5f);
        Lap(33, 2, 99.5f, 99.5f, s, 68.0f);
        gRaceSrv.sessions[2].endClockMs = 60000;
        End(2, RACE_PHASE_SESSION_COMPLETE);
    }
    // Bob wins; Ann a lap down with 5 s for cutting; Cid disqualified after a
    // drive-through he did not serve.
    static void Race()
    {
        ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_RACE, 0), 0);
        Conditions(4, 2, 15.0f, 12.5f);
        End(4, RACE_PHASE_RUNNING);
        const float s[3] = {30.0f, 60.0f, 80.0f};
        Lap(12, 4, 100.0f, 100.0f, s, 70.0f);
        Lap(12, 4, 98.0f, 198.0f, s, 71.0f);
        Lap(33, 4, 103.0f, 103.0f, s, 67.0f);
        ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 33, PENALTY_REASON_PITLANE_SPEEDING), 0);
        ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, 33, RIDER_STATUS_DSQ, DSQ_DRIVE_THROUGH_NOT_CLEARED), 0);
        Lap(7, 4, 201.0f, 201.0f, s, 69.0f);
        ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, PENALTY_REASON_CUTTING, 5.0f), 0);
        Lap(12, 4, 99.0f, 297.0f, s, 70.5f);
        Lap(7, 4, 102.0f, 303.0f, s, 68.0f);
        gRaceSrv.sessions[4].clockMs = 400000;
        RaceClassifyRace(&gRaceSrv, 4);
        End(4, RACE_PHASE_RACE_OVER);
    }

    // A race of 3 laps that two riders leave, as a departure leaves it: Ann
    // in her second lap, Cid before he completes one; the race frame
    // retires both. Bob rides on to the flag.
    static void RaceWithDepartures()
    {
        ASSERT_EQ(RaceSrvStartSession(RACE_SESSION_RACE, 0), 0);
        Conditions(4, 0, 20.0f, 25.0f);
        End(4, RACE_PHASE_RUNNING);
        for (int i = 0; i < gRaceSrv.entryCount; ++i)
            gRaceSrv.entries[i].pos.offTrack = 0;
        const float s[3] = {30.0f, 60.0f, 80.0f};
        Lap(12, 4, 85.0f, 85.0f, s, 70.0f);
        Lap(7, 4, 86.875f, 86.875f, s, 69.0f);
        gRaceSrv.sessions[4].clockMs = 100000;
        ASSERT_EQ(RaceSrvRemoveEntry(7), 0);
        ASSERT_EQ(RaceSrvRemoveEntry(33), 0);
        RaceSrvUpdate(30, 100030);
        for (int number : {7, 33}) {
            int status = 0, reason = 0;
            RaceSrvGetEntryStatus(number, 4, &status, &reason);
            ASSERT_EQ(status, RIDER_STATUS_RET) << number;
        }
        Lap(12, 4, 84.0f, 169.0f, s, 71.0f);
        Lap(12, 4, 84.5f, 253.5f, s, 70.5f);
        gRaceSrv.sessions[4].timing[RaceFindEntry(&gRaceSrv, 12)].finished = 1;
        gRaceSrv.sessions[4].clockMs = 260000;
        RaceClassifyRace(&gRaceSrv, 4);
        End(4, RACE_PHASE_RACE_OVER);
    }

    static std::string Exported(const std::string& tail)
    {
        return Read(std::string("out/cup-") + kStamp + "-morvalepark" + tail);
    }
    static std::vector<std::string> Files(const char* folder)
    {
        std::vector<std::string> out;
        if (fs::exists(folder))
            for (const auto& e : fs::directory_iterator(folder))
                out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The body rows of a document's tables, each as its cells' texts joined
// by " | ".
std::vector<std::string> HtmlRows(const std::string& doc)
{
    std::vector<std::string> rows;
    for (size_t at = doc.find("<TR"); at != std::string::npos; at = doc.find("<TR", at + 1)) {
        const size_t end = doc.find("</TR>", at);
        std::string row;
        for (size_t cell = doc.find("<TD", at); cell < end; cell = doc.find("<TD", cell + 1)) {
            const size_t text = doc.find('>', cell) + 1;
            row += (row.empty() ? "" : " | ") + doc.substr(text, doc.find("</TD>", text) - text);
        }
        rows.push_back(row);
    }
    return rows;
}

// Every document of the weekend as its fixture holds it; MORVALE_WRITE_FIXTURES
// set writes them instead (look at each before committing).
void ExpectFixture(const std::string& name, const std::string& got)
{
    if (std::getenv("MORVALE_WRITE_FIXTURES")) {
        FILE* f = std::fopen((kFixtures + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(got.data(), 1, got.size(), f);
        std::fclose(f);
        return;
    }
    FILE* f = std::fopen((kFixtures + name).c_str(), "rb");
    ASSERT_NE(f, nullptr) << name;
    std::string want;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        want.append(buffer, n);
    std::fclose(f);
    EXPECT_EQ(got, want) << name;
}

} // namespace
