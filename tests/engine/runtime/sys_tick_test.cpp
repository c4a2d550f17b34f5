// The frame tick's log of frame times under "-log".
#include "engine/runtime/sys_tick.h"

#include "engine/runtime/sys_cmdline.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string LogText(FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f))
        text += buffer;
    // Back to the end before the next write, as a stream read from must.
    std::fseek(f, 0, SEEK_END);
    return text;
}

} // namespace

TEST(FrameLog, OneLineForEachSecondOfFramesAndNothingWithoutTheLog)
{
    SysTickReset();
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    gLogFile = nullptr;
    for (int i = 0; i < 100; i++)
        SysLogFrameTime(100);
    gLogFile = f;
    // 30 frames of 30 ms, then a 130 ms stutter reaches the second.
    for (int i = 0; i < 30; i++)
        SysLogFrameTime(30);
    EXPECT_EQ(LogText(f), "");
    SysLogFrameTime(130);
    EXPECT_EQ(LogText(f), "Frames: 31 in 1030 ms, mean 33.2 ms, longest 130 ms, 1 over 80 ms\n");
    // A single frame longer than a second is a line of its own.
    SysLogFrameTime(2500);
    EXPECT_EQ(LogText(f), "Frames: 31 in 1030 ms, mean 33.2 ms, longest 130 ms, 1 over 80 ms\n"
                          "Frames: 1 in 2500 ms, mean 2500.0 ms, longest 2500 ms, 1 over 80 ms\n");
    gLogFile = nullptr;
    std::fclose(f);
    SysTickReset();
}
