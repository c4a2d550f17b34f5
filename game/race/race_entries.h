// Entries of the authoritative event: riders join with a race number (their
// key everywhere) and a pit stall, leave and return; an entry that left is
// kept while results need its laps, and deleting one moves the timing blocks
// of every session with the entries behind it.
#pragma once

#include <cstdint>

#include "game/race/race_event.h"

// Results of the two add operations.
enum {
    RACE_ADD_OK = 0,
    RACE_ADD_FULL = 1,
    RACE_ADD_CLOSED = 2,   // the current session admits no new entry
    RACE_ADD_NO_STALL = 3, // also on a track without stalls
    RACE_ADD_NO_NUMBER = 4,
};

// Adds a rider; texts longer than their fields are cut, riderId is 9 bytes
// (null for none). The wanted number is brought into 1..99; when taken, up
// to 49 numbers are drawn from 2..98. Code above; the number on 0.
int RaceSrvAddEntry(int* raceNumber, const char* name, const char* bike, const char* bikeShort, const char* category,
                    const uint8_t* riderId, const char* tag, int wantedNumber, int listPosition);
// Adds a rider of an interrupted event under a reserved number; 4 also when
// an entry already holds that number.
int RaceSrvAddReservedEntry(int raceNumber, const char* name, const char* bike, const char* bikeShort,
                            const char* category, const uint8_t* riderId, const char* tag);
// 1 when an entry (present or left) holds the number or it is reserved.
int RaceIsNumberTaken(const RaceEvent* event, int raceNumber);
// 1 when the entry holds no data that results need.
int RaceCanDropEntry(RaceEvent* event, int entryIndex);
// Marks the entry left (and reset); deletes it with a notice when it may be
// dropped. 0, or 1 for an unknown number.
int RaceSrvRemoveEntry(int raceNumber);
// Deletes every entry that left and may be dropped, each with a notice.
void RaceSrvPurgeEntries();
// A returning rider's entry gets the lowest free stall and is present again;
// 0, 1 unknown number, 3 no free stall.
int RaceSrvReassignPitStall(int raceNumber);
int RaceSrvGetEntryPitStall(int raceNumber, int* stall);
// The lowest stall no present entry holds; -1 when none.
int RaceFindFreePitStall(const RaceEvent* event);
// Deletes entry entryIndex and its timing in every session, keeping both
// packed, then reclassifies.
void RaceDeleteEntry(RaceEvent* event, int entryIndex);
// Frees the entry's laps in one session and moves the blocks behind it down.
void RaceDropEntryTiming(RaceEvent* event, int entryIndex, int sessionType);
