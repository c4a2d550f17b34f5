// Programs of a test started as a user would start them: each from a folder
// of its own beside the demo content, its log and output in that folder,
// ended with SIGTERM.
#pragma once

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/test_ports.h"

// A port for a program of the test, with + 10 and + 20 for its links: the
// first of a block reserved for this test (nothing else binds it between
// here and the program's start).
inline int FreePort()
{
    return TestPortBlock();
}

// The files of the tree from, linked one by one into to, beside what to
// already holds (the first link of a name stays): generated content merged
// with the authored.
inline void LinkTree(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::error_code ec;
    std::filesystem::create_directories(to, ec);
    for (const auto& entry : std::filesystem::directory_iterator(from, ec)) {
        const std::filesystem::path target = to / entry.path().filename();
        if (entry.is_directory())
            LinkTree(entry.path(), target);
        else if (!std::filesystem::exists(target))
            std::filesystem::create_symlink(entry.path(), target, ec);
    }
}

// A program folder beside the demo content.
inline void MakeFolder(const std::string& dir)
{
    std::filesystem::create_directories(dir + "/home");
    std::filesystem::copy_file(MORVALE_EXE, dir + "/morvale");
    for (const char* entry : {"bikes", "rider", "tyres", "effects"})
        std::filesystem::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + entry, dir + "/" + entry);
    for (const char* entry : {"tracks", "ui"})
        std::filesystem::create_directory_symlink(std::string(MORVALE_BINARY_DIR "/generated/") + entry,
                                                  dir + "/" + entry);
    // Without the showroom's room, as without the bike's models: the front
    // pages' pictures stay over the plain room whatever the room's content
    // (a user's install, LayOutInstall, has it).
    std::filesystem::create_directories(dir + "/misc");
    for (const auto& e : std::filesystem::directory_iterator(MORVALE_BINARY_DIR "/generated/misc"))
        if (e.path().filename() != "bg")
            std::filesystem::create_directory_symlink(e.path(),
                                                      std::filesystem::path(dir) / "misc" / e.path().filename());
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/morvale.ini", dir + "/morvale.ini");
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// dir as a user's install lays it out: the program, the contents of data/
// and what the tools generate, copied, its window width x height. false when
// the shipped settings hold no window size to replace.
inline bool LayOutInstall(const std::string& dir, int width, int height)
{
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/home");
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(MORVALE_SOURCE_DIR "/data", dir, opts);
    fs::copy(MORVALE_BINARY_DIR "/generated", dir, opts);
    fs::copy_file(MORVALE_EXE, dir + "/morvale");
    std::string ini = ReadFile(dir + "/morvale.ini");
    const size_t mode = ini.find("\nx=1280\ny=720\n");
    if (mode == std::string::npos)
        return false;
    ini.replace(mode, 16, "\nx=" + std::to_string(width) + "\ny=" + std::to_string(height) + "\n");
    std::ofstream(dir + "/morvale.ini") << ini;
    return true;
}

inline std::string ReadLog(const std::string& dir)
{
    return ReadFile(dir + "/log.txt");
}

// exe (the folder's morvale when empty) started in dir with args, its
// output into dir/out.txt. checkLeaks: LeakSanitizer on in the program
// whatever this process runs with (a program without a display can be
// checked; a GL driver keeps allocations past exit).
inline pid_t Start(const std::string& dir, const std::vector<std::string>& args, bool checkLeaks = false,
                   const std::string& exe = "")
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(122);
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        if (checkLeaks)
            setenv("ASAN_OPTIONS", "detect_leaks=1", 1);
        std::vector<std::string> all = {exe.empty() ? dir + "/morvale" : exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!freopen("/dev/null", "r", stdin) || !freopen((dir + "/out.txt").c_str(), "w", stdout) ||
            dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
            _exit(123);
        execv(argv[0], argv.data());
        _exit(121);
    }
    return pid;
}

inline bool WaitForLog(const std::string& dir, const std::string& text, int ms)
{
    for (int waited = 0; waited <= ms; waited += 100) {
        if (ReadLog(dir).find(text) != std::string::npos)
            return true;
        usleep(100 * 1000);
    }
    return false;
}

// SIGTERM, then SIGKILL after 30 s: the exit code, 128 + the signal when
// killed by one, -1 for no program.
inline int Stop(pid_t pid)
{
    if (pid <= 0)
        return -1;
    kill(pid, SIGTERM);
    for (int waited = 0; waited < 30000; waited += 50) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(50 * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 128 + SIGKILL;
}
