// The multiplayer client against the recording stand-in for the engine: the
// join request, the event queue and its loading plan, the world builder's
// stepping and checks, the rider slots, and race data that must not reach
// the race copy.
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "game/shell/server_data.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "game/shell/session_setup.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/net_records.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// The recorded call holds its pointers as const, so a handler that answers through an output
// argument has to cast that away. The slot must be one in which the caller passed writable memory.
void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// What the fake network client holds.
struct Net {
    // The join request that the client reads back as its own. Tests may change it between two
    // builder calls, as when an uninstalled bike is swapped for an installed one.
    JoinRequest own{};
    // Pairs of client id and request, searched from the front. An id that isn't listed makes the
    // lookup fail with 1.
    std::vector<std::pair<int, JoinRequest>> clients;
    // The server's check items in the byte form that BikeCheck and TrackCheck write, handed out by
    // index.
    std::vector<std::vector<uint8_t>> checks;
    // The answer to the ini key "models"; the loading plan depends on it.
    int cacheModels = 1;
    // The last handle given out. It's raised before use, so the first handle is 101 and none is 0,
    // the value that the rider slots use for "no bike".
    int nextHandle = 100;
    // The three check values of the local track. A TrackCheck of (3, 11, 22) agrees with them.
    int track[3] = {3, 11, 22};
    // The entering data last sent, copied because the caller's buffer need not outlive the call.
    std::vector<uint8_t> entering;
    std::vector<std::string> offered; // installed-bike check buffers: "name sum"
    JoinRequest started{};
};
// The handlers capture nothing, so what they serve and what they record has to be global. SetUp
// replaces it for each test, but a case loop inside a test has to reset the members it reuses.
Net gNet;

// Builds a request for a rider, or for a spectator when bike is null. A spectator's bike, paint,
// helmet and model names stay empty, since the whole record is zeroed first. Texts that are too
// long are cut to their fields.
JoinRequest Rider(const char* name, const char* bike, int raceNumber, int key = 0)
{
    JoinRequest j{};
    std::snprintf(j.name, sizeof j.name, "%s", name);
    if (bike) {
        std::snprintf(j.bikeId, sizeof j.bikeId, "%s", bike);
        std::snprintf(j.bikePaint, sizeof j.bikePaint, "red");
        std::snprintf(j.helmet, sizeof j.helmet, "lid");
        std::snprintf(j.riderModel, sizeof j.riderModel, "racer");
    } else {
        j.spectator = 1;
    }
    j.raceNumber = raceNumber;
    j.entityKey = key;
    return j;
}

// Registers the handlers that serve gNet. A test that calls FakeEngineStart again for a fresh set
// of call counts calls this straight after it, and sets its own special handlers only afterwards,
// so that they replace the ones from here.
void InstallNet()
{
    FakeEngineSetHandler(EC_NET_CLIENT_GET_OWN_DATA, [](const FakeCall* c) {
        std::memcpy(Out(c, 0), &gNet.own, sizeof gNet.own);
        return 0;
    });
    // Slot 0 carries the client id and slot 1 receives the request.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_CLIENT_DATA, [](const FakeCall* c) {
        for (const auto& [id, j] : gNet.clients)
            if (id == c->slots[0].i) {
                std::memcpy(Out(c, 1), &j, sizeof j);
                return 0;
            }
        // Nothing is written for an unknown id, so the caller has only the result to go by.
        return 1;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_COUNT_CHECK_BUFFERS, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = static_cast<int>(gNet.checks.size());
        return 0;
    });
    // The index comes in slot 0, the bytes go to slot 1 and their length to slot 2. The index must
    // be below the count reported by the handler above.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_CHECK_BUFFER, [](const FakeCall* c) {
        const auto& b = gNet.checks[static_cast<size_t>(c->slots[0].i)];
        std::memcpy(Out(c, 1), b.data(), b.size());
        *static_cast<int*>(Out(c, 2)) = static_cast<int>(b.size());
        return 0;
    });
    // The sums go to slots 1 to 3, in the order of gNet.track.
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
        for (int i = 0; i < 3; ++i)
            *static_cast<int*>(Out(c, i + 1)) = gNet.track[i];
        return 0;
    });
    // Only the key "models" is answered. Any other key fails with 1 and leaves the output
    // untouched.
    FakeEngineSetHandler(EC_INI_READ_INT, [](const FakeCall* c) {
        if (std::strcmp(static_cast<const char*>(c->slots[2].p), "models") != 0)
            return 1;
        *static_cast<int*>(Out(c, 3)) = gNet.cacheModels;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_SET_ENTERING_DATA, [](const FakeCall* c) {
        const uint8_t* p = static_cast<const uint8_t*>(c->slots[0].p);
        gNet.entering.assign(p, p + c->slots[1].i);
        return 0;
    });
    // The request is copied out of slot 2 so that a test can look at it after the start has
    // returned.
    FakeEngineSetHandler(EC_NET_CLIENT_START, [](const FakeCall* c) {
        std::memcpy(&gNet.started, c->slots[2].p, sizeof gNet.started);
        return 0;
    });
    // These two ids are the names that the mismatch rows carry when tyres or rider files differ:
    // "slicks" for the tyres, "pilot" for the rider.
    FakeEngineSetHandler(EC_BIKE_READ_DATA_IDS, [](const FakeCall* c) {
        std::strcpy(static_cast<char*>(Out(c, 1)), "slicks");
        std::strcpy(static_cast<char*>(Out(c, 2)), "pilot");
        return 0;
    });
    // One handler serves all three kinds of bike creation. Each call gets a new non-zero handle,
    // so two bikes can't be mistaken for each other.
    auto handle = [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = ++gNet.nextHandle;
        return 0;
    };
    FakeEngineSetHandler(EC_BIKE_CREATE, handle);
    FakeEngineSetHandler(EC_BIKE_REMOTE_CREATE, handle);
    FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, handle);
    // (out handle, image, paint): a logo is the bike folder's team image.
    FakeEngineSetHandler(EC_SPR_LOAD_FROM, [](const FakeCall* c) {
        const char* image = static_cast<const char*>(c->slots[1].p);
        // A missing image name and every image other than the team logo are refused, so the count
        // of successful loads is the count of logos.
        if (!image || !std::strstr(image, "team.tga"))
            return 1;
        *static_cast<int*>(Out(c, 0)) = ++gNet.nextHandle;
        return 0;
    });
}

// Makes a catalogue bike with one category. All bikes share the same check values, so a test can
// describe a matching copy of any of them with 1000, 2000 and 3000.
BikeInfo MakeBike(const char* folder, const char* category, int usage)
{
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.name, sizeof b.name, "%s bike", folder);
    b.categoryCount = 1;
    std::snprintf(b.categories[0], sizeof b.categories[0], "%s", category);
    // The sum over all files is kept apart from the three part sums: 500 is what the client offers
    // to the server, while the part sums are what it compares with the server's check items.
    b.checksumAll = 500;
    b.checksumBike = 1000;
    b.checksumTyres = 2000;
    b.checksumRider = 3000;
    b.usage = usage;
    return b;
}

// Works for the catalogue types that have a folder and a usage count; the other fields stay zero.
template <typename T> T Named(const char* folder, int usage)
{
    T t{};
    std::snprintf(t.folder, sizeof t.folder, "%s", folder);
    t.usage = usage;
    return t;
}

// Writes a bike check item: the type byte 1, the name as a line, then four 32-bit values. The
// result is cut to the length written, because the client receives that length along with the
// bytes.
std::vector<uint8_t> BikeCheck(const char* name, int bike, int tyres, int rider, int version)
{
    // The type byte and the four values take 17 bytes, which leaves ample room for the short names
    // used here.
    uint8_t bytes[100];
    BinBuffer b;
    BufWriterInit(&b, bytes, sizeof bytes);
    BufWriteU8(&b, 1);
    BufWriteLine(&b, name);
    BufWriteS32(&b, bike);
    BufWriteS32(&b, tyres);
    BufWriteS32(&b, rider);
    BufWriteS32(&b, version);
    return {bytes, bytes + b.length};
}

// Writes a track check item of 13 bytes: the type byte 0 and three 32-bit sums. The sums start at
// offset 1, which isn't aligned for an int, hence the memcpy.
std::vector<uint8_t> TrackCheck(int a, int b, int c)
{
    std::vector<uint8_t> v(13);
    v[0] = 0;
    const int32_t sums[3] = {a, b, c};
    std::memcpy(v.data() + 1, sums, 12);
    return v;
}

// The fixture gives each test a fresh fake engine, an empty queue, empty rider slots and a small
// catalogue with known usage counts. The client's state is global, so whatever a test changes
// beyond what SetUp and TearDown reset has to be put back by that test.
class CliClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The engine is started and the handlers installed before any client function runs, since
        // the clearing calls below belong to code that works through the engine.
        FakeEngineStart();
        gNet = Net{};
        InstallNet();
        CliClearSlots();
        CliFreeQueue();
        CliFreeMismatches();
        gLocalSetup = SetupSelection{};
        gCliServerData = ServerData{};
        std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "demo_track");
        // Only bikes of this category are admitted, which leaves out "vintage" although it has the
        // highest usage.
        std::snprintf(gCliServerData.categories, sizeof gCliServerData.categories, "Sport");
        // The order matters, because tests address bikes by index: 0 is "demo600" with usage 5, 1
        // is "vintage" with 99 and 2 is "demo1000" with 7. Catalogue order and usage order differ
        // on purpose-made numbers.
        CatArrayAppend(&gBikes, MakeBike("demo600", "Sport", 5));
        CatArrayAppend(&gBikes, MakeBike("vintage", "Classic", 99));
        CatArrayAppend(&gBikes, MakeBike("demo1000", "Sport", 7));
        CatArrayAppend(&gRiderModels, Named<RiderModelInfo>("racer", 1));
        CatArrayAppend(&gRiderModels, Named<RiderModelInfo>("rookie", 4));
        CatArrayAppend(&gAnimations, Named<AnimationInfo>("calm", 0));
        // "lid" and "open" share usage 2 and "full" has 3, so the helmets show both the ordering
        // and what happens to a tie.
        CatArrayAppend(&gHelmets, Named<HelmetInfo>("lid", 2));
        CatArrayAppend(&gHelmets, Named<HelmetInfo>("open", 2));
        CatArrayAppend(&gHelmets, Named<HelmetInfo>("full", 3));
        TrackInfo t{};
        std::snprintf(t.id, sizeof t.id, "demo_track");
        std::snprintf(t.name, sizeof t.name, "Demo Park");
        CatArrayAppend(&gTracks, t);
        RaceCliInit(1, "Demo Park", 2000.0f);
    }
    void TearDown() override
    {
        CliFreeQueue();
        CliFreeMismatches();
        CliClearSlots();
        CatArrayFree(&gBikes);
        CatArrayFree(&gRiderModels);
        CatArrayFree(&gAnimations);
        CatArrayFree(&gHelmets);
        CatArrayFree(&gTracks);
        RaceCliClear();
        // Turns the forced allocation failure off again, so that a test which leaves it armed
        // can't make the next one fail.
        MemFailAfter(-1);
        FakeEngineStop();
    }
    // The builder run until it is idle; the calls it made.
    static int BuildAll()
    {
        // The limit of 1000 calls ends the loop when a failing step keeps answering 1; without it
        // such a step would hang the test.
        int a, b, steps = 0;
        // A non-zero answer is either the type of an entry just reported or 1 for a failed step.
        // Zero means that there is nothing to do for now.
        while (CliBuildWorld(&a, &b) != 0 && steps < 1000)
            steps++;
        return steps;
    }
    // The queue as triples of type, a and b, without the payloads, so that a whole plan can be
    // compared in one expectation.
    static std::vector<std::vector<int>> Entries()
    {
        std::vector<std::vector<int>> out;
        for (int i = 0; i < gCliQueue.count; ++i) {
            const DeferredMessage& e = gCliQueue.entries[i];
            out.push_back({e.type, e.a, e.b});
        }
        return out;
    }
    // Counts the slots by their inUse mark, local rider included.
    static int SlotsInUse()
    {
        int n = 0;
        for (const RiderSlot& s : gRiderSlots)
            n += s.inUse != 0;
        return n;
    }
};

// The profile becomes a join request in two forms, and the request that is sent is the rider's
// form.
TEST_F(CliClientTest, JoinRequestsFromTheProfile)
{
    gProfileSettings = ProfileSettings{};
    // Forty characters don't fit the request's name; 31 of them arrive, followed by the
    // terminator.
    const std::string forty(40, 'n');
    std::snprintf(gProfileSettings.name, sizeof gProfileSettings.name, "%s", forty.c_str());
    std::snprintf(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "demo600");
    std::snprintf(gProfileSettings.ridingStyle, sizeof gProfileSettings.ridingStyle, "calm");
    gProfileSettings.raceNumber = 46;
    gProfileSettings.connection = 3;
    // The rider id is global and not part of the fixture's reset, so the test clears it at its
    // end.
    gRiderId[0] = 0x5A;
    JoinRequest j;
    CliFillJoinRequest(&j, 0);
    EXPECT_EQ(std::strlen(j.name), 31u);
    EXPECT_STREQ(j.bikeId, "demo600");
    EXPECT_EQ(j.raceNumber, 46);
    EXPECT_EQ(j.userId[0], 0x5A);
    EXPECT_EQ(j.spectator, 0);
    // The same record is filled again on purpose: number 46, the bike and the riding style from
    // the first call must be gone, not merely left unset.
    CliFillJoinRequest(&j, 1);
    EXPECT_EQ(j.raceNumber, 0);
    EXPECT_EQ(j.spectator, 1);
    EXPECT_STREQ(j.bikeId, "");
    EXPECT_STREQ(j.ridingStyle, "");
    EXPECT_EQ(std::strlen(j.name), 31u);

    // The request goes out with the preset's rate; leaving ends the client
    // and any server.
    CliStartRace();
    const FakeCall* start = FakeEngineLastCall(EC_NET_CLIENT_START);
    ASSERT_NE(start, nullptr);
    // Connection 3 of the profile selects the preset whose numbers arrive here as 300 and 192.
    EXPECT_EQ(start->slots[3].i, 300);
    EXPECT_EQ(start->slots[5].i, 192);
    EXPECT_EQ(gNet.started.raceNumber, 46);
    EXPECT_STREQ(gNet.started.bikeId, "demo600");
    CliStopJoin();
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_DISCONNECT), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_STOP_SERVER), 1);
    gRiderId[0] = 0;
}

// Covers the growth of the queue's array, the limit on a payload and a failed allocation.
TEST_F(CliClientTest, QueueGrowsOneTwoFourAndSaysWhenItCannot)
{
    CliBeginLoading();
    // The capacity after each of five messages. It doubles only when the array is full: the fourth
    // message still fits into 4, the fifth needs 8.
    const int expected[] = {1, 2, 4, 4, 8};
    for (int capacity : expected) {
        ASSERT_EQ(CliQueueMessage(CLI_Q_CHAT, 7, 0, nullptr, 0), 0);
        EXPECT_EQ(gCliQueue.capacity, capacity);
    }
    // A payload is copied up to its length, at most 2000 bytes.
    std::vector<uint8_t> big(3000, 0xAB);
    // This is the sixth message, so it lies at index 5. Its stated length of 3000 is cut to 2000,
    // and index 1999 is the last byte that can hold data.
    ASSERT_EQ(CliQueueMessage(CLI_Q_RACE_DATA, 2, 0, big.data(), 3000), 0);
    EXPECT_EQ(gCliQueue.entries[5].payload[1999], 0xAB);
    // Two more messages make eight, which fills the capacity of 8, so that the next one has to
    // allocate.
    for (int i = 0; i < 2; ++i)
        CliQueueMessage(CLI_Q_CHAT, 0, 0, nullptr, 0);
    ASSERT_EQ(gCliQueue.count, gCliQueue.capacity);
    // From here the next allocation fails.
    MemFailAfter(0);
    EXPECT_EQ(CliQueueMessage(CLI_Q_CHAT, 0, 0, nullptr, 0), 1);
    MemFailAfter(-1);
    // The message that found no room is lost, but the eight already queued stay, and one line in
    // the log tells of it.
    EXPECT_EQ(gCliQueue.count, 8);
    EXPECT_EQ(FakeEngineCountOf(EC_SYS_LOG_WRITE), 1);
    // A new load starts from nothing.
    CliBeginLoading();
    EXPECT_EQ(gCliQueue.count, 0);
    // The array itself is given up, not just its count, so the growth starts again from 1.
    EXPECT_EQ(gCliQueue.capacity, 0);
    EXPECT_EQ(gCliQueue.loading, 1);
}

// Runs the plan for four event kinds and compares the entire queue, so an entry that is missing,
// extra or out of place shows up.
TEST_F(CliClientTest, LoadingPlanByEventKindInUsageOrder)
{
    const std::vector<int> head = {2, 3};
    // These three entries close the plan for each kind tested.
    const std::vector<std::vector<int>> tail = {{6, 0, 0}, {7, 0, 0}, {8, 0, 0}};
    struct Case {
        int kind;
        int models;
        std::vector<std::vector<int>> preloads;
    };
    // In a preload entry of kind 2, a is the group (0 bikes, 1 riders, 2 animations, 3 helmets)
    // and b the catalogue index. Bikes come as 2 then 0 because usage 7 goes before 5, riders as 1
    // then 0 because 4 goes before 1. The stand catalogue is empty here and adds nothing. Kind 3
    // with "models" at 0 lists the same two bikes under a = 256, in catalogue order.
    const Case cases[] = {
        {0, 1, {}},
        {1, 1, {}},
        // The admitted bikes (not "vintage") by usage, then riders,
        // animations, helmets and stands. The exchange sort moves "lid"
        // behind its tie "open" when it swaps "full" forward.
        {2, 1, {{5, 0, 2}, {5, 0, 0}, {5, 1, 1}, {5, 1, 0}, {5, 2, 0}, {5, 3, 2}, {5, 3, 1}, {5, 3, 0}}},
        {3, 0, {{5, 256, 0}, {5, 256, 2}}},
    };
    for (const Case& c : cases) {
        // Empties the queue left by the previous case, so that each plan is compared alone.
        CliBeginLoading();
        gCliServerData.eventKind = c.kind;
        gNet.cacheModels = c.models;
        ASSERT_EQ(CliAppendLoadingPlan(), 0);
        std::vector<std::vector<int>> expected = {{2, 0, 0}, {3, 0, 0}};
        expected.insert(expected.end(), c.preloads.begin(), c.preloads.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(Entries(), expected) << "kind " << c.kind;
    }
}

// Pins down the contract of the builder. One call reports an entry by its type, the following call
// does the work and moves on, so a page can show what is being loaded before the load blocks it.
TEST_F(CliClientTest, SteppingReportsFirstWorksNextAndRetriesAFailedStep)
{
    gNet.clients.push_back({21, Rider("Bo", "demo1000", 7, 3)});
    CliBeginLoading();
    CliQueueMessage(CLI_Q_RIDER_CONNECTED, 21, 0, nullptr, 0);
    // Both start at -1 so that the values reported through them can be told from leftovers.
    int a = -1, b = -1;
    // The first call only reports the entry.
    EXPECT_EQ(CliBuildWorld(&a, &b), CLI_Q_RIDER_CONNECTED);
    EXPECT_EQ(a, 21);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_CLIENT_DATA), 0);
    // The second works on it and finds nothing further.
    EXPECT_EQ(CliBuildWorld(&a, &b), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_CLIENT_DATA), 1);
    EXPECT_EQ(SlotsInUse(), 1);
    // Idle, it does not work the entry again; entering waits for the end of
    // the synchronisation.
    EXPECT_EQ(CliBuildWorld(&a, &b), 0);
    // The count is still 1, which shows that an idle call doesn't ask for the rider's data a
    // second time.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_CLIENT_DATA), 1);
    // The queue is consumed but CliOnSyncDone hasn't come yet, and both are needed before the
    // client enters.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_ENTER), 0);

    // A failing step (the own bike not installed) stays current.
    gNet.own = Rider("Me", "nosuch", 9);
    CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
    EXPECT_EQ(CliBuildWorld(&a, &b), CLI_Q_INIT);
    // Each call works on the same entry again and answers 1. The entry isn't reported anew, nor is
    // it skipped.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(CliBuildWorld(&a, &b), 1);
    // Slot numbers held in variables count from 1, so 0 means that the local rider has none.
    EXPECT_EQ(gLocalRiderSlot, 0);
    // Installed data is all the failed step was waiting for; the next call succeeds without the
    // message being queued again.
    std::snprintf(gNet.own.bikeId, sizeof gNet.own.bikeId, "demo600");
    EXPECT_EQ(CliBuildWorld(&a, &b), 0);
    EXPECT_GT(gLocalRiderSlot, 0);
    EXPECT_EQ(gLocalClient.inUse, 1);
    // Events now queue behind; once consumed and synchronised, it enters.
    CliOnChat(5);
    // An ejection isn't queued, unlike the chat and the disconnection around it.
    CliOnEjected();
    CliOnDisconnected(21, 3);
    // Two entries already consumed plus the chat and the disconnection make four. Consumed entries
    // still count.
    EXPECT_EQ(gCliQueue.count, 4);
    CliOnSyncDone();
    BuildAll();
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_ENTER), 1);
    EXPECT_EQ(gCliQueue.loading, 0);
    // Once in, events act at once.
    CliOnRiderConnected(21, 1);
    // A fifth entry would mean that the event had been queued even though loading is over.
    EXPECT_EQ(gCliQueue.count, 4);
}

// Builds the same world once as a spectator and once as a rider, and reads the entering data byte
// by byte.
TEST_F(CliClientTest, SpectatorBuildsNoBikeAndSendsOneEnteringItem)
{
    struct Case {
        bool spectator;
        int items;
        // One byte for the number of items, then each item as a length byte and its data: 1 + 1 +
        // 12 = 14 with the track alone, and 1 + 4 more for the rider's bike files makes 19.
        int length;
        int bikes; // world 1 and the garage's world 3
    };
    const Case cases[] = {{true, 1, 14, 0}, {false, 2, 19, 2}};
    for (const Case& c : cases) {
        FakeEngineStart();
        InstallNet();
        gNet.own = c.spectator ? Rider("Me", nullptr, 0) : Rider("Me", "demo600", 9);
        gNet.offered.clear();
        // Decodes each offered buffer into "name sum", which makes the comparison below
        // independent of the byte layout.
        FakeEngineSetHandler(EC_NET_CLIENT_QUEUE_CHECK_BUFFER, [](const FakeCall* call) {
            BinBuffer r;
            BufReaderInit(&r, static_cast<const uint8_t*>(call->slots[0].p), call->slots[1].i);
            char name[32];
            BufReadLine(&r, name, sizeof name);
            gNet.offered.push_back(std::string(name) + " " + std::to_string(BufReadS32(&r)));
            return 0;
        });
        CliBeginLoading();
        CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
        CliQueueMessage(CLI_Q_BIKE_DATA, 0, 0, nullptr, 0);
        BuildAll();
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_CREATE), c.bikes);
        // Both sides are truth values: there must be a local slot exactly when the client isn't a
        // spectator.
        EXPECT_EQ(gLocalRiderSlot != 0, !c.spectator);
        EXPECT_EQ(gLocalClient.spectator, c.spectator ? 1 : 0);
        // The track item (12 bytes of check values), then the rider's bike
        // files item (4 bytes).
        ASSERT_EQ(gNet.entering.size(), static_cast<size_t>(c.length));
        EXPECT_EQ(gNet.entering[0], c.items);
        EXPECT_EQ(gNet.entering[1], 12);
        int32_t track[3];
        // The first item's data begins after the item count and the length byte, at offset 2.
        std::memcpy(track, gNet.entering.data() + 2, 12);
        EXPECT_EQ(track[2], 22);
        // Offset 14 is the length byte of the second item and exists only when there are two; a
        // spectator's data ends at offset 13.
        if (c.items == 2) {
            EXPECT_EQ(gNet.entering[14], 4);
        }
        // The admitted bikes are offered for the server's check with the sum
        // over all their files, which the server compares; a spectator reads
        // no default setups.
        EXPECT_EQ(gNet.offered, (std::vector<std::string>{"demo600 500", "demo1000 500"}));
        // Six reads, one for each session name of the default setup file.
        EXPECT_EQ(FakeEngineCountOf(EC_INI_READ_STRING), c.spectator ? 0 : 6);
        // Starting the fake engine again doesn't touch the client's own state, so the queue and
        // the slots are emptied by hand between the cases.
        CliFreeQueue();
        CliClearSlots();
    }
}

// A bike the engine refuses to build is never a session: the start is
// refused (the connection page says so), the client leaves the server, the
// log names the bike, and no bike is left in either world; a spectator who
// asks to ride stays a spectator.
TEST_F(CliClientTest, ABikeTheEngineRefusesRefusesTheStart)
{
    struct Case {
        int refusedWorld; // the world whose create fails
        int creates;
    };
    // World 1 is built before world 3. A refusal in world 1 therefore ends after one create, while
    // a refusal in world 3 comes as the second create, with a bike in world 1 that has to be
    // destroyed again.
    for (const Case c : {Case{1, 1}, Case{3, 2}}) {
        FakeEngineStart();
        InstallNet();
        // Static, so that the handler can read it without a capture.
        static int refusedWorld;
        refusedWorld = c.refusedWorld;
        FakeEngineSetHandler(EC_BIKE_CREATE, [](const FakeCall* call) {
            *static_cast<int*>(Out(call, 0)) = call->slots[1].i == refusedWorld ? 0 : 40 + call->slots[1].i;
            return call->slots[1].i == refusedWorld ? 1 : 0;
        });
        gNet.own = Rider("Me", "demo600", 9);
        // The join is begun through the page's own call, because that also clears the name of a
        // bike refused earlier.
        CliJoinBegin(0);
        CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
        CliQueueMessage(CLI_Q_BIKE_DATA, 0, 0, nullptr, 0);
        testing::internal::CaptureStderr();
        BuildAll();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_CREATE), c.creates);
        EXPECT_STREQ(gCliBikeRefused, "demo600");
        // The refusal makes the client leave the server by itself, once.
        EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_DISCONNECT), 1);
        EXPECT_NE(said.find("the bike \"demo600\" cannot be built"), std::string::npos) << said;
        // What the first world built is given back with the second's refusal.
        const RiderSlot& s = gRiderSlots[gLocalRiderSlot - 1];
        EXPECT_EQ(s.physicsBike, 0);
        EXPECT_EQ(gLocalSetup.garageBike, 0);
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DESTROY), c.refusedWorld == 3 ? 1 : 0);
        // The failed step is not tried again.
        int a = 0, b = 0;
        // The answer is 0 and not 1: unlike a bike that isn't installed, a refused one doesn't
        // leave its step current for another try.
        EXPECT_EQ(CliBuildWorld(&a, &b), 0);
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_CREATE), c.creates);
        // The next join begins afresh.
        CliJoinBegin(0);
        // An empty name tells that nothing has been refused in this join.
        EXPECT_STREQ(gCliBikeRefused, "");
        CliFreeQueue();
        CliClearSlots();
    }

    // A spectator in the world asking to ride on such a bike stays one.
    FakeEngineStart();
    InstallNet();
    // Every create fails now, whichever world it is meant for.
    FakeEngineSetResult(EC_BIKE_CREATE, 1);
    gNet.own = Rider("Me", "demo600", 9);
    // Marks the client as already in the world. With this set, a refused bike must not end the
    // connection, which is what separates this part from the loop above.
    gCliWorldEntered = 1;
    gLocalClient.spectator = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CliSetupLocalEntry(), 1);
    // Ends the capture; the text itself isn't checked here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(gLocalRiderSlot, 0);
    EXPECT_EQ(gLocalClient.spectator, 1);
    // No name is left for the connection page, since the player is still on the server and not
    // back on that page.
    EXPECT_STREQ(gCliBikeRefused, "");
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_DISCONNECT), 0);
    for (const RiderSlot& s : CliSlots())
        EXPECT_EQ(s.inUse, 0);
    // The fixture doesn't reset this flag, so a later test would otherwise start as if in the
    // world.
    gCliWorldEntered = 0;
    CliClearSlots();
}

// A remote rider whose bike this client cannot build stays in the lists,
// his bike left out of the world, named once in log.txt; the next rider's
// bike is built.
TEST_F(CliClientTest, ARemoteBikeTheEngineRefusesIsLeftOutAndNamedOnce)
{
    // Slot 5 holds the bike's name. A refusal writes handle 0 as well as answering 1.
    FakeEngineSetHandler(EC_BIKE_REMOTE_CREATE, [](const FakeCall* c) {
        const bool refused = std::strcmp(static_cast<const char*>(c->slots[5].p), "vintage") == 0;
        *static_cast<int*>(Out(c, 0)) = refused ? 0 : ++gNet.nextHandle;
        return refused ? 1 : 0;
    });
    // The log text is read from the recorded calls long after they were made, so its content has
    // to be kept with them.
    FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
    gNet.clients.push_back({30, Rider("Cy", "vintage", 12, 77)});
    gNet.clients.push_back({31, Rider("Di", "demo1000", 13, 78)});
    // Loading the rider succeeds although his bike was refused: he takes a slot, and only the
    // handle in it stays 0.
    ASSERT_EQ(CliLoadRemoteRider(30, 1), 0);
    ASSERT_EQ(CliLoadRemoteRider(31, 1), 0);
    ASSERT_EQ(SlotsInUse(), 2);
    EXPECT_EQ(gRiderSlots[0].remoteBike, 0);
    EXPECT_NE(gRiderSlots[1].remoteBike, 0);
    // Looks through every recorded call, because other lines may be logged too. Only those that
    // name the race number and the bike are counted.
    int named = 0;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        named += c->opcode == EC_SYS_LOG_WRITE &&
                 std::strstr(static_cast<const char*>(c->slots[0].p), "rider #12's bike \"vintage\" cannot be built");
    }
    EXPECT_EQ(named, 1);
    CliClearSlots();
}

// The session defaults of "default.ini" become the local setup's names; a
// name too long for the record or one the name rules refuse is dropped, not
// cut, since a cut name would name another file.
TEST_F(CliClientTest, SessionDefaultsFromTheSetupFolder)
{
    FakeEngineStart();
    InstallNet();
    // Slot 2 is the key, slot 3 the output and slot 4 its size. A key outside the map makes at()
    // throw, so a read of some other key would fail the test.
    FakeEngineSetHandler(EC_INI_READ_STRING, [](const FakeCall* c) {
        static const std::map<std::string, std::string> values = {
            {"testing", "fast"},     {"wet_testing", std::string(100, 'a')},
            {"qualify", "../x"},     {"race", "\\factory"},
            {"wet_qualify", "*tmp"}, {"wet_race", "a\\b"}};
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[3].p)), static_cast<size_t>(c->slots[4].i), "%s",
                      values.at(static_cast<const char*>(c->slots[2].p)).c_str());
        return 0;
    });
    // Different handles for world 1 and the other world show which of the two bikes ends up in
    // which field.
    FakeEngineSetHandler(EC_BIKE_CREATE, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = c->slots[1].i == 1 ? 5 : 6;
        return 0;
    });
    // A name from an earlier session must not survive the load.
    StrCopy(gLocalSetup.name, sizeof gLocalSetup.name, "old");
    gNet.own = Rider("Me", "demo600", 9);
    CliBeginLoading();
    CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
    CliQueueMessage(CLI_Q_BIKE_DATA, 0, 0, nullptr, 0);
    BuildAll();
    const SetupSelection& local = gLocalSetup;
    EXPECT_STREQ(local.name, "");
    EXPECT_STREQ(local.testing, "fast");
    // The name of 100 characters is dropped whole, so the field is empty and doesn't hold its
    // first part.
    EXPECT_STREQ(local.wetTesting, "");
    EXPECT_STREQ(local.qualify, "");
    // A single backslash in front is allowed by the name rules, as is the leading asterisk below,
    // whereas a backslash inside the name and "../" are refused.
    EXPECT_STREQ(local.race, "\\factory");
    EXPECT_STREQ(local.wetQualify, "*tmp");
    EXPECT_STREQ(local.wetRace, "");
    // The world's bike is the one the setups go to, the world-3 copy the
    // garage's.
    EXPECT_EQ(local.bike, 5);
    EXPECT_EQ(local.garageBike, 6);
    CliFreeQueue();
    CliClearSlots();
}

// Feeds the client the server's check items and compares the rows it collects. A single row is
// enough to abort the join.
TEST_F(CliClientTest, ServerChecksEndTheJoinWithTheirRows)
{
    struct Case {
        const char* what;
        std::vector<std::vector<uint8_t>> checks;
        // The expected rows as kind and name: 1 track, 2 bike, 3 missing bike, 4 tyres, 5 rider, 6
        // own copy that cannot be built. Tyres and rider rows carry the ids read from the bike's
        // data, not the bike's folder.
        std::vector<std::pair<int, std::string>> rows;
    };
    // The local sums are 1000, 2000 and 3000 for each bike, so each case changes just the value it
    // is about. In the last case both bikes differ in the same tyres, which gives one "slicks" row
    // and not two, and the differing rider sum of the first bike adds no row.
    const Case cases[] = {
        {"all equal", {TrackCheck(3, 11, 22), BikeCheck("demo600", 1000, 2000, 3000, 0x102)}, {}},
        {"track differs", {TrackCheck(3, 11, 23)}, {{1, ""}}},
        {"bike missing", {BikeCheck("nosuch", 1, 2, 3, 0x203)}, {{3, "nosuch"}}},
        // Here, as a bike whose values the engine refused: not missing.
        {"own copy cannot be built", {BikeCheck("copy999", 1, 2, 3, 0x100)}, {{6, "copy999"}}},
        {"bike differs", {BikeCheck("demo600", 999, 2000, 3000, 0x102)}, {{2, "demo600"}}},
        {"rider differs", {BikeCheck("demo600", 1000, 2000, 1, 0)}, {{5, "pilot"}}},
        {"tyres and rider differ: the tyres only",
         {BikeCheck("demo600", 1000, 1, 1, 0), BikeCheck("demo1000", 1000, 1, 3000, 0)},
         {{4, "slicks"}}},
    };
    // Registers the bike as present but not buildable, which is what turns "missing" into kind 6.
    ASSERT_EQ(CatAddUnbuiltBike("copy999"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeEngineStart();
        InstallNet();
        CliFreeMismatches();
        gNet.checks = c.checks;
        RaceEventHeader header{};
        header.kind = 2;
        CliBeginLoading();
        CliQueueMessage(CLI_Q_TRACK, 0, 0, &header, sizeof header);
        int a, b;
        // The first call only reports the track entry; the checks run in the second, whose answer
        // is the one tested.
        CliBuildWorld(&a, &b);
        const int result = CliBuildWorld(&a, &b);
        EXPECT_EQ(result, c.rows.empty() ? 0 : 1);
        EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_ABORT_MISMATCH), c.rows.empty() ? 0 : 1);
        // An assertion that stops the test, since the loop below would otherwise ask for rows that
        // don't exist.
        ASSERT_EQ(CliMismatchCount(), static_cast<int>(c.rows.size()));
        for (size_t i = 0; i < c.rows.size(); ++i) {
            const MismatchRow* row = reinterpret_cast<const MismatchRow*>(CliMismatchRow(static_cast<int>(i)));
            EXPECT_EQ(row->kind, c.rows[i].first);
            EXPECT_EQ(row->name, c.rows[i].second);
        }
        // The plug-ins hear of the event only when all checks agree.
        EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_EVENT), c.rows.empty() ? 1 : 0);
        // The page keeps calling after an abort: nothing is checked, loaded
        // or added again.
        for (int i = 0; i < 3; ++i)
            CliBuildWorld(&a, &b);
        EXPECT_EQ(CliMismatchCount(), static_cast<int>(c.rows.size()));
        EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_ABORT_MISMATCH), c.rows.empty() ? 0 : 1);
        // The track is loaded once whether the checks pass or not, and the calls after an abort
        // don't load it again.
        EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_LOAD_TRACK), 1);
    }
    CatFreeBikes();
}

// Follows the slots from a rider who has already left, through his return, up to a full table.
TEST_F(CliClientTest, RemoteRidersTakeSlotsOnceAndFiftyAreAll)
{
    // A rider known from race data only: level 3 with its logo and no bike.
    JoinRequest left = Rider("Cy", "demo1000", 12);
    CliBeginLoading();
    // Race data of type 16 carries a whole join request as its payload: that of a rider who isn't
    // connected any more.
    CliQueueMessage(CLI_Q_RACE_DATA, 16, 12, &left, sizeof left);
    BuildAll();
    ASSERT_EQ(SlotsInUse(), 1);
    EXPECT_EQ(gRiderSlots[0].loadLevel, 3);
    EXPECT_EQ(gRiderSlots[0].bikePresent, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_SPR_LOAD_FROM), 1);
    // Ends the loading state by hand, so that the riders below are handled as in a finished world.
    gCliQueue.loading = 0;

    // He connects again: the same slot, loaded, no second logo.
    gNet.clients.push_back({30, Rider("Cy", "demo1000", 12, 77)});
    EXPECT_EQ(CliLoadRemoteRider(30, 0), 0);
    EXPECT_EQ(SlotsInUse(), 1);
    // The level goes from 3 to 1 in the slot he already had, and the logo loaded for level 3 is
    // kept.
    EXPECT_EQ(gRiderSlots[0].loadLevel, 1);
    EXPECT_EQ(gRiderSlots[0].bikePresent, 1);
    EXPECT_EQ(gRiderSlots[0].entityKey, 77);
    EXPECT_EQ(FakeEngineCountOf(EC_SPR_LOAD_FROM), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_REMOTE_CREATE), 1);
    // The list refers to slots by numbers from 1, so this is gRiderSlots[0].
    EXPECT_EQ(gClientList[0].slot, 1);
    // A spectator gets a row and no slot.
    gNet.clients.push_back({31, Rider("Di", nullptr, 0)});
    EXPECT_EQ(CliLoadRemoteRider(31, 1), 0);
    EXPECT_EQ(gClientList[1].spectator, 1);
    EXPECT_EQ(gClientList[1].slot, 0);
    EXPECT_EQ(SlotsInUse(), 1);
    // Usage counts follow the riders: bike, helmet and rider model.
    EXPECT_EQ(gBikes.items[2].usage, 8);
    // "lid" goes from 2 to 3 and "racer" from 1 to 2. The rider was met twice, from race data and
    // as a client, but is counted once.
    EXPECT_EQ(gHelmets.items[0].usage, 3);
    EXPECT_EQ(gRiderModels.items[0].usage, 2);

    // Forty-nine riders and the one already there fill all 50 slots. Race numbers and keys differ
    // from rider to rider so that none is taken for a rider already known.
    for (int i = 0; i < 49; ++i) {
        gNet.clients.push_back({40 + i, Rider("Ed", "demo600", 100 + i, i + 1)});
        ASSERT_EQ(CliLoadRemoteRider(40 + i, 1), 0) << i;
    }
    EXPECT_EQ(SlotsInUse(), 50);
    gNet.clients.push_back({99, Rider("Fay", "demo600", 200)});
    EXPECT_EQ(CliLoadRemoteRider(99, 1), 1);
    // The rows so far are 0 for Cy, 1 for Di and 2 to 50 for the 49 riders, so the next one is 51.
    EXPECT_EQ(gClientList[51].clientId, 99); // the row stays
    EXPECT_EQ(gClientList[51].inUse, 1);
    // A bike that is not installed is refused before any row is taken.
    gNet.clients.push_back({98, Rider("Gil", "nosuch", 201)});
    EXPECT_EQ(CliLoadRemoteRider(98, 1), 1);
    EXPECT_EQ(gClientList[52].inUse, 0);
    // The lookup answers 1 when there is no such client and 0 when there is.
    EXPECT_EQ(CliFindClient(98), 1);
    EXPECT_EQ(CliFindClient(99), 0);
    EXPECT_EQ(gClientList[51].synced, 1);
}

// How much of a newcomer is loaded depends on whether the local rider is on track at that moment.
TEST_F(CliClientTest, WhileTheLocalRiderRidesNewcomersLoadLight)
{
    struct Case {
        int riding;
        int preloaded; // the bike and its tyre read ahead in full
        // The expected result: 0 loaded in full, 1 built from the catalogue without paints, 3 left
        // for later.
        int visualState;
        bool logo;
    };
    TyreInfo tyre = {};
    std::snprintf(tyre.folder, sizeof tyre.folder, "%s", "slick");
    CatArrayAppend(&gTyres, tyre);
    // The tyre counts as read ahead in all three cases, so only the state of the bike decides
    // between a light build and a later one.
    gTyres.items[0].gfxDesc.state = DESC_FULL;
    std::snprintf(gBikes.items[2].tyreFolder, sizeof gBikes.items[2].tyreFolder, "%s", "slick");
    // Riding, a newcomer is built from the catalogue without paints, or is
    // left for later when the catalogue cannot; stopped, loaded in full.
    for (const Case& c : {Case{1, 1, 1, false}, Case{1, 0, 3, false}, Case{0, 1, 0, true}}) {
        FakeEngineStart();
        InstallNet();
        CliClearSlots();
        gBikes.items[2].gfxDesc.state = c.preloaded ? DESC_FULL : DESC_NONE;
        // The local rider is placed in the first slot, which makes the newcomer take
        // gRiderSlots[1].
        gLocalRiderSlot = 1;
        gRiderSlots[0].inUse = 1;
        // This telemetry field is what tells that the local rider is riding.
        gRiderSlots[0].telemetry.free = c.riding;
        gNet.clients = {{21, Rider("Bo", "demo1000", 7, 3)}};
        ASSERT_EQ(CliLoadRemoteRider(21, 0), 0);
        EXPECT_EQ(gRiderSlots[1].visualState, c.visualState);
        // A logo index of -1 means none. The logo is loaded from disk, so it is left out while
        // riding.
        EXPECT_EQ(gRiderSlots[1].teamLogo != -1, c.logo);
        EXPECT_EQ(FakeEngineCountOf(EC_SPR_LOAD_FROM), c.logo ? 1 : 0);
    }
    CatArrayFree(&gTyres);
}

// The arguments are the bike's index, the helmet and the rider model. In the first call none of
// the three can be found; "open" is a helmet but stands where a rider model is expected.
TEST_F(CliClientTest, CountUsageSkipsNamesNotInstalled)
{
    CliCountUsage(-1, "nosuch", "open");
    CliCountUsage(1, "full", "nosuch");
    // The second call counts bike 1, from 99 to 100, and helmet "full", from 3 to 4. Its unknown
    // rider model doesn't stop the other two.
    EXPECT_EQ(gBikes.items[1].usage, 100);
    EXPECT_EQ(gHelmets.items[2].usage, 4);
    EXPECT_EQ(gRiderModels.items[0].usage, 1);
    EXPECT_EQ(gRiderModels.items[1].usage, 4);
}

TEST_F(CliClientTest, CountUsageStopsAtTheTopOfTheRange)
{
    // A counter edited to the largest int does not wrap to the least used.
    gBikes.items[1].usage = INT_MAX;
    gHelmets.items[2].usage = INT_MAX;
    // One more would overflow a signed int. A counter that became negative would put the most used
    // item last in the loading order, so the count stays at the top.
    CliCountUsage(1, "full", "nosuch");
    EXPECT_EQ(gBikes.items[1].usage, INT_MAX);
    EXPECT_EQ(gHelmets.items[2].usage, INT_MAX);
}

// Sets of the fake engine's tag adds, in order.
std::vector<int> gTagSets;

// A rider's tag needs the world's tag set, and a rider can arrive before that set exists. Both
// orders must end with one tag for each rider.
TEST_F(CliClientTest, EveryRiderGetsATagOfTheWorldsNameTagSet)
{
    FakeEngineSetHandler(EC_FX_TAG_SET_CREATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = 7;
        return 0;
    });
    // The engine refuses a set it does not hold, as set 0.
    FakeEngineSetHandler(EC_FX_TAG_ADD, [](const FakeCall* c) {
        // The set is noted before the refusal, so the record includes attempts that failed.
        gTagSets.push_back(c->slots[0].i);
        if (c->slots[0].i != 7)
            return 1;
        *static_cast<int*>(Out(c, 1)) = ++gNet.nextHandle;
        return 0;
    });
    gTagSets.clear();
    gNet.own = Rider("Me", "demo600", 9);
    gNet.clients.push_back({30, Rider("Early", "demo600", 11, 70)});
    gNet.clients.push_back({31, Rider("Late", "demo600", 12, 71)});
    // One rider connects while the world loads, before its tag set exists;
    // the other once it is built.
    RaceEventHeader header{};
    CliBeginLoading();
    // Queued ahead of the steps that build the world, so this rider is loaded first and has to be
    // given his tag afterwards.
    CliQueueMessage(CLI_Q_RIDER_CONNECTED, 30, 0, nullptr, 0);
    CliQueueMessage(CLI_Q_TRACK, 0, 0, &header, sizeof header);
    CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
    CliQueueMessage(CLI_Q_BIKE_DATA, 0, 0, nullptr, 0);
    CliQueueMessage(CLI_Q_MISC, 0, 0, nullptr, 0);
    CliQueueMessage(CLI_Q_BIKE_GRAPHICS, 0, 0, nullptr, 0);
    BuildAll();
    // The other rider then arrives as he would in a running race.
    gCliQueue.loading = 0;
    ASSERT_EQ(CliLoadRemoteRider(31, 0), 0);
    // The local rider, the early one and the late one.
    ASSERT_EQ(SlotsInUse(), 3);
    // Slots that aren't in use have no tag and are skipped.
    for (const RiderSlot& s : gRiderSlots) {
        if (s.inUse) {
            EXPECT_NE(s.nameTag, 0) << s.raceNumber;
        }
    }
    // One tag each in the world's set.
    EXPECT_EQ(std::count(gTagSets.begin(), gTagSets.end(), 7), 3);
    CliLeaveWorld();
}

// Each record type is given counts, texts or numbers beyond its limits. What can't be accepted
// must leave no trace: no entry, no message to the plug-ins and no collision boxes.
TEST_F(CliClientTest, BadRaceDataNeverReachesTheRaceCopy)
{
    // The function is given no length, so the buffer has the full payload size, as a queued
    // message has.
    std::vector<uint8_t> p(CLI_PAYLOAD_SIZE, 0);
    // Writes a 32-bit value at a byte offset, over whatever the buffer held before.
    auto put = [&](int offset, int32_t v) { std::memcpy(p.data() + offset, &v, 4); };
    // A good entry first, so the copy has one to lap.
    BinBuffer w;
    // An entry record is the race number, four texts and a closing number. Type 2 selects it.
    BufWriterInit(&w, p.data(), static_cast<int>(p.size()));
    BufWriteS32(&w, 5);
    BufWriteString(&w, "Ann");
    BufWriteString(&w, "Demo 600");
    BufWriteString(&w, "D6");
    BufWriteString(&w, "Sport");
    BufWriteS32(&w, 0);
    EXPECT_EQ(CliApplyQueuedRaceData(2, p.data()), 0);
    int entries = 0;
    RaceCliGetEntryCount(&entries);
    ASSERT_EQ(entries, 1);

    // An entry whose name passes its 39 characters.
    std::fill(p.begin(), p.end(), 0);
    BufWriterInit(&w, p.data(), static_cast<int>(p.size()));
    BufWriteS32(&w, 6);
    // Forty characters are one more than the field takes, so the entry is refused and its name
    // isn't cut.
    BufWriteString(&w, std::string(40, 'x').c_str());
    BufWriteString(&w, "b");
    BufWriteString(&w, "b");
    BufWriteString(&w, "c");
    BufWriteS32(&w, 0);
    CliApplyQueuedRaceData(2, p.data());
    // An entry whose texts never end.
    std::fill(p.begin(), p.end(), 'y');
    // Only the number is made valid again. Every byte after it is still 'y', so a reader looking
    // for the end of a text would find none.
    put(0, 7);
    CliApplyQueuedRaceData(2, p.data());
    RaceCliGetEntryCount(&entries);
    EXPECT_EQ(entries, 1);

    // 21 laps, 6 penalties: dropped whole.
    std::fill(p.begin(), p.end(), 0);
    put(0, 0);
    put(4, 5);
    // Offset 8 holds the count. The race number at offset 4 is that of the entry accepted above,
    // so the record can be refused only for its count.
    put(8, 21);
    CliApplyQueuedRaceData(4, p.data());
    // The same bytes serve as a penalty record under type 5, whose limit is lower.
    put(8, 6);
    CliApplyQueuedRaceData(5, p.data());
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_LAP), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_COMMUNICATION), 0);

    // 51 pit stalls or grid slots, or a negative count.
    for (int count : {51, -1}) {
        put(0, count);
        // Type 33 is the pit stalls and type 32 the grid slots; both begin with their count.
        CliApplyQueuedRaceData(33, p.data());
        CliApplyQueuedRaceData(32, p.data());
    }
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_CREATE_STATIC_BOXES2), 0);
    RacePitStallsRecord stalls{};
    RaceCliGetPitStalls(&stalls);
    EXPECT_EQ(stalls.count, 0);
    RaceGridSlotsRecord grid{};
    RaceCliGetGridSlots(&grid);
    EXPECT_EQ(grid.count, 0);
    // Two stalls, one of them not a number; then both good.
    put(0, 2);
    const float bad = std::nanf("");
    // The offset is 4 for the count, 12 for the first stall and 4 into the second one, 20 in all.
    std::memcpy(p.data() + 4 + 12 + 4, &bad, 4);
    CliApplyQueuedRaceData(33, p.data());
    // One bad number refuses the whole record, so the good first stall makes no boxes either.
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_CREATE_STATIC_BOXES2), 0);
    std::memset(p.data() + 4 + 12 + 4, 0, 4);
    CliApplyQueuedRaceData(33, p.data());
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_CREATE_STATIC_BOXES2), 1);

    // A left rider whose texts never end gets no slot.
    JoinRequest j = Rider("Cy", "demo1000", 12);
    std::memset(j.helmet, 'h', sizeof j.helmet);
    // The answer is 0 although the rider is left out: a bad record is dropped and isn't a failed
    // step, which the builder would try again.
    EXPECT_EQ(CliApplyQueuedRaceData(16, reinterpret_cast<const uint8_t*>(&j)), 0);
    EXPECT_EQ(SlotsInUse(), 0);
}

// ---- Joined riders, the local entry, the bike choice ------------------------------

TEST_F(CliClientTest, ASpectatorWhoStartsToRideTakesASlot)
{
    // He starts as a spectator, which gives him a row in the list and no slot.
    gNet.clients.push_back({21, Rider("Bo", nullptr, 0)});
    ASSERT_EQ(CliLoadRemoteRider(21, 1), 0);
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(CliLoadJoinedRider(22), 1); // not listed
    // The same client id now has a rider's request, as the engine would report after he chose a
    // bike.
    gNet.clients[0].second = Rider("Bo", "demo600", 14, 9);
    ASSERT_EQ(CliLoadJoinedRider(21), 0);
    ASSERT_EQ(SlotsInUse(), 1);
    // His existing row is linked to the new slot; he doesn't get a second row.
    EXPECT_EQ(gClientList[0].slot, 1);
    EXPECT_EQ(gClientList[0].spectator, 0);
    const RiderSlot& s = gRiderSlots[0];
    EXPECT_EQ(s.raceNumber, 14);
    EXPECT_EQ(s.remote, 1);
    EXPECT_EQ(s.bikePresent, 1);
    EXPECT_EQ(s.entityKey, 9);
    EXPECT_EQ(s.loadLevel, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_REMOTE_CREATE), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_REMOTE_SET_SETUP), 1);
    int entries = 0;
    RaceCliGetEntryCount(&entries);
    // He is also entered in the race copy, which the other race data refers to.
    EXPECT_EQ(entries, 1);
}

TEST_F(CliClientTest, LocalEntryThenBackToTheBikeChoice)
{
    // A bike that isn't installed fails before a slot is taken.
    gNet.own = Rider("Me", "nosuch", 33, 4);
    EXPECT_EQ(CliSetupLocalEntry(), 1);
    EXPECT_EQ(gLocalRiderSlot, 0);
    gNet.own = Rider("Me", "demo600", 33, 4);
    gLocalClient.spectator = 1;
    ASSERT_EQ(CliSetupLocalEntry(), 0);
    ASSERT_EQ(gLocalRiderSlot, 1);
    const RiderSlot& s = gRiderSlots[0];
    EXPECT_EQ(s.remote, 0);
    EXPECT_EQ(s.bikePresent, 1);
    EXPECT_EQ(s.entityKey, 4);
    EXPECT_EQ(s.loadLevel, 1);
    EXPECT_NE(s.physicsBike, 0);
    EXPECT_EQ(gLocalClient.spectator, 0);
    // The local bike and the garage's, the rider's entering data, the
    // plug-ins' event record.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_CREATE), 2);
    EXPECT_EQ(gNet.entering.size(), 19u);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_EVENT_INIT), 1);

    // A layout from the old server data, there to show that new data without a layout clears it.
    std::snprintf(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "short");
    // The reply names another track and has a category text without an end, which the client has
    // to end itself.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_SERVER_DATA, [](const FakeCall* c) {
        ServerData sd{};
        std::snprintf(sd.trackId, sizeof sd.trackId, "other_track");
        std::memset(sd.categories, 'c', sizeof sd.categories); // unended
        std::memset(Out(c, 0), 0, 400);
        std::memcpy(Out(c, 0), &sd, sizeof sd);
        return 0;
    });
    CliReturnToBikeChoice();
    EXPECT_EQ(gLocalRiderSlot, 0);
    // The slot is released along with the number that referred to it.
    EXPECT_EQ(SlotsInUse(), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DESTROY), 2); // the local bike and the garage's
    // An address of all 0xFF marks a choice made over the running connection; CliJoinBegin takes
    // it as the sign to send the new request there.
    for (uint8_t byte : gJoinTarget.address)
        EXPECT_EQ(byte, 0xFF);
    EXPECT_STREQ(gBikeChoiceFilter.trackId, "other_track");
    EXPECT_STREQ(gBikeChoiceFilter.layoutId, "");
    // One less than the field's size, so the last byte was given up for the terminator.
    EXPECT_EQ(std::strlen(gCliServerData.categories), sizeof gCliServerData.categories - 1);
    // The target is global and would steer a later test's join.
    std::memset(gJoinTarget.address, 0, sizeof gJoinTarget.address);
}

// ---- The client's half of the rider-state sync ---------------------------------

TEST_F(CliClientTest, EverySlotsTelemetryCopyIsRefreshed)
{
    // Reports an entity for whichever rider is asked, so the calls that are made show which slots
    // the client asks about.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_ENTITY, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 1;
        *static_cast<int*>(Out(c, 2)) = 1;
        BikeTelemetry t{};
        // The diagonal of a 4 by 4 matrix: a pose without rotation, at the origin.
        t.chassisPose[0] = t.chassisPose[5] = t.chassisPose[10] = t.chassisPose[15] = 1.0f;
        uint8_t image[264];
        SyncPackRiderState(image, &t);
        std::memcpy(Out(c, 4), image, sizeof image);
        return 0;
    });
    // The remote model of handle 7 has a state; that of 8 has none.
    FakeEngineSetHandler(EC_BIKE_REMOTE_GET_STATE, [](const FakeCall* c) {
        RemoteBikeState* m = static_cast<RemoteBikeState*>(Out(c, 1));
        // Success with nothing written, so the model is reported as not active.
        if (c->slots[0].i != 7)
            return 0;
        m->active = 1;
        m->pose[0] = m->pose[5] = m->pose[10] = m->pose[15] = 1.0f;
        // Element 3 of a pose is its x position.
        m->pose[3] = 12.0f;
        m->velocity[2] = 4.0f;
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
        static_cast<BikeTelemetry*>(Out(c, 1))->free = 1;
        return 0;
    });
    struct Case {
        int remote, bikePresent, remoteBike;
        int valid, present;
    };
    // One row for each way a slot can stand; valid is what telemetry.free must become, present
    // what entityPresent must become.
    const Case cases[] = {
        {1, 1, 7, 1, 1}, // riding: the model's pose and speed
        {1, 1, 8, 0, 1}, // the model has no state yet
        {1, 0, 7, 0, 0}, // the bike is gone
        {0, 1, 0, 1, 1}, // the local rider
    };
    for (int i = 0; i < 4; ++i) {
        RiderSlot& s = gRiderSlots[i];
        s.inUse = 1;
        s.remote = cases[i].remote;
        s.bikePresent = cases[i].bikePresent;
        s.remoteBike = cases[i].remoteBike;
        s.physicsBike = 30;
        // Leftovers that differ from every expected result. A slot that is passed over would still
        // show 5 and 99.
        s.telemetry.free = 5;
        s.telemetry.speed = 99.0f;
    }
    SyncUpdateRemoteRiders(3);
    for (int i = 0; i < 4; ++i) {
        const RiderSlot& s = gRiderSlots[i];
        EXPECT_EQ(s.telemetry.free, cases[i].valid) << i;
        EXPECT_EQ(s.entityPresent, cases[i].present) << i;
    }
    EXPECT_FLOAT_EQ(gRiderSlots[0].telemetry.chassisPose[3], 12.0f);
    EXPECT_FLOAT_EQ(gRiderSlots[0].telemetry.speed, 4.0f);
    EXPECT_FLOAT_EQ(gRiderSlots[1].telemetry.speed, 0.0f);
    // Only the two remote riders whose bike is present are asked about, not the local one nor the
    // one whose bike is gone.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_ENTITY), 2);
    // The argument of the update is handed on to the telemetry call unchanged.
    EXPECT_EQ(FakeEngineLastCall(EC_BIKE_GET_TELEMETRY)->slots[2].i, 3);
}

// Places a parked bike first on its wheels and then on a stand, on flat ground, with numbers that
// can be worked out by hand.
TEST_F(CliClientTest, AParkedBikeStandsOnItsWheelsOrItsStand)
{
    FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
        float* g = static_cast<float*>(Out(c, 4));
        // The ground point is (10, 1, 20), well away from the position asked for, so the results
        // show that the placement comes from the track.
        g[0] = 10.0f;
        g[1] = 1.0f;
        g[2] = 20.0f;
        g[4] = 1.0f;  // normal up
        g[14] = 1.0f; // direction +z
        return 0;
    });
    // Wheels 1.4 m apart, 0.3 m radius; stand links under the swingarm and
    // the fork.
    FakeEngineSetHandler(EC_BIKE_STANDALONE_GEOMETRY, [](const FakeCall* c) {
        BikeTelemetry* t = static_cast<BikeTelemetry*>(Out(c, 1));
        const float* pose = static_cast<const BikePoseInput*>(c->slots[2].p)->pose;
        // Copies the bike's pose and moves it along the bike's own up and forward axes, which are
        // the second and third columns of the matrix. The wheels and links thus turn with the
        // bike.
        auto place = [&](float* out, float y, float z) {
            for (int k = 0; k < 16; ++k)
                out[k] = pose[k];
            out[3] += pose[1] * y + pose[2] * z;
            out[7] += pose[5] * y + pose[6] * z;
            out[11] += pose[9] * y + pose[10] * z;
        };
        place(t->wheels[0].pose, 0.3f, 0.7f);
        place(t->wheels[1].pose, 0.3f, -0.7f);
        place(t->standPose, 0.35f, -0.6f);
        place(t->standFrontPose, 0.35f, 0.6f);
        t->wheels[0].loadedRadius = t->wheels[1].loadedRadius = 0.3f;
        return 0;
    });
    StandInfo stand{};
    std::snprintf(stand.folder, sizeof stand.folder, "paddock");
    stand.type = 1;
    stand.height = 0.3f;
    stand.frontHeight = 0.2f;
    CatArrayAppend(&gStands, stand);
    RiderSlot& s = gRiderSlots[0];
    s.inUse = 1;
    // An index of -1 means no stand.
    s.standIndex = -1;
    const float where[3] = {100.0f, 2.0f, 0.0f};
    BikeTelemetry t;
    float placement[16];
    // The answer is 1 without a stand and 0 with one. The buffer for the stands may be null, as
    // may the one for the placement.
    EXPECT_EQ(SyncPlaceRemoteRiders(0, where, &t, nullptr, placement), 1);
    EXPECT_EQ(t.holdMode, 2);
    EXPECT_FLOAT_EQ(placement[3], 10.0f);
    EXPECT_FLOAT_EQ(placement[7], 1.0f);
    EXPECT_FLOAT_EQ(placement[11], 20.0f);
    // The wheels lie at 0.7 and -0.7 along the bike, 1.4 apart, and at equal height, so the whole
    // distance counts.
    EXPECT_NEAR(s.parkedRun, 1.4f, 1e-5f);
    // Both wheels stand 0.29 above the ground.
    EXPECT_NEAR(t.wheels[0].pose[7], 1.29f, 1e-4f);
    // Ground height 1 plus 0.29, which is slightly less than the loaded radius of 0.3.
    EXPECT_NEAR(t.wheels[1].pose[7], 1.29f, 1e-4f);

    s.standIndex = 0;
    // Room for two matrices of 16 numbers, the second of which starts at index 16.
    float stands[32] = {};
    EXPECT_EQ(SyncPlaceRemoteRiders(0, where, &t, stands, nullptr), 0);
    // The stand is given to the standalone model as a setup, which wasn't needed while the bike
    // stood on its wheels.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_SET_SETUP), 1);
    // The links 1.2 apart, the rear 0.1 higher: the run shrinks.
    EXPECT_NEAR(s.parkedRun, std::sqrt(1.2f * 1.2f - 0.1f * 0.1f), 1e-4f);
    // The stands stand on the ground under their links.
    EXPECT_FLOAT_EQ(stands[7], 1.0f);
    EXPECT_FLOAT_EQ(stands[16 + 7], 1.0f);
    // Slots run from 0 to 49, so 50 is refused.
    EXPECT_EQ(SyncPlaceRemoteRiders(50, where, &t, nullptr, nullptr), 1);
    CatArrayFree(&gStands);
}

// ---- Paths of a track with and without a layout ------------------------------

std::vector<std::string> gPaths;

TEST_F(CliClientTest, ATrackWithoutALayoutUsesTheShorterPaths)
{
    // Notes every pointer argument as text, so one handler can serve calls that have their paths
    // in different slots.
    auto keep = [](const FakeCall* c) {
        for (int i = 0; i < c->slotCount; ++i)
            if (c->slots[i].kind == 'p' && c->slots[i].p)
                gPaths.emplace_back(static_cast<const char*>(c->slots[i].p));
        return 0;
    };
    // The same track again, with a layout; the catalogue now holds both forms.
    TrackInfo shortLayout{};
    std::snprintf(shortLayout.id, sizeof shortLayout.id, "demo_track");
    std::snprintf(shortLayout.layout, sizeof shortLayout.layout, "short");
    CatArrayAppend(&gTracks, shortLayout);
    struct Case {
        const char* layout;
        std::vector<std::string> expected;
    };
    // With a layout, its name takes the place of the track's in both folder and file, except for
    // the .roc file, which belongs to the track and is found under the track's name in both cases.
    // The setups get one more folder level.
    const Case cases[] = {
        {"",
         {"tracks\\demo_track\\demo_track.trp", "tracks\\demo_track\\demo_track.lyt",
          "tracks\\demo_track\\demo_track.roc", "tracks\\demo_track\\demo_track.tsc",
          "profiles\\rider\\setups\\demo_track\\demo600\\default.ini"}},
        {"short",
         {"tracks\\demo_track\\short\\short.trp", "tracks\\demo_track\\short\\short.lyt",
          "tracks\\demo_track\\demo_track.roc", "tracks\\demo_track\\short\\short.tsc",
          "profiles\\rider\\setups\\demo_track\\short\\demo600\\default.ini"}},
    };
    // The profile name is part of the setup path.
    StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "rider");
    for (const Case& c : cases) {
        FakeEngineStart();
        InstallNet();
        FakeEngineSetHandler(EC_PHY_WORLD_LOAD_TRACK, keep);
        FakeEngineSetHandler(EC_CAM_LOAD_TRACK_CAMERAS, keep);
        FakeEngineSetHandler(EC_INI_READ_STRING, keep);
        gPaths.clear();
        std::snprintf(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "%s", c.layout);
        gNet.own = Rider("Me", "demo600", 9);
        RaceEventHeader header{};
        CliBeginLoading();
        CliQueueMessage(CLI_Q_TRACK, 0, 0, &header, sizeof header);
        CliQueueMessage(CLI_Q_INIT, 0, 0, nullptr, 0);
        CliQueueMessage(CLI_Q_BIKE_DATA, 0, 0, nullptr, 0);
        CliQueueMessage(CLI_Q_MISC, 0, 0, nullptr, 0);
        BuildAll();
        // The paths may come in any order and among others; each expected one has to appear.
        for (const std::string& path : c.expected)
            EXPECT_NE(std::find(gPaths.begin(), gPaths.end(), path), gPaths.end()) << path;
        // The start hooter, the name tags, the contact events.
        EXPECT_EQ(FakeEngineCountOf(EC_SND_CREATE_SAMPLES), 1);
        EXPECT_EQ(FakeEngineCountOf(EC_FX_TAG_SET_CREATE), 1);
        const FakeCall* events = FakeEngineLastCall(EC_PHY_EVENT_BUFFER_ENABLE);
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events->slots[0].i, 1);
        EXPECT_EQ(events->slots[1].i, 1);
        // Leaves the world so that the next case builds one from nothing.
        CliLeaveWorld();
    }
    gGameFolders.profileName[0] = '\0';
}

// ---- Binding and the connection page ------------------------------------------

// The command line's and the log's reason follows what the server said: its
// verdict on a game refusal, its ban reason, the part that differs.
TEST_F(CliClientTest, FailureTextsFollowTheServersVerdict)
{
    // Extra carries the verdict for a game refusal, the ban reason for a ban, the differing part
    // for a mismatch and the port for a socket that can't be opened. Values without a text of
    // their own, such as verdict 15 or part 9, must still give a sentence.
    const struct {
        int reason, detail, extra;
        const char* text;
    } cases[] = {
        {NET_REFUSE_GAME, 0, SRV_REFUSE_ERROR, "the server could not enter the rider (an error on the server)"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_NO_ROW, "the server has no room for another rider (internal error 1)"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_BIKE_UNKNOWN, "the server does not know the rider's bike"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_CATEGORY, "the rider's bike is not allowed in this event"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_RACE_STARTED, "the race has started"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_PITS_FULL, "the pit lane is full"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_NO_NUMBER, "the server has no race number for the rider (internal error 2)"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_RATING, "the rider's rating does not fit the server's rating class"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_NOT_WHITELISTED, "the server admits only the riders on its list"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_BLACKLISTED, "the server does not admit this rider (its blacklist)"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_NO_NAME, "the rider has no name: set one in the profile"},
        {NET_REFUSE_GAME, 0, SRV_REFUSE_BIKE_NOT_BUILT,
         "the server cannot build the rider's bike from its files (its log names why)"},
        {NET_REFUSE_GAME, 0, 15, "the server refused the rider (verdict 15)"},
        {NET_REFUSE_GAME, 0, 0, "the server refused the rider (verdict 0)"},
        {NET_REFUSE_FULL, 0, 0, "the server is full"},
        {NET_REFUSE_PASSWORD, 0, 0, "the password is wrong"},
        {NET_REFUSE_BANNED, 0, 0, "this rider is banned from the server by an administrator"},
        {NET_REFUSE_BANNED, 0, 1, "this rider is banned from the server by a vote"},
        {NET_REFUSE_BANNED, 0, 2, "this rider is banned from the server for a high ping"},
        {NET_REFUSE_BANNED, 0, 3, "this rider is banned from the server by a content check"},
        {NET_REFUSE_BANNED, 0, 4, "this rider is banned from the server"},
        {NET_REFUSE_TIMEOUT, 0, 0,
         "no answer within 5 seconds: no server runs at that address, or it runs another game or data version or "
         "uses another network key (-set netkey)"},
        {NET_REFUSE_CHALLENGE, 0, 0, "the server did not accept the challenge"},
        {NET_REFUSE_MISMATCH, 0, 0, "the rider's files differ from the server's"},
        {NET_REFUSE_MISMATCH, 1, 2, "the rider's tyres files differ from the server's"},
        {NET_REFUSE_MISMATCH, 1, 9, "the rider's files differ from the server's"},
        {NET_REFUSE_MISMATCH, 2, 0, "the rider's files differ from the server's"},
        {NET_REFUSE_NO_SOCKET, 0, 54311,
         "the client's game port 54311 is taken by another program (a server on this machine?): -clientport <port> "
         "moves it"},
        {NET_REFUSE_NO_SOCKET, 0, 0, "the client could not open its network socket"},
        {99, 0, 0, "the server refused the connection (reason 99)"},
    };
    for (const auto& c : cases) {
        // Filled beforehand, so that a text which is left unwritten can't pass for the right one.
        char text[200] = "before";
        EXPECT_EQ(CliJoinFailureText(c.reason, c.detail, c.extra, text, sizeof text), 0);
        EXPECT_STREQ(text, c.text) << c.reason << "/" << c.detail << "/" << c.extra;
    }
    // A copy here that cannot be built is named before any list of
    // differences.
    MismatchRow row{MISMATCH_BIKE, "demo600", 0};
    CliAddMismatch(&row);
    // Added after an ordinary difference, so the text must be chosen by the row's kind and not by
    // its place in the list.
    row = MismatchRow{MISMATCH_BIKE_NOT_BUILT, "copy999", 0};
    CliAddMismatch(&row);
    char text[200];
    CliJoinFailureText(NET_REFUSE_MISMATCH, 2, 0, text, sizeof text);
    EXPECT_STREQ(text, "the rider's copy of the bike \"copy999\" cannot be built (log.txt names why)");
    CliFreeMismatches();
    // Cut to the caller's room.
    char shortText[9];
    // Nine bytes leave room for eight characters and the terminator, which must be written even
    // when the text is cut.
    CliJoinFailureText(NET_REFUSE_GAME, 0, SRV_REFUSE_RATING, shortText, sizeof shortText);
    EXPECT_STREQ(shortText, "the ride");
}

// Goes through the bindings that the game itself uses: layer modes, the screen's update and the
// numbered entry calls.
TEST_F(CliClientTest, BoundEntriesAndTheConnectionPageDriveTheJoin)
{
    CliBindEntries();
    EXPECT_EQ(gLayerModes[1].enter, CliStartRace);
    EXPECT_EQ(gLayerModes[2].enter, CliStartSpectate);
    EXPECT_EQ(gLayerModes[2].leave, CliStopJoin);
    EXPECT_EQ(gScreenDefs[20].update, CliJoinScreenUpdate);

    // Opening the page begins a load; events now queue.
    EXPECT_EQ(CliJoinBegin(0), 0);
    // The target address isn't all 0xFF, so this is a new join and no request is sent over an
    // existing connection.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SET_DATA), 0);
    EXPECT_EQ(GameEntry(GE_CLI_CHAT, 5, 0), 0);
    // Accepted, but not queued, so the chat remains the only entry below.
    EXPECT_EQ(GameEntry(GE_CLI_EJECTED, 0, 0), 0);
    EXPECT_EQ(Entries(), (std::vector<std::vector<int>>{{CLI_Q_CHAT, 5, 0}}));
    // The local entry is set up only for a = 0.
    gNet.own = Rider("Me", "demo600", 3);
    GameEntry(GE_CLI_SETUP_LOCAL_ENTRY, 1, 0);
    EXPECT_EQ(gLocalRiderSlot, 0);
    // The page builds each frame and notes the entry once in.
    GameEntry(GE_CLI_SYNC_DONE, 0, 0);
    // Four frames are enough: one reports the chat, one works on it, and with the synchronisation
    // already done the client enters.
    for (int i = 0; i < 4; ++i)
        CliJoinScreenUpdate();
    EXPECT_EQ(gCliWorldEntered, 1);
    EXPECT_EQ(gLocalClient.entered, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_ENTER), 1);

    // Back from the bike choice over a running connection: the rider's
    // request goes over it.
    std::memset(gJoinTarget.address, 0xFF, sizeof gJoinTarget.address);
    CliJoinBegin(0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SET_DATA), 1);
    // The new join starts outside the world again, even though the connection stays.
    EXPECT_EQ(gCliWorldEntered, 0);
    std::memset(gJoinTarget.address, 0, sizeof gJoinTarget.address);
    for (const char* mode : {"race", "spectate"})
        GamScreenBindLayerMode(mode, nullptr, nullptr);
    GamScreenBind("connection", nullptr, nullptr, nullptr);
    // The bindings are global and would outlast this test, so the whole range of client codes is
    // released, both ends included.
    for (int c = GE_CLI_RIDER_AIDS; c <= GE_CLI_LEAVE_WORLD; ++c)
        GameEntryBind(c, nullptr);
}

} // namespace
