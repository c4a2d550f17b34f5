// The client's reading of each server message and its services, on a record
// made by hand: the events raised, the tables filled, what is queued back,
// and a table of broken messages that change nothing.
#include "engine/net/net_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_server.h"
#include "engine/net/net_log.h"
#include "tests/engine/net/net_test_util.h"

namespace {

// One call of the client's event callback, kept with a copy of the bytes it pointed at. Equality
// leaves those bytes out, so expected lists can write an empty record; a test that cares about the
// payload compares the record field itself.
struct Raised {
    int type, a, b;
    std::vector<uint8_t> record;
    bool operator==(const Raised& o) const { return type == o.type && a == o.a && b == o.b; }
};
std::vector<Raised> gRaised;

// When a record comes with the event, a is its length in bytes. Chat "hello" from sender 300 is
// two ints and six text bytes, so a is 14. The bytes are copied because the tests read them long
// after the callback has returned.
int OnClient(int type, int a, int b, const void* record)
{
    Raised r{type, a, b, {}};
    if (record)
        r.record.assign(static_cast<const uint8_t*>(record), static_cast<const uint8_t*>(record) + a);
    gRaised.push_back(r);
    return 0;
}

// Joins the parts with no padding between them, so a field after a text or a byte block may lie at
// an odd offset, as it does on the wire.
NetTestBytes Cat(std::initializer_list<NetTestBytes> parts)
{
    NetTestBytes out;
    for (const NetTestBytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The text with its closing zero: "server" becomes seven bytes.
NetTestBytes Text(const char* t)
{
    return NetTestBytes(t, t + strlen(t) + 1);
}

// Runs the message handler on a client that was never started: there is no socket and no server,
// and messages are handed straight to it. What the client answers stays queued in its channel,
// where Sent reads it.
class ClientMessageTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        gRaised.clear();
        holder = std::make_unique<NetClient>();
        c = holder.get();
        c->socket = -1;
        // Entering is the state just before the world, so a test can watch the first SERVER_DATA
        // move the client on, or set the in-world state by hand.
        c->state = NET_CLIENT_ENTERING;
        c->clientId = 12;
        c->callback = OnClient;
        const NetAddress server = NetTestLocalAddress(9);
        c->server = server;
        NetChannelInit(&c->channel, -1, &server);
    }
    void TearDown() override
    {
        // The channel and the lists are released while the record still exists; holder frees the
        // record itself only when the fixture is destroyed.
        NetChannelFree(&c->channel);
        NetClientFreeLists(c);
        NetShutdown();
    }
    int Handle(const NetTestBytes& m)
    {
        BinBuffer r;
        BufReaderInit(&r, m.data(), static_cast<int>(m.size()));
        return NetClientHandleMessage(c, &r);
    }
    // Gives the leading ints of each queued message, the message id first; ask for as many as the
    // test wants to compare.
    std::vector<std::vector<int>> Sent(int ints = 3) const { return NetTestQueued(c->channel, ints); }
    // Lists a rider with a single data byte, 9. State 1 is connected and 2 is entered; both raise
    // LISTED, and 2 raises ENTERED after it.
    void List(int id, int state) { Handle(Cat({NetTestInts({NET_MSG_CLIENTS_LIST, id, state, 1}), {9}})); }
    std::unique_ptr<NetClient> holder;
    NetClient* c = nullptr;
};

TEST_F(ClientMessageTest, ListedClientsJoinEnterChangeAndLeave)
{
    List(20, 2); // entered: listed, then entered
    List(21, 1);
    Handle(Cat({NetTestInts({NET_MSG_WRONGDATA_END, 22, 2}), {5, 6}}));
    Handle(NetTestInts({NET_MSG_WRONGDATA_ENDACK, 21}));
    Handle(Cat({NetTestInts({NET_MSG_CHANGEINFO, 22, 1}), {7}}));
    Handle(Cat({NetTestInts({NET_MSG_CHANGEINFO, 99, 1}), {7}})); // unknown: nothing
    Handle(NetTestInts({NET_MSG_DISCONNECTION_INFO, 20, NET_DROP_TIMEOUT}));
    // The last number tells where the news came from: 1 for riders read from the list, 0 for those
    // announced later. So 20 is listed and entered with 1, while 21 is listed with 1 but enters by
    // its own message with 0. The change for 99 leaves no entry.
    EXPECT_EQ(gRaised, (std::vector<Raised>{{NET_CLI_EV_LISTED, 20, 1, {}},
                                            {NET_CLI_EV_ENTERED, 20, 1, {}},
                                            {NET_CLI_EV_LISTED, 21, 1, {}},
                                            {NET_CLI_EV_LISTED, 22, 0, {}},
                                            {NET_CLI_EV_ENTERED, 21, 0, {}},
                                            {NET_CLI_EV_CHANGE_INFO, 22, 0, {}},
                                            {NET_CLI_EV_DISCONNECT_INFO, 20, NET_DROP_TIMEOUT, {}}}));
    EXPECT_EQ(c->listed[0].state, 0); // 20's slot cleared
    uint8_t data[NET_CLIENT_DATA_MAX];
    ASSERT_EQ(NetClientGetClientDataOn(c, 22, data), 0);
    EXPECT_EQ(data[0], 7);
    // Rider 22 was announced with bytes 5, 6 and then changed to the single byte 7. The second
    // byte reads 0 and not 6, so shorter data leaves nothing of the older data behind.
    EXPECT_EQ(data[1], 0);
    EXPECT_EQ(NetClientGetClientDataOn(c, 20, data), 1);
    // Pings of entered clients from SERVERPING.
    Handle(NetTestInts({NET_MSG_SERVERPING, 4000, 21, 55, 22, 66, -1}));
    // After the 4000 come pairs of id and ping up to -1: 55 for rider 21 and 66 for rider 22. The
    // variable still holds 55 at the second call, so the 0 there is really written.
    int ping = 0;
    NetClientGetPingOn(c, 21, &ping);
    EXPECT_EQ(ping, 55);
    NetClientGetPingOn(c, 22, &ping);
    EXPECT_EQ(ping, 0); // only connected
}

// A known id told again is the same rider: one slot, the newer data, the
// state it reached kept, and the game told of a rider joining.
TEST_F(ClientMessageTest, AKnownIdToldAgainKeepsItsOneSlot)
{
    // The first data byte differs in each message that carries data (5, 6, 8), so the byte left in
    // the slot shows which message was stored last.
    const NetTestBytes joined = Cat({NetTestInts({NET_MSG_WRONGDATA_END, 30, 1}), {5}});
    const NetTestBytes again = Cat({NetTestInts({NET_MSG_WRONGDATA_END, 30, 2}), {6, 7}});
    const NetTestBytes listedEntered = Cat({NetTestInts({NET_MSG_CLIENTS_LIST, 30, 2, 1}), {8}});
    const NetTestBytes entered = NetTestInts({NET_MSG_WRONGDATA_ENDACK, 30});
    struct Case {
        const char* what;
        std::vector<NetTestBytes> messages;
        int state;
        uint8_t first;
        std::vector<Raised> raised;
    };
    // In the second case the announcement raises LISTED; the list entry then finds 30 known, so it
    // raises CHANGE_INFO instead of a second LISTED, followed by ENTERED with 1, and leaves byte
    // 8. In the third the repeated announcement brings byte 6 but does not take the rider back to
    // connected.
    const Case cases[] = {
        {"announced twice",
         {joined, again},
         NET_LISTED_CONNECTED,
         6,
         {{NET_CLI_EV_LISTED, 30, 0, {}}, {NET_CLI_EV_CHANGE_INFO, 30, 0, {}}}},
        {"announced, then listed entered",
         {joined, listedEntered},
         NET_LISTED_ENTERED,
         8,
         {{NET_CLI_EV_LISTED, 30, 0, {}}, {NET_CLI_EV_CHANGE_INFO, 30, 0, {}}, {NET_CLI_EV_ENTERED, 30, 1, {}}}},
        {"entered, announced again",
         {joined, entered, again},
         NET_LISTED_ENTERED,
         6,
         {{NET_CLI_EV_LISTED, 30, 0, {}}, {NET_CLI_EV_ENTERED, 30, 0, {}}, {NET_CLI_EV_CHANGE_INFO, 30, 0, {}}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case needs id 30 to be unknown at its start; with the slot of the case before, the
        // first message would raise CHANGE_INFO instead of LISTED.
        memset(c->listed, 0, sizeof(c->listed));
        gRaised.clear();
        for (const NetTestBytes& m : k.messages)
            EXPECT_EQ(Handle(m), 0);
        // The whole table is walked, not just the first slot, so a second slot taken for the same
        // id would show as a count of 2.
        int slots = 0;
        for (const NetListedClient& l : c->listed) {
            if (l.state == NET_LISTED_FREE)
                continue;
            ++slots;
            EXPECT_EQ(l.state, k.state);
            EXPECT_EQ(l.data[0], k.first);
        }
        EXPECT_EQ(slots, 1);
        EXPECT_EQ(gRaised, k.raised);
    }
}

TEST_F(ClientMessageTest, ChatAndDataCarryTheWholeSenderId)
{
    // Both ids are above 255: cut to one byte, 300 would come out as 44.
    List(300, 2);
    List(301, 1);
    gRaised.clear();
    Handle(Cat({NetTestInts({NET_MSG_CHAT_INFO, 300, 1}), Text("hello")}));
    Handle(Cat({NetTestInts({NET_MSG_CHAT_INFO, 301, 0}), Text("not entered")}));
    Handle(Cat({NetTestInts({NET_MSG_CHAT_INFO, -1, 0}), Text("server")}));
    Handle(Cat({NetTestInts({NET_MSG_DATA_INFO, 300, 4, 2}), {1, 2}}));
    Handle(Cat({NetTestInts({NET_MSG_DATA_INFO, -1, 4, 2}), {1, 2}}));
    // Five messages raise three events. Rider 301 is only connected, so his chat is dropped;
    // sender -1 is accepted for chat but not for data.
    ASSERT_EQ(gRaised.size(), 3u);
    EXPECT_EQ(gRaised[0].record, Cat({NetTestInts({300, 1}), Text("hello")}));
    EXPECT_EQ(gRaised[1].record, Cat({NetTestInts({-1, 0}), Text("server")}));
    EXPECT_EQ(gRaised[2].type, NET_CLI_EV_DATA);
    EXPECT_EQ(gRaised[2].record, Cat({NetTestInts({300, 4, 2}), {1, 2}}));
}

TEST_F(ClientMessageTest, ChangesPollsDropsAndGameMessages)
{
    // A refused change queues nothing; an accepted one sends the entering
    // data back as CHECKENTERING.
    NetClientSetEnteringDataOn(c, "\x01\x01z", 3);
    Handle(NetTestInts({NET_MSG_CHANGEANSWER, 5}));
    EXPECT_TRUE(Sent().empty());
    Handle(Cat({NetTestInts({NET_MSG_CHANGEANSWER, 0, 2}), {8, 9}}));
    // The 3 is the length of the entering data set above, not of the two bytes in the answer;
    // those become the client's own data, checked next.
    EXPECT_EQ(Sent(2), (std::vector<std::vector<int>>{{NET_MSG_CHECKENTERING, 3}}));
    EXPECT_EQ(c->ownDataLength, 2);

    // Polls: opened, a kind 2 changing nothing, closed.
    Handle(Cat({NetTestInts({NET_MSG_POLL_INFO, 4, 0, 11, 10, 3, 2}), {1, 2}}));
    Handle(NetTestInts({NET_MSG_VOTE_INFO, 4, 1, 2}));
    int id = 0, open = 0, may = 0, vote = 0;
    ASSERT_EQ(NetClientGetPollStateOn(c, &id, &open), 0);
    EXPECT_EQ((std::vector<int>{id, open}), (std::vector<int>{4, 1}));
    ASSERT_EQ(NetClientGetPollVotesOn(c, &may, &vote), 0);
    EXPECT_EQ((std::vector<int>{may, vote}), (std::vector<int>{1, 2}));
    // Kind 2 for poll 9 raises an event, seen in the list below, but the stored poll stays number
    // 4.
    Handle(NetTestInts({NET_MSG_POLL_INFO, 9, 2, 1, 1, 1}));
    EXPECT_EQ(c->poll.id, 4);
    int yes = 0, no = 0, passed = 0;
    EXPECT_EQ(NetClientGetPollResultOn(c, 4, &yes, &no, &passed), 1); // still open
    Handle(NetTestInts({NET_MSG_POLL_INFO, 4, 1, 3, 1, 1}));
    ASSERT_EQ(NetClientGetPollResultOn(c, 4, &yes, &no, &passed), 0);
    EXPECT_EQ((std::vector<int>{yes, no, passed}), (std::vector<int>{3, 1, 1}));
    EXPECT_EQ(NetClientSendVoteOn(c, 2), 1); // no poll open
    int creator = 0, kind = 0, value = 0;
    // Filled with 0xEE so that the 0 read at index 2, just past the poll's two data bytes, must
    // have been written by the call.
    std::vector<uint8_t> bytes(NET_CLIENT_POLL_DATA_SIZE, 0xEE);
    ASSERT_EQ(NetClientGetPollOn(c, 4, &creator, &kind, &value, bytes.data()), 0);
    EXPECT_EQ((std::vector<int>{creator, kind, value, bytes[1], bytes[2]}), (std::vector<int>{11, 10, 3, 2, 0}));
    EXPECT_EQ(NetClientGetPollOn(c, 5, &creator, &kind, &value, bytes.data()), 1);
    // The last three events are exactly the three POLL_INFO messages, which also shows that the
    // VOTE_INFO between the first two raised nothing.
    const std::vector<Raised> polls = {gRaised.end() - 3, gRaised.end()};
    EXPECT_EQ(polls, (std::vector<Raised>{
                         {NET_CLI_EV_POLL, 4, 1, {}}, {NET_CLI_EV_POLL, 9, 1, {}}, {NET_CLI_EV_POLL, 4, 0, {}}}));

    // The last game message whole; a check request answered with the
    // game's value.
    Handle(Cat({NetTestInts({NET_MSG_GAME_MESSAGE, 10, 3}), {4, 5, 6}}));
    // A game message has no length field: 10 and 3 are its two header numbers, and the payload is
    // whatever follows them, here three bytes.
    int cls = 0, sub = 0;
    uint8_t payload[NET_GAME_MESSAGE_SIZE] = {};
    NetClientGetGameMessageOn(c, &cls, &sub, payload);
    EXPECT_EQ((std::vector<int>{cls, sub, payload[2]}), (std::vector<int>{10, 3, 6}));
    Handle(NetTestInts({NET_MSG_ENTITY_DATA}));
    EXPECT_EQ(Sent(2).back(), (std::vector<int>{NET_MSG_ENTITY_DESTROY, 0}));

    // DROP is silent; the game reads it from the state.
    gRaised.clear();
    Handle(NetTestInts({NET_MSG_DROP, NET_REFUSE_MISMATCH, 1, 1}));
    EXPECT_TRUE(gRaised.empty());
    int s = 0, reason = 0, d1 = 0, d2 = 0;
    NetClientGetStateOn(c, &s, &reason, &d1, &d2);
    EXPECT_EQ((std::vector<int>{s, reason, d1, d2}), (std::vector<int>{0, NET_REFUSE_MISMATCH, 1, 1}));
    // Both the variable (5) and the record (2) start away from 0, so the 0 below can only come
    // from the call, made after DROP has put the state to 0.
    int privileges = 5;
    c->privileges = 2;
    NetClientGetPrivilegesOn(c, &privileges);
    EXPECT_EQ(privileges, 0);
}

TEST_F(ClientMessageTest, ServerDataStoresStatesAndMarksStatelessEntities)
{
    const int words[] = {SCH_FLOAT, SCH_FLOAT, SCH_FLOAT};
    const float params[] = {-100, 100, 0.01f, -100, 100, 0.01f, -100, 100, 0.01f};
    ASSERT_EQ(NetClientSetStateSchemaOn(c, words, params, 3), 0);
    ASSERT_EQ(NetClientStoreEntity(c, 4, 2, "ab"), 0);
    ASSERT_EQ(NetClientStoreEntity(c, 5, 0, nullptr), 0);
    EXPECT_TRUE(gRaised.empty()); // new keys raise nothing
    // Key 4 is known by now, so storing it again raises ENTITY_DATA, unlike the first time.
    ASSERT_EQ(NetClientStoreEntity(c, 4, 1, "c"), 0);
    EXPECT_EQ(gRaised.back(), (Raised{NET_CLI_EV_ENTITY_DATA, 4, 0, {}}));
    const float state[3] = {1.5f, -2.0f, 3.25f};
    uint8_t packed[16];
    int n = 0;
    SchEncode(&c->schema, &n, packed, state);
    // The message is built field by field: a tick, a byte saying whether a server value follows,
    // that value, a one-byte count of states, the states, then the keys without a state, ended by
    // -1. Each state is a key, a tick offset, a flag byte, a length byte and the packed bytes.
    NetTestBytes m = NetTestInts({NET_MSG_SERVER_DATA, 100});
    m.push_back(1);
    const NetTestBytes value = NetTestInts({77});
    m.insert(m.end(), value.begin(), value.end());
    m.push_back(1); // one state
    const NetTestBytes head = NetTestInts({4, 2});
    m.insert(m.end(), head.begin(), head.end());
    m.push_back(3);
    m.push_back(static_cast<uint8_t>(n));
    m.insert(m.end(), packed, packed + n);
    // Key 5 is stored here and 999 is not; the unknown key is passed over and the message still
    // succeeds.
    const NetTestBytes tail = NetTestInts({5, 999, -1});
    m.insert(m.end(), tail.begin(), tail.end());
    ASSERT_EQ(Handle(m), 0);
    EXPECT_EQ(c->state, NET_CLIENT_IN_WORLD);
    int out = 0;
    NetClientGetServerValueOn(c, &out);
    EXPECT_EQ(out, 77);
    const NetEntity* e4 = &c->entities[0];
    EXPECT_EQ(e4->active, 1);
    ASSERT_EQ(e4->history.rowCount, 1);
    // Base tick 100 and the state's offset 2 give tick 102, at 30 ms a tick: time 3060.
    EXPECT_EQ(NetEntityRow(&e4->history, 0)->time, 102 * 30);
    EXPECT_EQ(NetEntityRow(&e4->history, 0)->flag, 3);
    const NetEntity* e5 = &c->entities[1];
    EXPECT_EQ(e5->inUse, 1); // stateless, still in use
    EXPECT_EQ(e5->active, 0);
    EXPECT_EQ(NetClientDropEntity(c, 5), 0);
    EXPECT_EQ(NetClientDropEntity(c, 5), 1);
}

TEST_F(ClientMessageTest, OwnEntitiesBuffersAndRequests)
{
    const int words[] = {SCH_FLOAT};
    const float params[] = {-1, 1, 0.01f};
    ASSERT_EQ(NetClientSetStateSchemaOn(c, words, params, 1), 0);
    const float s = 0.5f;
    EXPECT_EQ(NetClientSetOwnEntityOn(c, 1, 1, 0, &s), 1); // not in the world
    c->state = NET_CLIENT_IN_WORLD;
    for (int key : {1, 2, 3})
        ASSERT_EQ(NetClientSetOwnEntityOn(c, key, 1, 0, &s), 0);
    // The result is 0 even though the key is not kept, so a caller cannot tell from it that the
    // table was full; hence the walk over the slots.
    EXPECT_EQ(NetClientSetOwnEntityOn(c, 4, 1, 0, &s), 0); // full: nothing stored
    for (const NetOwnEntity& e : c->own)
        EXPECT_NE(e.key, 4);

    // The queue grows 100 bytes at a time.
    std::vector<uint8_t> big(250, 3);
    ASSERT_EQ(NetClientQueueCheckBufferOn(c, big.data(), 250), 0);
    EXPECT_EQ(c->checkQueue.capacity, 300);
    // Values no call would leave by chance: with nothing received the call still returns 0, and
    // only the untouched outputs show that there was no data.
    int length = -7;
    uint8_t one = 0xEE;
    EXPECT_EQ(NetClientGetCheckBufferOn(c, 0, &one, &length), 0); // none received
    EXPECT_EQ(length, -7);
    EXPECT_EQ(one, 0xEE);

    NetClientSendChatOn(c, "all", -1);
    NetClientSendChatOn(c, "you", 30);
    EXPECT_EQ(NetClientSendPollCreateOn(c, 3, 0, 0, nullptr, 0), 1);
    EXPECT_EQ(NetClientSendDataOn(c, 1, big.data(), NET_CLIENT_DATA_MSG_SIZE + 1, 0), 1);
    // Only the two chats are in the channel: the refused poll and the oversized data queued
    // nothing, and the check buffer waits in its own queue.
    const auto sent = Sent(3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], NET_MSG_CHAT);
    EXPECT_EQ(sent[0][1], 1);
    // The letters a, l, l and the closing zero read as one little-endian int. To everyone (-1) the
    // mode is 1 and no id is sent; to one rider the mode is 2 and his id comes before the text.
    EXPECT_EQ(sent[0][2], 0x6c6c61); // the text right after the mode
    EXPECT_EQ(sent[1], (std::vector<int>{NET_MSG_CHAT, 2, 30}));
}

// Every length field negative, oversized and past the end, unknown ids and
// messages cut short: the record stays as it was and nothing is raised.
TEST_F(ClientMessageTest, MalformedMessagesChangeNothing)
{
    // Rider 20 and entity 4 must exist, or the messages naming them could be turned away for an
    // unknown id before their length is looked at.
    List(20, 2);
    ASSERT_EQ(NetClientStoreEntity(c, 4, 1, "x"), 0);
    gRaised.clear();
    // Must hold at least one byte more than the largest limit given to blocks below, since that
    // many bytes are copied from it.
    const NetTestBytes pad(2100, 1);
    std::vector<NetTestBytes> bad;
    auto blocks = [&](std::initializer_list<int> head, int max) {
        for (int n : {-1, INT32_MIN, max + 1, 20, INT32_MAX}) {
            NetTestBytes m = Cat({NetTestInts(head), NetTestInts({n})});
            // The message one over the limit really carries all its bytes, so only the limit can
            // refuse it. The others carry ten, so a length of 20 runs past the end.
            const int carried = n == max + 1 ? max + 1 : 10;
            m.insert(m.end(), pad.begin(), pad.begin() + carried);
            bad.push_back(m);
        }
    };
    blocks({NET_MSG_ADDCHECKBUFFER}, NET_CHANNEL_MAX_MESSAGE);
    blocks({NET_MSG_ADDADMINBUFFER}, NET_CHANNEL_MAX_MESSAGE);
    blocks({NET_MSG_CHANGEANSWER, 0}, NET_CLIENT_DATA_MAX);
    blocks({NET_MSG_CHANGEINFO, 20}, NET_CLIENT_DATA_MAX);
    blocks({NET_MSG_CLIENTS_LIST, 30, 2}, NET_CLIENT_DATA_MAX);
    blocks({NET_MSG_ENTITY_CLIENTSETDATA, 4}, NET_ENTITY_DATA_SIZE);
    blocks({NET_MSG_WRONGDATA_END, 31}, NET_CLIENT_DATA_MAX);
    blocks({NET_MSG_DATA_INFO, 20, 1}, NET_CLIENT_DATA_MSG_SIZE);
    blocks({NET_MSG_CHANGE}, NET_CLIENT_SERVER_DATA_SIZE);
    blocks({NET_MSG_READYANSWER}, NET_CLIENT_DATA_MAX);
    blocks({NET_MSG_POLL_INFO, 1, 0, 20, 1, 2}, NET_CLIENT_POLL_DATA_SIZE);
    for (int id : {-1, 59, 1000, 0, 3, 5, 9})
        bad.push_back(NetTestInts({id, 1, 2}));
    bad.push_back({1, 2});
    // Each of these is the bare message id, with none of the fields that should follow it.
    for (int id : {NET_MSG_PRIVILEGESCHANGE, NET_MSG_CHANGEANSWER, NET_MSG_CONNECTION_INFO, NET_MSG_WRONGDATA_ENDACK,
                   NET_MSG_CHAT_INFO, NET_MSG_SERVERPING, NET_MSG_DISCONNECTION_INFO, NET_MSG_DROP, NET_MSG_POLL_INFO,
                   NET_MSG_POLL_ANSWER, NET_MSG_VOTE_INFO})
        bad.push_back(NetTestInts({id}));
    bad.push_back(NetTestInts({NET_MSG_DROP, 1, 2}));
    bad.push_back(NetTestInts({NET_MSG_POLL_INFO, 1, 1, 2}));
    bad.push_back(NetTestInts({NET_MSG_GAME_MESSAGE, 1}));
    bad.push_back(Cat({NetTestInts({NET_MSG_GAME_MESSAGE, 1, 2}), NetTestBytes(1393, 0)}));
    // SERVER_DATA: short header, a count past its states, a state past the
    // datagram, no end of its keys.
    bad.push_back(Cat({NetTestInts({NET_MSG_SERVER_DATA, 1}), {1}}));
    // The count says two states but one is there, so the reader takes the closing -1 for the
    // second state's key and runs out. The next message claims 200 packed bytes and has three; the
    // last has keys but no -1.
    bad.push_back(Cat({NetTestInts({NET_MSG_SERVER_DATA, 1}), {0, 2}, NetTestInts({4, 0}), {0, 0}, NetTestInts({-1})}));
    bad.push_back(Cat({NetTestInts({NET_MSG_SERVER_DATA, 1}), {0, 1}, NetTestInts({4, 0}), {0, 200}, {1, 2, 3}}));
    bad.push_back(Cat({NetTestInts({NET_MSG_SERVER_DATA, 1}), {0, 0}, NetTestInts({4, 5})}));
    // A byte image of the record, taken after the setup and before the first broken message. It
    // covers every field, pointers included, but not the memory those pointers lead to.
    std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(c), reinterpret_cast<uint8_t*>(c) + sizeof(NetClient));
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        Handle(bad[i]);
        // The counter of malformed messages is the one field allowed to move. It is set to 0 to
        // match the image, then put back so that the total keeps growing over the loop.
        const int malformed = c->malformed;
        c->malformed = 0;
        EXPECT_EQ(memcmp(c, before.data(), sizeof(NetClient)), 0);
        c->malformed = malformed;
    }
    EXPECT_TRUE(gRaised.empty());
    // The list holds 82 messages, 55 of them from the eleven calls of blocks; the bound leaves
    // room for some that are ignored without being counted.
    EXPECT_GE(c->malformed, 60);
}

} // namespace
