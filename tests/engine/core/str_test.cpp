/*
 * Pins down the edge behaviour of the memory wrappers and of the string, path and number helpers:
 * empty, blank, over-long and out-of-range input. Table rows pair an input with its expected
 * result, and the input goes into the failure message so that a bad row names itself. Tests that
 * force an allocation failure or switch the numeric locale undo it before they end, because both
 * settings outlast the call that makes them.
 */
#include "engine/core/mem.h"
#include "engine/core/str.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cstring>
#include <string>

TEST(Mem, BadSizesFailAndNullIsAllocation)
{
    EXPECT_EQ(MemAlloc(-1), nullptr);
    EXPECT_EQ(MemRealloc(nullptr, -5), nullptr);
    // Size 0 still gives a real block that has to be freed, so null means failure, not an empty
    // request.
    void* zero = MemAlloc(0);
    EXPECT_NE(zero, nullptr);
    MemFree(zero);
    char* p = static_cast<char*>(MemRealloc(nullptr, 16));
    ASSERT_NE(p, nullptr);
    std::memset(p, 7, 16);
    // A failed growth keeps the old block valid.
    MemFailAfter(0);
    EXPECT_EQ(MemRealloc(p, 64), nullptr);
    MemFailAfter(-1);
    EXPECT_EQ(p[15], 7);
    MemFree(p);
    MemFree(nullptr);
}

TEST(Str, Trim)
{
    char t[] = "x  \t";
    EXPECT_STREQ(StrTrimRight(t), "x");
    char blank[] = " \t\r\n\v\f";
    EXPECT_STREQ(StrTrimRight(blank), "");
    const char* s = "  x";
    EXPECT_EQ(StrTrimLeft(s), s + 2);
    // Bytes above 127 are never white space (0xA0 is a non-breaking space in 1252).
    char high[] = "a\xA0";
    EXPECT_STREQ(StrTrimRight(high), "a\xA0");
    const char* allBlank = "   ";
    EXPECT_EQ(*StrTrimLeft(allBlank), 0);
}

TEST(Str, ICmp1252FoldsOnlyAsciiLetters)
{
    EXPECT_EQ(StrICmp1252("Abc", "aBC"), 0);
    // 0xC9 and 0xE9 differ by 0x20, just as A and a do, so folding by that bit alone would wrongly
    // match them.
    EXPECT_NE(StrICmp1252("\xC9", "\xE9"), 0); // accented capital and small letter
    EXPECT_LT(StrICmp1252("abc", "abd"), 0);
    EXPECT_LT(StrICmp1252("ab", "abc"), 0);
    EXPECT_GT(StrICmp1252("\xE9", "z"), 0); // unsigned, not signed char order
    EXPECT_NE(StrICmp1252("[", "{"), 0);    // only A-Z fold
}

TEST(Str, PathFolderAndBaseName)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* base;
    };
    // The folder keeps its closing separator, and a bare drive gains one. The base name ends at
    // the first dot after the folder, so t1.lyt.bak gives t1.
    const Case cases[] = {
        {"data\\bikes\\b1.ini", "data\\bikes\\", "b1"},
        {"b1.ini", "", "b1"},
        {"C:b1.ini", "C:\\", "b1"},
        {"tracks/t1/t1.lyt.bak", "tracks/t1/", "t1"},
        {"C:readme.txt", "C:\\", "readme"},
        {"a/b/", "a/b/", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(StrPathFolder(c.path), c.folder) << c.path;
        EXPECT_STREQ(StrPathBaseName(c.path), c.base) << c.path;
    }
}

TEST(Str, PathExtension)
{
    EXPECT_STREQ(StrPathExtension("t1.lyt"), "lyt");
    EXPECT_STREQ(StrPathExtension("t1"), "");
    const char* dotted = "t1.";
    EXPECT_EQ(StrPathExtension(dotted), dotted + 3);
    EXPECT_STREQ(StrPathExtension("x.d/readme"), "d/readme");
}

TEST(Str, PathNextSegmentWalk)
{
    char seg[STR_PATH_SIZE];
    const char* p = StrPathNextSegment("a\\b", seg);
    EXPECT_STREQ(seg, "a/");
    ASSERT_NE(p, nullptr);
    p = StrPathNextSegment(p, seg);
    EXPECT_STREQ(seg, "b");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 0);
    // Null comes one call after the last segment, which itself returned a pointer to the
    // terminator. A loop that stops on null therefore still gets to handle "b".
    EXPECT_EQ(StrPathNextSegment(p, seg), nullptr);
    EXPECT_STREQ(seg, "");
}

TEST(Str, PathDropLastSegment)
{
    struct Case {
        const char* in;
        int rc;
        const char* out;
    };
    // A closing slash belongs to the last segment, so a/b/ and a/b both leave a/. Code 1 means
    // nothing could be dropped and the buffer is unchanged.
    const Case cases[] = {
        {"a/b/", 0, "a/"}, {"a/b", 0, "a/"}, {"abc", 0, ""}, {"/", 1, "/"}, {"", 1, ""}, {"a\\b\\c", 0, "a\\b\\"},
    };
    for (const Case& c : cases) {
        char buf[STR_PATH_SIZE];
        StrCopy(buf, sizeof buf, c.in);
        EXPECT_EQ(StrPathDropLastSegment(buf), c.rc) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

TEST(Str, PathCanonicalize)
{
    struct Case {
        const char* in;
        int rc;
        const char* out;
    };
    // A ".." followed by a slash removes the segment before it; climbing above the start fails and
    // empties the output. A final ".." is kept like a file name. Empty input also gives empty
    // output, so only the return code tells failure.
    const Case cases[] = {
        {"a/./b/../c.txt", 0, "a/c.txt"},
        {"a\\.\\b\\..\\c.txt", 0, "a/c.txt"},
        {"../x", 1, ""},
        {"a/../../x", 1, ""},
        {"a/b/..", 0, "a/b/.."},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        char out[STR_PATH_SIZE];
        EXPECT_EQ(StrPathCanonicalize(c.in, out), c.rc) << c.in;
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

TEST(Str, OverLongPathsAreRefused)
{
    const std::string longPath = std::string(300, 'a') + "/b.c";
    char out[STR_PATH_SIZE];
    EXPECT_EQ(StrPathCanonicalize(longPath.c_str(), out), 1);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(StrPathFolder(longPath.c_str()), "");
    EXPECT_STREQ(StrPathBaseName(longPath.c_str()), "");
    char seg[STR_PATH_SIZE];
    EXPECT_EQ(StrPathNextSegment(longPath.c_str(), seg), nullptr);
    EXPECT_STREQ(seg, "");
    // 259 characters is the longest path that fits.
    const std::string longest(259, 'x');
    EXPECT_EQ(StrPathCanonicalize(longest.c_str(), out), 0);
    EXPECT_EQ(std::strlen(out), 259u);
}

TEST(Str, CopyIsBoundedAndTerminated)
{
    char small[4];
    EXPECT_STREQ(StrCopy(small, sizeof small, "abcdef"), "abc");
    EXPECT_STREQ(StrCopy(small, sizeof small, ""), "");
}

TEST(Str, NumbersInTheCLocale)
{
    struct IntCase {
        const char* text;
        int value;
    };
    // Parsing stops at the first character that does not fit, and values out of range clamp to the
    // int limits.
    const IntCase ints[] = {
        {"12", 12},
        {"  -7x", -7},
        {"+4", 4},
        {"abc", 0},
        {"", 0},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const IntCase& c : ints)
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    struct FloatCase {
        const char* text;
        float value;
    };
    // An exponent without digits is ignored, so 1e reads as 1. Overflow clamps to FLT_MAX, so
    // these inputs never yield an infinity.
    const FloatCase floats[] = {
        {" 0.5", 0.5f}, {"0,5", 0.0f}, {"x", 0.0f},   {"-.25e1", -2.5f},  {"1e", 1.0f},
        {"0x10", 0.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"1e999", FLT_MAX}, {"-1e999", -FLT_MAX},
    };
    for (const FloatCase& c : floats)
        EXPECT_EQ(StrToFloatC(c.text), c.value) << c.text;
    char buf[8];
    // The full text 0.500000 has 8 characters and needs 9 bytes. The result is that full length,
    // not the 7 characters stored, so a value not below the buffer size reveals the cut.
    EXPECT_EQ(StrPrintfC(buf, sizeof(buf), "%f", 0.5), 8); // cut, terminated
    EXPECT_STREQ(buf, "0.50000");
    // A user locale with a decimal comma changes neither direction.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        // Null means this locale is not installed. The first one found is enough; with none, these
        // checks are skipped.
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(StrToFloatC("1.25"), 1.25f) << name;
        StrPrintfC(buf, sizeof(buf), "%.2f", 1.25);
        EXPECT_STREQ(buf, "1.25") << name;
        std::setlocale(LC_NUMERIC, "C");
        break;
    }
}
