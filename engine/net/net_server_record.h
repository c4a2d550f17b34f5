// The server record shared by the server's own files (lifecycle and peers,
// admission, the router and tick, the entity table); nothing outside the
// server reads it.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/core/state_codec.h"
#include "engine/net/net_entity.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_stats.h"
#include "engine/net/net_text_link.h"

namespace netsrv {

struct NetChallenge {
    NetAddress address;
    int32_t challenge;
    int32_t issued;
    int32_t used; // a row never filled matches nobody
    // A connection was admitted from this address: the next one is the same
    // rider joining again, whose old goodbye may still be on its way.
    int32_t admitted;
    // The address's refusals: named once an episode.
    NetRefusalEpisodes refusal;
};

struct NetBan {
    NetAddress address;
    int32_t reason;
};

// Answers to GETINFO and PING cost a datagram each and can be asked for with
// a forged sender: a few per second and address, and a ceiling for all.
constexpr int kLimitRows = 64;
constexpr int kLimitPerIp = 4;
constexpr int kLimitAll = 100;
struct NetLimitRow {
    uint8_t ip[16];
    int32_t windowStart;
    int32_t count;
    int32_t used;
};

struct ServerRecord {
    int32_t state;
    int32_t loopSocket;
    int32_t udpSocket;
    uint16_t port;
    uint16_t defaultPort;
    int32_t time;
    int32_t tickCount;
    int32_t remainder;
    int32_t stepsThisTick;
    int32_t correction;
    // The server time of the receive's last sweep of the peers, and a sweep
    // owed whatever the time (a server just started).
    int32_t sweptTime;
    int32_t sweepDue;
    char name[NET_SERVER_NAME_SIZE];
    int32_t passwordFlag;
    char password[NET_PASSWORD_SIZE];
    char location[NET_LOCATION_SIZE];
    int32_t adminPasswordFlag;
    char adminPassword[NET_PASSWORD_SIZE];
    int32_t maxClients;
    int32_t rate;
    int32_t maxPing;
    int32_t pollsDisabled;
    int32_t sessionBlobLength;
    uint8_t sessionBlob[NET_SESSION_BLOB_SIZE];
    int32_t option;
    int32_t nextClientId;
    char motd[NET_MOTD_SIZE];
    NetPeer peers[NET_MAX_PEERS];
    int32_t serverDataLength;
    uint8_t serverData[NET_SERVER_DATA_SIZE];
    int32_t serverInfoLength;
    uint8_t serverInfo[NET_SERVER_INFO_SIZE];
    int32_t hostDataLength;
    uint8_t hostData[NET_HOST_DATA_SIZE];
    NetServerCallback callback;
    NetChallenge challenges[NET_CHALLENGES];
    NetLimitRow limits[kLimitRows];
    int32_t limitWindow;
    int32_t limitCount;
    // Wrong join passwords slow their address down to one guess a second.
    NetGuessBrake joinBrake;
    NetRefusalLines refusalLines;
    int32_t linkMode; // 1: started by NetServerStartLocal, the UDP socket only
    // What a parent server sent about itself; nothing while there is none.
    int32_t parentInfoLength;
    uint8_t parentInfo[NET_SERVER_INFO_SIZE];
    int32_t entityUsable;
    int32_t uploadSlices;
    int32_t unpackedSize;
    int32_t packedSize;
    int32_t entityOption; // the server value sent with every SERVER_DATA
    StateSchema schema;
    NetEntity entities[NET_MAX_ENTITIES];
    // SERVERRESTART must bring a session blob of this length: the game copies
    // it into a fixed record.
    int32_t startBlobLength;
    NetByteList checkQueue; // sent to every peer on NEW
    NetByteList adminQueue; // sent to administrators
    NetPoll poll;
    // What this server would present entering a parent server.
    int32_t ownEnterLength;
    uint8_t ownEnter[NET_ENTER_CHECK_SIZE];
    // Messages that broke their layout; ignored.
    int32_t malformed;
    // The console's chat allowance and episode, as a peer's; the lines
    // naming chat held and queues overflowed, as a whole.
    int32_t consoleChatOwed;
    int32_t consoleChatAt;
    LogOnce consoleChatOnce;
    LogOnceLines chatLines;
    // Some peer's client or entity data waits for its allowance: the sweep
    // looks at the peers only then.
    int32_t relaysHeld;
};

extern ServerRecord gSrv;
extern NetBan gBans[NET_BANS];
extern int gBanCount;

// Wrap-safe difference of two ms clocks.
inline int32_t Since(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

inline int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int Raise(int type, int a, int b, int c)
{
    return gSrv.callback ? gSrv.callback(type, a, b, c) : 0;
}

inline int IsLocal(const NetAddress* a)
{
    return a->loopback == SOCK_KIND_LOOPBACK;
}

// The IP of an address as 16 bytes, IPv4 in its mapped IPv6 form.
void CanonicalIp(const NetAddress* a, uint8_t out[16]);
int SameIp(const NetAddress* a, const NetAddress* b);
// Sends a connectionless answer and logs it on the server channel.
void SendAnswer(int socket, const NetAddress* to, const void* data, int length);
void FreePeer(NetPeer* p);
// Queues a message on one peer's channel, whatever its state.
void Queue(NetPeer* p, const void* message, int length);
// One more chat line of a sender whose allowance stood at owed (thousandths
// of a line) at server time at: 1 and the line counted when it is within
// NET_CHAT_BURST lines at NET_CHAT_LINES_PER_S a second, else 0.
int ChatAllowed(int32_t* owed, int32_t* at);
// Queues ADDCHECKBUFFER / ADDADMINBUFFER (id, length, bytes) per entry.
void QueueList(NetPeer* p, int id, const NetByteList* list);
// Forgets the poll (a change of world) and frees the server's lists.
void ClearPoll();
// Samples every entity a client owns at the server time (network step).
void SampleEntities();

// Tells the refusals that fell due (the tick, when LogOnceSweepDue says so)
// or, last, every one untold (the stop).
void TellDueRefusals(int last);
// The same for the chat held past its allowance.
void TellDueChat(int last);
// Sends the client and entity data held past their senders' allowance
// where it has room again: once a sweep, the newest data.
void ReleaseHeldRelays();

// What the peers' message handlers share (net_server_msg.cpp).
// A length field and the bytes it announces, left in the message: 1 when
// the length is negative, above max or past the end of the message.
int ReadBlock(BinBuffer* r, int max, const uint8_t** outBytes, int* outLength);
// Counts a message that broke its layout and ignores it: 1.
int Malformed();
// id, then each value, then optionally the bytes with their length, into
// out: the length written.
int Build(uint8_t* out, std::initializer_list<int32_t> values, const uint8_t* bytes = nullptr, int n = -1);

// A peer's POLL_CREATE and VOTE, the reader after the id (net_server_poll.cpp).
int HandlePollCreate(NetPeer* p, BinBuffer* r);
int HandleVote(NetPeer* p, BinBuffer* r);

// The upstream link to a hub (net_server_upstream.cpp).
// A start's host record (or none: no upstream, ready). 1 when it is unusable.
int UpstreamBegin(const NetServerHostSettings* host);
int UpstreamActive();
// CHALLENGE and CONNECTION_ANSWER addressed to this server as a hub's
// answers (reader after the id); the answer gives 1 for a refusal.
int UpstreamHandleChallenge(const NetAddress* from, BinBuffer* reader);
int UpstreamHandleAnswer(const NetAddress* from, BinBuffer* reader);
// A datagram from the hub's address onto the upstream channel or to the
// hub-message handler: 0, or 1 when it is not the hub's.
int UpstreamRoute(const NetAddress* from, const uint8_t* data, int length);
// The receive step's part: acknowledgements and delivered hub messages.
void UpstreamReceive();
// The tick's part before the game steps: 2 when the game steps run, else the
// tick's result.
int UpstreamTick(int steps);
// The network step's part: the upstream channel's sends.
void UpstreamStepChannel();
// The stop: DISCONNECTION to the hub, the channel freed.
void UpstreamStop();

} // namespace netsrv
