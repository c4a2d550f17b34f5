/*
 * Defines the one shared track scene state, zero at start.
 */
#include "game/race/track_scene.h"

TrackSceneState gTrackSceneState;
