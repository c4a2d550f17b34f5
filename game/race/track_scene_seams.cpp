// Stand-in for the track scene's state until the on-track display builds it.
#include "game/race/track_scene_seams.h"

TrackSceneState gTrackSceneState;
