/*
 * Checks the console reader, the documents folder lookup and the conversion to local time. The
 * console tests put a pipe in place of standard input: text written to one end comes out of
 * PlatConsoleReadLine line by line, already in single-byte text. The last two tests change
 * environment variables of the whole process and put them back at the end, so that later tests see
 * the environment they expect.
 */
#include "engine/platform/plat_console.h"
#include "engine/platform/plat_process.h"
#include "engine/platform/plat_time.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// The console with standard input replaced by a pipe the test writes to.
class PlatConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // dup2 closes the old descriptor 0, so the real standard input survives through this
        // duplicate until TearDown restores it.
        saved_ = dup(STDIN_FILENO);
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        input_ = fds[1];
        PlatConsoleOpen();
    }
    void TearDown() override
    {
        PlatConsoleClose();
        // The end-of-input test closes the write end itself and leaves -1 here, which keeps the
        // descriptor from being closed twice.
        if (input_ >= 0)
            close(input_);
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    void Type(const std::string& text)
    {
        ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    std::string Next()
    {
        // 100 bytes hold 99 characters and the terminator, hence the 99 letters expected of a cut
        // line.
        char line[100];
        return PlatConsoleReadLine(line, sizeof(line)) ? std::string(line) : std::string("<none>");
    }
    int input_ = -1;
    int saved_ = -1;
};

TEST_F(PlatConsoleTest, LinesArriveWholeWithoutBlocking)
{
    EXPECT_EQ(Next(), "<none>");
    Type("kick 3");
    EXPECT_EQ(Next(), "<none>");
    Type("\r\nsay caf\xC3\xA9\n\n");
    EXPECT_EQ(Next(), "kick 3");
    EXPECT_EQ(Next(), "say caf\xE9");
    EXPECT_EQ(Next(), "");
    EXPECT_EQ(Next(), "<none>");
    // A line longer than the buffer is cut; an endless one does not grow
    // without bound and the next line is read normally.
    Type(std::string(300, 'a') + "\n" + std::string(10000, 'b') + "\nnext\n");
    EXPECT_EQ(Next(), std::string(99, 'a'));
    EXPECT_EQ(Next(), std::string(99, 'b'));
    EXPECT_EQ(Next(), "next");
}

TEST_F(PlatConsoleTest, EndOfInputKeepsTheLastLineAndThenStaysQuiet)
{
    Type("quit");
    // With its write end closed the pipe reports end of file, and the unfinished "quit" must then
    // come out as a line.
    close(input_);
    input_ = -1;
    EXPECT_EQ(Next(), "quit");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(Next(), "<none>");
}

TEST_F(PlatConsoleTest, QuitSignalsAreCounted)
{
    EXPECT_EQ(PlatConsoleTakeQuit(), 0);
    // raise returns after the handler has run, so both signals are counted before the first take.
    // Each successful take uses up one.
    raise(SIGTERM);
    raise(SIGINT);
    EXPECT_EQ(PlatConsoleTakeQuit(), 1);
    EXPECT_EQ(PlatConsoleTakeQuit(), 1);
    EXPECT_EQ(PlatConsoleTakeQuit(), 0);
}

TEST(PlatProcess, DocumentsFolder)
{
    char tmpl[] = "/tmp/morvale_docs_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string home = tmpl;
    const std::string docs = home + "/Documents";
    const char* oldHome = std::getenv("HOME");
    // Later setenv calls may invalidate what getenv returned, so the text is copied and the
    // pointer only tells whether the variable was set.
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldXdg = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    char out[260];

    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(PlatGetDocumentsFolder(out, sizeof(out)), 1); // no Documents folder yet
    EXPECT_STREQ(out, "");
    ASSERT_EQ(mkdir(docs.c_str(), 0755), 0);
    EXPECT_EQ(PlatGetDocumentsFolder(out, sizeof(out)), 0);
    EXPECT_EQ(std::string(out), docs);
    // The variable wins over the Documents folder under HOME, and its trailing slash is dropped.
    setenv("XDG_DOCUMENTS_DIR", (home + "/").c_str(), 1);
    EXPECT_EQ(PlatGetDocumentsFolder(out, sizeof(out)), 0);
    EXPECT_EQ(std::string(out), home);
    EXPECT_EQ(PlatGetDocumentsFolder(out, 5), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("HOME");
    EXPECT_EQ(PlatGetDocumentsFolder(out, sizeof(out)), 1);

    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    if (oldXdg)
        setenv("XDG_DOCUMENTS_DIR", savedXdg.c_str(), 1);
    rmdir(docs.c_str());
    rmdir(home.c_str());
}

TEST(PlatTime, LocalTimeOfTheEpoch)
{
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    struct Case {
        const char* tz;
        int year, month, day, hour;
    };
    // A POSIX zone gives the hours to add to reach UTC, so "EST5" is five hours behind: midnight
    // of 1 January 1970 is 19:00 on 31 December 1969 there.
    const Case cases[] = {{"UTC0", 1970, 1, 1, 0}, {"EST5", 1969, 12, 31, 19}, {"CET-1", 1970, 1, 1, 1}};
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        PlatLocalTime t;
        ASSERT_EQ(PlatToLocalTime(0, &t), 0);
        EXPECT_EQ(t.year, c.year) << c.tz;
        EXPECT_EQ(t.month, c.month) << c.tz;
        EXPECT_EQ(t.day, c.day) << c.tz;
        EXPECT_EQ(t.hour, c.hour) << c.tz;
    }
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
