/*
 * Answers questions about the two event copies, gRaceSrv and gRaceCli, by copying values out of
 * them into the caller's variables and buffers. Bodies that serve both copies take the event by
 * reference and sit in the unnamed namespace; the public twins mostly just pass in one copy.
 * Queries by race number go through RaceFindEntry to an entry index, and for penalties the same
 * index picks the rider's block in the race session's timing array. An answer of 1 means the query
 * was refused, which callers need to tell apart from a genuine zero in the output.
 */
#include "game/race/race_queries.h"

#include <cstring>

#include "engine/core/str.h"
#include "game/race/race_penalties.h"
#include "game/race/race_query_common.h"
#include "game/race/race_session.h"

using race_query_detail::RaceOfWeekend;
using race_query_detail::TimingFor;

namespace {

// ---- Shared bodies of the two copies ----------------------------------------

void LineOut(const TimingLine& line, float* out)
{
    out[0] = line.along;
    out[1] = line.left;
    out[2] = line.right;
}

int GetTimingLines(const RaceEvent& e, RaceTimingLinesRecord* lines)
{
    // The record is five lines of three floats, 5 * 3 * 4 = 60 bytes, and the copies below fill
    // all of it.
    std::memset(lines, 0, sizeof(*lines));
    LineOut(e.finishLine, lines->finish);
    LineOut(e.speedTrap, lines->speedTrap);
    for (int k = 0; k < 3; k++)
        LineOut(e.splitLines[k], lines->splits[k]);
    return 0;
}

int GetGridSlots(const RaceEvent& e, RaceGridSlotsRecord* slots)
{
    // The whole record is zeroed because it is sent at its full size: rows past the count then go
    // out as zeros, not as whatever the caller's memory held.
    std::memset(slots, 0, sizeof(*slots));
    slots->count = e.gridSlotCount;
    // The second bound keeps the writes inside the record. Its 404 bytes are a 4-byte count and 50
    // rows of two floats, so RACE_MAX_SLOTS is 50 here.
    for (int i = 0; i < e.gridSlotCount && i < RACE_MAX_SLOTS; i++) {
        slots->slots[i][0] = e.gridSlots[i].along;
        slots->slots[i][1] = e.gridSlots[i].lat;
    }
    return 0;
}

int GetPitStalls(const RaceEvent& e, RacePitStallsRecord* stalls)
{
    std::memset(stalls, 0, sizeof(*stalls));
    stalls->count = e.stallCount;
    // A stall row carries an angle as well, so the 50 rows take 600 bytes after the count. The
    // loop is held to both the event's count and the size of the array.
    for (int i = 0; i < e.stallCount && i < RACE_MAX_SLOTS; i++) {
        stalls->stalls[i][0] = e.stalls[i].along;
        stalls->stalls[i][1] = e.stalls[i].lat;
        stalls->stalls[i][2] = e.stalls[i].angle;
    }
    return 0;
}

int GetEntryNumber(const RaceEvent& e, int index, int* raceNumber)
{
    *raceNumber = 0;
    // Usable indexes run from 0 to entryCount - 1: with 3 entries, 2 answers and 3 is refused with
    // the number left at 0. The last test also keeps the read within the entries array.
    if (index < 0 || index >= e.entryCount || index >= RACE_MAX_ENTRIES)
        return 1;
    *raceNumber = e.entries[index].raceNumber;
    return 0;
}

void ClearText(char* text, int size)
{
    // A null buffer means the caller does not want that text, so it is skipped here and again when
    // the texts are copied.
    if (text)
        std::memset(text, 0, static_cast<size_t>(size));
}

int GetEntryTexts(const RaceEvent& e, int raceNumber, char* name, char* bike, char* bikeShort, char* category)
{
    // Clearing comes before the lookup, so an unknown race number leaves empty texts and not those
    // of a rider asked for earlier. Each buffer given must have the full size of its field, since
    // all of it is written.
    ClearText(name, RACE_NAME_SIZE);
    ClearText(bike, RACE_BIKE_SIZE);
    ClearText(bikeShort, RACE_BIKE_SHORT_SIZE);
    ClearText(category, RACE_CATEGORY_SIZE);
    const int index = RaceFindEntry(&e, raceNumber);
    if (index < 0)
        return 1;
    const RaceEntry& entry = e.entries[index];
    // The fields hold texts of any origin: a copy is always terminated.
    if (name)
        StrCopy(name, RACE_NAME_SIZE, entry.name);
    if (bike)
        StrCopy(bike, RACE_BIKE_SIZE, entry.bike);
    if (bikeShort)
        StrCopy(bikeShort, RACE_BIKE_SHORT_SIZE, entry.bikeShort);
    if (category)
        StrCopy(category, RACE_CATEGORY_SIZE, entry.category);
    return 0;
}

int IsEntryOffTrack(const RaceEvent& e, int raceNumber, int* offTrack)
{
    *offTrack = 0;
    const int index = RaceFindEntry(&e, raceNumber);
    if (index < 0)
        return 1;
    *offTrack = e.entries[index].pos.offTrack;
    return 0;
}

// The race block of a number, where penalties live.
const RaceTiming* RaceBlock(RaceEvent& e, int raceNumber, int sessionType)
{
    const int index = RaceFindEntry(&e, raceNumber);
    // The negative index is tested first, so it never reaches the timing array. The block is
    // always taken from the race session; sessionType only decides, through RaceOfWeekend, whether
    // there is an answer at all.
    return index < 0 || !RaceOfWeekend(e, sessionType) ? nullptr : &e.sessions[RACE_SESSION_RACE].timing[index];
}

int IsEntryFinished(RaceEvent& e, int raceNumber, int sessionType, int* finished)
{
    *finished = 0;
    const RaceTiming* t = TimingFor(e, raceNumber, sessionType);
    if (!t)
        return 1;
    *finished = t->finished;
    return 0;
}

int GetEntryStatus(RaceEvent& e, int raceNumber, int sessionType, int* status, int* reason)
{
    *status = *reason = 0;
    // Status and reason are read from the same timing block, so the pair always belongs to one
    // session of one rider.
    const RaceTiming* t = TimingFor(e, raceNumber, sessionType);
    if (!t)
        return 1;
    *status = t->status;
    *reason = t->statusReason;
    return 0;
}

} // namespace

// ---- Event, track and geometry ----------------------------------------------

int RaceSrvGetHeader(RaceEventHeader* header)
{
    *header = gRaceSrv.header;
    return 0;
}

int RaceCliGetHeader(RaceEventHeader* header)
{
    *header = gRaceCli.header;
    return 0;
}

int RaceSrvGetTrackName(char* name)
{
    // The bound is the size of the event's own array, as the function cannot know the caller's. A
    // smaller buffer would be overrun by a long name.
    StrCopy(name, sizeof(gRaceSrv.trackName), gRaceSrv.trackName);
    return 0;
}

int RaceCliGetTrackName(char* name)
{
    StrCopy(name, sizeof(gRaceCli.trackName), gRaceCli.trackName);
    return 0;
}

int RaceSrvGetTrackLength(float* metres)
{
    *metres = gRaceSrv.trackLength;
    return 0;
}

int RaceCliGetTrackLength(float* metres)
{
    *metres = gRaceCli.trackLength;
    return 0;
}

int RaceSrvGetTimingLines(RaceTimingLinesRecord* lines)
{
    return GetTimingLines(gRaceSrv, lines);
}

int RaceCliGetTimingLines(RaceTimingLinesRecord* lines)
{
    return GetTimingLines(gRaceCli, lines);
}

int RaceSrvGetGridSlots(RaceGridSlotsRecord* slots)
{
    return GetGridSlots(gRaceSrv, slots);
}

int RaceCliGetGridSlots(RaceGridSlotsRecord* slots)
{
    return GetGridSlots(gRaceCli, slots);
}

int RaceSrvGetPitStalls(RacePitStallsRecord* stalls)
{
    return GetPitStalls(gRaceSrv, stalls);
}

int RaceCliGetPitStalls(RacePitStallsRecord* stalls)
{
    return GetPitStalls(gRaceCli, stalls);
}

int RaceSrvGetPitBoards(RacePitBoardsRecord* boards)
{
    // This record has no count of its own: a reader needs the stall count to tell a real board
    // from a zeroed row. Row i belongs to stall i.
    std::memset(boards, 0, sizeof(*boards));
    boards->height = gRaceSrv.pitBoardHeight;
    for (int i = 0; i < gRaceSrv.stallCount && i < RACE_MAX_SLOTS; i++) {
        boards->boards[i][0] = gRaceSrv.pitBoards[i][0];
        boards->boards[i][1] = gRaceSrv.pitBoards[i][1];
    }
    return 0;
}

int RaceCliGetFinishLinePos(float* position)
{
    *position = gRaceCli.finishLine.along;
    return 0;
}

// ---- Entries ----------------------------------------------------------------

int RaceSrvGetEntryCount(int* count)
{
    *count = gRaceSrv.entryCount;
    return 0;
}

int RaceCliGetEntryCount(int* count)
{
    *count = gRaceCli.entryCount;
    return 0;
}

int RaceSrvGetEntryNumber(int index, int* raceNumber)
{
    return GetEntryNumber(gRaceSrv, index, raceNumber);
}

int RaceCliGetEntryNumber(int index, int* raceNumber)
{
    return GetEntryNumber(gRaceCli, index, raceNumber);
}

int RaceSrvGetEntryInfo(int raceNumber, char* name, char* bike, char* bikeShort, char* category, uint8_t* riderId,
                        char* tag)
{
    // The rider id and tag are cleared here because GetEntryTexts knows nothing of them, and
    // before it is called because it may refuse the number.
    if (riderId)
        std::memset(riderId, 0, RACE_RIDER_ID_SIZE);
    ClearText(tag, RACE_TAG_SIZE);
    if (GetEntryTexts(gRaceSrv, raceNumber, name, bike, bikeShort, category) != 0)
        return 1;
    // The index needs no test: GetEntryTexts answers 0 only after the same lookup has found the
    // number.
    const RaceEntry& entry = gRaceSrv.entries[RaceFindEntry(&gRaceSrv, raceNumber)];
    // The id is copied as a fixed run of raw bytes with no terminator, so it must not be read as
    // text.
    if (riderId)
        std::memcpy(riderId, entry.riderId, RACE_RIDER_ID_SIZE);
    if (tag)
        StrCopy(tag, RACE_TAG_SIZE, entry.tag);
    return 0;
}

int RaceCliGetEntryInfo(int raceNumber, char* name, char* bike, char* bikeShort, char* category)
{
    return GetEntryTexts(gRaceCli, raceNumber, name, bike, bikeShort, category);
}

int RaceSrvIsEntryPresent(int raceNumber, int* present)
{
    *present = 0;
    // A rider who has left but still has an entry answers 0 with present 0; only a number without
    // an entry is refused.
    const int index = RaceFindEntry(&gRaceSrv, raceNumber);
    if (index < 0)
        return 1;
    *present = gRaceSrv.entries[index].left ? 0 : 1;
    return 0;
}

int RaceIsEntryOffTrack(const RaceEvent* event, int raceNumber, int* offTrack)
{
    // The event is dereferenced unchecked, so the caller must pass a real one; the same holds for
    // the two queries below.
    return IsEntryOffTrack(*event, raceNumber, offTrack);
}

int RaceIsEntryFinished(RaceEvent* event, int raceNumber, int sessionType, int* finished)
{
    return IsEntryFinished(*event, raceNumber, sessionType, finished);
}

int RaceGetEntryStatus(RaceEvent* event, int raceNumber, int sessionType, int* status, int* reason)
{
    return GetEntryStatus(*event, raceNumber, sessionType, status, reason);
}

int RaceSrvIsEntryOffTrack(int raceNumber, int* offTrack)
{
    return IsEntryOffTrack(gRaceSrv, raceNumber, offTrack);
}

int RaceCliIsEntryOffTrack(int raceNumber, int* offTrack)
{
    return IsEntryOffTrack(gRaceCli, raceNumber, offTrack);
}

int RaceSrvIsEntryFinished(int raceNumber, int sessionType, int* finished)
{
    return IsEntryFinished(gRaceSrv, raceNumber, sessionType, finished);
}

int RaceCliIsEntryFinished(int raceNumber, int sessionType, int* finished)
{
    return IsEntryFinished(gRaceCli, raceNumber, sessionType, finished);
}

int RaceSrvGetEntryStatus(int raceNumber, int sessionType, int* status, int* reason)
{
    return GetEntryStatus(gRaceSrv, raceNumber, sessionType, status, reason);
}

int RaceCliGetEntryStatus(int raceNumber, int sessionType, int* status, int* reason)
{
    return GetEntryStatus(gRaceCli, raceNumber, sessionType, status, reason);
}

// The client's stall of a number; null when it has none.
static const TrackSlot* CliStallOf(int raceNumber, int* stallIndex)
{
    const int index = RaceFindEntry(&gRaceCli, raceNumber);
    if (index < 0)
        return nullptr;
    const int stall = gRaceCli.entries[index].pitStall;
    // A negative stall stands for none. The upper bounds guard the stall and board arrays, which
    // are both read with this index, and stallIndex is written only once it has passed.
    if (stall < 0 || stall >= gRaceCli.stallCount || stall >= RACE_MAX_SLOTS)
        return nullptr;
    *stallIndex = stall;
    return &gRaceCli.stalls[stall];
}

int RaceCliGetEntryStallPos(int raceNumber, float* along, float* lat, float* angle)
{
    *along = *lat = *angle = 0;
    int stall = 0;
    const TrackSlot* slot = CliStallOf(raceNumber, &stall);
    if (!slot)
        return 1;
    *along = slot->along;
    *lat = slot->lat;
    *angle = slot->angle;
    return 0;
}

int RaceCliFindEntryByPitStall(int stall, int* raceNumber)
{
    *raceNumber = 0;
    // Entries without a stall hold a negative one, so a search for -1 would otherwise match the
    // first of them.
    if (stall < 0)
        return 1;
    for (int i = 0; i < gRaceCli.entryCount && i < RACE_MAX_ENTRIES; i++) {
        // The first entry in entry order wins if two hold the same stall.
        if (gRaceCli.entries[i].pitStall == stall) {
            *raceNumber = gRaceCli.entries[i].raceNumber;
            return 0;
        }
    }
    return 1;
}

int RaceCliGetEntryPitBoard(int raceNumber, int* side, float* height, float* along, float* lat)
{
    *side = 0;
    *height = *along = *lat = 0;
    int stall = 0;
    // Only the index is wanted here; the returned slot merely tells whether there is a stall. The
    // side follows from the board's lat: -3 gives side 0, while 0 and 2.5 give side 1.
    if (!CliStallOf(raceNumber, &stall))
        return 1;
    *along = gRaceCli.pitBoards[stall][0];
    *lat = gRaceCli.pitBoards[stall][1];
    *side = *lat < 0 ? 0 : 1;
    *height = gRaceCli.pitBoardHeight;
    return 0;
}

int RaceCliGetLapStartTime(int raceNumber, float* seconds)
{
    *seconds = 0;
    const int index = RaceFindEntry(&gRaceCli, raceNumber);
    if (index < 0)
        return 1;
    const RacePositionState& pos = gRaceCli.entries[index].pos;
    // The refusal matters because the output is 0 in that case too, which could pass for a lap
    // begun at time 0.
    if (pos.noTimedLap || pos.resetThisLap)
        return 1;
    *seconds = pos.lapStart;
    return 0;
}

// ---- Penalties ----------------------------------------------------------------

int RaceCliGetPenaltyCount(int raceNumber, int sessionType, int* count)
{
    *count = 0;
    const RaceTiming* t = RaceBlock(gRaceCli, raceNumber, sessionType);
    if (!t)
        return 1;
    *count = t->penaltyCount;
    return 0;
}

int RaceCliGetPenalty(int raceNumber, int sessionType, int index, int* reason, int* lap, int* type, int* seconds)
{
    *reason = *lap = *type = *seconds = 0;
    const RaceTiming* t = RaceBlock(gRaceCli, raceNumber, sessionType);
    // The block is tested first, since the count is read through it. The index must then lie below
    // both the stored count and the array's size.
    if (!t || index < 0 || index >= t->penaltyCount || index >= RACE_MAX_PENALTIES)
        return 1;
    const RacePenalty& p = t->penalties[index];
    *reason = p.reason;
    *lap = p.lap;
    *type = p.type;
    *seconds = p.seconds;
    return 0;
}

int RaceCliGetPenaltyTime(int raceNumber, int sessionType, float* seconds)
{
    // Nothing is cleared or checked here: both the answer and the seconds come from
    // RaceSumTimePenalties.
    return RaceSumTimePenalties(&gRaceCli, raceNumber, sessionType, -1, 0, seconds);
}

int RaceCliHasPendingDriveThrough(int raceNumber, int* pending)
{
    *pending = 0;
    // With no session type to pass on, the race is asked for directly; RaceBlock can still refuse
    // it by way of RaceOfWeekend.
    const RaceTiming* t = RaceBlock(gRaceCli, raceNumber, RACE_SESSION_RACE);
    if (!t)
        return 1;
    for (int i = 0; i < t->penaltyCount && i < RACE_MAX_PENALTIES; i++) {
        // One unserved drive-through is enough: with one served and one not, pending ends as 1, as
        // later penalties never set it back.
        if (t->penalties[i].type == PENALTY_DRIVE_THROUGH && !t->penalties[i].served)
            *pending = 1;
    }
    return 0;
}
