// The server's whitelist and blacklist files, which operators fill by hand
// or by script: the input is one INI text read as both.
#include <cstdint>
#include <cstdio>

#include "fuzz/fuzz_util.h"
#include "fuzz/game_fuzz.h"
#include "game/race/rider_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    GameFuzzEngine(nullptr);
    GameFuzzWriteFile("list.ini", data, size);
    std::snprintf(gServerWhitelistFile, sizeof gServerWhitelistFile, "list.ini");
    std::snprintf(gServerBlacklistFile, sizeof gServerBlacklistFile, "list.ini");
    EntReadWhitelist();
    EntReadBlacklist();
    EntFreeBlacklist();
    return 0;
}
