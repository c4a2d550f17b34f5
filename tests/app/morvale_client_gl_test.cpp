// The client as a user starts it for the first time: the program in a fresh
// folder beside the demo content, a home folder of its own, no profile yet.
// It must build its catalogues, create the first profile, open its window,
// load its UI, start the plug-ins of its plugins folder with its user-data
// folder, and save the profile it ran with and shut the plug-ins down when it
// is told to stop.
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

class MorvaleClientTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::copy_file(MORVALE_EXE, dir_ + "/morvale");
        for (const char* entry : {"bikes", "rider", "tyres"})
            std::filesystem::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + entry, entry);
        for (const char* entry : {"tracks", "ui", "misc"})
            std::filesystem::create_directory_symlink(std::string(MORVALE_BINARY_DIR "/generated/") + entry, entry);
        std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/morvale.ini", "morvale.ini");
        std::filesystem::create_directories("home");
        // A plug-in that logs its calls into the folder its Startup names.
        std::filesystem::create_directories("plugins");
        std::filesystem::copy_file(MORVALE_BINARY_DIR "/test_dlo/full.dlo", "plugins/log.dlo");
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        TempFolderTest::TearDown();
    }
    void Launch()
    {
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setenv("HOME", (dir_ + "/home").c_str(), 1);
            unsetenv("XDG_DOCUMENTS_DIR");
            // Sound on the library's silent output, as on a machine with no card.
            setenv("ALSOFT_DRIVERS", "null", 1);
            const std::string exe = dir_ + "/morvale";
            execl(exe.c_str(), exe.c_str(), "-log", static_cast<char*>(nullptr));
            _exit(121);
        }
    }
    // Polls for a file for up to ms milliseconds (sanitized start-up is slow).
    static bool WaitForFile(const std::string& path, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 50) {
            if (std::filesystem::exists(path))
                return true;
            usleep(50 * 1000);
        }
        return false;
    }
    // Waits up to ms milliseconds for the program to end; its status.
    int WaitForExit(int ms)
    {
        for (int waited = 0; waited <= ms; waited += 50) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            usleep(50 * 1000);
        }
        return -1;
    }
    // What a program that did not end is doing, for the failure's message:
    // each thread's name, state and the kernel call it waits in, and the
    // end of its log.
    std::string Stuck(const std::string& logPath) const
    {
        std::string out;
        const std::string task = "/proc/" + std::to_string(pid_) + "/task";
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(task, ec)) {
            const std::string t = entry.path().string();
            std::string comm = Read(t + "/comm");
            if (!comm.empty() && comm.back() == '\n')
                comm.pop_back();
            const std::string stat = Read(t + "/stat");
            const size_t close = stat.rfind(')');
            const char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
            out += entry.path().filename().string() + " " + comm + " " + state + " " + Read(t + "/wchan") + "\n";
        }
        const std::string log = Read(logPath);
        out += "log ends:\n" + log.substr(log.size() > 2000 ? log.size() - 2000 : 0);
        return out;
    }
    pid_t pid_ = -1;
};

TEST_F(MorvaleClientTest, FirstStartCreatesAProfileAndSavesItOnQuit)
{
    // Without core.ini asking for the documents folder, user data stays in
    // the program folder.
    const std::string user = dir_ + "/";
    // A quit that arrives while the start still reads content ends the start
    // at once, with nothing saved; the profile is written early in the
    // start, so how long the rest takes depends on the machine's load. Quit
    // later each time until the program was running when told to stop.
    bool ranToQuit = false;
    for (int waitMs : {500, 2000, 5000, 10000, 20000}) {
        Launch();
        ASSERT_TRUE(WaitForFile(user + "profiles/unnamedProfile/profile.ini", 60000));
        usleep(static_cast<useconds_t>(waitMs) * 1000);
        int status = 0;
        // Still running: the start did not fail.
        ASSERT_EQ(waitpid(pid_, &status, WNOHANG), 0);
        kill(pid_, SIGTERM);
        status = WaitForExit(60000);
        ASSERT_NE(status, -1) << "told to stop after " << waitMs << " ms, still running:\n" << Stuck(user + "log.txt");
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        if (Read(user + "log.txt").find("Start-up stopped: a quit was asked") == std::string::npos) {
            ranToQuit = true;
            break;
        }
    }
    ASSERT_TRUE(ranToQuit);
    EXPECT_NE(Read(user + "global.ini").find("lastprofile=unnamedProfile"), std::string::npos);
    EXPECT_NE(Read(user + "profiles/unnamedProfile/profile.ini").find("showfps=0"), std::string::npos);
    // The plug-in was started with the user-data folder (the program folder,
    // which is the current one: "") and shut down.
    const std::string plugins = Read(user + "plugins.log");
    EXPECT_EQ(plugins.find("log.dlo Startup 0 1 "), 0u) << plugins;
    EXPECT_NE(plugins.find(" \nlog.dlo DrawInit"), std::string::npos) << plugins;
    EXPECT_NE(plugins.find("log.dlo Shutdown 0 "), std::string::npos) << plugins;
    // The sound log: the devices, the library's version lines and the sources
    // the game asked for.
    const std::string log = Read(dir_ + "/sllog.txt");
    for (const char* line : {"\nDefault: ", "\nVersion: ", "\nRenderer: ", "\nALC Version ", "\nChannels: 32\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
}

// ---- Joining a server ----------------------------------------------------------

// One program folder of its own (the program, the demo content, a home)
// and the program running in it.
struct Install {
    std::string dir;
    pid_t pid = -1;

    void Make(const std::string& where, bool ownBikes = false)
    {
        dir = where;
        std::filesystem::create_directories(dir + "/home");
        std::filesystem::copy_file(MORVALE_EXE, dir + "/morvale");
        for (const char* entry : {"bikes", "rider", "tyres", "effects"}) {
            const std::string from = std::string(MORVALE_SOURCE_DIR "/data/") + entry;
            if (ownBikes && std::string(entry) == "bikes")
                std::filesystem::copy(from, dir + "/bikes", std::filesystem::copy_options::recursive);
            else
                std::filesystem::create_directory_symlink(from, dir + "/" + entry);
        }
        for (const char* entry : {"tracks", "ui", "misc"})
            std::filesystem::create_directory_symlink(std::string(MORVALE_BINARY_DIR "/generated/") + entry,
                                                      dir + "/" + entry);
        std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/morvale.ini", dir + "/morvale.ini");
        std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", dir + "/testing.ini");
    }
    // The program with args; a client runs on the display of xvfb-run. Its
    // output lands in out.txt, its error output in err.txt. The sound
    // library's driver list is soundDrivers ("null": silent output).
    void Start(const std::vector<std::string>& args, const char* soundDrivers = "null")
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(122);
            setenv("HOME", (dir + "/home").c_str(), 1);
            unsetenv("XDG_DOCUMENTS_DIR");
            setenv("ALSOFT_DRIVERS", soundDrivers, 1);
            freopen((dir + "/err.txt").c_str(), "w", stderr);
            std::vector<std::string> all = {dir + "/morvale"};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            // The dedicated server's console reads stdin: give it none.
            freopen("/dev/null", "r", stdin);
            freopen((dir + "/out.txt").c_str(), "w", stdout);
            execv(argv[0], argv.data());
            _exit(121);
        }
    }
    std::string File(const char* name) const
    {
        std::ifstream f(dir + "/" + name);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::string Log() const { return File("log.txt"); }
    // Polls a file of the folder for text for up to ms milliseconds.
    bool WaitFor(const char* name, const std::string& text, int ms) const
    {
        for (int waited = 0; waited <= ms; waited += 100) {
            if (File(name).find(text) != std::string::npos)
                return true;
            usleep(100 * 1000);
        }
        return false;
    }
    // The exit status once the program has ended by itself; -1 after ms.
    int Ended(int ms)
    {
        for (int waited = 0; waited <= ms && pid > 0; waited += 50) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            usleep(50 * 1000);
        }
        return -1;
    }
    // Polls the program's log for text for up to ms milliseconds.
    bool WaitForLog(const std::string& text, int ms) const
    {
        for (int waited = 0; waited <= ms; waited += 100) {
            if (Log().find(text) != std::string::npos)
                return true;
            usleep(100 * 1000);
        }
        return false;
    }
    // SIGTERM, then the exit status; -1 when it had to be killed.
    int Stop()
    {
        if (pid <= 0)
            return -1;
        kill(pid, SIGTERM);
        for (int waited = 0; waited < 30000; waited += 50) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            usleep(50 * 1000);
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
        return -1;
    }
    ~Install() { Stop(); }
};

constexpr int kStartMs = 180000;
const char kEntered[] = "Client: the race world is built with ";

TEST_F(MorvaleClientTest, TestingBuildsItsWorldOnTheInProgramServerAndEnters)
{
    Install client;
    client.Make(dir_ + "/client");
    client.Start({"-testing", "-log"});
    ASSERT_TRUE(client.WaitForLog(kEntered, kStartMs)) << client.Log();
    EXPECT_NE(client.Log().find("with 0 remote riders"), std::string::npos) << client.Log();
    // Leaving a built world ends the program cleanly.
    const int status = client.Stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(MorvaleClientTest, DirectConnectJoinsADedicatedServerBesideOtherRiders)
{
    Install server;
    server.Make(dir_ + "/server");
    const int port = FreePort();
    server.Start({"-dedicated", std::to_string(port), "-log"});
    const std::string address = "127.0.0.1:" + std::to_string(port);
    // Two riders join first, each on a client port of its own; then the
    // one watched finds them riding in its world.
    Install riders[2];
    for (int i = 0; i < 2; ++i) {
        riders[i].Make(dir_ + "/rider" + std::to_string(i));
        riders[i].Start({"-directconnect", address, "-clientport", std::to_string(FreePort()), "-log"});
        ASSERT_TRUE(riders[i].WaitForLog(kEntered, kStartMs)) << riders[i].Log();
    }
    EXPECT_NE(riders[1].Log().find("with 1 remote riders"), std::string::npos) << riders[1].Log();
    Install client;
    client.Make(dir_ + "/client");
    client.Start({"-directconnect", address, "-clientport", std::to_string(FreePort()), "-log"});
    ASSERT_TRUE(client.WaitForLog(kEntered, kStartMs)) << client.Log();
    EXPECT_NE(client.Log().find("with 2 remote riders (2 remote bikes)"), std::string::npos) << client.Log();
    const int status = client.Stop();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(MorvaleClientTest, AnAlteredBikeFileEndsTheJoinWithItsMismatchRow)
{
    Install server;
    server.Make(dir_ + "/server");
    const int port = FreePort();
    server.Start({"-dedicated", std::to_string(port), "-log"});
    Install client;
    client.Make(dir_ + "/client", true);
    // One changed number in the demo bike's data.
    const std::string bikeFile = client.dir + "/bikes/demo1000/demo1000.cfg";
    std::ifstream in(bikeFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const size_t at = text.find("inertia = 0.035");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "inertia = 0.036");
    std::ofstream(bikeFile) << text;
    client.Start(
        {"-directconnect", "127.0.0.1:" + std::to_string(port), "-clientport", std::to_string(FreePort()), "-log"});
    ASSERT_TRUE(client.WaitForLog("Client: the server's data differs: bike differs demo1000", kStartMs))
        << client.Log();
    EXPECT_EQ(client.Log().find(kEntered), std::string::npos);
}

// A user's joins against a dedicated server: a client with another
// network key gets no answer, says so after the client's time-out and ends
// (it came from the command line); without a sound device it says once that
// sound is off and keeps the sound libraries' chatter off the terminal. A
// "-connect" link joins and enters; closing that client tells the server at
// once, which says the rider left.
TEST_F(MorvaleClientTest, JoinsEndOrLeaveSayingWhy)
{
    Install server;
    server.Make(dir_ + "/server");
    const int port = FreePort();
    server.Start({"-dedicated", std::to_string(port), "-log"});
    ASSERT_TRUE(server.WaitFor("out.txt", "Waiting - ", kStartMs)) << server.File("out.txt");
    const std::string address = "127.0.0.1:" + std::to_string(port);

    Install stranger;
    stranger.Make(dir_ + "/stranger");
    stranger.Start({"-directconnect", address, "-clientport", std::to_string(FreePort()), "-set", "netkey",
                    "0123456789abcdef0123456789abcdef", "-log"},
                   "alsa");
    const std::string why = "Client: no connection to the server \"" + address + "\": no answer within 5 seconds";
    ASSERT_TRUE(stranger.WaitFor("err.txt", why, kStartMs)) << stranger.File("err.txt");
    const int status = stranger.Ended(30000);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(stranger.Log().find(why), std::string::npos) << stranger.Log();
    const std::string err = stranger.File("err.txt");
    const size_t off = err.find("Sound is off: ");
    EXPECT_NE(off, std::string::npos) << err;
    EXPECT_EQ(err.find("Sound is off: ", off + 1), std::string::npos) << err;
    for (const char* chatter : {"ALSA lib", "[ALSOFT]", "AL lib"})
        EXPECT_EQ(err.find(chatter), std::string::npos) << chatter << " in\n" << err;

    Install client;
    client.Make(dir_ + "/client");
    client.Start({"-connect", "morvale://" + address + "/" + address + "/Morvale%20Park%20Weekend/0/morvalepark//open",
                  "-clientport", std::to_string(FreePort()), "-log"});
    ASSERT_TRUE(client.WaitForLog(kEntered, kStartMs)) << client.Log() << client.File("err.txt");
    // Under "-log" the log holds what the program printed at its start too.
    EXPECT_NE(client.Log().find("no FreeTrackClient64.so in the program folder"), std::string::npos) << client.Log();
    const int stopped = client.Stop();
    ASSERT_TRUE(WIFEXITED(stopped)) << stopped;
    EXPECT_EQ(WEXITSTATUS(stopped), 0);
    // At once, not after the server's time-out of the silent client.
    EXPECT_TRUE(server.WaitFor("out.txt", "Disconnection: ", 5000)) << server.File("out.txt");
    EXPECT_TRUE(server.WaitFor("log.txt", "Disconnection: ", 1000)) << server.Log();
    ASSERT_TRUE(WIFEXITED(server.Stop()));
    EXPECT_NE(server.File("out.txt").find("drops: left 1, timeout 0"), std::string::npos) << server.File("out.txt");
}

} // namespace
