// The multiplayer client: joining a server, the queue of deferred events and
// world-building steps, the rider slots of every rider of the event, the
// list of connected clients and the record about the local client, and the
// world builder the connection page runs once a frame until the client has
// entered the race world.
#pragma once

#include <cstdint>
#include <span>

#include "game/multiplayer/cli_display.h"
#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/pfx.h"
#include "game/presentation/preload.h"
#include "game/presentation/rdr_scene.h"
#include "game/presentation/rdr_visual.h"
#include "game/replay/rpl_stream.h"
#include "game/shell/session_setup.h"
#include "interface/bike_records.h"
#include "interface/world_records.h"

constexpr int CLI_SLOTS = 50;
constexpr int CLI_CLIENTS = 100;
constexpr int CLI_PAYLOAD_SIZE = 2000;
constexpr int CLI_TEXT_SIZE = 32;

// ---- Joining ----------------------------------------------------------------

// Fills a rider's (spectator 0) or a spectator's request from the profile.
int CliFillJoinRequest(JoinRequest* request, int spectator);
// Enter actions of the "race" and "spectate" layer modes: the request is
// built and the network client started towards gJoinTarget.address. 0.
int CliStartRace();
int CliStartSpectate();
// Leave action of both: the client disconnects and any server stops. 0.
int CliStopJoin();
// Why a join ended before the world was built, from the client's result
// (a NetRefusal, or the time-out) with its two details as
// EngNetClientGetState gives them: for a game refusal or a ban the second
// is the server's verdict or ban reason. Into out, cut to size. 0.
int CliJoinFailureText(int reason, int detail, int extra, char* out, int size);
// The "world_connection" page: on its first frame the "race" layer is
// pushed with the connection page. Bound by CliBindEntries.
int BrwOpenWorldConnection(int arg);
int BrwUpdateWorldConnection();
int BrwCloseWorldConnection();
void BrwBindWorldConnection();

// ---- The event queue ----------------------------------------------------------

enum CliQueueType {
    CLI_Q_TRACK = 1,
    CLI_Q_INIT = 2,
    CLI_Q_BIKE_DATA = 3,
    CLI_Q_TYRE_WEAR = 4,
    CLI_Q_PRELOAD = 5,
    CLI_Q_TRACK_GRAPHICS = 6,
    CLI_Q_MISC = 7,
    CLI_Q_BIKE_GRAPHICS = 8,
    CLI_Q_RACE_DATA = 9,
    CLI_Q_CHAT = 10,
    CLI_Q_SHARED_DATA = 11,
    CLI_Q_POLL = 12,
    CLI_Q_RIDER_CONNECTED = 13,
    CLI_Q_CLIENT_MESSAGE = 14,
    CLI_Q_RIDER_JOINED = 15,
    CLI_Q_DISCONNECTED = 16,
    CLI_Q_PING_WARNING = 17,
    CLI_Q_ENTITY_DATA = 18,
    CLI_Q_WORLD_TILE = 19,
};

// What a preload entry (type 5) loads; a is one of these.
enum CliPreloadKind {
    CLI_PRELOAD_BIKE = 0,
    CLI_PRELOAD_RIDER = 1,
    CLI_PRELOAD_ANIMATION = 2,
    CLI_PRELOAD_HELMET = 3,
    CLI_PRELOAD_STAND = 4,
    CLI_PRELOAD_STAND_BIKE = 256,
};

struct DeferredMessage {
    int32_t type;
    int32_t a;
    int32_t b;
    uint8_t payload[CLI_PAYLOAD_SIZE];
};

struct CliQueue {
    DeferredMessage* entries;
    int count;
    int capacity;
    int position; // 1-based entry the builder works on; 0 none yet
    int idle;     // the builder has caught up with the queue
    int loading;  // handlers queue while set
    int syncDone; // the engine reported the end of the synchronisation
    int entered;  // the builder told the engine the client enters
    int aborted;  // the server's checks failed: nothing more is built
};
extern CliQueue gCliQueue;

// Starts a load: the previous queue discarded, loading set. Called when the
// connection page opens.
void CliBeginLoading();
// Appends an entry; length payload bytes are copied when payload is given
// (at most 2000). 0, or 1 with nothing appended when the queue cannot grow.
int CliQueueMessage(int type, int a, int b, const void* payload, int length);
// Appends the loading plan after the server's race data. 0, or 1 when an
// entry could not be appended.
int CliAppendLoadingPlan();
// The queue freed; the flags cleared.
void CliFreeQueue();

// Handlers of the client events; each returns 0.
int CliOnSyncDone();
int CliOnRiderConnected(int clientId, int synced);
int CliOnClientInfo(int clientId, int b);
int CliOnChat(int sequence);
int CliOnSharedSetup(int sequence);
int CliOnPoll(int a, int b);
int CliOnDisconnected(int clientId, int reason);
int CliOnLocalEntryRemoved();
int CliOnRiderJoined(int clientId);
int CliOnMaxPingWarning();
int CliOnEjected();
int CliOnEntityDataMsg(int key);
int CliOnWorldDataMsg(int rowAndTile, int b);

// ---- Rider slots, client list, local record ----------------------------------

struct RiderSlot {
    int32_t inUse;
    int32_t physicsBike;
    int32_t left;
    int32_t raceNumber;
    char bikeId[CLI_TEXT_SIZE];
    char bikePaint[CLI_TEXT_SIZE];
    char riderModel[CLI_TEXT_SIZE];
    char helmet[CLI_TEXT_SIZE];
    char helmetPaint[CLI_TEXT_SIZE];
    char suitPaint[CLI_TEXT_SIZE];
    char ridingStyle[CLI_TEXT_SIZE];
    int32_t loadLevel; // 0 nothing, 1 loaded, 2 visual only, 3 replay row and logo only
    BikeGfx visual;
    int32_t visualState; // 0 complete, 1 cached without paints, 2 reduced, 3 failed
    RiderEffects emitters;
    int32_t cameraSlot;
    int32_t remote;
    int32_t bikePresent;
    int32_t entityKey;
    int32_t remoteBike;
    int32_t nameTag;
    int32_t entityPresent;
    BikeTelemetry telemetry; // first int: valid / riding
    int32_t standaloneBike;
    int32_t rangesFlag;
    BikeSetup setup;
    int32_t standIndex; // -1 none
    StandModel standVisual;
    int32_t standState; // 0 complete, 1 from cache without paint, 2 not created
    float showroomFrontSusp;
    float showroomRearSusp;
    float parkedRun;
    int32_t replayRow;
    int32_t lapMark;
    int32_t teamLogo; // -1 none
    // Track position, kept by the client frame.
    int32_t trackValid;
    float trackAlong;
    float trackSpeed;
    float trackLateral;
    int32_t placementSeen; // 256 + the placement byte last fed to the race copy, 0 none
};

struct ClientListEntry {
    int32_t inUse;
    int32_t clientId;
    char name[CLI_TEXT_SIZE];
    int32_t synced;
    int32_t spectator;
    int32_t slot; // 1-based rider slot, 0 none
    int32_t rating;
    int32_t ratedRaces;
    uint32_t colour;
};

struct LocalClient {
    int32_t inUse;
    int32_t clientId;
    char name[CLI_TEXT_SIZE];
    int32_t entered;
    int32_t spectator;
    int32_t rating;
    int32_t ratedRaces;
    uint32_t colour;
};

// The slots belong to the client: every screen reads them through
// CliSlots, and the few changes made from outside the client go through the
// named calls below.
std::span<const RiderSlot, CLI_SLOTS> CliSlots();
// The visual and the stand pair of slot index (0..49), which the screens
// pose, show, hide and sound; null when index is out of range.
BikeGfx* CliSlotVisual(int index);
StandModel* CliSlotStand(int index);
// Slot index's bike standing still at a track position (centre-line
// distance, lateral offset, heading in degrees): its telemetry copy gets the
// parked pose and its stand pair is placed there when the bike has a stand
// (then 0, else 1, also for an index out of range). placement (sixteen
// floats, may be null) gets the placement frame.
int CliParkSlot(int index, const float* position, float* placement);
// Where the reset put slot index's bike, standing: its kept track position.
void CliSetSlotTrackPosition(int index, float along, float lateral);
// The setup and telemetry copy of slot index, which a replay decodes its
// samples into; null when index is out of range.
BikeSetup* CliSlotSetup(int index);
BikeTelemetry* CliSlotTelemetry(int index);
// Slot index (0..49) replaced whole, as a replay fills its riders from the
// file; out-of-range indexes are ignored.
void CliSetSlot(int index, const RiderSlot& slot);
extern int gLocalRiderSlot; // 1-based, 0 none
extern ClientListEntry gClientList[CLI_CLIENTS];
extern LocalClient gLocalClient;
// 150 wear bytes: front then rear, 25 sets of three each.
extern uint8_t gTyreSetWear[2][25][3];
// Set once the connection page saw the client enter the world.
extern int gCliWorldEntered;
// The folder of the local rider's bike when the engine refused to build it:
// the start is refused (the connection page says so) and the client leaves
// the server; "" otherwise, and again at each join.
extern char gCliBikeRefused[CLI_TEXT_SIZE];

// A client connecting: 0, or 1 when the list is full, the bike is not
// installed or no slot is free.
int CliLoadRemoteRider(int clientId, int synced);
// A listed client starting to ride: 0, or 1 when it is not listed, its bike
// is not installed or no slot is free.
int CliLoadJoinedRider(int clientId);
// Marks the client synced: 0, or 1 when not listed.
int CliFindClient(int clientId);
// The local client becomes a rider: 0, or 1 when the bike is not installed
// or no slot is free.
int CliSetupLocalEntry();
// Leaves the race world and shows the bike choice for the same server. 0.
int CliReturnToBikeChoice();
// One use more of the bike (catalogue index, -1 none), helmet and rider
// model; names not installed are skipped. 0.
int CliCountUsage(int bikeIndex, const char* helmet, const char* riderModel);

// A free slot's index (0..49), -1 when all are in use.
int CliFirstFreeSlot();
// The first slot in use with this race number, -1 when none.
int CliFindSlotByRaceNumber(int raceNumber);
// The replay screens' picks: the index of the n-th slot in use (0-based n,
// in index order; past the last one the last one), -1 when none is in use or
// n < 0; and the first slot in use with the race number, -1 when none or the
// number is negative.
int PitNthRiderSlot(int n);
int PitFindRiderSlot(int raceNumber);
// A fresh slot (no stand, logo or replay row) with the join data's race
// number and texts.
void CliOpenSlot(RiderSlot* slot, const JoinRequest& j);
// The team logo, with the bike paint's palette when it is catalogued.
void CliLoadTeamLogo(RiderSlot* slot, int bike);
// Every slot, the client list and the local record zeroed.
void CliClearSlots();
// The slots as the race scene draws them, the local rider's index with
// them.
void CliSceneSlots(RdrSceneSlots* out);

// The client's own bike and files, shared by the world build and the local
// entry: the local bike in world 1, its animations, the tyre-set wear,
// entering data, default setups and the garage bike. 0, or 1 when the bike
// is missing or the engine refuses to build it (then named in log.txt and
// in gCliBikeRefused, and the client has left the server).
int CliCreateLocalBike(RiderSlot* slot, int spectator);
// The local slot's graphics and plug-in record (world build step 8 and the
// local entry). 0.
int CliLoadLocalGraphics(RiderSlot* slot);
// The plug-in EventInit record of the local rider. 0.
int CliSendEventInit(const RiderSlot* slot);

// ---- Building the world -----------------------------------------------------

// Works on the current queue entry, advances, and returns the type of the
// next entry (0 when none) with its a and b.
int CliBuildWorld(int* a, int* b);
// The rows of a check failure so far; cleared at the start of a load.
int CliMismatchCount();
const uint8_t* CliMismatchRow(int index); // 40 bytes
// Binds the client's GameEntry handlers, layer modes and the connection
// page into the shell. Called once at program start.
void CliBindEntries();

// The join's share of the connection page (menus): begins the load, sending
// the new choices over a running connection. 0.
int CliJoinBegin(int arg);
// Builds the world once (a frame's worth) and notes when the client is in;
// the sync stage of CliBuildWorld with its a and b.
int CliJoinBuild(int* a, int* b);
// A connection ended for reason with its details (the client's result): said
// once on the error output; 1 when the join came from the command line and
// ends with it.
int CliJoinFailed(int reason, int detail, int extra);
// The bare connection screen CliBindEntries binds until the menus bind
// their page: builds once a frame, goes back when the connection ends.
int CliJoinScreenUpdate();

// ---- Message log, shared setups, chat and polls ------------------------------

constexpr int CLI_LOG_LINES = 100;
constexpr int CLI_SHARED_SETUPS = 10;
constexpr uint32_t CLI_RED = 0x0000FF;
constexpr uint32_t CLI_GREY = 0x7F7F7F;
constexpr uint32_t CLI_LIGHT_RED = 0x7F7FFF;

struct MessageLogLine {
    char name[100]; // empty for a system line
    char text[152];
    uint32_t colour; // 0xAABBGGRR, alpha always 0xFF
    int32_t time;    // run clock (ms) when stored
    int32_t sequence;
};

// The ring's bookkeeping; the viewers set lastSeen.
struct MessageLogState {
    int count;      // 0..100
    int writeIndex; // the oldest line once the ring is full
    int sequence;   // the last number given
    int lastSeen;
    // A line no one may miss (the server gone): the menus' chat window opens
    // by itself while it is newer than lastSeen.
    int mustShow;
};

// A setup another rider shared for the local rider's bike.
struct SharedSetupSlot {
    int32_t inUse;
    BikeSetup setup;
    char setupName[100];
    char senderName[32];
};

// The shared-setup data message (data kind 0) one client sends another.
struct SharedSetupMessage {
    char bikeId[32];
    char setupName[100];
    BikeSetup setup;
};
static_assert(sizeof(SharedSetupMessage) == 848, "shared-setup message");

extern MessageLogLine gMessageLog[CLI_LOG_LINES];
extern MessageLogState gMessageLogState;
extern SharedSetupSlot gSharedSetups[CLI_SHARED_SETUPS];
// The sequence number of the newest chat line the race HUD has shown; the
// chat page reads it.
extern int gLastShownChatSeq;

// The latest poll as the pit's race page tells it: the line that announced
// it, then the line of its result or of its refusal. Both empty until a poll
// of this race world was asked.
struct PollNotice {
    char asked[152];
    char outcome[152];
};
extern PollNotice gPollNotice;

// Empties the log (a race world starts to load).
void CliClearMessageLog();
// The index-th line oldest first (0..count-1); null beyond.
const MessageLogLine* CliLogLine(int index);
// The language text of key, cut to size.
void CliText(const char* key, char* out, int size);
// 0 when lapNumber is not the rider's best lap of the session, 1 when it is,
// 2 when he also leads (best lap in timed sessions, fastest lap in the race).
int CliBestLapFlag(int raceNumber, int session, int lapNumber);
// The local rider's slot, null for a spectator or before the local entry.
const RiderSlot* CliLocalSlot();
// The client-list row of a client id, null when not listed.
ClientListEntry* CliFindListed(int clientId);

// A client's name as polls show it: "%d %s" for a rider with a slot, the
// name alone otherwise. 0, or 1 with out empty when the id is neither ours
// nor listed.
int CliPollDisplayName(int clientId, char* out, int size);
// The text of a poll of kind and value with its bytes (at least 4). 0, or 1
// with out empty when the kind or value has none, or the target of an eject
// or kick is not known.
int CliPollText(int kind, int value, const uint8_t* bytes, char* out, int size);
// Poll refusals: reason 1..3 from the network, 4 with detail 1 or 2 from the
// race server. 0.
int CliShowPollRefused(int reason, int detail);
// After a rider token ("#n" a riding race number, else the unique start of a
// listed name) and its trailing blanks, with *id the client; null when none
// or ambiguous.
const char* CmdFindRider(int* id, const char* text);
// A typed line: chat, "@rider" private chat, or a "!" command sent directly
// with privileges, else as a poll. 0 when something was sent, else 1.
int CmdHandleChatLine(const char* line);

// ---- The client frame ----------------------------------------------------------

// A contact event of the physics world's event buffer: each party a class
// (4 local bike, 5 remote bike) and an id.
using CliContactEvent = WorldEventInfo;

// The name-tag set of the world's riders; 0 none.
extern int gCliNameTagSet;

// Where the local client looks from, which the client frame reports to the
// server with every client data message: the followed rider's entity key (0
// none), the camera matrix and its velocity. The pit box, the on-track views
// and a replay following live write it.
struct CliViewpoint {
    int32_t followedEntity;
    float matrix[16];
    float velocity[3];
};
extern CliViewpoint gCliViewpoint;

// The head yaw the on-track view publishes each frame, degrees -180..180; the
// rider's head-turn gesture follows it. The world build sets it to 0.
extern float gViewHeadYaw;

// Before each network tick's step: the local rider's aids, steering mode and
// controls into his bike (nothing for a spectator). 0.
int CliApplyRiderAids(int unused);
// After the step: stall boxes, remote riders, the session setup, departed
// riders, the race copy, the clock, contact spans, the own entity and tyre
// wear. 0.
int CliUpdateFrame(int tickMs, int networkTime);
// The race numbers of a contact's two parties, -1 where none. 0.
int CliContactRaceNumbers(const CliContactEvent* event, int* a, int* b);

// ---- Race data, log, chat and polls ----------------------------------------------

// The client's copy of the event weather (race-data class 9).
extern EventWeather gCliEventWeather;

// Appends a line to the message log; a system line has an empty name. 0.
int CliLogMessage(const char* name, const char* text, int colour);
int CliLeaveWorld();
// Handler of a race-data game message: queued while the world loads, else
// applied. 0.
int CliDispatchRaceData();
// The weather of a session (negative: the current one) of a testing day or
// race weekend; null for any other event kind.
const SessionWeather* CliWeatherForSession(int session);
// Race notifications, each on its payload record. 0.
int CliOnLap(const void* payload);
int CliOnLapStart(const void* payload);
int CliOnSplit(const void* payload);
int CliOnSpeed(const void* payload);
int CliOnSession(const void* payload);
int CliOnSessionState(const void* payload);
int CliOnCommunication(const void* payload);
int CliOnEntryRemoved(const void* payload);
int CliOnEntryPitStall(const void* payload);
// Wheel 0 front, 1 rear; index 0..24 (others ignored); three wear bytes. 0.
int CliOnTyreSetWear(int wheel, int index, const uint8_t* bytes);
// Client id -1 is the server; 1 for an id not in the client list.
int CliHandleDisconnect(int clientId, int reason);
int CliShowMaxPingWarning();
int CliShowEjected();
int CliOnEntityData(int key);
int CliOnWorldDataTile(int row, int tile);
// The local rider's working setup (gLocalSetup) from a stored setup name,
// through the garage's name rules; the bike and the server get it. 0.
int CliLoadSessionSetup(const char* name);
// The default setup of the current session and its weather, loaded; clears
// the session-changed flag of gLocalSetup. 0.
int CliSwitchSessionSetup();
// Chat and shared-data ring entries (1 when the sender is not listed or the
// ring no longer holds the entry) and poll events (opened 1, closed 0).
int CliShowChat(int sequence);
int CliStoreSharedSetup(int sequence);
int CliShowPoll(int pollId, int opened);
