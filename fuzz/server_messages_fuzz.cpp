// What clients send a server besides their join record: the check buffers
// of their bike list, a rider's setup as entity data, polls and race-control
// requests. The input is a list of messages, each a kind byte, two bytes a
// and b, a 16-bit length and that many bytes: kind 0 is a bike list of a
// check buffers (modulo 4), each the bytes cut into a pieces; 1 the setup of
// entity a; 2 a poll of kind a by client b (its value the first four bytes);
// 3 a race-control request from client b, the command a. Clients 1 and 2
// ride numbers 5 and 8 (entities 41 and 42), client 3 watches.
#include <cstdint>
#include <cstring>

#include "engine/core/str.h"
#include "fuzz/game_fuzz.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_control.h"
#include "game/multiplayer/srv_frame.h"

namespace {

GameFuzzMessage gMessage;

int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_NET_SERVER_COUNT_CHECK_BUFFERS:
        va_arg(args, int);
        *va_arg(args, int*) = gMessage.a % 4;
        return 0;
    case EC_NET_SERVER_GET_CHECK_BUFFER: {
        va_arg(args, int);
        const int index = va_arg(args, int);
        auto* room = static_cast<uint8_t*>(va_arg(args, void*));
        // Each buffer a piece of the bytes; the last one says a length the
        // room cannot hold.
        const int pieces = gMessage.a % 4 > 0 ? gMessage.a % 4 : 1;
        // The engine fills at most the room the game gives (1400 bytes).
        const int whole = gMessage.length / pieces;
        const int piece = whole < 1400 ? whole : 1400;
        std::memcpy(room, gMessage.bytes + index * whole, static_cast<size_t>(piece));
        *va_arg(args, int*) = index == pieces - 1 && (gMessage.b & 1) ? gMessage.length * 1000 : piece;
        return 0;
    }
    case EC_NET_SERVER_GET_ENTITY_DATA: {
        va_arg(args, int);
        int* length = va_arg(args, int*);
        *length = GameFuzzPut(gMessage, va_arg(args, void*), 716);
        if (gMessage.b & 1)
            *length = -*length;
        return 0;
    }
    case EC_NET_SERVER_GET_POLL: {
        *va_arg(args, int*) = gMessage.b % 4;
        *va_arg(args, int*) = gMessage.a % 8;
        *va_arg(args, int*) = GameFuzzMessageValue(gMessage);
        int* length = va_arg(args, int*);
        *length = GameFuzzPut(gMessage, va_arg(args, void*), 64);
        return 0;
    }
    case EC_NET_SERVER_GET_ADMIN_COMMAND:
        va_arg(args, int);
        *va_arg(args, int*) = gMessage.a;
        GameFuzzPut(gMessage, va_arg(args, void*), 64);
        return 0;
    default:
        return -1;
    }
}

void Seat()
{
    SrvClearClients();
    const char* names[] = {"Anna", "Bo", "Cy"};
    for (int i = 0; i < 3; ++i) {
        ServerClient& c = gSrvClients[i];
        c.inUse = 1;
        c.state = SRV_CLIENT_CONNECTED;
        c.clientId = i + 1;
        c.spectator = i == 2;
        c.raceNumber = i == 2 ? 0 : (i == 0 ? 5 : 8);
        c.entityKey = 41 + i;
        StrCopy(c.name, sizeof c.name, names[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzEngine(Service);
    Seat();
    size_t at = 0;
    while (GameFuzzTakeMessage(data, size, &at, 4000, &gMessage)) {
        switch (gMessage.kind % 4) {
        case 0:
            SrvOnClientBikeList(1 + gMessage.b % 3, 0);
            break;
        case 1:
            SrvOnEntityData(41 + gMessage.a % 3);
            break;
        case 2:
            SrvOnPollCreate();
            break;
        default:
            SrvOnRaceControlRequest(gMessage.b % 4 == 3 ? -1 : 1 + gMessage.b % 4);
            break;
        }
    }
    return 0;
}
