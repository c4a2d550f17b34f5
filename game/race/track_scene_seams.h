// What the race model reads of the on-track display's track scene before
// that scene is built, by the names the scene gives it. The body in
// track_scene_seams.cpp is the least that lets the gate tracker run; the
// track scene replaces it and takes the declarations into its own header.
#pragma once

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

// Only the fields the race model reads; engine handles, 0 = none.
struct TrackSceneState {
    int lines[TSC_LINE_COUNT];
    int checkLinesPresent; // 1 when both check lines loaded
};

// The one track scene; all zero until a scene loads its lines.
extern TrackSceneState gTrackSceneState;
