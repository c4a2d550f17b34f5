// The client's calls into the on-track display: the track scene (Tsc) and
// the dashboard and pitboard (Hud). The display sits in a library above the
// client, so it binds these calls at start-up (CliBindDisplayEntries); an
// entry left unbound answers as if nothing were loaded, drawn or covered.
#pragma once

#include <cstdint>

// Grid slots are (distance, lateral offset) pairs; a null paint gives none.
int TscLoad(int trackIndex, float skyValue, int condition, int gridCount, const float* gridSlots,
            const char* trackPaint);
int TscApplyAmbience(int trackIndex, int condition);
int TscSetWind(float windSpeed, float windDirection);
int TscFree();
// The exported surface layers for the scene's groove, marbles and wet look.
int TscUploadGroove(const uint8_t* bytes, const uint8_t* rowFlags);
int TscUploadMarbles(const uint8_t* bytes, const uint8_t* rowFlags);
int TscSetRainEffect(float level, const uint8_t* bytes, const uint8_t* rowFlags);
// covered = 1 when the point lies under one of the scene's cover boxes, else 0.
int TscIsUnderCover(const float* point, float* covered);
int HudFreeDashboard();
// The local rider's pitboard: bike is the catalogue index, paint the
// rider's bike paint or null.
int HudLoadPitboard(int bike, const char* paint);
// The local rider's dashboard events.
int HudOnLapStart();
int HudOnLap();
int HudOnSplit(int split, float time);

// One pointer per call above, in the same order and with the same signature.
struct CliDisplayEntries {
    int (*tscLoad)(int trackIndex, float skyValue, int condition, int gridCount, const float* gridSlots,
                   const char* trackPaint);
    int (*tscApplyAmbience)(int trackIndex, int condition);
    int (*tscSetWind)(float windSpeed, float windDirection);
    int (*tscFree)();
    int (*tscUploadGroove)(const uint8_t* bytes, const uint8_t* rowFlags);
    int (*tscUploadMarbles)(const uint8_t* bytes, const uint8_t* rowFlags);
    int (*tscSetRainEffect)(float level, const uint8_t* bytes, const uint8_t* rowFlags);
    int (*tscIsUnderCover)(const float* point, float* covered);
    int (*hudFreeDashboard)();
    int (*hudLoadPitboard)(int bike, const char* paint);
    int (*hudOnLapStart)();
    int (*hudOnLap)();
    int (*hudOnSplit)(int split, float time);
};

// Takes the non-null entries of the given table; the others keep what they
// had, so each part of the display binds its own calls. Null clears all.
void CliBindDisplayEntries(const CliDisplayEntries* entries);
