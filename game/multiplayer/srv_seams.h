// Calls of the race server's later parts and of the replay and rider
// presentation modules that admission makes, by the names their owners give
// them. The bodies in srv_seams.cpp are the least that lets admission run;
// the owning modules replace them.
#pragma once

#include <cstdint>

// The race-data stream's ENTRY record for the rider of client row `row`.
void SrvLiveEmitEntry(int row);

// A rider's wheel and exhaust particle emitters (rider presentation).
struct RiderEmitters {
    int32_t handles[8];
};
// 0, or 1 when the catalogue gives the bike no emitters of its own.
int RdrInitEmitters(RiderEmitters* emitters, int bikeIndex);
int RdrLoadExhaust(RiderEmitters* emitters, const char* bikeFolder);
int RdrRemoveEmitters(RiderEmitters* emitters);

// Replay recording: a rider's row (0..49); 1 when the rows are full.
int RplAddRider(int* row, const char* name, const char* bikeId, const char* bikePaint, const char* rider,
                const char* helmet, const char* helmetPaint, const char* suitPaint, const char* ridingStyle,
                int raceNumber);
int RplPutRiderStatus(int row, int value);

// The race event's notification hook (race notifications and the race-data
// stream).
int SrvOnEventNotification(int code, const void* record);
// The race-data stream's EVENT record; category is the event's category text.
void SrvLiveEmitEvent(const char* category);
// 1 when the race event reports that the event is over (server frame).
int SrvIsEventOver();
