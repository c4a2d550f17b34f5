// The program as a user starts it: a dedicated server without a display,
// run from a copy of the executable in a fresh folder (the program works in
// its own folder), fed on standard input and stopped with SIGTERM.
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class MorvaleProcessTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::string copy = "cp '" MORVALE_EXE "' '" + dir_ + "/morvale'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    void TearDown() override
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (in_ >= 0)
            close(in_);
        if (out_ >= 0)
            close(out_);
        TempFolderTest::TearDown();
    }
    void Launch(const std::vector<std::string>& args)
    {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(out[1], STDERR_FILENO);
            close(in[0]);
            close(in[1]);
            close(out[0]);
            close(out[1]);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv;
            const std::string exe = dir_ + "/morvale";
            argv.push_back(const_cast<char*>(exe.c_str()));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            // Run from elsewhere: the program must find its own folder.
            if (chdir("/") != 0)
                _exit(120);
            execv(exe.c_str(), argv.data());
            _exit(121);
        }
        close(in[0]);
        close(out[1]);
        in_ = in[1];
        out_ = out[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    // Reads standard output for up to ms milliseconds or until it holds want.
    bool WaitForOutput(const std::string& want, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            char buf[1024];
            ssize_t n;
            while ((n = read(out_, buf, sizeof(buf))) > 0)
                output_.append(buf, static_cast<size_t>(n));
            if (output_.find(want) != std::string::npos)
                return true;
            usleep(20000);
        }
        return false;
    }
    bool WaitForFile(const std::string& name, const std::string& want, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            if (Read(name).find(want) != std::string::npos)
                return true;
            usleep(20000);
        }
        return false;
    }
    // The exit code, or -1 when the program did not end in time.
    int WaitForExit(int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string output_;
};

TEST_F(MorvaleProcessTest, DedicatedServerRunsWithoutADisplayAndEndsOnSigterm)
{
    Launch({"-dedicated", "0", "-log", "-netstats"});
    const std::string header = "\"Receive Rate\",\"Send Rate\"\n\n";
    EXPECT_TRUE(WaitForFile("netstats.txt", header, 5000));
    const std::string line = "status report\n";
    ASSERT_EQ(write(in_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_TRUE(WaitForOutput("status report\n", 5000)) << output_;
    // Once a second a line of rates.
    EXPECT_TRUE(WaitForFile("netstats.txt", header + "\"0\",\"0\"\n", 5000)) << Read("netstats.txt");
    // End of input neither quits nor spins the server down.
    close(in_);
    in_ = -1;
    EXPECT_EQ(WaitForExit(300), -1);
    kill(pid_, SIGTERM);
    EXPECT_EQ(WaitForExit(10000), 0); // a normal end
    EXPECT_EQ(access((dir_ + "/log.txt").c_str(), F_OK), 0);
}

TEST_F(MorvaleProcessTest, FailedStartsSayWhatFailedAndExitNonZero)
{
    struct Case {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{}, "Morvale did not start: "}, // a client without a display
        {{"-dedicated", "abc"},
         "Morvale did not start: \"-dedicated\" needs a port number from 0 to 65535, not \"abc\""},
        {{"-dedicated", "99999"}, "not \"99999\""},
    };
    for (const Case& c : cases) {
        output_.clear();
        Launch(c.args);
        EXPECT_EQ(WaitForExit(10000), 1);
        WaitForOutput(c.line, 1000);
        EXPECT_NE(output_.find(c.line), std::string::npos) << output_;
        close(in_);
        close(out_);
        in_ = out_ = -1;
    }
}
