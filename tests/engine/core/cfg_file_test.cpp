// Slash-key configuration reader: block matching, the value rules, number
// lists, slots, and over-long or unbalanced input.
#include "engine/core/cfg_file.h"

#include "engine/core/checksum.h"
#include "engine/core/vfs.h"
#include "tests/support/cfg_scan_reference.h"
#include "tests/support/temp_folder.h"

#include <clocale>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <string>

namespace {

class CfgFileTest : public TempFolderTest {
protected:
    // Writes text to path and opens it.
    int Open(const std::string& text, const char* path = "test.cfg")
    {
        Write(path, text);
        int h = 0;
        EXPECT_EQ(CfgOpen(&h, path), 0);
        handles_.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (int h : handles_)
            CfgClose(h);
        TempFolderTest::TearDown();
    }
    std::vector<int> handles_;
};

struct LookupCase {
    const char* key;
    int found;
    const char* value;
};

TEST_F(CfgFileTest, Lookups)
{
    const int h = Open("Steer\n{\n  Damper\n  {\n    Setting3 = 7\n    Setting3 = 8\n  }\n}\n"
                       "a\n{\nx = 1\n}\nx = 2\n"
                       "b\n\n{\ny = 3\n}\n"
                       "Key = a = b\nKey2=  5  ; note\nBare\n"
                       "ShiftHelp\n{\nBlipTime = 0.05 ; seconds\n}\n"
                       "Deep\n{\nInner\n{\nz = 1\n}\n}\n"
                       "Quoted = \"a, b\" c\r\n"
                       "Empty =\n"
                       "Same\n{\nq = first\n}\nSame\n{\nq = second\nr = later\n}\n"
                       "name {\nw = 9\n}\n");
    const LookupCase cases[] = {
        {"STEER/damper/setting3", 0, "7"}, // case ignored, first line wins
        {"x", 0, "2"},
        {"a/x", 0, "1"},
        {"Steer/Setting3", 1, ""}, // deeper lines are passed over
        {"Damper/Setting3", 1, ""},
        {"b/y", 1, ""}, // a blank line leaves the block nameless
        {"/y", 0, "3"},
        {"Key", 0, "a = b"},
        {"Key2", 0, "5"},
        {"Bare", 1, ""}, // a line without '=' is a name line
        {"ShiftHelp/BlipTime", 0, "0.05"},
        {"Deep/z", 1, ""},
        {"Deep/Inner/z", 0, "1"},
        {"Quoted", 0, "\"a, b\" c"},
        {"Empty", 0, ""},
        {"Same/q", 0, "first"},
        {"Same/r", 0, "later"}, // blocks of one name are read in file order
        {"name {/w", 1, ""},    // a name with '{' on its line is no block
        {"Missing", 1, ""},
    };
    for (const LookupCase& c : cases) {
        char text[CFG_LINE_SIZE] = "junk";
        EXPECT_EQ(CfgReadString(h, text, sizeof(text), "%s", c.key), c.found) << c.key;
        EXPECT_STREQ(text, c.value) << c.key;
    }
    int v = -1;
    EXPECT_EQ(CfgReadInt(h, &v, "Steer/Damper/Setting%d", 3), 0);
    EXPECT_EQ(v, 7);
}

TEST_F(CfgFileTest, NumberLists)
{
    const int h = Open("two = 1, 2\nfour=1,2,3,4\nf = 1.5\nfc = 1,5\nbad = x7\nbig = 99999999999\n"
                       "neg = -3 , +4\nfl = 0.5, -2.25e1, junk\n");
    int ints[3] = {9, 9, 9};
    EXPECT_EQ(CfgReadInts(h, ints, 3, "two"), 0);
    EXPECT_EQ(ints[0], 1);
    EXPECT_EQ(ints[1], 2);
    EXPECT_EQ(ints[2], 0);
    EXPECT_EQ(CfgReadInts(h, ints, 3, "four"), 0);
    EXPECT_EQ(ints[2], 3);
    EXPECT_EQ(CfgReadInts(h, ints, 2, "neg"), 0);
    EXPECT_EQ(ints[0], -3);
    EXPECT_EQ(ints[1], 4);
    int i = 5;
    EXPECT_EQ(CfgReadInt(h, &i, "bad"), 0);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(CfgReadInt(h, &i, "big"), 0);
    EXPECT_EQ(i, 2147483647);
    i = 5;
    EXPECT_EQ(CfgReadInt(h, &i, "nothing"), 1);
    EXPECT_EQ(i, 0);
    // count below 1 writes nothing.
    EXPECT_EQ(CfgReadInts(h, ints, 0, "two"), 1);
    EXPECT_EQ(ints[0], -3);

    float f = 0;
    EXPECT_EQ(CfgReadFloat(h, &f, "f"), 0);
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_EQ(CfgReadFloat(h, &f, "fc"), 0);
    EXPECT_FLOAT_EQ(f, 1.0f);
    float fs[4] = {9, 9, 9, 9};
    EXPECT_EQ(CfgReadFloats(h, fs, 4, "fl"), 0);
    EXPECT_FLOAT_EQ(fs[0], 0.5f);
    EXPECT_FLOAT_EQ(fs[1], -22.5f);
    EXPECT_FLOAT_EQ(fs[2], 0.0f);
    EXPECT_FLOAT_EQ(fs[3], 0.0f);

    // A user locale with a decimal comma changes nothing.
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    for (const char* name : locales) {
        if (!std::setlocale(LC_NUMERIC, name))
            continue;
        EXPECT_EQ(CfgReadFloat(h, &f, "f"), 0);
        EXPECT_FLOAT_EQ(f, 1.5f) << name;
        std::setlocale(LC_NUMERIC, "C");
        break;
    }
}

TEST_F(CfgFileTest, OverlongAndUnbalancedInput)
{
    const std::string longValue(2000, 'v');
    const int h = Open("}\n}\ntop = 1\n"                          // stray braces at the top
                       "a\n{\nin = 2\n}\n}\n}\nb\n{\nin = 3\n}\n" // and after a block
                       "long = " +
                       longValue + "\n" + std::string(1023, 'x') +
                       "hidden = 1\n" // the rest of a long line is a line of its own
                       "after = 4\n");
    char text[CFG_LINE_SIZE];
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "top"), 0);
    EXPECT_STREQ(text, "1");
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "a/in"), 0);
    EXPECT_STREQ(text, "2");
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "b/in"), 0);
    EXPECT_STREQ(text, "3");
    // A value is cut at the line's 1,023 characters, or at the caller's buffer.
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "long"), 0);
    EXPECT_EQ(std::string(text), std::string(1023 - 7, 'v'));
    char small[4] = "abc";
    EXPECT_EQ(CfgReadString(h, small, sizeof(small), "long"), 0);
    EXPECT_STREQ(small, "vvv");
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "hidden"), 0);
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "after"), 0);
    EXPECT_STREQ(text, "4");

    // Keys beyond the limits find nothing rather than something else.
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "%s", std::string(112, 'k').c_str()), 1);
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "%s", (std::string(120, 'k') + "/top").c_str()), 1);
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "%s", "a/b/c/d/e/f/g/h/top"), 1);
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "%s", (std::string(100, 's') + "/x").c_str()), 1);
    EXPECT_STREQ(text, "");
    int n = 7;
    EXPECT_EQ(CfgReadInt(h, &n, "%s", std::string(200, 'k').c_str()), 1);
    EXPECT_EQ(n, 0);
    // A key is used as given, never as a format.
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "%s", "%s%n"), 1);
}

struct LongLineCase {
    const char* what;
    std::vector<std::string> lines;
    const char* key;
    std::string value; // "" and not found when null
    bool found;
};

TEST_F(CfgFileTest, LongLinesAreReadAsPiecesOfTheirOwn)
{
    const std::string v1019(1019, 'v'), v2042(2042, 'v');
    const LongLineCase cases[] = {
        {"key after a long name", {std::string(1023, 'n') + "k = 1"}, "k", "1", true},
        {"key after a long comment", {"; " + std::string(1021, 'c') + "k = 1"}, "k", "1", true},
        {"third piece of a 2,100-character key line",
         {"a = " + v2042 + "z = 3" + std::string(49, ' ')},
         "z",
         "3",
         true},
        {"first piece of it", {"a = " + v2042 + "z = 3"}, "a", v1019, true},
        {"exactly 1,023 characters: one line", {"blk", "k = " + v1019, "{", "x = 1", "}"}, "blk/x", "1", true},
        {"1,023 characters keep the whole value", {"k = " + v1019}, "k", v1019, true},
        {"1,024 characters: the last one names a block", {"k = " + v1019 + "w", "{", "x = 2", "}"}, "w/x", "2", true},
        {"2,046 characters: two pieces and no empty rest",
         {"blk", "a = " + v1019 + "k = " + v1019, "{", "x = 3", "}"},
         "blk/x",
         "3",
         true},
        {"the second of those pieces", {"a = " + v1019 + "k = " + v1019}, "k", v1019, true},
        {"the rest of a long name opens a block", {std::string(1023, 'n') + "{", "x = 4", "}"}, "x", "", false},
    };
    for (const char* ending : {"\n", "\r\n"}) {
        for (const LongLineCase& c : cases) {
            std::string text;
            for (const std::string& line : c.lines)
                text += line + ending;
            const int h = Open(text);
            char value[CFG_LINE_SIZE] = "junk";
            EXPECT_EQ(CfgReadString(h, value, sizeof(value), "%s", c.key), c.found ? 0 : 1) << c.what << ending;
            EXPECT_EQ(std::string(value), c.found ? c.value : "") << c.what << ending;
            CfgClose(h);
            handles_.clear();
        }
    }
}

TEST_F(CfgFileTest, IndexFindsWhatAWalkOfTheFileFinds)
{
    // Files stitched from lines that test the lookup rules: names with and
    // without blocks, a blank line between a name and its brace, stray and
    // missing braces, duplicate keys, names a key cannot spell (a '/', 100
    // characters or more), comments, lines read in pieces, and a byte-order
    // mark.
    const std::string lines[] = {"{",
                                 "}",
                                 "  {  ",
                                 "a",
                                 "A",
                                 "b",
                                 "C c",
                                 "",
                                 "x/y",
                                 "; note",
                                 "k = 1",
                                 "K=2 ; c",
                                 "k",
                                 "x = v",
                                 "=3",
                                 "a {",
                                 "q = a = b",
                                 "k/z = 4",
                                 "b = 5",
                                 "\tk\t= 6 ",
                                 "x=",
                                 std::string(99, 'n'),
                                 std::string(100, 'n'),
                                 std::string(99, 'n') + " = 7",
                                 std::string(1030, 'n') + "k = 8",
                                 "k = " + std::string(2050, 'w') + "x = 9"};
    const std::string segments[] = {"a", "A", "b", "k", "K", "x", "q", "", "C c", std::string(99, 'n')};
    std::mt19937 random(7);
    int found = 0;
    for (int file = 0; file < 200; file++) {
        std::string text = file % 10 == 0 ? "\xEF\xBB\xBF" : "";
        const int count = 5 + static_cast<int>(random() % 40);
        for (int i = 0; i < count; i++)
            text += lines[random() % std::size(lines)] + (random() % 8 == 0 ? "\r\n" : "\n");
        const int h = Open(text);
        for (int q = 0; q < 60; q++) {
            std::string key = segments[random() % std::size(segments)];
            for (int depth = static_cast<int>(random() % 4); depth > 0; depth--)
                key = segments[random() % std::size(segments)] + "/" + key;
            std::string expected;
            const bool has = CfgScanReference(text, key.c_str(), &expected);
            char value[CFG_LINE_SIZE] = "junk";
            ASSERT_EQ(CfgReadString(h, value, sizeof(value), "%s", key.c_str()), has ? 0 : 1) << key << "\n" << text;
            ASSERT_EQ(std::string(value), has ? expected : "") << key << "\n" << text;
            found += has;
        }
        CfgClose(h);
        handles_.clear();
    }
    EXPECT_GT(found, 1000); // the cases reach values, not only misses
}

TEST_F(CfgFileTest, ByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    const int h = Open("\xEF\xBB\xBFSteer\n{\nLock = 30\n}\n");
    char text[CFG_LINE_SIZE];
    EXPECT_EQ(CfgReadString(h, text, sizeof(text), "Steer/Lock"), 0);
    EXPECT_STREQ(text, "30");
}

TEST_F(CfgFileTest, SlotsAndHandles)
{
    for (int i = 0; i < CFG_FILE_COUNT; i++) {
        const std::string path = "f" + std::to_string(i) + ".cfg";
        EXPECT_EQ(Open("v = " + std::to_string(i) + "\n", path.c_str()), i + 1);
    }
    Write("eleventh.cfg", "v = 10\n");
    int h = 5;
    EXPECT_EQ(CfgOpen(&h, "eleventh.cfg"), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(CfgClose(3), 0);
    EXPECT_EQ(CfgClose(3), 1);
    // A closed slot, and handles outside 1..10, read nothing and leave text.
    for (int bad : {0, 3, 11, -2}) {
        char text[8] = "keep";
        EXPECT_EQ(CfgReadString(bad, text, sizeof(text), "v"), 1) << bad;
        EXPECT_STREQ(text, "keep");
        float f = 3;
        EXPECT_EQ(CfgReadFloat(bad, &f, "v"), 1);
        EXPECT_EQ(f, 0.0f);
        EXPECT_EQ(CfgClose(bad), 1);
    }
    // The freed slot is the lowest free one; paths resolve like every file.
    ASSERT_EQ(mkdir("Bikes", 0777), 0);
    Write("Bikes/Demo.cfg", "v = 42\n");
    EXPECT_EQ(CfgOpen(&h, "bikes\\DEMO.cfg"), 0);
    EXPECT_EQ(h, 3);
    int v = 0;
    EXPECT_EQ(CfgReadInt(h, &v, "v"), 0);
    EXPECT_EQ(v, 42);
    handles_.push_back(h);
    EXPECT_EQ(CfgOpen(&h, "missing.cfg"), 1);
    EXPECT_EQ(h, 0);
}

// With the file cache on, a file opened again unchanged takes the index its
// closed slot kept (rewritten behind the reader's back with its old time, it
// still reads as before); a write the engine reports, or a new last-write
// time, has it read afresh.
TEST_F(CfgFileTest, ClosedSlotsKeepTheirIndexWhileTheFileIsUnchanged)
{
    ASSERT_EQ(VfsCacheInit(3), 0);
    auto value = [](const char* path) {
        int h = 0, v = -1;
        EXPECT_EQ(CfgOpen(&h, path), 0);
        EXPECT_EQ(CfgReadInt(h, &v, "v"), 0);
        CfgClose(h);
        return v;
    };
    Write("kept.cfg", "v = 1\n");
    struct stat before {};
    ASSERT_EQ(stat("kept.cfg", &before), 0);
    EXPECT_EQ(value("kept.cfg"), 1);
    const timespec same[2] = {before.st_atim, before.st_mtim};
    Write("kept.cfg", "v = 2\n");
    ASSERT_EQ(utimensat(AT_FDCWD, "kept.cfg", same, 0), 0);
    EXPECT_EQ(value("Kept.cfg"), 1);
    // The checksum of the file as the index read it, without reading it.
    int sum = 0;
    EXPECT_EQ(CfgKeptSum("kept.cfg", &sum), 0);
    EXPECT_EQ(sum, SumFletcher16("v = 1\n", 6));
    VfsCacheForget("kept.cfg");
    EXPECT_EQ(CfgKeptSum("kept.cfg", &sum), 1);
    EXPECT_EQ(value("kept.cfg"), 2);
    Write("kept.cfg", "v = 3\n");
    timespec later[2] = {before.st_atim, before.st_mtim};
    later[1].tv_sec += 5;
    ASSERT_EQ(utimensat(AT_FDCWD, "kept.cfg", later, 0), 0);
    EXPECT_EQ(value("kept.cfg"), 3);
    VfsCacheFree();
    // Without the cache every open reads the file.
    Write("kept.cfg", "v = 4\n");
    ASSERT_EQ(utimensat(AT_FDCWD, "kept.cfg", later, 0), 0);
    EXPECT_EQ(value("kept.cfg"), 4);
}

// A file opened again keeps its index through a run of files opened once
// each, more than there are slots; a file opened once gives way to them.
TEST_F(CfgFileTest, FilesOpenedAgainOutliveFilesOpenedOnce)
{
    ASSERT_EQ(VfsCacheInit(3), 0);
    auto value = [](const char* path) {
        int h = 0, v = -1;
        EXPECT_EQ(CfgOpen(&h, path), 0);
        EXPECT_EQ(CfgReadInt(h, &v, "v"), 0);
        CfgClose(h);
        return v;
    };
    // Rewritten with their old times, kept files still read as before.
    auto rewrite = [](const char* path, const char* text) {
        struct stat before {};
        ASSERT_EQ(stat(path, &before), 0);
        Write(path, text);
        const timespec same[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, path, same, 0), 0);
    };
    Write("hot.cfg", "v = 1\n");
    Write("cold.cfg", "v = 1\n");
    EXPECT_EQ(value("hot.cfg"), 1);
    EXPECT_EQ(value("hot.cfg"), 1);
    EXPECT_EQ(value("cold.cfg"), 1);
    for (int i = 0; i < 2 * CFG_FILE_COUNT; i++) {
        const std::string name = "once" + std::to_string(i) + ".cfg";
        Write(name.c_str(), "v = 3\n");
        EXPECT_EQ(value(name.c_str()), 3);
    }
    rewrite("hot.cfg", "v = 2\n");
    rewrite("cold.cfg", "v = 2\n");
    EXPECT_EQ(value("hot.cfg"), 1);
    EXPECT_EQ(value("cold.cfg"), 2);
    VfsCacheFree();
}

TEST(CfgTrim, BlanksTabsAndLineEnds)
{
    char text[] = " \t\r\nx \v\t\r\n";
    char* left = CfgTrimLeft(text);
    EXPECT_EQ(left, text + 4);
    *CfgTrimRight(left) = 0;
    EXPECT_STREQ(left, "x \v"); // other control characters stay
    char blank[] = " \t";
    EXPECT_EQ(CfgTrimRight(blank), blank);
    EXPECT_EQ(CfgTrimLeft(nullptr), nullptr);
    EXPECT_EQ(CfgTrimRight(nullptr), nullptr);
}

} // namespace
