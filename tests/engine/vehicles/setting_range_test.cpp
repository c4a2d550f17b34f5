// Setting ranges: position counts rounded from the float quotient, values and
// offsets clamped to the range, and the validity tests.
#include "engine/vehicles/setting_range.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace {

SettingRange Range(float min, float step, float max, int def)
{
    SettingRange r;
    EXPECT_EQ(VehRangeInit(&r, min, step, max, def), 0);
    return r;
}

TEST(SettingRange, ValuesClampToTheRange)
{
    const SettingRange r = Range(10, 2, 20, 1);
    EXPECT_EQ(r.count, 5);
    EXPECT_EQ(r.defaultPos, 1);
    EXPECT_FLOAT_EQ(VehRangeValue(&r, 3), 16.0f);
    EXPECT_FLOAT_EQ(VehRangeValue(&r, 9), 20.0f);
    EXPECT_FLOAT_EQ(VehRangeValue(&r, -1), 10.0f);
}

TEST(SettingRange, CountRoundsToTheNearestGridPoint)
{
    const SettingRange r = Range(0, 0.3f, 1, 0);
    EXPECT_EQ(r.count, 3); // 1 / 0.3 = 3.33
    EXPECT_NEAR(VehRangeValue(&r, 3), 0.9f, 1e-6f);
    EXPECT_NEAR(VehRangeValue(&r, 4), 0.9f, 1e-6f);
    EXPECT_EQ(Range(0, 0.3f, 1.1f, 0).count, 4); // 3.67
}

TEST(SettingRange, TinyStepHasOnePosition)
{
    const SettingRange r = Range(5, 0.00005f, 100, 0);
    EXPECT_EQ(r.count, 0);
    for (int p : {-3, 0, 1, 50})
        EXPECT_FLOAT_EQ(VehRangeValue(&r, p), 5.0f);
    EXPECT_EQ(VehRangeInvalid(&r, 0), 0);
    EXPECT_EQ(VehRangeInvalid(&r, 1), 1);
    EXPECT_EQ(Range(5, 0, 100, 0).count, 0);
    EXPECT_EQ(Range(5, -1, 100, 0).count, 0);
}

TEST(SettingRange, OffsetIsAgainstTheDefault)
{
    const SettingRange r = Range(0, 0.5f, 3, 2);
    EXPECT_FLOAT_EQ(VehRangeOffset(&r, 4), 1.0f);
    EXPECT_FLOAT_EQ(VehRangeOffset(&r, 0), -1.0f);
    EXPECT_FLOAT_EQ(VehRangeOffset(&r, 2), 0.0f);
    EXPECT_FLOAT_EQ(VehRangeOffset(&r, 99), 2.0f); // clamped to position 6
}

TEST(SettingRange, InvalidAcceptsExactlyZeroToCount)
{
    const SettingRange r = Range(0, 1, 4, 0);
    for (int p = -2; p <= 6; p++)
        EXPECT_EQ(VehRangeInvalid(&r, p), (p < 0 || p > 4) ? 1 : 0) << p;
    for (int p = -2; p <= 6; p++)
        EXPECT_EQ(VehIndexInvalid(4, p), (p < 0 || p > 4) ? 1 : 0) << p;
}

// A range written upside down has its one position at min instead of values
// below it; an absurdly long one stays within int; a NaN step has one.
TEST(SettingRange, MalformedRangesStayInBounds)
{
    SettingRange r = Range(10, 2, 5, 0);
    EXPECT_EQ(r.count, 0);
    EXPECT_FLOAT_EQ(VehRangeValue(&r, 3), 10.0f);
    EXPECT_EQ(Range(0, 0.001f, 3.0e38f, 0).count, INT_MAX);
    EXPECT_EQ(Range(0, std::nanf(""), 10, 0).count, 0);
    r = Range(0, 1, 10, INT_MIN);
    EXPECT_TRUE(std::isfinite(VehRangeOffset(&r, 10)));
}

} // namespace
