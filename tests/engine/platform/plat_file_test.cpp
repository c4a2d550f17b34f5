// File services: the case-insensitive resolver, the folder search order, the
// write paths and their hooks.
#include "engine/platform/plat_file.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class PlatFileTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        // The hooks are global and would outlast the test, so they are cleared here, which also
        // happens after a failed assertion.
        PlatFileSetChangeHook(nullptr);
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
    // Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value.
    static std::string Resolve(const char* path)
    {
        char out[PLAT_PATH_SIZE];
        EXPECT_EQ(PlatResolvePath(path, out, sizeof(out)), 0) << path;
        return out;
    }
};

TEST_F(PlatFileTest, ResolvesEachSegmentIgnoringCase)
{
    ASSERT_EQ(mkdir("tracks", 0777), 0);
    ASSERT_EQ(mkdir("tracks/demo", 0777), 0);
    Write("tracks/demo/demo.ini", "x");
    // Two spellings of one name: the exact one wins, else the first in
    // listing order ("Data" sorts before "data" once the fold ties).
    ASSERT_EQ(mkdir("data", 0777), 0);
    ASSERT_EQ(mkdir("Data", 0777), 0);

    // Backslashes turn into slashes and names that exist take their spelling on disk. From the
    // first missing name on, the caller's spelling stays: in "Tracks/New/Sub/f.TXT" only "Tracks"
    // changes. Dots, doubled slashes and a trailing slash are kept.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tracks\\Demo\\demo.INI", "tracks/demo/demo.ini"},
        {"TRACKS/DEMO/", "tracks/demo/"},
        {"tracks/./Demo/../DEMO/Demo.ini", "tracks/./demo/../demo/demo.ini"},
        {"data", "data"},
        {"Data", "Data"},
        {"DATA", "Data"},
        {"Tracks/New/Sub/f.TXT", "tracks/New/Sub/f.TXT"},
        {"tracks//demo", "tracks//demo"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Resolve(c.in), c.out) << c.in;

    std::string abs = dir_ + "/TRACKS/demo/DEMO.ini";
    EXPECT_EQ(Resolve(abs.c_str()), dir_ + "/tracks/demo/demo.ini");

    // The path has 20 characters, so 8 bytes cannot hold it. The call fails and leaves an empty
    // string, not a cut path that could name something else.
    char small[8];
    EXPECT_EQ(PlatResolvePath("tracks/demo/demo.ini", small, sizeof(small)), 1);
    EXPECT_STREQ(small, "");
}

TEST_F(PlatFileTest, FolderSearchMatchesIgnoringCaseInListingOrder)
{
    ASSERT_EQ(mkdir("cfg", 0777), 0);
    ASSERT_EQ(mkdir("cfg/sub", 0777), 0);
    for (const char* name : {"cfg/b.INI", "cfg/Z.ini", "cfg/A.ini", "cfg/c.txt", "cfg/noext", "cfg/x.ini.bak"})
        Write(name, "");

    // Collects the names a pattern finds, with "/" after a folder, and checks the life of the
    // search handle on the way.
    auto list = [](const char* pattern) {
        std::vector<std::string> names;
        int h = 0;
        PlatFindEntry e;
        // A search that finds nothing leaves the handle at 0, so there is nothing to close on this
        // path.
        if (PlatFindFirst(pattern, &h, &e) != 0) {
            EXPECT_EQ(h, 0);
            return names;
        }
        do
            names.push_back(std::string(e.name) + (e.isFolder ? "/" : ""));
        while (PlatFindNext(h, &e) == 0);
        // Running out of names does not close the search: asking again still fails with 1, the
        // first close succeeds and a second one is refused.
        EXPECT_EQ(PlatFindNext(h, &e), 1);
        EXPECT_EQ(PlatFindClose(h), 0);
        EXPECT_EQ(PlatFindClose(h), 1);
        return names;
    };
    // The order ignores case too. By byte value "Z.ini" would come before "b.INI".
    EXPECT_EQ(list("CFG\\*.ini"), (std::vector<std::string>{"A.ini", "b.INI", "Z.ini"}));
    // "*.*" also takes names without a dot, such as "noext" and the folder "sub", while "." and
    // ".." are not listed.
    EXPECT_EQ(list("cfg/*.*"),
              (std::vector<std::string>{"A.ini", "b.INI", "c.txt", "noext", "sub/", "x.ini.bak", "Z.ini"}));
    EXPECT_EQ(list("cfg/*"), list("cfg/*.*"));
    EXPECT_EQ(list("cfg/?.TXT"), (std::vector<std::string>{"c.txt"}));
    EXPECT_TRUE(list("cfg/*.pkz").empty());
    EXPECT_TRUE(list("nowhere/*.*").empty());
}

TEST_F(PlatFileTest, WritersReuseExistingFoldersAndCreateMissingNamesAsSpelled)
{
    ASSERT_EQ(mkdir("profiles", 0777), 0);
    // The existing folder is found as "profiles", while the missing file gets exactly the spelling
    // "Bob.INI".
    FILE* f = PlatFileOpen("Profiles\\Bob.INI", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[x]", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Read("profiles/Bob.INI"), "[x]");
    // The same file under another spelling is rewritten, not doubled.
    f = PlatFileOpen("PROFILES/bob.ini", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("[y]", f);
    ASSERT_EQ(std::fclose(f), 0);
    EXPECT_EQ(Read("profiles/Bob.INI"), "[y]");
    EXPECT_EQ(PlatFileExists("profiles/bob.ini"), 0 + 1);

    EXPECT_EQ(PlatMakeDir("PROFILES/Alice"), 0);
    EXPECT_EQ(PlatFileExists("profiles/Alice"), 1);
    EXPECT_EQ(PlatMakeDir("profiles/ALICE"), -1); // exists already
    EXPECT_EQ(PlatRemoveDir("Profiles/alice"), 0);
    EXPECT_EQ(PlatFileExists("profiles/Alice"), 0);

    // Reading a folder as a file fails as on the original platform.
    EXPECT_EQ(PlatFileOpen("Profiles", "rb"), nullptr);
    // Removing a file refuses a folder, which needs PlatRemoveDir.
    EXPECT_EQ(PlatRemoveFile("profiles"), -1);
    EXPECT_EQ(PlatRemoveFile("PROFILES/BOB.ini"), 0);
    EXPECT_EQ(PlatFileExists("profiles/Bob.INI"), 0);
    EXPECT_EQ(PlatRemoveFile("profiles/Bob.INI"), -1);
}

TEST_F(PlatFileTest, RenameNeverReplacesAnotherFileButMayChangeCase)
{
    Write("a.txt", "a");
    Write("b.txt", "b");
    // "B.txt" resolves to the existing b.txt, a different file from the source, so the rename is
    // refused and both keep their content.
    EXPECT_EQ(PlatRenameFile("A.TXT", "B.txt"), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Read("a.txt"), "a");
    EXPECT_EQ(Read("b.txt"), "b");

    // Here the target resolves to the source itself. That must not count as an existing target, or
    // a change of case would be impossible.
    EXPECT_EQ(PlatRenameFile("a.txt", "A.Txt"), 0);
    EXPECT_EQ(Read("A.Txt"), "a");
    EXPECT_EQ(PlatFileExists("a.txt"), 1); // still found through the resolver
    EXPECT_EQ(PlatRenameFile("A.Txt", "a.TXT"), 0);
    EXPECT_EQ(Read("a.TXT"), "a");
    EXPECT_EQ(PlatRenameFile("a.txt", "c.txt"), 0);
    EXPECT_EQ(Read("c.txt"), "a");
    EXPECT_EQ(PlatRenameFile("missing.txt", "d.txt"), -1);
}

std::vector<std::string> gChanged;
// Appends to gChanged, which tests clear after preparing their files and before they set the hook.
void RecordChange(const char* path)
{
    gChanged.push_back(path);
}

TEST_F(PlatFileTest, ReplaceRenamesOverTheOldFileWhereverItResolves)
{
    ASSERT_EQ(mkdir("Cfg", 0777), 0);
    Write("Cfg/game.ini", "old");
    Write("Cfg/game.ini.tmp", "new");
    gChanged.clear();
    PlatFileSetChangeHook(RecordChange);
    // The target resolves to "Cfg/game.ini", so the old file is replaced under its present name
    // and no second spelling appears beside it.
    EXPECT_EQ(PlatReplaceFile("cfg\\GAME.ini.tmp", "cfg\\Game.INI"), 0);
    EXPECT_EQ(Read("Cfg/game.ini"), "new");
    EXPECT_EQ(PlatFileExists("Cfg/game.ini.tmp"), 0);
    // The hook hears of both paths, source first, as the caller wrote them and with their
    // backslashes.
    EXPECT_EQ(gChanged, (std::vector<std::string>{"cfg\\GAME.ini.tmp", "cfg\\Game.INI"}));
    // A missing target is made as spelled; a missing source fails.
    Write("Cfg/x.tmp", "x");
    EXPECT_EQ(PlatReplaceFile("cfg/x.tmp", "cfg/New.ini"), 0);
    EXPECT_EQ(Read("Cfg/New.ini"), "x");
    EXPECT_EQ(PlatReplaceFile("cfg/missing.tmp", "cfg/New.ini"), -1);
    EXPECT_EQ(Read("Cfg/New.ini"), "x");
}

TEST_F(PlatFileTest, ChangeHookHearsEveryWritePathWithTheCallersSpelling)
{
    Write("x.ini", "");
    gChanged.clear();
    PlatFileSetChangeHook(RecordChange);
    // Opening for reading changes nothing, so the hook stays silent.
    FILE* f = PlatFileOpen("X.ini", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(gChanged.empty());
    // "r+b" needs an existing file but may write to it, so it counts as a write. The hook hears of
    // the failed opens as well: three modes with two paths give six entries, then the rename adds
    // two and the remove one.
    for (const char* mode : {"wb", "ab", "r+b"}) {
        f = PlatFileOpen("a\\X.ini", mode);
        EXPECT_EQ(f, nullptr); // folder a does not exist
        f = PlatFileOpen("X.ini", mode);
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    PlatRenameFile("x.INI", "y.ini");
    PlatRemoveFile("Y.ini");
    EXPECT_EQ(gChanged, (std::vector<std::string>{"a\\X.ini", "X.ini", "a\\X.ini", "X.ini", "a\\X.ini", "X.ini",
                                                  "x.INI", "y.ini", "Y.ini"}));
}

int gFailOp;
std::string gFailSeen;
// Fails the one operation chosen in gFailOp and lets others through with 0, so that a test knows
// which step was refused. The path is kept as the hook received it.
int FailOne(int op, const char* path)
{
    if (op != gFailOp)
        return 0;
    gFailSeen = path;
    return 1;
}

TEST_F(PlatFileTest, FailHookSimulatesReadOnlyAndFullDisks)
{
    ASSERT_EQ(mkdir("cfg", 0777), 0);
    Write("cfg/old.ini", "old content");
    PlatFileSetFailHook(FailOne);

    // The refusal comes before the file is touched: "wb" would otherwise have emptied it, and the
    // old content is still there.
    gFailOp = PLAT_FILE_OPEN_WRITE;
    EXPECT_EQ(PlatFileOpen("CFG/old.ini", "wb"), nullptr);
    // Unlike the change hook, this one gets the resolved path: "CFG/old.ini" arrives as
    // "cfg/old.ini".
    EXPECT_EQ(gFailSeen, "cfg/old.ini");
    EXPECT_EQ(Read("cfg/old.ini"), "old content");

    // A full disk: the open truncates, then the writes fail.
    gFailOp = PLAT_FILE_WRITE;
    FILE* f = PlatFileOpen("cfg/old.ini", "wb");
    ASSERT_NE(f, nullptr);
    // The result of fputs is not checked, because stdio may hold short text in its buffer. The
    // error must show at the latest when fclose writes it out, so callers have to check fclose.
    std::fputs("new content", f);
    EXPECT_NE(std::fclose(f), 0);
    EXPECT_EQ(Read("cfg/old.ini"), "");

    gFailOp = PLAT_FILE_OPEN_READ;
    EXPECT_EQ(PlatFileOpen("cfg/old.ini", "rb"), nullptr);
    // Starts at 5 so that the 0 below proves the time is reset on failure. Refusing reads makes
    // the time query fail too.
    int64_t t = 5;
    EXPECT_EQ(PlatGetFileTime("cfg/old.ini", &t), 1);
    EXPECT_EQ(t, 0);

    gFailOp = PLAT_FILE_MAKE_DIR;
    EXPECT_EQ(PlatMakeDir("cfg/new"), -1);
    gFailOp = PLAT_FILE_REMOVE;
    EXPECT_EQ(PlatRemoveFile("cfg/old.ini"), -1);
    gFailOp = PLAT_FILE_RENAME;
    EXPECT_EQ(PlatRenameFile("cfg/old.ini", "cfg/new.ini"), -1);
    // The file outlived both the refused remove and the refused rename.
    EXPECT_EQ(PlatFileExists("cfg/old.ini"), 1);
}

TEST_F(PlatFileTest, FileTimesAndLocalCalendarTime)
{
    Write("t.bin", "");
    struct timespec times[2] = {{1483277610, 123456789}, {1483277610, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, "t.bin", times, 0), 0);
    int64_t t = 0;
    ASSERT_EQ(PlatGetFileTime("T.BIN", &t), 0);
    // File times count 100-nanosecond steps from 1601, which lies 11644473600 seconds before 1970.
    // The fraction 123456789 ns becomes 1234567 steps, its last two digits dropped.
    EXPECT_EQ(t, (1483277610LL + 11644473600LL) * 10000000LL + 1234567);
    // A folder gives no file time, just like a missing file.
    EXPECT_EQ(PlatGetFileTime(".", &t), 1);
    EXPECT_EQ(PlatGetFileTime("none.bin", &t), 1);

    const char* oldTz = std::getenv("TZ");
    std::string saved = oldTz != nullptr ? oldTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 1483277610 is 13:33:30 UTC on 1 January 2017, so under UTC the calendar time maps straight
    // onto it.
    EXPECT_EQ(PlatLocalTimeToTime(2017, 1, 1, 13, 33, 30), 1483277610);
    // One hour ahead of UTC, with summer time from the last Sunday of March to the last Sunday of
    // October. The same clock reading in January is therefore 3600 seconds earlier, and noon on 1
    // July is 10:00 UTC.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    EXPECT_EQ(PlatLocalTimeToTime(2017, 1, 1, 13, 33, 30), 1483277610 - 3600);
    EXPECT_EQ(PlatLocalTimeToTime(2017, 7, 1, 12, 0, 0), 1498903200); // summer time, two hours ahead
    if (oldTz != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps the zone it last read, so restoring the variable alone would not be
    // enough.
    tzset();
}

} // namespace
