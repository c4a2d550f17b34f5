// Error lines reach stderr always and the "-log" file while one is set.
#include "engine/platform/plat_log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string FileText(FILE* f)
{
    // Writing and reading share one file position, and C requires a repositioning between the two.
    std::rewind(f);
    std::string text;
    char chunk[256];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f)) > 0)
        text.append(chunk, n);
    return text;
}

TEST(PlatLog, LinesGoToStderrAndTheLogFileWhileSet)
{
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    testing::internal::CaptureStderr();
    PlatLogError("before %d", 1);
    PlatLogSetFile(file);
    PlatLogError("server: cannot open port %u", 5000u);
    // Logging must let go of the file before fclose below. The line after this one goes to stderr
    // alone, so the file holds just the middle of the three.
    PlatLogSetFile(nullptr);
    PlatLogError("after");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "before 1\nserver: cannot open port 5000\nafter\n");
    EXPECT_EQ(FileText(file), "server: cannot open port 5000\n");
    std::fclose(file);
}

} // namespace
