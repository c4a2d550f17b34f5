// Rider ids from their two written forms, and the server's whitelist and
// blacklist files.
#include "game/race/rider_lists.h"

#include "engine/core/mem.h"
#include "interface/engine_call.h"

#include <charconv>
#include <cstdio>
#include <cstring>

char gServerWhitelistFile[260];
char gServerBlacklistFile[260];
Whitelist gWhitelist;
Blacklist gBlacklist;

namespace {

constexpr int kGuidDigits = 2 * RIDER_ID_SIZE;
constexpr int kFirstBlacklistCapacity = 10;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// An account number as "%llu" reads one (leading blanks, then digits; what
// follows them is ignored): 0 with the number, 1 when the text holds none or
// one beyond 64 bits, which must not turn into some other rider's id.
int ParseAccount(const char* text, uint64_t* account)
{
    while (*text == ' ' || *text == '\t')
        text++;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, *account, 10);
    return ec == std::errc() ? 0 : 1;
}

// How an id key of a section read.
enum IdKey { ID_READ, ID_UNREADABLE, ID_MISSING };

IdKey ReadGuid(const char* file, const char* section, uint8_t* id)
{
    // One character more than an id's digits: a longer text is still seen as
    // too long rather than cut to something that parses.
    char text[kGuidDigits + 2] = "";
    if (EngIniReadString(file, section, "guid", text, sizeof(text)) != 0)
        return ID_MISSING;
    return EntParseGuid(id, text) == 0 ? ID_READ : ID_UNREADABLE;
}

IdKey ReadSteamId(const char* file, const char* section, uint8_t* id)
{
    char text[32] = ""; // room for any 64-bit number, so none is cut short
    if (EngIniReadString(file, section, "steamid", text, sizeof(text)) != 0)
        return ID_MISSING;
    uint64_t account;
    if (ParseAccount(text, &account) != 0)
        return ID_UNREADABLE;
    EntIdFromSteam(id, account);
    return ID_READ;
}

// Appends an id, growing the list by doubling: 0, or 1 when memory runs out
// (the list stays as it was).
int AppendBlacklisted(const uint8_t* id)
{
    Blacklist& list = gBlacklist;
    if (list.count == list.capacity) {
        const int capacity = list.capacity == 0 ? kFirstBlacklistCapacity : list.capacity * 2;
        if (capacity > 0x7fffffff / RIDER_ID_SIZE)
            return 1;
        void* grown = MemRealloc(list.ids, capacity * RIDER_ID_SIZE);
        if (!grown)
            return 1;
        list.ids = static_cast<uint8_t(*)[RIDER_ID_SIZE]>(grown);
        list.capacity = capacity;
    }
    std::memcpy(list.ids[list.count++], id, RIDER_ID_SIZE);
    return 0;
}

} // namespace

int EntParseGuid(uint8_t* id, const char* text)
{
    std::memset(id, 0, RIDER_ID_SIZE);
    const size_t length = std::strlen(text);
    if (length == 0 || length % 2 != 0 || length > static_cast<size_t>(kGuidDigits))
        return 1;
    const int pairs = static_cast<int>(length / 2);
    for (int k = 0; k < pairs; k++) {
        const int high = HexDigit(text[2 * k]), low = HexDigit(text[2 * k + 1]);
        if (high < 0 || low < 0) {
            std::memset(id, 0, RIDER_ID_SIZE);
            return 1;
        }
        id[pairs - 1 - k] = static_cast<uint8_t>(high << 4 | low);
    }
    return 0;
}

int EntIdFromSteam(uint8_t* id, uint64_t account)
{
    for (int i = 0; i < 8; i++)
        id[i] = static_cast<uint8_t>(account >> (8 * i));
    id[8] = 255;
    return 0;
}

int EntReadWhitelist()
{
    gWhitelist.count = 0;
    const char* file = gServerWhitelistFile;
    if (file[0] == '\0')
        return 0;
    for (int n = 0; n < WHITELIST_MAX; n++) {
        char section[16];
        std::snprintf(section, sizeof(section), "entry%d", n);
        WhitelistEntry row{};
        // An unreadable "guid" falls back to "steamid"; sections without an
        // id are gaps in the numbering.
        if (ReadGuid(file, section, row.riderId) != ID_READ && ReadSteamId(file, section, row.riderId) != ID_READ)
            continue;
        if (EngIniReadInt(file, section, "race_number", &row.raceNumber) != 0)
            row.raceNumber = -1;
        EngIniReadString(file, section, "name", row.name, sizeof(row.name));
        EngIniReadString(file, section, "name_prefix", row.namePrefix, sizeof(row.namePrefix));
        EngIniReadString(file, section, "bike_id", row.bikeId, sizeof(row.bikeId));
        if (EngIniReadInt(file, section, "spectator", &row.spectator) != 0)
            row.spectator = 0;
        // The extra text is 18 characters at most.
        EngIniReadString(file, section, "extra", row.extra, sizeof(row.extra) - 1);
        gWhitelist.rows[gWhitelist.count++] = row;
    }
    return 0;
}

int EntReadBlacklist()
{
    gBlacklist.count = 0;
    const char* file = gServerBlacklistFile;
    if (file[0] == '\0')
        return 0;
    for (int n = 0; n < 0x7fffffff; n++) {
        char section[16];
        std::snprintf(section, sizeof(section), "entry%d", n);
        uint8_t id[RIDER_ID_SIZE];
        // A "guid" that is there decides alone: an unreadable one adds
        // nothing but still counts as an entry, so reading goes on.
        IdKey key = ReadGuid(file, section, id);
        if (key == ID_MISSING)
            key = ReadSteamId(file, section, id);
        if (key == ID_MISSING) {
            if (n == 0)
                continue; // numbering may start at 1
            break;
        }
        if (key == ID_READ && AppendBlacklisted(id) != 0) {
            char line[400];
            std::snprintf(line, sizeof(line), "Blacklist: out of memory after %d entries of %s, the rest is not read",
                          gBlacklist.count, file);
            EngSysLogWrite(line);
            break;
        }
    }
    return 0;
}

int EntFreeBlacklist()
{
    MemFree(gBlacklist.ids);
    gBlacklist = Blacklist{};
    return 0;
}
