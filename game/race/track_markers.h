// The testing rider's track marker: holding the track-marker control for
// more than a second drops it at the bike's pose, a short press puts the bike
// back there. One marker per track and layout, kept in the profile's
// "marker.ini" between sessions.
#pragma once

#include "engine/core/maths.h"

struct TrackMarker {
    float x, y, z; // world position
    float angle;   // heading in degrees
    int set;
    int controlWasDown;
    int holdActive; // a press is being timed
    int holdMs;
    int messageMs; // confirmation left to show, 0 = none
};

// Clears the marker and reads the current track's from the profile; the
// marker is set only when all four keys are there. 0.
int MrkLoad();
// Writes a set marker into the profile; nothing without one. 0.
int MrkSave();
// Every frame while the control is down, with the bike's pose. 0.
int MrkHold(const Mat4* pose);
// Every frame while the control is up: 1 with the marker's pose when this
// release ends a short press on a set marker, else 0 (outputs untouched).
int MrkRelease(float* x, float* y, float* z, float* angle);
// Every frame: counts the confirmation message down. 0.
int MrkTickMessage();
// Milliseconds the confirmation message has left, 0 when none shows.
int MrkGetMessageTime();
// The marker state as the calls above left it.
const TrackMarker* MrkGet();
