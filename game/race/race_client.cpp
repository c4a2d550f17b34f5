/*
 * Applies what the server sends to one shared record, reached through C(), and moves that record
 * forward once a frame. Changes to a session or a timing block look up their target first and
 * answer 1 when it is missing. RaceCliUpdate then derives the clocks from the network time, marks
 * finished riders, starts the race and has the riders put in order again. The header must be in
 * place before session records, because its kind decides how they are applied, and the stalls
 * before boards and stall assignments, which are bounded by the stall count.
 */
#include "game/race/race_client.h"

#include <cstring>

#include "engine/core/str.h"
#include "game/race/race_classify.h"
#include "game/race/race_entries.h"
#include "game/race/race_flags.h"
#include "game/race/race_slots.h"
#include "game/race/race_timing.h"

namespace {

RaceEvent& C()
{
    return gRaceCli;
}

// Network time wraps with the int; so do the differences.
int Since(int time, int start)
{
    // Unsigned subtraction keeps the wrap defined, where a signed overflow would not be: a start
    // at 2147483000 and a time of -2147483000 give 1296 ms.
    return static_cast<int>(static_cast<unsigned>(time) - static_cast<unsigned>(start));
}

bool ValidType(int sessionType)
{
    return sessionType >= 0 && sessionType < RACE_SESSION_COUNT;
}

bool ValidCount(int count)
{
    return count >= 0 && count <= RACE_MAX_SLOTS;
}

// A session record of the copy for a session type the server sent.
RaceSession* SessionOf(int sessionType)
{
    // The range is tested before the lookup, so a bad type ends as null, the same answer as a
    // session the event does not have.
    return ValidType(sessionType) ? RaceGetSession(&C(), sessionType) : nullptr;
}

RaceEntry* EntryOf(int raceNumber)
{
    const int index = RaceFindEntry(&C(), raceNumber);
    return index < 0 ? nullptr : &C().entries[index];
}

// The timing block of a number in a session the server sent.
RaceTiming* TimingOf(int raceNumber, int sessionType)
{
    RaceSession* s = SessionOf(sessionType);
    // A number without an entry goes in as a negative index; callers test the result for null
    // before they use it.
    return RaceTimingOf(&C(), s, RaceFindEntry(&C(), raceNumber));
}

// The race block while the race is the current session of a weekend.
RaceTiming* OpenRaceTiming(int raceNumber)
{
    // Served and converted penalties name only a rider and an index, not a session, so they apply
    // only while the race is the session being run.
    if (C().header.kind != RACE_KIND_RACE_WEEKEND || C().currentSession != RACE_SESSION_RACE)
        return nullptr;
    return TimingOf(raceNumber, RACE_SESSION_RACE);
}

void SetLine(TimingLine* line, const float* values)
{
    line->along = values[0];
    line->left = values[1];
    line->right = values[2];
}

// A session record is checked whole before any of it is applied.
bool ValidInfo(const RaceSessionInfo* info)
{
    return info && ValidType(info->session) && info->startingCount >= 0 && info->startingCount <= RACE_MAX_ENTRIES &&
           RaceGetSession(&C(), info->session);
}

void ClassifyTimed(int sessionType)
{
    RaceClassifyTimed(&C(), sessionType);
}

// Expects a record that ValidInfo has passed, since the session type indexes the array directly
// here.
void ApplySession(const RaceSessionInfo& info)
{
    RaceEvent& e = C();
    if (e.header.kind == RACE_KIND_TESTING_DAY) {
        RaceSession* s = RaceGetSession(&e, info.session);
        // The testing record keeps its laps over the day.
        if (info.session == RACE_SESSION_WAITING)
            RaceClearSessionRecord(&e, s);
        s->active = 1;
        s->startTime = info.startTime;
        ClassifyTimed(info.session);
        return;
    }
    // The sessions after this one are cleared with it, so nothing of an earlier run remains in
    // them, while the sessions before it keep their results.
    for (int type = info.session; type < RACE_SESSION_COUNT; type++)
        RaceClearSessionRecord(&e, &e.sessions[type]);
    RaceSession& s = e.sessions[info.session];
    s.active = 1;
    s.state = info.state;
    s.lengthMs = info.lengthMs;
    s.startTime = info.startTime;
    if (info.session == RACE_SESSION_WAITING)
        return;
    s.endClockMs = info.endClockMs;
    if (info.session < RACE_SESSION_RACE) {
        ClassifyTimed(info.session);
        return;
    }
    // The whole array is copied whatever the count; startingCount tells how many places of it are
    // in use.
    std::memcpy(s.startingOrder, info.startingOrder, sizeof(s.startingOrder));
    s.startingCount = info.startingCount;
    s.startDelayMs = info.startDelayMs;
    // The race distance comes from the event header, not from the session record, so a header set
    // later would not reach this session.
    s.raceLaps = e.header.raceLaps;
    RaceClassifyRace(&e, RACE_SESSION_RACE);
}

void UpdateWeekend(int time)
{
    RaceEvent& e = C();
    const int type = e.currentSession;
    RaceSession& s = e.sessions[type];
    // The clock is worked out afresh from the start time each frame instead of being added up, so
    // skipped or uneven frames leave no drift.
    s.clockMs = Since(time, s.startTime);
    if (type == RACE_SESSION_WAITING)
        return;
    if (type < RACE_SESSION_RACE) {
        // No allowance here: past the end a rider counts as finished unless
        // a lap begun in time is still out; the session's completion arrives
        // from the server.
        if (s.clockMs >= s.lengthMs) {
            // Lap starts are kept in seconds and the session length in milliseconds. With a length
            // of 600000 the end is 600.0: a rider on a timed lap begun at 598.5 is still out, one
            // begun at 600.2 counts as finished.
            const float end = static_cast<float>(s.lengthMs) / 1000.0f;
            for (int i = 0; i < e.entryCount; i++) {
                const RacePositionState& p = e.entries[i].pos;
                s.timing[i].finished = p.offTrack || p.noTimedLap || p.lapStart >= end ? 1 : 0;
            }
        }
        RaceClassifyTimed(&e, type);
        return;
    }
    // True from the moment the clock reaches the length of the start sequence.
    if (s.state == RACE_PHASE_START_SEQUENCE && s.lengthMs - s.clockMs < 1) {
        // The start, as the server makes it, without waiting for its notice.
        const int over = Since(s.clockMs, s.lengthMs);
        // The time past the start is carried into the race clock. With a sequence of 5000 ms begun
        // at 900000 and a frame at 905012, over is 12, the race clock reads 12 and the new start
        // time is 905000, so the next frame goes on from the same origin.
        s.state = RACE_PHASE_RUNNING;
        s.lengthMs = 0;
        s.clockMs = over;
        s.startTime = Since(time, over);
    }
    // Riders whose status is no longer running keep their flag as it was. Once finished is set,
    // RaceCliAddLap refuses further race laps for that rider.
    if (s.state == RACE_PHASE_RACE_OVER) {
        for (int i = 0; i < e.entryCount; i++) {
            if (s.timing[i].status == RIDER_STATUS_RUNNING)
                s.timing[i].finished = 1;
        }
    }
    RaceClassifyRace(&e, RACE_SESSION_RACE);
}

} // namespace

int RaceCliSetHeader(const RaceEventHeader* header)
{
    C().header = *header;
    // The name is shown and copied as a text: keep it terminated.
    C().header.name[sizeof(C().header.name) - 1] = '\0';
    return 0;
}

int RaceCliSetTimingLines(const float* finish, const float* speedTrap, const float (*splits)[3])
{
    RaceEvent& e = C();
    SetLine(&e.finishLine, finish);
    SetLine(&e.speedTrap, speedTrap);
    for (int k = 0; k < 3; k++)
        SetLine(&e.splitLines[k], splits[k]);
    // Only the finish line is drawn and tested on the client.
    RaceComputeLineEnds(&e, &e.finishLine);
    return 0;
}

int RaceCliSetPitStalls(int count, const float (*stalls)[3])
{
    // The count is tested before anything is written, so a refused call leaves the former stalls
    // whole. The accepted count later bounds the pit boards and the stall numbers of entries.
    if (!ValidCount(count))
        return 1;
    RaceEvent& e = C();
    e.stallCount = count;
    for (int i = 0; i < count; i++) {
        TrackSlot& slot = e.stalls[i];
        std::memset(&slot, 0, sizeof(slot));
        slot.along = stalls[i][0];
        slot.lat = stalls[i][1];
        slot.angle = stalls[i][2];
        // The pose is computed from along, lat and angle, so it has to follow their assignment.
        RaceComputeSlotPose(&e, &slot, RACE_STALL_WIDTH, RACE_STALL_LENGTH);
    }
    return 0;
}

int RaceCliSetGridSlots(int count, const float (*slots)[2])
{
    if (!ValidCount(count))
        return 1;
    RaceEvent& e = C();
    e.gridSlotCount = count;
    for (int i = 0; i < count; i++) {
        TrackSlot& slot = e.gridSlots[i];
        std::memset(&slot, 0, sizeof(slot));
        slot.along = slots[i][0];
        slot.lat = slots[i][1];
        RaceComputeSlotPose(&e, &slot, RACE_GRID_SLOT_WIDTH, RACE_GRID_SLOT_LENGTH);
    }
    return 0;
}

int RaceCliSetPitBoards(float height, const float (*boards)[2])
{
    RaceEvent& e = C();
    // The array is read as far as the current stall count, so the caller must supply at least that
    // many pairs.
    for (int i = 0; i < e.stallCount && i < RACE_MAX_SLOTS; i++) {
        e.pitBoards[i][0] = boards[i][0];
        e.pitBoards[i][1] = boards[i][1];
    }
    e.pitBoardHeight = height;
    return 0;
}

int RaceCliSetSessionIndex(int sessionType)
{
    if (!ValidType(sessionType))
        return 1;
    // Only the index moves: no record is cleared and no rider reset, unlike RaceCliOnSessionStart.
    C().currentSession = sessionType;
    return 0;
}

int RaceCliSetGridOrder(int sessionType, const int32_t* order, int count)
{
    RaceSession* s = SessionOf(sessionType);
    if (!s || count < 0 || count > RACE_MAX_ENTRIES)
        return 1;
    // Copies the full array even for a small count, so order must point to a complete one.
    std::memcpy(s->startingOrder, order, sizeof(s->startingOrder));
    s->startingCount = count;
    return 0;
}

int RaceCliSetEntry(int raceNumber, const char* name, const char* bike, const char* bikeShort, const char* category,
                    int left)
{
    RaceEvent& e = C();
    // A rider already known keeps texts, number, stall and laps; only the left flag and the track
    // state change, so one who comes back finds the same entry.
    if (RaceEntry* known = EntryOf(raceNumber)) {
        known->left = left;
        known->pos.offTrack = 1;
        return 0;
    }
    // A full list answers 0 although nothing was added, so the result does not tell whether the
    // rider is in the list.
    if (e.entryCount >= RACE_MAX_ENTRIES)
        return 0;
    RaceEntry& entry = e.entries[e.entryCount];
    std::memset(&entry, 0, sizeof(entry));
    StrCopy(entry.name, sizeof(entry.name), name ? name : "");
    StrCopy(entry.bike, sizeof(entry.bike), bike ? bike : "");
    StrCopy(entry.bikeShort, sizeof(entry.bikeShort), bikeShort ? bikeShort : "");
    StrCopy(entry.category, sizeof(entry.category), category ? category : "");
    entry.raceNumber = raceNumber;
    entry.left = left;
    // Stall 0 is a real stall, so the zeroed field needs -1 to mean none until a stall is
    // assigned.
    entry.pitStall = -1;
    entry.pos.offTrack = 1;
    entry.pos.noTimedLap = 1;
    e.entryCount++;
    return 0;
}

int RaceCliMarkEntryLeft(int raceNumber)
{
    RaceEntry* entry = EntryOf(raceNumber);
    if (!entry)
        return 1;
    // The entry and its laps stay in the list for the results; only its position and its stall are
    // given up.
    RaceSetPositionSample(&C(), &entry->pos, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0);
    entry->left = 1;
    entry->pitStall = -1;
    return 0;
}

int RaceCliDeleteEntry(int raceNumber)
{
    const int index = RaceFindEntry(&C(), raceNumber);
    if (index < 0)
        return 1;
    // The entries behind this one move down a place, so an index or entry pointer taken before the
    // call may then name another rider.
    RaceDeleteEntry(&C(), index);
    return 0;
}

int RaceCliSetEntryPitStall(int raceNumber, int stall)
{
    RaceEntry* entry = EntryOf(raceNumber);
    if (!entry || stall < -1 || stall >= C().stallCount)
        return 1;
    entry->pitStall = stall;
    return 0;
}

int RaceCliSetEntryStatus(int raceNumber, int sessionType, int status, int reason)
{
    RaceTiming* t = TimingOf(raceNumber, sessionType);
    if (!t)
        return 1;
    t->status = status;
    t->statusReason = reason;
    return 0;
}

int RaceCliAddPenalty(int raceNumber, int sessionType, int reason, int lap, int type, int seconds)
{
    if (C().header.kind != RACE_KIND_RACE_WEEKEND || sessionType != RACE_SESSION_RACE)
        return 1;
    RaceTiming* t = TimingOf(raceNumber, sessionType);
    if (!t)
        return 1;
    if (t->penaltyCount >= RACE_MAX_PENALTIES)
        return 0;
    // Penalties are appended in order of arrival, and that place is the index by which they are
    // later served or converted.
    RacePenalty& p = t->penalties[t->penaltyCount++];
    p = RacePenalty{reason, lap, type, seconds, 0};
    return 0;
}

int RaceCliServePenalty(int raceNumber, int index)
{
    RaceTiming* t = OpenRaceTiming(raceNumber);
    if (!t || index < 0 || index >= t->penaltyCount || index >= RACE_MAX_PENALTIES)
        return 1;
    // A served penalty stays in the list, so the indexes of the others do not shift.
    t->penalties[index].served = 1;
    return 0;
}

int RaceCliConvertPenalty(int raceNumber, int index, int seconds)
{
    RaceTiming* t = OpenRaceTiming(raceNumber);
    if (!t || index < 0 || index >= t->penaltyCount || index >= RACE_MAX_PENALTIES)
        return 1;
    // The penalty is changed in place: its reason, lap and served mark remain, and only its kind
    // and seconds are replaced.
    t->penalties[index].type = PENALTY_TIME;
    t->penalties[index].seconds = seconds;
    return 0;
}

int RaceCliSetLapStart(int raceNumber, int sessionType, int kind, float time, int value)
{
    RaceEntry* entry = EntryOf(raceNumber);
    // The session is only checked to exist. The lap clock itself sits in the entry's position
    // state, which the sessions share.
    if (!entry || !SessionOf(sessionType))
        return 1;
    RacePositionState& p = entry->pos;
    if (kind == RACE_LAP_START_CLOCK) {
        p.noTimedLap = 0;
        p.resetThisLap = 0;
        p.lapStart = time;
    } else if (kind == RACE_LAP_START_BEHIND) {
        p.behindFinish = value;
    } else {
        return 1;
    }
    return 0;
}

int RaceCliAddLap(int raceNumber, int sessionType, float lapTime, float totalTime, const float* splits, float topSpeed,
                  int flags)
{
    RaceEvent& e = C();
    RaceTiming* t = TimingOf(raceNumber, sessionType);
    if (!t)
        return 1;
    // Only the race looks at finished. In timed sessions a lap that was still out when the time
    // ended may arrive after the flag is set, and is taken.
    if (e.header.kind == RACE_KIND_RACE_WEEKEND && sessionType == RACE_SESSION_RACE && t->finished)
        return 1;
    // The record is written whole in the lap in progress, then appended as
    // the server appended it; refused before any change when no room.
    // On a testing day only the testing record takes laps.
    const int type = e.header.kind == RACE_KIND_TESTING_DAY ? RACE_SESSION_TESTING : sessionType;
    for (int k = 0; k < 3; k++) {
        if (RaceSetLapSplit(&e, raceNumber, type, k, splits[k]) != 0)
            return 1;
    }
    RaceSetLapSpeed(&e, raceNumber, type, topSpeed);
    if (RaceAddLap(&e, raceNumber, type, lapTime, totalTime, flags) != 0)
        return 1;
    RacePositionState& p = e.entries[RaceFindEntry(&e, raceNumber)].pos;
    p.resetThisLap = 0;
    p.noTimedLap = 0;
    // The total time at the line becomes the start of the next lap: a lap of 92.5 ending at 185.0
    // makes the next one begin at 185.0. UpdateWeekend compares this value with the end of the
    // session.
    p.lapStart = totalTime;
    return 0;
}

int RaceCliAddSplit(int raceNumber, int sessionType, int, int split, float time)
{
    if (!SessionOf(sessionType) || split < 0 || split > 2)
        return 1;
    return RaceSetLapSplit(&C(), raceNumber, sessionType, split, time);
}

int RaceCliAddSpeed(int raceNumber, int sessionType, int, float speed)
{
    if (!SessionOf(sessionType))
        return 1;
    return RaceSetLapSpeed(&C(), raceNumber, sessionType, speed);
}

int RaceCliApplySession(const RaceSessionInfo* info)
{
    if (!ValidInfo(info))
        return 1;
    ApplySession(*info);
    return 0;
}

int RaceCliOnSessionStart(const RaceSessionInfo* info)
{
    if (!ValidInfo(info))
        return 1;
    // Goes beyond RaceCliApplySession, which leaves the current session and the riders alone: here
    // the session also becomes the current one and the riders start afresh.
    ApplySession(*info);
    RaceEvent& e = C();
    e.currentSession = info->session;
    for (int i = 0; i < e.entryCount; i++) {
        RacePositionState& p = e.entries[i].pos;
        p.offTrack = 1;
        // No lap is timed until RaceCliSetLapStart starts a clock or RaceCliAddLap closes a lap.
        p.noTimedLap = 1;
        p.resetThisLap = 0;
        p.behindFinish = 0;
        p.behindSpeedTrap = 0;
        for (int& b : p.behindSplit)
            b = 0;
        p.finishFlag = 0;
    }
    return 0;
}

int RaceCliApplySessionState(const RaceSessionInfo* info)
{
    if (!ValidInfo(info))
        return 1;
    RaceEvent& e = C();
    e.currentSession = info->session;
    RaceSession* s = RaceGetSession(&e, info->session);
    // Nothing is cleared here, so laps and orders survive a change of phase. The server's start
    // time replaces the one the client may have set for itself at the race start.
    s->startTime = info->startTime;
    if (e.header.kind == RACE_KIND_TESTING_DAY)
        return 0;
    s->state = info->state;
    s->lengthMs = info->lengthMs;
    if (info->session == RACE_SESSION_WAITING)
        return 0;
    s->endClockMs = info->endClockMs;
    if (info->session == RACE_SESSION_RACE)
        s->startDelayMs = info->startDelayMs;
    return 0;
}

void RaceCliUpdate(int networkTime)
{
    RaceEvent& e = C();
    if (e.header.kind == RACE_KIND_TESTING_DAY) {
        RaceSession* s = RaceGetSession(&e, e.currentSession);
        if (e.currentSession != RACE_SESSION_WAITING)
            RaceClassifyTimed(&e, RACE_SESSION_TESTING);
        s->clockMs = Since(networkTime, s->startTime);
    } else if (e.header.kind == RACE_KIND_RACE_WEEKEND) {
        // UpdateWeekend indexes the sessions with this value unchecked, so it must be in range
        // before the call.
        if (!ValidType(e.currentSession))
            return;
        UpdateWeekend(networkTime);
    } else {
        return;
    }
    RaceUpdateRiderFlags(&e);
}
