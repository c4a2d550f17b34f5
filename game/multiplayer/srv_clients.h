// The race server's record of every admitted client: admission in a fixed
// order of checks, the report of installed bikes, a spectator's wish to
// ride, and departure. Rows outlive a connection so that a user who comes
// back gets the same entry, colour and tyre sets.
#pragma once

#include <cstdint>

#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/shell/session_setup.h"
#include "interface/bike_records.h"
#include "interface/net_records.h"

constexpr int SRV_CLIENTS_MAX = 100;
constexpr int SRV_TYRE_SETS = 25;

struct SrvTyreSet {
    char name[100];
    uint8_t wear[3];
};

enum SrvClientState {
    SRV_CLIENT_CONNECTED = 0,
    SRV_CLIENT_LEFT = 1,
    SRV_CLIENT_BANNED = 2, // left through NET_DROP_BANNED
};

struct ServerClient {
    int32_t inUse; // never cleared during an event, except to reuse a row
    int32_t state; // SrvClientState
    int32_t spectator;
    char name[32];
    char bikeId[32];
    char bikePaint[32];
    char riderModel[32];
    char helmet[32];
    char helmetPaint[32];
    char suitPaint[32];
    char ridingStyle[32];
    int32_t bikeChecksum;
    int32_t clientId;
    uint8_t userId[9];
    uint8_t secondId[9];
    char extraText[20];
    int32_t entityKey;
    int32_t raceNumber; // 0 while the client has no entry
    int32_t remoteBike;
    BikeTelemetry riderState;
    uint8_t setup[716];
    int32_t frontTyreSetCount;
    SrvTyreSet frontTyreSets[SRV_TYRE_SETS];
    int32_t rearTyreSetCount;
    SrvTyreSet rearTyreSets[SRV_TYRE_SETS];
    int32_t replayRider;
    int32_t onTrack;
    int32_t heldMs;        // on the track without a state to blend, for so long
    int32_t placementSeen; // 256 + the placement byte last fed to the race, 0 none
    RiderEffects emitters; // while a dedicated server records a replay
    int32_t bikeRecord;
    uint32_t colour;     // 0xAABBGGRR
    int32_t departureNo; // order of departures, to reuse the row gone longest
};

// Admission verdicts; the refused client sees the text of its code.
enum SrvRefusal {
    SRV_ADMITTED = 0,
    SRV_REFUSE_ERROR = 1,
    SRV_REFUSE_NO_ROW = 4,
    SRV_REFUSE_BIKE_UNKNOWN = 5,
    SRV_REFUSE_CATEGORY = 6,
    SRV_REFUSE_RACE_STARTED = 7,
    SRV_REFUSE_PITS_FULL = 8,
    SRV_REFUSE_NO_NUMBER = 9,
    SRV_REFUSE_RATING = 10,
    SRV_REFUSE_NOT_WHITELISTED = 11,
    SRV_REFUSE_BLACKLISTED = 12,
    SRV_REFUSE_NO_NAME = 13, // the rider's name is empty or blanks alone
    // The server's engine will not build the rider's bike from its files.
    SRV_REFUSE_BIKE_NOT_BUILT = 14,
    // Every entry of the event is held: answered as a full server.
    SRV_REFUSE_FULL = NET_GAME_VERDICT_FULL,
};

// Drop reason of a client the server banned and ejected.
constexpr int NET_DROP_BANNED = 3;

extern ServerClient gSrvClients[SRV_CLIENTS_MAX];
// The running event's settings (category and allowed-bike lists among them).
extern EventSettings gSrvEvent;
// Set on a dedicated server resuming an interrupted event.
extern ResumeData gSrvResume;
extern int gSrvDedicated;
// Set on a dedicated server that records replays.
extern int gSrvRecordReplay;

// GE_SRV_CLIENT_CONNECT: 0 admitted, else a SrvRefusal code.
int SrvOnClientConnect(int clientId, int unused);
// GE_SRV_CLIENT_BIKES: 0 the client may enter, 1 it lacks allowed bikes.
int SrvOnClientBikeList(int clientId, int unused);
// GE_SRV_SPECTATOR_JOIN: 0 the spectator now rides, else a SrvRefusal code.
int SrvOnSpectatorJoin(int clientId, int unused);

// The operator's words for a refusal verdict, for the console line that
// names it; the request is the rider's as admission read it.
void SrvRefusalText(int verdict, const JoinRequest& r, char* out, size_t size);
// Writes a refusal's line, head (the line up to its clock) and the clock, at
// server time now, once an episode of the same head, with " (and N times
// since the line before)" after the head when it counted repeats.
void SrvTellRefusal(const char* head, int32_t now);
// What fell due at server time now (the server frame; cheap when nothing
// did), or, last, every count still untold (the end of the server world):
// "<head> again, N times since the line before" for an episode's untold
// repeats, and the count of the refusals no line named.
void SrvTellDueRefusals(int32_t now, int last);
// Forgets every refusal's episode and the minute's lines (event start).
void SrvClearRefusals();
// GE_SRV_CLIENT_DISCONNECT: 0, or 1 when no row in use has the client id.
int SrvOnClientDisconnect(int clientId, int reason);

// Binds the server's GameEntry handlers; app/main.cpp calls it beside
// GamBindEntries.
void SrvBindEntries();

// Clears the client table (event start).
void SrvClearClients();
// "Clients: riders (spectators)" on the console.
void SrvPrintClientCount();

// A random opaque colour of the given luminance (0.299 R + 0.587 G + 0.114 B).
uint32_t SrvRandomEntryColour(float luminance);

// The local time as "[h:mm d/m]" in a static buffer, overwritten by the next
// call.
const char* CliFormatClock();

// Sends the server, host and rider descriptions to the network layer. 0.
int SrvPublishServerInfo();
