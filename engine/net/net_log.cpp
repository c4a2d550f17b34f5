/*
 * Keeps a log in memory of the datagrams sent and received, and turns its records into text lines.
 * NetLogPacket names a datagram from its first line or first int32, adds the address that the
 * socket reports and stores the record in a ring that overwrites its oldest entries. Readers
 * address records by a running index that is never reused while the log lives: they take the valid
 * range from NetLogFirst and NetLogCount, copy a record with NetLogGet and pass it to
 * NetLogFormatLine. All of them share one static state without a lock. Nothing is stored until
 * NetLogEnable is called, and NetLogRelease returns to that state.
 */
#include "engine/net/net_log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/net/net.h"

namespace {

// Indexed by NetMessageId, so the order must follow the enum. An entry left out would shift every
// later name and leave a null at the end without a compile error.
const char* const kMessageNames[NET_MSG_COUNT] = {
    "GETINFO",
    "SERVERINFO",
    "GETCHALLENGE",
    "CHALLENGE",
    "CONNECTION",
    "CONNECTION_ANSWER",
    "SERVERGETCHALLENGE",
    "SERVERCONNECTION",
    "READY",
    "NEW",
    "FINISH",
    "ADDCHECKBUFFER",
    "ADDADMINBUFFER",
    "ENTERING",
    "PRIVILEGESCHANGE",
    "CHANGEREQUEST",
    "CHANGEANSWER",
    "CHECKENTERING",
    "CHANGECOMPLETE",
    "CHANGEINFO",
    "CLIENTS_LIST",
    "KEEPALIVE",
    "ENTITY_DATA",
    "ENTITY_DESTROY",
    "ENTITY_CLIENTSETDATA",
    "CONNECTION_INFO",
    "ENTERING_INFO",
    "WRONGDATA_END",
    "WRONGDATA_ENDACK",
    "CHAT",
    "CHAT_INFO",
    "DATA",
    "DATA_INFO",
    "CHANGE",
    "READYANSWER",
    "CLOCK",
    "CLOCKSERVER",
    "SERVERPING",
    "SERVERPINGANSWER",
    "MAXPING_WARNING",
    "CLIENT_DATA",
    "SERVER_DATA",
    "CLIENT_WORLDDATA",
    "SERVER_WORLDDATA",
    "DISCONNECTION",
    "DISCONNECTION_INFO",
    "SERVERDISCONNECTION",
    "DROP",
    "EJECTREQUEST",
    "EJECT",
    "SERVERRESTART",
    "GAME_MESSAGE",
    "BOSS_MESSAGE",
    "POLL_CREATE",
    "POLL_INFO",
    "POLL_ANSWER",
    "VOTE",
    "VOTE_INFO",
    "NOP",
};

// First lines that mark a master-server text datagram.
const char* const kMasterWords[] = {
    "HOSTED", "ENDPOINT", "PUNCH", "PING", "LIST", "ECHO", "GETLIST", "HOSTDATA", "CLOSE", "LAPDATA", "RACEDATA",
};

// Indexed by NetLogChannel. NetLogFormatLine accepts values up to NET_CHANNEL_LIVE, so a channel
// added after it needs a word here and a new bound there.
const char* const kChannelWords[] = {"client", "server", "reliable", "local", "master", "live"};

// The records are a ring: record i sits at i % capacity. The ring grows
// (doubling, up to NET_LOG_KEPT) only while it has not wrapped, so the
// places of the records it holds never change; once full, or when memory
// for more cannot be had, the newest record takes the oldest one's place.
struct LogState {
    int enabled;
    // Records ever logged, not records held; it goes on rising after the ring has wrapped.
    int count;
    int capacity;
    NetLogRecord* records;
};
LogState sLog;

// The datagram's first line when it is one of the master words.
bool NameMasterLine(const uint8_t* data, int length, NetLogRecord* r)
{
    char line[16];
    int n = 0;
    while (n < length && data[n] != 10 && data[n] != 0) {
        // A first line of more than 15 characters cannot be one of the words, so it is given up
        // before the buffer is full.
        if (n == static_cast<int>(sizeof(line)) - 1)
            return false;
        line[n] = static_cast<char>(data[n]);
        ++n;
    }
    line[n] = 0;
    for (const char* word : kMasterWords) {
        if (StrICmp1252(line, word) == 0) {
            StrCopy(r->name, sizeof(r->name), line);
            return true;
        }
    }
    return false;
}

// Names a binary datagram by its first int32; false for the entity streams,
// which are not logged.
bool NameBinary(const uint8_t* data, int length, NetLogRecord* r)
{
    // Too short for an int32, but still logged; kind stays 0.
    if (length < 4) {
        StrCopy(r->name, sizeof(r->name), "UNKNOWN");
        return true;
    }
    BinBuffer reader;
    BufReaderInit(&reader, data, length);
    r->kind = BufReadS32(&reader);
    switch (r->kind) {
    case NET_PACKET_LINK_BLOCK:
        StrCopy(r->name, sizeof(r->name), "RELIABLE");
        return true;
    case NET_PACKET_LINK_ACK:
        StrCopy(r->name, sizeof(r->name), "RELIABLE_ANSWER");
        return true;
    case NET_PACKET_BLOCK:
        StrCopy(r->name, sizeof(r->name), "RELIABLE");
        // A block cut off before its number is still logged, with no block number.
        if (length >= 8) {
            r->blocks[0] = BufReadS32(&reader);
            r->blockCount = 1;
        }
        return true;
    case NET_PACKET_ACK:
        // Numbers up to the -1 terminator; a read past the end also gives -1.
        StrCopy(r->name, sizeof(r->name), "RELIABLE_ANSWER");
        // Stops at the record's room of 10 numbers; further ones in the datagram are not logged.
        while (r->blockCount < NET_LOG_MAX_BLOCKS) {
            int32_t number = BufReadS32(&reader);
            if (number == -1)
                break;
            r->blocks[r->blockCount++] = number;
        }
        return true;
    case NET_PACKET_CONNECTIONLESS:
        StrCopy(r->name, sizeof(r->name), "CONNECTIONLESS");
        return true;
    default:
        break;
    }
    if (r->kind == NET_MSG_CLIENT_DATA || r->kind == NET_MSG_SERVER_DATA)
        return false;
    const char* name = NetMessageName(r->kind);
    StrCopy(r->name, sizeof(r->name), name ? name : "UNKNOWN");
    return true;
}

} // namespace

const char* NetMessageName(int id)
{
    // Takes any value read off the wire: negative and too large ids give null, which NameBinary
    // turns into UNKNOWN.
    return id >= 0 && id < NET_MSG_COUNT ? kMessageNames[id] : nullptr;
}

int NetLogEnable()
{
    sLog.enabled = 1;
    return 0;
}

int NetLogPacket(int channel, int direction, int handle, const void* data, int length, int value, int state)
{
    if (!sLog.enabled)
        return 1;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // A missing buffer counts as an empty datagram, so the naming functions never read through a
    // null pointer.
    if (!bytes || length < 0)
        length = 0;
    // Cleared first because the naming functions fill only what they find; kind, block numbers and
    // peer rely on starting at zero.
    NetLogRecord r;
    memset(&r, 0, sizeof(r));
    r.channel = channel;
    r.direction = direction;
    if (channel == NET_CHANNEL_LIVE)
        StrCopy(r.name, sizeof(r.name), "LIVE");
    else if (!NameMasterLine(bytes, length, &r) && !NameBinary(bytes, length, &r))
        return 0;
    r.length = length;
    NetAddress peer;
    // The address is not passed in but asked of the socket, whose last sender or destination the
    // next datagram may replace.
    int known = direction == NET_DIR_RECEIVED ? SockGetSender(handle, &peer) : SockGetPeer(handle, &peer);
    if (known)
        SockPackAddress(r.peer, &peer);
    r.value = value;
    r.state = state;
    r.time = NetGetTime();
    if (sLog.count == INT32_MAX)
        return 0; // the numbering ends here; so does the log
    // True only while the ring is exactly full and has not wrapped. If growing fails at capacity
    // 40, record 40 goes to place 0 and the count becomes 41, so the test never holds again and
    // the ring stays at 40.
    if (sLog.count == sLog.capacity && sLog.capacity < NET_LOG_KEPT) {
        // The sizes run 10, 20, 40 and so on to 5120; the next doubling would give 10240 and is
        // cut to 8192.
        const int capacity = sLog.capacity ? (sLog.capacity * 2 < NET_LOG_KEPT ? sLog.capacity * 2 : NET_LOG_KEPT) : 10;
        void* grown = MemRealloc(sLog.records, capacity * static_cast<int>(sizeof(NetLogRecord)));
        if (grown) {
            sLog.records = static_cast<NetLogRecord*>(grown);
            sLog.capacity = capacity;
        } else if (sLog.capacity == 0) {
            return 0; // the log loses this line rather than the program its memory
        }
    }
    // With the full ring of 8192, record 8195 lands in place 3, over record 3.
    sLog.records[sLog.count % sLog.capacity] = r;
    ++sLog.count;
    return 0;
}

int NetLogCount(int* outCount)
{
    if (outCount)
        *outCount = sLog.count;
    return 0;
}

int NetLogFirst(int* outFirst)
{
    // After 8200 records in a ring of 8192, the first index is 8: records 0 to 7 are gone.
    if (outFirst)
        *outFirst = sLog.count > sLog.capacity ? sLog.count - sLog.capacity : 0;
    return 0;
}

int NetLogGet(int index, NetLogRecord* outRecord)
{
    int first = 0;
    NetLogFirst(&first);
    if (index < first || index >= sLog.count || !outRecord)
        return 1;
    *outRecord = sLog.records[index % sLog.capacity];
    return 0;
}

void NetLogRelease()
{
    MemFree(sLog.records);
    // Clears the enabled flag and the count as well, so a log turned on again starts at index 0.
    memset(&sLog, 0, sizeof(sLog));
}

// Writes at most size bytes including the end mark, cutting a line that is too long. A null record
// gives an empty string.
char* NetLogFormatLine(const NetLogRecord* record, int showValue, char* out, int size)
{
    if (!out || size <= 0)
        return out;
    out[0] = 0;
    if (!record)
        return out;
    const char* channel =
        record->channel >= 0 && record->channel <= NET_CHANNEL_LIVE ? kChannelWords[record->channel] : "?";
    char direction[32];
    if (record->direction != NET_DIR_SENT)
        StrCopy(direction, sizeof(direction), "<<");
    else if (showValue)
        snprintf(direction, sizeof(direction), ">> [%d]", record->value);
    else
        StrCopy(direction, sizeof(direction), ">>");
    char peer[NET_ADDRESS_TEXT_SIZE];
    const uint8_t* p = record->peer;
    if (p[0] == 1) {
        NetAddress a;
        char ip6[NET_ADDRESS_TEXT_SIZE] = "";
        SockUnpackAddress(&a, p);
        // The port is taken out before formatting because it is appended from the packed bytes,
        // after the bracket.
        SockSetAddressPort(&a, 0);
        SockFormatAddress(&a, ip6, sizeof(ip6));
        snprintf(peer, sizeof(peer), "[%s]:%u", ip6, static_cast<unsigned>(p[17] << 8 | p[18]));
    } else {
        snprintf(peer, sizeof(peer), "%u.%u.%u.%u:%u", p[1], p[2], p[3], p[4], static_cast<unsigned>(p[5] << 8 | p[6]));
    }
    char name[NET_LOG_NAME_SIZE];
    StrCopy(name, sizeof(name), record->name);
    snprintf(out, static_cast<size_t>(size), "%s %s (%d) %s %s | %" PRId64 "\n", channel, name, record->length,
             direction, peer, record->time);
    return out;
}
