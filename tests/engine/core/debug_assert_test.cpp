// The invariant checks: on in this build, they stop a write past a record
// buffer's capacity before it lands; off, they evaluate nothing.
#include "engine/core/bin_buffer.h"
#include "engine/core/debug_assert.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

#if !defined(NDEBUG) || defined(MORVALE_DEBUG_ASSERT)

TEST(DebugAssertDeathTest, AFailedCheckNamesItselfAndAborts)
{
    EXPECT_DEATH(MRV_ASSERT(1 + 1 == 3), "check failed: 1 \\+ 1 == 3");
}

TEST(DebugAssertDeathTest, RecordWritesAndReadsStopAtCapacity)
{
    uint8_t bytes[8] = {};
    BinBuffer b;
    BufInit(&b, bytes, 8);
    BufPutInt(&b, 1);
    BufPutFloat(&b, 2.0f);
    EXPECT_DEATH(BufPutInt(&b, 3), "check failed");
    int value = 0;
    float f = 0;
    BufGetInt(&b, &value);
    BufGetFloat(&b, &f);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(f, 2.0f);
    EXPECT_DEATH(BufGetInt(&b, &value), "check failed");
}

#else

TEST(DebugAssert, OffItEvaluatesNothing)
{
    int calls = 0;
    MRV_ASSERT(++calls == 5);
    EXPECT_EQ(calls, 0);
}

#endif

} // namespace
