// The capped logs: log.txt of "-log" and the dedicated server's text log stop
// at their cap, or at a write the disk refuses, with a line saying why.
#include "engine/runtime/sys_log_cap.h"

#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_window.h"

#include "engine/platform/plat_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
