/*
 * Checks the conversion between the engine's single-byte text and UTF-8 in both directions. Codes
 * survive a round trip, characters or sequences that cannot be converted become "?", and a result
 * too long for its buffer is cut between characters, ended properly and reported with 1.
 */
#include "engine/platform/plat_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlatText, EverySingleByteCodeSurvivesARoundTrip)
{
    std::string all;
    // Starts at 1 because a zero byte would end the string.
    for (int c = 1; c < 256; c++)
        all += static_cast<char>(c);
    char utf8[1024];
    ASSERT_EQ(PlatTextToUtf8(all.c_str(), utf8, sizeof(utf8)), 0);
    char back[256];
    ASSERT_EQ(PlatTextFromUtf8(utf8, back, sizeof(back)), 0);
    EXPECT_EQ(std::string(back), all);
}

TEST(PlatText, Conversions)
{
    struct Case {
        const char* utf8;
        const char* single;
    };
    const Case cases[] = {
        {"caf\xC3\xA9", "caf\xE9"},
        {"\xE2\x82\xAC 5", "\x80 5"},               // euro sign
        {"\xE2\x80\x9Cq\xE2\x80\x9D", "\x93q\x94"}, // typographic quotes
        {"\xE4\xB8\xAD", "?"},                      // no single-byte code
        {"\xF0\x9F\x98\x80!", "?!"},                // outside the basic plane
        {"a\xC3", "a?"},                            // cut sequence at the end
        {"\xC3x", "?x"},                            // broken sequence keeps the next byte
        {"\xC0\xAF", "?"},                          // overlong form of '/'
        {"\xFF", "?"},
    };
    for (const Case& c : cases) {
        char out[64];
        EXPECT_EQ(PlatTextFromUtf8(c.utf8, out, sizeof(out)), 0) << c.utf8;
        EXPECT_STREQ(out, c.single) << c.utf8;
    }
}

TEST(PlatText, ShortBuffersNeverSplitACharacter)
{
    char out[4];
    // "a", the euro's three bytes and the terminator need 5 bytes of the 4, so the euro is left
    // out whole.
    EXPECT_EQ(PlatTextToUtf8("a\x80", out, sizeof(out)), 1); // euro needs 3 bytes
    EXPECT_STREQ(out, "a");
    EXPECT_EQ(PlatTextToUtf8("ab\xE9", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(PlatTextFromUtf8("abcdef", out, sizeof(out)), 1);
    EXPECT_STREQ(out, "abc");
    // With size 0 there is no room even for the terminator, so the call can only fail.
    EXPECT_EQ(PlatTextToUtf8("x", out, 0), 1);
}
