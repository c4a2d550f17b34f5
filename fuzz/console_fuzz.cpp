// Lines typed at the server console or sent by remote administration: the
// command tokenizer and the commands on a server holding a few riders. The
// input is lines separated by line feeds.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/game_fuzz.h"
#include "game/multiplayer/cmd_tokens.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_control.h"
#include "engine/core/str.h"

namespace {

void SeatRiders()
{
    std::memset(gSrvClients, 0, sizeof(ServerClient) * 3);
    const char* names[] = {"Anna", "Andy", "Bo"};
    for (int i = 0; i < 3; ++i) {
        ServerClient& c = gSrvClients[i];
        c.inUse = 1;
        c.clientId = i + 1;
        c.raceNumber = 7 * (i + 1);
        c.spectator = i == 2 ? 1 : 0;
        StrCopy(c.name, sizeof c.name, names[i]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzEngine(nullptr);
    SeatRiders();
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(at, end - at);
        const char* text = line.c_str();
        CmdConsoleCommand(text);
        // The tokenizer on its own, to the end of the line.
        char word[8];
        char c = 0;
        int number = 0;
        for (const char* p = text; p != nullptr && *p != '\0';) {
            const char* next = CmdReadNumber(&number, p);
            if (next == nullptr)
                next = CmdReadWord(word, sizeof word, p);
            if (next == nullptr || next == p)
                next = CmdReadChar(&c, p);
            p = next;
        }
        at = end + 1;
    }
    return 0;
}
