// Every part of a time is truncated from the float value itself, so a time
// whose float lies just below a decimal step shows the lower digit; screens,
// the pitboard and the results documents rely on agreeing to the digit.
#include "game/shell/time_text.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace {

// Truncation toward zero that saturates at the int range and takes NaN as 0:
// a corrupt or absurd time must print, not trap.
int TxtTrunc(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT_MAX;
    if (v <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(v);
}

// The parts of a time in seconds: minutes from a single-precision division,
// seconds within the minute and the fraction from double remainders.
struct TxtParts {
    int minutes;
    int seconds;
    int thousandths;
    int hundredths;
    int tenths;
};

TxtParts TxtSplit(float t)
{
    TxtParts p;
    p.minutes = TxtTrunc(t / 60.0f);
    p.seconds = TxtTrunc(std::fmod(static_cast<double>(t), 60.0));
    const double f = std::fmod(static_cast<double>(t), 1.0);
    p.thousandths = TxtTrunc(f * 1000.0);
    p.hundredths = TxtTrunc(f * 100.0);
    p.tenths = TxtTrunc(f * 10.0);
    return p;
}

// "m'ss.ttt" or "s.ttt" behind an optional sign.
void TxtWriteLap(char* text, const char* sign, float t)
{
    const TxtParts p = TxtSplit(t);
    if (p.minutes != 0)
        snprintf(text, TXT_TIME_TEXT_SIZE, "%s%d'%02d.%03d", sign, p.minutes, p.seconds, p.thousandths);
    else
        snprintf(text, TXT_TIME_TEXT_SIZE, "%s%d.%03d", sign, p.seconds, p.thousandths);
}

// The short gaps: seconds and tenths of the magnitude in double, empty from
// 10 s on. NaN counts as too large to show.
void TxtWriteShortGap(char* text, float t, const char* minus, const char* plus)
{
    const double mag = std::fabs(static_cast<double>(t));
    const int minutes = TxtTrunc(mag / 60.0);
    const int seconds = TxtTrunc(std::fmod(mag, 60.0));
    if (std::isnan(mag) || minutes > 0 || seconds > 9) {
        text[0] = 0;
        return;
    }
    const int tenths = TxtTrunc(std::fmod(mag, 1.0) * 10.0);
    snprintf(text, TXT_TIME_TEXT_SIZE, "%s%d.%01d", t < 0 ? minus : plus, seconds, tenths);
}

// No time to show: zero, negative or NaN.
bool TxtNoTime(float t)
{
    return !(t > 0.0f);
}

// A negative (or NaN) time taken as zero.
float TxtClampZero(float t)
{
    return t >= 0.0f ? t : 0.0f;
}

} // namespace

int TxtFormatClockSecs(char* text, int seconds)
{
    const int h = seconds / 3600;
    if (h != 0)
        snprintf(text, TXT_TIME_TEXT_SIZE, "%d:%02d:%02d", h, seconds % 3600 / 60, seconds % 60);
    else
        snprintf(text, TXT_TIME_TEXT_SIZE, "%02d:%02d", seconds % 3600 / 60, seconds % 60);
    return 0;
}

int TxtFormatClockMs(char* text, int ms)
{
    const int h = ms / 3600000;
    if (h != 0)
        snprintf(text, TXT_TIME_TEXT_SIZE, "%d:%02d:%02d", h, ms % 3600000 / 60000, ms % 60000 / 1000);
    else
        snprintf(text, TXT_TIME_TEXT_SIZE, "%02d:%02d", ms % 3600000 / 60000, ms % 60000 / 1000);
    return 0;
}

int TxtFormatLapTime(char* text, float t)
{
    if (TxtNoTime(t))
        snprintf(text, TXT_TIME_TEXT_SIZE, "-'--.---");
    else
        TxtWriteLap(text, "", t);
    return 0;
}

int TxtFormatLapTimeZero(char* text, float t)
{
    TxtWriteLap(text, "", TxtClampZero(t));
    return 0;
}

int TxtFormatGap(char* text, float t)
{
    TxtWriteLap(text, t < 0.0f ? "-" : "+", t < 0.0f ? -t : t);
    return 0;
}

int TxtFormatTimeHundredths(char* text, float t)
{
    const TxtParts p = TxtSplit(t);
    snprintf(text, TXT_TIME_TEXT_SIZE, TxtNoTime(t) ? "-:--.--" : "%d:%02d.%02d", p.minutes, p.seconds, p.hundredths);
    return 0;
}

int TxtFormatTimeHundredths2(char* text, float t)
{
    const TxtParts p = TxtSplit(t);
    snprintf(text, TXT_TIME_TEXT_SIZE, TxtNoTime(t) ? "00:00:00" : "%02d:%02d:%02d", p.minutes, p.seconds,
             p.hundredths);
    return 0;
}

int TxtFormatSecondsTenths(char* text, float t)
{
    const TxtParts p = TxtSplit(t);
    snprintf(text, TXT_TIME_TEXT_SIZE, TxtNoTime(t) ? "--.-" : "%02d.%01d", p.seconds, p.tenths);
    return 0;
}

int TxtFormatSecondsTenths2(char* text, float t)
{
    return TxtFormatSecondsTenths(text, t);
}

int TxtFormatPlusHundredths(char* text, float t)
{
    t = TxtClampZero(t);
    const TxtParts p = TxtSplit(t);
    snprintf(text, TXT_TIME_TEXT_SIZE, "+%d.%02d", TxtTrunc(t), p.hundredths);
    return 0;
}

int TxtFormatGapTenths(char* text, float t)
{
    TxtWriteShortGap(text, t, "-", "+");
    return 0;
}

int TxtFormatGapArrow(char* text, float t)
{
    TxtWriteShortGap(text, t, "<", ">");
    return 0;
}
