// The track scene: the visible and audible dressing of the loaded track,
// built from the track's folder through engine calls (sky, light and fog of
// the weather condition, the map model, objects, cover boxes, grid markers,
// track lines, the racing-line strip and ambient sounds). Loaded once with
// the race world or a replay, freed when that world is left; its state is
// gTrackSceneState (game/race/track_scene.h).
#pragma once

#include <cstdint>

// ---- The client's display-table entries -----------------------------------
// Bound by OntBindEntries; the client and the replay reach them by the names
// of game/multiplayer/cli_display.h (TscLoad, TscFree, ...).

// Loads the scene of track index with the weather condition (0 clear,
// 1 cloudy, 2 rainy); sky value 0..1 picks the sky; grid slots are
// (distance, lateral offset) pairs; a null paint gives none, an empty one the
// track's "default.pnt". 1, with nothing created, when the ambience file does
// not open or the condition is unknown.
int OntTscLoad(int track, float skyValue, int condition, int gridCount, const float* gridSlots, const char* paint);
// Unloads everything the load made. 0.
int OntTscFree();
// Re-applies sky, light and fog for another condition; 0 also when it is
// the current one; 1 as for the load.
int OntTscApplyAmbience(int track, int condition);
int OntTscSetWind(float speed, float directionDegrees);
// The exported surface layers (null: nothing to upload) and their
// changed-block masks.
int OntTscUploadGroove(const uint8_t* grid, const uint8_t* mask);
int OntTscUploadMarbles(const uint8_t* grid, const uint8_t* mask);
// Wet pass on from a wetness of 0.01, and the wetness map when given.
int OntTscSetRainEffect(float wetness, const uint8_t* grid, const uint8_t* mask);
// covered = 1 when the point lies under a cover box, else 0. 0.
int OntTscIsUnderCover(const float* point, float* covered);

// ---- Parts of the load ----------------------------------------------------

// The global object list and the layout's own definitions and placements;
// 1 when the layout file does not open (no objects then).
int TscLoadObjects(int track);
int TscFreeObjects();
// One stall model per starting-grid slot, at most 50. 0.
int TscLoadGridMarkers(int track, int count, const float* pairs);
int TscFreeGridMarkers();
// The racing-line strip along the best line; none on a centre line shorter
// than 4 m. 0.
int TscBuildRaceLine();
int TscFreeRaceLine();
int TscShowRaceLine(int on);
// Packed colour (red | green << 8 | blue << 16 | alpha << 24) of a racing-line
// point for x in [-1, 1]: red at -1, yellow at 0, green at 1.
uint32_t TscRaceLineColour(float x);
int TscLoadAmbientSounds(int track);
int TscFreeAmbientSounds();
// Play or stop every voice of the track's ambient sources.
int TscStartAmbientSounds();
int TscStopAmbientSounds();
// The HUD's per-frame hook with the local rider's position; does nothing. 1.
int TscQueryStub(float x, float y, float z, float seconds);

// Folders of a track index, with their trailing separator; 1 for an unknown
// index or a path too long.
int TscTrackFolder(char* path, int track);
int TscLayoutFolder(char* path, int track);
