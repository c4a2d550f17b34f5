// netload: a load harness for the game server. N headless bots in one
// process, each with its own client record and UDP socket, ride against an
// in-process server (with a transport-level stand-in for the race game) or a
// server at an address, and the harness reports what the network did.
//
// The bots' game answers sit behind NetloadBotGame; the synthetic one rides
// each bot round a loop with the rider-state schema's 52 fields; the race
// game's joins a race-game server as a player's game would.
#pragma once

#include <cstdint>

struct NetClient;

// ---- The bots' game --------------------------------------------------------

// The rider-state schema's 52 field words and 177 parameters for a track box.
constexpr int NETLOAD_SCHEMA_FIELDS = 52;
constexpr int NETLOAD_SCHEMA_PARAMS = 177;
// Unpacked bytes of one rider state under that schema.
constexpr int NETLOAD_STATE_BYTES = 264;
void NetloadRiderSchema(const float boundsMin[3], const float boundsMax[3], int words[NETLOAD_SCHEMA_FIELDS],
                        float params[NETLOAD_SCHEMA_PARAMS]);

struct NetloadBotGame {
    // CONNECTION's client data of bot i into out (NET_CLIENT_DATA_MAX bytes
    // of room): its length.
    int (*joinData)(int bot, uint8_t* out);
    // At FINISH: the schema, the world rows, the check buffers and the
    // entering data the game gives the client before it enters.
    void (*buildWorld)(int bot, NetClient* c);
    // The bot's own rider at a network step: 1 with its entity key, flag and
    // unpacked state (NETLOAD_STATE_BYTES), 0 while it has none.
    int (*ownState)(int bot, NetClient* c, int step, int* outKey, uint8_t* outFlag, void* outState);
    // The game's identity the server must share (CONNECTION).
    const char* gameId;
    int dataVersion;
    // 1: the bots run the stand-in's numbered streams (DATA up, class 99 down).
    int streams;
    // Every GAME_MESSAGE a bot receives (may be null).
    void (*gameMessage)(int bot, NetClient* c, int cls, int subtype, const uint8_t* payload, int length);
    // After the run's clients are gone (may be null).
    void (*end)();
    // Once per 30 ms frame before the bots tick: the game's own simulation
    // (may be null).
    void (*frame)();
};

// Bytes of the entity data a bot sends with -datarate: about what a player's
// game sends when a setup is committed.
constexpr int NETLOAD_ENTITY_DATA_BYTES = 1300;

// The synthetic game: one rider per bot on a loop of 400 m, the entering
// blob the stand-in server asks for.
const NetloadBotGame* NetloadSyntheticGame();

// The race game from the installed program folder (content beside the
// program): bot i asks to ride the folder's bike i (of those its data files
// sum), loads the track the server names and answers the server's checks
// from the folder. Null (said on stderr) when the folder has no such bike.
const NetloadBotGame* NetloadRaceGame(const char* folder);
// The race messages bot i received, in order, until the race game is
// released: their count.
struct NetloadRaceMessage {
    int cls;
    int subtype;
    int first; // the payload's first int32 (a notice's session, say); 0 when shorter
};
int NetloadRaceLog(int bot, const NetloadRaceMessage** outMessages);
// The game's rider-state codec, which only a program may bind (a tool
// library links no game library): the schema from the track bounds and the
// telemetry packer. Without it the bots join and listen but do not ride.
struct BikeTelemetry;
struct NetloadRiderCodec {
    int (*initSchema)(int* fieldCount, int* words, float* params, const float* trackMin, const float* trackMax);
    int (*pack)(uint8_t* image, const BikeTelemetry* t);
};
void NetloadRaceSetCodec(const NetloadRiderCodec* codec);
// What bot i's rider did: frames stepped on track, frames released to ride,
// its current world (1..3, 0 none) and the times its bike was rebuilt.
struct NetloadRaceRiding {
    int framesOnTrack;
    int framesRiding;
    int gridPlacements;
    int world;
    int builds;
    int stops;      // times the world's guard stopped its bike
    float distance; // m ridden along the line
};
int NetloadRaceRider(int bot, NetloadRaceRiding* out);
// 1: every second join of a bot (a connect/disconnect cycle) comes with a
// user id never used before; 0 (default): a bot is always the same user.
void NetloadRaceSetFreshIds(int on);
// What the bots say and vote: say (null or empty: nothing) as public chat
// once in each world a bot enters, or with sayRate above 0 that many times a
// second from then on; votes[i] ('y' yes, 'n' no, anything else or past its
// end: no vote) bot i's answer to every poll it may vote on.
void NetloadRaceSetTalk(const char* say, const char* votes, int sayRate);
// The number of this process's first bot: bots of several processes riding
// on one server are users and riders of their own. 0 by default.
void NetloadRaceSetFirstBot(int first);
// A hostile peer's claim: above 0, each bot's state says its bike moves at
// this speed (m/s) along its heading, whatever it really does. 0 by default.
void NetloadRaceSetClaimSpeed(float metresPerSecond);
// A hostile peer's placing: nonzero, each bot's state carries a placement
// byte other than the state before it, as if its bike were put back at every
// state. 0 by default.
void NetloadRaceSetReplace(int everyState);
// Frees the race game's logs, track and physics.
void NetloadRaceRelease();

// ---- The in-process server's stand-in for the race game ----------------------

// Starts the server on port 0 (the system picks) with the stand-in's
// callback: it admits everyone the transport admits, asks each peer for the
// synthetic entering blob, gives each entered peer one entity, owns a
// 256 x 256 world-data grid of which it changes a few tiles every step, and
// streams numbered game messages to each entered peer. 1 when the server
// does not start.
int NetloadServerStart(int maxClients, int rate, uint16_t* outPort);
void NetloadServerStop();
// The key of the entity the stand-in gave that client; 0 when none.
int NetloadServerEntityKey(int clientId);
// Numbered messages the server sent per step (0 stops the stream).
void NetloadServerSetStream(int on);
// Anomalies in the bots' numbered DATA stream as the server saw it.
void NetloadServerStreamFaults(int64_t* outLost, int64_t* outDoubled);

// ---- The run -----------------------------------------------------------------

struct NetloadOptions {
    int bots;
    double seconds;
    int rate;        // bytes per second asked for; 0 = LAN (unlimited)
    int lagMs;       // lag simulation
    int lossPercent; // lag simulation
    int ipv6;        // connect to [::1] instead of 127.0.0.1
    int cycles;      // connect/disconnect cycles during the run
    int samePort;    // cycles reconnect from the same port
    int maxClients;  // the in-process server's
    char server[64]; // "host:port" of a server elsewhere; empty: in-process
    int dataRate;    // entity data each bot sends a second in the world; 0 none
    const NetloadBotGame* game;
};
void NetloadDefaults(NetloadOptions* options);

// Joins are counted at their answers, each bot's every join (its first and
// every cycle's): a join refused and then made good by the next is in both.
struct NetloadReport {
    int admitted;
    int refused[8];                          // by NetRefusal
    int gameRefusals[16];                    // NET_REFUSE_GAME by the game's verdict (15: any above)
    int notAnswered;                         // left or at the run's end without an answer
    int inWorld;                             // bots in the world at the run's end
    int handshakeRetries;                    // joins begun again after the handshake timed out
    double stepMeanMs, stepP99Ms, stepMaxMs; // in-process only
    double inPerClient, outPerClient;        // bytes per second, as the sockets count
    double updateRatio;                      // SERVER_DATA per network step in the world
    int largestDatagram;
    int64_t lost, doubled, reordered; // numbered reliable streams, both ways
    int64_t droppedDatagrams;         // malformed or oversize at the socket layer
    int64_t residentStartKb, residentEndKb;
};

// Runs the load; 0 when every stream arrived whole and in order and no
// datagram was oversize, 1 when not, -1 when the server or the address
// failed (said on stderr; the report is empty).
int NetloadRun(const NetloadOptions* options, NetloadReport* report);

// The run in pieces, for benchmarks and tests that drive it themselves:
// begin (server and bots started; 1 when the server or address fails),
// frames of 30 ms (the server step's time in ms when in-process), the start
// of the traffic measure, a bot leaving and coming back, and the end (the
// report filled, everything stopped; as NetloadRun's result). The options
// and report must outlive the run.
int NetloadBegin(const NetloadOptions* options, NetloadReport* report);
double NetloadFrame();
// The thread CPU time of the last frame's server step, ms.
double NetloadLastStepCpuMs();
void NetloadMeasureFromHere();
void NetloadCycleBot(int index);
NetClient* NetloadBotClient(int index);
// The index-th chat text bot received in this run (oldest first; each is
// also said on the standard output as "bot <n> heard <sender>: <text>");
// null past the last.
const char* NetloadHeard(int bot, int index);
int NetloadEnd();
// One join's answer counted into the report: admitted (in the world), or
// refused by its reason (and by the game's verdict), or never answered.
void NetloadCountJoin(NetloadReport* report, const NetClient* client);
void NetloadPrint(const NetloadOptions* options, const NetloadReport* report);
