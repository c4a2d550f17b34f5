// Start-up, the main loop and shutdown of a dedicated server, which needs no
// display: the game module is a recording fake, the clock is the test's own.
#include "engine/runtime/sys_main.h"

#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_window.h"
#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_time.h"
#include "tests/engine/runtime/fake_game_module.h"
#include "tests/engine/net/net_test_util.h"
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <fstream>
#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <cstring>
#include <unistd.h>

TEST(ModHandshake, RefusesOtherInterfaceVersionsBeforeReadingAnything)
{
    for (int version : {255, 257, 0}) {
        FakeGameReset();
        gFake.version = version;
        char modId[MOD_TEXT_SIZE] = "keep", title[MOD_TEXT_SIZE] = "keep", icon[MOD_TEXT_SIZE] = "keep",
             folder[MOD_TEXT_SIZE] = "keep";
        int dataVersion = -7;
        EXPECT_EQ(ModLoad("", modId, &dataVersion, title, icon, folder), 1);
        EXPECT_EQ(gFake.textsRead, 0);
        EXPECT_EQ(gFake.engine, nullptr);
        EXPECT_STREQ(modId, "keep");
        EXPECT_STREQ(title, "keep");
        EXPECT_EQ(dataVersion, -7);
        // Nothing is bound: no command reaches the module.
        EXPECT_EQ(ModCallGame(GE_CLIENT_FRAME, 0, 0), 1);
        EXPECT_TRUE(gFake.commands.empty());
    }
}

TEST(ModHandshake, CopiesTheIdentityAndHandsOverTheEngine)
{
    FakeGameReset();
    gFake.title = std::string(150, 'T');
    char modId[MOD_TEXT_SIZE], title[MOD_TEXT_SIZE], icon[MOD_TEXT_SIZE], folder[MOD_TEXT_SIZE];
    int dataVersion = 0;
    ASSERT_EQ(ModLoad("any name", modId, &dataVersion, title, icon, folder), 0);
    EXPECT_EQ(std::string(title), std::string(99, 'T'));
    EXPECT_STREQ(icon, "morvale.ico");
    EXPECT_STREQ(modId, "morvale");
    EXPECT_STREQ(folder, "Morvale");
    EXPECT_EQ(dataVersion, 5379);
    EXPECT_NE(gFake.engine, nullptr);
    char version[MOD_TEXT_SIZE];
    ModCopyVersionString(version);
    EXPECT_STREQ(version, "beta21c");
}

TEST(ModHandshake, LinkedModuleIdentity)
{
    ModSetLinkedModule(ModGetLinkedExports());
    char modId[MOD_TEXT_SIZE], title[MOD_TEXT_SIZE], icon[MOD_TEXT_SIZE], folder[MOD_TEXT_SIZE];
    int dataVersion = 0;
    ASSERT_EQ(ModLoad("", modId, &dataVersion, title, icon, folder), 0);
    EXPECT_STREQ(title, "Morvale");
    EXPECT_STREQ(icon, "morvale.ico");
    EXPECT_STREQ(modId, "morvale");
    EXPECT_EQ(dataVersion, 5379);
    EXPECT_STREQ(folder, "Morvale");
    // No server was started: the dedicated title keeps its plain form.
    char name[MOD_TEXT_SIZE] = "x";
    ModCopyServerName(name);
    EXPECT_STREQ(name, "");
    ModSetLinkedModule(nullptr);
}

// A dedicated server in a fresh folder, its standard input a pipe the test
// writes to.
class DedicatedTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeGameReset();
        gFakeNow = 1000;
        gFakeSleeps = 0;
        PlatSetClockHook(FakeClock, FakeSleep);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        savedStdin_ = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        input_ = fds[1];
    }
    void TearDown() override
    {
        if (input_ >= 0)
            close(input_);
        dup2(savedStdin_, STDIN_FILENO);
        close(savedStdin_);
        PlatSetClockHook(nullptr, nullptr);
        PlatFileSetFailHook(nullptr);
        ModSetLinkedModule(nullptr);
        TempFolderTest::TearDown();
    }
    int Start(const std::string& switches)
    {
        line_ = switches;
        SysSplitCommandLine(line_.data());
        return SysInit();
    }
    void Type(const std::string& text)
    {
        ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void EndInput()
    {
        close(input_);
        input_ = -1;
    }
    void Run(int steps)
    {
        for (int i = 0; i < steps && gQuitCode == 0; i++)
            ASSERT_EQ(SysLoopStep(&lastTick_), 0);
    }
    int Count(int command) const
    {
        return static_cast<int>(std::count(gFake.commands.begin(), gFake.commands.end(), command));
    }
    std::string line_;
    int input_ = -1;
    int savedStdin_ = -1;
    int lastTick_ = 0;
};

TEST_F(DedicatedTest, ConsoleLinesReachTheGameAndStdoutAndSigtermQuits)
{
    ASSERT_EQ(Start("-dedicated 0 -log"), 0);
    EXPECT_EQ(gQuitCode, 0);
    EXPECT_EQ(gFake.commands, std::vector<int>{GE_DED_INIT});
    EXPECT_EQ(SysPaceTargetMs(), 5);
    lastTick_ = SysGetTimeMs();

    testing::internal::CaptureStdout();
    Type("status\n   \n\nkick ");
    Run(3);
    Type("rider 7\r\n" + std::string(150, 'x') + "\n");
    Run(3);
    EndInput();
    // End of input neither quits nor stops the server.
    Run(5);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gQuitCode, 0);
    EXPECT_EQ(gFake.consoleLines, (std::vector<std::string>{"status", "   ", "kick rider 7", std::string(99, 'x')}));
    EXPECT_EQ(out, "status\n   \nkick rider 7\n" + std::string(99, 'x') + "\n");
    // Every frame waited the 5 ms of a dedicated server.
    for (size_t i = 0; i < gFake.commands.size(); i++) {
        if (gFake.commands[i] == GE_DED_FRAME) {
            EXPECT_EQ(gFake.args[i], 5);
        }
    }
    EXPECT_EQ(Count(GE_DED_FRAME), 11);

    // SIGTERM is the console's Quit button: the frame in hand completes.
    raise(SIGTERM);
    Run(1);
    EXPECT_EQ(gQuitCode, 1);
    EXPECT_EQ(Count(GE_DED_FRAME), 12);
    SysShutdown();
    EXPECT_EQ(gFake.commands.back(), GE_DED_SHUTDOWN);
    EXPECT_EQ(Count(GE_CLIENT_SHUTDOWN), 0);
}

TEST_F(DedicatedTest, NetstatsGetsItsHeaderAtOnceAndALineEachSecond)
{
    ASSERT_EQ(Start("-dedicated 0 -netstats"), 0);
    EXPECT_EQ(Read("netstats.txt"), "\"Receive Rate\",\"Send Rate\"\n\n");
    lastTick_ = SysGetTimeMs();
    Run(200); // 1000 ms: not yet over a second
    EXPECT_EQ(Read("netstats.txt"), "\"Receive Rate\",\"Send Rate\"\n\n");
    Run(1);
    EXPECT_EQ(Read("netstats.txt"), "\"Receive Rate\",\"Send Rate\"\n\n\"0\",\"0\"\n");
    Run(201);
    EXPECT_EQ(Read("netstats.txt"), "\"Receive Rate\",\"Send Rate\"\n\n\"0\",\"0\"\n\"0\",\"0\"\n");
    SysShutdown();
}

TEST_F(DedicatedTest, NetlogWritesALineForEveryPacket)
{
    ASSERT_EQ(Start("-dedicated 0 -netlog"), 0);
    lastTick_ = SysGetTimeMs();
    Run(2);
    // A client and a dual-stack server of the network layer that start-up
    // brought up, one datagram each way of the exchange logged as they go.
    const int server = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    const int client = SockOpen(0, SOCK_KIND_UDP4_CIPHER);
    const std::string serverPort = std::to_string(NetTestBoundPort(server));
    const std::string clientPort = std::to_string(NetTestBoundPort(client));
    NetAddress to;
    ASSERT_EQ(SockParseAddress("127.0.0.1", &to), 1);
    SockSetAddressPort(&to, NetTestBoundPort(server));
    SockSetPeer(client, &to);
    const NetTestBytes ping = NetTestInts({NET_MSG_SERVERPING, 5});
    ASSERT_EQ(SockSend(client, ping.data(), 8), 8);
    NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_SENT, client, ping.data(), 8, 1, 4);
    const NetTestBytes entity = NetTestInts({NET_MSG_CLIENT_DATA, 1, 2});
    NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_SENT, client, entity.data(), 12, 1, 4); // never logged
    uint8_t buf[NET_MAX_DATAGRAM];
    ASSERT_EQ(RecvWait(server, buf, sizeof(buf)), 8);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, server, buf, 8, 0, 3);
    const std::string time = std::to_string(NetGetTime());
    const std::string expected = "client SERVERPING (8) >> [1] 127.0.0.1:" + serverPort + " | " + time +
                                 "\nserver SERVERPING (8) << [::ffff:127.0.0.1]:" + clientPort + " | " + time + "\n";
    EXPECT_EQ(Read("netlog.txt"), "");
    Run(1);
    EXPECT_EQ(Read("netlog.txt"), expected);
    Run(3); // each record is written once
    EXPECT_EQ(Read("netlog.txt"), expected);
    SysShutdown();
}

// More datagrams between two frames than the log keeps: the file says how
// many lines are missing, then goes on with the records kept.
TEST_F(DedicatedTest, NetlogSaysWhatAFloodDropped)
{
    ASSERT_EQ(Start("-dedicated 0 -netlog"), 0);
    lastTick_ = SysGetTimeMs();
    Run(2);
    const int socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    const NetTestBytes junk = NetTestInts({NET_MSG_NOP});
    for (int i = 0; i < NET_LOG_KEPT + 7; ++i)
        NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, socket, junk.data(), 4, 0, 0);
    Run(1);
    const std::string log = Read("netlog.txt");
    EXPECT_EQ(log.find("-- 7 records dropped"), 0u) << log.substr(0, 200);
    size_t lines = 0;
    for (char c : log)
        lines += c == '\n';
    EXPECT_EQ(lines, static_cast<size_t>(NET_LOG_KEPT + 1));
    SysShutdown();
}

// netlog.txt at its cap becomes netlog.old.txt (replacing the one before)
// and the next records begin a new netlog.txt; the disk never holds more
// than the two.
TEST_F(DedicatedTest, NetlogStartsANewFileAtItsCap)
{
    Write("netlog.old.txt", "the one before\n");
    ASSERT_EQ(Start("-dedicated 0 -netlog"), 0);
    lastTick_ = SysGetTimeMs();
    Run(2);
    const int socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    const NetTestBytes junk = NetTestInts({NET_MSG_NOP});
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, socket, junk.data(), 4, 0, 0);
    Run(1);
    const std::string first = Read("netlog.txt");
    ASSERT_FALSE(first.empty());
    // A log at its cap, as a flood leaves it (a hole, not 64 MB written).
    ASSERT_EQ(fseeko(gNetLogFile, SYS_NETLOG_MAX_BYTES, SEEK_SET), 0);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, socket, junk.data(), 4, 0, 0);
    Run(1);
    EXPECT_EQ(std::filesystem::file_size("netlog.old.txt"),
              static_cast<uintmax_t>(SYS_NETLOG_MAX_BYTES) + first.size());
    EXPECT_EQ(Read("netlog.txt"), "");
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, socket, junk.data(), 4, 0, 0);
    Run(1);
    const std::string next = Read("netlog.txt");
    EXPECT_EQ(next.substr(0, next.find('|')), first.substr(0, first.find('|')));
    SysShutdown();
}

TEST_F(DedicatedTest, QuitFromTheGameEndsAfterTheFrame)
{
    gFake.quitAtFrame = 3;
    ASSERT_EQ(Start("-dedicated 54300"), 0);
    lastTick_ = SysGetTimeMs();
    Run(10);
    EXPECT_EQ(gQuitCode, 1);
    EXPECT_EQ(Count(GE_DED_FRAME), 3);
    SysShutdown();
}

TEST_F(DedicatedTest, StartUpFailures)
{
    gFake.initResult = 1;
    EXPECT_EQ(Start("-dedicated 0"), 1);
    EXPECT_EQ(gFake.commands, std::vector<int>{GE_DED_INIT});
    SysShutdown();

    FakeGameReset();
    gFake.version = 255;
    EXPECT_EQ(Start("-dedicated 0"), 1);
    EXPECT_TRUE(gFake.commands.empty());
    // What the start made before the module was refused is freed.
    SysShutdown();
}

TEST_F(DedicatedTest, FailedStartSaysWhatFailedAndEndsNonZero)
{
    // The game's own reason, from its last log line, or ours without one.
    struct Case {
        std::string gameLine;
        const char* stderrLine;
    } cases[] = {
        {"No bike could be loaded from the bikes folder",
         "Morvale did not start: No bike could be loaded from the bikes folder\n"},
        {"", "Morvale did not start: the dedicated server could not start\n"},
    };
    for (const Case& c : cases) {
        FakeGameReset();
        gFake.initResult = 1;
        gFake.initLogLine = c.gameLine;
        line_ = "-dedicated 0";
        SysSplitCommandLine(line_.data());
        testing::internal::CaptureStderr();
        EXPECT_EQ(SysRun(), SYS_EXIT_START_FAILED);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrLine);
        SysShutdown();
    }
}

TEST_F(DedicatedTest, NormalEndsExitWithZero)
{
    // A quit from the game and the console's quit signal alike; the engine's
    // own quit codes stay inside it.
    FakeGameReset();
    gFake.quitAtFrame = 3;
    line_ = "-dedicated 0";
    SysSplitCommandLine(line_.data());
    EXPECT_EQ(SysRun(), SYS_EXIT_OK);
    EXPECT_EQ(gQuitCode, 1);
}

TEST_F(DedicatedTest, AQuitDuringALongStartEndsItBetweenFilesWithZero)
{
    // SIGTERM while the game reads its content: the start stops at the next
    // file instead of reading the rest, and ends as a normal end.
    FakeGameReset();
    line_ = "-dedicated 0 -log";
    EXPECT_EXIT(FakeRunLongStartWithQuit(&line_), testing::ExitedWithCode(0), "");
    std::ifstream log("log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Start-up stopped: a quit was asked"), std::string::npos) << text;
}

TEST_F(DedicatedTest, RemoteAdministrationActsLikeTheConsole)
{
    ASSERT_EQ(Start("-dedicated 0"), 0);
    testing::internal::CaptureStdout();
    SysConsoleCallback(1, "restart");
    SysConsoleCallback(1, "");
    SysConsoleCallback(7, "ignored");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "restart\n");
    EXPECT_EQ(gFake.consoleLines, std::vector<std::string>{"restart"});
    EXPECT_EQ(gQuitCode, 0);
    SysConsoleCallback(0, nullptr);
    EXPECT_EQ(gQuitCode, 1);
    SysShutdown();
}

static int FailEveryWrite(int op, const char*)
{
    return op == PLAT_FILE_OPEN_WRITE;
}

// A failed start is printed on the console, which "-log" echoes into
// log.txt, and logged for the engine's report: one line in log.txt. A line
// logged again, or printed twice, is kept each time.
TEST_F(DedicatedTest, AFailurePrintedAndLoggedIsOneLineOfTheLog)
{
    ASSERT_EQ(Start("-dedicated 0 -log"), 0);
    testing::internal::CaptureStdout();
    SysConsolePrint("Track not installed");
    SysLogWrite("Track not installed");
    SysLogWrite("Track not installed");
    SysConsolePrint("Waiting");
    SysConsolePrint("Waiting");
    SysLogWrite("Other");
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(SysLastLogLine(), "Other");
    SysShutdown();
    const std::string log = Read("log.txt");
    EXPECT_NE(log.find("Track not installed\nTrack not installed\nWaiting\nWaiting\nOther\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Track not installed\nTrack not installed\nTrack not installed"), std::string::npos) << log;
}

TEST_F(DedicatedTest, ConsolePrintsGoToTheTextLogAndOverlongLinesAreRefused)
{
    ASSERT_EQ(Start("-dedicated 0"), 0);
    ASSERT_EQ(SysLogOpen("server_log.txt"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SysConsolePrint("Rider \x1b]0;owned\x07 joined"), 0);
    EXPECT_EQ(SysConsolePrint(std::string(32766, 'x').c_str()), 1);
    EXPECT_EQ(SysConsolePrint("caf\xE9"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Control characters never reach the terminal; the text log keeps the text.
    EXPECT_EQ(out, "Rider ?]0;owned? joined\ncaf\xC3\xA9\n");
    EXPECT_EQ(SysLogOpen(""), 0);
    EXPECT_EQ(Read("server_log.txt"), "Rider \x1b]0;owned\x07 joined\ncaf\xE9\n");
    PlatFileSetFailHook(FailEveryWrite);
    EXPECT_EQ(SysLogOpen("other.txt"), 1);
    EXPECT_EQ(gTextLog, nullptr);
    SysShutdown();
}
