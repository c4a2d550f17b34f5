// What the server sends a client: race data and notifications, chat lines,
// shared setups and polls, as the engine hands them to the game module. The
// input is a list of messages, each a kind byte, two bytes a and b, a 16-bit
// length and that many bytes: kind 0 is a game message of class a and
// subtype b (bit 7 of the kind: while the world loads), 1 a chat line from
// sender a (b: private), 2 a data message of sender a and kind b, 3 an
// opened poll of creator a and kind b (its value the first four bytes), 4 a
// poll's result, 5 a refused poll with reason a and detail b, 6 a line the
// rider types in the chat (its commands). The client rides bike demo1000 as
// number 5 (client 1) beside client 2, number 8, and spectator 3.
#include <cstdint>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "interface/game_entry.h"

namespace {

GameFuzzMessage gMessage;

int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_NET_CLIENT_GET_GAME_MESSAGE:
        *va_arg(args, int*) = gMessage.a;
        *va_arg(args, int*) = gMessage.b;
        GameFuzzPut(gMessage, va_arg(args, void*), CLI_PAYLOAD_SIZE);
        return 0;
    case EC_MOD_GET_CHAT_MESSAGE: {
        va_arg(args, int);
        *va_arg(args, int*) = static_cast<int8_t>(gMessage.a);
        *va_arg(args, int*) = gMessage.b & 1;
        // The engine's text is its own terminated copy.
        char* text = va_arg(args, char*);
        text[GameFuzzPut(gMessage, text, MOD_CHAT_TEXT_SIZE - 1)] = '\0';
        return 0;
    }
    case EC_MOD_GET_DATA_MESSAGE:
        va_arg(args, int);
        *va_arg(args, int*) = static_cast<int8_t>(gMessage.a);
        *va_arg(args, int*) = gMessage.b;
        {
            int* length = va_arg(args, int*);
            *length = GameFuzzPut(gMessage, va_arg(args, void*), MOD_DATA_SIZE);
        }
        return 0;
    case EC_NET_CLIENT_GET_POLL: {
        va_arg(args, int);
        *va_arg(args, int*) = static_cast<int8_t>(gMessage.a);
        *va_arg(args, int*) = gMessage.b;
        *va_arg(args, int*) = GameFuzzMessageValue(gMessage);
        GameFuzzPut(gMessage, va_arg(args, void*), 1000);
        return 0;
    }
    case EC_NET_CLIENT_GET_POLL_RESULT:
        va_arg(args, int);
        *va_arg(args, int*) = gMessage.a;
        *va_arg(args, int*) = gMessage.b;
        *va_arg(args, int*) = gMessage.length & 1;
        return 0;
    default:
        return -1;
    }
}

void Cast()
{
    CliClearSlots();
    std::memset(gClientList, 0, sizeof gClientList);
    gLocalClient = LocalClient{};
    gLocalClient.inUse = 1;
    gLocalClient.clientId = 1;
    std::strcpy(gLocalClient.name, "Me");
    const struct {
        int id;
        const char* name;
        int number;
    } riders[] = {{1, "Me", 5}, {2, "Ann", 8}, {3, "Watcher", -1}};
    for (int i = 0; i < 3; ++i) {
        ClientListEntry& c = gClientList[i];
        c.inUse = 1;
        c.clientId = riders[i].id;
        std::strcpy(c.name, riders[i].name);
        c.spectator = riders[i].number < 0;
        if (riders[i].number < 0)
            continue;
        const int slot = CliFirstFreeSlot();
        EditSlot(slot, [&](RiderSlot& r) {
            r.inUse = 1;
            r.remote = riders[i].id != 1;
            r.raceNumber = riders[i].number;
            std::strcpy(r.bikeId, "demo1000");
        });
        c.slot = slot + 1;
        if (riders[i].id == 1)
            gLocalRiderSlot = slot + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzEngine(Service);
    Cast();
    CliClearMessageLog();
    size_t at = 0;
    while (GameFuzzTakeMessage(data, size, &at, 0xffff, &gMessage)) {
        const int kind = gMessage.kind;
        gCliQueue.loading = kind >> 7;
        switch ((kind & 0x7f) % 7) {
        case 0:
            CliDispatchRaceData();
            break;
        case 1:
            CliShowChat(0);
            break;
        case 2:
            CliStoreSharedSetup(0);
            break;
        case 3:
            CliShowPoll(1, 1);
            break;
        case 4:
            CliShowPoll(1, 0);
            break;
        case 5:
            CliShowPollRefused(static_cast<int8_t>(gMessage.a), static_cast<int8_t>(gMessage.b));
            break;
        default: {
            char line[256];
            const size_t length = static_cast<size_t>(gMessage.length);
            const size_t n = length < sizeof line - 1 ? length : sizeof line - 1;
            std::memcpy(line, gMessage.bytes, n);
            line[n] = '\0';
            CmdHandleChatLine(line);
            break;
        }
        }
    }
    CliFreeQueue();
    gCliQueue.loading = 0;
    return 0;
}
