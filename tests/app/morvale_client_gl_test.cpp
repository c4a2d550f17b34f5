// The client as a user starts it for the first time: the program in a fresh
// folder beside the demo content, a home folder of its own, no profile yet.
// It must build its catalogues, create the first profile, open its window,
// load its UI, start the plug-ins of its plugins folder with its user-data
// folder, and save the profile it ran with and shut the plug-ins down when it
// is told to stop.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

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
        status = WaitForExit(30000);
        ASSERT_NE(status, -1);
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

} // namespace
