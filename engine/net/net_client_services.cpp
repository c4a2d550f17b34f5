// The client's services for the game and its tables behind them.
#include "engine/net/net_client_services.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"

namespace {

// Shared check for the setters and requests below that take a byte block. Null bytes pass when
// length is 0, so callers can send or store an empty block; a negative length fails before it
// could turn into a huge size_t in a memcpy. With max 16, lengths 0 to 16 pass and 17 fails.
int BadBytes(const void* bytes, int length, int max)
{
    return length < 0 || length > max || (length > 0 && !bytes);
}

// Fills exactly size bytes: the stored ones, zeros after.
void CopyField(void* out, int size, const uint8_t* bytes, int n)
{
    if (!out)
        return;
    memcpy(out, bytes, static_cast<size_t>(n));
    memset(static_cast<uint8_t*>(out) + n, 0, static_cast<size_t>(size - n));
}

// A request on the reliable channel: the ints, then the bytes with their
// length when n >= 0, or bare when bare is set. 1 while no channel is bound
// or the message is too long.
int Request(NetClient* c, std::initializer_list<int32_t> values, const void* bytes = nullptr, int n = -1, int bare = 0)
{
    // A blockCounter of 0 is what marks the channel as not bound.
    if (c->channel.blockCounter == 0)
        return 1;
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    for (int32_t v : values)
        BufWriteS32(&w, v);
    if (n >= 0 && !bare)
        BufWriteS32(&w, n);
    if (n > 0 && BufWriteBytes(&w, bytes, n) != 0)
        return 1;
    return w.length > 0 ? NetChannelQueue(&c->channel, out, w.length) : 1;
}

// Linear search of the entity table. inUse has to be tested along with the key: a cleared slot is
// all zeros, so a search for key 0 would otherwise match a free one. The pointer goes straight
// into the record's table, and its contents change when the entity is dropped.
NetEntity* FindEntity(NetClient* c, int key)
{
    for (NetEntity& e : c->entities) {
        if (e.inUse && e.key == key)
            return &e;
    }
    return nullptr;
}

// Entries below NET_LISTED_CONNECTED are passed over even if their clientId matches, so a slot
// that is not connected never answers for an id.
NetListedClient* FindListed(NetClient* c, int id)
{
    for (NetListedClient& l : c->listed) {
        if (l.state >= NET_LISTED_CONNECTED && l.clientId == id)
            return &l;
    }
    return nullptr;
}

// Answers 0 for an index the list does not have, without touching the outputs. A caller that needs
// to tell this from a real buffer has to check the count first or preset outLength. Passing null
// outBytes reads the length alone, which allows the buffer to be sized before a second call.
int GetBuffer(const NetByteList* list, int index, void* outBytes, int* outLength)
{
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (NetByteListGet(list, index, &bytes, &n) != 0)
        return 0;
    if (outBytes && n > 0)
        memcpy(outBytes, bytes, static_cast<size_t>(n));
    if (outLength)
        *outLength = n;
    return 0;
}

} // namespace

// Covers the three byte lists of this part. The world rows hold memory of their own, which
// NetClientFreeWorldData gives back.
void NetClientFreeLists(NetClient* c)
{
    NetByteListFree(&c->checkQueue);
    NetByteListFree(&c->checkBuffers);
    NetByteListFree(&c->adminBuffers);
}

// ---- Entities ----------------------------------------------------------------

int NetClientSetStateSchemaOn(NetClient* c, const int* words, const float* params, int count)
{
    if (!words || count < 0 || (count > 0 && !params))
        return 1;
    int packed = 0, unpacked = 0;
    if (SchBuild(&c->schema, &packed, &unpacked, words, params, count) != 0 || unpacked > NET_ENTITY_MAX_STATE ||
        packed > 255) {
        // SchBuild worked directly on the record's schema, so the earlier one cannot be relied on
        // after a failure. A size of 0 makes NetClientSetOwnEntityOn refuse states until a later
        // schema builds.
        c->unpackedSize = 0;
        return 1;
    }
    c->unpackedSize = unpacked;
    return 0;
}

// The key is replaced each time, but a null vector leaves the previous position or direction
// standing, so one of them can be updated alone.
int NetClientSetViewpointOn(NetClient* c, int key, const float* position, const float* direction)
{
    c->viewKey = key;
    if (position)
        memcpy(c->viewPosition, position, sizeof(c->viewPosition));
    if (direction)
        memcpy(c->viewDirection, direction, sizeof(c->viewDirection));
    return 0;
}

int NetClientSetOwnEntityOn(NetClient* c, int key, int hasState, int flag, const void* state)
{
    // A state needs both its bytes and a schema that gives its size; without them the call fails
    // before a slot is touched. An entity without state can be set with no schema at all.
    if (c->state != NET_CLIENT_IN_WORLD || (hasState && (!state || c->unpackedSize <= 0)))
        return 1;
    NetOwnEntity* slot = nullptr;
    // The whole table is searched for the key before a free slot is considered. Taking the first
    // free slot straight away could store one key twice when an earlier slot is free and a later
    // one already holds it.
    for (NetOwnEntity& e : c->own) {
        if (e.inUse && e.key == key)
            slot = &e;
    }
    for (NetOwnEntity& e : c->own) {
        // The test on slot stops the search at the first free entry and skips it entirely when the
        // key was found.
        if (!slot && !e.inUse)
            slot = &e;
    }
    if (!slot)
        return 0;
    slot->inUse = 1;
    slot->key = key;
    slot->hasState = hasState ? 1 : 0;
    // The low eight bits are kept: 255 stays 255, while 256 becomes 0.
    slot->flag = static_cast<uint8_t>(flag);
    // Without a state the old bytes stay in the slot, and hasState at 0 is what marks them as not
    // current.
    if (hasState)
        memcpy(slot->state, state, static_cast<size_t>(c->unpackedSize));
    return 0;
}

// Results come in two stages. For a known key outActive and outSampleValid are filled; the flag,
// state and motion vectors follow only if a sample is valid. The answer is 0 in both cases, so
// callers must look at outSampleValid before using the rest. Each output may be null.
int NetClientGetEntityOn(NetClient* c, int key, int* outActive, int* outSampleValid, uint8_t* outFlag, void* outState,
                         float* outAcceleration, float* outAngularVelocity)
{
    // Cleared before the lookup so that an unknown key, which answers 1, does not leave an old
    // "valid" in the caller's variable.
    if (outSampleValid)
        *outSampleValid = 0;
    const NetEntity* e = FindEntity(c, key);
    if (!e)
        return 1;
    if (outActive)
        *outActive = e->active ? 1 : 0;
    if (outSampleValid)
        *outSampleValid = e->sampleValid ? 1 : 0;
    if (!e->sampleValid)
        return 0;
    const EntityHistory* h = &e->history;
    if (outFlag)
        *outFlag = h->sampledFlag;
    if (outState)
        memcpy(outState, h->sampledState, static_cast<size_t>(c->unpackedSize));
    if (outAcceleration)
        memcpy(outAcceleration, &h->estimatedAcceleration, 3 * sizeof(float));
    if (outAngularVelocity)
        memcpy(outAngularVelocity, &h->sampledAngularVelocity, 3 * sizeof(float));
    return 0;
}

// With null outBytes it reports the length alone. Only dataLength bytes are written, with no zero
// fill after them, so the caller needs the length to know where the data ends.
int NetClientGetEntityDataOn(NetClient* c, int key, int* outLength, void* outBytes)
{
    const NetEntity* e = FindEntity(c, key);
    if (!e)
        return 1;
    if (outLength)
        *outLength = e->dataLength;
    if (outBytes && e->dataLength > 0)
        memcpy(outBytes, e->data, static_cast<size_t>(e->dataLength));
    return 0;
}

// An existing entity keeps its history and flags, and just its data changes. A new one starts from
// a cleared slot. Data that is too long is refused before the table is searched, so the old data
// survives.
int NetClientStoreEntity(NetClient* c, int key, int length, const void* bytes)
{
    if (BadBytes(bytes, length, NET_ENTITY_DATA_SIZE))
        return 1;
    NetEntity* e = FindEntity(c, key);
    // Noted before the search for a free slot, because e is set in both cases afterwards and could
    // no longer tell a known entity from a new one.
    const int known = e != nullptr;
    for (NetEntity& f : c->entities) {
        if (!e && !f.inUse)
            e = &f;
    }
    if (!e)
        return 1;
    if (!known) {
        // Clears the history and sample state along with the rest, so a new key starts without a
        // valid sample.
        memset(e, 0, sizeof(*e));
        e->inUse = 1;
        e->key = key;
    }
    if (length > 0)
        memcpy(e->data, bytes, static_cast<size_t>(length));
    // The length is what bounds the data: when 4 bytes replace 10, the last 6 old bytes stay in
    // the array but are not handed out.
    e->dataLength = length;
    // Raised after data and length are stored, so a callback that asks for the entity's data gets
    // the new bytes. A newly taken slot raises no event here.
    if (known && c->callback)
        c->callback(NET_CLI_EV_ENTITY_DATA, key, 0, nullptr);
    return 0;
}

int NetClientDropEntity(NetClient* c, int key)
{
    NetEntity* e = FindEntity(c, key);
    if (!e)
        return 1;
    // Zeroing the slot also clears inUse, which is what frees it for the next
    // NetClientStoreEntity.
    memset(e, 0, sizeof(*e));
    return 0;
}

// ---- Entering, check and admin buffers ------------------------------------------

int NetClientEnterOn(NetClient* c)
{
    for (int i = 0; i < c->checkQueue.count; ++i) {
        const uint8_t* bytes = nullptr;
        int n = 0;
        NetByteListGet(&c->checkQueue, i, &bytes, &n);
        Request(c, {NET_MSG_ADDCHECKBUFFER}, bytes, n);
    }
    return Request(c, {NET_MSG_ENTERING}, c->entering, c->enteringLength);
}

// A length of 0 is valid and makes the next ENTERING carry an empty block. Nothing is sent from
// here; NetClientEnterOn reads the stored bytes.
int NetClientSetEnteringDataOn(NetClient* c, const void* bytes, int length)
{
    if (BadBytes(bytes, length, NET_ENTERING_DATA_SIZE))
        return 1;
    if (length > 0)
        memcpy(c->entering, bytes, static_cast<size_t>(length));
    c->enteringLength = length;
    return 0;
}

int NetClientSetCheckAnswerOn(NetClient* c, int value)
{
    c->checkAnswer = value;
    return 0;
}

int NetClientQueueCheckBufferOn(NetClient* c, const void* bytes, int length)
{
    // Each goes out as one message with its id and length.
    if (BadBytes(bytes, length, NET_CHANNEL_MAX_MESSAGE - 8))
        return 1;
    // This list is filled by the program itself, so its limit is set to INT32_MAX, while the two
    // lists of received buffers are held to NET_BYTE_LIST_CAP.
    return NetByteListAppend(&c->checkQueue, bytes, length, INT32_MAX);
}

int NetClientStoreCheckBuffer(NetClient* c, const void* bytes, int length)
{
    return NetByteListAppend(&c->checkBuffers, bytes, length, NET_BYTE_LIST_CAP);
}

int NetClientStoreAdminBuffer(NetClient* c, const void* bytes, int length)
{
    return NetByteListAppend(&c->adminBuffers, bytes, length, NET_BYTE_LIST_CAP);
}

int NetClientCountCheckBuffersOn(NetClient* c, int* outCount)
{
    *outCount = c->checkBuffers.count;
    return 0;
}

int NetClientCountAdminBuffersOn(NetClient* c, int* outCount)
{
    *outCount = c->adminBuffers.count;
    return 0;
}

int NetClientGetCheckBufferOn(NetClient* c, int index, void* outBytes, int* outLength)
{
    return GetBuffer(&c->checkBuffers, index, outBytes, outLength);
}

int NetClientGetAdminBufferOn(NetClient* c, int index, void* outBytes, int* outLength)
{
    return GetBuffer(&c->adminBuffers, index, outBytes, outLength);
}

// ---- Requests ------------------------------------------------------------------

int NetClientSendChatOn(NetClient* c, const char* text, int target)
{
    const char* t = text ? text : "";
    // The count includes the closing zero, which ends the text since a bare message carries no
    // length: "hi" gives 3. strnlen bounds the scan, and a text of NET_CHANNEL_MAX_MESSAGE
    // characters or more gives a count one above the whole message size, so Request refuses it.
    const int n = static_cast<int>(strnlen(t, NET_CHANNEL_MAX_MESSAGE)) + 1;
    if (target < 0)
        return Request(c, {NET_MSG_CHAT, 1}, t, n, 1);
    return Request(c, {NET_MSG_CHAT, 2, target}, t, n, 1);
}

int NetClientSendDataOn(NetClient* c, int kind, const void* bytes, int length, int target)
{
    if (BadBytes(bytes, length, NET_CLIENT_DATA_MSG_SIZE))
        return 1;
    return Request(c, {NET_MSG_DATA, target, kind}, bytes, length);
}

int NetClientSendEjectRequestOn(NetClient* c, int clientId, int banFlag)
{
    return Request(c, {NET_MSG_EJECTREQUEST, clientId, banFlag});
}

// The bytes go out bare, so the end of the message is the end of the data. The 4 taken off the
// limit is the room of the command int: command and data together stay within
// NET_ADMIN_COMMAND_SIZE.
int NetClientSendBossMessageOn(NetClient* c, int command, const void* bytes, int length)
{
    if (BadBytes(bytes, length, NET_ADMIN_COMMAND_SIZE - 4))
        return 1;
    return Request(c, {NET_MSG_BOSS_MESSAGE, command}, bytes, length, 1);
}

int NetClientSendChangeRequestOn(NetClient* c, const void* bytes, int length)
{
    if (BadBytes(bytes, length, NET_CLIENT_DATA_MAX))
        return 1;
    return Request(c, {NET_MSG_CHANGEREQUEST}, bytes, length);
}

int NetClientSendServerRestartOn(NetClient* c, const void* bytes, int length)
{
    if (BadBytes(bytes, length, NET_SESSION_BLOB_SIZE))
        return 1;
    return Request(c, {NET_MSG_SERVERRESTART}, bytes, length);
}

int NetClientSendEnteringInfoOn(NetClient* c, int key, int length, const void* bytes)
{
    if (BadBytes(bytes, length, NET_ENTITY_DATA_SIZE))
        return 1;
    return Request(c, {NET_MSG_ENTERING_INFO, key}, bytes, length);
}

int NetClientSendPollCreateOn(NetClient* c, int kind, int value1, int value2, const void* bytes, int length)
{
    if ((kind != NET_POLL_BAN && kind != NET_POLL_KICK && kind != NET_POLL_COMMAND) ||
        BadBytes(bytes, length, NET_CLIENT_POLL_DATA_SIZE))
        return 1;
    return Request(c, {NET_MSG_POLL_CREATE, kind, value1, value2}, bytes, length);
}

// The poll's id goes along with the answer, which ties the vote to the poll this client has open.
// ownVote is not changed here.
int NetClientSendVoteOn(NetClient* c, int answer)
{
    if (!c->poll.open)
        return 1;
    return Request(c, {NET_MSG_VOTE, c->poll.id, answer});
}

// ---- Getters -------------------------------------------------------------------

int NetClientGetPollVotesOn(NetClient* c, int* outMayVote, int* outOwnVote)
{
    *outOwnVote = 0;
    if (!c->poll.open)
        return 1;
    *outMayVote = c->poll.mayVote;
    *outOwnVote = c->poll.ownVote;
    return 0;
}

// An id of 0 stands for no poll in the record. A closed poll still answers 0 with outOpen cleared,
// so its id stays available for asking for the result.
int NetClientGetPollStateOn(NetClient* c, int* outId, int* outOpen)
{
    if (c->poll.id == 0)
        return 1;
    *outId = c->poll.id;
    *outOpen = c->poll.open;
    return 0;
}

// The id must match the one poll the record holds, so a caller with an older id gets 1 and not
// another poll's data. Whether the poll is still open does not matter here.
int NetClientGetPollOn(NetClient* c, int id, int* outCreator, int* outKind, int* outValue, void* outBytes)
{
    if (c->poll.id == 0 || id != c->poll.id)
        return 1;
    *outCreator = c->poll.creator;
    *outKind = c->poll.kind;
    *outValue = c->poll.value;
    CopyField(outBytes, NET_CLIENT_POLL_DATA_SIZE, c->poll.data, c->poll.dataLength);
    return 0;
}

// Fails while the poll is open, so a caller cannot mistake unfinished numbers for the result.
int NetClientGetPollResultOn(NetClient* c, int id, int* outYes, int* outNo, int* outPassed)
{
    if (c->poll.id == 0 || id != c->poll.id || c->poll.open)
        return 1;
    *outYes = c->poll.results[0];
    *outNo = c->poll.results[1];
    *outPassed = c->poll.results[2];
    return 0;
}

// The stored message begins with two 32-bit ints, class then subtype, and the payload follows from
// byte 8. A message of 20 bytes gives 12 bytes of payload; one shorter than 8 gives zeros for both
// ints and no payload. The payload's length is not returned and the rest of outPayload is not
// cleared.
int NetClientGetGameMessageOn(NetClient* c, int* outClass, int* outSubtype, void* outPayload)
{
    const int n = c->gameMessageLength;
    *outClass = n >= 8 ? NetLoadS32(c->gameMessage) : 0;
    *outSubtype = n >= 8 ? NetLoadS32(c->gameMessage + 4) : 0;
    if (outPayload && n > 8)
        memcpy(outPayload, c->gameMessage + 8, static_cast<size_t>(n - 8));
    return 0;
}

int NetClientGetServerDataOn(NetClient* c, void* outBytes)
{
    CopyField(outBytes, NET_CLIENT_SERVER_DATA_SIZE, c->serverData, c->serverDataLength);
    return 0;
}

// The name handed out is the welcome text held in the record.
int NetClientGetServerNameOn(NetClient* c, char* outText)
{
    StrCopy(outText, NET_WELCOME_SIZE, c->welcome);
    return 0;
}

int NetClientGetServerValueOn(NetClient* c, int* outValue)
{
    *outValue = c->serverValue;
    return 0;
}

// An unknown id leaves outBytes untouched. For a listed client the whole field is written, with
// zeros after the stored bytes, so the stored length cannot be read from the result.
int NetClientGetClientDataOn(NetClient* c, int clientId, void* outBytes)
{
    const NetListedClient* l = FindListed(c, clientId);
    if (!l)
        return 1;
    CopyField(outBytes, NET_CLIENT_DATA_MAX, l->data, l->dataLength);
    return 0;
}

int NetClientGetOwnDataOn(NetClient* c, void* outBytes)
{
    CopyField(outBytes, NET_CLIENT_DATA_MAX, c->ownData, c->ownDataLength);
    return 0;
}

int NetClientGetSlotOn(NetClient* c, int* outId)
{
    *outId = c->clientId;
    return 0;
}

// Up to and including NET_CLIENT_CONNECTING the answer is 0, whatever the record's privileges
// field holds.
int NetClientGetPrivilegesOn(NetClient* c, int* outPrivileges)
{
    *outPrivileges = c->state <= NET_CLIENT_CONNECTING ? 0 : c->privileges;
    return 0;
}

// Our own ping comes from the record itself, so it works without a listed entry. For other ids
// outPing keeps its old value when the client is not listed.
int NetClientGetPingOn(NetClient* c, int clientId, int* outPing)
{
    if (clientId < 0) {
        *outPing = c->ownPing;
        return 0;
    }
    const NetListedClient* l = FindListed(c, clientId);
    if (!l)
        return 1;
    *outPing = l->ping;
    return 0;
}

int NetClientGetTickRemainderOn(NetClient* c, int* outMs)
{
    *outMs = c->tickRemainder;
    return 0;
}

int NetClientGetTickCorrectionOn(NetClient* c, int* outMs)
{
    *outMs = c->tickCorrection;
    return 0;
}

// ---- The program's own client ------------------------------------------------------

int NetClientSetStateSchema(const float*, const float*, const int* words, const float* params, int count)
{
    return NetClientSetStateSchemaOn(NetClientDefault(), words, params, count);
}
int NetClientSetViewpoint(int key, const float* position, const float* direction)
{
    return NetClientSetViewpointOn(NetClientDefault(), key, position, direction);
}
int NetClientSetOwnEntity(int key, int hasState, int flag, const void* state)
{
    return NetClientSetOwnEntityOn(NetClientDefault(), key, hasState, flag, state);
}
int NetClientGetEntity(int key, int* outActive, int* outSampleValid, uint8_t* outFlag, void* outState,
                       float* outAcceleration, float* outAngularVelocity)
{
    return NetClientGetEntityOn(NetClientDefault(), key, outActive, outSampleValid, outFlag, outState, outAcceleration,
                                outAngularVelocity);
}
int NetClientGetEntityData(int key, int* outLength, void* outBytes)
{
    return NetClientGetEntityDataOn(NetClientDefault(), key, outLength, outBytes);
}
int NetClientEnter()
{
    return NetClientEnterOn(NetClientDefault());
}
int NetClientSetEnteringData(const void* bytes, int length)
{
    return NetClientSetEnteringDataOn(NetClientDefault(), bytes, length);
}
int NetClientSetCheckAnswer(int value)
{
    return NetClientSetCheckAnswerOn(NetClientDefault(), value);
}
int NetClientQueueCheckBuffer(const void* bytes, int length)
{
    return NetClientQueueCheckBufferOn(NetClientDefault(), bytes, length);
}
int NetClientCountCheckBuffers(int* outCount)
{
    return NetClientCountCheckBuffersOn(NetClientDefault(), outCount);
}
// Compare index with NetClientCountCheckBuffers first, since an index past the end also answers 0.
int NetClientGetCheckBuffer(int index, void* outBytes, int* outLength)
{
    return NetClientGetCheckBufferOn(NetClientDefault(), index, outBytes, outLength);
}
int NetClientCountAdminBuffers(int* outCount)
{
    return NetClientCountAdminBuffersOn(NetClientDefault(), outCount);
}
int NetClientGetAdminBuffer(int index, void* outBytes, int* outLength)
{
    return NetClientGetAdminBufferOn(NetClientDefault(), index, outBytes, outLength);
}
int NetClientSendChat(const char* text, int target)
{
    return NetClientSendChatOn(NetClientDefault(), text, target);
}
int NetClientSendData(int kind, const void* bytes, int length, int target)
{
    return NetClientSendDataOn(NetClientDefault(), kind, bytes, length, target);
}
int NetClientSendEjectRequest(int clientId, int banFlag)
{
    return NetClientSendEjectRequestOn(NetClientDefault(), clientId, banFlag);
}
int NetClientSendBossMessage(int command, const void* bytes, int length)
{
    return NetClientSendBossMessageOn(NetClientDefault(), command, bytes, length);
}
int NetClientSendChangeRequest(const void* bytes, int length)
{
    return NetClientSendChangeRequestOn(NetClientDefault(), bytes, length);
}
int NetClientSendServerRestart(const void* bytes, int length)
{
    return NetClientSendServerRestartOn(NetClientDefault(), bytes, length);
}
int NetClientSendEnteringInfo(int key, int length, const void* bytes)
{
    return NetClientSendEnteringInfoOn(NetClientDefault(), key, length, bytes);
}
int NetClientSendPollCreate(int kind, int value1, int value2, const void* bytes, int length)
{
    return NetClientSendPollCreateOn(NetClientDefault(), kind, value1, value2, bytes, length);
}
int NetClientSendVote(int answer)
{
    return NetClientSendVoteOn(NetClientDefault(), answer);
}
int NetClientGetPollVotes(int* outMayVote, int* outOwnVote)
{
    return NetClientGetPollVotesOn(NetClientDefault(), outMayVote, outOwnVote);
}
int NetClientGetPollState(int* outId, int* outOpen)
{
    return NetClientGetPollStateOn(NetClientDefault(), outId, outOpen);
}
// outBytes may be null when just the creator, kind and value are wanted; the other three pointers
// are written without a check.
int NetClientGetPoll(int id, int* outCreator, int* outKind, int* outValue, void* outBytes)
{
    return NetClientGetPollOn(NetClientDefault(), id, outCreator, outKind, outValue, outBytes);
}
int NetClientGetPollResult(int id, int* outYes, int* outNo, int* outPassed)
{
    return NetClientGetPollResultOn(NetClientDefault(), id, outYes, outNo, outPassed);
}
int NetClientGetGameMessage(int* outClass, int* outSubtype, void* outPayload)
{
    return NetClientGetGameMessageOn(NetClientDefault(), outClass, outSubtype, outPayload);
}
int NetClientGetServerData(void* outBytes)
{
    return NetClientGetServerDataOn(NetClientDefault(), outBytes);
}
int NetClientGetServerName(char* outText)
{
    return NetClientGetServerNameOn(NetClientDefault(), outText);
}
int NetClientGetServerValue(int* outValue)
{
    return NetClientGetServerValueOn(NetClientDefault(), outValue);
}
// Can fail for a client that is not listed, unlike NetClientGetOwnData, which needs no entry in
// the list.
int NetClientGetClientData(int clientId, void* outBytes)
{
    return NetClientGetClientDataOn(NetClientDefault(), clientId, outBytes);
}
int NetClientGetOwnData(void* outBytes)
{
    return NetClientGetOwnDataOn(NetClientDefault(), outBytes);
}
int NetClientGetSlot(int* outId)
{
    return NetClientGetSlotOn(NetClientDefault(), outId);
}
int NetClientGetPrivileges(int* outPrivileges)
{
    return NetClientGetPrivilegesOn(NetClientDefault(), outPrivileges);
}
int NetClientGetPing(int clientId, int* outPing)
{
    return NetClientGetPingOn(NetClientDefault(), clientId, outPing);
}
int NetClientGetTickRemainder(int* outMs)
{
    return NetClientGetTickRemainderOn(NetClientDefault(), outMs);
}
int NetClientGetTickCorrection(int* outMs)
{
    return NetClientGetTickCorrectionOn(NetClientDefault(), outMs);
}
