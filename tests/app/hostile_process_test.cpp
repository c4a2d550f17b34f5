// A dedicated server run from a laid-out copy of the program against what a
// hostile user or a careless operator gives it: settings it cannot hold,
// password guessing on its port, a second instance in its folder.
#include "tests/support/child_process.h"
#include "tests/support/program_folder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <string>

class HostileProcessTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        const std::string copy = "cp -r '" MORVALE_SOURCE_DIR "/data/.' '" MORVALE_BINARY_DIR "/generated/.' '" + dir_ +
                                 "/' && cp '" MORVALE_EXE "' '" + dir_ + "/morvale'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
    }
    std::string Exe() const { return dir_ + "/morvale"; }
};

// A password longer than its field ends the start naming its key, never
// the password, rather than guarding the server with its first characters.
TEST_F(HostileProcessTest, AnOverlongPasswordEndsTheStartNamingItsKey)
{
    const std::string password(46, 'x');
    Write("server.ini", "[connection]\npassword=" + password + "\n");
    ChildProcess server;
    server.Start(Exe(), {"-dedicated", std::to_string(FreePort())});
    EXPECT_EQ(server.Exit(30000), 1) << server.output;
    EXPECT_NE(server.output.find("[connection] \"password\" is longer than 31 characters"), std::string::npos)
        << server.output;
    EXPECT_EQ(server.output.find(password), std::string::npos) << server.output;
    EXPECT_EQ(server.output.find("Waiting - "), std::string::npos) << server.output;
}
