// Virtual file system: stream readers, opening through folders and enclosing
// archives, the cache of closed files and its invalidation by writes, and
// merged folder listings.
#include "engine/core/vfs.h"

#include "engine/core/mem.h"
#include "engine/core/pkz.h"
#include "engine/platform/plat_file.h"
#include "tests/engine/core/zip_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

class VfsTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        VfsCacheFree();
        VfsPkzFlush();
        TempFolderTest::TearDown();
    }
    // Whole content of path through the file system, or "<none>".
    static std::string Open(const char* path)
    {
        int h = -1;
        if (VfsOpen(&h, path) != 0) {
            EXPECT_EQ(h, 0);
            return "<none>";
        }
        std::string out(static_cast<size_t>(VfsSeek(h, 0, 2) == 0 ? VfsTell(h) : 0), '\0');
        VfsSeek(h, 0, 0);
        EXPECT_EQ(VfsRead(h, static_cast<int>(out.size()), out.data()), static_cast<int>(out.size()));
        EXPECT_EQ(VfsEof(h), 1);
        EXPECT_EQ(VfsClose(h), 0);
        return out;
    }
    static std::vector<std::string> List(const char* folder, const char* ext)
    {
        std::vector<std::string> names;
        int list = 0;
        VfsListEntry e;
        if (VfsListOpen(&list, folder, ext, &e) != 0)
            return names;
        do
            names.push_back(e.name);
        while (VfsListNext(list, &e) == 0);
        EXPECT_EQ(VfsListClose(list), 0);
        return names;
    }
    // Sets a file's last-write time, as a clock too coarse to see a rewrite
    // would leave it.
    static void SetTime(const char* path, time_t seconds)
    {
        struct timespec t[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path, t, 0), 0);
    }
    static void SetTimeNs(const char* path, time_t seconds, long ns)
    {
        struct timespec t[2] = {{seconds, ns}, {seconds, ns}};
        ASSERT_EQ(utimensat(AT_FDCWD, path, t, 0), 0);
    }
    static void Folder(const char* path) { ASSERT_EQ(mkdir(path, 0777), 0); }
};

TEST(VfsStream, TokensLinesNumbersAndSeeks)
{
    char text[100];
    char data[] = "  12\tab\n";
    VfsStream s;
    VfsStreamInit(&s, data, 8);
    for (const char* want : {"12", "ab", "", ""}) {
        EXPECT_EQ(VfsStreamReadToken(&s, text, sizeof(text)), 0);
        EXPECT_STREQ(text, want);
    }
    // Bytes 128-255 belong to tokens; a token longer than the buffer is cut
    // and its rest skipped.
    char wide[] = "\xe9t\xe9 abcdefgh z";
    VfsStreamInit(&s, wide, static_cast<int>(std::strlen(wide)));
    VfsStreamReadToken(&s, text, sizeof(text));
    EXPECT_STREQ(text, "\xe9t\xe9");
    VfsStreamReadToken(&s, text, 4);
    EXPECT_STREQ(text, "abc");
    VfsStreamReadToken(&s, text, sizeof(text));
    EXPECT_STREQ(text, "z");
    EXPECT_EQ(VfsStreamReadToken(&s, text, 0), 1);

    char lines[] = "abc\r\n0123456789\nx";
    VfsStreamInit(&s, lines, static_cast<int>(std::strlen(lines)));
    EXPECT_EQ(VfsStreamReadLine(&s, 1, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(s.pos, 0);
    VfsStreamReadLine(&s, 100, text);
    EXPECT_STREQ(text, "abc\r");
    for (const char* want : {"0123", "4567", "89", "x", ""}) {
        EXPECT_EQ(VfsStreamReadLine(&s, 5, text), 0);
        EXPECT_STREQ(text, want);
    }
    EXPECT_EQ(VfsStreamEof(&s), 1);

    // The cutting reader takes one whole line a call, whatever its length.
    VfsStreamInit(&s, lines, static_cast<int>(std::strlen(lines)));
    for (const char* want : {"abc\r", "0123", "x", ""}) {
        EXPECT_EQ(VfsStreamReadLineCut(&s, 5, text), 0);
        EXPECT_STREQ(text, want);
    }
    EXPECT_EQ(VfsStreamReadLineCut(&s, 0, text), 1);

    struct {
        const char* token;
        int i;
        float f;
    } numbers[] = {
        {"12", 12, 12.0f},
        {"-7x", -7, -7.0f},
        {"+3", 3, 3.0f},
        {"abc", 0, 0.0f},
        {"0.5", 0, 0.5f},
        {"0,5", 0, 0.0f},
        {"1e3", 1, 1000.0f},
        {".25", 0, 0.25f},
        {"-", 0, 0.0f},
        {"99999999999", INT_MAX, 99999999999.0f},
        {"-99999999999", INT_MIN, -99999999999.0f},
        {"1e999", 1, FLT_MAX},
        {"-1e999", -1, -FLT_MAX},
        {"inf", 0, 0.0f},
        {"nan", 0, 0.0f},
        {"0x10", 0, 0.0f},
        {"2.5e-1z", 2, 0.25f},
    };
    for (const auto& n : numbers) {
        std::string line = std::string(n.token) + " " + n.token;
        VfsStreamInit(&s, line.data(), static_cast<int>(line.size()));
        int i = 99;
        float f = 99.0f;
        EXPECT_EQ(VfsStreamReadInt(&s, &i), 0);
        EXPECT_EQ(VfsStreamReadFloat(&s, &f), 0);
        EXPECT_EQ(i, n.i) << n.token;
        EXPECT_FLOAT_EQ(f, n.f) << n.token;
    }
    std::string longNumber(200, '7');
    VfsStreamInit(&s, longNumber.data(), static_cast<int>(longNumber.size()));
    int i = 0;
    EXPECT_EQ(VfsStreamReadInt(&s, &i), 0);
    EXPECT_EQ(i, INT_MAX);
    EXPECT_EQ(VfsStreamEof(&s), 1);

    char bytes[] = "0123456789";
    VfsStreamInit(&s, bytes, 10);
    struct {
        int offset, whence, result, pos;
    } seeks[] = {
        {4, 0, 0, 4}, {2, 1, 0, 6}, {-1, 2, 0, 9},       {11, 0, 1, 10},     {-1, 0, 1, 0},
        {5, 0, 0, 5}, {1, 3, 1, 5}, {INT_MAX, 1, 1, 10}, {INT_MIN, 1, 1, 0},
    };
    for (const auto& k : seeks) {
        EXPECT_EQ(VfsStreamSeek(&s, k.offset, k.whence), k.result);
        EXPECT_EQ(s.pos, k.pos);
    }
    char out[8] = "-------";
    VfsStreamSeek(&s, 7, 0);
    EXPECT_EQ(VfsStreamRead(&s, 5, out), 3);
    EXPECT_STREQ(out, "789----");
    EXPECT_EQ(VfsStreamRead(&s, 5, out), 0);
    VfsStreamSeek(&s, 0, 0);
    EXPECT_EQ(VfsStreamRead(&s, -4, out), 0);
    EXPECT_EQ(s.pos, 0);
}

TEST_F(VfsTest, InvalidHandlesChangeNothing)
{
    char text[8] = "keep";
    int i = 5;
    float f = 5.0f;
    char out[4] = "abc";
    EXPECT_EQ(VfsClose(1), 1);
    EXPECT_EQ(VfsReadToken(1, text, sizeof(text)), 1);
    EXPECT_EQ(VfsReadInt(0, &i), 1);
    EXPECT_EQ(VfsReadFloat(-3, &f), 1);
    EXPECT_EQ(VfsReadLine(7, sizeof(text), text), 1);
    EXPECT_EQ(VfsReadLineCut(7, sizeof(text), text), 1);
    EXPECT_EQ(VfsEof(1), 1);
    EXPECT_EQ(VfsSeek(1, 0, 0), 1);
    EXPECT_EQ(VfsRead(1, 3, out), 0); // counted as bytes by callers: none
    EXPECT_EQ(VfsTell(1), -1);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(i, 5);
    EXPECT_EQ(f, 5.0f);
    EXPECT_STREQ(out, "abc");
    VfsListEntry e;
    EXPECT_EQ(VfsListNext(1, &e), 1);
    EXPECT_EQ(VfsListClose(1), 1);

    Write("x.txt", "abc");
    int h = 0;
    ASSERT_EQ(VfsOpen(&h, "x.txt"), 0);
    EXPECT_EQ(VfsReadLine(h, 0, text), 1);
    EXPECT_EQ(VfsClose(h), 0);
    EXPECT_EQ(VfsClose(h), 1);
}

TEST_F(VfsTest, OpensPlainFilesThroughMixedCaseAndBackslashes)
{
    Folder("tracks");
    Folder("tracks/demo");
    Write("tracks/demo/demo.ini", "[demo]\n");
    Write("empty.txt", "");
    EXPECT_EQ(Open("Tracks\\Demo\\demo.INI"), "[demo]\n");
    EXPECT_EQ(Open("TRACKS/demo/DEMO.ini"), "[demo]\n");
    EXPECT_EQ(Open("tracks/demo/none.ini"), "<none>");
    EXPECT_EQ(Open("tracks/demo"), "<none>"); // a folder is no file

    int h = 0;
    ASSERT_EQ(VfsOpen(&h, "Empty.TXT"), 0);
    EXPECT_EQ(VfsEof(h), 1);
    EXPECT_EQ(VfsTell(h), 0);
    EXPECT_EQ(VfsClose(h), 0);

    // A path too long for the program's records is refused, not cut short
    // into the name of another file.
    std::string longPath = std::string(300, 'a');
    EXPECT_EQ(Open(longPath.c_str()), "<none>");
    EXPECT_EQ(VfsOpen(nullptr, "empty.txt"), 1);
}

TEST_F(VfsTest, NearestEnclosingArchiveSuppliesMissingFiles)
{
    Folder("tracks");
    Folder("tracks/t1");
    Write("tracks/t1/layouts.pkz", zipfix::Make({{"Layouts/L1.LYT", "near"}}).bytes);
    Write("tracks/t1.pkz", zipfix::Make({{"t1/layouts/l1.lyt", "middle"}, {"t1/t1.ini", "ini"}}).bytes);
    Write("tracks.pkz", zipfix::Make({{"tracks/t1/layouts/l1.lyt", "far"}, {"tracks/t9/x.ini", "nine"}}).bytes);

    EXPECT_EQ(Open("tracks/t1/layouts/l1.lyt"), "near");
    EXPECT_EQ(Open("TRACKS\\T1\\LAYOUTS\\l1.lyt"), "near");
    EXPECT_EQ(Open("tracks/t1/T1.ini"), "ini");
    EXPECT_EQ(Open("tracks/t9/x.ini"), "nine");
    EXPECT_EQ(Open("tracks/t1/layouts/l2.lyt"), "<none>");

    // A damaged nearest archive passes the search on.
    Write("tracks/t1/layouts.pkz", "not an archive at all, but long enough");
    EXPECT_EQ(Open("tracks/t1/layouts/l1.lyt"), "middle");
    ASSERT_EQ(PlatRemoveFile("tracks/t1/layouts.pkz"), 0);
    ASSERT_EQ(PlatRemoveFile("tracks/t1.pkz"), 0);
    EXPECT_EQ(Open("tracks/t1/layouts/l1.lyt"), "far");

    // A plain file comes before every archive.
    Folder("tracks/t1/layouts");
    Write("tracks/t1/layouts/l1.lyt", "plain");
    EXPECT_EQ(Open("tracks/t1/layouts/l1.lyt"), "plain");

    // Paths without a folder, or whose folders run out at "." or "..", are
    // never looked for in an archive.
    Write(".pkz", zipfix::Make({{"/x.cfg", "root"}}).bytes);
    EXPECT_EQ(Open("x.cfg"), "<none>");
    Write("..pkz", zipfix::Make({{"./x.cfg", "dot"}}).bytes);
    EXPECT_EQ(Open("./x.cfg"), "<none>");

    // A 0-byte member is never delivered, where a 0-byte plain file opens.
    Write("misc.pkz", zipfix::Make({{"misc/empty.txt", "", 0}}).bytes);
    EXPECT_EQ(Open("misc/empty.txt"), "<none>");
}

TEST_F(VfsTest, CacheKeepsTheLastThreeDistinctNamesClosed)
{
    ASSERT_EQ(VfsCacheInit(3), 0);
    EXPECT_EQ(VfsCacheInit(3), 1);
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        Write(name, name);
    EXPECT_EQ(Open("a.txt"), "a.txt");
    EXPECT_EQ(Open("b.txt"), "b.txt");
    EXPECT_EQ(Open("c.txt"), "c.txt");
    EXPECT_EQ(Open("A.TXT"), "a.txt"); // a hit does not make a younger
    EXPECT_EQ(Open("d.txt"), "d.txt");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        ASSERT_EQ(std::remove(name), 0);
    // Deleted behind the program's back: cached copies are still served, the
    // evicted one comes from its (now missing) source.
    EXPECT_EQ(Open("a.txt"), "<none>");
    EXPECT_EQ(Open("b.txt"), "b.txt");
    EXPECT_EQ(Open("c.txt"), "c.txt");
    EXPECT_EQ(Open("d.txt"), "d.txt");

    EXPECT_EQ(VfsCacheFree(), 0);
    EXPECT_EQ(VfsCacheFree(), 1);
    EXPECT_EQ(Open("b.txt"), "<none>");
    EXPECT_EQ(VfsCacheInit(0), 1);
}

TEST_F(VfsTest, FilesReadingAnEmptiedSlotKeepTheirBytes)
{
    ASSERT_EQ(VfsCacheInit(1), 0);
    Write("a.txt", "abcdef");
    Write("b.txt", "b");
    EXPECT_EQ(Open("a.txt"), "abcdef");
    int h1 = 0;
    int h2 = 0;
    ASSERT_EQ(VfsOpen(&h1, "a.txt"), 0);
    ASSERT_EQ(VfsOpen(&h2, "a.txt"), 0);
    char out[4] = {};
    ASSERT_EQ(VfsRead(h1, 2, out), 2);
    EXPECT_EQ(Open("b.txt"), "b"); // evicts a.txt while both still read it
    ASSERT_EQ(VfsRead(h1, 3, out), 3);
    EXPECT_STREQ(out, "cde");
    ASSERT_EQ(VfsRead(h2, 3, out), 3);
    EXPECT_STREQ(out, "abc");
    EXPECT_EQ(VfsClose(h1), 0); // admitted afresh, evicting b.txt
    EXPECT_EQ(VfsClose(h2), 0);
    ASSERT_EQ(std::remove("a.txt"), 0);
    EXPECT_EQ(Open("a.txt"), "abcdef");
}

TEST_F(VfsTest, CacheTellsSpellingsApartAndNoticesNewerFiles)
{
    ASSERT_EQ(VfsCacheInit(3), 0);
    Folder("a");
    Write("a/b.txt", "one");
    EXPECT_EQ(Open("a\\b.txt"), "one");
    EXPECT_EQ(Open("a/b.txt"), "one");
    ASSERT_EQ(std::remove("a/b.txt"), 0);
    EXPECT_EQ(Open("a\\b.txt"), "one"); // two slots, both served
    EXPECT_EQ(Open("A/B.TXT"), "one");

    // Changed on disk behind the program's back with a new time: read afresh;
    // the older copy stays in its slot and the fresh one is not admitted.
    Write("x.txt", "old");
    SetTime("x.txt", 1000000);
    EXPECT_EQ(Open("x.txt"), "old");
    Write("x.txt", "new");
    SetTime("x.txt", 2000000);
    EXPECT_EQ(Open("x.txt"), "new");
    SetTime("x.txt", 1000000);
    EXPECT_EQ(Open("x.txt"), "old");

    // Times apart by 100 ns, and a rewrite within one tick of the file
    // system's clock (the same time): both read afresh.
    const struct {
        const char* name;
        long before, after;
        const char* text;
    } kRewrites[] = {{"y.txt", 100, 200, "two"}, {"z.txt", 300, 300, "three!"}};
    for (const auto& r : kRewrites) {
        Write(r.name, "one");
        SetTimeNs(r.name, 1000000, r.before);
        EXPECT_EQ(Open(r.name), "one");
        Write(r.name, r.text);
        SetTimeNs(r.name, 1000000, r.after);
        EXPECT_EQ(Open(r.name), r.text) << r.name;
    }
}

TEST_F(VfsTest, EngineWritesDropCachedCopies)
{
    ASSERT_EQ(VfsCacheInit(3), 0);
    Folder("cfg");
    Write("cfg/x.ini", "old");
    SetTime("cfg/x.ini", 1000000);
    EXPECT_EQ(Open("CFG\\x.ini"), "old");

    // Rewritten within the same clock tick: the time cannot tell.
    FILE* f = PlatFileOpen("cfg/X.INI", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    SetTime("cfg/x.ini", 1000000);
    EXPECT_EQ(Open("CFG\\x.ini"), "new");

    // A file open while its name is written does not bring its old bytes back
    // into the cache at close.
    int h = 0;
    ASSERT_EQ(VfsOpen(&h, "cfg/x.ini"), 0);
    f = PlatFileOpen("cfg/x.ini", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("newer", f);
    std::fclose(f);
    SetTime("cfg/x.ini", 1000000);
    EXPECT_EQ(VfsClose(h), 0);
    EXPECT_EQ(Open("cfg/x.ini"), "newer");

    EXPECT_EQ(Open("cfg/x.ini"), "newer");
    ASSERT_EQ(PlatRemoveFile("cfg/x.ini"), 0);
    EXPECT_EQ(Open("cfg/x.ini"), "<none>");

    Write("old.ini", "O");
    Write("new.ini", "N");
    EXPECT_EQ(Open("old.ini"), "O");
    EXPECT_EQ(Open("new.ini"), "N");
    ASSERT_EQ(PlatRemoveFile("NEW.ini"), 0);
    ASSERT_EQ(PlatRenameFile("old.ini", "new.ini"), 0);
    EXPECT_EQ(Open("old.ini"), "<none>");
    EXPECT_EQ(Open("new.ini"), "O");
}

TEST_F(VfsTest, ListsPlainFilesThenArchivesNearestFirst)
{
    Folder("data");
    Folder("data/cfg");
    Folder("data/cfg/sub.ini"); // a folder is never listed as a file
    Write("data/cfg/b.INI", "");
    Write("data/cfg/A.ini", "");
    Write("data/cfg/x.txt", "");
    Write("data/cfg/noext", "");
    SetTime("data/cfg/A.ini", 1234567);
    Write("data/cfg.pkz", zipfix::Make({{"cfg/z.ini", ""}, {"CFG/a.INI", ""}, {"cfg/deep/q.ini", ""}}).bytes);
    Write("data.pkz", zipfix::Make({{"data/cfg/m.ini", ""}, {"data/cfg/z.INI", ""}, {"data/x.ini", ""}}).bytes);

    EXPECT_EQ(List("DATA\\CFG", "ini"), (std::vector<std::string>{"A.ini", "b.INI", "z.ini", "m.ini"}));
    EXPECT_EQ(List("data/cfg/", "INI"), List("data/cfg", "ini"));
    EXPECT_EQ(List("data/cfg", "*"), (std::vector<std::string>{"A.ini", "b.INI", "noext", "x.txt"}));
    EXPECT_EQ(List("data", "ini"), (std::vector<std::string>{"x.ini"}));
    EXPECT_TRUE(List("data/cfg", "lyt").empty());
    EXPECT_TRUE(List("nowhere", "ini").empty());

    // The plain entry wins over an archive's and keeps its own time.
    int list = 0;
    VfsListEntry e;
    ASSERT_EQ(VfsListOpen(&list, "data/cfg", "ini", &e), 0);
    EXPECT_STREQ(e.name, "A.ini");
    EXPECT_EQ(e.time, 1234567);
    EXPECT_EQ(VfsListClose(list), 0);

    list = 77;
    std::strcpy(e.name, "untouched");
    EXPECT_EQ(VfsListOpen(&list, "data/cfg", "lyt", &e), 1);
    EXPECT_EQ(list, 77);
    EXPECT_STREQ(e.name, "untouched");
}

TEST_F(VfsTest, ListsSubFoldersFromFoldersAndArchivesInside)
{
    Folder("tracks");
    Folder("tracks/t1");
    Write("tracks/t1/t1.ini", "");
    Write("tracks/t1.pkz", zipfix::Make({{"t1/t1.ini", ""}, {"t1/layouts/l.ini", ""}}).bytes);
    Write("tracks/t2.pkz", zipfix::Make({{"T2/t2.ini", ""}, {"T2/x/y.ini", ""}, {"extra/e.ini", ""}}).bytes);
    Write("tracks.pkz", zipfix::Make({{"tracks/t3/t3.ini", ""}, {"tracks/T1/x.ini", ""}}).bytes);
    EXPECT_EQ(List("tracks", "/"), (std::vector<std::string>{"t1", "T2", "extra", "t3"}));
    EXPECT_EQ(List("tracks/t1", "/"), (std::vector<std::string>{"layouts"}));
}

TEST_F(VfsTest, FailuresToGetMemoryLeaveNothingBehind)
{
    Write("a.txt", "abc");
    ASSERT_EQ(VfsCacheInit(2), 0);
    for (int budget = 0; budget < 3; ++budget) {
        MemFailAfter(budget);
        int h = 0;
        const int r = VfsOpen(&h, "a.txt");
        MemFailAfter(-1);
        if (r == 0) {
            EXPECT_NE(h, 0);
            EXPECT_EQ(VfsClose(h), 0);
        } else {
            EXPECT_EQ(h, 0);
        }
    }
    EXPECT_EQ(Open("a.txt"), "abc");

    // No memory for a private copy of an emptied slot: that file reads as
    // ended instead of from freed memory.
    int h1 = 0;
    int h2 = 0;
    ASSERT_EQ(VfsOpen(&h1, "a.txt"), 0);
    ASSERT_EQ(VfsOpen(&h2, "a.txt"), 0);
    MemFailAfter(0);
    VfsCacheForget("A.TXT");
    MemFailAfter(-1);
    char out[4] = {};
    EXPECT_EQ(VfsRead(h1, 3, out), 3);
    EXPECT_EQ(VfsRead(h2, 3, out), 0);
    EXPECT_EQ(VfsEof(h2), 1);
    EXPECT_EQ(VfsClose(h1), 0);
    EXPECT_EQ(VfsClose(h2), 0);
}

} // namespace
