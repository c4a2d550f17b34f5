/*
 * Adds and removes riders while keeping the entry list and the timing blocks of the sessions
 * parallel, so that one index means the same rider in both. Joining checks room, session, stall
 * and number before FillEntry appends anything. Leaving only marks the entry, which is deleted
 * once RaceCanDropEntry finds no results depending on it. Deletion shifts the timing blocks first,
 * then the entries, and finally puts the orders right.
 */
#include "game/race/race_entries.h"

#include <cstring>

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/race/race_classify.h"
#include "game/race/race_notices.h"
#include "game/race/race_timing.h"
#include "game/shell/game_random.h"

namespace {

int IsReserved(const RaceEvent* event, int raceNumber)
{
    int count = event->resume.reservedCount;
    // The count is clamped so that the loop stays inside the array.
    count = count < 0 ? 0 : (count > RACE_MAX_ENTRIES ? RACE_MAX_ENTRIES : count);
    for (int i = 0; i < count; i++) {
        if (event->resume.reservedNumbers[i] == raceNumber)
            return 1;
    }
    return 0;
}

// The session types whose records follow the entries: a testing day's
// waiting and testing sessions, a race weekend's five.
int SessionTypesOf(const RaceEvent* event, int* types)
{
    if (event->header.kind == RACE_KIND_TESTING_DAY) {
        types[0] = RACE_SESSION_WAITING;
        types[1] = RACE_SESSION_TESTING;
        return 2;
    }
    if (event->header.kind == RACE_KIND_RACE_WEEKEND) {
        for (int i = 0; i < RACE_SESSION_COUNT; i++)
            types[i] = i;
        return RACE_SESSION_COUNT;
    }
    return 0;
}

// The caller must have made sure of room, since this writes at entryCount. The timing blocks at
// that index are not touched: RaceDropEntryTiming zeroes the last one when a rider is deleted.
void FillEntry(RaceEvent* event, int raceNumber, int stall, const char* name, const char* bike, const char* bikeShort,
               const char* category, const uint8_t* riderId, const char* tag, int listPosition)
{
    RaceEntry& e = event->entries[event->entryCount];
    std::memset(&e, 0, sizeof(e));
    e.raceNumber = raceNumber;
    // Longer texts are cut to their fields; the rider still joins.
    StrCopy(e.name, sizeof(e.name), name ? name : "");
    StrCopy(e.bike, sizeof(e.bike), bike ? bike : "");
    StrCopy(e.bikeShort, sizeof(e.bikeShort), bikeShort ? bikeShort : "");
    StrCopy(e.category, sizeof(e.category), category ? category : "");
    if (riderId)
        std::memcpy(e.riderId, riderId, sizeof(e.riderId));
    StrCopy(e.tag, sizeof(e.tag), tag ? tag : "");
    e.listPosition = listPosition;
    e.left = 0;
    e.pitStall = stall;
    e.pos.offTrack = 1;
    e.pos.noTimedLap = 1;
    event->entryCount++;
}

} // namespace

int RaceIsNumberTaken(const RaceEvent* event, int raceNumber)
{
    return RaceFindEntry(event, raceNumber) >= 0 || IsReserved(event, raceNumber) ? 1 : 0;
}

// Gives the lowest stall no present rider holds, or -1. Riders who left still carry a stall number
// but no longer block it.
int RaceFindFreePitStall(const RaceEvent* event)
{
    for (int s = 0; s < event->stallCount && s < RACE_MAX_SLOTS; s++) {
        int held = 0;
        for (int i = 0; i < event->entryCount && !held; i++)
            held = !event->entries[i].left && event->entries[i].pitStall == s;
        if (!held)
            return s;
    }
    return -1;
}

int RaceSrvAddEntry(int* raceNumber, const char* name, const char* bike, const char* bikeShort, const char* category,
                    const uint8_t* riderId, const char* tag, int wantedNumber, int listPosition)
{
    *raceNumber = 0;
    RaceEvent* e = &gRaceSrv;
    if (e->entryCount > RACE_MAX_ENTRIES - 1)
        return RACE_ADD_FULL;
    if (e->header.kind == RACE_KIND_RACE_WEEKEND && e->currentSession == RACE_SESSION_RACE)
        return RACE_ADD_CLOSED;
    const int stall = RaceFindFreePitStall(e);
    if (stall < 0)
        return RACE_ADD_NO_STALL;
    // Wishes outside 1 to 99 are pulled to the nearest end: 0 becomes 1 and 120 becomes 99.
    int n = wantedNumber < 1 ? 1 : (wantedNumber > 99 ? 99 : wantedNumber);
    for (int test = 0; RaceIsNumberTaken(e, n); test++) {
        // Gives up after the wanted number and 49 draws were all taken, so a crowded list cannot
        // hold the loop.
        if (test == 49)
            return RACE_ADD_NO_NUMBER;
        // A draw of exactly 1.0 gives 99, still a valid number.
        n = 2 + static_cast<int>(GamRandomFloat() * 97.0f);
    }
    FillEntry(e, n, stall, name, bike, bikeShort, category, riderId, tag, listPosition);
    *raceNumber = n;
    return RACE_ADD_OK;
}

int RaceSrvAddReservedEntry(int raceNumber, const char* name, const char* bike, const char* bikeShort,
                            const char* category, const uint8_t* riderId, const char* tag)
{
    RaceEvent* e = &gRaceSrv;
    if (e->entryCount > RACE_MAX_ENTRIES - 1)
        return RACE_ADD_FULL;
    // Reserved numbers close one session earlier than ordinary entries, which may still join in
    // the warm-up.
    if (e->header.kind == RACE_KIND_RACE_WEEKEND &&
        (e->currentSession == RACE_SESSION_WARMUP || e->currentSession == RACE_SESSION_RACE))
        return RACE_ADD_CLOSED;
    const int stall = RaceFindFreePitStall(e);
    if (stall < 0)
        return RACE_ADD_NO_STALL;
    // Numbers are the keys: a second entry under one would shadow the first.
    if (!IsReserved(e, raceNumber) || RaceFindEntry(e, raceNumber) >= 0)
        return RACE_ADD_NO_NUMBER;
    FillEntry(e, raceNumber, stall, name, bike, bikeShort, category, riderId, tag, 0);
    return RACE_ADD_OK;
}

namespace {

// What results need of an entry in a session: a lap; in the race also its
// place on the grid, from which the race gives it a status (not started,
// retired). A lap in progress alone is not kept: riders who leave without
// a lap would otherwise hold the event's entries until nobody new gets in.
bool HoldsResults(const RaceSession& s, int type, int entryIndex, int raceNumber)
{
    if (!s.active)
        return false;
    const RaceTiming& t = s.timing[entryIndex];
    if (t.laps > 0)
        return true;
    if (type != RACE_SESSION_RACE)
        return false;
    for (int i = 0; i < s.startingCount && i < RACE_MAX_ENTRIES; i++)
        if (s.startingOrder[i] == raceNumber)
            return true;
    return false;
}

} // namespace

// Answers 0 for an index out of range and for a reserved number. On a weekend one session with
// results, up to the current one, is enough to keep the entry.
int RaceCanDropEntry(RaceEvent* event, int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= event->entryCount)
        return 0;
    const int number = event->entries[entryIndex].raceNumber;
    if (IsReserved(event, number))
        return 0;
    if (event->header.kind == RACE_KIND_TESTING_DAY)
        return HoldsResults(event->testing, RACE_SESSION_TESTING, entryIndex, number) ? 0 : 1;
    if (event->header.kind == RACE_KIND_RACE_WEEKEND) {
        for (int type = 0; type <= event->currentSession && type < RACE_SESSION_COUNT; type++) {
            if (HoldsResults(event->sessions[type], type, entryIndex, number))
                return 0;
        }
    }
    return 1;
}

// Must run while entryCount still includes the rider, because the count bounds the shift.
void RaceDropEntryTiming(RaceEvent* event, int entryIndex, int sessionType)
{
    RaceSession* session = RaceGetSession(event, sessionType);
    const int count = event->entryCount;
    if (!session || entryIndex < 0 || entryIndex >= count)
        return;
    // The block owns its lap records, so they are freed before the next block is copied over the
    // pointer.
    MemFree(session->timing[entryIndex].lapRecords);
    for (int i = entryIndex; i < count - 1; i++)
        session->timing[i] = session->timing[i + 1];
    // After the shift the last two blocks share one lap pointer; zeroing the last leaves a single
    // owner. Deleting index 1 of 4 moves blocks 2 and 3 to 1 and 2 and clears 3.
    std::memset(&session->timing[count - 1], 0, sizeof(RaceTiming));
}

void RaceDeleteEntry(RaceEvent* event, int entryIndex)
{
    const int count = event->entryCount;
    if (entryIndex < 0 || entryIndex >= count)
        return;
    // Read now because the shift below overwrites the entry, and the orders are kept by number.
    const int number = event->entries[entryIndex].raceNumber;
    // Inactive records hold zero blocks; moving them too keeps every record
    // parallel to the entries whatever happened before.
    int types[RACE_SESSION_COUNT];
    const int typeCount = SessionTypesOf(event, types);
    for (int k = 0; k < typeCount; k++)
        RaceDropEntryTiming(event, entryIndex, types[k]);
    for (int i = entryIndex; i < count - 1; i++)
        event->entries[i] = event->entries[i + 1];
    std::memset(&event->entries[count - 1], 0, sizeof(RaceEntry));
    event->entryCount = count - 1;

    if (event->header.kind == RACE_KIND_TESTING_DAY) {
        if (event->testing.active)
            RaceClassifyTimed(event, RACE_SESSION_TESTING);
    } else if (event->header.kind == RACE_KIND_RACE_WEEKEND) {
        // Sorting a session that is over again would give it the riders
        // who joined since.
        for (int type = RACE_SESSION_PRACTICE; type <= RACE_SESSION_WARMUP; type++) {
            if (!event->sessions[type].active)
                continue;
            // The session being run is sorted again from its laps; the others only lose the
            // number.
            if (type == event->currentSession)
                RaceClassifyTimed(event, type);
            else
                RaceDropFromOrders(&event->sessions[type], number);
        }
        if (event->sessions[RACE_SESSION_RACE].active)
            RaceClassifyRace(event, RACE_SESSION_RACE);
    }
}

int RaceSrvRemoveEntry(int raceNumber)
{
    RaceEvent* e = &gRaceSrv;
    const int index = RaceFindEntry(e, raceNumber);
    if (index < 0)
        return 1;
    RaceSetPositionSample(e, &e->entries[index].pos, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0);
    e->entries[index].left = 1;
    // A rider with results stays in the list marked as left, and RaceSrvPurgeEntries can delete
    // the entry later.
    if (RaceCanDropEntry(e, index)) {
        RaceDeleteEntry(e, index);
        RaceNotifyEntryRemoved(raceNumber);
    }
    return 0;
}

void RaceSrvPurgeEntries()
{
    RaceEvent* e = &gRaceSrv;
    // The search starts over after each deletion because the indexes have shifted. Every round
    // removes one entry, so the loop ends.
    for (;;) {
        int found = -1;
        for (int i = 0; i < e->entryCount && found < 0; i++) {
            if (e->entries[i].left && RaceCanDropEntry(e, i))
                found = i;
        }
        if (found < 0)
            return;
        // The number is saved for the notice, as the entry is gone by then.
        const int number = e->entries[found].raceNumber;
        RaceDeleteEntry(e, found);
        RaceNotifyEntryRemoved(number);
    }
}

int RaceSrvReassignPitStall(int raceNumber)
{
    RaceEvent* e = &gRaceSrv;
    const int index = RaceFindEntry(e, raceNumber);
    if (index < 0)
        return 1;
    // A returning rider's old stall counts as free as long as nobody else took it, because the
    // left flag is still set here. Without a free stall the flag stays set.
    const int stall = RaceFindFreePitStall(e);
    if (stall < 0)
        return RACE_ADD_NO_STALL;
    e->entries[index].pitStall = stall;
    e->entries[index].left = 0;
    return 0;
}

int RaceSrvGetEntryPitStall(int raceNumber, int* stall)
{
    *stall = 0;
    // An unknown number leaves 0 in the output, which is also a real stall, so the caller has to
    // look at the result.
    const int index = RaceFindEntry(&gRaceSrv, raceNumber);
    if (index < 0)
        return 1;
    *stall = gRaceSrv.entries[index].pitStall;
    return 0;
}
