// The state of the loaded track scene: engine handles of its models, light,
// lines and strips, and the cover boxes under which no rain falls. The
// on-track display fills it when a race world or a replay loads its scene;
// the race model reads the track lines from it (gates and the racing line).
#pragma once

#include "engine/core/maths.h"

// Slots of the scene's track-line handles.
enum TrackSceneLine {
    TSC_LINE_BEST = 0,
    TSC_LINE_PIT_LANE = 1,
    TSC_LINE_MIN_RACE = 2,
    TSC_LINE_MAX_RACE = 3,
    TSC_LINE_CHECK_LEFT = 4,
    TSC_LINE_CHECK_RIGHT = 5,
    TSC_LINE_COUNT = 6,
};

constexpr int TSC_MAX_GRID_MARKERS = 50;
constexpr int TSC_MAX_COVER_BOXES = 100;

// A roof: points within its footprint and below its height are covered.
struct CoverBox {
    float position[3]; // world position of the roof's centre
    float angle;       // about the vertical axis, degrees
    float width;       // extent along the box's local x
    float depth;       // extent along the box's local z
    Mat4 pose;         // identity pre-rotated about Y by angle, then moved to position
    Mat4 inversePose;  // world to box space
};

// Engine handles are 0 when none.
struct TrackSceneState {
    int sceneModel;       // the track's map model; lamps, boards and flag lights are its materials
    int loaded;           // 1 between a load and its free
    int sunLight;         // light index, -1 none (meaningful while loaded)
    float skyValue;       // kept for re-applying the ambience
    int currentCondition; // 0 clear, 1 cloudy, 2 rainy
    int gridMarkerCount;
    int gridMarkers[TSC_MAX_GRID_MARKERS];
    int ambientSources;
    int lines[TSC_LINE_COUNT];
    int checkLinesPresent; // 1 when both check lines loaded
    int raceLineStrip;     // trail set drawing the racing line
    int objectCount;
    int objectCapacity;
    int* objects; // placed object instances
    int coverBoxCount;
    CoverBox coverBoxes[TSC_MAX_COVER_BOXES];
};

// The one track scene; all zero while none is loaded.
extern TrackSceneState gTrackSceneState;

// The racing line the local bike follows for its aids: the scene's best line,
// 0 while none is loaded.
inline int TscGetRacingLine()
{
    return gTrackSceneState.lines[TSC_LINE_BEST];
}
