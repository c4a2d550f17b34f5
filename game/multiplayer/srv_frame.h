// The running race server: the frame of every network step, the race
// event's notifications, the status dump for a new live-link peer, and the
// synchronisation of newly admitted clients with what they send back.
#pragma once

#include <cstdint>

#include "interface/fx_records.h"
#include "interface/world_records.h"

// A collision event of the server world as the engine copies it out (party
// class 5 a remote bike).
using SrvCollisionEvent = WorldEventInfo;

// The replay's contact record, built from a summary.
//   0 identifier, 4 codes[3], 7 zero, 8 position, 20 velocity, 32 value
struct SrvReplayContact {
    int32_t identifier;
    uint8_t codes[3];
    uint8_t zero;
    float position[3];
    float velocity[3];
    float value;
};
static_assert(sizeof(SrvReplayContact) == 36, "replay contact record");

// A centre-line segment of the track's grid section.
using SrvCentreSegment = CentreSummary;

constexpr int SRV_SETUP_SIZE = 716;

// The first row in use, not a spectator, with the race number; -1 none.
int SrvFindConnectedRider(int raceNumber);

// GE_SRV_ENTRIES_TICK: each riding client's entity fetched and decoded once
// for the step, his bike in the server world fed from it. 0.
int SrvUpdateEntries(int elapsedMs);

// How long a rider whose client still says he rides may go without a state
// the server can blend before he counts as off the track: a hole in his
// link holds him where he was last seen, keeping his race, laps and place.
constexpr int SRV_HOLD_GRACE_MS = 5000;

// GE_SRV_FRAME. 0.
int SrvUpdateFrame(int elapsedMs, int serverTimeMs);
// The race numbers of an event's two parties, -1 for a party that is not an
// active rider's bike. 0.
int SrvContactRaceNumbers(const SrvCollisionEvent* event, int* raceNumberA, int* raceNumberB);
// GE_SRV_DUMP_STATUS. 0.
int SrvDumpStatus();
// 1 when the race event reports the event over.
int SrvIsEventOver();

// The replay clock noted when the current session began.
int SrvSessionStartClock();

// The race event's hook. 0.
int SrvOnEventNotification(int code, const void* record);
// "Name: state" of a session, as the console prints it.
void SrvFormatSessionLine(char* out, int size, int kind, int session, int phase, const char* clock);

// GE_SRV_CLIENT_SYNC: 0, or 1 for an unknown client.
int SrvSendRaceDataToClient(int clientId);
int SrvSendEntriesToClient(int clientId);
// 0, or 1 when the session record is not in use.
int SrvSendSessionTimingToClient(int clientId, int session);
// GE_SRV_SEND_TYRE_SETS: 0, or 1 for an unknown client.
int SrvSendTyreSets(int clientId);
// GE_SRV_SEND_ENTRY. 0.
int SrvOnEntityData(int entityKey);
// GE_SRV_FORWARD_REQUEST. 0.
int SrvOnWorldDataTile(int row, int tile);
// GE_SRV_STORE_TYRE_SET: 0, or 1 for an unknown client.
int SrvStoreTyreSet(int clientId);

// Binds the running server's GameEntry handlers (SrvBindEntries calls it).
void SrvBindRaceEntries();
