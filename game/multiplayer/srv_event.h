// The server side of an event from its settings: the track in the server's
// world, the rider-state schema and surface layers in the network layer,
// what entering clients and administrators receive, the authoritative race
// event with its weather, resume data and race length.
#pragma once

#include <cstdint>

// State of the running event that the other server parts read.
struct SrvEventState {
    int serverTime;      // ms of the latest event start or server frame
    int collisionMode;   // 0 none, else the server world's event mode
    int classTimerMs;    // race-data CLASSIFICATION records
    int trackPosTimerMs; // race-data TRACKPOSITION records
    int firstSession;    // set at event start
    int trackIndex;      // catalogue index of the event's track, -1 none
    int trackFailed;     // the event's track did not load: no event runs
};
extern SrvEventState gSrvEventState;

// The event's category list and allowed bikes joined by " + ", either alone,
// or `open` when both are empty.
void SrvCategoryText(char* out, int size, const char* open);

// GE_SRV_EVENT_START with the server's network time.
void SrvStartEvent(int serverTimeMs);

// The race laps of a race weekend: the event's laps, or from the percentage
// of the shortest race distance among the allowed bikes (15 km when none is
// allowed) on a track of that length; fallbackLaps when the length is not
// positive.
int SrvRaceLaps(int trackLengthM, int fallbackLaps);
