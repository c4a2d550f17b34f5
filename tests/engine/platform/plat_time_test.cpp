#include "engine/platform/plat_time.h"

#include <gtest/gtest.h>

namespace {

uint32_t sNow;
int sSlept;

uint32_t Clock()
{
    return sNow;
}

void Sleep(int ms)
{
    sSlept += ms;
    sNow += static_cast<uint32_t>(ms);
}

} // namespace

TEST(PlatTime, SleepUntilReturnsWithTheClockAtTheDueTime)
{
    // Ahead: the clock has reached it when the call returns.
    const uint32_t due = PlatGetMilliseconds() + 15;
    PlatSleepUntil(due);
    EXPECT_GE(static_cast<int32_t>(PlatGetMilliseconds() - due), 0);
    // Long past: back at once, the clock where it was.
    PlatSleepUntil(due - 100000);
    EXPECT_GE(static_cast<int32_t>(PlatGetMilliseconds() - due), 0);
}

TEST(PlatTime, SleepUntilOnATestClockSleepsTheDifferenceAcrossTheWrap)
{
    struct Case {
        uint32_t now, due;
        int slept;
    };
    const Case cases[] = {
        {1000, 1005, 5}, {1000, 1000, 0}, {1000, 990, 0}, {0xfffffffeu, 3, 5}, // the 32-bit count wraps in between
    };
    PlatSetClockHook(Clock, Sleep);
    for (const Case& c : cases) {
        sNow = c.now;
        sSlept = 0;
        PlatSleepUntil(c.due);
        EXPECT_EQ(sSlept, c.slept) << c.now << " to " << c.due;
    }
    PlatSetClockHook(nullptr, nullptr);
}
