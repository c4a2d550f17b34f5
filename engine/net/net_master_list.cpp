// The player's side of the master servers: the list fetched page by page
// from master 0, the pings of the listed servers and the hole-punch requests.
#include "engine/net/net_master.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_log.h"

namespace {

// Keeps one list of game servers in sList and drives it from MstTick, which takes at most one
// datagram per call, moves the clock and then sends whatever has fallen due. MstStartList must
// open the socket before MstRequestList can start a listing. Pages and echoes both come in through
// MstHandleDatagram and write the entries that MstGetServers copies out. Requests and pings are
// paced by times stored in sList and compared with its own clock.
enum ListKind {
    LIST_KIND_GETLIST = 0,
    LIST_KIND_GETLIST2 = 1,
};

// The times here are readings of clock in ms, not wall time. Only entries 0 to count - 1 hold
// servers; MstRequestList empties the list by setting count to 0 and leaves the old bytes behind.
struct ListState {
    uint16_t port;
    int32_t open;
    int32_t socket;
    int32_t clock;
    int32_t listing;
    int32_t kind;
    int32_t start;
    int32_t lastPage;
    int32_t lastPing;
    int32_t count;
    ServerListEntry entries[MST_MAX_ENTRIES];
};
ListState sList;

// Subtracting as unsigned keeps the difference right when the clock wraps: from 2147483647 to
// -2147483648 it gives 1, where a signed subtraction would overflow.
int32_t Since(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

void SendToMaster(const uint8_t* data, int length)
{
    const NetAddress* master = MstGetAddress(0);
    if (!master || !master->valid)
        return; // a name that did not resolve: its traffic goes nowhere
    NetSendToPeer(sList.socket, master, data, length);
    NetLogPacket(NET_CHANNEL_MASTER, NET_DIR_SENT, sList.socket, data, length, 1, sList.listing);
}

// The answer must fit the kind last asked for, so a late LIST page is ignored once a GETLIST2
// listing has begun.
int IsWord(const char* line, int kind)
{
    return strcmp(line, kind == LIST_KIND_GETLIST ? "LIST" : "LIST2") == 0;
}

// A decimal line; 0 when it does not read as a whole number.
int ReadNumberLine(BinBuffer* r, int32_t* out)
{
    char line[32];
    BufReadLine(r, line, sizeof(line));
    char* end = nullptr;
    const long v = strtol(line, &end, 10);
    *out = static_cast<int32_t>(v);
    // The whole line must be a number, so "12x" and an empty line both fail. The value is stored
    // even then, so callers must test the result before using it.
    return line[0] != 0 && *end == 0 && v >= INT32_MIN && v <= INT32_MAX;
}

void TakePage(BinBuffer* r)
{
    int32_t index = 0;
    // Pages are taken strictly in order. With 20 entries held, only a page starting at 21 fits, so
    // the second answer to a repeated request cannot add its servers twice.
    if (!ReadNumberLine(r, &index) || index != sList.count + 1)
        return; // a page asked for before, or not one of ours
    char more[16];
    BufReadLine(r, more, sizeof(more));
    if (r->pos > r->length)
        return;
    // Any line but "0" marks the last page; its entries are still read below.
    if (strcmp(more, "0") != 0)
        sList.listing = 0;
    while (sList.count < MST_MAX_ENTRIES) {
        ServerListEntry* e = &sList.entries[sList.count];
        if (MstReadListEntry(r, e) != 0)
            break;
        // A ping of -1 means no echo yet. The send time is set back by one repeat interval so that
        // the first ping is due at once.
        e->ping = -1;
        e->pingTries = 0;
        e->lastPingSend = sList.clock - MST_PING_REPEAT_MS;
        ++sList.count;
    }
    // A full list has no room for further pages.
    if (sList.count >= MST_MAX_ENTRIES)
        sList.listing = 0;
    // Setting the time back makes the next request due on the coming clock check instead of 3 s
    // later. A lost page never gets here and waits out the full interval.
    sList.lastPage = sList.clock - MST_PAGE_REPEAT_MS;
}

void TakeEcho(BinBuffer* r, const NetAddress* sender)
{
    for (int i = 0; i < sList.count; ++i) {
        NetAddress a = {};
        // The echo carries no entry number, so the sender's address picks the entry, and the first
        // match takes it.
        if (!SockUnpackAddress(&a, sList.entries[i].address) || !SockAddressEquals(&a, sender))
            continue;
        int32_t sent = 0;
        if (ReadNumberLine(r, &sent))
            sList.entries[i].ping = Since(sList.clock, sent);
        return;
    }
}

// Sends at most one ping per call, to the first entry that is due, so a long list goes out spread
// over many ticks and not in one burst.
void SendPing()
{
    for (int i = 0; i < sList.count; ++i) {
        ServerListEntry* e = &sList.entries[i];
        if (e->ping != -1 || e->pingTries >= MST_PING_TRIES || Since(sList.clock, e->lastPingSend) < MST_PING_REPEAT_MS)
            continue;
        NetAddress to = {};
        if (SockUnpackAddress(&to, e->address)) {
            char line[16];
            snprintf(line, sizeof(line), "%d", sList.clock);
            uint8_t out[32];
            BinBuffer w;
            BufWriterInit(&w, out, sizeof(out));
            BufWriteLine(&w, "PING");
            BufWriteLine(&w, line);
            NetSendToPeer(sList.socket, &to, out, w.length);
            NetLogPacket(NET_CHANNEL_MASTER, NET_DIR_SENT, sList.socket, out, w.length, 1, sList.listing);
        }
        // The try is counted even when the address did not unpack. Otherwise that entry would stay
        // due for ever and keep the ones behind it from being pinged.
        e->lastPingSend = sList.clock;
        ++e->pingTries;
        return;
    }
}

} // namespace

int MstReadListEntry(BinBuffer* r, ServerListEntry* e)
{
    memset(e, 0, sizeof(*e));
    BufReadLine(r, e->name, sizeof(e->name));
    if (e->name[0] == 0)
        return 1; // the empty line, or the end of the datagram
    BufReadBytes(r, e->address, sizeof(e->address));
    BufReadBytes(r, e->secondAddress, sizeof(e->secondAddress));
    e->players = BufReadU8(r);
    e->maxPlayers = BufReadU8(r);
    e->passwordFlag = BufReadU8(r);
    BufReadLine(r, e->location, sizeof(e->location));
    e->option = BufReadS32(r);
    const int n = BufReadS16(r);
    // The fields above are read unchecked and an overrun is caught here once, before n is used.
    // With 40 bytes left, an n of 50 is refused, and the entry is wiped so that no half-read
    // server remains.
    if (r->pos > r->length || n < 0 || n > SERVER_LIST_HOST_DATA_SIZE || n > r->length - r->pos) {
        memset(e, 0, sizeof(*e));
        return 2;
    }
    BufReadBytes(r, e->hostData, n);
    return 0;
}

int MstSetBasePort(int port)
{
    // The socket layer was started afresh just before: an old handle names
    // nothing of ours any more.
    memset(&sList, 0, sizeof(sList));
    sList.port = static_cast<uint16_t>(port);
    sList.socket = -1;
    MstClearServers();
    return 0;
}

int MstStartList()
{
    if (MstGetAddressCount() == 0 || sList.open)
        return 1;
    const int socket = SockOpen(sList.port, SOCK_KIND_UDP6_CIPHER);
    if (socket < 0) {
        PlatLogError("master: cannot open port %u for the server list", static_cast<unsigned>(sList.port));
        return 1;
    }
    memset(sList.entries, 0, sizeof(sList.entries));
    sList.socket = socket;
    sList.count = 0;
    sList.clock = 0;
    sList.listing = 0;
    sList.open = 1;
    return 0;
}

int MstRequestList(int kind)
{
    if (!sList.open)
        return 1;
    sList.kind = kind == LIST_KIND_GETLIST2 ? LIST_KIND_GETLIST2 : LIST_KIND_GETLIST;
    sList.listing = 1;
    sList.start = sList.clock;
    sList.count = 0;
    // Both times are set back by their full interval, so the next tick sends the first request
    // without a wait.
    sList.lastPage = sList.clock - MST_PAGE_REPEAT_MS;
    sList.lastPing = sList.clock - 10;
    return 0;
}

int MstIsListing()
{
    return sList.open && sList.listing;
}

int MstGetServers(int first, ServerListEntry* out, int maxCount, int* outCopied)
{
    if (outCopied)
        *outCopied = 0;
    if (!out || !outCopied || first < 0 || first >= sList.count || maxCount <= 0)
        return 0;
    // With 25 servers held, first 20 and room for 10, only 5 are copied.
    const int copied = maxCount < sList.count - first ? maxCount : sList.count - first;
    memcpy(out, &sList.entries[first], static_cast<size_t>(copied) * sizeof(ServerListEntry));
    *outCopied = copied;
    return 0;
}

int MstHandleDatagram(const uint8_t* data, int length, const NetAddress* sender)
{
    BinBuffer r;
    BufReaderInit(&r, data, length);
    char word[16];
    BufReadLine(&r, word, sizeof(word));
    // Only a master's pages are taken: any sender could otherwise fill the
    // list with servers of its choosing.
    if (IsWord(word, sList.kind) && sender && MstFindAddress(sender) >= 0)
        TakePage(&r);
    else if (strcmp(word, "ECHO") == 0 && sender)
        TakeEcho(&r, sender);
    return 0;
}

int MstTick(int elapsedMs)
{
    if (!sList.open)
        return 1;
    uint8_t buf[NET_MAX_DATAGRAM];
    const int n = SockRecvDelayed(sList.socket, buf, sizeof(buf));
    // The datagram is handled before the clock moves, so a ping is measured against the time of
    // the previous tick.
    if (n > 0) {
        NetLogPacket(NET_CHANNEL_MASTER, NET_DIR_RECEIVED, sList.socket, buf, n, 0, sList.listing);
        NetAddress from = {};
        SockGetSender(sList.socket, &from);
        MstHandleDatagram(buf, n, &from);
    }
    sList.clock = static_cast<int32_t>(static_cast<uint32_t>(sList.clock) + static_cast<uint32_t>(elapsedMs));
    if (sList.listing) {
        // The time limit is tested before the repeat, so a master that never answers is asked
        // about ten times, 3 s apart, and then given up.
        if (Since(sList.clock, sList.start) >= MST_LIST_MS) {
            sList.listing = 0;
        } else if (Since(sList.clock, sList.lastPage) >= MST_PAGE_REPEAT_MS) {
            sList.lastPage = sList.clock;
            char line[16];
            snprintf(line, sizeof(line), "%d", sList.count + 1);
            uint8_t out[32];
            BinBuffer w;
            BufWriterInit(&w, out, sizeof(out));
            BufWriteLine(&w, sList.kind == LIST_KIND_GETLIST ? "GETLIST" : "GETLIST2");
            BufWriteLine(&w, line);
            SendToMaster(out, w.length);
        }
    }
    // Lists of the second kind are never pinged.
    if (sList.kind == LIST_KIND_GETLIST && Since(sList.clock, sList.lastPing) >= 10) {
        // Pings do not depend on listing, so they go on after the last page has arrived, at least
        // 10 ms apart.
        sList.lastPing = sList.clock;
        SendPing();
    }
    return 0;
}

int MstSendPunch(const NetAddress* target, int port)
{
    if (!sList.open || !target)
        return 0;
    NetAddress local = {};
    NetGetLocalAddress(&local);
    // The master must be told the port the caller plays on, not the one of the list socket that
    // carries this request.
    SockSetAddressPort(&local, static_cast<uint16_t>(port));
    uint8_t packedTarget[NET_PACKED_ADDRESS_SIZE] = {};
    uint8_t packedLocal[NET_PACKED_ADDRESS_SIZE] = {};
    SockPackAddress(packedTarget, target);
    SockPackAddress(packedLocal, &local);
    // The request takes 46 bytes: 6 for the word and its line feed, twice 19 for the addresses and
    // 2 for the port.
    uint8_t out[64];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteLine(&w, "PUNCH");
    BufWriteBytes(&w, packedTarget, sizeof(packedTarget));
    BufWriteBytes(&w, packedLocal, sizeof(packedLocal));
    BufWriteU16(&w, port);
    SendToMaster(out, w.length);
    return 0;
}
