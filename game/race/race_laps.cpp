// The lap records of an entry's timing: the lap in progress, its speed and
// splits, and appending it with the marks it sets.
#include "game/race/race_timing.h"

#include <climits>
#include <cstring>

#include "engine/core/mem.h"
#include "game/race/race_classify.h"
#include "game/race/race_query_common.h"

namespace {

// Records are added this many at a time, so the array is reallocated once in ten laps and not at
// every one.
constexpr int kLapGrowth = 10;

// The timing block of a number in a session type, refused as the lap
// operations refuse.
RaceTiming* LapTiming(RaceEvent* event, int raceNumber, int sessionType)
{
    const int index = RaceFindEntry(event, raceNumber);
    RaceSession* session = RaceGetSession(event, sessionType);
    if (index < 0 || !session)
        return nullptr;
    RaceTiming* t = &session->timing[index];
    // An entry that has finished a weekend's race takes no more laps, splits or speeds. In other
    // sessions finished does not refuse them.
    if (event->header.kind == RACE_KIND_RACE_WEEKEND && sessionType == RACE_SESSION_RACE && t->finished)
        return nullptr;
    return t;
}

// Makes room for the lap in progress; 1 when memory cannot be had (the
// array and its capacity then stay as they were).
int GrowLaps(RaceTiming* t)
{
    // The record at index laps is the one being filled, so the capacity must exceed laps: with 10
    // laps done and room for 10, the array grows to 20.
    if (t->laps < t->lapCapacity)
        return 0;
    // Tested before the size is multiplied out, since that product is an int and could overflow.
    if (t->lapCapacity > INT_MAX / static_cast<int>(sizeof(LapRecord)) - kLapGrowth)
        return 1;
    const int capacity = t->lapCapacity + kLapGrowth;
    void* grown = MemRealloc(t->lapRecords, capacity * static_cast<int>(sizeof(LapRecord)));
    if (!grown)
        return 1;
    t->lapRecords = static_cast<LapRecord*>(grown);
    // Only the new tail is cleared, so lapCapacity must still hold the old value here. Zero means
    // not yet set to the validity and filled tests.
    std::memset(t->lapRecords + t->lapCapacity, 0, kLapGrowth * sizeof(LapRecord));
    t->lapCapacity = capacity;
    return 0;
}

} // namespace

// Never grows the array: when the tenth lap fills a capacity of 10, this gives null until a setter
// or RaceAddLap makes room. Growth can move the records, so the pointer must not be kept across
// those calls.
LapRecord* RaceLapInProgress(RaceTiming* timing)
{
    if (!timing || !timing->lapRecords || timing->laps < 0 || timing->laps >= timing->lapCapacity)
        return nullptr;
    return &timing->lapRecords[timing->laps];
}

int RaceIsLapValid(const LapRecord* lap)
{
    return (lap->flags & 1) == 0 && lap->lapTime != 0 ? 1 : 0;
}

int RaceIsLapFilled(const LapRecord* lap)
{
    return lap && lap->split[0] != 0 && lap->split[1] != 0 && lap->split[2] != 0 && lap->topSpeed != 0 ? 1 : 0;
}

int RaceSetLapSpeed(RaceEvent* event, int raceNumber, int sessionType, float speed)
{
    RaceTiming* t = LapTiming(event, raceNumber, sessionType);
    if (!t || GrowLaps(t) != 0)
        return 1;
    // Goes to the lap in progress, so speed and splits must arrive before RaceAddLap; later ones
    // land on the next lap.
    t->lapRecords[t->laps].topSpeed = speed;
    return 0;
}

int RaceSetLapSplit(RaceEvent* event, int raceNumber, int sessionType, int split, float splitTime)
{
    RaceTiming* t = LapTiming(event, raceNumber, sessionType);
    if (!t || split < 0 || split > 2 || GrowLaps(t) != 0)
        return 1;
    t->lapRecords[t->laps].split[split] = splitTime;
    return 0;
}

// Splits run from the lap's start, so a sector is a difference: splits 30, 65 and 95 with a lap
// time of 120 give 30, 35, 30 and 25.
static float SectorTime(const LapRecord& lap, int k)
{
    if (k == 0)
        return lap.split[0];
    if (k < 3)
        return lap.split[k] - lap.split[k - 1];
    return lap.lapTime - lap.split[2];
}

int RaceAddLap(RaceEvent* event, int raceNumber, int sessionType, float lapTime, float totalTime, int flags)
{
    RaceTiming* t = LapTiming(event, raceNumber, sessionType);
    if (!t || GrowLaps(t) != 0)
        return 1;
    LapRecord& lap = t->lapRecords[t->laps];
    lap.flags = flags;
    lap.lapTime = lapTime;
    lap.totalTime = totalTime;
    // Marks hold lap numbers from 1, leaving 0 for none; hence the - 1 wherever a mark indexes the
    // records. An invalid lap still counts but sets no mark.
    const int number = t->laps + 1;
    if (RaceIsLapValid(&lap)) {
        for (int k = 0; k < 4; k++) {
            // A sector whose split is missing has no time (its difference
            // is 0 or below): it can be no one's best.
            const float time = SectorTime(lap, k);
            const int best = t->bestSectorLap[k];
            // Strictly less, so an equal time leaves the mark with the earlier lap.
            if (time > 0.0f && (best == 0 || time < SectorTime(t->lapRecords[best - 1], k)))
                t->bestSectorLap[k] = number;
        }
        if (t->topSpeedLap == 0 || lap.topSpeed > t->lapRecords[t->topSpeedLap - 1].topSpeed)
            t->topSpeedLap = number;
        if (t->bestLap == 0 || lap.lapTime < t->lapRecords[t->bestLap - 1].lapTime)
            t->bestLap = number;
    }
    t->laps = number;

    RaceSession* session = RaceGetSession(event, sessionType);
    if (event->header.kind == RACE_KIND_TESTING_DAY) {
        RaceClassifyTimed(event, sessionType);
    } else if (sessionType >= RACE_SESSION_PRACTICE && sessionType <= RACE_SESSION_WARMUP) {
        if (session->clockMs >= session->lengthMs)
            t->finished = 1;
        RaceClassifyTimed(event, sessionType);
    } else if (sessionType == RACE_SESSION_RACE) {
        // After the winner, an entry is done at its next completed lap however many it has: one on
        // 7 laps of a 10-lap race ends with 8.
        if (session->winnerFinished) {
            t->finished = 1;
        } else {
            if (t->laps > session->leaderLaps)
                session->leaderLaps = t->laps;
            if (t->laps == session->raceLaps) {
                session->winnerFinished = 1;
                session->sinceWinnerMs = 0;
                t->finished = 1;
            }
        }
        RaceClassifyRace(event, sessionType);
    }
    return 0;
}
