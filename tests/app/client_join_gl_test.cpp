// A client in this test's own process, on the real network, physics and bike
// layers and the whole game module, joins a dedicated server (another
// process) on which two riders (two more programs) already ride: it builds
// its world, enters, and holds both as remote riders whose remote bikes live
// in its physics world 1.
#include "engine/bike/bike_place.h"
#include "engine/bike/remote_bike.h"
#include "engine/platform/plat_file.h"
#include "engine/net/net_client.h"
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "game/multiplayer/cli_client.h"
#include "game/presentation/rdr_visual.h"
#include "game/multiplayer/srv_clients.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "game/shell/screens.h"
#include "game/shell/telemetry.h"
#include "interface/bike_records.h"
#include "interface/game_module.h"
#include "engine/net/net_client_services.h"
#include "game/race/race_classify.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/weekend_ini.h"
#include "tools/netload/netload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// This process: the program's start without its own folder, in one prepared
// for it (with the generated bike, rider and tyre models when models is
// set), joining the server at address as a rider (or a spectator); returns
// once the client has entered the race world (a fatal failure when it does
// not).
void JoinInThisProcess(const std::string& me, const std::string& address, int* lastTick, bool spectator = false,
                       bool models = false)
{
    MakeFolder(me);
    for (const char* folder : {"bikes", "rider", "tyres"}) {
        if (!models)
            break;
        std::filesystem::remove(me + "/" + folder);
        LinkTree(std::string(MORVALE_BINARY_DIR "/generated/") + folder, me + "/" + folder);
        LinkTree(std::string(MORVALE_SOURCE_DIR "/data/") + folder, me + "/" + folder);
    }
    // A small window: its frames are drawn on the processor, beside the
    // programs the test runs.
    std::string ini = ReadFile(me + "/morvale.ini");
    const size_t mode = ini.find("\nx=1280\ny=720\n");
    ASSERT_NE(mode, std::string::npos) << ini;
    ini.replace(mode, 16, "\nx=480\ny=270\n");
    std::ofstream(me + "/morvale.ini") << ini;
    ASSERT_EQ(chdir(me.c_str()), 0);
    setenv("HOME", (me + "/home").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    GamBindEntries();
    SrvBindEntries();
    CliBindEntries();
    if (spectator)
        GamScreenBindLayerMode("race", CliStartSpectate, CliStopJoin);
    GamBindFinishLineQuery(RaceCliGetFinishLinePos);
    ModSetLinkedModule(ModGetLinkedExports());
    std::string line = "morvale -directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log";
    SysSplitCommandLine(line.data());
    ASSERT_EQ(SysInit(), 0);
    *lastTick = SysGetTimeMs();
    // Bounded by steps, not by time: a step sleeps at most a frame.
    for (int step = 0; step < 60000 && !gCliWorldEntered; ++step)
        ASSERT_EQ(SysLoopStep(lastTick), 0);
    int state = 0, reason = 0, detail1 = 0, detail2 = 0;
    NetClientGetState(&state, &reason, &detail1, &detail2);
    ASSERT_EQ(gCliWorldEntered, 1) << "client state " << state << " reason " << reason << " queue "
                                   << gCliQueue.position << "/" << gCliQueue.count << " sync " << gCliQueue.syncDone
                                   << "\n"
                                   << ReadLog(me);
}

class ClientJoinTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        for (pid_t pid : children_)
            Stop(pid);
        TempFolderTest::TearDown();
    }
    std::vector<pid_t> children_;
};

TEST_F(ClientJoinTest, AClientInThisProcessHoldsTheRidersOfADedicatedServer)
{
    const std::string server = dir_ + "/server";
    MakeFolder(server);
    const int port = FreePort();
    children_.push_back(Start(server, {"-dedicated", std::to_string(port), "-log"}));
    const std::string address = "127.0.0.1:" + std::to_string(port);
    for (int i = 0; i < 2; ++i) {
        const std::string rider = dir_ + "/rider" + std::to_string(i);
        MakeFolder(rider);
        children_.push_back(
            Start(rider, {"-directconnect", address, "-clientport", std::to_string(FreePort()), "-log"}));
        ASSERT_TRUE(WaitForLog(rider, "Client: the race world is built with", 180000)) << ReadLog(rider);
    }

    int lastTick = 0;
    JoinInThisProcess(dir_ + "/client", address, &lastTick);
    if (HasFatalFailure())
        return;
    // A few network steps in the world.
    for (int step = 0; step < 50; ++step)
        SysLoopStep(&lastTick);

    int remote = 0;
    for (const RiderSlot& s : CliSlots()) {
        if (!s.inUse || !s.remote)
            continue;
        ++remote;
        EXPECT_EQ(s.bikePresent, 1);
        EXPECT_EQ(s.loadLevel, 1);
        EXPECT_NE(s.entityKey, 0);
        // The remote bike is a live model of world 1.
        RemoteBikeState state{};
        EXPECT_EQ(BikeRemoteGetState(s.remoteBike, &state), 0) << s.remoteBike;
    }
    EXPECT_EQ(remote, 2);
    EXPECT_EQ(gLocalClient.entered, 1);
    ASSERT_GT(gLocalRiderSlot, 0);
    EXPECT_NE(CliSlots()[gLocalRiderSlot - 1].physicsBike, 0);
    int listed = 0;
    for (const ClientListEntry& c : gClientList)
        listed += c.inUse;
    EXPECT_EQ(listed, 2);
    SysShutdown();
}

// The world build of a race weekend reads the demo bike, rider model,
// helmet, animation set and stand ahead into the catalogue; leaving the
// world while the models are not cached releases them all.
TEST_F(ClientJoinTest, TheWorldBuildReadsTheDemoItemsAheadAndLeavingReleasesThem)
{
    const std::string server = dir_ + "/server";
    MakeFolder(server);
    const int port = FreePort();
    children_.push_back(Start(server, {"-dedicated", std::to_string(port), "-log"}));
    int lastTick = 0;
    JoinInThisProcess(dir_ + "/client", "127.0.0.1:" + std::to_string(port), &lastTick);
    if (HasFatalFailure())
        return;

    int bike = -1, tyre = -1, rider = -1, helmet = -1, anims = -1, stand = -1;
    ASSERT_EQ(CatFindBike(&bike, "demo1000"), 0);
    ASSERT_EQ(CatFindTyre(&tyre, "demo_slicks"), 0);
    ASSERT_EQ(CatFindRiderModel(&rider, "demo_racer"), 0);
    ASSERT_EQ(CatFindHelmet(&helmet, "demo_helmet"), 0);
    ASSERT_EQ(CatFindAnimation(&anims, "demo_road"), 0);
    ASSERT_EQ(CatFindStand(&stand, "demo_stand"), 0);
    EXPECT_EQ(gBikes.items[bike].gfxDesc.state, DESC_FULL);
    EXPECT_EQ(gBikes.items[bike].sfxPreloaded, 1);
    EXPECT_STREQ(gBikes.items[bike].tyreFolder, "demo_slicks");
    EXPECT_EQ(gTyres.items[tyre].gfxDesc.state, DESC_FULL);
    EXPECT_EQ(gRiderModels.items[rider].preloaded, 1);
    EXPECT_EQ(gHelmets.items[helmet].preloaded, 1);
    EXPECT_EQ(gAnimations.items[anims].preloaded, 1);
    EXPECT_EQ(gStands.items[stand].preloaded, 1);
    // misc/ holds the generated stand models.
    EXPECT_NE(gStands.items[stand].modelRes, 0);
    EXPECT_NE(gStands.items[stand].frontModelRes, 0);

    gGlobalSettings.cacheModels = 0;
    ASSERT_EQ(CliLeaveWorld(), 0);
    EXPECT_EQ(gBikes.items[bike].gfxDesc.state, DESC_NONE);
    EXPECT_EQ(gBikes.items[bike].sfxPreloaded, 0);
    EXPECT_EQ(gBikes.items[bike].bikeData, 0);
    EXPECT_EQ(gTyres.items[tyre].gfxDesc.state, DESC_NONE);
    EXPECT_EQ(gRiderModels.items[rider].preloaded, 0);
    EXPECT_EQ(gHelmets.items[helmet].preloaded, 0);
    EXPECT_EQ(gAnimations.items[anims].preloaded, 0);
    EXPECT_EQ(gStands.items[stand].preloaded, 0);
    EXPECT_EQ(gStands.items[stand].modelRes, 0);
    SysShutdown();
}

// Opens of the content a rider's visual is built from, while counted.
std::vector<std::string> sContentOpens;
int CountContentOpens(int op, const char* path)
{
    if (op != PLAT_FILE_OPEN_READ)
        return 0;
    const std::string p = std::string("/") + path;
    for (const char* folder : {"/bikes/", "/rider/", "/tyres/", "/misc/stands/", "/misc/temporary/"})
        if (p.find(folder) != std::string::npos)
            sContentOpens.push_back(p);
    return 0;
}

// A rider who joins while the local bike is out on the track costs no file:
// the world build read the demo items ahead, and the newcomer's visual and
// stand are built from the catalogue (their paints wait), without cockpit.
TEST_F(ClientJoinTest, ARiderJoiningWhileTheLocalBikeRidesIsBuiltFromTheCatalogue)
{
    const std::string server = dir_ + "/server";
    MakeFolder(server);
    const int port = FreePort();
    children_.push_back(Start(server, {"-dedicated", std::to_string(port), "-log"}));
    const std::string address = "127.0.0.1:" + std::to_string(port);
    int lastTick = 0;
    JoinInThisProcess(dir_ + "/client", address, &lastTick, false, true);
    if (HasFatalFailure())
        return;
    const RiderSlot* local = &CliSlots()[gLocalRiderSlot - 1];
    ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    for (int step = 0; step < 2000 && !local->telemetry.free; ++step)
        SysLoopStep(&lastTick);
    ASSERT_NE(local->telemetry.free, 0);

    sContentOpens.clear();
    PlatFileSetFailHook(CountContentOpens);
    const std::string rider = dir_ + "/rider";
    MakeFolder(rider);
    children_.push_back(Start(rider, {"-directconnect", address, "-clientport", std::to_string(FreePort()), "-log"}));
    const RiderSlot* remote = nullptr;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (!remote && std::chrono::steady_clock::now() < end) {
        SysLoopStep(&lastTick);
        for (const RiderSlot& s : CliSlots())
            if (s.inUse && s.remote && s.loadLevel == 1)
                remote = &s;
    }
    PlatFileSetFailHook(nullptr);
    ASSERT_NE(remote, nullptr) << ReadLog(rider);
    EXPECT_NE(local->telemetry.free, 0);
    EXPECT_EQ(remote->visualState, 1);
    EXPECT_EQ(remote->standState, 1);
    EXPECT_NE(remote->visual.external.parts.chassis, 0);
    EXPECT_EQ(remote->visual.external.parts.riderLoaded, 1);
    EXPECT_NE(remote->visual.external.parts.rider, 0);
    EXPECT_EQ(remote->visual.cockpitLoaded, 0);
    EXPECT_EQ(remote->visual.soundsLoaded, 1);
    std::string opened;
    for (const std::string& p : sContentOpens)
        opened += p + "\n";
    EXPECT_TRUE(sContentOpens.empty()) << opened;
    // The count sees the file road: the same rider built from files reads.
    PlatFileSetFailHook(CountContentOpens);
    static BikeGfx fromFiles;
    int bike = -1;
    ASSERT_EQ(CatFindBike(&bike, remote->bikeId), 0);
    BgfxCreateBike(&fromFiles, bike, "", remote->riderModel, remote->helmet, "", "", remote->ridingStyle, 4);
    PlatFileSetFailHook(nullptr);
    RdrFree(&fromFiles);
    EXPECT_FALSE(sContentOpens.empty());
    SysShutdown();
}

// ---- A weekend followed by the client ----------------------------------------

// The text between open and close (the first pair), empty when absent.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const size_t at = text.find(open);
    if (at == std::string::npos)
        return "";
    const size_t end = text.find(close, at + open.size());
    return end == std::string::npos ? "" : text.substr(at + open.size(), end - at - open.size());
}

// One line per entry of a block of the results file: the tag and the leaves
// named that the entry has.
std::string XmlEntries(const std::string& block, const char* tag, const std::vector<std::string>& leaves)
{
    std::string out;
    for (size_t at = block.find("<Entry"); at != std::string::npos; at = block.find("<Entry", at + 1)) {
        const std::string entry = block.substr(at, block.find("</Entry>", at) - at);
        out += tag;
        for (const std::string& leaf : leaves) {
            const std::string value = Between(entry, "<" + leaf + ">", "</" + leaf + ">");
            if (!value.empty())
                out += " " + value;
        }
        out += "\n";
    }
    return out;
}

// What the server's results file says of a session: the classification
// (race number, place, best lap, its number and the laps of a timed
// session; status and laps of the race) and the race's fastest laps.
std::string XmlSession(const std::string& xml, const std::string& element)
{
    const std::string s = Between(xml, "<" + element + ">", "</" + element + ">");
    const std::string classification = Between(s, "<Classification>", "</Classification>");
    if (element != "Race")
        return XmlEntries(classification, "class", {"RaceNum", "Pos", "LapTime", "Lap", "Total"});
    return XmlEntries(classification, "class", {"RaceNum", "Pos", "Status", "Laps"}) +
           XmlEntries(Between(s, "<FastestLap>", "</FastestLap>"), "fastest", {"RaceNum", "Pos", "LapTime"});
}

std::string BestLapText(int number, int session, bool withCount)
{
    LapRecord best{};
    int lap = 0;
    RaceCliGetBestLap(number, session, &best, &lap);
    if (best.lapTime <= 0.0f)
        return " -";
    char text[96];
    int laps = 0;
    RaceCliGetLapCount(number, session, &laps);
    if (withCount)
        snprintf(text, sizeof text, " %f %d %d", static_cast<double>(best.lapTime), lap, laps);
    else
        snprintf(text, sizeof text, " %f", static_cast<double>(best.lapTime));
    return text;
}

// The same of the client's race copy.
std::string ClientSession(int session)
{
    int count = 0;
    RaceCliGetEntryCount(&count);
    std::string out, fastest;
    for (int p = 0; p < count; ++p) {
        int number = 0;
        RaceCliGetClassifiedEntry(session, p, &number);
        const std::string head = " " + std::to_string(number) + " " + std::to_string(p + 1);
        if (session != RACE_SESSION_RACE) {
            out += "class" + head + BestLapText(number, session, true) + "\n";
            continue;
        }
        int status = 0, reason = 0, laps = 0;
        float time = 0.0f;
        RaceCliGetEntryStatus(number, session, &status, &reason);
        RaceCliGetRaceTime(number, session, &time, &laps);
        out += "class" + head +
               (status == RIDER_STATUS_DNS   ? " DNS"
                : status == RIDER_STATUS_DSQ ? " DSQ"
                : time <= 0.0f               ? " -"
                                             : " - " + std::to_string(laps)) +
               "\n";
        RaceCliGetFastestLapEntry(session, p, &number);
        fastest += "fastest " + std::to_string(number) + " " + std::to_string(p + 1) +
                   BestLapText(number, session, false) + "\n";
    }
    return out + fastest;
}

// The newest results file of the folder, empty when none.
std::string NewestResults(const std::string& folder)
{
    std::string newest;
    DIR* d = opendir(folder.c_str());
    while (const dirent* e = d ? readdir(d) : nullptr) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
            newest = std::max(newest, name);
    }
    if (d)
        closedir(d);
    return newest.empty() ? "" : ReadFile(folder + "/" + newest);
}

const ClientListEntry* Listed(const char* name)
{
    for (const ClientListEntry& c : gClientList)
        if (c.inUse && strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

bool Logged(const char* name, const std::string& text)
{
    for (int i = 0; i < gMessageLogState.count; ++i) {
        const MessageLogLine* l = CliLogLine(i);
        if (strcmp(l->name, name) == 0 && text == l->text)
            return true;
    }
    return false;
}

std::string LogText()
{
    std::string out;
    for (int i = 0; i < gMessageLogState.count; ++i)
        out += std::string(CliLogLine(i)->name) + ": " + CliLogLine(i)->text + "\n";
    return out;
}

// The race game's bots, joining as spectators: their join data with the
// spectator word set.
const NetloadBotGame* sRaceBots;
int SpectatorJoinData(int bot, uint8_t* out)
{
    const int length = sRaceBots->joinData(bot, out);
    const int32_t spectator = 1;
    memcpy(out + 292, &spectator, 4);
    return length;
}

// Spectators of the race game join the server at address, enter its world
// and leave again, a few at a time, until at least cycles have been made and
// the server has given out client id 255: the cycles made (0 on a failure
// of the run). They hold no entry, so the event stays waiting.
int CycleSpectators(const std::string& folder, const std::string& address, int cycles)
{
    sRaceBots = NetloadRaceGame(folder.c_str());
    if (!sRaceBots)
        return 0;
    NetloadBotGame game = *sRaceBots;
    game.joinData = SpectatorJoinData;
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 6;
    snprintf(o.server, sizeof o.server, "%s", address.c_str());
    o.game = &game;
    NetloadReport r;
    if (NetloadBegin(&o, &r) != 0)
        return 0;
    int made = 0, lastId = 0;
    for (int f = 0; f < 6000 && (made < cycles || lastId < 255); ++f) {
        NetloadFrame();
        for (int i = 0; i < o.bots; ++i) {
            NetClient* c = NetloadBotClient(i);
            if (c->state != NET_CLIENT_IN_WORLD)
                continue;
            lastId = std::max(lastId, c->clientId);
            NetloadCycleBot(i);
            ++made;
        }
    }
    const int faults = NetloadEnd();
    NetloadRaceRelease();
    return faults == 0 && r.droppedDatagrams == 0 ? made : 0;
}

// A weekend run alone (ctest RUN_SERIAL): a dedicated server, riding bots
// in another program and this client, each keeping to the wall clock.
class ClientWeekendTest : public ClientJoinTest {};

// After a few hundred spectators have come and gone (client ids past 255,
// the server leak-checked at its end), the client in this process follows a
// short weekend with two riding bots: after practice and after the race its
// race copy holds the server's results file (order, laps, best laps); the
// bots' chat reaches its log under their names; its kick poll, having no
// privileges, is rejected with one vote in three and passes with two.
TEST_F(ClientWeekendTest, AClientFollowsAWeekendWithRidingBotsItsChatAndItsPolls)
{
    const auto began = std::chrono::steady_clock::now();
    const std::string server = dir_ + "/server";
    MakeFolder(server);
    IniEdits edits = ShortWeekendEdits();
    edits.insert(edits.end(), {{"\nrestart_delay=300\n", "\nrestart_delay=0\n"},
                               {"\nresults=both\n", "\nresults=xml\n"},
                               {"\nincremental=0\n", "\nincremental=1\n"}});
    std::string missing;
    const std::string ini = EditIni(ReadFile(MORVALE_SOURCE_DIR "/data/server.ini"), edits, &missing);
    ASSERT_NE(ini, "") << missing;
    Write(server + "/server.ini", ini);
    const int port = FreePort();
    const pid_t serverPid = Start(server, {"-dedicated", std::to_string(port), "-log"}, true);
    children_.push_back(serverPid);
    const auto serverSays = [&](const std::string& text) {
        return ReadFile(server + "/out.txt").find(text) != std::string::npos;
    };
    for (int waited = 0; waited < 60000 && !serverSays("Waiting - "); waited += 100)
        usleep(100 * 1000);
    ASSERT_TRUE(serverSays("Waiting - ")) << ReadFile(server + "/out.txt");
    const std::string address = "127.0.0.1:" + std::to_string(port);

    EXPECT_GE(CycleSpectators(server, address, 100), 100);
    printf("spectators came and went for %lld s\n",
           static_cast<long long>(
               std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count()));

    // A spectator: this client has no inputs to ride with, and an idle rider
    // would hold the race's pre-start to its end.
    int lastTick = 0;
    JoinInThisProcess(dir_ + "/client", address, &lastTick, true);
    if (HasFatalFailure())
        return;
    // The bots join the client's world, and greet it.
    const std::string say = "Hello from the grid";
    const std::string bots = dir_ + "/bots";
    std::filesystem::create_directory(bots);
    children_.push_back(Start(
        bots, {"-bots", "2", "-seconds", "3000", "-server", address, "-race", server, "-say", say, "-votes", "yn"},
        false, NETLOAD_EXE));
    // Steps of this client until done holds; bounded by the wall clock.
    const auto steps = [&](int seconds, const auto& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            SysLoopStep(&lastTick);
        return done();
    };

    // The bots' greeting, under the names of clients numbered past 255.
    ASSERT_TRUE(steps(120, [&] { return Logged("Bot 0", say) && Logged("Bot 1", say); })) << LogText();
    const ClientListEntry* yes = Listed("Bot 0");
    const ClientListEntry* no = Listed("Bot 1");
    ASSERT_TRUE(yes && no && no->slot > 0) << LogText();
    EXPECT_GT(yes->clientId, 255);
    EXPECT_GT(no->clientId, 255);
    const int noId = no->clientId;
    const std::string kick = "!kick #" + std::to_string(CliSlots()[no->slot - 1].raceNumber);

    // A poll, not a kick: this client has no privileges. Its own yes turned
    // to no leaves one yes in three.
    EXPECT_EQ(CmdHandleChatLine(kick.c_str()), 0);
    const auto pollOpen = [] {
        int id = 0, open = 0;
        return NetClientGetPollState(&id, &open) == 0 && open;
    };
    ASSERT_TRUE(steps(10, pollOpen)) << LogText();
    const auto firstPoll = std::chrono::steady_clock::now();
    EXPECT_EQ(CmdHandleChatLine("!no"), 0);
    EXPECT_TRUE(steps(30, [&] { return Logged("", "Poll closed. Yes: 1 No: 2; rejected"); })) << LogText();
    EXPECT_NE(CliFindListed(noId), nullptr);

    const auto followed = [&](const char* element, int session, int final) {
        std::string xml, client;
        int current = 0, state = 0;
        const bool same = steps(400, [&] {
            RaceCliGetCurrentSession(&current, &state);
            xml = XmlSession(NewestResults(server + "/exports"), element);
            client = ClientSession(session);
            return (current != session || state == final) && !xml.empty() && xml == client;
        });
        EXPECT_TRUE(same) << element << " in the results:\n"
                          << xml << "in the client (session " << current << ", state " << state << "):\n"
                          << client;
        return client;
    };
    followed("Practice", RACE_SESSION_PRACTICE, RACE_PHASE_SESSION_COMPLETE);
    const std::string race = followed("Race", RACE_SESSION_RACE, RACE_PHASE_RACE_OVER);
    followed("Practice", RACE_SESSION_PRACTICE, RACE_PHASE_SESSION_COMPLETE);
    // Both bots finished their lap.
    size_t finished = 0;
    for (size_t at = race.find(" - 1\n"); at != std::string::npos; at = race.find(" - 1\n", at + 1))
        ++finished;
    EXPECT_EQ(finished, 2u) << race << ReadFile(server + "/out.txt") << ReadFile(bots + "/out.txt");

    // The next poll a minute after the first: two yes in three pass it.
    steps(70, [&] { return std::chrono::steady_clock::now() > firstPoll + std::chrono::seconds(62); });
    EXPECT_EQ(CmdHandleChatLine(kick.c_str()), 0);
    EXPECT_TRUE(steps(30, [&] { return Logged("", "Poll closed. Yes: 2 No: 1; approved"); })) << LogText();
    EXPECT_TRUE(steps(10, [&] { return CliFindListed(noId) == nullptr; })) << LogText();
    SysShutdown();

    EXPECT_EQ(Stop(children_.back()), 128 + SIGTERM);
    children_.pop_back();
    // Every join and leave freed what it took.
    EXPECT_EQ(Stop(serverPid), 0) << ReadFile(server + "/out.txt");
    children_.clear();
    printf("weekend followed in %lld s\n",
           static_cast<long long>(
               std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count()));
}

} // namespace
