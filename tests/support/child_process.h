// A program of a test started as a user starts it, fed on standard input,
// its standard output and error gathered from a pipe, ended by SIGKILL when
// the test leaves it running.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

struct ChildProcess {
    pid_t pid = -1;
    int in = -1;
    int out = -1;
    std::string output;

    // exe with args, started from "/" (the program must find its own folder).
    void Start(const std::string& exe, const std::vector<std::string>& args)
    {
        int i[2], o[2];
        ASSERT_EQ(pipe(i), 0);
        ASSERT_EQ(pipe(o), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(i[0], STDIN_FILENO);
            dup2(o[1], STDOUT_FILENO);
            dup2(o[1], STDERR_FILENO);
            close(i[1]);
            close(o[0]);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            std::vector<char*> argv{const_cast<char*>(exe.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            if (chdir("/") != 0)
                _exit(120);
            execv(exe.c_str(), argv.data());
            _exit(121);
        }
        close(i[0]);
        close(o[1]);
        in = i[1];
        out = o[0];
        fcntl(out, F_SETFL, O_NONBLOCK);
    }
    void Drain()
    {
        char buf[4096];
        ssize_t n;
        while ((n = read(out, buf, sizeof buf)) > 0)
            output.append(buf, static_cast<size_t>(n));
    }
    void Type(const std::string& line) { ASSERT_EQ(write(in, line.data(), line.size()), (ssize_t)line.size()); }
    // Waits up to ms for want to appear in the output.
    bool WaitFor(const std::string& want, int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            Drain();
            if (output.find(want) != std::string::npos)
                return true;
            usleep(20000);
        }
        return false;
    }
    // The exit code (128 + the signal when killed by one), or -1 when the
    // program did not end within ms.
    int Exit(int ms)
    {
        for (int waited = 0; waited <= ms; waited += 20) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                Drain();
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(20000);
        }
        return -1;
    }
    ~ChildProcess()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (in >= 0)
            close(in);
        if (out >= 0)
            close(out);
    }
};
