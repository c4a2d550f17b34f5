#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_log_cap.h"
#include "engine/runtime/sys_log_tee.h"
#include "engine/runtime/sys_window.h"

#include "engine/core/str.h"

#include "engine/platform/plat_file.h"
#include "engine/platform/plat_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

#include <string>
#include <vector>

// The argument table of text, "exe" first.
static std::vector<std::string> Split(std::string text)
{
    static std::string keep;
    keep = text;
    SysSplitCommandLine(keep.data());
    std::vector<std::string> args;
    for (int i = 0; i < SysGetArgCount(); i++)
        args.push_back(SysGetArg(i));
    return args;
}

using Args = std::vector<std::string>;

TEST(SysSplitCommandLine, QuotesAndSeparators)
{
    struct Case {
        const char* text;
        Args args;
    };
    const Case cases[] = {
        {"", {"exe"}},
        {"  -log\t-netlog ", {"exe", "-log", "-netlog"}},
        // A quoted path with a space stays one argument, and what follows is parsed.
        {"-mod \"my mods\\bikes x\" -log", {"exe", "-mod", "my mods\\bikes x", "-log"}},
        // An unclosed quote stays part of the argument, which is then read unquoted.
        {"-mod \"abc def", {"exe", "-mod", "\"abc", "def"}},
        // A byte outside 32..126 before the closing quote cancels the quoting.
        {"\"a\tb\" c", {"exe", "\"a", "b\"", "c"}},
        // The byte behind a closing quote is its separator and is dropped.
        {"\"ab\"cd e", {"exe", "ab", "d", "e"}},
        {"\"\" x", {"exe", "", "x"}},
        // Bytes of 128 and above separate arguments.
        {"caf\xE9x", {"exe", "caf", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.args) << c.text;
}

TEST(SysSplitCommandLine, KeepsAtMost127Arguments)
{
    std::string text;
    for (int i = 0; i < 200; i++)
        text += "a" + std::to_string(i) + " ";
    const Args args = Split(text);
    ASSERT_EQ(args.size(), 128u);
    EXPECT_EQ(args[127], "a126");
    EXPECT_STREQ(SysGetArg(128), "");
    EXPECT_STREQ(SysGetArg(-1), "");
}

TEST(SysSplitCommandLine, JoinedArgvSplitsBackToTheSameArguments)
{
    const char* argv[] = {"morvale", "-mod", "two words", "", "-set", "name", "a\tb", "-log"};
    const int argc = 8;
    const int n = PlatJoinArguments(argc, argv, nullptr, 0);
    std::string line(n + 1, '\0');
    EXPECT_EQ(PlatJoinArguments(argc, argv, line.data(), n + 1), n);
    line.resize(n);
    EXPECT_EQ(line, "-mod \"two words\" \"\" -set name \"a\tb\" -log");
    // A tab inside quotes cancels them (the splitter's own rule); everything
    // else comes back as given.
    EXPECT_EQ(Split(line), (Args{"exe", "-mod", "two words", "", "-set", "name", "\"a", "b\"", "-log"}));
    // A short buffer still gets an ended text.
    char small[5];
    PlatJoinArguments(argc, argv, small, sizeof(small));
    EXPECT_STREQ(small, "-mod");
}

class SysParseTest : public TempFolderTest {
protected:
    void Parse(const std::string& text)
    {
        line_ = text;
        SysSplitCommandLine(line_.data());
        SysClearStartState();
        SysParseCommandLine();
    }
    void TearDown() override
    {
        SysClearStartState();
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
    std::string line_;
};

TEST_F(SysParseTest, Switches)
{
    Parse("-unknown 12 -DEDICATED 5400 -clientport 7 -mod gp -connect 10.0.0.1:54210 -vro");
    EXPECT_EQ(gDedicated, 1);
    EXPECT_EQ(gDedicatedPort, 5400);
    EXPECT_EQ(gClientPort, 7);
    EXPECT_STREQ(gModName, "gp");
    EXPECT_EQ(gConnectMode, 3);
    char address[SYS_CONNECT_ADDRESS_SIZE];
    SysGetConnectAddress(address);
    EXPECT_STREQ(address, "10.0.0.1:54210");
    EXPECT_EQ(gVrRequest, 2);

    // Every value-taking switch consumes the next argument, whatever it is.
    Parse("-dedicated -testing");
    EXPECT_EQ(gDedicated, 1);
    EXPECT_EQ(gDedicatedPort, 0);
    EXPECT_EQ(gConnectMode, 0);
    EXPECT_STREQ(SysCommandLineError(), "\"-dedicated\" needs a port number from 0 to 65535, not \"-testing\"");
    Parse("-mod -testing");
    EXPECT_STREQ(gModName, "-testing");
    EXPECT_EQ(gConnectMode, 0);

    // A missing value reads as "".
    Parse("-testing -directconnect");
    EXPECT_EQ(gConnectMode, 2);
    EXPECT_STREQ(gConnectAddress, "");
}

TEST_F(SysParseTest, DedicatedPortIsANumberFrom0To65535)
{
    const std::pair<const char*, int> good[] = {{"0", 0}, {"65535", 65535}, {"54310", 54310}, {"", 0}};
    for (const auto& [text, port] : good) {
        Parse(std::string("-dedicated ") + text);
        EXPECT_EQ(gDedicatedPort, port) << text;
        EXPECT_STREQ(SysCommandLineError(), "") << text;
    }
    for (const char* text : {"abc", "99999", "-5", "65536", "99999999999999", "12x", "+7"}) {
        Parse(std::string("-dedicated ") + text);
        EXPECT_EQ(gDedicatedPort, 0) << text;
        EXPECT_NE(std::string(SysCommandLineError()).find(text), std::string::npos) << text;
    }
    // The next start begins without the error.
    Parse("-dedicated 5");
    EXPECT_STREQ(SysCommandLineError(), "");
}

TEST_F(SysParseTest, SecondInstanceNeverTruncatesTheFirstOnesLogs)
{
    Parse("-log -netstats");
    ASSERT_NE(gLogFile, nullptr);
    std::fputs("first instance\n", gLogFile);
    std::fflush(gLogFile);
    // The second instance, as another open of the same files.
    FILE* second = PlatFileOpenLog("log.txt");
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(errno, EWOULDBLOCK);
    EXPECT_EQ(PlatFileOpenLog("netstats.txt"), nullptr);
    EXPECT_EQ(Read("log.txt"), "first instance\n");
    // Once the first lets go, a new run empties and takes it.
    SysClearStartState();
    second = PlatFileOpenLog("log.txt");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Read("log.txt"), "");
    std::fclose(second);
}

TEST_F(SysParseTest, SetPairs)
{
    Parse("-set Profile Ann -set b 2 -set PROFILE Bob -set c 3 -set d 4 -set e 5 -set f 6 -log");
    char value[SYS_SET_TEXT_SIZE] = "untouched";
    EXPECT_EQ(SysGetSetValue("profile", value), 0);
    EXPECT_STREQ(value, "Bob");
    EXPECT_EQ(SysGetSetValue("e", value), 0);
    EXPECT_STREQ(value, "5");
    // The sixth distinct name is dropped, but its two arguments are consumed.
    StrCopy(value, sizeof(value), "untouched");
    EXPECT_EQ(SysGetSetValue("f", value), 1);
    EXPECT_STREQ(value, "untouched");
    EXPECT_NE(gLogFile, nullptr);

    // A pair too long for its fields is left out, not cut into another one.
    Parse("-set " + std::string(100, 'n') + " v -set params " + std::string(100, 'v') + " -set x");
    EXPECT_EQ(SysGetSetValue(std::string(99, 'n').c_str(), value), 1);
    EXPECT_EQ(SysGetSetValue("params", value), 1);
    EXPECT_EQ(SysGetSetValue("x", value), 0);
    EXPECT_STREQ(value, "");
}

TEST_F(SysParseTest, LogsOpenOnceAndNetstatsWritesItsHeader)
{
    Parse("-netstats -log -netstats -netlog");
    ASSERT_NE(gNetStatsFile, nullptr);
    ASSERT_NE(gLogFile, nullptr);
    ASSERT_NE(gNetLogFile, nullptr);
    EXPECT_EQ(Read("netstats.txt"), "\"Receive Rate\",\"Send Rate\"\n\n");
}

// log.txt ends at its cap with a line saying it was cut, on a line of its
// own, and nothing written after it reaches the file.
TEST_F(SysParseTest, LogStopsAtItsCapWithALineSayingSo)
{
    Parse("-log");
    ASSERT_NE(gLogFile, nullptr);
    const std::string line(1023, 'x');
    std::fputs("half a line", gLogFile);
    std::fflush(gLogFile);
    for (int64_t n = 0; n <= SYS_LOG_MAX_BYTES / 1024; n++)
        SysLogWrite(line.c_str());
    std::fprintf(gLogFile, "after the cap\n");
    std::fflush(gLogFile);
    SysLogWrite("after the cap");
    SysClearStartState();
    const std::string text = Read("log.txt");
    EXPECT_LE(static_cast<int64_t>(text.size()), SYS_LOG_MAX_BYTES);
    EXPECT_GT(static_cast<int64_t>(text.size()), SYS_LOG_MAX_BYTES - 2048);
    const std::string cut = "log.txt reached its cap of 64 MB: nothing more is written\n";
    ASSERT_GE(text.size(), cut.size());
    EXPECT_EQ(text.substr(text.size() - cut.size()), cut);
    EXPECT_EQ(text.find("log.txt reached"), text.size() - cut.size());
    EXPECT_EQ(text.find("after the cap"), std::string::npos);
    EXPECT_EQ(text.substr(0, 11 + line.size()), "half a line" + line);
    EXPECT_EQ(text[text.size() - cut.size() - 1], '\n');
}

static int FailLogCreation(int op, const char* path)
{
    return op == PLAT_FILE_OPEN_WRITE && std::string(path).find("log.txt") != std::string::npos;
}

TEST_F(SysParseTest, LogThatCannotBeCreatedIsLeftOutAndSaidSo)
{
    PlatFileSetFailHook(FailLogCreation);
    testing::internal::CaptureStderr();
    Parse("-log -netstats");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gLogFile, nullptr);
    EXPECT_NE(gNetStatsFile, nullptr);
    EXPECT_NE(said.find("log.txt"), std::string::npos) << said;
}

// A switch the program does not know is named, once the whole line is read,
// and the rest of the line still counts; with "-log" the line reaches the
// log too.
TEST_F(SysParseTest, UnknownSwitchesAreNamedAndTheRestCounts)
{
    SysLogTeeErrors();
    testing::internal::CaptureStderr();
    Parse("-bogus -testing --help -log");
    std::fflush(stderr);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(gConnectMode, 1);
    EXPECT_EQ(said, "Unknown switch \"-bogus\" skipped; README.md lists the switches\n"
                    "Unknown switch \"--help\" skipped; README.md lists the switches\n");
    SysClearStartState();
    EXPECT_EQ(Read("log.txt"), said);
}
