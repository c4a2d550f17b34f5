// The replay screen's frame around its clock: what is drawn, heard and told
// to plug-ins at the playback position.
#pragma once

// The light group, the scene view and the track the recording names. 0.
int RplFrameEnter();
// The plug-ins' choice of rider, before the keys. 0.
int RplFrameBeforeClock();
// After the clock: samples, sounds, camera keys, riders, name tags, the
// recorded effects, camera and listener, the render and the plug-in records. 0.
int RplFrameAfterClock();
// Sounds stopped, name tags hidden, the light group and view deleted. 0.
int RplFrameLeave();
// Lamps, boards, live screens and flag posts at the clock. 0.
int RplUpdateTrackside();
