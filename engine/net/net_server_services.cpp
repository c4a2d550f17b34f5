// The server's services for the game: game messages, chat and data, the
// per-peer blobs admission and entering rely on, the admin command, the
// poll and its votes, scheduled checks, the check and admin buffer queues,
// and promoting, ejecting and banning peers.
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/random.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"

using namespace netsrv;

namespace {

// Fills exactly size bytes: the stored ones, zeros after.
void CopyField(void* out, int size, const uint8_t* bytes, int n)
{
    // A null out skips the copy. n must lie within 0 and size, since the remainder size - n
    // becomes an unsigned length for memset.
    if (!out)
        return;
    memcpy(out, bytes, static_cast<size_t>(n));
    memset(static_cast<uint8_t*>(out) + n, 0, static_cast<size_t>(size - n));
}

// A null pointer is accepted when the length is 0, which is how a caller passes an empty payload
// or clears a blob.
int BadBytes(const void* bytes, int length, int max)
{
    return length < 0 || length > max || (length > 0 && !bytes);
}

// out must hold 12 bytes more than the payload. Both callers ensure it by refusing payloads above
// NET_CHANNEL_MAX_MESSAGE - 12.
int BuildGameMessage(uint8_t* out, int messageClass, int subtype, const void* payload, int length)
{
    NetStoreS32(out, NET_MSG_GAME_MESSAGE);
    NetStoreS32(out + 4, messageClass);
    NetStoreS32(out + 8, subtype);
    if (length > 0)
        memcpy(out + 12, payload, static_cast<size_t>(length));
    return 12 + length;
}

} // namespace

// ---- Promotion, ejection and bans ---------------------------------------------

int NetServerGrantAdmin(int clientId)
{
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return 1;
    // Nothing to do for the local client or one promoted before, and that is a success. It also
    // keeps the admin buffers from being queued to the same administrator twice.
    if (p->privileges == 2 || IsLocal(&p->address))
        return 0;
    p->privileges = 2;
    QueueList(p, NET_MSG_ADDADMINBUFFER, &gSrv.adminQueue);
    uint8_t out[8];
    NetStoreS32(out, NET_MSG_PRIVILEGESCHANGE);
    NetStoreS32(out + 4, 2);
    Queue(p, out, sizeof(out));
    return 0;
}

// ---- Check and admin buffers -------------------------------------------------

int NetServerQueueCheckBuffer(const void* bytes, int length)
{
    // The server's own two lists pass INT32_MAX as their cap, while a peer's list is held to
    // NET_BYTE_LIST_CAP.
    return NetByteListAppend(&gSrv.checkQueue, bytes, length, INT32_MAX);
}

int NetServerQueueAdminBuffer(const void* bytes, int length)
{
    return NetByteListAppend(&gSrv.adminQueue, bytes, length, INT32_MAX);
}

// A buffer that cannot be stored costs the peer its place. After a 1 the caller must stop treating
// p as connected.
int NetServerStoreCheckBuffer(NetPeer* p, const void* bytes, int length)
{
    if (NetByteListAppend(&p->checkBuffers, bytes, length, NET_BYTE_LIST_CAP) == 0)
        return 0;
    NetServerDropPeer(p, NET_DROP_REFUSED);
    return 1;
}

int NetServerCountCheckBuffers(int clientId, int* outCount)
{
    *outCount = 0;
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return 1;
    *outCount = p->checkBuffers.count;
    return 0;
}

// outBytes carries no size, so the caller has to know the entry's length: a first call with a null
// outBytes gives it through outLength.
int NetServerGetCheckBuffer(int clientId, int index, void* outBytes, int* outLength)
{
    NetPeer* p = nullptr;
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (NetServerFindPeer(&p, clientId) != 0 || NetByteListGet(&p->checkBuffers, index, &bytes, &n) != 0)
        return 1;
    if (outBytes && n > 0)
        memcpy(outBytes, bytes, static_cast<size_t>(n));
    if (outLength)
        *outLength = n;
    return 0;
}

int NetServerFindEntity(NetEntity** out, int key)
{
    *out = nullptr;
    // Keys are 1-based, the row being key - 1, so a key of 0 finds nothing.
    if (key < 1 || key > NET_MAX_ENTITIES || !gSrv.entities[key - 1].inUse)
        return 1;
    *out = &gSrv.entities[key - 1];
    return 0;
}

// ---- Messages ------------------------------------------------------------------

static_assert(NET_CHAT_BURST == NET_CHAT_ALLOWANCE_BURST && NET_CHAT_LINES_PER_S == NET_CHAT_ALLOWANCE_PER_S,
              "the chat allowance a player's game keeps to is the server's");

int NetServerBroadcastGameMessage(int messageClass, int subtype, const void* payload, int length)
{
    if (BadBytes(payload, length, NET_CHANNEL_MAX_MESSAGE - 12))
        return 1;
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    NetServerSendToOthers(out, BuildGameMessage(out, messageClass, subtype, payload, length), 0);
    return 0;
}

// The result speaks of the payload alone: 1 when it is bad or too long. What NetServerSendTo makes
// of the client id is not reported.
int NetServerSendGameMessage(int clientId, int messageClass, int subtype, const void* payload, int length)
{
    if (BadBytes(payload, length, NET_CHANNEL_MAX_MESSAGE - 12))
        return 1;
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    NetServerSendTo(out, BuildGameMessage(out, messageClass, subtype, payload, length), clientId);
    return 0;
}

int NetServerSendChatInfo(const char* text, int targetId)
{
    if (gSrv.state != NET_SERVER_RUNNING)
        return 1;
    // The console's lines (typed, piped or sent through remote
    // administration) go to every rider's queue as a peer's do.
    if (!ChatAllowed(&gSrv.consoleChatOwed, &gSrv.consoleChatAt)) {
        // The null address marks the console as the sender, both in the line written and in the
        // count of console chat held.
        NetServerTellChatHeld(nullptr, 0, 0, &gSrv.consoleChatOnce, &gSrv.chatLines, gSrv.time);
        return 1;
    }
    char line[NET_CHAT_TEXT_MAX + 1] = {};
    // The text is cut at NET_CHAT_TEXT_MAX, and the zeroed array supplies the terminator. Control
    // characters become spaces, so a line break cannot split the message; bytes from 0x80 up pass
    // unchanged, which the unsigned cast ensures.
    for (int i = 0; text && text[i] && i < NET_CHAT_TEXT_MAX; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        line[i] = c < 0x20 || c == 0x7f ? ' ' : text[i];
    }
    uint8_t out[12 + sizeof(line)];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_CHAT_INFO);
    BufWriteS32(&w, -1);
    // 0 marks a line for everybody, 1 a line for one rider.
    BufWriteS32(&w, targetId == -1 ? 0 : 1);
    BufWriteString(&w, line);
    if (targetId == -1)
        NetServerSendToOthers(out, w.length, 0);
    else
        NetServerSendTo(out, w.length, targetId);
    return 0;
}

// ---- Per-peer blobs --------------------------------------------------------------

int NetServerGetPeerData(int clientId, void* outBytes)
{
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return 1;
    // The whole field is written, zeros after the stored bytes, so outBytes needs
    // NET_CLIENT_DATA_SIZE bytes however little is stored.
    CopyField(outBytes, NET_CLIENT_DATA_SIZE, p->clientData, p->clientDataLength);
    return 0;
}

int NetServerSetPeerData(int clientId, const void* bytes, int length)
{
    NetPeer* p = nullptr;
    if (BadBytes(bytes, length, NET_CLIENT_DATA_SIZE) || NetServerFindPeer(&p, clientId) != 0)
        return 1;
    if (length > 0)
        memcpy(p->clientData, bytes, static_cast<size_t>(length));
    // A shorter value leaves old bytes behind it in the field; the length decides what counts, and
    // a length of 0 clears the data.
    p->clientDataLength = length;
    return 0;
}

int NetServerGetPeerInfo(int clientId, void* outBytes)
{
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return 1;
    // This reads changeData, whereas NetServerSetPeerInfo writes enterCheck: a value set there
    // does not come back here.
    CopyField(outBytes, NET_CLIENT_DATA_SIZE, p->changeData, p->changeDataLength);
    return 0;
}

int NetServerSetPeerInfo(int clientId, const void* bytes, int length)
{
    if (BadBytes(bytes, length, NET_ENTER_CHECK_SIZE))
        return 1;
    // Client 0 is the server itself, whose blob is what it would present to a parent server.
    // Another id redirects both pointers to that peer's record.
    uint8_t* field = gSrv.ownEnter;
    int32_t* fieldLength = &gSrv.ownEnterLength;
    if (clientId != 0) {
        NetPeer* p = nullptr;
        if (NetServerFindPeer(&p, clientId) != 0)
            return 1;
        field = p->enterCheck;
        fieldLength = &p->enterCheckLength;
    }
    if (length > 0)
        memcpy(field, bytes, static_cast<size_t>(length));
    *fieldLength = length;
    return 0;
}

// Mode -1 bans and ejects at once, 0 cancels a scheduled check, and other modes schedule one.
// Client 0 is accepted without effect.
int NetServerScheduleCheck(int clientId, int mode, int expected)
{
    if (clientId == 0)
        return 0;
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return 1;
    if (mode == -1) {
        NetServerBanAndEject(clientId, NET_BAN_CHECK);
    } else if (mode != 0) {
        p->checkScheduled = 1;
        p->checkExpected = expected;
        // The check falls due after a random share of 30 seconds: a draw of 0.25 puts it 7500 ms
        // from now. Add lets the server clock wrap.
        p->checkNext = Add(gSrv.time, static_cast<int32_t>(30000.0 * MthRandomUnit()));
    } else {
        p->checkScheduled = 0;
    }
    return 0;
}

int NetServerGetAdminCommand(int clientId, int* outCommand, void* outBytes)
{
    if (outCommand)
        *outCommand = 0;
    // Client -1 stands for a command poll that passed, as raised by NetServerClosePoll. This
    // branch fills NET_POLL_DATA_SIZE bytes and the other NET_ADMIN_COMMAND_SIZE - 4, so outBytes
    // must suit the id asked for.
    if (clientId == -1) {
        if (outCommand)
            *outCommand = gSrv.poll.value;
        CopyField(outBytes, NET_POLL_DATA_SIZE, gSrv.poll.data, gSrv.poll.dataLength);
        return 0;
    }
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0)
        return 1;
    // The first 4 bytes are the command number and the rest its data: 20 stored bytes give a
    // number and 16 bytes. Fewer than 4 give command 0 and an all-zero field.
    const int n = p->adminCommandLength;
    if (outCommand && n >= 4)
        *outCommand = NetLoadS32(p->adminCommand);
    CopyField(outBytes, NET_ADMIN_COMMAND_SIZE - 4, p->adminCommand + 4, n >= 4 ? n - 4 : 0);
    return 0;
}

int NetServerGetPeerDataMsg(int clientId, int* outKind, int* outLength, void* outBytes)
{
    NetPeer* p = nullptr;
    // A peer with no data waiting answers 1, the same as an unknown client, and leaves the outputs
    // untouched.
    if (NetServerFindPeer(&p, clientId) != 0 || p->dataLength == 0)
        return 1;
    if (outKind)
        *outKind = p->dataKind;
    if (outLength)
        *outLength = p->dataLength;
    CopyField(outBytes, NET_PEER_DATA_SIZE, p->data, p->dataLength);
    return 0;
}

// It does not look at running: during the poll event it gives the proposal, and after the close
// the last poll's values remain.
int NetServerGetPoll(int* outCreator, int* outKind, int* outValue, int* outLength, void* outBytes)
{
    const NetPoll* poll = &gSrv.poll;
    if (outCreator)
        *outCreator = poll->creator;
    if (outKind)
        *outKind = poll->kind;
    if (outValue)
        *outValue = poll->value;
    if (outLength)
        *outLength = poll->dataLength;
    CopyField(outBytes, NET_POLL_DATA_SIZE, poll->data, poll->dataLength);
    return 0;
}

// Called from the poll event, this can take away a right to vote or preset a vote before VOTE_INFO
// goes out. It sends nothing itself, and an id with no entered peer is ignored with the same 0.
int NetServerSetPeerVote(int clientId, int mayVote, int vote)
{
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state == NET_PEER_ENTERED && p->clientId == clientId) {
            p->mayVote = mayVote;
            p->vote = vote;
            break;
        }
    }
    return 0;
}
