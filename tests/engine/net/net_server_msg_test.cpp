// A whole session after the handshake over real UDP (127.0.0.1 and ::1) and
// the loopback slot: synchronisation and entering, a refused entering, chat
// and data, a poll on a driven clock, pings and their limit, eject, ban,
// administrator grant, a world change and leaving; then the server's side of
// every message, broken in every length, changing nothing.
#include "engine/net/net_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/net/net.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server_record.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"

namespace {

using Event = std::vector<int>;

// Everything the callbacks record for one test. An index is the client's slot in gClients, and
// SetUp starts each session test with a fresh Log. Join empties only its client's event list, so
// the chat, data and check count of a slot outlive a rejoin within a test.
struct Log {
    std::vector<Event> server;
    std::vector<Event> client[4];
    std::vector<std::string> chat[4];
    std::vector<std::vector<uint8_t>> data[4];
    // -1 means that no FINISH was seen yet, which a count of 0 buffers could not tell apart.
    int checksAtFinish[4] = {-1, -1, -1, -1};
    // What OnServer answers to a poll request. 0 lets the poll open; another value refuses it and
    // comes back to the asker as the detail of its POLL_ANSWER.
    int pollVerdict = 0;
};
Log gLog;
// Owned here: Join allocates a slot's client on first use and reuses it for a later join, and
// TearDown deletes it and sets the slot back to null.
NetClient* gClients[4];
// SetUp resets neither of these two verdicts, so a test that sets one must put it back to 0
// itself, or later joins in the same process are refused.
int gVerdict;         // the game's answer to READY
int gEnteringVerdict; // and to ENTERING (its bikes)

// The entering blob every peer must match: two items, "abc" and "xy".
const std::vector<uint8_t> kBlob = {2, 3, 'a', 'b', 'c', 2, 'x', 'y'};

// The game's side of the server for most tests here. Its return value is the game's verdict, with
// 0 for consent, and every event is logged before it is answered, so a refused one is on record
// too.
int OnServer(int type, int a, int b, int c)
{
    gLog.server.push_back({type, a, b, c});
    // The peer's reference blob has to be stored before its ENTERING arrives, since that message
    // is compared with it. SYNC is the moment when the peer exists and has not been able to enter
    // yet.
    if (type == NET_SRV_EV_SYNC)
        NetServerSetPeerInfo(a, kBlob.data(), static_cast<int>(kBlob.size()));
    if (type == NET_SRV_EV_POLL)
        return gLog.pollVerdict;
    if (type == NET_SRV_EV_CONNECT)
        return gVerdict;
    if (type == NET_SRV_EV_ENTERING)
        return gEnteringVerdict;
    return 0;
}

// The callback gets no context pointer, so the client's number is baked in as a template argument:
// each slot has its own instantiation, picked from kCallbacks by the same index as gClients.
template <int N> int OnClient(int type, int a, int b, const void* record)
{
    gLog.client[N].push_back({type, a, b});
    const uint8_t* r = static_cast<const uint8_t*>(record);
    // The count is taken inside the callback, at the very moment FINISH is delivered. Read after
    // the frame, it could include buffers that came later, and the order would go unproved.
    if (type == NET_CLI_EV_FINISH)
        NetClientCountCheckBuffersOn(gClients[N], &gLog.checksAtFinish[N]);
    if (type == NET_CLI_EV_CHAT) {
        // A chat record is two ints, sender and flag, then a zero-terminated text at byte 8. It is
        // flattened to one string for easy comparing: a private line from client 301 reads
        // "301/1:psst", a public one from the server "-1/0:...".
        int32_t sender, flag;
        memcpy(&sender, r, 4);
        memcpy(&flag, r + 4, 4);
        gLog.chat[N].push_back(std::to_string(sender) + "/" + std::to_string(flag) + ":" +
                               reinterpret_cast<const char*>(r + 8));
    }
    // For DATA, a is the length of the record in bytes. The bytes are copied out so that the test
    // can look at them after the callback has returned.
    if (type == NET_CLI_EV_DATA)
        gLog.data[N].emplace_back(r, r + a);
    return 0;
}
const NetClientCallback kCallbacks[4] = {OnClient<0>, OnClient<1>, OnClient<2>, OnClient<3>};

// Counts exact matches, type and all arguments. Server events hold four ints and client events
// three, and vectors of different length never compare equal, so an expectation of the wrong width
// counts 0.
int CountOf(const std::vector<Event>& list, const Event& e)
{
    int n = 0;
    for (const Event& x : list)
        n += x == e;
    return n;
}

// Turns "host:port" text into the packed form the client's start takes. A text that does not parse
// is reported with EXPECT, because ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> Packed(const char* text)
{
    NetAddress a = {};
    EXPECT_EQ(SockParseAddress(text, &a), 1) << text;
    std::vector<uint8_t> p(NET_PACKED_ADDRESS_SIZE);
    SockPackAddress(p.data(), &a);
    return p;
}

// One server and up to four clients in one process and one thread. Nothing moves unless Run steps
// it, so a test queues its requests, runs frames until the effect shows, and then checks both the
// logs and the server's own records.
class SessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        NetClientSetPort(0, 0);
        NetClientSetClientPort(0);
        gLog = Log();
        settings = ServerSettings();
        settings.maxClients = 8;
        // The line break is there on purpose: clients must get both lines of the text, not just
        // the first.
        snprintf(settings.motd, sizeof(settings.motd), "Welcome\nride safe");
        // A world change must bring a blob of exactly this length, which is why 15 bytes are
        // ignored and 16 accepted further down.
        settings.sessionBlobLength = 16;
    }
    // The clients go first, while the server still runs, and the sockets' module goes last, when
    // nothing uses it any more.
    void TearDown() override
    {
        for (NetClient*& c : gClients) {
            if (c) {
                NetClientDisconnectOn(c);
                delete c;
                c = nullptr;
            }
        }
        NetStopServer();
        // Delay and loss are global to the socket layer. Left on, they would slow the next test's
        // joins.
        SockSetSimulation(0, 0);
        NetShutdown();
    }
    // Kept apart from SetUp so that a test can change settings before the server reads them.
    void Start()
    {
        ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
        // The port is read back from the bound socket rather than assumed, and Join builds its
        // target addresses from it.
        port = NetTestBoundPort(NetServerGetUdpSocket());
    }
    // Client n joins (null target: the loopback slot) and runs to FINISH.
    NetClient* Join(int n, const char* host)
    {
        if (!gClients[n])
            gClients[n] = new NetClient();
        NetClient* c = gClients[n];
        char text[64];
        snprintf(text, sizeof(text), host && host[0] == ':' ? "[%s]:%u" : "%s:%u", host ? host : "",
                 static_cast<unsigned>(port));
        std::vector<uint8_t> p = host ? Packed(text) : std::vector<uint8_t>(NET_PACKED_ADDRESS_SIZE, 0);
        // Without this a rejoin would find the FINISH of the slot's earlier session and return
        // before the new one is synchronised.
        gLog.client[n].clear();
        const uint8_t data[3] = {'r', static_cast<uint8_t>('0' + n), 0};
        EXPECT_EQ(NetClientStartOn(c, p.data(), nullptr, data, 3, "", 0, kCallbacks[n]), 0);
        // The wait is bounded and its outcome is not checked here, so a join that fails still
        // returns its client. The test has to check what it relies on.
        Run([&] { return CountOf(gLog.client[n], {NET_CLI_EV_FINISH, 0, 0}) > 0; });
        return c;
    }
    // 30 ms frames for the server and every client until done() or the bound.
    void Run(const std::function<bool()>& done, int frames = 400)
    {
        // done() is asked before each frame, so a condition that already holds costs no frame. The
        // default bound of 400 frames is 12 s on the session's clock, but little more than 80 ms
        // of sleeping.
        for (int i = 0; i < frames && !done(); ++i) {
            // Held-back datagrams are released first, then the server reads and answers, then the
            // clients do. In this order a server message can reach a client within the same frame.
            SockFlushDelayed(30);
            NetServerTick(30);
            for (NetClient* c : gClients) {
                if (c)
                    NetClientTickOn(c, 30);
            }
            // The clock is driven, but the datagrams go through the real network stack, which
            // needs a moment of real time to deliver them.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    // The condition never holds, so exactly n frames run.
    void Frames(int n)
    {
        Run([] { return false; }, n);
    }
    // Null when the server has no peer with the client's present id. The result points into the
    // server's own slots, so it is looked up anew after frames have run rather than kept.
    static NetPeer* Peer(const NetClient* c)
    {
        NetPeer* p = nullptr;
        NetServerFindPeer(&p, c->clientId);
        return p;
    }
    ServerSettings settings;
    uint16_t port = 0;
};

// A rider the game holds back at entering (his bikes) is told why and let
// go: his slot, the server's only one, is free within a few seconds of the
// server's time and the next rider gets it.
TEST_F(SessionTest, AJoinHeldBackForItsBikesEndsAndFreesItsSlot)
{
    // Must come before Start. With a single slot, the second rider can get in only if the first
    // one's slot was really given back.
    settings.maxClients = 1;
    Start();
    NetClient* held = Join(0, "127.0.0.1");
    NetClientSetEnteringDataOn(held, kBlob.data(), static_cast<int>(kBlob.size()));
    gEnteringVerdict = 1;
    EXPECT_EQ(NetClientEnterOn(held), 0);
    Run([&] { return held->state == NET_CLIENT_CLOSED; });
    gEnteringVerdict = 0;
    int s = 0, reason = 0, d1 = 0, d2 = 0;
    NetClientGetStateOn(held, &s, &reason, &d1, &d2);
    EXPECT_EQ((std::vector<int>{s, reason, d1, d2}),
              (std::vector<int>{0, NET_REFUSE_MISMATCH, NET_MISMATCH_GAME_LISTED, 0}));
    int frames = 0;
    // The comma counts how often the condition is asked, which is one more than the frames run.
    // The limit of 3000 ms therefore allows 100 checks, and a slot that is never freed gives 200
    // checks, or 6000 ms, and fails.
    Run([&] { return ++frames, netsrv::gSrv.peers[0].state == NET_PEER_FREE; }, 200);
    EXPECT_LE(frames * 30, 3000);
    NetClient* next = Join(1, "::1");
    EXPECT_EQ(next->state, NET_CLIENT_ENTERING);
}

TEST_F(SessionTest, ThreeClientsJoinTalkVoteAndLeave)
{
    Start();
    NetLogEnable();
    // The joins below take 300, 301 and 302 in turn and the rejoin takes 303; the expectations
    // name these numbers directly.
    netsrv::gSrv.nextClientId = 300; // ids past one byte
    // Queued before anybody joins, so that each joiner gets them as part of its synchronisation.
    ASSERT_EQ(NetServerQueueCheckBuffer("track", 5), 0);
    ASSERT_EQ(NetServerQueueCheckBuffer("bike", 4), 0);
    ASSERT_EQ(NetServerQueueAdminBuffer("admin", 5), 0);

    // Through the loopback slot a becomes the local player. That is what gives it the admin
    // buffers at once, lets it change the world and keeps it from being ejected.
    NetClient* a = Join(0, nullptr);
    NetClient* b = Join(1, "127.0.0.1");
    NetClient* x = Join(2, "::1");
    ASSERT_EQ(a->clientId, 300);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // The check buffers come before FINISH; admin buffers to the local
        // player only; the welcome text whole.
        EXPECT_EQ(gLog.checksAtFinish[n], 2);
        int admins = -1;
        NetClientCountAdminBuffersOn(gClients[n], &admins);
        EXPECT_EQ(admins, n == 0 ? 1 : 0);
        char welcome[NET_WELCOME_SIZE];
        NetClientGetServerNameOn(gClients[n], welcome);
        EXPECT_STREQ(welcome, "Welcome\nride safe");
    }
    uint8_t buffer[16] = {};
    int length = 0;
    // Buffers are numbered from 0, so 1 is the second one queued. It carries no terminating zero,
    // hence the string is built with the length.
    NetClientGetCheckBufferOn(b, 1, buffer, &length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "bike");
    // Earlier joiners were announced, later ones came in the list.
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_LISTED, 301, 0}), 1);
    // The last value tells the two ways apart: 0 for a client announced while one is already in, 1
    // for a client found in the list on joining.
    EXPECT_EQ(CountOf(gLog.client[2], {NET_CLI_EV_LISTED, 300, 1}), 1);

    // Two enter; the third's second item differs.
    std::vector<uint8_t> wrong = kBlob;
    // Only the last byte of "xy" changes. The blob keeps its length, so the comparison has to get
    // as far as the second item.
    wrong.back() = 'z';
    NetClientSetEnteringDataOn(a, kBlob.data(), static_cast<int>(kBlob.size()));
    NetClientSetEnteringDataOn(b, kBlob.data(), static_cast<int>(kBlob.size()));
    NetClientSetEnteringDataOn(x, wrong.data(), static_cast<int>(wrong.size()));
    NetClientQueueCheckBufferOn(b, "mine", 4);
    for (NetClient* c : {a, b, x})
        EXPECT_EQ(NetClientEnterOn(c), 0);
    Run([&] { return x->state == NET_CLIENT_CLOSED && Peer(a)->state == NET_PEER_ENTERED; });
    EXPECT_EQ(Peer(a)->state, NET_PEER_ENTERED);
    EXPECT_EQ(Peer(b)->state, NET_PEER_ENTERED);
    int s = 0, reason = 0, d1 = 0, d2 = 0;
    NetClientGetStateOn(x, &s, &reason, &d1, &d2);
    // The first detail is 1 because an item differs, where 0 would mean that the blob lengths do;
    // the second is the item's index counted from 0, so the second item gives 1.
    EXPECT_EQ((std::vector<int>{s, reason, d1, d2}), (std::vector<int>{0, NET_REFUSE_MISMATCH, 1, 1}));
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_DISCONNECT_INFO, 302, NET_DROP_MISMATCH}), 1);
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_DISCONNECT_INFO, 302, NET_DROP_MISMATCH}), 1);
    int count = 0;
    NetServerCountCheckBuffers(b->clientId, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_ENTERED, 300, 0}), 1);

    // A third rider joins and enters properly.
    NetClientDisconnectOn(x);
    EXPECT_EQ(NetClientEnterOn(x), 1); // no channel: nothing to send on
    // The same client object starts over, yet the server treats it as a newcomer with a new id,
    // 303.
    x = Join(2, "::1");
    NetClientSetEnteringDataOn(x, kBlob.data(), static_cast<int>(kBlob.size()));
    EXPECT_EQ(NetClientEnterOn(x), 0);
    Run([&] { return Peer(x) && Peer(x)->state == NET_PEER_ENTERED; });
    // Copied now because the checks after the ejection and the leaving still need the numbers when
    // the peers themselves are gone.
    const int ida = a->clientId, idb = b->clientId, idx = x->clientId;
    ASSERT_EQ(idx, 303);
    Frames(5);

    // Chat: public from a (its text cleaned and cut), private from b to x.
    std::string longText = "go\tgo" + std::string(200, '!');
    NetClientSendChatOn(a, longText.c_str(), -1);
    NetClientSendChatOn(b, "psst", idx);
    // The server's line is sent only after both others have come, so its place at the end of the
    // list is certain.
    Run([&] { return gLog.chat[2].size() >= 2; });
    ASSERT_EQ(NetServerSendChatInfo("from the server", -1), 0);
    Run([&] { return gLog.chat[2].size() >= 3; });
    // The tab became a space and the text was cut to 99 characters: 5 for "go go" and 94
    // exclamation marks out of the 200. "300/0:" is the prefix OnClient puts before it.
    const std::string cut = "300/0:go go" + std::string(94, '!');
    EXPECT_EQ(gLog.chat[1], (std::vector<std::string>{cut, "-1/0:from the server"}));
    EXPECT_EQ(gLog.chat[2], (std::vector<std::string>{cut, "301/1:psst", "-1/0:from the server"}));
    // A public line is not sent back to its speaker, so a has only the server's. Likewise b's list
    // above lacks its own private line.
    EXPECT_EQ(gLog.chat[0], (std::vector<std::string>{"-1/0:from the server"}));

    // Data to the server and to a peer.
    NetClientSendDataOn(b, 7, "setup", 5, 0);
    // The last argument is the receiver: a client's id, or 0 in the call above for the server
    // itself.
    NetClientSendDataOn(a, 9, "tyres", 5, idx);
    Run([&] { return !gLog.data[2].empty(); });
    int kind = 0;
    uint8_t bytes[NET_PEER_DATA_SIZE];
    ASSERT_EQ(NetServerGetPeerDataMsg(idb, &kind, &length, bytes), 0);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "setup");
    // x sent the server nothing, and the data that a sent to x was passed on, not kept for the
    // server to fetch.
    EXPECT_EQ(NetServerGetPeerDataMsg(idx, &kind, &length, bytes), 1);
    ASSERT_EQ(gLog.data[2].size(), 1u);
    const std::vector<uint8_t> record = gLog.data[2][0];
    // A data record begins with three ints: the sender's id, the sender's own kind number and the
    // length of the payload.
    EXPECT_EQ(NetTestIntAt(record, 0), ida);
    EXPECT_EQ(NetTestIntAt(record, 4), 9);
    EXPECT_EQ(NetTestIntAt(record, 8), 5);

    // A kick poll asking for 0 %: the creator's yes alone against two no.
    ASSERT_EQ(NetClientSendPollCreateOn(b, NET_POLL_KICK, idx, 0, nullptr, 0), 0);
    Run([&] { return x->poll.open && a->poll.open; });
    EXPECT_EQ(CountOf(gLog.client[2], {NET_CLI_EV_POLL, 1, 1}), 1);
    int may = 0, vote = -1;
    ASSERT_EQ(NetClientGetPollVotesOn(b, &may, &vote), 0);
    // A vote is 2 for yes, 1 for no and 0 for none yet. Creating a poll already casts the
    // creator's yes, so b does not vote again.
    EXPECT_EQ(vote, 2);
    NetClientSendVoteOn(a, 1);
    NetClientSendVoteOn(x, 1);
    // A poll stays open for 15 s, which is 500 frames. The default bound of 400 would give up
    // before it closes.
    Run([&] { return !x->poll.open; }, 600);
    int yes = 0, no = 0, passed = -1;
    ASSERT_EQ(NetClientGetPollResultOn(a, 1, &yes, &no, &passed), 0);
    EXPECT_EQ((std::vector<int>{yes, no, passed}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Peer(x)->state, NET_PEER_ENTERED);
    // Another one so soon is refused.
    NetClientSendPollCreateOn(a, NET_POLL_COMMAND, 3, 50, nullptr, 0);
    // The 2 in the answer means too soon: a new poll must wait until a minute after the last one
    // started.
    Run([&] { return CountOf(gLog.client[0], {NET_CLI_EV_POLL_ANSWER, 2, 0}) > 0; });
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_POLL_ANSWER, 2, 0}), 1);

    // Pings: every listed client learns the others' pings.
    Run([&] { return Peer(b)->pingCount >= 2 && Peer(x)->pingCount >= 2; }, 300);
    // 2.1 s more on the session's clock, for the measured pings to be passed on to a.
    Frames(70);
    int ping = -1;
    EXPECT_EQ(NetClientGetPingOn(a, idb, &ping), 0);
    // Compared with the server's own figure, since the real value depends on the machine's timing.
    EXPECT_EQ(ping, Peer(b)->ping);
    EXPECT_EQ(NetClientGetPingOn(a, 999, &ping), 1);

    // Administrator grant: the admin buffers, then the privileges.
    ASSERT_EQ(NetServerGrantAdmin(idb), 0);
    // The privileges come after the buffers, so once they show 2 the admin buffer must already be
    // there.
    Run([&] { return b->privileges == 2; });
    int admins = 0;
    NetClientCountAdminBuffersOn(b, &admins);
    EXPECT_EQ(admins, 1);
    EXPECT_EQ(NetServerGrantAdmin(999), 1);

    // The new administrator ejects x with a ban; a's eject of itself does
    // nothing (the local player).
    const NetAddress xAddress = Peer(x)->address;
    // The last argument asks for a ban along with the ejection. The address was copied beforehand,
    // because the ban is looked up by address after the peer has left its slot.
    NetClientSendEjectRequestOn(b, idx, 1);
    NetClientSendEjectRequestOn(a, ida, 0);
    Run([&] { return x->state == NET_CLIENT_CLOSED; });
    EXPECT_EQ(CountOf(gLog.client[2], {NET_CLI_EV_EJECTED, 0, 0}), 1);
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_DISCONNECT_INFO, idx, NET_DROP_BANNED}), 1);
    EXPECT_EQ(NetServerIsBanned(&xAddress, &reason), 1);
    EXPECT_EQ(reason, NET_BAN_ADMIN);
    EXPECT_NE(Peer(a), nullptr);

    // A world change from the local player: CHANGE, READY, the change
    // request and CHECKENTERING.
    uint8_t blob[16] = {9};
    NetClientSendServerRestartOn(a, blob, 15); // not the session's length
    Frames(5);
    EXPECT_EQ(a->state, NET_CLIENT_IN_WORLD); // put there by SERVER_DATA, and nothing changed
    NetClientSendServerRestartOn(a, blob, 16);
    Run([&] { return a->state == NET_CLIENT_WORLD_CHANGED && b->state == NET_CLIENT_WORLD_CHANGED; });
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_WORLD_CHANGED, 0, 0}), 1);
    int starts = 0;
    // Only starts whose second argument is 1 are counted, which leaves the server's first start
    // out of it.
    for (const Event& e : gLog.server)
        starts += e[0] == NET_SRV_EV_START && e[2] == 1;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_STOP, 1, 0, 0}), 1);
    NetClientGetCheckBufferOn(b, 0, buffer, &length);
    NetClientCountCheckBuffersOn(b, &count);
    EXPECT_EQ(count, 0); // emptied by the change
    // After a world change the client waits for its game: setting its data again is what makes it
    // ready for the new world. Without this call b would stay in WORLD_CHANGED.
    NetClientSetDataOn(b, "new!", 4);
    Run([&] { return b->state == NET_CLIENT_ENTERING && b->ownDataLength == 4; });
    EXPECT_EQ(memcmp(b->ownData, "new!", 4), 0);
    // Admitted to the new world, b is synchronised again: FINISH, and
    // entering puts it back in the world.
    const int finishes = CountOf(gLog.client[1], {NET_CLI_EV_FINISH, 0, 0});
    // Compared with the count before, because the log still holds the FINISH of b's first join.
    Run([&] { return CountOf(gLog.client[1], {NET_CLI_EV_FINISH, 0, 0}) > finishes; });
    EXPECT_GT(CountOf(gLog.client[1], {NET_CLI_EV_FINISH, 0, 0}), finishes);
    EXPECT_EQ(Peer(b)->state, NET_PEER_SYNCING);
    // Sent while b is synchronising. An accepted change replaces the blob the server holds for b,
    // and completes b's entering, as the checks below show.
    NetClientSendChangeRequestOn(b, "bike2", 5);
    Run([&] { return CountOf(gLog.client[1], {NET_CLI_EV_CHANGE_COMPLETE, 0, 0}) > 0; });
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_CHANGE_ANSWER, 0, 0}), 1);
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_CHANGE_COMPLETE, 0, 0}), 1);
    EXPECT_EQ(NetServerGetPeerInfo(idb, bytes), 0);
    EXPECT_EQ(memcmp(bytes, "bike2", 5), 0);
    // The byte after the five stored ones reads 0, so nothing of the longer kBlob is left behind
    // it.
    EXPECT_EQ(bytes[5], 0);

    // b leaves: the server hears it at once.
    NetClientCloseOn(b);
    Run([&] { return Peer(b) == nullptr; });
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_DROP, idb, NET_DROP_LEFT, 0}), 1);

    // The traffic log named every datagram.
    int records = 0;
    NetLogCount(&records);
    EXPECT_GT(records, 100);
    for (int i = 0; i < records; ++i) {
        NetLogRecord r = {};
        NetLogGet(i, &r);
        EXPECT_STRNE(r.name, "UNKNOWN") << i;
    }
}

TEST_F(SessionTest, APingAboveTheLimitWarnsTheClientThenBansIt)
{
    // In milliseconds, and far below the 400 simulated further down, so each measured ping breaks
    // the limit.
    settings.maxPing = 100;
    Start();
    NetClient* c = Join(0, "127.0.0.1");
    NetClientSetEnteringDataOn(c, kBlob.data(), static_cast<int>(kBlob.size()));
    NetClientEnterOn(c);
    Run([&] { return Peer(c) && Peer(c)->state == NET_PEER_ENTERED; });
    // Switched on only once the rider is in, so that joining runs at normal speed. The first
    // argument is the delay in ms, the second the loss in percent.
    SockSetSimulation(400, 0); // round trips of about 400 ms
    // Up to 150 s on the session's clock, for the ping has to be measured and warned about several
    // times before the ban. At 0.2 ms a frame that is about one second of sleeping.
    Run([&] { return c->state == NET_CLIENT_CLOSED; }, 5000);
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_MAXPING_WARNING, 0, 0}), 3);
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_EJECTED, 0, 0}), 1);
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_DROP, c->clientId, NET_DROP_BANNED, 0}), 1);
}

} // namespace

// ---- The server's side of each message, peers made by hand --------------------

namespace {

// Ten riders and two peers flooding chat, each of the twelve a real client
// on 127.0.0.1: the server's numbered messages keep reaching every rider in
// time, and no rider's queue grows.
struct Flooded {
    int current = -1; // the client ticking: callbacks carry no context
    int finished[12] = {};
    int chats[12] = {};
    // Also the count of numbered messages received in unbroken order. One lost or out of turn
    // stops it for good, which the comparison at the end then shows.
    int expect[12] = {};     // the next numbered message
    int worstLate[12] = {};  // frames a numbered message took, the most
    // Indexed by the message's number, so the delay is the present frame less sentAt[seq].
    std::vector<int> sentAt; // the frame message n went out
    int frame = 0;
    NetClient clients[12];
};
// Borrowed from the test's unique_ptr. It must be set before the first client ticks and stay set
// until the last one is disconnected, as the callback reads it.
Flooded* gFlood;

int OnFloodClient(int type, int, int, const void*)
{
    const int n = gFlood->current;
    NetClient* c = &gFlood->clients[n];
    if (type == NET_CLI_EV_FINISH)
        gFlood->finished[n] = 1;
    if (type == NET_CLI_EV_CHAT)
        ++gFlood->chats[n];
    if (type == NET_CLI_EV_GAME_MESSAGE) {
        int cls = 0, subtype = 0;
        uint8_t payload[NET_GAME_MESSAGE_SIZE] = {};
        // The event does not hand the message over as the others do; it is fetched from the client
        // while the callback runs.
        NetClientGetGameMessageOn(c, &cls, &subtype, payload);
        int32_t seq = -1;
        memcpy(&seq, payload, 4);
        // Class 77 marks this test's own messages. A number is taken only when it is the next one
        // due, and the size check keeps sentAt from being read past its end whatever the payload
        // holds.
        if (cls == 77 && seq == gFlood->expect[n] && seq < static_cast<int>(gFlood->sentAt.size())) {
            gFlood->worstLate[n] = std::max(gFlood->worstLate[n], gFlood->frame - gFlood->sentAt[seq]);
            ++gFlood->expect[n];
        }
    }
    return 0;
}

// Starts a server for UDP clients on 127.0.0.1; the packed address to join.
std::vector<uint8_t> StartUdpServer(int maxClients, NetServerCallback callback)
{
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    NetClientSetPort(0, 0);
    NetClientSetClientPort(0);
    ServerSettings settings = {};
    settings.maxClients = maxClients;
    settings.sessionBlobLength = 16;
    // A failed start cannot end the calling test from here, so every caller asserts
    // NetServerIsRunning() next.
    EXPECT_EQ(NetServerStart(&settings, callback), 0);
    char text[32];
    snprintf(text, sizeof text, "127.0.0.1:%u", static_cast<unsigned>(NetTestBoundPort(NetServerGetUdpSocket())));
    return Packed(text);
}

TEST(FloodTest, TwoPeersChattingSixHundredLinesASecondLeaveTenRidersTheirMessages)
{
    const std::vector<uint8_t> target = StartUdpServer(16, OnServer);
    ASSERT_TRUE(NetServerIsRunning());
    auto flood = std::make_unique<Flooded>();
    gFlood = flood.get();
    // One frame for the server and all twelve clients. before(n) runs just ahead of client n's
    // tick, so what it queues can leave with that tick.
    const auto frame = [&](const std::function<void(int)>& before) {
        SockFlushDelayed(30);
        NetServerTick(30);
        for (int n = 0; n < 12; ++n) {
            before(n);
            // Must be set before the tick, since the callback runs inside it and finds its client
            // by this number alone.
            flood->current = n;
            NetClientTickOn(&flood->clients[n], 30);
        }
        // Counted up only after everybody has ticked: a message broadcast before a frame and
        // received within it has taken 0 frames.
        ++flood->frame;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    // One after another, as riders come: each lists those before it.
    for (int n = 0; n < 12; ++n) {
        NetClient* c = &flood->clients[n];
        const uint8_t data[3] = {'r', static_cast<uint8_t>('a' + n), 0};
        ASSERT_EQ(NetClientStartOn(c, target.data(), nullptr, data, 3, "", 0, OnFloodClient), 0);
        for (int i = 0; i < 400 && !flood->finished[n]; ++i)
            frame([](int) {});
        NetClientSetEnteringDataOn(c, kBlob.data(), static_cast<int>(kBlob.size()));
        NetClientEnterOn(c);
        NetPeer* p = nullptr;
        // The order of the two tests matters: p is read only when the lookup has just succeeded.
        for (int i = 0; i < 400 && (NetServerFindPeer(&p, c->clientId) != 0 || p->state != NET_PEER_ENTERED); ++i)
            frame([](int) {});
        ASSERT_EQ(p->state, NET_PEER_ENTERED) << n;
    }
    for (int i = 0; i < 20; ++i)
        frame([](int) {});

    // 3 s: clients 10 and 11 say 18 lines of 99 characters a frame, the
    // server numbers a message to everybody every 5 frames.
    const std::string line(99, 'x');
    int longest = 0;
    for (int i = 0; i < 100; ++i) {
        if (i % 5 == 0) {
            // Every fifth of 100 frames gives 20 messages, numbered 0 to 19 by their place in
            // sentAt.
            const int32_t seq = static_cast<int32_t>(flood->sentAt.size());
            flood->sentAt.push_back(flood->frame);
            NetServerBroadcastGameMessage(77, 0, &seq, 4);
        }
        frame([&](int n) {
            // Only clients 10 and 11 speak. 18 lines in 30 ms are 600 a second for each of the
            // two, far past what the server lets through.
            for (int k = 0; n >= 10 && k < 18; ++k)
                NetClientSendChatOn(&flood->clients[n], line.c_str(), -1);
        });
        // All 16 slots are looked at after each frame, so the flooders' own queues count as well
        // as the riders'.
        for (int p = 0; p < 16; ++p)
            longest = std::max(longest, NetServerGetPeer(p)->channel.outgoing.length);
    }
    for (int i = 0; i < 20; ++i)
        frame([](int) {});
    // Each flooder's allowance for 3.6 s, at most, to every rider.
    const int allowed = 2 * (NET_CHAT_BURST + NET_CHAT_LINES_PER_S * 4);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(flood->expect[n], static_cast<int>(flood->sentAt.size()));
        // At most 4 frames, or 120 ms, from the broadcast to the rider's callback, even in the
        // worst case of the whole flood.
        EXPECT_LE(flood->worstLate[n], 4);
        // The lower bound proves that the limit thins the chat and does not silence it: both
        // flooders' first bursts must arrive.
        EXPECT_GE(flood->chats[n], 2 * NET_CHAT_BURST);
        EXPECT_LE(flood->chats[n], allowed);
    }
    EXPECT_LT(longest, NET_RELAY_CHAT_QUEUE);
    for (NetClient& c : flood->clients)
        NetClientDisconnectOn(&c);
    // Cleared only when every client is disconnected, because a callback would still read it.
    gFlood = nullptr;
    NetStopServer();
    NetShutdown();
}

struct Crowd {
    int current = -1; // the client ticking: callbacks carry no context
    // A count and not a flag, since each client finishes a second time after the world change.
    int finished[10] = {};
    std::vector<int> heard[10]; // senders of the chat each client got
    NetClient clients[10];
};
Crowd* gCrowd;

int OnCrowdClient(int type, int, int, const void* record)
{
    const int n = gCrowd->current;
    if (type == NET_CLI_EV_FINISH)
        ++gCrowd->finished[n];
    if (type == NET_CLI_EV_CHAT) {
        int32_t sender = 0;
        memcpy(&sender, record, 4);
        gCrowd->heard[n].push_back(sender);
    }
    return 0;
}

// Riders that join in one frame, and again after a world change, each list
// every other once, entered, and hear each one's chat.
TEST(CrowdTest, RidersJoiningInOneFrameEachListAllTheOthers)
{
    // The smallest crowd and a larger one, each with a server of its own, so that nothing carries
    // over from the first round.
    for (const int riders : {2, 10}) {
        SCOPED_TRACE(riders);
        const std::vector<uint8_t> target = StartUdpServer(16, OnServer);
        ASSERT_TRUE(NetServerIsRunning());
        auto crowd = std::make_unique<Crowd>();
        gCrowd = crowd.get();
        const auto frame = [&] {
            SockFlushDelayed(30);
            NetServerTick(30);
            for (int n = 0; n < riders; ++n) {
                crowd->current = n;
                NetClientTickOn(&crowd->clients[n], 30);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        };
        const auto runUntil = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 400 && !done(); ++i)
                frame();
        };
        // At least so many FINISHes at every client: 1 after joining, 2 after the world change.
        const auto allFinished = [&](int times) {
            for (int n = 0; n < riders; ++n) {
                if (crowd->finished[n] < times)
                    return false;
            }
            return true;
        };
        const auto allEntered = [&] {
            for (int n = 0; n < riders; ++n) {
                NetPeer* p = nullptr;
                if (NetServerFindPeer(&p, crowd->clients[n].clientId) != 0 || p->state != NET_PEER_ENTERED)
                    return false;
            }
            return true;
        };
        const auto enterAll = [&] {
            for (int n = 0; n < riders; ++n) {
                NetClientSetEnteringDataOn(&crowd->clients[n], kBlob.data(), static_cast<int>(kBlob.size()));
                NetClientEnterOn(&crowd->clients[n]);
            }
            runUntil(allEntered);
            // In a lambda ASSERT leaves only the lambda. The failure is recorded, but the test
            // itself goes on to the next check.
            ASSERT_TRUE(allEntered());
        };
        // Looks into each client's own list. The counts must be exactly 1 for every other rider,
        // so a duplicate entry fails as a missing one does, and 0 for the rider itself.
        const auto checkLists = [&] {
            for (int n = 0; n < riders; ++n) {
                SCOPED_TRACE(n);
                const NetClient& c = crowd->clients[n];
                for (int m = 0; m < riders; ++m) {
                    int listed = 0, entered = 0;
                    for (const NetListedClient& l : c.listed) {
                        listed += l.state != NET_LISTED_FREE && l.clientId == crowd->clients[m].clientId;
                        entered += l.state == NET_LISTED_ENTERED && l.clientId == crowd->clients[m].clientId;
                    }
                    EXPECT_EQ(listed, m == n ? 0 : 1) << m;
                    EXPECT_EQ(entered, m == n ? 0 : 1) << m;
                }
            }
        };
        const auto checkChat = [&] {
            // This check runs twice, so the lines heard before the world change must not count for
            // the second time.
            for (int n = 0; n < riders; ++n)
                crowd->heard[n].clear();
            for (int n = 0; n < riders; ++n)
                NetClientSendChatOn(&crowd->clients[n], "hello", -1);
            runUntil([&] {
                for (int n = 0; n < riders; ++n) {
                    if (static_cast<int>(crowd->heard[n].size()) < riders - 1)
                        return false;
                }
                return true;
            });
            for (int n = 0; n < riders; ++n) {
                std::vector<int> others;
                for (int m = 0; m < riders; ++m) {
                    if (m != n)
                        others.push_back(crowd->clients[m].clientId);
                }
                // Lines arrive in no fixed order, so they are sorted. The expected ids are not,
                // which relies on the server handing out ids in the order the clients were
                // started. Comparing whole lists also catches a line that came twice.
                std::sort(crowd->heard[n].begin(), crowd->heard[n].end());
                EXPECT_EQ(crowd->heard[n], others) << n;
            }
        };
        // All in one frame.
        for (int n = 0; n < riders; ++n) {
            const uint8_t data[3] = {'r', static_cast<uint8_t>('a' + n), 0};
            ASSERT_EQ(NetClientStartOn(&crowd->clients[n], target.data(), nullptr, data, 3, "", 0, OnCrowdClient), 0);
        }
        runUntil([&] { return allFinished(1); });
        ASSERT_TRUE(allFinished(1));
        enterAll();
        checkLists();
        checkChat();
        // A new world: every client ready again in one frame.
        uint8_t blob[16] = {9};
        // The 16 bytes match the session blob length StartUdpServer sets.
        ASSERT_EQ(NetServerChangeWorld(blob, 16), 0);
        // All must have reached the changed state before the first gets its data; otherwise their
        // READYs would be spread over several frames, and the crowded case would not be tested.
        runUntil([&] {
            for (int n = 0; n < riders; ++n) {
                if (crowd->clients[n].state != NET_CLIENT_WORLD_CHANGED)
                    return false;
            }
            return true;
        });
        for (int n = 0; n < riders; ++n) {
            const uint8_t data[3] = {'s', static_cast<uint8_t>('a' + n), 0};
            NetClientSetDataOn(&crowd->clients[n], data, 3);
        }
        runUntil([&] { return allFinished(2); });
        ASSERT_TRUE(allFinished(2));
        enterAll();
        checkLists();
        checkChat();
        for (int n = 0; n < riders; ++n)
            NetClientDisconnectOn(&crowd->clients[n]);
        gCrowd = nullptr;
        NetStopServer();
        NetShutdown();
    }
}

// Tests of the message handler alone. Peers are written straight into the server's slots, messages
// are handed over as bytes, and the answers are read from each peer's outgoing queue. No frames
// run unless a test ticks the server, so queued messages stay where they are and the clock stands
// where the test puts it.
class PeerMessageTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetServerClear(0);
        gLog = Log();
        ServerSettings s = {};
        s.maxClients = 6;
        s.sessionBlobLength = 4;
        ASSERT_EQ(NetServerStart(&s, OnServer), 0);
        // Starting the server reports events of its own; without this a test could not claim that
        // the log stayed empty.
        gLog.server.clear();
    }
    void TearDown() override
    {
        NetStopServer();
        NetShutdown();
    }
    // A remote peer in slot with that id and state.
    static NetPeer* Make(int slot, int id, int state)
    {
        // Takes the slot as it is and sets only these fields. What an earlier peer left in the
        // others stays, so a test that reuses a slot frees the peer first.
        NetPeer* p = NetServerGetPeer(slot);
        p->clientId = id;
        p->state = state;
        p->socket = NetServerGetUdpSocket();
        // A different port for each slot, so that no two peers share an address.
        p->address = NetTestLocalAddress(static_cast<uint16_t>(40000 + slot));
        NetChannelInit(&p->channel, p->socket, &p->address);
        return p;
    }
    // Hands one message to the server as if it had come from p. The reader is given the exact
    // size, so a handler that needs more bytes runs into the end, which the malformed cases depend
    // on.
    static int Handle(NetPeer* p, const NetTestBytes& m)
    {
        BinBuffer r;
        BufReaderInit(&r, m.data(), static_cast<int>(m.size()));
        return NetServerHandleMessage(p, &r);
    }
    // The first ints of every message queued for p, oldest first, without removing them. A message
    // with fewer whole ints gives a shorter row, and the text bytes of a short buffer do not show.
    // Since the queue keeps growing, tests look at back() for the latest answer.
    static std::vector<std::vector<int>> Sent(const NetPeer* p, int ints = 4)
    {
        return NetTestQueued(p->channel, ints);
    }
};

NetTestBytes Cat(std::initializer_list<NetTestBytes> parts)
{
    NetTestBytes out;
    for (const NetTestBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

NetTestBytes Bytes(std::initializer_list<uint8_t> b)
{
    return NetTestBytes(b);
}

TEST_F(PeerMessageTest, NewSendsEverythingInOrderWithFinishLast)
{
    NetPeer* other = Make(0, 11, NET_PEER_ENTERED);
    NetPeer* p = Make(1, 12, NET_PEER_CONNECTED);
    p->privileges = 2;
    // Shows up again as the last value of the CLIENTS_LIST row, behind the rider's id.
    other->clientDataLength = 2;
    NetServerQueueCheckBuffer("ck", 2);
    NetServerQueueAdminBuffer("ad", 2);
    const int words[] = {SCH_FLOAT};
    const float params[] = {-1, 1, 0.01f};
    ASSERT_EQ(NetServerSetStateSchema(nullptr, nullptr, words, params, 1), 0);
    int key = 0;
    // An entity of the rider already there, which the newcomer has to be told about before FINISH.
    NetServerAllocEntity(&key, 11);
    Handle(p, NetTestInts({NET_MSG_NEW}));
    EXPECT_EQ(p->state, NET_PEER_SYNCING);
    EXPECT_EQ(Sent(p, 3), (std::vector<std::vector<int>>{{NET_MSG_ADDCHECKBUFFER, 2},
                                                         {NET_MSG_ENTITY_CLIENTSETDATA, key, 0},
                                                         {NET_MSG_CLIENTS_LIST, 11, 2},
                                                         {NET_MSG_ADDADMINBUFFER, 2},
                                                         {NET_MSG_FINISH}}));
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_SYNC, 12, 0, 0}), 1);
}

// A mismatch, and a match the game holds back for the bikes the rider
// lacks, are let go with their DROP and counted among the refusals.
TEST_F(PeerMessageTest, EnteringComparesItemByItem)
{
    struct Case {
        const char* name;
        NetTestBytes stored, sent;
        int entered;
        std::vector<int> drop; // refusal, detail 1, detail 2
        int heldBack = 0;      // the game's verdict on its bikes
    };
    // A blob is a count, then for each item a length byte and its bytes: 1 + (1 + 3) + (1 + 2) = 8
    // bytes here.
    const NetTestBytes blob = Bytes({2, 3, 'a', 'b', 'c', 2, 'x', 'y'});
    // The first detail is 0 when the blob lengths differ and 1 when an item does, with the item's
    // index as the second. In {3, 1, 'a', 0} item 0 is "a", item 1 is empty and item 2 has no
    // length byte left, so index 2 is reported although both blobs are the same.
    const Case cases[] = {
        {"match", blob, blob, 1, {}},
        {"second item differs", blob, Bytes({2, 3, 'a', 'b', 'c', 2, 'x', 'z'}), 0, {NET_REFUSE_MISMATCH, 1, 1}},
        {"length differs", blob, Bytes({2, 3, 'a', 'b', 'c', 1, 'x'}), 0, {NET_REFUSE_MISMATCH, 0, 0}},
        {"no items", Bytes({0}), Bytes({0}), 1, {}},
        {"nothing stored, nothing sent", {}, {}, 1, {}},
        // An item whose length runs past the blob reads nothing beyond it.
        {"item past the blob", Bytes({1, 2, 'a', 'b'}), Bytes({1, 200, 'a', 'b'}), 0, {NET_REFUSE_MISMATCH, 1, 0}},
        {"count past the items", Bytes({3, 1, 'a', 0}), Bytes({3, 1, 'a', 0}), 0, {NET_REFUSE_MISMATCH, 1, 2}},
        {"held back for its bikes", blob, blob, 0, {NET_REFUSE_MISMATCH, NET_MISMATCH_GAME_LISTED, 0}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        NetPeer* other = Make(0, 11, NET_PEER_ENTERED);
        NetPeer* p = Make(1, 12, NET_PEER_SYNCING);
        NetServerSetPeerInfo(12, k.stored.data(), static_cast<int>(k.stored.size()));
        const int64_t refused = NetServerGetStats()->refusals[NET_REFUSE_MISMATCH];
        gEnteringVerdict = k.heldBack;
        // The wire form of ENTERING: the id, the length of the blob, then its bytes.
        Handle(p, Cat({NetTestInts({NET_MSG_ENTERING, static_cast<int>(k.sent.size())}), k.sent}));
        gEnteringVerdict = 0;
        EXPECT_EQ(p->state, k.entered ? NET_PEER_ENTERED : NET_PEER_CLOSING);
        EXPECT_EQ(NetServerGetStats()->refusals[NET_REFUSE_MISMATCH] - refused, k.heldBack);
        if (k.entered) {
            EXPECT_EQ(Sent(other, 2), (std::vector<std::vector<int>>{{NET_MSG_WRONGDATA_ENDACK, 12}}));
        } else {
            std::vector<int> drop = {NET_MSG_DROP};
            // The DROP carries the refusal and its two details after the id, four ints in all,
            // which is just what Sent reads by default.
            drop.insert(drop.end(), k.drop.begin(), k.drop.end());
            EXPECT_EQ(Sent(p), (std::vector<std::vector<int>>{drop}));
            EXPECT_EQ(Sent(other, 3),
                      (std::vector<std::vector<int>>{{NET_MSG_DISCONNECTION_INFO, 12, NET_DROP_MISMATCH}}));
        }
        // Both slots are used again by the next case. Freed, they start without the closing state
        // and the queued messages of this one.
        netsrv::FreePeer(other);
        netsrv::FreePeer(p);
    }
}

TEST_F(PeerMessageTest, ReadyRefusedDropsWithTheVerdict)
{
    NetPeer* other = Make(0, 11, NET_PEER_ENTERED);
    NetPeer* p = Make(1, 12, NET_PEER_CONNECTED);
    // OnServer returns this when READY makes the server report the connect. The number has no
    // meaning here; it only has to come back unchanged as the DROP's last value.
    gVerdict = 6;
    Handle(p, Cat({NetTestInts({NET_MSG_READY, 2}), Bytes({1, 2})}));
    gVerdict = 0;
    EXPECT_EQ(Sent(p), (std::vector<std::vector<int>>{{NET_MSG_DROP, NET_REFUSE_GAME, 0, 6}}));
    EXPECT_EQ(Sent(other, 3), (std::vector<std::vector<int>>{{NET_MSG_DISCONNECTION_INFO, 12, NET_DROP_REFUSED}}));
}

TEST_F(PeerMessageTest, PollsOpenCloseAndWaitTheirMinute)
{
    NetPeer* a = Make(0, 11, NET_PEER_ENTERED);
    NetPeer* b = Make(1, 12, NET_PEER_ENTERED);
    NetPeer* c = Make(2, 13, NET_PEER_ENTERED);
    // Not in the world yet: it may not vote, but it is told when a poll opens and how it ends, so
    // its queue serves to read the results.
    NetPeer* syncing = Make(3, 14, NET_PEER_SYNCING);
    // Always asks for 0 % and sends no data, so the percentage a poll ends up with is the server's
    // own minimum for its kind.
    auto create = [&](int kind, int value) { Handle(a, NetTestInts({NET_MSG_POLL_CREATE, kind, value, 0, 0})); };
    // A start-session poll needs half the votes whatever was asked: yes 1,
    // no 1 fails, yes 2, no 1 passes.
    create(NET_POLL_COMMAND, 1);
    ASSERT_TRUE(netsrv::gSrv.poll.running);
    EXPECT_EQ(netsrv::gSrv.poll.percentage, 50);
    EXPECT_EQ(a->vote, 2);
    EXPECT_EQ(syncing->mayVote, 0);
    // After the poll's number comes 0 for opened. The closing message has 1 there, followed by the
    // yes votes, the no votes and whether it passed.
    EXPECT_EQ(Sent(syncing, 3).back(), (std::vector<int>{NET_MSG_POLL_INFO, 1, 0}));
    Handle(b, NetTestInts({NET_MSG_VOTE, 1, 1}));
    Handle(c, NetTestInts({NET_MSG_VOTE, 2, 1})); // another poll's number
    EXPECT_EQ(c->vote, 0);
    netsrv::gSrv.time = 14970;
    // The poll began at time 0, so 14970 is one 30 ms frame short of its 15 s. The return value is
    // 1 while it keeps running and 0 once it has closed.
    EXPECT_EQ(NetServerClosePoll(), 1);
    netsrv::gSrv.time = 15000;
    EXPECT_EQ(NetServerClosePoll(), 0);
    // The results fit yes >= votes * percentage / 100 + 1 in whole numbers. One yes of two votes
    // needs 2 * 50 / 100 + 1 = 2 and fails; in the next poll two of three need 3 * 50 / 100 + 1 =
    // 2 and pass.
    EXPECT_EQ(Sent(syncing, 6).back(), (std::vector<int>{NET_MSG_POLL_INFO, 1, 1, 1, 1, 0}));
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_ADMIN, -1, 0, 0}), 0);

    // Too soon, then exactly a minute after the first started.
    netsrv::gSrv.time = 59999;
    create(NET_POLL_COMMAND, 3);
    // The first number of an answer is the reason for the refusal: 1 a poll is running, 2 too
    // soon, 3 polls are switched off, 4 the game said no, with its verdict as the second.
    EXPECT_EQ(Sent(a, 3).back(), (std::vector<int>{NET_MSG_POLL_ANSWER, 2, 0}));
    netsrv::gSrv.time = 60000;
    create(NET_POLL_COMMAND, 3);
    ASSERT_TRUE(netsrv::gSrv.poll.running);
    create(NET_POLL_COMMAND, 3);
    EXPECT_EQ(Sent(a, 3).back(), (std::vector<int>{NET_MSG_POLL_ANSWER, 1, 0}));
    Handle(b, NetTestInts({NET_MSG_VOTE, 2, 2}));
    Handle(c, NetTestInts({NET_MSG_VOTE, 2, 1}));
    EXPECT_EQ(Sent(c, 4).back(), (std::vector<int>{NET_MSG_VOTE_INFO, 2, 1, 1}));
    netsrv::gSrv.time = 75000;
    NetServerClosePoll();
    EXPECT_EQ(Sent(syncing, 6).back(), (std::vector<int>{NET_MSG_POLL_INFO, 2, 1, 2, 1, 1}));
    // Only the poll that passed reached the game as an admin event; the failed one before it left
    // the count at 0.
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_ADMIN, -1, 0, 0}), 1);

    // A kick poll nobody votes on fails: 0 >= 0 + 1 is false.
    netsrv::gSrv.time = 140000;
    create(NET_POLL_KICK, 13);
    EXPECT_EQ(netsrv::gSrv.poll.percentage, 60);
    // Takes back the yes that creating the poll cast for a, as no message could; this is how a
    // poll without a single vote comes about.
    a->vote = 0;
    netsrv::gSrv.time = 160000;
    NetServerClosePoll();
    EXPECT_EQ(Sent(syncing, 6).back(), (std::vector<int>{NET_MSG_POLL_INFO, 3, 1, 0, 0, 0}));
    EXPECT_EQ(c->state, NET_PEER_ENTERED);

    // The game's verdict, and polls switched off.
    netsrv::gSrv.time = 300000;
    // Asked at 300000, well over a minute after the last poll, so that only the game's verdict can
    // be the reason for the refusal.
    gLog.pollVerdict = 2;
    create(NET_POLL_BAN, 13);
    EXPECT_EQ(Sent(a, 3).back(), (std::vector<int>{NET_MSG_POLL_ANSWER, 4, 2}));
    EXPECT_FALSE(netsrv::gSrv.poll.running);
    netsrv::gSrv.pollsDisabled = 1;
    create(NET_POLL_BAN, 13);
    EXPECT_EQ(Sent(a, 3).back(), (std::vector<int>{NET_MSG_POLL_ANSWER, 3, 0}));
}

TEST_F(PeerMessageTest, PingIsTheMeanOfTheLowestFourFifthsOfEchoedTimes)
{
    NetPeer* p = Make(0, 11, NET_PEER_ENTERED);
    // Five SERVERPINGs answered out of order; each answer's round trip is
    // set by the server time it arrives at.
    const int sent[] = {1000, 3000, 5000, 7000, 9000};
    // Chosen unsorted, and with the longest trip last, so that neither the order of arrival nor
    // the newest value decides the result: 50 is the one left out.
    const int trips[] = {40, 10, 30, 20, 50};
    for (int i = 0; i < 5; ++i) {
        // Stands in for sending the ping: its time goes into a ring of NET_PING_ECHOES entries,
        // and the flag marks it as not answered yet.
        p->pingSent[i % NET_PING_ECHOES] = sent[i];
        p->pingSentLive[i % NET_PING_ECHOES] = 1;
        netsrv::gSrv.time = sent[i] + trips[i];
        // The client sends back the server's own time, so a trip is the arrival less the echoed
        // value: 1040 - 1000 = 40 for the first. No clock of the client is involved.
        Handle(p, NetTestInts({NET_MSG_SERVERPINGANSWER, sent[i]}));
    }
    EXPECT_EQ(p->pingCount, 5);
    EXPECT_EQ(p->ping, 25); // (10 + 20 + 30 + 40) / 4
    // A time never sent, or one already answered, does not count.
    Handle(p, NetTestInts({NET_MSG_SERVERPINGANSWER, 9049}));
    // This one was answered in the loop above. Counting it twice would let a client lower its ping
    // by repeating a quick answer.
    Handle(p, NetTestInts({NET_MSG_SERVERPINGANSWER, 9000}));
    EXPECT_EQ(p->pingCount, 5);
    // The server keeps the last few pings it sent: a slow answer counts.
    netsrv::gSrv.time = 20000;
    NetPeer* q = Make(1, 12, NET_PEER_ENTERED);
    for (int i = 0; i < NET_PING_ECHOES; ++i) {
        // Fills the whole ring, so the 12000 answered below is the oldest entry still remembered.
        // It arrives at 20000, which makes the trip 8000.
        q->pingSent[i] = 12000 + 2000 * i;
        q->pingSentLive[i] = 1;
    }
    Handle(q, NetTestInts({NET_MSG_SERVERPINGANSWER, 12000}));
    EXPECT_EQ(q->pingCount, 1);
    EXPECT_EQ(q->pings[0], 8000);
}

TEST_F(PeerMessageTest, ChatAndDataReachOnlyWhomTheyShould)
{
    NetPeer* a = Make(0, 300, NET_PEER_ENTERED);
    NetPeer* b = Make(1, 301, NET_PEER_ENTERED);
    NetPeer* connected = Make(2, 302, NET_PEER_CONNECTED);
    // In a chat message 1 means everybody and 2 a single client whose id follows; other values,
    // like the 3 below, send nothing. The peer named here is connected but not in the world, so it
    // gets nothing either.
    Handle(a, Cat({NetTestInts({NET_MSG_CHAT, 2, 302}), Bytes({'h', 'i', 0})}));
    EXPECT_TRUE(Sent(connected).empty());
    EXPECT_TRUE(Sent(b).empty());
    Handle(a, Cat({NetTestInts({NET_MSG_CHAT, 3}), Bytes({'h', 'i', 0})}));
    EXPECT_TRUE(Sent(b).empty());
    // A text without its zero ends with the message.
    Handle(a, Cat({NetTestInts({NET_MSG_CHAT, 1}), Bytes({'h', '\n', 'i'})}));
    ASSERT_EQ(Sent(b, 3), (std::vector<std::vector<int>>{{NET_MSG_CHAT_INFO, 300, 0}}));
    // The queue holds 12 + 4 bytes ahead of the message itself, and the text follows the message's
    // own three ints. Comparing 4 bytes includes the zero the server added, and shows the line
    // break turned into a space.
    const uint8_t* msg = b->channel.outgoing.data + 12 + 4;
    EXPECT_EQ(memcmp(msg + 12, "h i", 4), 0);
    Handle(a, Cat({NetTestInts({NET_MSG_DATA, 301, 5, 2}), Bytes({7, 8})}));
    EXPECT_EQ(Sent(b, 4).back(), (std::vector<int>{NET_MSG_DATA_INFO, 300, 5, 2}));
    int kind = 0, length = 0;
    uint8_t bytes[NET_PEER_DATA_SIZE];
    // Data for another rider is passed on and not kept, so there is nothing to fetch until the
    // next message, addressed to 0, brings some for the server.
    EXPECT_EQ(NetServerGetPeerDataMsg(300, &kind, &length, bytes), 1);
    Handle(a, Cat({NetTestInts({NET_MSG_DATA, 0, 5, 2}), Bytes({7, 8})}));
    EXPECT_EQ(NetServerGetPeerDataMsg(300, &kind, &length, bytes), 0);
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_DATA, 300, 0, 0}), 1);
}

std::vector<std::string> gConsole; // what the network layer told the operator
// Stays installed until it is replaced, and the fixture does not clear what it gathers. Each test
// that uses it empties gConsole first and takes it out again at the end.
int ToConsole(const char* line)
{
    gConsole.emplace_back(line);
    return 0;
}

// Counts the messages in p's queue that begin with this id and this sender; -1 is the sender of
// the console's lines.
int CountFrom(const NetPeer* p, int id, int sender)
{
    int n = 0;
    for (const std::vector<int>& m : NetTestQueued(p->channel, 2))
        n += m == std::vector<int>{id, sender};
    return n;
}

TEST_F(PeerMessageTest, ChatIsHeldToAFewLinesASecondAndItsSenderNamedOnce)
{
    NetServerSetConsole(ToConsole);
    gConsole.clear();
    NetPeer* a = Make(0, 300, NET_PEER_ENTERED);
    NetPeer* b = Make(1, 301, NET_PEER_ENTERED);
    // Named by the rider's name its client data begins with, and address.
    memcpy(a->clientData, "Ann", 4);
    a->clientDataLength = 4;
    char address[NET_ADDRESS_TEXT_SIZE];
    SockFormatAddress(&a->address, address, sizeof address);
    const std::string ann = std::string("Ann at ") + address;
    // The statistics run on, so the checks at the end use the difference from here.
    const int64_t heldBefore = NetServerGetStats()->chatHeld;
    const int64_t announcedBefore = NetServerGetStats()->announcementsHeld;
    const NetTestBytes line = Cat({NetTestInts({NET_MSG_CHAT, 1}), Bytes({'h', 'i', 0})});
    const NetTestBytes ready = Cat({NetTestInts({NET_MSG_READY, 4}), Bytes({'A', 'n', 'n', 0})});
    // A peer's and the console's lines alike, and a peer's client data to
    // everybody: a burst, then the rate; the client data, whose newest copy
    // alone matters, is held once in the receiver's queue.
    struct Case {
        // burst is the number of messages in the receiver's queue after the first 50 tries, and
        // later is the total after 50 more a second on.
        int id, sender;
        std::function<void()> say;
        std::string named;
        int burst, later;
    };
    const Case cases[] = {
        {NET_MSG_CHAT_INFO, 300, [&] { Handle(a, line); },
         "Chat: " + ann + " says more than 3 lines a second; the rest are dropped", NET_CHAT_BURST,
         NET_CHAT_BURST + NET_CHAT_LINES_PER_S},
        {NET_MSG_CHAT_INFO, -1, [] { NetServerSendChatInfo("hi", -1); },
         "Chat: the console says more than 3 lines a second", NET_CHAT_BURST, NET_CHAT_BURST + NET_CHAT_LINES_PER_S},
        {NET_MSG_WRONGDATA_END, 300, [&] { Handle(a, ready); },
         "Chat: " + ann + " sends its data to everybody more than 3 times a second", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sender);
        gConsole.clear();
        b->channel.outgoing.length = 0;
        // Ten seconds restore the full allowance and end the last case's episode, so that this
        // case must be named on the console again.
        netsrv::gSrv.time += 10000;
        // The clock stands still during the loop, so the 50 tries share one moment and only the
        // burst gets through.
        for (int i = 0; i < 50; ++i)
            c.say();
        EXPECT_EQ(CountFrom(b, c.id, c.sender), c.burst);
        netsrv::gSrv.time += 1000;
        for (int i = 0; i < 50; ++i)
            c.say();
        EXPECT_EQ(CountFrom(b, c.id, c.sender), c.later);
        // Named once in the episode, whatever it sends.
        ASSERT_EQ(gConsole.size(), 1u);
        EXPECT_NE(gConsole[0].find(c.named), std::string::npos) << gConsole[0];
    }
    // Of each sender's 100 tries, the burst and one second's worth pass and the rest are held. The
    // factor 2 is for the rider and the console, which have an allowance each.
    EXPECT_EQ(NetServerGetStats()->chatHeld - heldBefore, 2 * (100 - NET_CHAT_BURST - NET_CHAT_LINES_PER_S));
    EXPECT_EQ(NetServerGetStats()->announcementsHeld - announcedBefore, 100 - NET_CHAT_BURST - NET_CHAT_LINES_PER_S);
    // The console's line held back is told as not sent.
    netsrv::gSrv.time += 10000;
    for (int i = 0; i < NET_CHAT_BURST; ++i)
        EXPECT_EQ(NetServerSendChatInfo("hi", -1), 0);
    EXPECT_EQ(NetServerSendChatInfo("hi", -1), 1);
    // A person typing, a line every two seconds, loses nothing.
    b->channel.outgoing.length = 0;
    // One line in two seconds is below the rate, so the allowance never runs down, however long it
    // goes on.
    for (int i = 0; i < 20; ++i) {
        netsrv::gSrv.time += 2000;
        Handle(a, line);
    }
    EXPECT_EQ(CountFrom(b, NET_MSG_CHAT_INFO, 300), 20);
    NetServerSetConsole(nullptr);
}

TEST_F(PeerMessageTest, ARiderMissesWhatPeersSentOnlyPastItsBoundOfRelays)
{
    NetServerSetConsole(ToConsole);
    gConsole.clear();
    NetPeer* a = Make(0, 300, NET_PEER_ENTERED);
    NetPeer* b = Make(1, 301, NET_PEER_ENTERED);
    const std::vector<uint8_t> payload(1000, 1);
    const NetTestBytes chat = Cat({NetTestInts({NET_MSG_CHAT, 1}), Bytes({'h', 'i', 0})});
    const NetTestBytes data = Cat({NetTestInts({NET_MSG_DATA, 301, 0, 2}), Bytes({7, 8})});
    const NetTestBytes bigData = Cat({NetTestInts({NET_MSG_DATA, 301, 0, 1000}), NetTestBytes(1000, 3)});
    const auto count = [&](int id) {
        int n = 0;
        for (const std::vector<int>& m : NetTestQueued(b->channel, 1))
            n += m[0] == id;
        return n;
    };
    // The rate limit would stop the chat long before the queue's bound, so the debt is wiped
    // before each line.
    const auto sayChat = [&] {
        a->chatOwed = 0;
        Handle(a, chat);
    };
    // The server's own messages (a world synchronising) hold back nothing;
    // relayed chat stops at its bound, relayed data at its own; the
    // server's own messages always go.
    struct Case {
        // fill is repeated until filled() says the queue has reached the bound in question. chats
        // and datas tell how many of one more relayed line and one more relayed data message still
        // get in.
        const char* what;
        std::function<bool()> filled;
        std::function<void()> fill;
        int chats, datas;
    };
    const Case cases[] = {
        {"server's own", [&] { return b->channel.outgoing.length >= 2 * NET_RELAY_QUEUE; },
         [&] { NetServerSendGameMessage(301, 1, 0, payload.data(), static_cast<int>(payload.size())); }, 1, 1},
        {"relayed chat", [&] { return b->channel.classBytes[NET_RELAY_CLASS_CHAT] >= NET_RELAY_CHAT_QUEUE; }, sayChat,
         0, 1},
        {"relayed data", [&] { return b->channel.classBytes[NET_RELAY_CLASS_DATA] >= NET_RELAY_QUEUE; },
         [&] { Handle(a, bigData); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty queue and no relayed bytes counted; the bounds of the
        // case before would otherwise still hold.
        NetChannelReset(&b->channel);
        while (!c.filled())
            c.fill();
        const int chats = count(NET_MSG_CHAT_INFO), datas = count(NET_MSG_DATA_INFO);
        const int games = count(NET_MSG_GAME_MESSAGE);
        sayChat();
        Handle(a, data);
        NetServerBroadcastGameMessage(1, 0, payload.data(), 4);
        ASSERT_EQ(NetServerSendChatInfo("from the server", -1), 0);
        // The extra 1 is the server's own line, which has to arrive in every case, as the game
        // message must.
        EXPECT_EQ(count(NET_MSG_CHAT_INFO), chats + c.chats + 1);
        EXPECT_EQ(count(NET_MSG_DATA_INFO), datas + c.datas);
        EXPECT_EQ(count(NET_MSG_GAME_MESSAGE), games + 1);
    }
    // What was passed over is told, naming the receiver, not kept silent.
    ASSERT_FALSE(gConsole.empty());
    EXPECT_NE(gConsole[0].find("Relays: other riders' chat or data is passed over for"), std::string::npos)
        << gConsole[0];
    // Named as every other console line names a peer, never by its client id.
    EXPECT_EQ(gConsole[0].find("(client "), std::string::npos) << gConsole[0];
    // Acknowledged, the relays no longer count.
    NetTestBytes acks = NetTestInts({NET_PACKET_ACK});
    // Acknowledges every block in b's queue, as b's client would. The first number in use is 2,
    // and -1 ends the list.
    for (int n = 2; n <= b->channel.blockCounter; ++n) {
        const NetTestBytes one = NetTestInts({n});
        acks.insert(acks.end(), one.begin(), one.end());
    }
    const NetTestBytes end = NetTestInts({-1});
    acks.insert(acks.end(), end.begin(), end.end());
    BinBuffer r;
    BufReaderInit(&r, acks.data(), static_cast<int>(acks.size()));
    NetChannelReceive(&b->channel, &r);
    EXPECT_EQ(b->channel.classBytes[NET_RELAY_CLASS_CHAT], 0);
    EXPECT_EQ(b->channel.classBytes[NET_RELAY_CLASS_DATA], 0);
    EXPECT_EQ(b->channel.outgoing.length, 0);
    NetServerSetConsole(nullptr);
}

TEST_F(PeerMessageTest, AQueuePastItsBoundDropsItsPeerAlone)
{
    NetServerSetConsole(ToConsole);
    gConsole.clear();
    NetPeer* a = Make(0, 300, NET_PEER_ENTERED);
    NetPeer* b = Make(1, 301, NET_PEER_ENTERED);
    // b listens where the test can hear what the server sends it.
    const int bSocket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GT(bSocket, 0);
    b->address = NetTestLocalAddress(NetTestBoundPort(bSocket));
    // The channel keeps the address it was set up with, so it is set up again after the change.
    NetChannelInit(&b->channel, b->socket, &b->address);
    // b never acknowledges; a takes everything at once. b's room is made at
    // once: grown a step a message, the copies take seconds under the
    // sanitizer.
    b->channel.outgoing.data = static_cast<uint8_t*>(MemRealloc(nullptr, NET_CHANNEL_QUEUE_MAX));
    b->channel.outgoing.capacity = NET_CHANNEL_QUEUE_MAX;
    const std::vector<uint8_t> payload(1300, 1);
    int sent = 0;
    // The second condition only ends the loop if the bound should never take hold.
    while (!b->channel.overflowed && sent < 10000) {
        NetServerBroadcastGameMessage(1, 0, payload.data(), static_cast<int>(payload.size()));
        a->channel.outgoing.length = 0;
        ++sent;
    }
    EXPECT_TRUE(b->channel.overflowed);
    // Every message takes 12 + 4 bytes of the queue's own, 12 of header and 1300 of payload, 1328
    // in all. As many as fit whole are accepted, and the one after them overflows the queue.
    EXPECT_EQ(sent, NET_CHANNEL_QUEUE_MAX / (12 + 4 + 12 + 1300) + 1);
    EXPECT_LE(b->channel.outgoing.length, NET_CHANNEL_QUEUE_MAX);
    EXPECT_FALSE(a->channel.overflowed);
    // Overflowing only marks the channel. The peer is dropped at the next tick, so the broadcast
    // itself never changes the peers it is walking through.
    NetServerTick(30);
    EXPECT_EQ(b->state, NET_PEER_CLOSING);
    EXPECT_EQ(a->state, NET_PEER_ENTERED);
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_DROP, 301, NET_DROP_REFUSED, 0}), 1);
    // Its channel takes no DROP: it comes as a datagram of its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int drops = 0;
    for (const NetTestBytes& d : NetTestTake(bSocket))
        drops += d.size() == 16 && NetTestIntAt(d, 0) == NET_MSG_DROP && NetTestIntAt(d, 4) == NET_REFUSE_GAME;
    EXPECT_EQ(drops, 1);
    SockClose(bSocket);
    ASSERT_EQ(gConsole.size(), 1u);
    EXPECT_NE(gConsole[0].find(" - its reliable queue reached 4 MB"), std::string::npos) << gConsole[0];
    EXPECT_EQ(gConsole[0].find("(client "), std::string::npos) << gConsole[0];
    NetServerSetConsole(nullptr);
}

TEST_F(PeerMessageTest, ServicesFillTheirFieldsAndRefuseOversizedBlobs)
{
    NetPeer* p = Make(0, 11, NET_PEER_SYNCING);
    std::vector<uint8_t> big(NET_CLIENT_DATA_SIZE + 1, 7);
    EXPECT_EQ(NetServerSetPeerData(11, big.data(), NET_CLIENT_DATA_SIZE + 1), 1);
    EXPECT_EQ(NetServerSetPeerInfo(11, big.data(), NET_ENTER_CHECK_SIZE + 1), 1);
    EXPECT_EQ(NetServerSetPeerData(99, big.data(), 4), 1);
    ASSERT_EQ(NetServerSetPeerData(11, big.data(), 3), 0);
    // Filled with 0xEE so that the zeros checked below can only have been written by the call,
    // which clears everything behind the 3 stored bytes.
    std::vector<uint8_t> out(NET_CLIENT_DATA_SIZE, 0xEE);
    ASSERT_EQ(NetServerGetPeerData(11, out.data()), 0);
    EXPECT_EQ(out[2], 7);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out.back(), 0);
    EXPECT_EQ(NetServerGetPeerData(99, out.data()), 1);
    // Check scheduling: id 0 does nothing, mode 0 cancels, -1 bans.
    EXPECT_EQ(NetServerScheduleCheck(0, 1, 5), 0);
    EXPECT_EQ(NetServerScheduleCheck(99, 1, 5), 1);
    ASSERT_EQ(NetServerScheduleCheck(11, 1, 5), 0);
    EXPECT_EQ(p->checkScheduled, 1);
    // The first check falls due at some moment within the next 30 s, so only the range can be
    // tested.
    EXPECT_GE(p->checkNext, 0);
    EXPECT_LT(p->checkNext, 30000);
    // Votes and game messages reach entered peers only.
    NetServerSetPeerVote(11, 1, 2);
    EXPECT_EQ(p->vote, 0);
    NetPeer* q = Make(1, 12, NET_PEER_CONNECTED);
    // The call reports success although q, only connected, gets nothing. The peer p is still
    // synchronising and does get the broadcast below.
    EXPECT_EQ(NetServerSendGameMessage(12, 10, 1, "x", 1), 0);
    EXPECT_TRUE(Sent(q).empty());
    EXPECT_EQ(NetServerBroadcastGameMessage(10, 2, big.data(), NET_CHANNEL_MAX_MESSAGE), 1);
    EXPECT_EQ(NetServerBroadcastGameMessage(10, 2, "ab", 2), 0);
    EXPECT_EQ(Sent(p, 3), (std::vector<std::vector<int>>{{NET_MSG_GAME_MESSAGE, 10, 2}}));
    // The admin command: its first int, the rest after it.
    p->privileges = 1;
    Handle(p, Cat({NetTestInts({NET_MSG_BOSS_MESSAGE, 3}), Bytes({4, 5})}));
    int command = 0;
    // Four bytes smaller than a whole command, because the leading int is handed out separately.
    // The 0xEE shows again that the unused part is cleared.
    std::vector<uint8_t> rest(NET_ADMIN_COMMAND_SIZE - 4, 0xEE);
    ASSERT_EQ(NetServerGetAdminCommand(11, &command, rest.data()), 0);
    EXPECT_EQ(command, 3);
    EXPECT_EQ(rest[1], 5);
    EXPECT_EQ(rest[2], 0);
    ASSERT_EQ(NetServerScheduleCheck(11, -1, 0), 0);
    EXPECT_EQ(p->state, NET_PEER_CLOSING);
}

// Every length field negative, oversized and past the end, unknown ids and
// messages cut short: nothing of the peer, the poll or the entities changes
// and nothing is sent.
TEST_F(PeerMessageTest, MalformedMessagesChangeNothing)
{
    NetPeer* p = Make(0, 11, NET_PEER_ENTERED);
    NetPeer* other = Make(1, 12, NET_PEER_ENTERED);
    // In the world and with full rights, so that a message cannot be turned away for another
    // reason than its form.
    p->privileges = 2;
    const int words[] = {SCH_FLOAT};
    const float params[] = {-1, 1, 0.01f};
    ASSERT_EQ(NetServerSetStateSchema(nullptr, nullptr, words, params, 1), 0);
    int key = 0;
    NetServerAllocEntity(&key, 11);
    // blockCases copies up to max + 1 bytes from here, so this has to stay longer than the largest
    // limit passed to it.
    const NetTestBytes pad(2100, 1);
    // Appends five bad lengths for a message whose head ends where the length belongs. -1 and
    // INT32_MIN are negative, 20 looks harmless but only 10 bytes follow, INT32_MAX would overflow
    // a sum of position and length, and max + 1 comes with all its bytes, so that only the limit
    // itself can reject it.
    auto blockCases = [&](std::vector<NetTestBytes>* out, std::initializer_list<int> head, int max) {
        for (int n : {-1, INT32_MIN, max + 1, 20, INT32_MAX}) {
            NetTestBytes m = NetTestInts(head);
            const NetTestBytes len = NetTestInts({n});
            m.insert(m.end(), len.begin(), len.end());
            // Oversized ones carry their bytes; the others fall short.
            const int carried = n == max + 1 ? max + 1 : 10;
            m.insert(m.end(), pad.begin(), pad.begin() + carried);
            out->push_back(m);
        }
    };
    std::vector<NetTestBytes> bad;
    blockCases(&bad, {NET_MSG_READY}, NET_CLIENT_DATA_SIZE);
    blockCases(&bad, {NET_MSG_ADDCHECKBUFFER}, NET_CHANNEL_MAX_MESSAGE);
    blockCases(&bad, {NET_MSG_ENTERING}, NET_CHANNEL_MAX_MESSAGE);
    blockCases(&bad, {NET_MSG_CHECKENTERING}, NET_CHANNEL_MAX_MESSAGE);
    blockCases(&bad, {NET_MSG_CHANGEREQUEST}, NET_CLIENT_DATA_SIZE);
    blockCases(&bad, {NET_MSG_ENTERING_INFO, key}, NET_ENTITY_DATA_SIZE);
    blockCases(&bad, {NET_MSG_DATA, 0, 1}, NET_PEER_DATA_SIZE);
    blockCases(&bad, {NET_MSG_DATA, 12, 1}, NET_PEER_DATA_SIZE);
    blockCases(&bad, {NET_MSG_SERVERRESTART}, NET_SESSION_BLOB_SIZE);
    blockCases(&bad, {NET_MSG_POLL_CREATE, 1, 12, 60}, NET_POLL_DATA_SIZE);
    for (int id : {-5, 59, 1000, 0, 10, 41})
        bad.push_back(NetTestInts({id, 1, 2, 3}));
    bad.push_back(Bytes({1, 2}));
    bad.push_back(NetTestInts({NET_MSG_ENTITY_DESTROY}));
    bad.push_back(NetTestInts({NET_MSG_CHAT}));
    bad.push_back(NetTestInts({NET_MSG_CHAT, 2}));
    bad.push_back(NetTestInts({NET_MSG_VOTE, 1}));
    bad.push_back(NetTestInts({NET_MSG_EJECTREQUEST, 12}));
    bad.push_back(NetTestInts({NET_MSG_SERVERPINGANSWER}));
    bad.push_back(NetTestInts({NET_MSG_CLOCK}));
    bad.push_back(Cat({NetTestInts({NET_MSG_BOSS_MESSAGE}), Bytes({1, 2, 3})}));
    // CLIENT_DATA: short header, a record without its end, a state past the
    // datagram.
    bad.push_back(NetTestInts({NET_MSG_CLIENT_DATA, 5, 0, 0}));
    bad.push_back(NetTestInts({NET_MSG_CLIENT_DATA, 5, 0, 0, 0, 0, 0, 0, 0, key, 0}));
    bad.push_back(Cat({NetTestInts({NET_MSG_CLIENT_DATA, 5, 0, 0, 0, 0, 0, 0, 0, key, 1}), Bytes({0, 200, 1, 2})}));
    // Plain copies of the bytes, pointers included, taken after the setup. Comparing them whole
    // covers the channel too, so an answer queued for either peer would show as a change.
    const NetPeer before = *p;
    const NetPeer beforeOther = *other;
    const NetPoll poll = netsrv::gSrv.poll;
    // Entity keys count from 1, the array from 0.
    const NetEntity entity = netsrv::gSrv.entities[key - 1];
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        Handle(p, bad[i]);
        EXPECT_EQ(memcmp(p, &before, sizeof(before)), 0);
        EXPECT_EQ(memcmp(other, &beforeOther, sizeof(beforeOther)), 0);
        EXPECT_EQ(memcmp(&netsrv::gSrv.poll, &poll, sizeof(poll)), 0);
        EXPECT_EQ(memcmp(&netsrv::gSrv.entities[key - 1], &entity, sizeof(entity)), 0);
    }
    EXPECT_TRUE(gLog.server.empty());
    // The ten blockCases calls alone make 50 messages out of 68. The counter must have noticed at
    // least that many.
    EXPECT_GE(netsrv::gSrv.malformed, 50);
}

TEST_F(PeerMessageTest, RiderStatesFillTheOwnersEntitiesOnly)
{
    NetPeer* p = Make(0, 11, NET_PEER_ENTERED);
    Make(1, 12, NET_PEER_ENTERED);
    const int words[] = {SCH_FLOAT, SCH_FLOAT, SCH_FLOAT};
    // Three values for each float of the schema: the lowest, the highest and the step.
    const float params[] = {-100, 100, 0.01f, -100, 100, 0.01f, -100, 100, 0.01f};
    ASSERT_EQ(NetServerSetStateSchema(nullptr, nullptr, words, params, 3), 0);
    int mine = 0, theirs = 0;
    NetServerAllocEntity(&mine, 11);
    NetServerAllocEntity(&theirs, 12);
    const float state[3] = {1, 2, 3};
    uint8_t packed[16];
    int n = 0;
    SchEncode(&netsrv::gSrv.schema, &n, packed, state);
    // One entity's record: its key, 1 for a state that follows, a flag byte, the length of the
    // packed state and the state itself. After the last record comes a key of -1.
    NetTestBytes rec = NetTestInts({mine, 1});
    rec.push_back(5);
    rec.push_back(static_cast<uint8_t>(n));
    rec.insert(rec.end(), packed, packed + n);
    // The same record for an entity that belongs to rider 12, but sent by rider 11. It must be
    // skipped without spoiling the rest of the message, which is why Handle still returns 0.
    NetTestBytes other = NetTestInts({theirs, 1});
    other.push_back(5);
    other.push_back(static_cast<uint8_t>(n));
    other.insert(other.end(), packed, packed + n);
    const int step = 1000;
    const NetTestBytes head = NetTestInts({NET_MSG_CLIENT_DATA, step, theirs});
    const NetTestBytes view = NetTestInts({0, 0, 0, 0, 0, 0});
    ASSERT_EQ(Handle(p, Cat({head, view, rec, other, NetTestInts({-1})})), 0);
    const NetEntity* e = &netsrv::gSrv.entities[mine - 1];
    ASSERT_EQ(e->history.rowCount, 1);
    // The step number counts 30 ms frames, so step 1000 is stored as 30000 ms.
    EXPECT_EQ(NetEntityRow(&e->history, 0)->time, step * 30);
    EXPECT_EQ(e->stateFlag, 5);
    EXPECT_EQ(e->packedLength, n);
    EXPECT_EQ(e->active, 1); // the owner's word, before any sampling
    EXPECT_EQ(netsrv::gSrv.entities[theirs - 1].history.rowCount, 0);
    EXPECT_EQ(p->followedKey, theirs);
    EXPECT_EQ(p->stateCount, 1);
    // A step number whose time does not fit an int is computed wide and
    // wrapped (the sanitizer sees no overflow); the history takes no time
    // from before its newest.
    const NetTestBytes wild = NetTestInts({NET_MSG_CLIENT_DATA, INT32_MAX, 0});
    // INT32_MAX * 30 wrapped to 32 bits is -30, which is earlier than the 30000 already stored, so
    // the history keeps its single row.
    ASSERT_EQ(Handle(p, Cat({wild, view, rec, NetTestInts({-1})})), 0);
    EXPECT_EQ(e->history.rowCount, 1);
    // A state value of 0 stores the entity as stateless.
    ASSERT_EQ(Handle(p, Cat({NetTestInts({NET_MSG_CLIENT_DATA, step + 1, 0}), view, NetTestInts({mine, 0, -1})})), 0);
    // Having no state empties the history as well, so nothing can be sampled from the time before.
    EXPECT_EQ(e->history.rowCount, 0);
    EXPECT_EQ(e->hasState, 0);
    EXPECT_EQ(e->active, 0);
}

TEST_F(PeerMessageTest, CheckBuffersPastTheCapDropThePeer)
{
    NetPeer* p = Make(0, 11, NET_PEER_SYNCING);
    const NetTestBytes chunk = Cat({NetTestInts({NET_MSG_ADDCHECKBUFFER, 1000}), NetTestBytes(1000, 4)});
    int sent = 0;
    while (p->state == NET_PEER_SYNCING && sent < 1000) {
        Handle(p, chunk);
        ++sent;
    }
    // Each stored buffer takes 4 bytes for its length and its 1000 bytes. All that fit whole are
    // taken, and the next one gets the peer dropped.
    EXPECT_EQ(sent, NET_BYTE_LIST_CAP / 1004 + 1);
    EXPECT_EQ(p->state, NET_PEER_CLOSING);
    int count = 0;
    NetServerCountCheckBuffers(11, &count);
    // The buffer that went over the cap was not stored, and the earlier ones can still be read
    // although the peer is closing.
    EXPECT_EQ(count, sent - 1);
    uint8_t bytes[1000];
    int length = 0;
    ASSERT_EQ(NetServerGetCheckBuffer(11, count - 1, bytes, &length), 0);
    EXPECT_EQ(length, 1000);
    EXPECT_EQ(NetServerGetCheckBuffer(11, count, bytes, &length), 1);
}

} // namespace

// ---- Riders under load: 40 clients over UDP with the simulation's loss ----

struct RiderLoad {
    // Forty riders and one newcomer. Every array here has this size, so no test may join more.
    static constexpr int kMax = 41;
    int current = -1; // the client ticking: callbacks carry no context
    int finished[kMax] = {};
    int keys[kMax] = {};          // the entity each rider owns
    std::vector<int> heard[kMax]; // chat senders each client got
    NetClient clients[kMax];
    // How many clients take part. Frame, OnLoadServer and TearDown stop at this number, so it has
    // to be raised before a new client is started.
    int count = 0;
    std::vector<uint8_t> target;
};
RiderLoad* gLoad;

int OnLoadServer(int type, int a, int, int)
{
    if (type == NET_SRV_EV_SYNC)
        NetServerSetPeerInfo(a, kBlob.data(), static_cast<int>(kBlob.size()));
    // The rider gets its entity while the server handles its entering, so the key is known by the
    // time the rider is in the world and Publish needs it.
    if (type == NET_SRV_EV_ENTERING) {
        for (int n = 0; n < gLoad->count; ++n) {
            if (gLoad->clients[n].clientId == a)
                NetServerAllocEntity(&gLoad->keys[n], a);
        }
    }
    return 0;
}

int OnLoadClient(int type, int, int, const void* record)
{
    const int n = gLoad->current;
    if (type == NET_CLI_EV_FINISH)
        gLoad->finished[n] = 1;
    if (type == NET_CLI_EV_CHAT) {
        int32_t sender = 0;
        memcpy(&sender, record, 4);
        gLoad->heard[n].push_back(sender);
    }
    return 0;
}

class RiderLoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        load = std::make_unique<RiderLoad>();
        gLoad = load.get();
        // The server's callback reads gLoad, so that is set first.
        load->target = StartUdpServer(NET_MAX_PEERS, OnLoadServer);
        ASSERT_TRUE(NetServerIsRunning());
        const int words[] = {SCH_FLOAT};
        const float params[] = {-1, 1, 0.01f};
        ASSERT_EQ(NetServerSetStateSchema(nullptr, nullptr, words, params, 1), 0);
    }
    void TearDown() override
    {
        // Loss goes off before the riders leave, so their farewells are not thrown away.
        SockSetSimulation(0, 0);
        for (int n = 0; n < load->count; ++n)
            NetClientDisconnectOn(&load->clients[n]);
        gLoad = nullptr;
        NetStopServer();
        NetShutdown();
    }
    // One frame for the server and every client taking part; before(n) can queue something for
    // client n to send with its tick. Afterwards the longest reliable queue of all peers is noted.
    void Frame(const std::function<void(int)>& before = [](int) {})
    {
        SockFlushDelayed(30);
        NetServerTick(30);
        for (int n = 0; n < load->count; ++n) {
            before(n);
            load->current = n;
            NetClientTickOn(&load->clients[n], 30);
        }
        ++frame;
        for (int i = 0; i < NET_MAX_PEERS; ++i)
            longest = std::max(longest, NetServerGetPeer(i)->channel.outgoing.length);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    static NetPeer* PeerOf(const NetClient& c)
    {
        NetPeer* p = nullptr;
        NetServerFindPeer(&p, c.clientId);
        return p;
    }
    // Asks both sides: the server has let the rider in, and the rider's client has learnt of it.
    // Either alone can be true a frame or more before the other.
    static int InWorld(const NetClient& c)
    {
        const NetPeer* p = PeerOf(c);
        return p && p->state == NET_PEER_ENTERED && c.state == NET_CLIENT_IN_WORLD;
    }
    // Riders from..to-1 join together and enter, each publishing its
    // entity data as a committed setup does.
    void Join(int from, int to)
    {
        // Covers the riders already there as well, so they keep ticking and answering while the
        // new ones join.
        load->count = to;
        for (int n = from; n < to; ++n) {
            const uint8_t data[3] = {'r', static_cast<uint8_t>(n), 0};
            ASSERT_EQ(NetClientStartOn(&load->clients[n], load->target.data(), nullptr, data, 3, "", 0, OnLoadClient),
                      0);
        }
        const auto all = [&](const std::function<bool(int)>& f) {
            for (int n = from; n < to; ++n) {
                if (!f(n))
                    return false;
            }
            return true;
        };
        // Bounded at 600 frames, or 18 s on the session's clock. Running out is not reported here;
        // the assertion after entering catches it.
        for (int i = 0; i < 600 && !all([&](int n) { return load->finished[n] != 0; }); ++i)
            Frame();
        for (int n = from; n < to; ++n) {
            NetClientSetEnteringDataOn(&load->clients[n], kBlob.data(), static_cast<int>(kBlob.size()));
            NetClientEnterOn(&load->clients[n]);
        }
        for (int i = 0; i < 600 && !all([&](int n) { return InWorld(load->clients[n]) != 0; }); ++i)
            Frame();
        ASSERT_TRUE(all([&](int n) { return InWorld(load->clients[n]) != 0; }));
        for (int n = from; n < to; ++n)
            Publish(n, 0);
    }
    // Rider n's entity data, 1300 bytes numbered seq.
    void Publish(int n, int32_t seq)
    {
        std::vector<uint8_t> bytes(1300, static_cast<uint8_t>(n));
        // The number takes the first 4 bytes and the rest is the rider's index, so a reader can
        // tell which of the sender's copies it holds.
        memcpy(bytes.data(), &seq, 4);
        NetClientSendEnteringInfoOn(&load->clients[n], load->keys[n], static_cast<int>(bytes.size()), bytes.data());
    }
    // The riders in, settled, then 25 % loss from here on.
    void InUnderLoss(int riders, int settle)
    {
        // Joining runs without loss, so that all riders get in within the bounds above; the delay
        // of 20 ms and the loss begin only afterwards.
        Join(0, riders);
        for (int i = 0; i < settle; ++i)
            Frame();
        SockSetSimulation(20, 25);
    }
    std::unique_ptr<RiderLoad> load;
    int frame = 0;
    int longest = 0; // the longest reliable queue of any peer seen
};

TEST_F(RiderLoadTest, ThirtySendersOfDataBesideTenRidersUnderLossKeepQueuesBoundedAndEveryRiderIn)
{
    constexpr int kRiders = 40, kSenders = 30;
    // 20 s at 25 % loss: the senders publish 3 times a second, each
    // rider's queue would take 117 kB a second of it against 50 kB sent.
    InUnderLoss(kRiders, 60);
    // The join has queues of its own that do not belong to this measurement.
    longest = 0;
    int32_t seq = 0;
    // 667 frames of 30 ms are 20 s, and publishing every 11 frames means every 330 ms. If old
    // copies piled up, the queues would grow by 67 kB a second to some 1300 kB, far beyond the
    // limit below; one copy from each of the 30 senders is only 39 kB.
    for (int i = 0; i < 667; ++i) {
        if (i % 11 == 0)
            ++seq;
        Frame([&](int n) {
            if (n < kSenders && i % 11 == 0)
                Publish(n, seq);
        });
    }
    // Riders x their data, and what is in flight at the channel's rate.
    EXPECT_LT(longest, 256 * 1024);
    for (int n = 0; n < kRiders; ++n)
        EXPECT_TRUE(InWorld(load->clients[n])) << n;
    // Once the loss ends, every rider holds the newest data of every sender.
    SockSetSimulation(0, 0);
    // 3 s without loss for the last copies to be sent again and arrive.
    for (int i = 0; i < 100; ++i)
        Frame();
    for (int n = kSenders; n < kRiders; ++n) {
        for (int m = 0; m < kSenders; ++m) {
            uint8_t bytes[NET_ENTITY_DATA_SIZE] = {};
            int length = 0;
            ASSERT_EQ(NetClientGetEntityDataOn(&load->clients[n], load->keys[m], &length, bytes), 0) << n << " " << m;
            int32_t got = -1;
            memcpy(&got, bytes, 4);
            EXPECT_EQ(length, 1300);
            // Earlier numbers may have been skipped on the way, which is allowed; only the last
            // one published has to be there.
            EXPECT_EQ(got, seq) << n << " of " << m;
        }
    }
}

TEST_F(RiderLoadTest, ARiderSynchronisingAFortyRiderWorldUnderLossGetsEveryChatLine)
{
    constexpr int kRiders = 40, kChatters = 5;
    InUnderLoss(kRiders, 30);
    // The newcomer's queue fills with the world the server sends it; the
    // chatters say a line every 450 ms, within their allowance.
    const int newcomer = kRiders;
    // Raised before the start, so the newcomer is ticked and OnLoadServer can find it when it
    // enters.
    load->count = kRiders + 1;
    const uint8_t data[3] = {'n', 'e', 0};
    ASSERT_EQ(NetClientStartOn(&load->clients[newcomer], load->target.data(), nullptr, data, 3, "", 0, OnLoadClient),
              0);
    int said = 0, queued = 0;
    // Goes on until the newcomer is synchronised and at least 20 lines were said; the bound ends
    // it if one of the two never happens.
    for (int i = 0; i < 400 && (!load->finished[newcomer] || said < 20); ++i) {
        // Null until the server has given the newcomer a peer, so it is looked up again in each
        // frame.
        const NetPeer* p = PeerOf(load->clients[newcomer]);
        const bool syncing = p && p->state == NET_PEER_SYNCING;
        if (p)
            queued = std::max(queued, p->channel.outgoing.length);
        Frame([&](int n) {
            // Lines are said only while the newcomer is synchronising, when its queue is at its
            // longest. frame stands still until all clients have ticked, so the five speak in the
            // same frame, and four rounds make the 20 lines.
            if (syncing && n < kChatters && frame % 15 == 0) {
                NetClientSendChatOn(&load->clients[n], "on my way", -1);
                ++said;
            }
        });
    }
    EXPECT_GT(queued, NET_RELAY_CHAT_QUEUE); // the world came as one long queue
    for (int i = 0; i < 300 && static_cast<int>(load->heard[newcomer].size()) < said; ++i)
        Frame();
    // An exact match: a line lost to the full queue or delivered twice both fail.
    EXPECT_EQ(static_cast<int>(load->heard[newcomer].size()), said);
    EXPECT_GE(said, 20);
}
