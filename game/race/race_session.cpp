/*
 * Runs the server's event, gRaceSrv, from session to session. An init call sets the header and
 * opens the waiting session; RaceSrvUpdate then advances the current session each frame, runs its
 * timing and moves it through its phases. A weekend goes from waiting through the enabled timed
 * sessions to the race, and a testing day swaps between waiting and testing as riders come and go.
 * Sessions being opened and phase changes made by ChangeState are reported through SendSession. A
 * frame's position samples have to be in before the update, which ends by shifting them into the
 * previous positions.
 */
#include "game/race/race_session.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/str.h"
#include "game/race/race_classify.h"
#include "game/race/race_entries.h"
#include "game/race/race_flags.h"
#include "game/race/race_notices.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_slots.h"
#include "game/race/race_timing.h"
#include "game/shell/game_random.h"

namespace {

RaceEvent& E()
{
    return gRaceSrv;
}

// 390000 ms is 6.5 minutes and gives 420000. The bound is tested in float before the cast, because
// converting a float too large for an int is undefined; 2147483647.0f is itself held as
// 2147483648, hence the >=.
int RoundUpToMinutes(int ms)
{
    const float minutes = std::ceil(static_cast<float>(ms) / 60000.0f);
    const float value = minutes * 60000.0f;
    return value >= 2147483647.0f ? INT_MAX : static_cast<int>(value);
}

// A zero length or lap count in the header switches a session off. Waiting and testing are never
// enabled, so FindNextSession cannot pick them.
bool IsEnabled(const RaceEvent& e, int type)
{
    switch (type) {
    case RACE_SESSION_PRACTICE:
        return e.header.practiceMinutes != 0;
    case RACE_SESSION_QUALIFY:
        return e.header.qualifyMinutes != 0;
    case RACE_SESSION_WARMUP:
        return e.header.warmupMinutes != 0;
    case RACE_SESSION_RACE:
        return e.header.raceLaps != 0;
    default:
        return false;
    }
}

// For timed types only: whatever is neither practice nor qualify gets the warm-up minutes, even
// the race.
int MinutesOf(const RaceEvent& e, int type)
{
    return type == RACE_SESSION_PRACTICE  ? e.header.practiceMinutes
           : type == RACE_SESSION_QUALIFY ? e.header.qualifyMinutes
                                          : e.header.warmupMinutes;
}

// An entry can be marked as left and still be in the list, so entryCount alone does not tell
// whether anybody is here.
int PresentCount(const RaceEvent& e)
{
    int n = 0;
    for (int i = 0; i < e.entryCount; i++)
        n += e.entries[i].left ? 0 : 1;
    return n;
}

// Parts that are not asked for stay zero in the notice: the starting order goes out when the race
// opens, the start delay with its start sequence.
void SendSession(int code, int type, const RaceSession& s, bool withOrder, bool withDelay)
{
    RaceSessionInfo info = {};
    info.session = type;
    info.state = s.state;
    info.endClockMs = code == RACE_NOTIFY_SESSION ? 0 : s.endClockMs;
    info.lengthMs = s.lengthMs;
    info.startTime = s.startTime;
    if (withOrder) {
        std::memcpy(info.startingOrder, s.startingOrder, sizeof(info.startingOrder));
        info.startingCount = s.startingCount;
    }
    if (withDelay)
        info.startDelayMs = s.startDelayMs;
    RaceNotify(code, &info);
}

// Clears a session (not the testing one) and makes it the current one.
RaceSession& Open(int type, RaceSession* s, int time)
{
    // The clear has to come first, or it would wipe the fields set below.
    RaceClearSessionRecord(&E(), s);
    s->active = 1;
    s->clockMs = 0;
    s->startTime = time;
    E().currentSession = type;
    return *s;
}

void BeginTestingWait(int time)
{
    RaceSession& s = Open(RACE_SESSION_WAITING, &E().sessions[0], time);
    s.state = RACE_PHASE_WAITING;
    SendSession(RACE_NOTIFY_SESSION, RACE_SESSION_WAITING, s, false, false);
}

void BeginWaiting(int time)
{
    RaceSession& s = Open(RACE_SESSION_WAITING, &E().sessions[0], time);
    s.state = RACE_PHASE_WAITING;
    // A length of 0 lets RaceSrvUpdate start a timed session as soon as somebody is present. A
    // non-zero reservedCount makes it wait the full RACE_WAIT_LIMIT_MS, whoever is there.
    s.lengthMs = E().resume.reservedCount != 0 ? RACE_WAIT_LIMIT_MS : 0;
    SendSession(RACE_NOTIFY_SESSION, RACE_SESSION_WAITING, s, false, false);
}

// Does not go through Open, which would clear the record; what must start afresh is set by hand.
void BeginTesting(int time)
{
    // Laps of earlier testing stay.
    RaceSession& s = E().testing;
    s.active = 1;
    s.state = RACE_PHASE_WAITING;
    s.raceLaps = 0;
    s.lengthMs = 0;
    s.clockMs = 0;
    s.startTime = time;
    E().currentSession = RACE_SESSION_TESTING;
    SendSession(RACE_NOTIFY_SESSION, RACE_SESSION_TESTING, s, false, false);
}

// Takes the riders off the track and forgets which lines they were behind, so that nothing from
// the last session counts in the new one. offTrack goes away with a rider's next sample that is
// not a reset.
void ResetEntriesForSession(bool race)
{
    for (int i = 0; i < E().entryCount; i++) {
        RacePositionState& p = E().entries[i].pos;
        p.offTrack = 1;
        // noTimedLap keeps a rider without a timed lap from holding a timed session open after its
        // end. In the race it is cleared at the start.
        if (race)
            p.raceStartPending = 1;
        else
            p.noTimedLap = 1;
        p.resetThisLap = 0;
        p.skippedMetres = 0;
        p.behindFinish = 0;
        p.behindSpeedTrap = 0;
        for (int& b : p.behindSplit)
            b = 0;
        p.finishFlag = 0;
    }
}

void StartTimedSession(int type, int time)
{
    RaceSession& s = Open(type, &E().sessions[type], time);
    s.state = RACE_PHASE_RUNNING;
    // Set before SendSession, which copies the length into the notice.
    s.lengthMs = RaceMinutesToMs(MinutesOf(E(), type));
    RaceClassifyTimed(&E(), type);
    ResetEntriesForSession(false);
    SendSession(RACE_NOTIFY_SESSION, type, s, false, false);
    RaceSrvPurgeEntries();
}

void StartRaceSession(int time)
{
    RaceSession& s = Open(RACE_SESSION_RACE, &E().sessions[RACE_SESSION_RACE], time);
    // The grid lives in the race record, so it is built after Open has cleared that record and
    // before the notice that carries it.
    RaceBuildGridOrder(&E(), RACE_SESSION_RACE);
    // The sighting lap is run only together with a warm-up lap: with sightingLap set and warmupLap
    // off, the race begins at the pre-start.
    if (E().header.sightingLap && E().header.warmupLap) {
        s.state = RACE_PHASE_SIGHTING_LAP;
        s.lengthMs = RaceSightingLapMs(&E());
    } else {
        s.state = RACE_PHASE_PRE_START;
        s.lengthMs = RACE_PRE_START_MS;
    }
    s.raceLaps = E().header.raceLaps;
    s.winnerFinished = 0;
    RaceClassifyRace(&E(), RACE_SESSION_RACE);
    ResetEntriesForSession(true);
    SendSession(RACE_NOTIFY_SESSION, RACE_SESSION_RACE, s, true, false);
    RaceSrvPurgeEntries();
}

// First enabled type after `after` into nextSession; 1 (and nextSession =
// after) when none.
int FindNextSession(int after)
{
    for (int type = after + 1; type <= RACE_SESSION_RACE; type++) {
        if (IsEnabled(E(), type)) {
            E().nextSession = type;
            return 0;
        }
    }
    E().nextSession = after;
    return 1;
}

// A phase change of the current session, reported.
void ChangeState(RaceSession& s, int state, int lengthMs, int time)
{
    // The old length and clock are lost here, so callers that need them store endClockMs before
    // the call.
    s.state = state;
    s.lengthMs = lengthMs;
    s.clockMs = 0;
    s.startTime = time;
    const bool race = E().currentSession == RACE_SESSION_RACE;
    SendSession(RACE_NOTIFY_SESSION_STATE, E().currentSession, s, false, race && state == RACE_PHASE_START_SEQUENCE);
}

void NewStartDelay(RaceSession& s)
{
    s.startDelayMs = static_cast<int>(GamRandomFloat() * 3000.0f + 2000.0f);
}

// Goes by status alone: a rider who has finished still counts as running, so callers test finished
// separately.
bool Running(const RaceSession& s, int i)
{
    return s.timing[i].status == RIDER_STATUS_RUNNING;
}

// A rider held through a hole in his link stands where he was last seen and
// is never out of his slot for it: the grid is judged again when his states
// come back.
bool OutOfSlot(int i, int checkHeading)
{
    const RaceEntry& e = E().entries[i];
    return !e.pos.held && RaceCheckEntryGridSlot(&E(), e.raceNumber, checkHeading);
}

// Speed trap, splits, checkpoints and the finish line of one entry, with
// their notices; the lap's flags and cutting penalty in race mode. 1 when a
// lap was refused (the race then skips the entry's pit check).
int TimingSteps(RaceSession& s, int type, int i, int raceMode, int ms)
{
    RaceEntry& e = E().entries[i];
    RacePositionState* p = &e.pos;
    RaceTiming* t = &s.timing[i];
    const int number = e.raceNumber;
    float speed, split, at;
    // The notice goes out only when the value was stored, and the splits work the same way. laps
    // is the number completed so far, so the lap being ridden is not in it.
    if (RaceCheckSpeedTrap(&E(), &s, p, ms, &speed) && RaceSetLapSpeed(&E(), number, type, speed) == 0)
        RaceNotifySpeed(number, type, t->laps, speed);
    for (int k = 0; k < 3; k++) {
        if (RaceCheckSplit(&E(), &s, p, k, ms, &split, &at) && RaceSetLapSplit(&E(), number, type, k, split) == 0)
            RaceNotifySplit(number, type, t->laps, k, split);
    }
    for (int c = 0; c < E().checkpointCount; c++)
        RaceCheckCheckpoint(&E(), p, c);
    float lapTime, crossing, seconds;
    int code;
    int refused = 0;
    if (RaceCheckFinishLine(&E(), &s, raceMode, p, t, ms, &lapTime, &crossing, &code, &seconds)) {
        // A lap that went into the pit lane from a breakdown is no clean lap.
        int flags = t->stallPlaced ? 1 : 0;
        t->stallPlaced = 0;
        if (raceMode && seconds > 0) {
            RaceAddTimePenalty(&E(), number, PENALTY_REASON_CUTTING, seconds);
            flags = 1;
        }
        // After a success laps already includes the new lap, so its record is at laps - 1. A
        // refused lap is not announced.
        if (RaceAddLap(&E(), number, type, lapTime, crossing, flags) == 0)
            RaceNotifyLap(number, type, &t->lapRecords[t->laps - 1], t->laps);
        else
            refused = 1;
    }
    // code is read even when no lap was completed, so RaceCheckFinishLine has to set it on each
    // call.
    if (!raceMode && code == RACE_FINISH_TIMING_STARTS)
        RaceNotifyLapStart(number, type, RACE_LAP_START_CLOCK, 0, crossing);
    if (code == RACE_FINISH_BACK_IN_FRONT || code == RACE_FINISH_BEHIND)
        RaceNotifyLapStart(number, type, RACE_LAP_START_BEHIND, code - RACE_FINISH_BACK_IN_FRONT, 0);
    return refused;
}

// Testing has no length and runs until RaceSrvUpdate finds nobody present. The clock moves on
// after the timing steps, as in UpdateTimedSession, so they see its value from before the frame;
// UpdateRace adds the frame first.
void UpdateTesting(int ms)
{
    RaceSession& s = E().testing;
    for (int i = 0; i < E().entryCount; i++) {
        if (!E().entries[i].pos.offTrack)
            TimingSteps(s, RACE_SESSION_TESTING, i, 0, ms);
    }
    RaceClassifyTimed(&E(), RACE_SESSION_TESTING);
    s.clockMs += ms;
}

// When the time is up, laps already begun may still be finished for at most timeAllowance; then
// comes a hold of RACE_TIMED_HOLD_MS. With a length of 600000 ms and an allowance of 120000, a lap
// begun at 599.5 s keeps the session open until the clock reaches 720000.
void UpdateTimedSession(int ms, int time)
{
    const int type = E().currentSession;
    RaceSession& s = E().sessions[type];
    if (s.state == RACE_PHASE_SESSION_COMPLETE) {
        s.clockMs += ms;
        if (s.clockMs > RACE_NEXT_SESSION_PAUSE_MS)
            RaceSrvStartSession(E().nextSession, time);
        // The call above may have opened another session, so the rest of the frame is left out.
        return;
    }
    for (int i = 0; i < E().entryCount; i++) {
        if (!E().entries[i].pos.offTrack)
            TimingSteps(s, type, i, 0, ms);
    }
    RaceClassifyTimed(&E(), type);
    s.clockMs += ms;
    if (s.clockMs < s.lengthMs)
        return;
    bool open = false;
    if (s.clockMs - s.lengthMs < E().timeAllowance) {
        const float end = static_cast<float>(s.lengthMs) / 1000.0f;
        for (int i = 0; i < E().entryCount; i++) {
            const RacePositionState& p = E().entries[i].pos;
            RaceTiming& t = s.timing[i];
            if (t.finished)
                continue;
            // lapStart is in seconds, as end is. A lap begun exactly at the end counts as begun
            // after it.
            if (p.offTrack || p.noTimedLap || p.lapStart >= end)
                t.finished = 1;
            else
                open = true; // still on a lap begun before the end
        }
    }
    // Reached when nobody is on a lap any more or the allowance is used up; riders still out are
    // cut off here.
    if (!open) {
        for (int i = 0; i < E().entryCount; i++)
            s.timing[i].finished = 1;
        s.completeHoldMs += ms;
    }
    if (s.completeHoldMs > RACE_TIMED_HOLD_MS) {
        // The stored end is the nominal length, without the last laps and the hold. It is taken
        // before ChangeState sets lengthMs to 0.
        s.endClockMs = s.lengthMs;
        ChangeState(s, RACE_PHASE_SESSION_COMPLETE, 0, time);
        FindNextSession(type);
    }
}

// The clock is stored before ChangeState sets it to 0.
void EndRace(RaceSession& s, int time)
{
    s.endClockMs = s.clockMs;
    ChangeState(s, RACE_PHASE_RACE_OVER, 0, time);
}

// Ready-hold bookkeeping of the pre-start and the warm-up lap; true when
// the phase ends.
bool HoldEnds(RaceSession& s, bool ready, int ms)
{
    // One frame that is not ready starts the hold from zero again, so the field must be ready
    // without a break. The length of the phase ends it in any case.
    s.holdMs = ready ? s.holdMs + ms : 0;
    return s.holdMs > RACE_READY_HOLD_MS || s.clockMs >= s.lengthMs;
}

// For riders still off the track when the sighting lap or the pre-start ends; from the warm-up lap
// on, RetireOffTrack takes its place.
void DnsOffTrack(RaceSession& s)
{
    for (int i = 0; i < E().entryCount; i++) {
        if (Running(s, i) && E().entries[i].pos.offTrack)
            RaceSetEntryStatus(&E(), E().entries[i].raceNumber, RIDER_STATUS_DNS, 0);
    }
}

// unfinishedOnly spares riders who have finished, who may then leave the track without being
// retired.
void RetireOffTrack(RaceSession& s, bool unfinishedOnly)
{
    for (int i = 0; i < E().entryCount; i++) {
        if (Running(s, i) && E().entries[i].pos.offTrack && !(unfinishedOnly && s.timing[i].finished))
            RaceSetEntryStatus(&E(), E().entries[i].raceNumber, RIDER_STATUS_RET, 0);
    }
}

void EnterStartSequence(RaceSession& s, int time)
{
    NewStartDelay(s);
    ChangeState(s, RACE_PHASE_START_SEQUENCE, RACE_START_SEQUENCE_MS + s.startDelayMs, time);
}

void EnterWarmupLap(RaceSession& s, int time)
{
    // Covers the whole array and not just the current entries, so one added during the lap starts
    // from 0 as well.
    for (int i = 0; i < RACE_MAX_ENTRIES; i++)
        s.timing[i].warmupCrossings = 0;
    ChangeState(s, RACE_PHASE_WARMUP_LAP, RaceWarmupLapMs(&E()), time);
}

void UpdateRace(int ms, int time)
{
    RaceSession& s = E().sessions[RACE_SESSION_RACE];
    s.clockMs += ms;
    switch (s.state) {
    case RACE_PHASE_SIGHTING_LAP:
        // Runs its full length, with no early end when everybody is in place.
        if (s.clockMs < s.lengthMs)
            break;
        // Comes before the slot check, so that riders who are not on the track are set to DNS and
        // not disqualified for missing their slot.
        DnsOffTrack(s);
        for (int i = 0; i < E().entryCount; i++) {
            if (Running(s, i) && OutOfSlot(i, 0))
                RaceSetEntryStatus(&E(), E().entries[i].raceNumber, RIDER_STATUS_DSQ, DSQ_JUMP_START);
        }
        EnterWarmupLap(s, time);
        break;
    case RACE_PHASE_PRE_START: {
        bool ready = true;
        for (int i = 0; i < E().entryCount; i++) {
            const RaceEntry& e = E().entries[i];
            if (e.left || s.timing[i].status == RIDER_STATUS_DSQ)
                continue;
            // A rider who is held or has only just come on track keeps the field waiting, but his
            // slot is not judged yet.
            if (e.pos.offTrack || e.pos.held || e.pos.onTrackMs < RACE_READY_ON_TRACK_MS) {
                ready = false;
            } else if (OutOfSlot(i, 0)) {
                // The disqualification costs only this frame's readiness: from the next one on,
                // the status test above skips him.
                ready = false;
                RaceSetEntryStatus(&E(), e.raceNumber, RIDER_STATUS_DSQ, DSQ_JUMP_START);
            }
        }
        if (!HoldEnds(s, ready, ms))
            break;
        DnsOffTrack(s);
        if (E().header.warmupLap)
            EnterWarmupLap(s, time);
        else
            EnterStartSequence(s, time);
        break;
    }
    case RACE_PHASE_WARMUP_LAP: {
        RetireOffTrack(s, false);
        bool ready = true;
        for (int i = 0; i < E().entryCount; i++) {
            if (!Running(s, i))
                continue;
            int backward;
            float fraction;
            // Counts net crossings: over the line, back and over again gives 1 - 1 + 1 = 1. A
            // rider is ready with exactly one crossing and back in his slot.
            if (RaceCrossLine(&E().entries[i].pos, &E().finishLine, &backward, &fraction))
                s.timing[i].warmupCrossings += backward ? -1 : 1;
            // Asks for the slot directly and not through OutOfSlot, so a held rider last seen
            // elsewhere keeps the field waiting.
            if (s.timing[i].warmupCrossings != 1 || RaceCheckEntryGridSlot(&E(), E().entries[i].raceNumber, 0))
                ready = false;
        }
        if (HoldEnds(s, ready, ms))
            EnterStartSequence(s, time);
        break;
    }
    case RACE_PHASE_START_SEQUENCE: {
        RetireOffTrack(s, false);
        for (int i = 0; i < E().entryCount; i++) {
            if (!Running(s, i))
                continue;
            RaceEntry& e = E().entries[i];
            if (OutOfSlot(i, 1)) {
                // Leaving the slot in the last RACE_JUMP_START_DRIVE_MS costs a drive-through,
                // noted here and given at the start; leaving it earlier means disqualification.
                // Going back into the slot does not clear jumpStart.
                if (s.lengthMs - s.clockMs < RACE_JUMP_START_DRIVE_MS)
                    s.timing[i].jumpStart = 1;
                else
                    RaceSetEntryStatus(&E(), e.raceNumber, RIDER_STATUS_DSQ, DSQ_JUMP_START);
            }
            // Keeps behindFinish current; what it reports does not matter yet.
            float fraction;
            int behind;
            RaceTestLine(&E(), &e.pos, RACE_LINE_FINISH, 0, &fraction, &behind);
        }
        if (s.clockMs < s.lengthMs)
            break;
        // The start: the overshoot of this frame carries into the race clock.
        const int over = s.clockMs - s.lengthMs;
        // Set by hand, as ChangeState would put the clock at 0 and lose the overshoot. A clock of
        // 5020 against a length of 5000 starts the race at 20 ms, with startTime at time - 20 and
        // lapStart at 0.02 s.
        s.state = RACE_PHASE_RUNNING;
        s.lengthMs = 0;
        s.clockMs = over;
        s.startTime = time - over;
        for (int i = 0; i < E().entryCount; i++) {
            if (!Running(s, i))
                continue;
            RaceEntry& e = E().entries[i];
            RaceTiming& t = s.timing[i];
            if (t.jumpStart)
                RaceAddDriveThrough(&E(), e.raceNumber, PENALTY_REASON_JUMP_START);
            e.pos.lapStart = static_cast<float>(over) / 1000.0f;
            // What was gathered on the way to the grid is dropped, so that the first lap is judged
            // on its own.
            e.pos.skippedMetres = 0;
            e.pos.noTimedLap = 0;
            t.laps = 0;
            t.finished = 0;
            t.bestLap = 0;
            t.topSpeedLap = 0;
            for (int& b : t.bestSectorLap)
                b = 0;
            RaceNotifyLapStart(e.raceNumber, RACE_SESSION_RACE, RACE_LAP_START_CLOCK, 0, e.pos.lapStart);
        }
        break;
    }
    case RACE_PHASE_RUNNING: {
        // Unfinished riders off the track are retired here, which is why the loop below does not
        // test offTrack as the timed sessions do.
        RetireOffTrack(s, true);
        for (int i = 0; i < E().entryCount; i++) {
            if (!Running(s, i) || s.timing[i].finished)
                continue;
            if (TimingSteps(s, RACE_SESSION_RACE, i, 1, ms))
                continue;
            const int number = E().entries[i].raceNumber;
            int speeding;
            float top;
            // A visit at too high a speed adds a drive-through and serves none; only one without
            // speeding goes to RaceServeDriveThrough.
            if (RaceCheckPitLane(&E(), &E().entries[i].pos, &speeding, &top)) {
                if (speeding)
                    RaceAddDriveThrough(&E(), number, PENALTY_REASON_PITLANE_SPEEDING);
                else
                    RaceServeDriveThrough(&E(), number);
            }
        }
        for (int i = 0; i < E().entryCount; i++) {
            if (Running(s, i))
                RaceCheckDriveThroughs(&E(), i);
        }
        // Classified before the end is judged, so the laps of the race's last frame are in the
        // order.
        RaceClassifyRace(&E(), RACE_SESSION_RACE);
        bool unfinished = false;
        for (int i = 0; i < E().entryCount; i++)
            unfinished = unfinished || (Running(s, i) && !s.timing[i].finished);
        // Also ends a race in which nobody is running any more.
        if (!unfinished) {
            EndRace(s, time);
        } else if (s.winnerFinished) {
            // Once the winner is in, the others have timeAllowance to finish; after that they are
            // marked finished where they are.
            s.sinceWinnerMs += ms;
            if (s.sinceWinnerMs > E().timeAllowance) {
                for (int i = 0; i < E().entryCount; i++) {
                    if (Running(s, i))
                        s.timing[i].finished = 1;
                }
                EndRace(s, time);
            }
        }
        break;
    }
    // Set by RaceSrvSkipToSession; a race that ends by itself goes to RACE_PHASE_RACE_OVER instead
    // and starts nothing.
    case RACE_PHASE_COMPLETE:
        if (s.clockMs > RACE_NEXT_SESSION_PAUSE_MS)
            RaceSrvStartSession(E().nextSession, time);
        break;
    default: // race over: only the clock runs
        break;
    }
}

void RestartIfEmpty(int time)
{
    if (PresentCount(E()) == 0)
        BeginWaiting(time);
}

} // namespace

// An allowance of 110000 ms makes 200000 with the 90 s added, rounded up to 240000. In
// RaceWarmupLapMs the same allowance makes 130000 and then 180000.
int RaceSightingLapMs(const RaceEvent* event)
{
    return RoundUpToMinutes(event->timeAllowance + 90000);
}

int RaceWarmupLapMs(const RaceEvent* event)
{
    return RoundUpToMinutes(event->timeAllowance + 20000);
}

void RaceSrvInitTestingDay(const char* name, int networkTime)
{
    E().header.kind = RACE_KIND_TESTING_DAY;
    StrCopy(E().header.name, sizeof(E().header.name), name ? name : "");
    BeginTestingWait(networkTime);
}

void RaceSrvInitRaceWeekend(const char* name, int practiceMinutes, int qualifyMinutes, int warmupMinutes,
                            int sightingLap, int warmupLap, int raceLaps, int networkTime, const RaceResumeInfo* resume)
{
    RaceEventHeader& h = E().header;
    h.kind = RACE_KIND_RACE_WEEKEND;
    StrCopy(h.name, sizeof(h.name), name ? name : "");
    h.practiceMinutes = practiceMinutes;
    h.qualifyMinutes = qualifyMinutes;
    h.warmupMinutes = warmupMinutes;
    h.sightingLap = sightingLap;
    h.warmupLap = warmupLap;
    h.raceLaps = raceLaps;
    // Without resume data the event keeps what it already holds. This comes before BeginWaiting,
    // which reads reservedCount from it.
    if (resume)
        E().resume = *resume;
    BeginWaiting(networkTime);
}

// Starts a session at once, whatever is current. It fails and changes nothing outside a race
// weekend, for a timed session that is switched off, and for a type after the last one the resume
// data allows.
int RaceSrvStartSession(int sessionType, int networkTime)
{
    RaceEvent& e = E();
    if (e.header.kind != RACE_KIND_RACE_WEEKEND)
        return 1;
    if (e.resume.lastSession != 0 && e.resume.lastSession < sessionType)
        return 1;
    if (sessionType >= RACE_SESSION_PRACTICE && sessionType <= RACE_SESSION_WARMUP) {
        if (!IsEnabled(e, sessionType))
            return 1;
        // Going back to an earlier session voids the later ones, so their old results do not
        // linger.
        for (int later = sessionType + 1; later <= RACE_SESSION_RACE; later++)
            RaceClearSessionRecord(&e, &e.sessions[later]);
        StartTimedSession(sessionType, networkTime);
        return 0;
    }
    if (sessionType == RACE_SESSION_RACE) {
        StartRaceSession(networkTime);
        return 0;
    }
    return 1;
}

// From waiting, the chosen session starts at once. Otherwise the current one is closed and
// RaceSrvUpdate starts nextSession after RACE_NEXT_SESSION_PAUSE_MS; if it was closed already,
// only the choice changes.
int RaceSrvSkipToSession(int sessionType, int networkTime)
{
    RaceEvent& e = E();
    if (e.header.kind != RACE_KIND_RACE_WEEKEND || sessionType < RACE_SESSION_PRACTICE ||
        sessionType > RACE_SESSION_RACE || !IsEnabled(e, sessionType))
        return 1;
    const int current = e.currentSession;
    if (current == RACE_SESSION_WAITING) {
        e.nextSession = sessionType;
        return RaceSrvStartSession(sessionType, networkTime);
    }
    RaceSession& s = e.sessions[current];
    if (current != RACE_SESSION_RACE && s.state != RACE_PHASE_SESSION_COMPLETE) {
        // Closing at 610000 of 600000 ms, during the last laps, stores 600000.
        s.endClockMs = s.clockMs < s.lengthMs ? s.clockMs : s.lengthMs;
        ChangeState(s, RACE_PHASE_SESSION_COMPLETE, 0, networkTime);
    } else if (current == RACE_SESSION_RACE && s.state != RACE_PHASE_COMPLETE) {
        s.endClockMs = s.clockMs;
        ChangeState(s, RACE_PHASE_COMPLETE, 0, networkTime);
    }
    e.nextSession = sessionType;
    return 0;
}

void RaceSrvUpdate(int frameMs, int networkTime)
{
    RaceEvent& e = E();
    if (e.header.kind == RACE_KIND_TESTING_DAY) {
        if (e.currentSession == RACE_SESSION_WAITING) {
            e.sessions[0].clockMs += frameMs;
            if (PresentCount(e) > 0)
                BeginTesting(networkTime);
        } else {
            UpdateTesting(frameMs);
            RaceUpdateRiderFlags(&e);
            if (PresentCount(e) == 0)
                BeginTestingWait(networkTime);
        }
    } else if (e.header.kind == RACE_KIND_RACE_WEEKEND) {
        if (e.currentSession == RACE_SESSION_WAITING) {
            RaceSession& w = e.sessions[0];
            w.clockMs += frameMs;
            // Only a timed session starts by itself here. A weekend whose first enabled session is
            // the race waits for RaceSrvStartSession or RaceSrvSkipToSession.
            if (w.lengthMs == 0) {
                FindNextSession(RACE_SESSION_WAITING);
                if (e.nextSession != RACE_SESSION_WAITING && e.nextSession != RACE_SESSION_RACE && PresentCount(e) > 0)
                    RaceSrvStartSession(e.nextSession, networkTime);
            } else if (w.lengthMs <= w.clockMs) {
                // The limited wait is over, so the event goes on after resumeSession even if
                // nobody has come: from practice, with qualify enabled, to qualify.
                FindNextSession(e.resume.resumeSession);
                RaceSrvStartSession(e.nextSession, networkTime);
            }
        } else if (e.currentSession < RACE_SESSION_RACE) {
            UpdateTimedSession(frameMs, networkTime);
            RestartIfEmpty(networkTime);
        } else {
            UpdateRace(frameMs, networkTime);
            RestartIfEmpty(networkTime);
        }
        RaceUpdateRiderFlags(&e);
    }
    // Has to be last: it copies each position into the previous one, and a line check after it
    // would see no movement.
    RaceShiftFrame(&e, frameMs);
}

// A testing day is never over, nor is a weekend that is waiting. Otherwise the current session
// must have ended, with no enabled one left up to the last allowed: with lastSession at qualify,
// the warm-up and the race no longer count.
int RaceSrvIsEventOver()
{
    const RaceEvent& e = E();
    if (e.header.kind != RACE_KIND_RACE_WEEKEND)
        return 0;
    const int last = e.resume.lastSession != 0 ? e.resume.lastSession : RACE_SESSION_RACE;
    const int current = e.currentSession;
    if (current == RACE_SESSION_WAITING)
        return 0;
    const RaceSession& s = e.sessions[current];
    if (current < RACE_SESSION_RACE) {
        if (s.state != RACE_PHASE_SESSION_COMPLETE)
            return 0;
        if (e.nextSession > last)
            return 1;
    } else if (s.state != RACE_PHASE_RACE_OVER) {
        return 0;
    }
    for (int type = current + 1; type <= last; type++) {
        if (IsEnabled(e, type))
            return 0;
    }
    return 1;
}
