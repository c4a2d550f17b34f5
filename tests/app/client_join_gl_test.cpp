// A client in this test's own process, on the real network, physics and bike
// layers and the whole game module, joins a dedicated server (another
// process) on which two riders (two more programs) already ride: it builds
// its world, enters, and holds both as remote riders whose remote bikes live
// in its physics world 1.
#include "engine/bike/remote_bike.h"
#include "engine/net/net_client.h"
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/srv_clients.h"
#include "game/race/race_queries.h"
#include "game/shell/game_main.h"
#include "game/shell/telemetry.h"
#include "interface/bike_records.h"
#include "interface/game_module.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int FreePort()
{
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// A program folder beside the demo content.
void MakeFolder(const std::string& dir)
{
    std::filesystem::create_directories(dir + "/home");
    std::filesystem::copy_file(MORVALE_EXE, dir + "/morvale");
    for (const char* entry : {"bikes", "rider", "tyres", "effects"})
        std::filesystem::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + entry, dir + "/" + entry);
    for (const char* entry : {"tracks", "ui", "misc"})
        std::filesystem::create_directory_symlink(std::string(MORVALE_BINARY_DIR "/generated/") + entry,
                                                  dir + "/" + entry);
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/morvale.ini", dir + "/morvale.ini");
}

std::string ReadLog(const std::string& dir)
{
    std::ifstream f(dir + "/log.txt");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

pid_t Start(const std::string& dir, const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(122);
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::vector<std::string> all = {dir + "/morvale"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "r", stdin) || !freopen((dir + "/out.txt").c_str(), "w", stdout))
            _exit(123);
        execv(argv[0], argv.data());
        _exit(121);
    }
    return pid;
}

bool WaitForLog(const std::string& dir, const std::string& text, int ms)
{
    for (int waited = 0; waited <= ms; waited += 100) {
        if (ReadLog(dir).find(text) != std::string::npos)
            return true;
        usleep(100 * 1000);
    }
    return false;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int waited = 0; waited < 30000; waited += 50) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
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

    // This process: the program's start without its own folder, in one
    // prepared for it.
    const std::string me = dir_ + "/client";
    MakeFolder(me);
    ASSERT_EQ(chdir(me.c_str()), 0);
    setenv("HOME", (me + "/home").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    GamBindEntries();
    SrvBindEntries();
    CliBindEntries();
    GamBindFinishLineQuery(RaceCliGetFinishLinePos);
    ModSetLinkedModule(ModGetLinkedExports());
    std::string line = "morvale -directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log";
    SysSplitCommandLine(line.data());
    ASSERT_EQ(SysInit(), 0);
    int lastTick = SysGetTimeMs();
    // Bounded by steps, not by time: a step sleeps at most a frame.
    for (int step = 0; step < 60000 && !gCliWorldEntered; ++step)
        ASSERT_EQ(SysLoopStep(&lastTick), 0);
    int state = 0, reason = 0, detail1 = 0, detail2 = 0;
    NetClientGetState(&state, &reason, &detail1, &detail2);
    ASSERT_EQ(gCliWorldEntered, 1) << "client state " << state << " reason " << reason << " queue "
                                   << gCliQueue.position << "/" << gCliQueue.count << " sync " << gCliQueue.syncDone
                                   << "\n"
                                   << ReadLog(me);
    // A few network steps in the world.
    for (int step = 0; step < 50; ++step)
        SysLoopStep(&lastTick);

    int remote = 0;
    for (const RiderSlot& s : gRiderSlots) {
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
    EXPECT_NE(gRiderSlots[gLocalRiderSlot - 1].physicsBike, 0);
    int listed = 0;
    for (const ClientListEntry& c : gClientList)
        listed += c.inUse;
    EXPECT_EQ(listed, 2);
    SysShutdown();
}

} // namespace
