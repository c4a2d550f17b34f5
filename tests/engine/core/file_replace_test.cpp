// Whole-file replacement: the target changes only when every byte reached the
// temporary and the rename succeeded; a failed write or rename leaves it as it
// was with no temporary behind, and a rewritten file keeps its permissions.
#include "engine/core/file_replace.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int gFailOp = 0;

int FailOp(int op, const char*)
{
    return op == gFailOp;
}

class FileReplaceTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        PlatFileSetFailHook(nullptr);
        TempFolderTest::TearDown();
    }
    // Replaces path with text, failing the platform operation op (0: none).
    static int Replace(const char* path, const char* text, int op)
    {
        gFailOp = op;
        PlatFileSetFailHook(op ? FailOp : nullptr);
        FileReplace r;
        int status = FileReplaceBegin(&r, path);
        if (status == 0) {
            std::fputs(text, r.file);
            status = FileReplaceCommit(&r);
        }
        PlatFileSetFailHook(nullptr);
        return status;
    }
};

TEST_F(FileReplaceTest, FailedWriteOrRenameLeavesTheTargetAndNoTemporary)
{
    struct Case {
        const char* name;
        int failOp;
        int status;
        const char* after;
    };
    const Case cases[] = {
        {"success", 0, 0, "new"},
        {"full disk", PLAT_FILE_WRITE, 1, "old"},
        {"failing rename", PLAT_FILE_RENAME, 1, "old"},
        {"temporary not creatable", PLAT_FILE_OPEN_WRITE, 1, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Game.ini", "old");
        EXPECT_EQ(Replace("game.INI", "new", c.failOp), c.status);
        EXPECT_EQ(Read("Game.ini"), c.after);
        EXPECT_EQ(Read("Game.ini.tmp"), "<missing>");
        EXPECT_EQ(Read("game.INI.tmp"), "<missing>");
    }
    // A large write that fails part-way is caught at the flush, too.
    Write("big.dat", "old");
    gFailOp = PLAT_FILE_WRITE;
    PlatFileSetFailHook(FailOp);
    FileReplace r;
    ASSERT_EQ(FileReplaceBegin(&r, "big.dat"), 0);
    const std::string block(1 << 16, 'x');
    for (int i = 0; i < 4; i++)
        std::fwrite(block.data(), 1, block.size(), r.file);
    EXPECT_EQ(FileReplaceCommit(&r), 1);
    EXPECT_EQ(r.file, nullptr);
    EXPECT_EQ(Read("big.dat"), "old");
    EXPECT_EQ(Read("big.dat.tmp"), "<missing>");
}

TEST_F(FileReplaceTest, ARewrittenFileKeepsItsPermissions)
{
    Write("results.xml", "old");
    ASSERT_EQ(chmod("results.xml", 0640), 0);
    ASSERT_EQ(Replace("results.xml", "new", 0), 0);
    EXPECT_EQ(Read("results.xml"), "new");
    struct stat st;
    ASSERT_EQ(stat("results.xml", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file gets the usual mode.
    ASSERT_EQ(Replace("fresh.xml", "x", 0), 0);
    EXPECT_EQ(Read("fresh.xml"), "x");
}

TEST_F(FileReplaceTest, ASymbolicLinkStaysALinkAndItsTargetIsReplaced)
{
    // A profile kept on another disk and linked into the user folder.
    ASSERT_EQ(mkdir("store", 0755), 0);
    Write("store/profile.ini", "old");
    ASSERT_EQ(symlink("store/profile.ini", "profile.ini"), 0);
    ASSERT_EQ(Replace("profile.ini", "new", 0), 0);
    struct stat st;
    ASSERT_EQ(lstat("profile.ini", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read("store/profile.ini"), "new");
    // A failed write leaves the target as it was, and no temporary anywhere.
    ASSERT_EQ(Replace("profile.ini", "lost", PLAT_FILE_WRITE), 1);
    EXPECT_EQ(Read("store/profile.ini"), "new");
    EXPECT_NE(access("store/profile.ini.tmp", F_OK), 0);
    EXPECT_NE(access("profile.ini.tmp", F_OK), 0);
}

// A link whose target is not written yet (global.ini linked to a store
// before the first run), directly or through a second link, is written
// through: the link stays and its target is created.
TEST_F(FileReplaceTest, ALinkToAMissingTargetIsWrittenThrough)
{
    ASSERT_EQ(mkdir("store", 0755), 0);
    ASSERT_EQ(symlink("store/global.ini", "global.ini"), 0);
    ASSERT_EQ(symlink("global.ini", "second.ini"), 0);
    ASSERT_EQ(symlink((dir_ + "/store/absolute.ini").c_str(), "absolute.ini"), 0);
    const struct {
        const char* path;
        const char* target;
    } cases[] = {
        {"global.ini", "store/global.ini"}, {"second.ini", "store/global.ini"}, {"absolute.ini", "store/absolute.ini"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::remove(c.target);
        ASSERT_EQ(Replace(c.path, c.path, 0), 0);
        struct stat st;
        ASSERT_EQ(lstat(c.path, &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(Read(c.target), c.path);
    }
}

TEST_F(FileReplaceTest, AbortAndBadPathsLeaveNothing)
{
    Write("a.ini", "old");
    FileReplace r;
    ASSERT_EQ(FileReplaceBegin(&r, "a.ini"), 0);
    std::fputs("half", r.file);
    FileReplaceAbort(&r);
    EXPECT_EQ(r.file, nullptr);
    FileReplaceAbort(&r); // a closed record is left alone
    EXPECT_EQ(FileReplaceCommit(&r), 1);
    EXPECT_EQ(Read("a.ini"), "old");
    EXPECT_EQ(Read("a.ini.tmp"), "<missing>");

    const std::string tooLong(PLAT_PATH_SIZE, 'n');
    for (const char* path : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
        EXPECT_EQ(FileReplaceBegin(&r, path), 1);
        EXPECT_EQ(r.file, nullptr);
    }
}

} // namespace
