// Remote administration: the one administrator, the numbered command stream
// and its acknowledgements.
#include "engine/net/net_admin.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_server_record.h"
#include "engine/net/net_text_link.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_log.h"

namespace {

// State of the one link. While closed, open is 0 and socket is -1. lastExecuted is the highest
// command number run since the administrator was admitted.
struct AdminState {
    int open;
    int socket;
    int port;
    char password[NET_TEXT_PASSWORD_SIZE];
    int connected;
    NetAddress admin;
    int lastExecuted;
    int32_t lastActivity;
    NetAdminCallback callback;
    NetGuessBrake brake;
};

AdminState sAdmin = {0, -1, 0, {}, 0, {}, 0, 0, nullptr, {}};

int32_t Now()
{
    return NetServerGetTime();
}

void Answer(const NetAddress* to, std::initializer_list<const char*> lines)
{
    uint8_t out[NET_MAX_DATAGRAM];
    const int n = NetTextBuild(out, lines.begin(), static_cast<int>(lines.size()));
    if (n > 0)
        NetSendToPeer(sAdmin.socket, to, out, n);
}

void Call(int code, const char* text)
{
    if (sAdmin.callback)
        sAdmin.callback(code, text);
}

// Answers a CONNECT. Only a new admission resets lastExecuted, so that the numbering may begin
// again at 1; the AGAIN verdict just refreshes the silence clock, and commands already run stay
// marked as run.
void HandleConnect(BinBuffer* r, const NetAddress* from)
{
    const int verdict = NetTextJudgeConnect(r, from, sAdmin.connected ? NET_TEXT_PEER_CONNECTED : NET_TEXT_PEER_NONE,
                                            &sAdmin.admin, sAdmin.password, &sAdmin.brake, Now());
    if (verdict == NET_TEXT_CONNECT_ADMITTED) {
        sAdmin.connected = 1;
        sAdmin.lastExecuted = 0;
        sAdmin.admin = *from;
    }
    if (verdict == NET_TEXT_CONNECT_ADMITTED || verdict == NET_TEXT_CONNECT_AGAIN)
        sAdmin.lastActivity = Now();
    uint8_t out[NET_MAX_DATAGRAM];
    const int n = NetTextConnectAnswer(verdict, out);
    if (n > 0)
        NetSendToPeer(sAdmin.socket, from, out, n);
}

// Runs a numbered batch once but acknowledges it each time it arrives. With lastExecuted at 4,
// number 5 runs its lines; if the acknowledgement is lost and 5 comes again, it is only
// acknowledged.
void HandleCommands(BinBuffer* r, const NetAddress* from)
{
    char number[NET_TEXT_LINE_SIZE];
    NetTextReadLine(r, number);
    int n = 0;
    if (NetTextParseInt(number, &n) != 0)
        return; // no number to acknowledge
    if (n > sAdmin.lastExecuted) {
        // Stored before the lines run, since one of them may close the link and reset sAdmin; a
        // later store would put the number into the cleared state.
        sAdmin.lastExecuted = n;
        char line[NET_TEXT_LINE_SIZE];
        while (NetTextReadLine(r, line) == 0) {
            if (NetTextIsWord(line, "QUIT")) {
                Call(0, "");
            } else if (NetTextIsWord(line, "DISCONNECT")) {
                NetAdminDisconnect();
            } else if (NetTextIsWord(line, "MSG")) {
                char text[NET_TEXT_LINE_SIZE];
                NetTextReadLine(r, text);
                Call(1, text);
            }
            // The callback can end in NetAdminClose, after which there is no socket left to answer
            // on.
            if (!sAdmin.open)
                return; // the console stopped the server
        }
    }
    Answer(from, {"ACK", number});
}

} // namespace

int NetAdminOpen(int port, const char* password, NetAdminCallback callback)
{
    if (sAdmin.open)
        return 1;
    if (!password || !password[0]) {
        PlatLogError("remote administration: not opened, it needs a password");
        return 2;
    }
    if (NetTextCheckPassword(password, "remote administration") != 0)
        return 1;
    int bound = 0;
    // Held in a local until it is known to be open, so a failure leaves the closed state as it
    // was.
    const int socket = NetTextOpenSocket(port != 0 ? port : netsrv::gSrv.port + 20, "remote administration", &bound);
    if (socket < 0)
        return 1;
    // Nothing is open here, so this only puts the record back to its defaults before the fields
    // are filled.
    NetAdminClose();
    sAdmin.open = 1;
    sAdmin.socket = socket;
    sAdmin.port = bound;
    StrCopy(sAdmin.password, sizeof(sAdmin.password), password);
    sAdmin.callback = callback;
    return 0;
}

int NetAdminDisconnect()
{
    // The address and command number stay as they are; the next admission overwrites both.
    sAdmin.connected = 0;
    return 0;
}

int NetAdminHandle(int socket, const void* data, int length)
{
    NetAddress from;
    BinBuffer r;
    char word[NET_TEXT_LINE_SIZE];
    if (NetTextOpenDatagram(socket, data, length, HandleConnect, &from, &r, word) != 0)
        return 0;
    // Past CONNECT, datagrams from other addresses are dropped without an answer.
    if (!sAdmin.connected || !SockAddressEquals(&sAdmin.admin, &from))
        return 0;
    if (NetTextIsWord(word, "CMD")) {
        HandleCommands(&r, &from);
    } else if (NetTextIsWord(word, "KEEPALIVE")) {
        Answer(&from, {"ALIVE"});
        sAdmin.lastActivity = Now();
    }
    return 0;
}

int NetAdminReceive()
{
    if (!sAdmin.open)
        return 1;
    uint8_t buf[NET_MAX_DATAGRAM];
    // The cap keeps a flood of datagrams from holding up the server step; open is tested again
    // because a command may have closed the link.
    for (int guard = 0; guard < 1024 && sAdmin.open; ++guard) {
        const int n = SockRecvDelayed(sAdmin.socket, buf, sizeof(buf));
        if (n == SOCK_RECV_NOTHING)
            break;
        if (n <= 0)
            continue; // lost or malformed: the rest still waits
        NetAdminHandle(sAdmin.socket, buf, n);
    }
    // Checked after the queue is read, so a KEEPALIVE that was waiting still counts.
    if (sAdmin.open && sAdmin.connected && netsrv::Since(Now(), sAdmin.lastActivity) > NET_ADMIN_SILENCE_MS)
        NetAdminDisconnect();
    return 0;
}

void NetAdminClose()
{
    if (sAdmin.open && sAdmin.socket >= 0)
        SockClose(sAdmin.socket);
    sAdmin = AdminState{0, -1, 0, {}, 0, {}, 0, 0, nullptr, {}};
}

int NetAdminGetPort()
{
    return sAdmin.open ? sAdmin.port : 0;
}
