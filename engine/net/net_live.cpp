// The live race-data link: opening in network or file mode, the one admitted
// program, the two record queues and the numbered datagram in flight.
#include "engine/net/net_live.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server_record.h"
#include "engine/net/net_text_link.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"

namespace {

// Records as int32 length and bytes, oldest first, from head on.
struct LiveQueue {
    // Each entry is a 4-byte length followed by that many bytes, so a 10-byte record takes 14.
    std::vector<uint8_t> bytes;
    // Offset of the oldest unread entry. Reading moves it forward instead of erasing, and
    // TakeRecords reclaims the space before it now and then.
    size_t head = 0;
};

// Everything the link holds between calls. Network mode uses socket and the peer fields, file mode
// uses file, and the other handle keeps its default, which is how LiveClose knows what to close.
// An inFlightLength of 0 means that no numbered datagram awaits its acknowledgement.
struct LiveState {
    int mode = LIVE_MODE_NONE;
    int socket = -1;
    int port = 0;
    char password[NET_TEXT_PASSWORD_SIZE] = {};
    int peerState = LIVE_PEER_NONE;
    int options = 0;
    NetAddress peer = {};
    int32_t lastActivity = 0;
    LiveQueue messages;
    LiveQueue periodic;
    int sequence = 0;
    uint8_t inFlight[NET_MAX_DATAGRAM] = {};
    int inFlightLength = 0;
    int32_t lastSend = 0;
    FILE* file = nullptr;
    NetGuessBrake brake = {};
};

LiveState sLive;

int32_t Now()
{
    return NetServerGetTime();
}

// The log flag is 0 for the periodic stream, which keeps it out of the traffic log; answers and
// numbered datagrams pass 1.
void Send(const NetAddress* to, const uint8_t* data, int length, int log)
{
    NetSendToPeer(sLive.socket, to, data, length);
    if (log)
        NetLogPacket(NET_CHANNEL_LIVE, NET_DIR_SENT, sLive.socket, data, length, 1, sLive.peerState);
}

void Answer(const NetAddress* to, std::initializer_list<const char*> lines)
{
    uint8_t out[NET_MAX_DATAGRAM];
    const int n = NetTextBuild(out, lines.begin(), static_cast<int>(lines.size()));
    if (n > 0)
        Send(to, out, n, 1);
}

// Appends one record whole or not at all: every refusal comes before the first insert, so the
// reader never meets a length without its bytes.
int Enqueue(LiveQueue* q, const void* bytes, int length)
{
    if (length < 0 || (length > 0 && !bytes) || length > LIVE_MAX_RECORD)
        return 1;
    // An empty record counts as accepted but leaves no entry.
    if (length == 0)
        return 0;
    // Only unread bytes count against the cap; the part before head has already been sent.
    if (q->bytes.size() - q->head + 4 + static_cast<size_t>(length) > LIVE_QUEUE_CAP)
        return 1; // the program reads slower than the race goes on
    uint8_t prefix[4];
    NetStoreS32(prefix, length);
    q->bytes.insert(q->bytes.end(), prefix, prefix + 4);
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    q->bytes.insert(q->bytes.end(), b, b + length);
    return 0;
}

// Appends whole records from the head while the datagram stays within 1399
// bytes; the closing empty line makes at most 1400. The number taken (every
// queued record fits an empty datagram, so never 0 on a non-empty queue).
int TakeRecords(LiveQueue* q, BinBuffer* w)
{
    int taken = 0;
    while (q->head < q->bytes.size()) {
        const int n = NetLoadS32(q->bytes.data() + q->head);
        // The last byte is kept free for the closing line feed. With the longest MSG header of 15
        // bytes, a record of 1384 bytes ends exactly at 1399 and still goes in.
        if (w->length + n > NET_MAX_DATAGRAM - 1)
            break;
        BufWriteBytes(w, q->bytes.data() + q->head + 4, n);
        q->head += 4 + static_cast<size_t>(n);
        ++taken;
    }
    // A drained queue restarts at offset 0. Otherwise the read part is cut off only once it passes
    // half the cap, so the remaining bytes are not moved for every datagram, and the vector stays
    // within about one and a half times the cap.
    if (q->head == q->bytes.size()) {
        q->bytes.clear();
        q->head = 0;
    } else if (q->head > LIVE_QUEUE_CAP / 2) {
        q->bytes.erase(q->bytes.begin(), q->bytes.begin() + static_cast<std::ptrdiff_t>(q->head));
        q->head = 0;
    }
    BufWriteLine(w, "");
    return taken;
}

int QueueEmpty(const LiveQueue* q)
{
    return q->head >= q->bytes.size();
}

void FreeQueue(LiveQueue* q)
{
    // Swapping with an empty vector gives the memory back, which clear alone need not do.
    std::vector<uint8_t>().swap(q->bytes);
    q->head = 0;
}

// The common path of both kinds of record. In file mode they share one file in call order, without
// length prefixes and without the LIVE_MAX_RECORD limit; the queue parameter matters only in
// network mode.
int SendRecord(LiveQueue* q, const void* bytes, int length)
{
    if (sLive.mode == LIVE_MODE_NONE)
        return 1;
    if (sLive.mode == LIVE_MODE_FILE) {
        if (length < 0 || (length > 0 && !bytes))
            return 1;
        if (length > 0 && fwrite(bytes, 1, static_cast<size_t>(length), sLive.file) != static_cast<size_t>(length))
            return 1;
        // Flushed after each record, so what was written does not wait in the stdio buffer until
        // the file is closed.
        return fflush(sLive.file) == 0 ? 0 : 1;
    }
    if (sLive.peerState != LIVE_PEER_STARTED)
        return 1;
    return Enqueue(q, bytes, length);
}

// Asks the text link for a verdict and answers the sender accordingly. Only an admission binds the
// peer; a repeated CONNECT merely counts as activity, so a stream that has started is not set back
// to connected.
void HandleConnect(BinBuffer* r, const NetAddress* from)
{
    static_assert(static_cast<int>(LIVE_PEER_CONNECTED) == NET_TEXT_PEER_CONNECTED &&
                      static_cast<int>(LIVE_PEER_STARTED) == NET_TEXT_PEER_STARTED,
                  "the live link's peer states are the text link's");
    const int verdict = NetTextJudgeConnect(r, from, sLive.peerState, &sLive.peer, sLive.password, &sLive.brake, Now());
    if (verdict == NET_TEXT_CONNECT_ADMITTED) {
        sLive.peer = *from;
        sLive.peerState = LIVE_PEER_CONNECTED;
    }
    if (verdict == NET_TEXT_CONNECT_ADMITTED || verdict == NET_TEXT_CONNECT_AGAIN)
        sLive.lastActivity = Now();
    uint8_t out[NET_MAX_DATAGRAM];
    const int n = NetTextConnectAnswer(verdict, out);
    if (n > 0)
        Send(from, out, n, 1);
}

void HandleStart(BinBuffer* r)
{
    // A second START is ignored, so the options change and the status event is raised once per
    // connection.
    if (sLive.peerState != LIVE_PEER_CONNECTED)
        return;
    sLive.lastActivity = Now();
    sLive.peerState = LIVE_PEER_STARTED;
    char line[NET_TEXT_LINE_SIZE];
    int a = 0, b = 0;
    NetTextReadLine(r, line);
    NetTextParseInt(line, &a);
    NetTextReadLine(r, line);
    NetTextParseInt(line, &b);
    if (a != 0)
        sLive.options |= 1;
    // The second number is shifted up one bit to leave bit 0 to the first: a = 1 and b = 1 give 3,
    // b = 2 alone gives 4. The product is unsigned because a large b would overflow an int. Bits
    // are only added, so those of an earlier program remain until the link closes.
    if (b != 0)
        sLive.options |= static_cast<int>(2u * static_cast<unsigned>(b));
    netsrv::Raise(NET_SRV_EV_STATUS, 0, 0, 0);
}

void HandleAck(BinBuffer* r)
{
    char line[NET_TEXT_LINE_SIZE];
    NetTextReadLine(r, line);
    int n = 0;
    // Only the current number releases the datagram. With 7 in flight, ACK 7 frees the slot and
    // moves on to 8; a late copy of ACK 7 then only counts as activity.
    if (NetTextParseInt(line, &n) == 0 && n == sLive.sequence) {
        sLive.inFlightLength = 0;
        ++sLive.sequence;
    }
    sLive.lastActivity = Now();
}

void SendQueued()
{
    // A new datagram is built only when the slot is free. Until then its bytes stay unchanged, so
    // each resend is identical to the first send.
    if (sLive.inFlightLength == 0 && !QueueEmpty(&sLive.messages)) {
        BinBuffer w;
        BufWriterInit(&w, sLive.inFlight, sizeof(sLive.inFlight));
        char number[16];
        snprintf(number, sizeof(number), "%d", sLive.sequence);
        BufWriteLine(&w, "MSG");
        BufWriteLine(&w, number);
        TakeRecords(&sLive.messages, &w);
        sLive.inFlightLength = w.length;
        // Backdated by one resend interval so that the check below sends the new datagram in this
        // same call.
        sLive.lastSend = Now() - LIVE_RESEND_MS;
    }
    if (sLive.inFlightLength > 0 && netsrv::Since(Now(), sLive.lastSend) >= LIVE_RESEND_MS) {
        Send(&sLive.peer, sLive.inFlight, sLive.inFlightLength, 1);
        sLive.lastSend = Now();
    }
    // Periodic records do not wait for an acknowledgement: the whole queue is emptied in each
    // call, over as many datagrams as it needs.
    while (!QueueEmpty(&sLive.periodic)) {
        uint8_t out[NET_MAX_DATAGRAM];
        BinBuffer w;
        BufWriterInit(&w, out, sizeof(out));
        BufWriteLine(&w, "DATA");
        if (TakeRecords(&sLive.periodic, &w) == 0)
            break;
        Send(&sLive.peer, out, w.length, 0);
    }
}

} // namespace

// The mode argument is not a LiveMode: 1 selects the file here, while LIVE_MODE_NETWORK has that
// value in the enum. The state is set only after the file or socket has opened, so a failed call
// leaves the link closed and can be repeated.
int LiveOpen(int mode, int number, const char* text)
{
    if (sLive.mode != LIVE_MODE_NONE)
        return 1;
    if (mode == 1) {
        FILE* f = text && text[0] ? PlatFileOpen(text, "wb") : nullptr;
        if (!f) {
            PlatLogError("live link: cannot create \"%s\"", text ? text : "");
            return 1;
        }
        sLive.mode = LIVE_MODE_FILE;
        sLive.file = f;
        sLive.options = number;
        netsrv::Raise(NET_SRV_EV_STATUS, 0, 0, 0);
        return 0;
    }
    if (NetTextCheckPassword(text, "live link") != 0)
        return 1;
    const int socket = NetTextOpenSocket(number != 0 ? number : netsrv::gSrv.port + 10, "live link", &sLive.port);
    if (socket < 0)
        return 1;
    sLive.mode = LIVE_MODE_NETWORK;
    sLive.socket = socket;
    StrCopy(sLive.password, sizeof(sLive.password), text ? text : "");
    return 0;
}

int LiveGetState(int* outState, int* outOptions)
{
    if (outState)
        *outState = 0;
    if (outOptions)
        *outOptions = 0;
    if (sLive.mode == LIVE_MODE_NONE)
        return 1;
    if (outState)
        *outState = sLive.mode == LIVE_MODE_FILE ? LIVE_PEER_STARTED : sLive.peerState;
    if (outOptions)
        *outOptions = sLive.options;
    return 0;
}

int LiveSend(const void* bytes, int length)
{
    return SendRecord(&sLive.messages, bytes, length);
}

int LiveSendPeriodic(const void* bytes, int length)
{
    return SendRecord(&sLive.periodic, bytes, length);
}

// Only the state changes. The old peer address stays behind, which is why LiveHandle tests the
// state before comparing addresses.
int LiveDisconnect()
{
    sLive.peerState = LIVE_PEER_NONE;
    return 0;
}

int LiveHandle(int socket, const void* data, int length)
{
    NetAddress from;
    BinBuffer r;
    char word[NET_TEXT_LINE_SIZE];
    // HandleConnect is passed in as a callback because a CONNECT may come from an address that is
    // not the peer; the words below are taken from the admitted peer alone.
    if (NetTextOpenDatagram(socket, data, length, HandleConnect, &from, &r, word) != 0)
        return 0;
    if (sLive.peerState == LIVE_PEER_NONE || !SockAddressEquals(&sLive.peer, &from))
        return 0;
    if (NetTextIsWord(word, "START")) {
        HandleStart(&r);
    } else if (NetTextIsWord(word, "ACK")) {
        HandleAck(&r);
    } else if (NetTextIsWord(word, "KEEPALIVE")) {
        Answer(&from, {"ALIVE"});
        sLive.lastActivity = Now();
    } else if (NetTextIsWord(word, "DISCONNECT")) {
        LiveDisconnect();
    }
    return 0;
}

int LiveReceive()
{
    if (sLive.mode == LIVE_MODE_NONE)
        return 1;
    if (sLive.mode != LIVE_MODE_NETWORK)
        return 0;
    uint8_t buf[NET_MAX_DATAGRAM];
    // The bound keeps a flood of datagrams from holding up the server step; what is left waits for
    // the next call.
    for (int guard = 0; guard < 1024; ++guard) {
        const int n = SockRecvDelayed(sLive.socket, buf, sizeof(buf));
        if (n == SOCK_RECV_NOTHING)
            break;
        if (n <= 0)
            continue; // lost or malformed: the rest still waits
        NetLogPacket(NET_CHANNEL_LIVE, NET_DIR_RECEIVED, sLive.socket, buf, n, 0, sLive.peerState);
        LiveHandle(sLive.socket, buf, n);
    }
    // Checked after reading, so a datagram that was already waiting still counts, and before
    // sending, so a silent program gets nothing more.
    if (sLive.peerState != LIVE_PEER_NONE && netsrv::Since(Now(), sLive.lastActivity) > LIVE_SILENCE_MS)
        LiveDisconnect();
    if (sLive.peerState == LIVE_PEER_STARTED)
        SendQueued();
    return 0;
}

void LiveClose()
{
    if (sLive.socket >= 0)
        SockClose(sLive.socket);
    if (sLive.file)
        fclose(sLive.file);
    FreeQueue(&sLive.messages);
    FreeQueue(&sLive.periodic);
    // Resets sequence, options, password and the datagram in flight too. The handles must be
    // closed before this line, which overwrites them, and a second call then finds nothing to
    // close.
    sLive = LiveState();
}

int LiveGetPort()
{
    return sLive.mode == LIVE_MODE_NETWORK ? sLive.port : 0;
}
