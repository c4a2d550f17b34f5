// The capped logs: log.txt of "-log" and the dedicated server's text log stop
// at their cap, or at a write the disk refuses, with a line saying why.
#include "engine/runtime/sys_log_cap.h"

#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_log_tee.h"
#include "engine/runtime/sys_window.h"

#include "engine/core/file_replace.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"
#include "engine/platform/plat_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The two logs, each opened and written as the program does.
struct CappedLog {
    const char* name;
    void (*open)(const char* name);
    void (*write)(const char* line);
    void (*close)();
};

char sCommandLine[16];

const CappedLog kLogs[] = {
    {"log.txt",
     [](const char*) {
         std::snprintf(sCommandLine, sizeof(sCommandLine), "-log");
         SysSplitCommandLine(sCommandLine);
         SysParseCommandLine();
     },
     [](const char* line) { SysLogWrite(line); }, [] { SysClearStartState(); }},
    {"server.log", [](const char* name) { SysLogOpen(name); }, [](const char* line) { SysConsolePrint(line); },
     [] { SysLogClose(); }},
};

class SysLogCapTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        SysCloseDedicatedWindow();
        SysClearStartState();
        SysLogClose();
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
};

// The dedicated server's log receives every console line: it ends at the
// cap as log.txt does, its last line naming it.
TEST_F(SysLogCapTest, ServerLogStopsAtItsCapWithALineSayingSo)
{
    ASSERT_EQ(SysLogOpen("server.log"), 0);
    const std::string line(1023, 'x');
    for (int64_t n = 0; n <= SYS_LOG_MAX_BYTES / 1024; n++)
        SysConsolePrint(line.c_str());
    SysConsolePrint("after the cap");
    SysLogClose();
    const std::string text = Read("server.log");
    EXPECT_LE(static_cast<int64_t>(text.size()), SYS_LOG_MAX_BYTES);
    EXPECT_GT(static_cast<int64_t>(text.size()), SYS_LOG_MAX_BYTES - 2048);
    const std::string cut = "\nserver.log reached its cap of 64 MB: nothing more is written\n";
    ASSERT_GE(text.size(), cut.size());
    EXPECT_EQ(text.substr(text.size() - cut.size()), cut);
    EXPECT_EQ(text.find("after the cap"), std::string::npos);
}

// The hook picks the log's stream at its open (ask 0) and refuses one write
// of it, as a disk that is full for a moment would.
const char* sFailName;
int sAsks;
int sRefusedAsk;

int RefuseOneWrite(int op, const char* path)
{
    if (op != PLAT_FILE_WRITE || std::string(path) != sFailName)
        return 0;
    const int ask = sAsks++;
    return ask == 0 || ask == sRefusedAsk;
}

// A write the disk refuses ends the log: what came before stays whole, the
// log's last line says why it stopped, and nothing later is tried, even
// once the disk would take it.
TEST_F(SysLogCapTest, AWriteTheDiskRefusesEndsTheLogWithWhy)
{
    for (const CappedLog& log : kLogs) {
        SCOPED_TRACE(log.name);
        sFailName = log.name;
        sAsks = 0;
        sRefusedAsk = 2;
        PlatFileSetFailHook(RefuseOneWrite);
        log.open(log.name);
        log.write("before the failure");
        log.write("refused by the disk");
        log.write("after the failure");
        log.close();
        PlatFileSetFailHook(nullptr);
        EXPECT_EQ(Read(log.name), std::string("before the failure\n") + log.name +
                                      " could not be written (No space left on device): nothing more is written\n");
        EXPECT_EQ(sAsks, 4); // the open, two lines and the closing line
    }
}

// Both logs open on a dedicated server, one of them on a disk that refuses
// a write: that log ends with its line, and the console and the other log
// say so, once.
TEST_F(SysLogCapTest, AFailedWriteOfOneLogIsToldInTheOther)
{
    for (const char* failing : {"log.txt", "server.log"}) {
        SCOPED_TRACE(failing);
        const std::string other = std::string(failing) == "log.txt" ? "server.log" : "log.txt";
        sFailName = failing;
        sAsks = 0;
        sRefusedAsk = 2;
        PlatFileSetFailHook(RefuseOneWrite);
        kLogs[0].open("log.txt");
        SysLogOpen("server.log");
        ASSERT_EQ(SysCreateDedicatedWindow(), 1);
        SysConsolePrint("before the failure");
        SysConsolePrint("refused by the disk");
        SysConsolePrint("after the failure");
        SysConsolePrint("and later");
        SysCloseDedicatedWindow();
        SysLogClose();
        SysClearStartState();
        PlatFileSetFailHook(nullptr);
        const std::string stop =
            std::string(failing) + " could not be written (No space left on device): nothing more is written";
        EXPECT_EQ(Read(failing), "before the failure\n" + stop + "\n");
        EXPECT_EQ(Read(other), "before the failure\nrefused by the disk\n" + stop + "\nafter the failure\nand later\n");
    }
}

// The server's log holds what its console shows: the engine's lines on the
// error output beside the console's prints.
TEST_F(SysLogCapTest, TheServerLogHoldsTheEnginesLinesToo)
{
    SysLogTeeErrors();
    ASSERT_EQ(SysLogOpen("server.log"), 0);
    SysConsolePrint("a console line");
    PlatLogError("an engine line");
    SysLogClose();
    EXPECT_EQ(Read("server.log"), "a console line\nan engine line\n");
}

// A log.txt that another instance holds is said on the error output before
// a server opens its own log, which then says it too, once.
TEST_F(SysLogCapTest, TheServerLogSaysLogTxtWasInUse)
{
    FILE* held = PlatFileOpenLog("log.txt");
    ASSERT_NE(held, nullptr);
    kLogs[0].open("log.txt");
    ASSERT_EQ(SysLogOpen("server.log"), 0);
    SysConsolePrint("a console line");
    SysLogClose();
    EXPECT_EQ(Read("server.log"),
              "log.txt is in use by another instance in this folder: running without it\na console line\n");
    ASSERT_EQ(SysLogOpen("server.log"), 0);
    SysLogClose();
    EXPECT_EQ(Read("server.log"), "");
    std::fclose(held);
    EXPECT_EQ(Read("log.txt"), "");
}

// Under a file-size limit (ulimit -f) the process lives on: a save past it
// is not written and leaves no temporary; log.txt, the server's log and the
// console kept in a file stop on whole lines below the limit, each with its
// last line saying so. In a child of its own, which the limit and the
// signal would otherwise end; the limit is read as start-up reads it.
TEST_F(SysLogCapTest, UnderAFileSizeLimitEveryLogEndsWithItsLastLine)
{
    constexpr int kLimit = 2000;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int console = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (console < 0 || dup2(console, STDOUT_FILENO) < 0)
            _exit(4);
        const rlimit limit = {kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        PlatSetAsideFileSizeSignal();
        FileReplace save;
        if (FileReplaceBegin(&save, "replay.rpl") != 0)
            _exit(2);
        const std::string bytes(5000, 'r');
        std::fwrite(bytes.data(), 1, bytes.size(), save.file);
        if (FileReplaceCommit(&save) == 0)
            _exit(3);
        kLogs[0].open("log.txt");
        SysLogOpen("server.log");
        if (SysCreateDedicatedWindow() != 1)
            _exit(5);
        const std::string line(99, 'x'); // a hundred bytes with its line end
        for (int i = 0; i < 30; ++i)
            SysConsolePrint(line.c_str());
        SysCloseDedicatedWindow();
        SysLogClose();
        SysClearStartState();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Read("replay.rpl"), "<missing>");
    EXPECT_EQ(Read("replay.rpl.tmp"), "<missing>");
    const std::string x = std::string(99, 'x') + "\n";
    for (const char* name : {"log.txt", "server.log"}) {
        const std::string text = Read(name);
        const std::string last =
            std::string(name) + " reached the file-size limit (ulimit -f) of 2000 bytes: nothing more is written\n";
        EXPECT_LE(text.size(), static_cast<size_t>(kLimit)) << name;
        ASSERT_GT(text.size(), last.size()) << name;
        EXPECT_EQ(text.substr(text.size() - last.size()), last) << name;
        const std::string before = text.substr(0, text.size() - last.size());
        EXPECT_EQ(before.size() % x.size(), 0u) << name << "\n" << text;
        EXPECT_GE(before.size(), 10 * x.size()) << name;
        EXPECT_EQ(before.find_first_not_of(x), std::string::npos) << name << "\n" << text;
    }
    // The console kept in a file ends the same way, on whole lines: the
    // riders' lines and the two logs' last lines.
    const std::string console = Read("console.txt");
    const std::string end =
        "The console output reached the file-size limit (ulimit -f) of 2000 bytes: nothing more is written here\n";
    EXPECT_LE(console.size(), static_cast<size_t>(kLimit));
    ASSERT_GT(console.size(), end.size());
    EXPECT_EQ(console.substr(console.size() - end.size()), end) << console;
    size_t lines = 0;
    for (size_t at = 0; at < console.size() - end.size(); at = console.find('\n', at) + 1, ++lines) {
        const std::string one = console.substr(at, console.find('\n', at) + 1 - at);
        EXPECT_TRUE(one == x || one.find(" reached the file-size limit ") != std::string::npos) << one;
    }
    EXPECT_GE(lines, 10u);
}

} // namespace
