/*
 * Forwards the client's track scene and dashboard calls through one table of function pointers,
 * gDisplay, which starts out all null. CliBindDisplayEntries fills the table, and each Tsc or Hud
 * function looks up its own entry at call time, so binding may come late or in several parts. An
 * unbound call returns 0, which a caller cannot tell from a bound function that returns 0.
 */
#include "game/multiplayer/cli_display.h"

namespace {
CliDisplayEntries gDisplay;
}

void CliBindDisplayEntries(const CliDisplayEntries* entries)
{
    // The only way to unbind: a null inside a table is skipped, so a single entry can be replaced
    // but not removed.
    if (entries == nullptr) {
        gDisplay = CliDisplayEntries{};
        return;
    }
    // Generic because every entry has its own function pointer type. Only the pointers are copied,
    // so the caller's table need not outlive the call. An entry added to the struct needs its own
    // line below, or it stays unbound.
    const auto take = [](auto& slot, auto entry) {
        if (entry != nullptr)
            slot = entry;
    };
    take(gDisplay.tscLoad, entries->tscLoad);
    take(gDisplay.tscApplyAmbience, entries->tscApplyAmbience);
    take(gDisplay.tscSetWind, entries->tscSetWind);
    take(gDisplay.tscFree, entries->tscFree);
    take(gDisplay.tscUploadGroove, entries->tscUploadGroove);
    take(gDisplay.tscUploadMarbles, entries->tscUploadMarbles);
    take(gDisplay.tscSetRainEffect, entries->tscSetRainEffect);
    take(gDisplay.tscIsUnderCover, entries->tscIsUnderCover);
    take(gDisplay.hudFreeDashboard, entries->hudFreeDashboard);
    take(gDisplay.hudLoadPitboard, entries->hudLoadPitboard);
    take(gDisplay.hudOnLapStart, entries->hudOnLapStart);
    take(gDisplay.hudOnLap, entries->hudOnLap);
    take(gDisplay.hudOnSplit, entries->hudOnSplit);
}

int TscLoad(int trackIndex, float skyValue, int condition, int gridCount, const float* gridSlots,
            const char* trackPaint)
{
    return gDisplay.tscLoad ? gDisplay.tscLoad(trackIndex, skyValue, condition, gridCount, gridSlots, trackPaint) : 0;
}
int TscApplyAmbience(int trackIndex, int condition)
{
    return gDisplay.tscApplyAmbience ? gDisplay.tscApplyAmbience(trackIndex, condition) : 0;
}
int TscSetWind(float windSpeed, float windDirection)
{
    return gDisplay.tscSetWind ? gDisplay.tscSetWind(windSpeed, windDirection) : 0;
}
int TscUploadGroove(const uint8_t* bytes, const uint8_t* rowFlags)
{
    return gDisplay.tscUploadGroove ? gDisplay.tscUploadGroove(bytes, rowFlags) : 0;
}
int TscUploadMarbles(const uint8_t* bytes, const uint8_t* rowFlags)
{
    return gDisplay.tscUploadMarbles ? gDisplay.tscUploadMarbles(bytes, rowFlags) : 0;
}
int TscSetRainEffect(float level, const uint8_t* bytes, const uint8_t* rowFlags)
{
    return gDisplay.tscSetRainEffect ? gDisplay.tscSetRainEffect(level, bytes, rowFlags) : 0;
}
int TscIsUnderCover(const float* point, float* covered)
{
    // The bound function receives covered exactly as given, null included; the null check below
    // serves only the unbound case.
    if (gDisplay.tscIsUnderCover)
        return gDisplay.tscIsUnderCover(point, covered);
    // This call also answers through a pointer, so the unbound case must write it, or the caller
    // would read whatever its variable held before.
    if (covered)
        *covered = 0.0f;
    return 0;
}
int TscFree()
{
    return gDisplay.tscFree ? gDisplay.tscFree() : 0;
}
int HudFreeDashboard()
{
    return gDisplay.hudFreeDashboard ? gDisplay.hudFreeDashboard() : 0;
}
int HudLoadPitboard(int bike, const char* paint)
{
    return gDisplay.hudLoadPitboard ? gDisplay.hudLoadPitboard(bike, paint) : 0;
}

int HudOnLapStart()
{
    return gDisplay.hudOnLapStart ? gDisplay.hudOnLapStart() : 0;
}
int HudOnLap()
{
    return gDisplay.hudOnLap ? gDisplay.hudOnLap() : 0;
}
int HudOnSplit(int split, float time)
{
    return gDisplay.hudOnSplit ? gDisplay.hudOnSplit(split, time) : 0;
}
