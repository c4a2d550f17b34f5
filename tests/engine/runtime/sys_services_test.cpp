/*
 * Checks the runtime's file copy, user folder, local time, VR and clipboard services. The folder
 * tests run inside a temporary folder and look at what the services leave on disk, with write and
 * allocation failures injected to see what a failed copy does. Those failures, the user folder and
 * the environment variables are process-wide, so whatever a test changes has to be put back before
 * the next one runs.
 */
#include "engine/runtime/sys_services.h"

#include "engine/core/mem.h"
#include "engine/platform/plat_file.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

class SysServicesTest : public TempFolderTest {
protected:
    // Repeats the resets for a test that an ASSERT ended early. They come before the base class's
    // part so that no injected failure is still active there.
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        MemFailAfter(-1);
        gUserDir[0] = 0;
        TempFolderTest::TearDown();
    }
    static bool IsFolder(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

// A nonzero return makes the operation fail. Only writes are refused, so a copy still gets as far
// as opening and reading its source.
static int FailWrites(int op, const char*)
{
    return op == PLAT_FILE_WRITE;
}

TEST_F(SysServicesTest, CopyReplacesTheDestinationOnlyWithACompleteCopy)
{
    Write("profile.ini", "[info]\nname=Ann\n");
    ASSERT_EQ(mkdir("Backup", 0755), 0);
    // A new destination, found through folders of another case.
    EXPECT_EQ(SysCopyFile("PROFILE.INI", "backup\\profile.bak"), 0);
    EXPECT_EQ(Read("Backup/profile.bak"), "[info]\nname=Ann\n");
    // An existing destination is replaced (the profile backup is refreshed
    // over itself on every load).
    Write("profile.ini", "[info]\nname=Bob\n");
    EXPECT_EQ(SysCopyFile("profile.ini", "Backup/PROFILE.BAK"), 0);
    EXPECT_EQ(Read("Backup/profile.bak"), "[info]\nname=Bob\n");
    Write("empty.txt", "");
    EXPECT_EQ(SysCopyFile("empty.txt", "empty2.txt"), 0);
    EXPECT_EQ(Read("empty2.txt"), "");

    // A full disk leaves the old destination as it was.
    Write("profile.ini", "[info]\nname=Cid\n");
    PlatFileSetFailHook(FailWrites);
    EXPECT_EQ(SysCopyFile("profile.ini", "Backup/profile.bak"), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(Read("Backup/profile.bak"), "[info]\nname=Bob\n");
    // So does a copy that cannot hold the source in memory.
    MemFailAfter(0);
    // With an allowance of 0 the very first allocation fails; -1 below turns the injection off
    // again.
    EXPECT_EQ(SysCopyFile("profile.ini", "Backup/profile.bak"), 1);
    MemFailAfter(-1);
    EXPECT_EQ(Read("Backup/profile.bak"), "[info]\nname=Bob\n");

    // A missing source has to be noticed before the destination is touched.
    EXPECT_EQ(SysCopyFile("missing.ini", "Backup/profile.bak"), 1);
    EXPECT_EQ(Read("Backup/profile.bak"), "[info]\nname=Bob\n");
    EXPECT_EQ(SysCopyFile("profile.ini", "no/such/folder/x.ini"), 1);
}

TEST_F(SysServicesTest, CopyOntoItselfIsRefusedAndKeepsTheFile)
{
    Write("setup.stp", "gear=5\n");
    // The two names differ only in case and reach the same file, as does the "./" form below.
    // Opening it for writing as the destination would empty the source.
    EXPECT_EQ(SysCopyFile("setup.stp", "SETUP.stp"), 1);
    EXPECT_EQ(SysCopyFile("setup.stp", "./setup.stp"), 1);
    EXPECT_EQ(Read("setup.stp"), "gear=5\n");
}

TEST_F(SysServicesTest, UserFolderUnderDocumentsWhenCoreIniAsks)
{
    const std::string docs = dir_ + "/docs";
    ASSERT_EQ(mkdir(docs.c_str(), 0755), 0);
    const char* old = std::getenv("XDG_DOCUMENTS_DIR");
    // Copied because setenv may invalidate the pointer from getenv; later the pointer serves only
    // to tell whether the variable was set.
    const std::string saved = old ? old : "";
    setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);

    SysInitUserDir("morvale", "Morvale");
    EXPECT_STREQ(gUserDir, ""); // no core.ini: the program's folder

    Write("core.ini", "[windows]\ncompatibility=1\n");
    SysInitUserDir("morvale", "Morvale");
    EXPECT_EQ(std::string(gUserDir), docs + "/Talvik/Morvale/");
    EXPECT_TRUE(IsFolder(docs + "/Talvik/Morvale"));
    char path[STR_PATH_SIZE];
    SysGetModsDir(path);
    EXPECT_EQ(std::string(path), docs + "/Talvik/Morvale/mods/");
    for (const char* sub : {"bikes", "misc/dashes", "misc/stands", "rider/animations", "rider/helmets", "rider/riders",
                            "tracks", "tyres"})
        EXPECT_TRUE(IsFolder(docs + "/Talvik/Morvale/mods/" + sub)) << sub;
    SysGetCacheDir(path);
    EXPECT_EQ(std::string(path), docs + "/Talvik/Morvale/cache/");
    EXPECT_TRUE(IsFolder(docs + "/Talvik/Morvale/cache"));

    // Without a Documents folder the user data stays in the program's folder.
    setenv("XDG_DOCUMENTS_DIR", (dir_ + "/nowhere").c_str(), 1);
    // The folder found by the earlier call must be cleared, not kept, when the lookup now fails.
    SysInitUserDir("morvale", "Morvale");
    EXPECT_STREQ(gUserDir, "");
    SysGetCacheDir(path);
    EXPECT_STREQ(path, "cache/");
    EXPECT_TRUE(IsFolder("cache"));

    if (old)
        setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(SysServicesTest, LocalDateAndTimeOfTheEpoch)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // EST5 is five hours behind UTC with no daylight saving, so time 0 is 19:00 on the last day of
    // 1969, and an hour earlier is 18:00.
    setenv("TZ", "EST5", 1);
    tzset();
    int y = 0, m = 0, d = 0, h = 0, min = 0, s = 0;
    EXPECT_EQ(SysGetLocalDate(0, &y, &m, &d), 0);
    EXPECT_EQ(y, 1969);
    EXPECT_EQ(m, 12);
    EXPECT_EQ(d, 31);
    // A time stored as a negative int is read sign-extended.
    EXPECT_EQ(SysGetLocalTime(-3600, &h, &min, &s), 0);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(min, 0);
    int now = 0;
    SysGetTime(&now);
    EXPECT_GT(now, 1700000000);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(SysVr, WithoutARuntimeEveryServiceSaysSo)
{
    float angles[3] = {1, 2, 3}, position[3] = {4, 5, 6};
    EXPECT_EQ(SysGetVrRuntime(), 0);
    EXPECT_NE(SysVrReset(), 0);
    EXPECT_NE(SysVrGetHeadPose(angles, position), 0);
    // Recentring and freezing return 0 even here, so their result does not tell a caller whether a
    // runtime is present.
    EXPECT_EQ(SysVrRecenter(), 0);
    EXPECT_EQ(SysVrFreezePose(1), 0);
}

TEST(SysClipboard, ReportsFailureWithoutADisplay)
{
    EXPECT_EQ(SysClipboardSetText("lap 1:42.345"), 1);
}
