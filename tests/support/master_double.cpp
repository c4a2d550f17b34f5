// The master-server double: see master_double.h.
#include "tests/support/master_double.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_block.h"

namespace {

// Draws once per datagram, for Send and MasterDoublePoll alike, so both directions share one
// random sequence and the same traffic loses the same datagrams. With a share of 0 or less the
// generator does not advance.
bool Lost(MasterDouble* md)
{
    if (md->dropPercent <= 0)
        return false;
    md->random = md->random * 1103515245u + 12345u;
    // The higher bits are used because the low bits of such a generator repeat quickly. The
    // remainder is 0 to 99, so a share of 30 loses the draws 0 to 29 and 100 loses everything.
    if (static_cast<int>((md->random >> 16) % 100) >= md->dropPercent)
        return false;
    ++md->dropped;
    return true;
}

void Send(MasterDouble* md, const NetAddress* to, const void* data, int length)
{
    if (Lost(md))
        return;
    // One socket answers every sender, so the peer is set anew before each send.
    SockSetPeer(md->socket, to);
    SockSend(md->socket, data, length);
}

// The address as a player would reach it: an IPv4-mapped sender as IPv4.
void Unmap(NetAddress* a)
{
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (a->family != NET_FAMILY_IPV6 || memcmp(a->ip, kMapped, 12) != 0)
        return;
    uint8_t v4[4];
    memcpy(v4, a->ip + 12, 4);
    memset(a->ip, 0, sizeof(a->ip));
    memcpy(a->ip, v4, 4);
    a->family = NET_FAMILY_IPV4;
    a->flowInfo = 0;
    a->scopeId = 0;
}

int ReadU16(BinBuffer* r)
{
    // Low byte first, so 0x34 0x12 gives 0x1234. Two statements fix the order of the reads, which
    // the operands of a single | would not.
    const int low = BufReadU8(r);
    const int high = BufReadU8(r);
    return low | high << 8;
}

int ReadNumber(BinBuffer* r)
{
    char line[32];
    BufReadLine(r, line, sizeof(line));
    return atoi(line);
}

std::string ReadLine(BinBuffer* r)
{
    char line[NET_MAX_DATAGRAM + 1];
    BufReadLine(r, line, sizeof(line));
    return line;
}

MasterDoubleEntry FromHost(const MasterDoubleHost& h)
{
    MasterDoubleEntry e;
    e.name = h.name;
    NetAddress seen = h.sender;
    Unmap(&seen);
    // The first address is the one the report came from, the second the one the host gave for
    // itself. declaredLength keeps its default, so a host is listed with its real description
    // length.
    SockPackAddress(e.address, &seen);
    memcpy(e.secondAddress, h.address, sizeof(e.secondAddress));
    e.players = h.players;
    e.maxPlayers = h.maxPlayers;
    e.passwordFlag = h.passwordFlag;
    e.location = h.location;
    e.option = h.option;
    e.hostData = h.hostData;
    return e;
}

void AnswerList(MasterDouble* md, const NetAddress* from, int first, bool second)
{
    const int added = static_cast<int>(md->entries.size());
    const int total = added + static_cast<int>(md->hosts.size());
    if (first < 1)
        first = 1;
    // With 23 servers and pages of 10, first = 21 gives end = 23: indexes 20 to 22 go out with the
    // flag "1" for the last page. A first past the total gives an empty last page.
    const int end = first - 1 + md->pageSize < total ? first - 1 + md->pageSize : total;
    // Built in a buffer larger than a datagram: a test's oversized entries
    // are cut at the datagram's end.
    std::vector<uint8_t> out(64 * 1024);
    BinBuffer w;
    BufWriterInit(&w, out.data(), static_cast<int>(out.size()));
    BufWriteLine(&w, second ? "LIST2" : "LIST");
    char number[16];
    snprintf(number, sizeof(number), "%d", first);
    BufWriteLine(&w, number);
    BufWriteLine(&w, end < total ? "0" : "1");
    for (int i = first - 1; i < end; ++i) {
        const MasterDoubleEntry e =
            i < added ? md->entries[static_cast<size_t>(i)] : FromHost(md->hosts[static_cast<size_t>(i - added)]);
        BufWriteLine(&w, e.name.c_str());
        BufWriteBytes(&w, e.address, sizeof(e.address));
        BufWriteBytes(&w, e.secondAddress, sizeof(e.secondAddress));
        BufWriteU8(&w, e.players);
        BufWriteU8(&w, e.maxPlayers);
        BufWriteU8(&w, e.passwordFlag);
        BufWriteLine(&w, e.location.c_str());
        BufWriteS32(&w, e.option);
        const int n = static_cast<int>(e.hostData.size());
        // Only the written count changes; the description's bytes follow in full, so a test can
        // make the two disagree.
        BufWriteU16(&w, e.declaredLength == -1000 ? n : e.declaredLength);
        BufWriteBytes(&w, e.hostData.data(), n);
    }
    BufWriteLine(&w, "");
    const int length = w.length < NET_MAX_DATAGRAM ? w.length : NET_MAX_DATAGRAM;
    // Each copy passes through Send and so has its own chance of being lost.
    for (int i = 0; i < md->copies; ++i)
        Send(md, from, out.data(), length);
}

void TakeHostData(MasterDouble* md, const uint8_t* data, int length, const NetAddress* from)
{
    MasterDoubleHost parsed;
    if (MasterDoubleParseHostData(data, length, &parsed) != 0)
        return;
    ++md->hostReports;
    parsed.sender = *from;
    for (MasterDoubleHost& h : md->hosts) {
        // A host is known by its sender address. A newer report replaces the whole record in its
        // old place in the list, and only the report count carries over.
        if (SockAddressEquals(&h.sender, from)) {
            parsed.reports = h.reports + 1;
            h = parsed;
            return;
        }
    }
    parsed.reports = 1;
    md->hosts.push_back(parsed);
}

void TakePunch(MasterDouble* md, BinBuffer* r, const NetAddress* from)
{
    uint8_t target[NET_PACKED_ADDRESS_SIZE], local[NET_PACKED_ADDRESS_SIZE];
    BufReadBytes(r, target, sizeof(target));
    BufReadBytes(r, local, sizeof(local));
    const int port = ReadU16(r);
    // One check after the three reads covers them all; a datagram that is too short is not counted
    // as a punch.
    if (r->pos > r->length)
        return;
    ++md->punches;
    NetAddress to = {};
    if (!SockUnpackAddress(&to, target))
        return;
    // The player as the double saw it, on its game port.
    NetAddress seen = *from;
    Unmap(&seen);
    SockSetAddressPort(&seen, static_cast<uint16_t>(port));
    uint8_t packedSeen[NET_PACKED_ADDRESS_SIZE] = {};
    SockPackAddress(packedSeen, &seen);
    uint8_t out[64];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteLine(&w, "ENDPOINT");
    BufWriteBytes(&w, local, sizeof(local));
    BufWriteBytes(&w, packedSeen, sizeof(packedSeen));
    // The answer goes to the target server, not to the player who asked. It carries the player's
    // own local address and the address seen here with the game port put in.
    Send(md, &to, out, w.length);
}

void TakeLinkBlock(MasterDouble* md, const uint8_t* data, int length, const NetAddress* from)
{
    if (length < 8)
        return;
    ++md->linkBlocks;
    const int32_t number = NetLoadS32(data + 4);
    uint8_t ack[8];
    NetStoreS32(ack, 0x2002);
    NetStoreS32(ack + 4, number);
    // Acknowledged before the repeat check, since a sender whose acknowledgement was lost sends
    // the block again and needs another.
    Send(md, from, ack, sizeof(ack));
    MasterDouble::LinkPeer* peer = nullptr;
    for (MasterDouble::LinkPeer& p : md->linkPeers) {
        if (SockAddressEquals(&p.address, from))
            peer = &p;
    }
    if (!peer) {
        md->linkPeers.push_back({*from, 0});
        peer = &md->linkPeers.back();
    }
    // Numbers must rise for each peer: after block 5, a late block 4 is acknowledged but its
    // messages are not kept. A new peer starts at 0, so its first kept block is 1 or higher.
    if (number <= peer->lastBlock)
        return; // a repeat: acknowledged again, kept once
    peer->lastBlock = number;
    for (int pos = 8; pos + 4 <= length;) {
        const int32_t n = NetLoadS32(data + pos);
        // Compared with what is left after the length field, so a huge n cannot overflow a sum. In
        // a block of 20 bytes, n = 8 at pos 8 just fits. A bad length ends the walk, and the
        // messages before it stay.
        if (n < 0 || n > length - pos - 4)
            break;
        md->linkMessages.emplace_back(data + pos + 4, data + pos + 4 + n);
        pos += 4 + n;
    }
}

void Take(MasterDouble* md, const uint8_t* data, int length, const NetAddress* from)
{
    // Link blocks are binary and must be picked out before the rest is read as a word line.
    if (length >= 4 && NetLoadS32(data) == 0x2001) {
        TakeLinkBlock(md, data, length, from);
        return;
    }
    BinBuffer r;
    BufReaderInit(&r, data, length);
    const std::string word = ReadLine(&r);
    if (word == "GETLIST" || word == "GETLIST2") {
        const int first = ReadNumber(&r);
        md->listRequests.push_back(first);
        md->getList2 += word == "GETLIST2";
        if (!md->silent)
            AnswerList(md, from, first, word == "GETLIST2");
    } else if (word == "HOSTDATA") {
        // Gets the whole datagram rather than the reader, because the parser reads the word line
        // itself.
        TakeHostData(md, data, length, from);
    } else if (word == "PUNCH") {
        if (!md->silent)
            TakePunch(md, &r, from);
    } else if (word == "CLOSE") {
        ++md->closes;
    }
}

} // namespace

// Fills the fields as it reads, so a return of 1 can leave h partly written; TakeHostData parses
// into a scratch record for that reason. The sender and the report count are the caller's to set.
int MasterDoubleParseHostData(const uint8_t* data, int length, MasterDoubleHost* h)
{
    BinBuffer r;
    BufReaderInit(&r, data, length);
    if (ReadLine(&r) != "HOSTDATA")
        return 1;
    h->protocol = ReadNumber(&r);
    h->gameId = ReadLine(&r);
    h->dataVersion = ReadNumber(&r);
    BufReadBytes(&r, h->address, sizeof(h->address));
    h->linkMode = BufReadU8(&r);
    h->name = ReadLine(&r);
    h->players = BufReadU8(&r);
    h->maxPlayers = BufReadU8(&r);
    h->passwordFlag = BufReadU8(&r);
    h->location = ReadLine(&r);
    h->option = BufReadS32(&r);
    const int n = ReadU16(&r);
    // The position is tested first, then the description against what remains. With length 120,
    // pos 100 and n = 15, the description takes 15 bytes and serverInfo the last 5.
    if (r.pos > r.length || n > r.length - r.pos)
        return 1;
    h->hostData.assign(data + r.pos, data + r.pos + n);
    h->serverInfo.assign(data + r.pos + n, data + length);
    return 0;
}

int MasterDoubleOpen(MasterDouble* md, uint16_t port)
{
    md->socket = SockOpen(port, SOCK_KIND_UDP6_CIPHER);
    if (md->socket < 0)
        return 1;
    NetAddress bound = {};
    // Asked before anything is received, this gives the bound address, which is how the port is
    // learned when 0 was passed.
    SockGetSender(md->socket, &bound);
    md->port = SockGetAddressPort(&bound);
    return 0;
}

void MasterDoubleClose(MasterDouble* md)
{
    if (md->socket >= 0)
        SockClose(md->socket);
    // Makes a second close do nothing and a later poll return 0. The lists and counters stay
    // readable after closing.
    md->socket = -1;
}

int MasterDoublePoll(MasterDouble* md)
{
    if (md->socket < 0)
        return 0;
    uint8_t buf[NET_MAX_DATAGRAM];
    int taken = 0;
    // The limit keeps steady traffic from holding the caller here. Failed receives and lost
    // datagrams also count, as continue still advances taken.
    for (; taken < 4096; ++taken) {
        const int n = SockRecv(md->socket, buf, sizeof(buf));
        if (n == SOCK_RECV_NOTHING)
            break;
        if (n <= 0 || Lost(md))
            continue;
        NetAddress from = {};
        SockGetSender(md->socket, &from);
        Take(md, buf, n, &from);
    }
    return taken;
}

std::string MasterDoubleAddressText(const MasterDouble* md)
{
    char text[32];
    snprintf(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(md->port));
    return text;
}
