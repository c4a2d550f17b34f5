// What the client does with each message of its server after the handshake:
// the listed clients, entities, check and admin buffers, chat and data,
// world changes, rider states, pings, polls and the server's game messages,
// each raised to the game as a client event. Every length, count and index
// is checked against the rest of the message and the field it fills before
// anything is copied; a message that breaks its layout is ignored and
// counted.
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_block.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_log.h"
#include "engine/net/net_world.h"
#include "engine/net/net_server.h"
#include "engine/platform/plat_log.h"

namespace {

// Runs the game's callback inside message handling, before the handler goes on, so what the
// callback changes in the client is seen by the lines after the call. Handlers pass records built
// on their own stack: the game must copy what it wants to keep. Without a callback the event is
// dropped and the answer is 0.
int Raise(NetClient* c, int type, int a, int b, const void* record = nullptr)
{
    return c->callback ? c->callback(type, a, b, record) : 0;
}

// Returns a pointer into the message itself, with no copy made, so the block has to be used or
// copied while the message still exists. On failure the outputs are left as they were.
int ReadBlock(BinBuffer* r, int max, const uint8_t** outBytes, int* outLength)
{
    const int n = BufReadS32(r);
    // The tests lean on a read past the end leaving pos beyond length, so this one also catches
    // overruns in the ints a caller read just before the block. It also has to come first: only
    // then is length - pos not negative. With 10 bytes left after the count, n = 10 passes and n =
    // 11 fails.
    if (r->pos > r->length || n < 0 || n > max || n > r->length - r->pos)
        return 1;
    *outBytes = r->data + r->pos;
    *outLength = n;
    r->pos += n;
    return 0;
}

// Counts the broken message and hands back the 1 that handlers return for an ignored message, so a
// caller can end with it directly.
int Malformed(NetClient* c)
{
    ++c->malformed;
    return 1;
}

// Builds one message for the reliable channel: the ints, then optionally a length and its bytes.
// The default n = -1 leaves the length field out, while n = 0 still writes a zero length. One int
// with a 10-byte block gives 4 + 4 + 10 = 18 bytes. Nothing is measured here, so callers must keep
// the total within NET_CHANNEL_MAX_MESSAGE.
void Queue(NetClient* c, std::initializer_list<int32_t> values, const uint8_t* bytes = nullptr, int n = -1)
{
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    int at = 0;
    for (int32_t v : values) {
        NetStoreS32(out + at, v);
        at += 4;
    }
    if (n >= 0) {
        NetStoreS32(out + at, n);
        memcpy(out + at + 4, bytes, static_cast<size_t>(n));
        at += 4 + n;
    }
    NetChannelQueue(&c->channel, out, at);
}

// The first listed client at least at that level with the id, or null.
NetListedClient* Listed(NetClient* c, int id, int level)
{
    for (NetListedClient& l : c->listed) {
        if (l.state >= level && l.clientId == id)
            return &l;
    }
    return nullptr;
}

// A slot is free when its state is 0, so zeroing an entry, or the whole table on a change of
// world, is all it takes to release it.
NetListedClient* FreeSlot(NetClient* c)
{
    for (NetListedClient& l : c->listed) {
        if (l.state == NET_LISTED_FREE)
            return &l;
    }
    return nullptr;
}

// Serves both forms of telling about a client. The list form carries a state after the id; the
// announcement has none and counts as connected. Nothing in the table changes until the data block
// has been checked.
int ListClient(NetClient* c, BinBuffer* r, int fromList)
{
    const int id = BufReadS32(r);
    const int state = fromList ? BufReadS32(r) : 1;
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CLIENT_DATA_MAX, &bytes, &n) != 0)
        return Malformed(c);
    // A known id is the same rider told again (listed and announced, or
    // announced twice): its data is the newer, it keeps its slot and the
    // state it reached, and the game reloads it as a rider joining.
    if (NetListedClient* known = Listed(c, id, NET_LISTED_CONNECTED)) {
        memcpy(known->data, bytes, static_cast<size_t>(n));
        known->dataLength = n;
        // Worked out before the state is raised, so the entered event comes only on the step from
        // connected to entered. A client announced first and then listed with state 2 raises
        // CHANGE_INFO and ENTERED; listed once more, it raises CHANGE_INFO alone.
        const int entered = state > NET_LISTED_CONNECTED && known->state == NET_LISTED_CONNECTED;
        if (entered)
            known->state = NET_LISTED_ENTERED;
        Raise(c, NET_CLI_EV_CHANGE_INFO, id, 0);
        if (entered)
            Raise(c, NET_CLI_EV_ENTERED, id, 1);
        return 0;
    }
    NetListedClient* l = FreeSlot(c);
    // A full table ignores the newcomer without counting the message as malformed, since its
    // layout was sound. Later messages naming that id then find no entry and are ignored too.
    if (!l)
        return 1;
    memset(l, 0, sizeof(*l));
    l->state = state > NET_LISTED_CONNECTED ? NET_LISTED_ENTERED : NET_LISTED_CONNECTED;
    l->clientId = id;
    l->dataLength = n;
    memcpy(l->data, bytes, static_cast<size_t>(n));
    Raise(c, NET_CLI_EV_LISTED, id, fromList);
    if (fromList && state > NET_LISTED_CONNECTED)
        Raise(c, NET_CLI_EV_ENTERED, id, 1);
    return 0;
}

int StoreList(NetClient* c, BinBuffer* r, NetByteList* list)
{
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CHANNEL_MAX_MESSAGE, &bytes, &n) != 0)
        return Malformed(c);
    // Past the cap the server is broken or hostile: the rest is ignored.
    return NetByteListAppend(list, bytes, n, NET_BYTE_LIST_CAP);
}

// Rebuilds the chat as a record for the game. Only the server (-1) or a client that has entered
// may be the sender; text from a client that is merely connected is ignored without being counted.
int HandleChat(NetClient* c, BinBuffer* r)
{
    const int sender = BufReadS32(r);
    const int flag = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed(c);
    if (sender != -1 && !Listed(c, sender, NET_LISTED_ENTERED))
        return 1;
    // The record keeps the whole id: the game's rings take any id from -1 up.
    uint8_t record[8 + NET_CHAT_TEXT_MAX + 1];
    NetStoreS32(record, sender);
    NetStoreS32(record + 4, flag);
    char* text = reinterpret_cast<char*>(record + 8);
    BufReadString(r, text, NET_CHAT_TEXT_MAX + 1);
    // The size follows the text actually read, not the room reserved for it: "hi" gives 8 + 2 + 1
    // = 11 bytes.
    const int size = 8 + static_cast<int>(strlen(text)) + 1;
    Raise(c, NET_CLI_EV_CHAT, size, 0, record);
    return 0;
}

// Passes on a block of game data with a 12-byte header in front, so 20 bytes arrive as a record of
// 32. Unlike chat there is no exception for sender -1: the sender must be listed as entered.
int HandleData(NetClient* c, BinBuffer* r)
{
    const int sender = BufReadS32(r);
    const int kind = BufReadS32(r);
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CLIENT_DATA_MSG_SIZE, &bytes, &n) != 0)
        return Malformed(c);
    if (!Listed(c, sender, NET_LISTED_ENTERED))
        return 1;
    uint8_t record[12 + NET_CLIENT_DATA_MSG_SIZE];
    NetStoreS32(record, sender);
    NetStoreS32(record + 4, kind);
    NetStoreS32(record + 8, n);
    memcpy(record + 12, bytes, static_cast<size_t>(n));
    Raise(c, NET_CLI_EV_DATA, 12 + n, 0, record);
    return 0;
}

// Drops what belonged to the old world once the new server data has been checked, so a malformed
// message leaves the old world untouched.
int HandleChange(NetClient* c, BinBuffer* r)
{
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CLIENT_SERVER_DATA_SIZE, &bytes, &n) != 0)
        return Malformed(c);
    memcpy(c->serverData, bytes, static_cast<size_t>(n));
    c->serverDataLength = n;
    memset(c->listed, 0, sizeof(c->listed));
    memset(c->own, 0, sizeof(c->own));
    c->state = NET_CLIENT_WORLD_CHANGED;
    // Cleared before the event, so client data the game sets from inside the callback still counts
    // as changed since this world change.
    c->dataChanged = 0;
    Raise(c, NET_CLI_EV_WORLD_CHANGED, 0, 0);
    // From here on the clean-up runs after the callback: during the event the poll, world data and
    // byte lists still hold the old world's contents, and anything the game adds to those lists at
    // that point is emptied with them.
    c->poll.open = 0;
    NetClientClearWorldData(c);
    NetByteListEmpty(&c->checkQueue);
    NetByteListEmpty(&c->checkBuffers);
    NetByteListEmpty(&c->adminBuffers);
    return 0;
}

// A step number from the wire as a time, computed wide and wrapped like
// every clock of ours.
int32_t StepTime(int64_t step)
{
    // The product is taken in 64 bits and cut to 32 through unsigned types, which avoids signed
    // overflow. At 30 ms a step, step 100,000,000 gives 3,000,000,000, which wraps to
    // -1,294,967,296.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(step * NET_STEP_MS)));
}

NetEntity* EntityByKey(NetClient* c, int key)
{
    for (NetEntity& e : c->entities) {
        if (e.inUse && e.key == key)
            return &e;
    }
    return nullptr;
}

// Walks SERVER_DATA after its header; apply 0 only checks that every state
// and key lies inside the datagram.
int ServerDataBody(NetClient* c, BinBuffer* r, int base, int apply)
{
    const int count = BufReadU8(r);
    if (r->pos > r->length)
        return 1;
    for (int i = 0; i < count; ++i) {
        const int key = BufReadS32(r);
        const int offset = BufReadS32(r);
        const int flag = BufReadU8(r);
        const int n = BufReadU8(r);
        // One test after the four header reads is enough, since an overrun in any of them shows in
        // pos. It must stand before the pointer to the packed state is formed.
        if (r->pos > r->length || n > r->length - r->pos)
            return 1;
        const uint8_t* packed = r->data + r->pos;
        // Moves past the state before deciding whether to use it, so an unknown key, or the
        // checking pass, still leaves the reader at the next entry.
        r->pos += n;
        NetEntity* e = apply ? EntityByKey(c, key) : nullptr;
        if (!e || c->unpackedSize <= 0)
            continue;
        alignas(4) uint8_t state[NET_ENTITY_STATE_ROOM];
        SchDecode(&c->schema, state, packed, n);
        // Each state has its own step offset from the base: base 1000 with offset -2 is stored at
        // 998 * 30 = 29940 ms.
        NetEntityStoreState(&e->history, &c->schema, 1, static_cast<uint8_t>(flag), state, c->unpackedSize,
                            StepTime(static_cast<int64_t>(base) + offset));
        e->active = 1;
    }
    // The second list has no count and ends at key -1. The guard bounds the walk, and a list that
    // never reaches -1 fails rather than being accepted.
    for (int guard = 0; guard < NET_MAX_DATAGRAM; ++guard) {
        const int key = BufReadS32(r);
        if (r->pos > r->length)
            return 1;
        if (key == -1)
            return 0;
        NetEntity* e = apply ? EntityByKey(c, key) : nullptr;
        if (!e)
            continue;
        // Records at the base time that the entity has no state, with a null pointer and size 0,
        // instead of leaving the last state as the newest entry.
        NetEntityStoreState(&e->history, &c->schema, 0, 0, nullptr, 0, StepTime(base));
        e->active = 0;
    }
    return 1;
}

// Walks the body twice: first only to check it, then to apply it. A datagram that breaks off
// halfway therefore changes neither entities nor client state.
int HandleServerData(NetClient* c, BinBuffer* r)
{
    const int base = BufReadS32(r);
    const int flag = BufReadU8(r);
    // The value is present only when the flag is set. Without it 0 is used, and that overwrites
    // the earlier serverValue.
    const int value = flag ? BufReadS32(r) : 0;
    if (r->pos > r->length)
        return Malformed(c);
    const int bodyAt = r->pos;
    if (ServerDataBody(c, r, base, 0) != 0)
        return Malformed(c);
    // The first accepted datagram is what puts the client in the world, and the count of server
    // data starts afresh from the client's present time.
    if (c->state != NET_CLIENT_IN_WORLD) {
        c->state = NET_CLIENT_IN_WORLD;
        c->secondStart = c->time;
        c->serverDataCount = 0;
    }
    c->serverValue = value;
    // Entities start out active and the second pass switches off those in the closing key list, so
    // an entity the datagram does not mention ends up active.
    for (NetEntity& e : c->entities) {
        if (e.inUse)
            e.active = 1;
    }
    r->pos = bodyAt;
    ServerDataBody(c, r, base, 1);
    ++c->serverDataCount;
    return 0;
}

// Echoes the server's value straight to the socket, not through the reliable channel, and before
// the ping table is read, so neither queueing nor the table adds to the measured time.
int HandleServerPing(NetClient* c, BinBuffer* r)
{
    const int value = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed(c);
    uint8_t out[8];
    NetStoreS32(out, NET_MSG_SERVERPINGANSWER);
    NetStoreS32(out + 4, value);
    NetSendToPeer(c->socket, &c->server, out, sizeof(out));
    NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_SENT, c->socket, out, sizeof(out), 1, c->state);
    for (int guard = 0; guard < NET_MAX_PEERS; ++guard) {
        const int id = BufReadS32(r);
        const int ping = id == -1 ? 0 : BufReadS32(r);
        // A table that ends without -1 is no error here: the pairs already read whole are kept and
        // a cut pair is discarded.
        if (r->pos > r->length || id == -1)
            break;
        if (NetListedClient* l = Listed(c, id, NET_LISTED_ENTERED))
            l->ping = ping;
    }
    return 0;
}

// Reads each form into locals first, so a malformed message leaves the stored poll as it was.
// Opening clears the client's own vote; mayVote is set separately by VOTE_INFO.
int HandlePollInfo(NetClient* c, BinBuffer* r)
{
    const int id = BufReadS32(r);
    const int kind = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed(c);
    NetClientPoll* poll = &c->poll;
    if (kind == NET_POLL_OPENED) {
        const int creator = BufReadS32(r);
        const int pollKind = BufReadS32(r);
        const int value = BufReadS32(r);
        const uint8_t* bytes = nullptr;
        int n = 0;
        if (ReadBlock(r, NET_CLIENT_POLL_DATA_SIZE, &bytes, &n) != 0)
            return Malformed(c);
        poll->id = id;
        poll->creator = creator;
        poll->kind = pollKind;
        poll->value = value;
        poll->dataLength = n;
        memcpy(poll->data, bytes, static_cast<size_t>(n));
        poll->open = 1;
        poll->ownVote = 0;
    } else if (kind == NET_POLL_CLOSED) {
        int results[3];
        for (int& v : results)
            v = BufReadS32(r);
        if (r->pos > r->length)
            return Malformed(c);
        memcpy(poll->results, results, sizeof(results));
        poll->open = 0;
    }
    // The event's last argument is 1 for opened and 0 for closed; for another kind it is whether
    // the stored poll is open at present.
    Raise(c, NET_CLI_EV_POLL, id, kind == NET_POLL_OPENED ? 1 : (kind == NET_POLL_CLOSED ? 0 : poll->open));
    return 0;
}

// Messages of ints only: each read whole or not at all.
int ReadInts(NetClient* c, BinBuffer* r, int* out, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = BufReadS32(r);
    return r->pos > r->length ? Malformed(c) : 0;
}

} // namespace

// Dispatches one message by its id. The ids' names are a poor guide to their effect, so go by the
// handler. A 1 does not always mean a malformed message: an unknown id or an unlisted client also
// gives it, without being counted.
int NetClientHandleMessage(NetClient* c, BinBuffer* r)
{
    const int id = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed(c);
    int v[3] = {};
    const uint8_t* bytes = nullptr;
    int n = 0;
    switch (id) {
    case NET_MSG_FINISH:
        BufReadString(r, c->welcome, sizeof(c->welcome));
        Raise(c, NET_CLI_EV_FINISH, 0, 0);
        return 0;
    case NET_MSG_ADDCHECKBUFFER:
        return StoreList(c, r, &c->checkBuffers);
    case NET_MSG_ADDADMINBUFFER:
        return StoreList(c, r, &c->adminBuffers);
    case NET_MSG_PRIVILEGESCHANGE:
        if (ReadInts(c, r, v, 1) != 0)
            return 1;
        c->privileges = v[0];
        return 0;
    case NET_MSG_CHANGEANSWER:
        if (ReadInts(c, r, v, 1) != 0)
            return 1;
        // Only an accepted change, answer 0, carries the client's data. A refusal has no block and
        // leaves ownData alone.
        if (v[0] == 0) {
            if (ReadBlock(r, NET_CLIENT_DATA_MAX, &bytes, &n) != 0)
                return Malformed(c);
            memcpy(c->ownData, bytes, static_cast<size_t>(n));
            c->ownDataLength = n;
        }
        Raise(c, NET_CLI_EV_CHANGE_ANSWER, v[0], 0);
        // Queued after the event, so the entering data sent is whatever the record holds once the
        // game's callback has returned.
        if (v[0] == 0)
            Queue(c, {NET_MSG_CHECKENTERING}, c->entering, c->enteringLength);
        return 0;
    case NET_MSG_CHANGECOMPLETE:
        Raise(c, NET_CLI_EV_CHANGE_COMPLETE, 0, 0);
        return 0;
    case NET_MSG_CHANGEINFO: {
        if (ReadInts(c, r, v, 1) != 0 || ReadBlock(r, NET_CLIENT_DATA_MAX, &bytes, &n) != 0)
            return Malformed(c);
        NetListedClient* l = Listed(c, v[0], NET_LISTED_CONNECTED);
        if (!l)
            return 1;
        memcpy(l->data, bytes, static_cast<size_t>(n));
        l->dataLength = n;
        Raise(c, NET_CLI_EV_CHANGE_INFO, v[0], 0);
        return 0;
    }
    case NET_MSG_CLIENTS_LIST:
        return ListClient(c, r, 1);
    case NET_MSG_ENTITY_DATA:
        // The game answers by setting checkAnswer during the event. Clearing it first means a game
        // that sets nothing sends 0, not the answer to an earlier request.
        c->checkAnswer = 0;
        Raise(c, NET_CLI_EV_CHECK_REQUEST, 0, 0);
        Queue(c, {NET_MSG_ENTITY_DESTROY, c->checkAnswer});
        return 0;
    case NET_MSG_ENTITY_CLIENTSETDATA:
        if (ReadInts(c, r, v, 1) != 0 || ReadBlock(r, NET_ENTITY_DATA_SIZE, &bytes, &n) != 0)
            return Malformed(c);
        return NetClientStoreEntity(c, v[0], n, bytes);
    // Takes an entity away by its key; it is the counterpart of the store above.
    case NET_MSG_CONNECTION_INFO:
        if (ReadInts(c, r, v, 1) != 0)
            return 1;
        return NetClientDropEntity(c, v[0]);
    // Announces one client, in the form without a state; the next case raises a connected client
    // to entered.
    case NET_MSG_WRONGDATA_END:
        return ListClient(c, r, 0);
    case NET_MSG_WRONGDATA_ENDACK: {
        if (ReadInts(c, r, v, 1) != 0)
            return 1;
        NetListedClient* l = Listed(c, v[0], NET_LISTED_CONNECTED);
        if (!l)
            return 1;
        l->state = NET_LISTED_ENTERED;
        Raise(c, NET_CLI_EV_ENTERED, v[0], 0);
        return 0;
    }
    case NET_MSG_CHAT_INFO:
        return HandleChat(c, r);
    case NET_MSG_DATA_INFO:
        return HandleData(c, r);
    case NET_MSG_CHANGE:
        return HandleChange(c, r);
    case NET_MSG_READYANSWER:
        if (ReadBlock(r, NET_CLIENT_DATA_MAX, &bytes, &n) != 0)
            return Malformed(c);
        memcpy(c->ownData, bytes, static_cast<size_t>(n));
        c->ownDataLength = n;
        // Admitted to the new world: it synchronises the client as at a
        // join, or the client would wait there for ever.
        if (c->state == NET_CLIENT_ENTERING) {
            uint8_t msg[4];
            NetStoreS32(msg, NET_MSG_NEW);
            NetChannelQueue(&c->channel, msg, sizeof(msg));
        }
        return 0;
    case NET_MSG_SERVERPING:
        return HandleServerPing(c, r);
    case NET_MSG_MAXPING_WARNING:
        Raise(c, NET_CLI_EV_MAXPING_WARNING, 0, 0);
        return 0;
    case NET_MSG_SERVER_DATA:
        return HandleServerData(c, r);
    case NET_MSG_SERVER_WORLDDATA:
        return NetClientReadWorldData(c, r);
    case NET_MSG_DISCONNECTION_INFO: {
        if (ReadInts(c, r, v, 2) != 0)
            return 1;
        NetListedClient* l = Listed(c, v[0], NET_LISTED_CONNECTED);
        if (!l)
            return 1;
        Raise(c, NET_CLI_EV_DISCONNECT_INFO, v[0], v[1]);
        // Cleared only after the event, so the callback can still find the leaving client's entry
        // and data.
        memset(l, 0, sizeof(*l));
        return 0;
    }
    case NET_MSG_SERVERDISCONNECTION:
        // The state is set before the event, here and for EJECT, so the callback already sees a
        // closed client. The id -1 stands for the server itself.
        c->state = NET_CLIENT_CLOSED;
        PlatLogError("network: the server closed the connection");
        Raise(c, NET_CLI_EV_DISCONNECT_INFO, -1, 0);
        return 0;
    case NET_MSG_DROP:
        if (ReadInts(c, r, v, 3) != 0)
            return 1;
        c->state = NET_CLIENT_CLOSED;
        // The reason and its two details are kept for NetClientGetStateOn; no event is raised for
        // this message.
        memcpy(c->result, v, sizeof(v));
        return 0;
    case NET_MSG_EJECT:
        c->state = NET_CLIENT_CLOSED;
        Raise(c, NET_CLI_EV_EJECTED, 0, 0);
        return 0;
    case NET_MSG_GAME_MESSAGE:
        // Carries no length field: the payload is whatever remains. It needs at least 8 bytes for
        // class and subtype, and the event brings no record, so the game reads gameMessage from
        // the client.
        n = r->length - r->pos;
        if (n < 8 || n > NET_GAME_MESSAGE_SIZE)
            return Malformed(c);
        memcpy(c->gameMessage, r->data + r->pos, static_cast<size_t>(n));
        c->gameMessageLength = n;
        Raise(c, NET_CLI_EV_GAME_MESSAGE, 0, 0);
        return 0;
    case NET_MSG_POLL_INFO:
        return HandlePollInfo(c, r);
    case NET_MSG_POLL_ANSWER:
        if (ReadInts(c, r, v, 2) != 0)
            return 1;
        Raise(c, NET_CLI_EV_POLL_ANSWER, v[0], v[1]);
        return 0;
    case NET_MSG_VOTE_INFO:
        if (ReadInts(c, r, v, 3) != 0)
            return 1;
        c->poll.mayVote = v[1];
        c->poll.ownVote = v[2];
        return 0;
    default:
        return 1;
    }
}
