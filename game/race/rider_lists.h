// Rider ids and the dedicated server's whitelist and blacklist: who may join
// (optionally with a fixed race number, name, prefix, bike and spectator
// status) and who is refused. Both lists are INI files of "entry%d"
// sections, named in server.ini and read when the server starts or its
// console asks for an update.
#pragma once

#include <cstdint>

constexpr int RIDER_ID_SIZE = 9;
constexpr int WHITELIST_MAX = 100;

struct WhitelistEntry {
    uint8_t riderId[RIDER_ID_SIZE];
    int raceNumber; // -1 = none
    char name[32];
    char namePrefix[32];
    char bikeId[32];
    int spectator;
    char extra[20];
};

struct Whitelist {
    int count;
    WhitelistEntry rows[WHITELIST_MAX];
};

struct Blacklist {
    int count;
    int capacity;
    uint8_t (*ids)[RIDER_ID_SIZE];
};

// server.ini [connection] "whitelist" and "blacklist", set by the dedicated
// server's start: paths of up to 259 characters, empty for no list.
extern char gServerWhitelistFile[260];
extern char gServerBlacklistFile[260];

extern Whitelist gWhitelist;
extern Blacklist gBlacklist;

// A rider id from its hexadecimal text, most significant pair first (the last
// pair is byte 0, bytes beyond the text stay 0). 0, or 1 (id all zero) for an
// empty text, an odd length, more than 18 digits or a pair that is not
// hexadecimal.
int EntParseGuid(uint8_t* id, const char* text);
// A rider id from a Steam account number: bytes 0..7 the number
// little-endian, byte 8 = 255. 0.
int EntIdFromSteam(uint8_t* id, uint64_t account);
// Reads the whitelist file named in server.ini (rows "entry0".."entry99",
// gaps allowed); an empty list without a name. 0.
int EntReadWhitelist();
// Empties the blacklist and reads the file named in server.ini, from
// "entry0" (which may be missing) up to the first later entry without an id
// key. 0.
int EntReadBlacklist();
// Frees the blacklist (server shutdown). 0.
int EntFreeBlacklist();
