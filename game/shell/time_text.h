// Times as the player reads them: lap times, gaps, clocks and the short
// pitboard and cockpit forms, written the same way on every screen and in the
// results documents. Each function fills a caller's buffer and returns 0.
#pragma once

// No text below is longer than this, its end mark included, whatever the
// value (a time too large for its minutes to fit an int saturates). A caller
// whose values stay in a known range may give a smaller buffer that holds the
// longest text of that range.
constexpr int TXT_TIME_TEXT_SIZE = 32;

// Whole seconds as "h:mm:ss", or "mm:ss" below an hour.
int TxtFormatClockSecs(char* text, int seconds);
// Milliseconds as TxtFormatClockSecs; the part below a second is dropped.
int TxtFormatClockMs(char* text, int ms);
// Lap time "m'ss.ttt", or "s.ttt" below a minute; "-'--.---" for no time
// (t <= 0).
int TxtFormatLapTime(char* text, float t);
// As TxtFormatLapTime, with a negative time shown as zero seconds.
int TxtFormatLapTimeZero(char* text, float t);
// Signed gap "+m'ss.ttt" or "+s.ttt", "-" for a negative t; zero takes "+".
int TxtFormatGap(char* text, float t);
// "m:ss.hh", or "-:--.--" for no time.
int TxtFormatTimeHundredths(char* text, float t);
// "mm:ss:hh", or "00:00:00" for no time.
int TxtFormatTimeHundredths2(char* text, float t);
// Seconds within the minute and tenths, "ss.t"; "--.-" for no time. The
// cockpit display's form.
int TxtFormatSecondsTenths(char* text, float t);
// The same text for the pitboard.
int TxtFormatSecondsTenths2(char* text, float t);
// "+s.hh" with the whole seconds not reduced to the minute; negative as 0.
int TxtFormatPlusHundredths(char* text, float t);
// Short gap "+s.t" or "-s.t"; empty from 10 s on.
int TxtFormatGapTenths(char* text, float t);
// Short gap as an arrow, ">s.t", or "<s.t" for a negative t; empty from
// 10 s on.
int TxtFormatGapArrow(char* text, float t);
