/*
 * Answers questions about the sessions, laps and orders of a race event, for the server's
 * gRaceSrv, the client's gRaceCli or an event the caller passes in. The bodies in the unnamed
 * namespace take the event by reference, and many of the public functions only pick which event
 * they work on. As a rule a query clears its outputs first, then returns 0 with them filled, or 1
 * when there is no answer. Two parts also write: the session conditions, on either copy, and the
 * contact log, on the server's event alone.
 */
#include "game/race/race_queries.h"

#include <climits>
#include <cstring>

#include "engine/core/mem.h"
#include "game/race/race_classify.h"
#include "game/race/race_query_common.h"
#include "game/race/race_session.h"

using race_query_detail::RaceOfWeekend;
using race_query_detail::TimingFor;

namespace {

// ---- Shared bodies of the two copies ----------------------------------------

int IsSessionActive(RaceEvent& e, int sessionType, int* active)
{
    *active = 0;
    const RaceSession* s = RaceGetSession(&e, sessionType);
    if (!s)
        return 1;
    *active = s->active;
    return 0;
}

// Reads the length from the event header, not from the session record, so it answers before that
// session has been opened. The race is counted in laps and falls to the default branch, which
// fails with minutes at 0.
int GetSessionLength(const RaceEvent& e, int sessionType, int* minutes)
{
    *minutes = 0;
    if (e.header.kind != RACE_KIND_RACE_WEEKEND)
        return 1;
    switch (sessionType) {
    case RACE_SESSION_PRACTICE:
        *minutes = e.header.practiceMinutes;
        return 0;
    case RACE_SESSION_QUALIFY:
        *minutes = e.header.qualifyMinutes;
        return 0;
    case RACE_SESSION_WARMUP:
        *minutes = e.header.warmupMinutes;
        return 0;
    default:
        return 1;
    }
}

// The laps come from the race session's record, not from the header. needActive decides what an
// inactive race means: the server wrapper passes true and fails, while the client and either-copy
// wrappers pass false and report whatever is stored.
int GetRaceLaps(RaceEvent& e, int sessionType, int* laps, bool needActive)
{
    *laps = 0;
    if (e.header.kind != RACE_KIND_RACE_WEEKEND || sessionType != RACE_SESSION_RACE)
        return 1;
    const RaceSession& s = e.sessions[RACE_SESSION_RACE];
    if (needActive && !s.active)
        return 1;
    *laps = s.raceLaps;
    return 0;
}

// The type is range checked before the lookup, so only types from 0 to RACE_SESSION_COUNT - 1 are
// written. The values are stored as given, and the session need not be active.
int SetConditions(RaceEvent& e, int sessionType, int weather, float air, float track, float windSpeed, float windDir)
{
    if (sessionType < 0 || sessionType >= RACE_SESSION_COUNT)
        return 1;
    RaceSession* s = RaceGetSession(&e, sessionType);
    if (!s)
        return 1;
    s->weather = weather;
    s->airTemperature = air;
    s->trackTemperature = track;
    s->windSpeed = windSpeed;
    s->windDirection = windDir;
    return 0;
}

// A missing session leaves all five outputs at zero, which could also be a real reading, so
// callers have to look at the return value.
int GetConditions(RaceEvent& e, int sessionType, int* weather, float* air, float* track, float* windSpeed,
                  float* windDir)
{
    *weather = 0;
    *air = *track = *windSpeed = *windDir = 0;
    const RaceSession* s = RaceGetSession(&e, sessionType);
    if (!s)
        return 1;
    *weather = s->weather;
    *air = s->airTemperature;
    *track = s->trackTemperature;
    *windSpeed = s->windSpeed;
    *windDir = s->windDirection;
    return 0;
}

// place is bounded by entryCount and not by startingCount, so a place past the built order still
// succeeds and is marked through beyond. With 12 entries and a startingCount of 10, place 9 gives
// beyond 0, place 10 gives beyond 1 and place 12 fails.
int GetGridEntry(const RaceEvent& e, int place, int* raceNumber, int* beyond)
{
    *raceNumber = 0;
    *beyond = 0;
    if (e.header.kind != RACE_KIND_RACE_WEEKEND)
        return 1;
    const RaceSession& s = e.sessions[RACE_SESSION_RACE];
    if (!s.active || place < 0 || place >= e.entryCount || place >= RACE_MAX_ENTRIES)
        return 1;
    *raceNumber = s.startingOrder[place];
    *beyond = place >= s.startingCount ? 1 : 0;
    return 0;
}

int GetLapCount(RaceEvent& e, int raceNumber, int sessionType, int* laps)
{
    *laps = 0;
    const RaceTiming* t = TimingFor(e, raceNumber, sessionType);
    if (!t)
        return 1;
    *laps = t->laps;
    return 0;
}

// The stored record of lap index, or null beyond the laps the array holds.
const LapRecord* LapAt(const RaceTiming& t, int index)
{
    // The lap count and the array size are kept apart, so both bound the index. A lap that was
    // counted but has no record gives null, just as a negative index does.
    if (index < 0 || index >= t.laps || index >= t.lapCapacity || !t.lapRecords)
        return nullptr;
    return &t.lapRecords[index];
}

// Copies one lap by its zero-based index and sets its marks: 0 for the best lap, 1 to 4 for the
// best sectors, 5 for the top speed. marks needs room for RACE_LAP_MARKS ints. Unlike GetLastLap
// and GetBestLap, this fails when the lap has no stored record.
int GetLap(RaceEvent& e, int raceNumber, int sessionType, int index, LapRecord* lap, int* marks)
{
    std::memset(lap, 0, sizeof(*lap));
    for (int k = 0; k < RACE_LAP_MARKS; k++)
        marks[k] = 0;
    const RaceTiming* t = TimingFor(e, raceNumber, sessionType);
    const LapRecord* stored = t ? LapAt(*t, index) : nullptr;
    if (!stored)
        return 1;
    *lap = *stored;
    // The best-lap fields count from 1 and index from 0: index 4 is lap 5, marked as best when
    // bestLap is 5. A field at 0 matches nothing, because number is at least 1 here.
    const int number = index + 1;
    marks[0] = t->bestLap == number;
    for (int k = 0; k < 4; k++)
        marks[1 + k] = t->bestSectorLap[k] == number;
    marks[5] = t->topSpeedLap == number;
    return 0;
}

// Fails only when the number or the session is not found. A rider without a stored last lap gives
// 0 and a zeroed record, so success is no proof of a lap.
int GetLastLap(RaceEvent& e, int raceNumber, int sessionType, LapRecord* lap)
{
    std::memset(lap, 0, sizeof(*lap));
    const RaceTiming* t = TimingFor(e, raceNumber, sessionType);
    if (!t)
        return 1;
    // With no laps the index is -1, which LapAt turns into null.
    if (const LapRecord* stored = LapAt(*t, t->laps - 1))
        *lap = *stored;
    return 0;
}

// Succeeds without a lap as GetLastLap does, but here lapNumber tells: it stays 0 unless a record
// was copied.
int GetBestLap(RaceEvent& e, int raceNumber, int sessionType, LapRecord* lap, int* lapNumber)
{
    std::memset(lap, 0, sizeof(*lap));
    *lapNumber = 0;
    const RaceTiming* t = TimingFor(e, raceNumber, sessionType);
    if (!t)
        return 1;
    // bestLap counts from 1, so a best lap of 3 reads record 2, and a bestLap of 0 becomes index
    // -1 and is refused.
    if (const LapRecord* stored = LapAt(*t, t->bestLap - 1)) {
        *lap = *stored;
        *lapNumber = t->bestLap;
    }
    return 0;
}

// Places of a session's orders that hold its riders.
int PlacesOf(const RaceEvent& e, const RaceSession& s)
{
    // The smaller count wins: an order written for 8 riders stays at 8 after the event grows to 10
    // entries, and an order of 10 is cut to 8 when only 8 entries remain.
    const int count = s.orderCount < e.entryCount ? s.orderCount : e.entryCount;
    // Callers use the result as the bound for indexing the orders, so it is clamped to their size
    // as well.
    return count < 0 ? 0 : (count > RACE_MAX_ENTRIES ? RACE_MAX_ENTRIES : count);
}

// Place of a number among the classified places of an order.
int FindIn(const RaceEvent& e, const RaceSession& s, const int32_t* order, int raceNumber, int* place)
{
    // place is written only on a match; the callers set it to -1 beforehand.
    const int places = PlacesOf(e, s);
    for (int p = 0; p < places; p++) {
        // Number 0 matches no place, even where the order holds a 0.
        if (order[p] == raceNumber && raceNumber != 0) {
            *place = p;
            return 0;
        }
    }
    return 1;
}

// Needs an active session, whereas GetClassifiedEntry reads the same order from an inactive one
// too.
int FindClassPosition(RaceEvent& e, int raceNumber, int sessionType, int* place)
{
    *place = -1;
    const RaceSession* s = RaceGetSession(&e, sessionType);
    if (!s || !s->active)
        return 1;
    return FindIn(e, *s, s->classification, raceNumber, place);
}

// Answered only for the race of a weekend, as in GetFastestLapEntry; for other sessions the query
// fails.
int FindFastestLapPosition(RaceEvent& e, int raceNumber, int sessionType, int* place)
{
    *place = -1;
    const RaceSession* s = RaceGetSession(&e, sessionType);
    if (!s || !s->active || !RaceOfWeekend(e, sessionType))
        return 1;
    return FindIn(e, *s, s->fastestLapOrder, raceNumber, place);
}

// Number at place of one order of a session; past its riders the query
// fails, so that a session written after others joined lists its own.
int OrderEntry(RaceEvent& e, const RaceSession* s, const int32_t* order, int place, int* raceNumber)
{
    *raceNumber = 0;
    // The null test comes first because PlacesOf works on *s. The callers pass a null order only
    // together with a null s, so order needs no test of its own.
    if (!s || place < 0 || place >= PlacesOf(e, *s))
        return 1;
    *raceNumber = order[place];
    return 0;
}

int GetClassifiedEntry(RaceEvent& e, int sessionType, int place, int* raceNumber)
{
    const RaceSession* s = RaceGetSession(&e, sessionType);
    return OrderEntry(e, s, s ? s->classification : nullptr, place, raceNumber);
}

int GetFastestLapEntry(RaceEvent& e, int sessionType, int place, int* raceNumber)
{
    // Any other session is treated as missing, so that OrderEntry does the failing and still
    // clears raceNumber.
    const RaceSession* s = RaceOfWeekend(e, sessionType) ? RaceGetSession(&e, sessionType) : nullptr;
    return OrderEntry(e, s, s ? s->fastestLapOrder : nullptr, place, raceNumber);
}

int GetIdealLapEntry(RaceEvent& e, int sessionType, int place, int* raceNumber)
{
    const RaceSession* s = RaceGetSession(&e, sessionType);
    return OrderEntry(e, s, s ? s->idealLapOrder : nullptr, place, raceNumber);
}

int GetSectorRankEntry(RaceEvent& e, int sessionType, int sector, int place, int* raceNumber)
{
    // sector runs from 0 to 3 and is checked before it picks a row of sectorOrder; outside that
    // range the session counts as null and OrderEntry fails.
    const RaceSession* s = sector >= 0 && sector < 4 ? RaceGetSession(&e, sessionType) : nullptr;
    return OrderEntry(e, s, s ? s->sectorOrder[sector] : nullptr, place, raceNumber);
}

} // namespace
// ---- Sessions -----------------------------------------------------------------

int RaceSrvGetSessionIndex(int* sessionType)
{
    *sessionType = 0;
    if (gRaceSrv.header.kind == RACE_KIND_NONE)
        return 1;
    *sessionType = gRaceSrv.currentSession;
    return 0;
}

// On the server an inactive current session counts as none, and both outputs stay 0.
int RaceSrvGetCurrentSession(int* sessionType, int* state)
{
    *sessionType = *state = 0;
    const RaceSession* s = RaceGetSession(&gRaceSrv, gRaceSrv.currentSession);
    if (!s || !s->active)
        return 1;
    *sessionType = gRaceSrv.currentSession;
    *state = s->state;
    return 0;
}

// The client does not ask for the active flag, and on a testing day it reports state 0 whatever
// the record holds.
int RaceCliGetCurrentSession(int* sessionType, int* state)
{
    *sessionType = *state = 0;
    const RaceSession* s = RaceGetSession(&gRaceCli, gRaceCli.currentSession);
    if (!s)
        return 1;
    *sessionType = gRaceCli.currentSession;
    *state = gRaceCli.header.kind == RACE_KIND_TESTING_DAY ? 0 : s->state;
    return 0;
}

int RaceSrvIsSessionActive(int sessionType, int* active)
{
    return IsSessionActive(gRaceSrv, sessionType, active);
}

int RaceCliIsSessionActive(int sessionType, int* active)
{
    return IsSessionActive(gRaceCli, sessionType, active);
}

// How the state is read depends on the session. On a testing day whatever session is found counts
// as running, a timed session does so only in the running phase, and the race also in the phases
// that lead up to its start. Another type with a session record gives 0 with success.
int RaceCliIsSessionRunning(int sessionType, int* running)
{
    *running = 0;
    const RaceSession* s = RaceGetSession(&gRaceCli, sessionType);
    if (!s)
        return 1;
    if (gRaceCli.header.kind == RACE_KIND_TESTING_DAY) {
        *running = 1;
    } else if (sessionType >= RACE_SESSION_PRACTICE && sessionType <= RACE_SESSION_WARMUP) {
        *running = s->state == RACE_PHASE_RUNNING;
    } else if (sessionType == RACE_SESSION_RACE) {
        // The phases are used as bits, so one mask tests them together; a race that is over or
        // complete is not in it.
        const int mask = RACE_PHASE_RUNNING | RACE_PHASE_START_SEQUENCE | RACE_PHASE_SIGHTING_LAP |
                         RACE_PHASE_WARMUP_LAP | RACE_PHASE_PRE_START;
        *running = (s->state & mask) != 0;
    }
    return 0;
}

// Fills the same structure that SendSession hands to RaceNotify. Here the race's start delay is
// given in whatever phase the race is, while the notice carries it only for the start sequence.
int RaceSrvGetSessionInfo(int sessionType, RaceSessionInfo* info)
{
    std::memset(info, 0, sizeof(*info));
    const RaceSession* s = RaceGetSession(&gRaceSrv, sessionType);
    if (!s || !s->active)
        return 1;
    info->session = sessionType;
    info->state = s->state;
    info->endClockMs = s->endClockMs;
    info->lengthMs = s->lengthMs;
    info->startTime = s->startTime;
    if (RaceOfWeekend(gRaceSrv, sessionType)) {
        // Until the grid is built, the order and its count stay zero from the memset above.
        if (s->startingOrderBuilt) {
            std::memcpy(info->startingOrder, s->startingOrder, sizeof(info->startingOrder));
            info->startingCount = s->startingCount;
        }
        info->startDelayMs = s->startDelayMs;
    }
    return 0;
}

int RaceSrvGetSessionLength(int sessionType, int* minutes)
{
    return GetSessionLength(gRaceSrv, sessionType, minutes);
}

int RaceCliGetSessionLength(int sessionType, int* minutes)
{
    return GetSessionLength(gRaceCli, sessionType, minutes);
}

// Multiplies in 64 bits and clamps to 0..INT_MAX: 35791 minutes give 2147460000, while 35792 would
// be 2147520000 and become INT_MAX. Negative minutes give 0.
int RaceMinutesToMs(int minutes)
{
    const int64_t ms = static_cast<int64_t>(minutes) * 60000;
    return ms > INT_MAX ? INT_MAX : (ms < 0 ? 0 : static_cast<int>(ms));
}

// Goes negative once the time is up: 10 minutes with 605000 ms elapsed give -5000. The subtraction
// is done in 64 bits because a negative elapsed could push the result past INT_MAX.
int RaceTimeLeftMs(int minutes, int elapsed)
{
    const int64_t left = static_cast<int64_t>(RaceMinutesToMs(minutes)) - elapsed;
    return left > INT_MAX ? INT_MAX : (left < INT_MIN ? INT_MIN : static_cast<int>(left));
}

int RaceSrvGetRaceLaps(int sessionType, int* laps)
{
    return GetRaceLaps(gRaceSrv, sessionType, laps, true);
}

int RaceCliGetRaceLaps(int sessionType, int* laps)
{
    return GetRaceLaps(gRaceCli, sessionType, laps, false);
}

int RaceCliGetSessionClock(int* ms)
{
    return RaceGetSessionClock(&gRaceCli, ms);
}

int RaceCliGetSessionElapsed(int sessionType, int* ms)
{
    return RaceGetSessionElapsed(&gRaceCli, sessionType, ms);
}

int RaceSrvSetSessionConditions(int sessionType, int weather, float airTemperature, float trackTemperature,
                                float windSpeed, float windDirection)
{
    return SetConditions(gRaceSrv, sessionType, weather, airTemperature, trackTemperature, windSpeed, windDirection);
}

int RaceCliSetSessionConditions(int sessionType, int weather, float airTemperature, float trackTemperature,
                                float windSpeed, float windDirection)
{
    return SetConditions(gRaceCli, sessionType, weather, airTemperature, trackTemperature, windSpeed, windDirection);
}

int RaceSrvGetSessionConditions(int sessionType, int* weather, float* airTemperature, float* trackTemperature,
                                float* windSpeed, float* windDirection)
{
    return GetConditions(gRaceSrv, sessionType, weather, airTemperature, trackTemperature, windSpeed, windDirection);
}

int RaceCliGetSessionConditions(int sessionType, int* weather, float* airTemperature, float* trackTemperature,
                                float* windSpeed, float* windDirection)
{
    return GetConditions(gRaceCli, sessionType, weather, airTemperature, trackTemperature, windSpeed, windDirection);
}

// Clears and then copies a whole array, so order needs room for RACE_MAX_ENTRIES numbers whatever
// count turns out to be. It asks for a built grid and not for an active race, which differs from
// GetGridEntry.
int RaceSrvGetGridOrder(int32_t* order, int* count)
{
    std::memset(order, 0, RACE_MAX_ENTRIES * sizeof(int32_t));
    *count = 0;
    if (gRaceSrv.header.kind != RACE_KIND_RACE_WEEKEND)
        return 1;
    const RaceSession& s = gRaceSrv.sessions[RACE_SESSION_RACE];
    if (!s.startingOrderBuilt)
        return 1;
    std::memcpy(order, s.startingOrder, sizeof(s.startingOrder));
    *count = s.startingCount;
    return 0;
}

int RaceSrvGetGridEntry(int place, int* raceNumber, int* beyond)
{
    return GetGridEntry(gRaceSrv, place, raceNumber, beyond);
}

int RaceCliGetGridEntry(int place, int* raceNumber, int* beyond)
{
    return GetGridEntry(gRaceCli, place, raceNumber, beyond);
}

// Here 1 means that there is no race weekend. A number missing from the grid returns 0 with place
// at -1, so callers must test place as well.
int RaceSrvFindGridPosition(int raceNumber, int* place)
{
    *place = -1;
    if (gRaceSrv.header.kind != RACE_KIND_RACE_WEEKEND)
        return 1;
    const RaceSession& s = gRaceSrv.sessions[RACE_SESSION_RACE];
    // Searches only the built grid, so a number that GetGridEntry reports as beyond is not found.
    for (int p = 0; p < s.startingCount && p < RACE_MAX_ENTRIES; p++) {
        if (s.startingOrder[p] == raceNumber && raceNumber != 0) {
            *place = p;
            break;
        }
    }
    return 0;
}

// ---- Laps -------------------------------------------------------------------

int RaceSrvGetLapCount(int raceNumber, int sessionType, int* laps)
{
    return GetLapCount(gRaceSrv, raceNumber, sessionType, laps);
}

int RaceCliGetLapCount(int raceNumber, int sessionType, int* laps)
{
    return GetLapCount(gRaceCli, raceNumber, sessionType, laps);
}

// index is zero-based, while lapNumber from RaceSrvGetBestLap counts from 1: pass lapNumber - 1 to
// get the same lap with its marks.
int RaceSrvGetLap(int raceNumber, int sessionType, int index, LapRecord* lap, int* marks)
{
    return GetLap(gRaceSrv, raceNumber, sessionType, index, lap, marks);
}

int RaceCliGetLap(int raceNumber, int sessionType, int index, LapRecord* lap, int* marks)
{
    return GetLap(gRaceCli, raceNumber, sessionType, index, lap, marks);
}

int RaceSrvGetLastLap(int raceNumber, int sessionType, LapRecord* lap)
{
    return GetLastLap(gRaceSrv, raceNumber, sessionType, lap);
}

int RaceCliGetLastLap(int raceNumber, int sessionType, LapRecord* lap)
{
    return GetLastLap(gRaceCli, raceNumber, sessionType, lap);
}

int RaceSrvGetBestLap(int raceNumber, int sessionType, LapRecord* lap, int* lapNumber)
{
    return GetBestLap(gRaceSrv, raceNumber, sessionType, lap, lapNumber);
}

int RaceCliGetBestLap(int raceNumber, int sessionType, LapRecord* lap, int* lapNumber)
{
    return GetBestLap(gRaceCli, raceNumber, sessionType, lap, lapNumber);
}

int RaceSrvGetBestSectors(int raceNumber, int sessionType, LapRecord* lap)
{
    return RaceGetBestSectors(&gRaceSrv, raceNumber, sessionType, lap);
}

int RaceCliGetBestSectors(int raceNumber, int sessionType, LapRecord* lap)
{
    return RaceGetBestSectors(&gRaceCli, raceNumber, sessionType, lap);
}

int RaceSrvGetBestSector(int raceNumber, int sessionType, int sector, float* seconds)
{
    return RaceGetBestSector(&gRaceSrv, raceNumber, sessionType, sector, seconds);
}

int RaceCliGetBestSector(int raceNumber, int sessionType, int sector, float* seconds)
{
    return RaceGetBestSector(&gRaceCli, raceNumber, sessionType, sector, seconds);
}

// ---- Orders -------------------------------------------------------------------

int RaceSrvFindClassPosition(int raceNumber, int sessionType, int* place)
{
    return FindClassPosition(gRaceSrv, raceNumber, sessionType, place);
}

int RaceCliFindClassPosition(int raceNumber, int sessionType, int* place)
{
    return FindClassPosition(gRaceCli, raceNumber, sessionType, place);
}

int RaceSrvFindFastestLapPosition(int raceNumber, int sessionType, int* place)
{
    return FindFastestLapPosition(gRaceSrv, raceNumber, sessionType, place);
}

int RaceCliFindFastestLapPosition(int raceNumber, int sessionType, int* place)
{
    return FindFastestLapPosition(gRaceCli, raceNumber, sessionType, place);
}

int RaceSrvGetClassifiedEntry(int sessionType, int place, int* raceNumber)
{
    return GetClassifiedEntry(gRaceSrv, sessionType, place, raceNumber);
}

int RaceCliGetClassifiedEntry(int sessionType, int place, int* raceNumber)
{
    return GetClassifiedEntry(gRaceCli, sessionType, place, raceNumber);
}

int RaceSrvGetFastestLapEntry(int sessionType, int place, int* raceNumber)
{
    return GetFastestLapEntry(gRaceSrv, sessionType, place, raceNumber);
}

int RaceCliGetFastestLapEntry(int sessionType, int place, int* raceNumber)
{
    return GetFastestLapEntry(gRaceCli, sessionType, place, raceNumber);
}

int RaceSrvGetIdealLapEntry(int sessionType, int place, int* raceNumber)
{
    return GetIdealLapEntry(gRaceSrv, sessionType, place, raceNumber);
}

int RaceCliGetIdealLapEntry(int sessionType, int place, int* raceNumber)
{
    return GetIdealLapEntry(gRaceCli, sessionType, place, raceNumber);
}

int RaceSrvGetSectorRankEntry(int sessionType, int sector, int place, int* raceNumber)
{
    return GetSectorRankEntry(gRaceSrv, sessionType, sector, place, raceNumber);
}

int RaceCliGetSectorRankEntry(int sessionType, int sector, int place, int* raceNumber)
{
    return GetSectorRankEntry(gRaceCli, sessionType, sector, place, raceNumber);
}

// ---- Either copy -----------------------------------------------------------------

int RaceGetSessionLength(const RaceEvent* event, int sessionType, int* minutes)
{
    // The wrappers of this section dereference event at once, so it must not be null.
    return GetSessionLength(*event, sessionType, minutes);
}

// Passes needActive as false like the client wrapper, so an inactive race gives its stored laps
// even on the server's event.
int RaceGetRaceLaps(RaceEvent* event, int sessionType, int* laps)
{
    return GetRaceLaps(*event, sessionType, laps, false);
}

int RaceGetLapCount(RaceEvent* event, int raceNumber, int sessionType, int* laps)
{
    return GetLapCount(*event, raceNumber, sessionType, laps);
}

int RaceGetLastLap(RaceEvent* event, int raceNumber, int sessionType, LapRecord* lap)
{
    return GetLastLap(*event, raceNumber, sessionType, lap);
}

int RaceGetBestLap(RaceEvent* event, int raceNumber, int sessionType, LapRecord* lap, int* lapNumber)
{
    return GetBestLap(*event, raceNumber, sessionType, lap, lapNumber);
}

int RaceFindClassPosition(RaceEvent* event, int raceNumber, int sessionType, int* place)
{
    return FindClassPosition(*event, raceNumber, sessionType, place);
}

int RaceGetClassifiedEntry(RaceEvent* event, int sessionType, int place, int* raceNumber)
{
    return GetClassifiedEntry(*event, sessionType, place, raceNumber);
}

// ---- Contacts -------------------------------------------------------------------

int RaceSrvAddContact(int sessionType, int networkTime, int raceNumberA, int raceNumberB, float relativeSpeed)
{
    // Appends to the session's contact log, growing the array when it is full; 1 means that
    // nothing was added. Times count from the session's start: a start at 2147483640 and a network
    // time that has wrapped to -2147483640 give 16 ms.
    RaceSession* s = RaceGetSession(&gRaceSrv, sessionType);
    if (!s)
        return 1;
    if (s->contactCount >= s->contactCapacity) {
        // Doubling from 1; a capacity past what an int of bytes holds stays
        // full rather than wrapping.
        if (s->contactCapacity > INT_MAX / 2 / static_cast<int>(sizeof(RaceContact)))
            return 1;
        // Capacity goes 0, 1, 2, 4, 8, so the fifth contact takes it from 4 to 8.
        const int capacity = s->contactCapacity == 0 ? 1 : s->contactCapacity * 2;
        // The result stays in a local until it is known to be non-null, so a failed allocation
        // leaves the pointer, count and capacity fields as they were.
        void* grown = MemRealloc(s->contacts, capacity * static_cast<int>(sizeof(RaceContact)));
        if (!grown)
            return 1;
        // Growing may move the array, so a pointer to a contact must not be kept across a call.
        s->contacts = static_cast<RaceContact*>(grown);
        s->contactCapacity = capacity;
    }
    RaceContact& c = s->contacts[s->contactCount++];
    // Network time wraps with the int; the difference wraps the same way.
    c.timeMs = static_cast<int32_t>(static_cast<uint32_t>(networkTime) - static_cast<uint32_t>(s->startTime));
    c.raceNumberA = raceNumberA;
    c.raceNumberB = raceNumberB;
    c.relativeSpeed = relativeSpeed;
    return 0;
}

int RaceSrvGetContactCount(int sessionType, int* count)
{
    *count = 0;
    const RaceSession* s = RaceGetSession(&gRaceSrv, sessionType);
    if (!s)
        return 1;
    *count = s->contactCount;
    return 0;
}

int RaceSrvGetContact(int sessionType, int index, int* timeMs, int* raceNumberA, int* raceNumberB, float* relativeSpeed)
{
    *timeMs = *raceNumberA = *raceNumberB = 0;
    *relativeSpeed = 0;
    const RaceSession* s = RaceGetSession(&gRaceSrv, sessionType);
    // Count and capacity both bound the index, as laps and lapCapacity do in LapAt.
    if (!s || index < 0 || index >= s->contactCount || index >= s->contactCapacity)
        return 1;
    const RaceContact& c = s->contacts[index];
    *timeMs = c.timeMs;
    *raceNumberA = c.raceNumberA;
    *raceNumberB = c.raceNumberB;
    *relativeSpeed = c.relativeSpeed;
    return 0;
}
