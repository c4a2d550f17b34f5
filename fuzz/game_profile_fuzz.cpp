// A rider's profile.ini and its backup, read at every start: the input is
// split at its first zero byte into the primary and the backup.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "fuzz/fuzz_util.h"
#include "fuzz/game_fuzz.h"
#include "game/shell/game_globals.h"
#include "game/shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    GameFuzzEngine(nullptr);
    gGameFolders.userDir[0] = '\0';
    std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "p");
    mkdir("profiles", 0755);
    mkdir("profiles/p", 0755);
    const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t primary = zero != nullptr ? static_cast<size_t>(zero - data) : size;
    GameFuzzWriteFile("profiles/p/profile.ini", data, primary);
    const size_t rest = primary < size ? primary + 1 : size;
    GameFuzzWriteFile("profiles/p/profile.ini.bak", data + rest, size - rest);
    PrfLoadSettings();
    return 0;
}
