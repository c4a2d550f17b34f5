// What an operator asks of a long-running server: how long its network steps
// take (the game's side of a step and the whole tick that ran it, kept in
// small histograms of about 3 % resolution so that counting a step costs two
// clock reads and an increment), and how many connections it refused and
// dropped, by reason, and a console line for each refusal it makes on its
// own. Kept for the life of the process, across server starts.
#pragma once

#include "engine/core/log_once.h"

#include <cstdint>

struct NetAddress;

// Buckets: 1 us each below 32 us, then 32 per octave up to 2^32 us.
constexpr int NET_STEP_TIME_BUCKETS = 32 + 27 * 32;

struct NetStepTimes {
    uint32_t counts[NET_STEP_TIME_BUCKETS];
    int64_t total;
};

// Each measure twice: by the wall clock (what the riders see) and by the
// thread's processor time (the server's own cost on a busy machine).
struct NetServerStats {
    NetStepTimes game, gameCpu;   // the game's step and frame events of each network step
    NetStepTimes whole, wholeCpu; // each server tick that ran a step: receiving, steps, sends
    // The process's processor time when the first step was counted: the
    // summary's share per step of everything the process spent since, the
    // 5 ms passes between steps with their waits and datagrams too, which
    // the step times leave out.
    uint64_t processCpuAtFirstUs;
    int64_t refusals[8]; // connection answers refused, by NetRefusal
    int64_t drops[6];    // peers dropped, by NetDropReason
    // Chat lines dropped past their sender's allowance (the console's
    // among them), relays passed over at a rider's full queue (chat, the
    // rest), peers dropped for a reliable queue they let overflow.
    int64_t chatHeld, consoleChatHeld, announcementsHeld;
    int64_t chatRelaysDropped, relaysDropped;
    int64_t overflows;
};

// Counts one duration of us microseconds.
void NetStepTimesAdd(NetStepTimes* times, uint64_t us);
// The duration below which the fraction q (0..1) of those counted lie, in
// ms, as the middle of its bucket; 0 when none was counted.
double NetStepTimesPercentileMs(const NetStepTimes* times, double q);

const NetServerStats* NetServerGetStats();
void NetServerClearStats();
// The game's side of one network step, and a whole tick that ran steps, us
// of wall clock and of processor time.
void NetServerCountStepTime(uint64_t us, uint64_t cpuUs);
void NetServerCountTickTime(uint64_t us, uint64_t cpuUs);
void NetServerCountRefusal(int reason);
// Where the network layer's own refusals are told (the runtime binds the
// console); null, the default, tells no one.
using NetServerConsoleFn = int (*)(const char* line);
void NetServerSetConsole(NetServerConsoleFn print);
// A refused address's episodes, one per reason of the network layer's own,
// kept with its challenge row: the first refusal of a reason is named, its
// repeats are counted and told at most once a minute. An episode ends after
// a quiet spell of the server's time, whatever the requests say. The
// server's refusal lines as a whole are bounded (log_once.h): a crowd of
// addresses (one sender on many ports) is told as a count, and so are the
// untold repeats of a row given to another address.
using NetRefusalOnce = LogOnce;
using NetRefusalLines = LogOnceLines;
constexpr int32_t NET_REFUSAL_QUIET_MS = LOG_ONCE_QUIET_MS;
constexpr int32_t NET_REFUSAL_TELL_MS = LOG_ONCE_TELL_MS;
constexpr int NET_REFUSAL_LINES = LOG_ONCE_LINES;

// The reasons the network layer names itself, each with an episode of its
// own: a ban after "the server is full" is named at once.
enum NetOwnRefusal { NET_OWN_REFUSAL_FULL, NET_OWN_REFUSAL_PASSWORD, NET_OWN_REFUSAL_BANNED, NET_OWN_REFUSALS };
// The episode index of a NetRefusal, or -1 for one the layer does not name.
int NetOwnRefusalOf(int reason);

// One address's episodes, and the ban reason its banned line names.
struct NetRefusalEpisodes {
    NetRefusalOnce once[NET_OWN_REFUSALS];
    int32_t banReason;
};

// "Refused: <address> - <why>" for a refusal of the network layer's own (a
// full server, a wrong password, a ban; detail is the ban's reason) at server
// time now, once an episode of the address and reason (kept: null keeps
// none), with " (and N times since the line before)" when it counted
// repeats. The game tells its own verdicts with the rider's name.
void NetServerTellRefusal(const NetAddress* from, int reason, int detail, NetRefusalEpisodes* kept,
                          NetRefusalLines* all, int32_t now);
// The row that kept an address's episodes is given to another address: their
// untold repeats join the unnamed count.
void NetServerForgetRefusal(const NetRefusalEpisodes* kept, NetRefusalLines* all);
// What fell due, in a sweep of the server's tick (LogOnceSweepDue says when;
// the server's stop makes the last): one address's episodes, each with
// untold repeats giving "Refused again: <address> - <why>, N times since the
// line before"; then the end of the sweep, with the count of the refusals no
// line named when it is due.
void NetServerTellDueRefusals(const NetAddress* from, NetRefusalEpisodes* kept, NetRefusalLines* all, int32_t now,
                              int last);
void NetServerEndRefusalSweep(NetRefusalLines* all, int32_t now, int last);
void NetServerCountDrop(int reason);
// A chat line of a peer (from; null: the console) dropped past the chat
// allowance at server time now, or (announcement 1) its client or entity
// data not passed on to everybody past the same allowance: counted, and
// told "Chat: ..." once an episode of that sender (once), its repeats in the
// line after, the lines of the server as a whole bounded by all.
void NetServerTellChatHeld(const NetAddress* from, int clientId, int announcement, LogOnce* once, LogOnceLines* all,
                           int32_t now);
// The repeats of a sender's held chat (as NetServerTellChatHeld) that fell
// due, in a sweep of the server's tick or, last, at its stop.
void NetServerTellDueChat(const NetAddress* from, int clientId, int announcement, LogOnce* once, LogOnceLines* all,
                          int32_t now, int last);
// Ends a chat sweep: the count of lines no line named, when due.
void NetServerEndChatSweep(LogOnceLines* all, int32_t now, int last);
// Relays passed over at a rider's full queue: chat 1 for chat lines.
void NetServerCountRelaysDropped(int chat, int count);
// A relay passed over for the receiver to (its queue holds its bound of
// relays): told "Relays: ..." once an episode of that receiver (once), its
// repeats by the sweep, within the lines of all.
void NetServerTellRelayPassed(const NetAddress* to, int clientId, LogOnce* once, LogOnceLines* all, int32_t now);
// The untold repeats of that episode that fell due, in a sweep of the
// server's tick or, last, at its stop.
void NetServerTellDueRelayPassed(const NetAddress* to, int clientId, LogOnce* once, LogOnceLines* all, int32_t now,
                                 int last);
// A peer dropped for its reliable queue passing the channel's bound:
// counted and told "Dropped: ...", within the lines of all.
void NetServerTellOverflow(const NetAddress* from, int clientId, LogOnceLines* all, int32_t now);
// The operator's summary: line 0 the step times, line 1 the refusals and
// drops with the largest datagram the server sent, line 2 the chat and
// relays dropped. 1 past the last line.
int NetServerFormatStats(int line, char* out, int size);
