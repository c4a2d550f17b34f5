// Every switch of the program that README.md names, in the sections on
// running it and on the dedicated server, is one the command line knows: a
// switch the parser does not take is named on the error output, so a README
// that drifts from the parser fails here.
#include "engine/runtime/sys_cmdline.h"

#include "tests/support/readme.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// Switches as the README quotes them: "-log", `-dedicated <port>`; a
// tool's "--out" is not one.
std::set<std::string> SwitchesIn(const std::string& text)
{
    std::set<std::string> found;
    const std::regex quoted("[`\"](-[a-z]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), quoted); it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

// What the parser says of a command line on the error output.
std::string ParseSays(const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back('\0');
    SysSplitCommandLine(text.data());
    ::testing::internal::CaptureStderr();
    SysParseCommandLine();
    const std::string said = ::testing::internal::GetCapturedStderr();
    SysClearStartState();
    return said;
}

class ReadmeSwitchesTest : public TempFolderTest {};

TEST_F(ReadmeSwitchesTest, EverySwitchTheReadmeNamesIsKnown)
{
    const std::string switches =
        ReadmeSection("Running it") + ReadmeSection("Dedicated server") + ReadmeSection("What it does not do");
    const std::set<std::string> named = SwitchesIn(switches);
    // The list of switches itself is among them.
    for (const char* s : {"-dedicated", "-clientport", "-testing", "-directconnect", "-connect", "-mod", "-set", "-vr",
                          "-vro", "-vrs", "-log", "-netlog", "-netstats"})
        EXPECT_EQ(named.count(s), 1u) << s << " is not in the README";
    for (const std::string& s : named) {
        // A value behind it, for the switches that take one; values left
        // over are named, the switch must not be.
        EXPECT_EQ(ParseSays(s + " 1 2").find("\"" + s + "\""), std::string::npos) << s;
    }
    // The check itself: a switch nobody knows is named.
    EXPECT_NE(ParseSays("-nosuchswitch").find("Unknown switch \"-nosuchswitch\""), std::string::npos);
}

} // namespace
