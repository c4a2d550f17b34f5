/*
 * Changes and reports the penalties and status of riders in the race session. Changes reach the
 * timing block through RaceTimingIfOpen, which requires the race to be the current session, and
 * then send a notice through SendComm. Queries use RaceTimingOfType, so they still answer while
 * another session runs. RaceCheckDriveThroughs applies the deadlines by calling the same changing
 * functions, so its results are refused or announced like any other change.
 */
#include "game/race/race_penalties.h"

#include <climits>
#include <cmath>

#include "game/race/race_notices.h"

namespace {

// The race timing block of a number while the race is the current session.
RaceTiming* RaceTimingIfOpen(RaceEvent* event, int raceNumber)
{
    if (event->header.kind != RACE_KIND_RACE_WEEKEND || event->currentSession != RACE_SESSION_RACE)
        return nullptr;
    const int index = RaceFindEntry(event, raceNumber);
    return index < 0 ? nullptr : &event->sessions[RACE_SESSION_RACE].timing[index];
}

// A race-weekend race block for the read-only queries, whatever session runs.
RaceTiming* RaceTimingOfType(RaceEvent* event, int raceNumber, int sessionType)
{
    if (event->header.kind != RACE_KIND_RACE_WEEKEND || sessionType != RACE_SESSION_RACE)
        return nullptr;
    const int index = RaceFindEntry(event, raceNumber);
    return index < 0 ? nullptr : &event->sessions[RACE_SESSION_RACE].timing[index];
}

int CeilSeconds(float seconds)
{
    const double up = std::ceil(static_cast<double>(seconds));
    // Only NaN differs from itself. It would fail both range tests below and reach the cast.
    if (!(up == up))
        return 0;
    if (up >= 2147483647.0)
        return INT_MAX;
    if (up <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(up);
}

// An index of -1 leaves the penalty fields 0, which reads the same as penalty 0, so the receiver
// must go by kind. An added penalty sends everything, a served one just its index, a changed one
// its index and seconds.
void SendComm(int kind, int raceNumber, const RaceTiming* t, int status, int reason, int index, int withPenalty,
              int withSeconds)
{
    RaceCommNotice n = {};
    n.kind = kind;
    n.raceNumber = raceNumber;
    n.session = RACE_SESSION_RACE;
    n.status = status;
    n.reason = reason;
    if (index >= 0) {
        const RacePenalty& p = t->penalties[index];
        n.penaltyIndex = index;
        if (withPenalty) {
            n.penaltyReason = p.reason;
            n.penaltyLap = p.lap;
            n.penaltyType = p.type;
        }
        if (withSeconds)
            n.penaltySeconds = p.seconds;
    }
    RaceNotify(RACE_NOTIFY_COMMUNICATION, &n);
}

int AddPenalty(RaceEvent* event, int raceNumber, int reason, int type, int seconds)
{
    RaceTiming* t = RaceTimingIfOpen(event, raceNumber);
    if (!t)
        return 1;
    // A full list stores nothing and sends a status notice only, yet the caller still gets 0.
    if (t->penaltyCount >= RACE_MAX_PENALTIES)
        return RaceSetEntryStatus(event, raceNumber, RIDER_STATUS_DSQ, DSQ_TOO_MANY_OFFENCES);
    const int index = t->penaltyCount++;
    // The lap kept is the number of laps completed when the penalty is given; the drive-through
    // deadline and the sums by lap count from it.
    t->penalties[index] = {reason, t->laps, type, seconds, 0};
    SendComm(RACE_COMM_PENALTY_ADDED, raceNumber, t, 0, 0, index, 1, 1);
    return 0;
}

} // namespace

int RaceSetEntryStatus(RaceEvent* event, int raceNumber, int status, int reason)
{
    RaceTiming* t = RaceTimingIfOpen(event, raceNumber);
    if (!t)
        return 1;
    // The latest call wins: it replaces any earlier status and reason, and sends a notice even
    // when nothing differs.
    t->status = status;
    t->statusReason = reason;
    SendComm(RACE_COMM_STATUS, raceNumber, t, status, reason, -1, 0, 0);
    return 0;
}

int RaceAddDriveThrough(RaceEvent* event, int raceNumber, int reason)
{
    return AddPenalty(event, raceNumber, reason, PENALTY_DRIVE_THROUGH, 0);
}

int RaceAddTimePenalty(RaceEvent* event, int raceNumber, int reason, float seconds)
{
    return AddPenalty(event, raceNumber, reason, PENALTY_TIME, CeilSeconds(seconds));
}

int RaceServeDriveThrough(RaceEvent* event, int raceNumber)
{
    RaceTiming* t = RaceTimingIfOpen(event, raceNumber);
    if (!t)
        return 1;
    for (int i = 0; i < t->penaltyCount && i < RACE_MAX_PENALTIES; i++) {
        RacePenalty& p = t->penalties[i];
        // Penalties are stored in the order given, so the oldest is served first, and one call
        // serves one: two outstanding need two calls.
        if (p.type == PENALTY_DRIVE_THROUGH && !p.served) {
            p.served = 1;
            SendComm(RACE_COMM_DRIVE_THROUGH_SERVED, raceNumber, t, 0, 0, i, 0, 0);
            return 0;
        }
    }
    return 0;
}

int RaceConvertPenalty(RaceEvent* event, int raceNumber, int penaltyIndex, float seconds)
{
    RaceTiming* t = RaceTimingIfOpen(event, raceNumber);
    if (!t || penaltyIndex < 0 || penaltyIndex >= t->penaltyCount || penaltyIndex >= RACE_MAX_PENALTIES)
        return 1;
    RacePenalty& p = t->penalties[penaltyIndex];
    // Reason, lap and index stay, so the new time penalty counts from the lap of the original one.
    p.type = PENALTY_TIME;
    p.seconds = CeilSeconds(seconds);
    SendComm(RACE_COMM_PENALTY_CHANGED, raceNumber, t, 0, 0, penaltyIndex, 0, 1);
    return 0;
}

int RaceSrvDisqualify(int raceNumber)
{
    return RaceSetEntryStatus(&gRaceSrv, raceNumber, RIDER_STATUS_DSQ, DSQ_DIRECTOR);
}

int RaceSumTimePenalties(RaceEvent* event, int raceNumber, int sessionType, int lap, int excludeCutting, float* seconds)
{
    *seconds = 0;
    const RaceTiming* t = RaceTimingOfType(event, raceNumber, sessionType);
    if (!t)
        return 1;
    int counted = 0;
    float sum = 0;
    for (int i = 0; i < t->penaltyCount && i < RACE_MAX_PENALTIES; i++) {
        const RacePenalty& p = t->penalties[i];
        if (p.type != PENALTY_TIME)
            continue;
        // For lap 5, penalties given at laps 3 and 5 count and one at lap 6 does not. With
        // excludeCutting, a cutting penalty at lap 5 drops out too, while one at lap 3 stays.
        if (lap >= 0 && p.lap > lap)
            continue;
        if (lap >= 0 && excludeCutting && p.reason == PENALTY_REASON_CUTTING && p.lap == lap)
            continue;
        sum += static_cast<float>(p.seconds);
        counted = 1;
    }
    // A flag and not the sum decides, so a lone penalty of 0 seconds still returns 0.
    if (!counted)
        return 1;
    *seconds = sum;
    return 0;
}

int RaceSrvGetPenaltyTime(int raceNumber, int sessionType, float* seconds)
{
    return RaceSumTimePenalties(&gRaceSrv, raceNumber, sessionType, -1, 0, seconds);
}

int RaceSrvGetPenaltyCount(int raceNumber, int sessionType, int* count)
{
    *count = 0;
    const RaceTiming* t = RaceTimingOfType(&gRaceSrv, raceNumber, sessionType);
    if (!t)
        return 1;
    *count = t->penaltyCount;
    return 0;
}

int RaceSrvGetPenalty(int raceNumber, int sessionType, int index, int* reason, int* lap, int* type, int* seconds)
{
    *reason = *lap = *type = *seconds = 0;
    const RaceTiming* t = RaceTimingOfType(&gRaceSrv, raceNumber, sessionType);
    if (!t || index < 0 || index >= t->penaltyCount || index >= RACE_MAX_PENALTIES)
        return 1;
    const RacePenalty& p = t->penalties[index];
    *reason = p.reason;
    *lap = p.lap;
    *type = p.type;
    *seconds = p.seconds;
    return 0;
}

void RaceCheckDriveThroughs(RaceEvent* event, int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= event->entryCount)
        return;
    // No session test here: the calls below that change anything make it themselves.
    RaceTiming* t = &event->sessions[RACE_SESSION_RACE].timing[entryIndex];
    const int number = event->entries[entryIndex].raceNumber;
    for (int i = 0; i < t->penaltyCount && i < RACE_MAX_PENALTIES; i++) {
        const RacePenalty& p = t->penalties[i];
        if (p.type != PENALTY_DRIVE_THROUGH || p.served)
            continue;
        // Given at 2 laps, a drive-through may stand at 6 (6 - 2 = 4) and disqualifies at 7.
        // Tested before finished, so an overdue one disqualifies at the flag as well and is not
        // converted.
        if (t->laps - p.lap > RACE_DRIVE_THROUGH_LAPS) {
            RaceSetEntryStatus(event, number, RIDER_STATUS_DSQ, DSQ_DRIVE_THROUGH_NOT_CLEARED);
            return;
        }
        // Conversion changes the type, so the next check skips this penalty and it is converted
        // once.
        if (t->finished)
            RaceConvertPenalty(event, number, i, RACE_UNSERVED_PENALTY_SECONDS);
    }
}
