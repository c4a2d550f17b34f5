// The connect link parser: every field, the scheme in any case, quotes and
// "%20", "open" categories, and the texts it refuses without writing past a
// field.
#include "game/shell/connect_link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
    const char* name;
    // A std::string rather than a literal, because some cases are put together from repeated
    // characters.
    std::string text;
    int status;
    ConnectLink want; // compared when status is 0
};

TEST(ConnectLinkTest, ParsesOrRefusesEachForm)
{
    const std::string longName(100, 's');
    // 99 characters is the longest server name accepted; one more makes the parser refuse the
    // whole link.
    const std::string longest(99, 's');
    const Case cases[] = {
        {"plain",
         "morvale://10.0.0.1:54210/192.168.1.2:54210/Club Night/0/morvalepark/gp/Sport 600",
         0,
         {"10.0.0.1:54210", "192.168.1.2:54210", "Club Night", "0", "morvalepark", "gp", "Sport 600"}},
        {"quoted, blanks as %20, scheme in capitals",
         "\"MORVALE://a/b/Club%20Night/1/t/l/Sport%20600\"",
         0,
         {"a", "b", "Club Night", "1", "t", "l", "Sport 600"}},
        {"open categories read as none", "morvale://a/b/s/0/t/l/OPEN", 0, {"a", "b", "s", "0", "t", "l", ""}},
        {"empty fields", "morvale://a//s/0/t//", 0, {"a", "", "s", "0", "t", "", ""}},
        {"longest server name", "morvale://a/b/" + longest + "/0/t/l/c", 0, {"a", "b", "", "0", "t", "l", "c"}},
        {"server name too long", "morvale://a/b/" + longName + "/0/t/l/c", 1, {}},
        {"field missing", "morvale://a/b/s/0/t/l", 1, {}},
        {"other scheme", "http://a/b/s/0/t/l/c", 1, {}},
        {"no scheme", "a/b/s/0/t/l/c", 1, {}},
        {"scheme name too long", std::string(40, 'm') + "://a/b/s/0/t/l/c", 1, {}},
        {"empty", "", 1, {}},
        {"lone quote", "\"", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh and zeroed for each case, so no field can match through what an earlier link left
        // in it.
        ConnectLink link{};
        // A wrong status ends the test here, before fields of a link that was not parsed are
        // compared.
        ASSERT_EQ(ParseConnectLink(c.text.c_str(), &link), c.status);
        if (c.status != 0)
            continue;
        EXPECT_STREQ(link.address, c.want.address);
        EXPECT_STREQ(link.address2, c.want.address2);
        // The longest-name case leaves its wanted serverName empty, so an empty want together with
        // 99 's' in the text leads to the other branch, which compares with longest. The text with
        // 100 also contains those 99, but its status is 1 and the loop has already moved on.
        if (c.want.serverName[0] || c.text.find(longest) == std::string::npos)
            EXPECT_STREQ(link.serverName, c.want.serverName);
        else
            EXPECT_EQ(std::string(link.serverName), longest);
        EXPECT_STREQ(link.passwordFlag, c.want.passwordFlag);
        EXPECT_STREQ(link.trackId, c.want.trackId);
        EXPECT_STREQ(link.layoutId, c.want.layoutId);
        EXPECT_STREQ(link.categories, c.want.categories);
    }
}

TEST(ConnectLinkTest, ALinkLongerThanTheBufferIsCutNotOverrun)
{
    ConnectLink link{};
    // All seven fields are present and the scheme is right, so only the length can cause the
    // refusal.
    const std::string huge = "morvale://a/b/s/0/t/l/" + std::string(5000, 'c');
    EXPECT_EQ(ParseConnectLink(huge.c_str(), &link), 1);
}

} // namespace
