/*
 * Runs tables of input and expected string through the time formatters and compares the results
 * exactly. Each table row carries its formatter as a function pointer, so one loop per table
 * serves formatters that share a signature. The caller owns the text buffer, and the table loops
 * also require a return value of 0, even where the expected text is empty. Whole seconds and
 * milliseconds are tested first, then ordinary float times, then floats and an integer at the edge
 * of their range.
 */
#include "game/shell/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The float is a time in seconds: 83.456f becomes 1'23.456 in the lap format.
typedef int (*FloatFormat)(char*, float);
// The unit of the integer depends on the function: 3725 seconds and 3725999 milliseconds both give
// 1:02:05.
typedef int (*IntFormat)(char*, int);

// The name is only a label for the failure message, since a function pointer would not tell the
// reader which formatter failed.
struct FloatCase {
    const char* name;
    FloatFormat format;
    float t;
    const char* text;
};

struct IntCase {
    IntFormat format;
    int n;
    const char* text;
};

} // namespace

TEST(TimeText, ClockTexts)
{
    // Hours appear only from 3600 seconds on, and may grow past two digits. 3725 is 1 * 3600 + 2 *
    // 60 + 5, hence 1:02:05. Milliseconds are cut, not rounded: 59999 stays at 00:59.
    const IntCase cases[] = {
        {TxtFormatClockSecs, 3725, "1:02:05"},     {TxtFormatClockSecs, 59, "00:59"},
        {TxtFormatClockSecs, 0, "00:00"},          {TxtFormatClockSecs, 3600, "1:00:00"},
        {TxtFormatClockSecs, 360000, "100:00:00"}, {TxtFormatClockMs, 3725999, "1:02:05"},
        {TxtFormatClockMs, 999, "00:00"},          {TxtFormatClockMs, 59999, "00:59"},
        {TxtFormatClockMs, 3599999, "59:59"},
    };
    for (const IntCase& c : cases) {
        char text[TXT_TIME_TEXT_SIZE];
        EXPECT_EQ(c.format(text, c.n), 0);
        EXPECT_STREQ(text, c.text) << c.n;
    }
}

// The parts are truncated from the float itself: a value whose float lies
// just below a decimal step shows the lower digit.
TEST(TimeText, FloatTexts)
{
    // 1.3f is stored slightly below 1.3, so its thousandths are 299. Formats differ in how they
    // treat zero and negatives: dashes, a zero time or a sign. The tenths formats drop whole
    // minutes (75.35f gives 15.3), while the plus format keeps all seconds together (+75.34). The
    // gap tenths and arrow formats give an empty text once the size of the gap reaches 10.
    const FloatCase cases[] = {
        {"lap", TxtFormatLapTime, 0.0f, "-'--.---"},
        {"lap", TxtFormatLapTime, -3.0f, "-'--.---"},
        {"lap", TxtFormatLapTime, 0.5f, "0.500"},
        {"lap", TxtFormatLapTime, 1.3f, "1.299"},
        {"lap", TxtFormatLapTime, 59.999f, "59.999"},
        {"lap", TxtFormatLapTime, 60.0f, "1'00.000"},
        {"lap", TxtFormatLapTime, 83.456f, "1'23.456"},
        {"lap", TxtFormatLapTime, 3599.0f, "59'59.000"},
        {"lap", TxtFormatLapTime, 3725.5f, "62'05.500"},
        {"lapzero", TxtFormatLapTimeZero, -2.0f, "0.000"},
        {"lapzero", TxtFormatLapTimeZero, 0.0f, "0.000"},
        {"lapzero", TxtFormatLapTimeZero, 83.456f, "1'23.456"},
        {"gap", TxtFormatGap, 0.0f, "+0.000"},
        {"gap", TxtFormatGap, -0.0f, "+0.000"},
        {"gap", TxtFormatGap, -0.25f, "-0.250"},
        {"gap", TxtFormatGap, -61.5f, "-1'01.500"},
        {"gap", TxtFormatGap, 75.35f, "+1'15.349"},
        {"gap", TxtFormatGap, 1.5f, "+1.500"},
        {"hundredths", TxtFormatTimeHundredths, 65.5f, "1:05.50"},
        {"hundredths", TxtFormatTimeHundredths, 125.07f, "2:05.06"},
        {"hundredths", TxtFormatTimeHundredths, 1.3f, "0:01.29"},
        {"hundredths", TxtFormatTimeHundredths, 0.0f, "-:--.--"},
        {"hundredths2", TxtFormatTimeHundredths2, 65.5f, "01:05:50"},
        {"hundredths2", TxtFormatTimeHundredths2, 0.0f, "00:00:00"},
        {"hundredths2", TxtFormatTimeHundredths2, -1.0f, "00:00:00"},
        {"tenths", TxtFormatSecondsTenths, 75.35f, "15.3"},
        {"tenths", TxtFormatSecondsTenths, 9.95f, "09.9"},
        {"tenths", TxtFormatSecondsTenths, 60.0f, "00.0"},
        {"tenths", TxtFormatSecondsTenths, 0.0f, "--.-"},
        {"tenths2", TxtFormatSecondsTenths2, 75.35f, "15.3"},
        {"tenths2", TxtFormatSecondsTenths2, -4.0f, "--.-"},
        {"plus", TxtFormatPlusHundredths, 75.35f, "+75.34"},
        {"plus", TxtFormatPlusHundredths, 2.5f, "+2.50"},
        {"plus", TxtFormatPlusHundredths, -1.0f, "+0.00"},
        {"plus", TxtFormatPlusHundredths, 0.0f, "+0.00"},
        {"gaptenths", TxtFormatGapTenths, 9.95f, "+9.9"},
        {"gaptenths", TxtFormatGapTenths, -9.99f, "-9.9"},
        {"gaptenths", TxtFormatGapTenths, -0.5f, "-0.5"},
        {"gaptenths", TxtFormatGapTenths, 0.0f, "+0.0"},
        {"gaptenths", TxtFormatGapTenths, 10.0f, ""},
        {"gaptenths", TxtFormatGapTenths, -10.0f, ""},
        {"gaptenths", TxtFormatGapTenths, 59.0f, ""},
        {"gaptenths", TxtFormatGapTenths, 61.0f, ""},
        {"arrow", TxtFormatGapArrow, -2.25f, "<2.2"},
        {"arrow", TxtFormatGapArrow, 3.0f, ">3.0"},
        {"arrow", TxtFormatGapArrow, 10.0f, ""},
        {"arrow", TxtFormatGapArrow, 0.0f, ">0.0"},
    };
    for (const FloatCase& c : cases) {
        char text[TXT_TIME_TEXT_SIZE];
        // Filling the buffer first means a formatter that writes nothing, or forgets the
        // terminator, cannot pass by luck; this matters most for the rows expecting an empty text.
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(c.format(text, c.t), 0);
        EXPECT_STREQ(text, c.text) << c.name << " " << c.t;
    }
}

// A corrupt time (NaN, infinite, beyond the int range of its minutes) from a
// file or a peer prints a bounded text instead of trapping on the conversion.
TEST(TimeText, AbsurdTimesStayBounded)
{
    const FloatFormat formats[] = {
        TxtFormatLapTime,        TxtFormatLapTimeZero,     TxtFormatGap,
        TxtFormatTimeHundredths, TxtFormatTimeHundredths2, TxtFormatSecondsTenths,
        TxtFormatSecondsTenths2, TxtFormatPlusHundredths,  TxtFormatGapTenths,
        TxtFormatGapArrow,
    };
    // The largest floats and 1e12f are finite, but their minutes exceed an int: 1e12 / 60 is about
    // 16.7 billion. Converting such a float to int is undefined in C++.
    const float values[] = {
        std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(),
        -std::numeric_limits<float>::max(),      1e12f,
    };
    for (FloatFormat format : formats) {
        for (float v : values) {
            // The 8 spare bytes let a text slightly over the limit still end inside the array, so
            // the length check below can report it.
            char text[TXT_TIME_TEXT_SIZE + 8];
            std::memset(text, 'x', sizeof(text));
            EXPECT_EQ(format(text, v), 0);
            EXPECT_LT(std::strlen(text), static_cast<size_t>(TXT_TIME_TEXT_SIZE)) << v;
        }
    }
    char text[TXT_TIME_TEXT_SIZE];
    TxtFormatLapTime(text, std::numeric_limits<float>::quiet_NaN());
    EXPECT_STREQ(text, "-'--.---");
    TxtFormatGapTenths(text, std::numeric_limits<float>::quiet_NaN());
    EXPECT_STREQ(text, "");
    // The minutes stop at the largest int, while the seconds still come from the true remainder:
    // 1e12f is really 999999995904, which leaves 24 after division by 60.
    TxtFormatLapTime(text, 1e12f);
    EXPECT_STREQ(text, "2147483647'24.000");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int.
    // Division truncates toward zero, so every part comes out negative: 596523 hours, 14 minutes
    // and 8 seconds.
    TxtFormatClockSecs(text, -2147483647 - 1);
    EXPECT_STREQ(text, "-596523:-14:-8");
}
