/*
 * Builds a client race copy out of the server's query results, then keeps it in step by replaying
 * the captured notices and feeding both sides the same position samples. The build comes first,
 * since it sets the point in the notice list from which the catch-up goes on; a comparison makes
 * sense only after the catch-up has applied what the server has reported. The comparison asks both
 * sides the same questions and keeps the first answer that differs. Two file-level values carry
 * over between calls: the count of notices used up and the race state at the last comparison.
 */
#include "tests/game/race/race_mirror.h"

#include <cstring>
#include <sstream>

#include "game/race/race_classify.h"
#include "game/race/race_client.h"
#include "game/race/race_entries.h"
#include "game/race/race_flags.h"
#include "game/race/race_notices.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/race/race_slots.h"
#include "game/race/race_timing.h"
#include "tests/game/race/race_driver.h"

namespace {

// Index of the next notice to apply. The captured list may only grow while a mirror is in use:
// after a clear, new notices would be passed over until the list was longer than this index again.
size_t sApplied = 0;
int sRaceStateBefore = 0; // the server's race state at the last comparison

// Conditions the hook writes for a session, and the client copies.
void CopyConditions(int session)
{
    int weather;
    float air, track, wind, direction;
    RaceSrvGetSessionConditions(session, &weather, &air, &track, &wind, &direction);
    RaceCliSetSessionConditions(session, weather, air, track, wind, direction);
}

// Returns the client's own result, 0 for a notice taken. A code or kind without a case here gives
// 1, so a notice the mirror can't pass on shows up as refused instead of being dropped silently.
// The record type given to As must be the one that belongs to the code.
int Apply(const RaceDriverNotice& n)
{
    switch (n.code) {
    case RACE_NOTIFY_LAP: {
        const auto r = n.As<RaceLapNotice>();
        return RaceCliAddLap(r.raceNumber, r.session, r.lapTime, r.totalTime, r.split, r.topSpeed, r.lapFlags);
    }
    case RACE_NOTIFY_LAP_START: {
        const auto r = n.As<RaceLapStartNotice>();
        return RaceCliSetLapStart(r.raceNumber, r.session, r.kind, r.time, r.value);
    }
    case RACE_NOTIFY_SPLIT: {
        const auto r = n.As<RaceSplitNotice>();
        return RaceCliAddSplit(r.raceNumber, r.session, r.lapCount, r.split, r.time);
    }
    case RACE_NOTIFY_SPEED: {
        const auto r = n.As<RaceSpeedNotice>();
        return RaceCliAddSpeed(r.raceNumber, r.session, r.lapCount, r.speed);
    }
    case RACE_NOTIFY_SESSION: {
        const auto r = n.As<RaceSessionInfo>();
        // The result is kept so that the conditions are copied after the start, and also when the
        // start is refused. They are read from the server as it stands at the catch-up, not as it
        // stood when the notice was sent.
        const int result = RaceCliOnSessionStart(&r);
        CopyConditions(r.session);
        return result;
    }
    case RACE_NOTIFY_SESSION_STATE: {
        const auto r = n.As<RaceSessionInfo>();
        return RaceCliApplySessionState(&r);
    }
    case RACE_NOTIFY_COMMUNICATION: {
        const auto c = n.As<RaceCommNotice>();
        switch (c.kind) {
        case RACE_COMM_STATUS:
            return RaceCliSetEntryStatus(c.raceNumber, c.session, c.status, c.reason);
        case RACE_COMM_PENALTY_ADDED:
            return RaceCliAddPenalty(c.raceNumber, c.session, c.penaltyReason, c.penaltyLap, c.penaltyType,
                                     c.penaltySeconds);
        case RACE_COMM_DRIVE_THROUGH_SERVED:
            // The index comes from the server, so it names the same penalty on the client only
            // while both lists grew in the same order. That is one reason to apply notices
            // strictly in sequence.
            return RaceCliServePenalty(c.raceNumber, c.penaltyIndex);
        case RACE_COMM_PENALTY_CHANGED:
            return RaceCliConvertPenalty(c.raceNumber, c.penaltyIndex, c.penaltySeconds);
        default:
            return 1;
        }
    }
    // The payload here is the bare race number, not a record.
    case RACE_NOTIFY_ENTRY_REMOVED:
        return RaceCliDeleteEntry(n.As<int32_t>());
    default:
        return 1;
    }
}

// Collects the first difference.
struct Diff {
    std::ostringstream text;
    bool found = false;
    // The numbers a and b only label the message, as in "laps #7 4: server 2, client 1". Once a
    // difference is found later calls do nothing, so its consequences can't hide it. Values are
    // compared exactly, floats too, and a NaN on either side therefore counts as a difference.
    template <typename T> void Check(const char* what, int a, int b, const T& srv, const T& cli)
    {
        if (found || (srv == cli))
            return;
        found = true;
        text << what << " #" << a << " " << b << ": server " << srv << ", client " << cli;
    }
    // For the return codes of a query pair. Both queries run as arguments, before the call, so
    // their outputs are filled for the next Check even when a difference was found earlier.
    void Result(const char* what, int a, int b, int srv, int cli) { Check(what, a, b, srv, cli); }
};

// The fields share one label, so a message tells the lap and the two values but not which field
// differed. The flags come first and win when several fields differ.
void CheckLap(Diff& d, const char* what, int n, int type, const LapRecord& s, const LapRecord& c)
{
    d.Check(what, n, type, s.flags, c.flags);
    d.Check(what, n, type, s.lapTime, c.lapTime);
    d.Check(what, n, type, s.totalTime, c.totalTime);
    d.Check(what, n, type, s.topSpeed, c.topSpeed);
    for (int k = 0; k < 3; k++)
        d.Check(what, n, type, s.split[k], c.split[k]);
}

} // namespace

void RaceMirrorBuild()
{
    RaceCliInit(gRaceSrv.track, gRaceSrv.trackName, gRaceSrv.trackLength);
    RaceEventHeader header;
    RaceSrvGetHeader(&header);
    RaceCliSetHeader(&header);
    RaceTimingLinesRecord lines;
    RaceSrvGetTimingLines(&lines);
    RaceCliSetTimingLines(lines.finish, lines.speedTrap, lines.splits);
    RacePitStallsRecord stalls;
    RaceSrvGetPitStalls(&stalls);
    RaceCliSetPitStalls(stalls.count, stalls.stalls);
    RacePitBoardsRecord boards;
    RaceSrvGetPitBoards(&boards);
    RaceCliSetPitBoards(boards.height, boards.boards);
    RaceGridSlotsRecord slots;
    RaceSrvGetGridSlots(&slots);
    RaceCliSetGridSlots(slots.count, slots.slots);
    int count = 0;
    RaceSrvGetEntryCount(&count);
    // Entries go over in index order, which keeps index i the same rider on both sides. The
    // comparison depends on this where it reads gRaceCli.entries[i] for a number taken from
    // gRaceSrv.entries[i].
    for (int i = 0; i < count; i++) {
        int number = 0, present = 0, stall = -1;
        char name[RACE_NAME_SIZE], bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
        RaceSrvGetEntryNumber(i, &number);
        RaceSrvGetEntryInfo(number, name, bike, bikeShort, category, nullptr, nullptr);
        RaceSrvIsEntryPresent(number, &present);
        // The last argument is the reverse of presence: 0 for a rider who is there, 1 for one who
        // has left but whose entry is still held.
        RaceCliSetEntry(number, name, bike, bikeShort, category, present ? 0 : 1);
        RaceSrvGetEntryPitStall(number, &stall);
        RaceCliSetEntryPitStall(number, stall);
    }
    for (int type = 0; type < RACE_SESSION_COUNT; type++) {
        RaceSessionInfo info;
        // A session the server gives no info for is left as RaceCliInit made it, conditions
        // included.
        if (RaceSrvGetSessionInfo(type, &info) == 0) {
            RaceCliApplySession(&info);
            CopyConditions(type);
        }
    }
    int session = 0;
    RaceSrvGetSessionIndex(&session);
    RaceCliSetSessionIndex(session);
    // What was captured up to here is already part of the copied state and must not be applied
    // twice. With 5 notices in the list the catch-up begins at index 5.
    sApplied = RaceDriverNotices().size();
    // Lets a mirror built in the middle of a running race have its order compared at the first
    // comparison.
    sRaceStateBefore = gRaceSrv.sessions[RACE_SESSION_RACE].state;
}

// A refusal doesn't end the loop: the notices after it are still applied, and the refused one is
// passed for good and not tried again by the next call.
std::string RaceMirrorCatchUp()
{
    std::string refused;
    auto& notices = RaceDriverNotices();
    for (; sApplied < notices.size(); sApplied++) {
        // Apply has to stay on the left of the condition. With refused tested first, no notice
        // after the first refusal would reach the client.
        if (Apply(notices[sApplied]) != 0 && refused.empty())
            refused = "notice " + std::to_string(sApplied) + " code " + std::to_string(notices[sApplied].code);
    }
    return refused;
}

// Gives 0 only when both copies took the sample. If no pose can be made for the place, it returns
// 1 before either copy is touched.
int RaceMirrorPlace(int raceNumber, float distance, float lateral, float speed, int section)
{
    float wheels[6], heading[3];
    if (RaceDriverPose(section, distance, lateral, wheels, heading) != 0)
        return 1;
    // The single | runs both calls whatever the first returns; with || the client would miss each
    // sample the server refuses, and the copies would drift apart.
    return RaceSrvSetEntryPosition(raceNumber, 0, wheels, heading, speed, 0) |
           RaceCliSetEntryPosition(raceNumber, 0, wheels, heading, speed, 0);
}

int RaceMirrorReset(int raceNumber)
{
    return RaceSrvSetEntryPosition(raceNumber, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0) |
           RaceCliSetEntryPosition(raceNumber, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0);
}

// Meant to run once a frame, because it also records the race state for the next call. A second
// call in the first running frame would take the race as already running before and demand an
// order that is not yet due.
std::string RaceMirrorCompare()
{
    Diff d;
    // Throughout, a and b take the server's answers and c and e the client's.
    int a = 0, b = 0, c = 0, e = 0;
    d.Result("current session", 0, 0, RaceSrvGetCurrentSession(&a, &b), RaceCliGetCurrentSession(&c, &e));
    d.Check("session", 0, 0, a, c);
    d.Check("state", 0, 0, b, e);
    d.Result("clock", 0, 0, RaceSrvGetSessionClock(&a), RaceCliGetSessionClock(&c));
    d.Check("clock", 0, 0, a, c);
    d.Result("lights", 0, 0, RaceSrvGetStartLights(&a), RaceCliGetStartLights(&c));
    d.Check("lights", 0, 0, a, c);
    d.Result("pit exit", 0, 0, RaceSrvGetPitExitLight(&a), RaceCliGetPitExitLight(&c));
    d.Check("pit exit", 0, 0, a, c);
    d.Check("entries", 0, 0, gRaceSrv.entryCount, gRaceCli.entryCount);
    const int session = gRaceSrv.currentSession;
    const RaceSession& srvSession = gRaceSrv.sessions[session];
    // Past the end of a timed session the client has its own rule for who
    // is finished; the server holds the lap begun in time open instead.
    const bool timedPastEnd = gRaceSrv.header.kind == RACE_KIND_RACE_WEEKEND && session >= RACE_SESSION_PRACTICE &&
                              session <= RACE_SESSION_WARMUP && srvSession.clockMs >= srvSession.lengthMs;
    // Sessions that are not current are compared as well, so a notice that changed the wrong
    // session's records is noticed.
    for (int type = 0; type < RACE_SESSION_COUNT; type++) {
        d.Result("active", type, 0, RaceSrvIsSessionActive(type, &a), RaceCliIsSessionActive(type, &c));
        d.Check("active", type, 0, a, c);
        // The client runs the clock of the current session only.
        if (type == session) {
            d.Result("elapsed", type, 0, RaceSrvGetSessionElapsed(type, &a), RaceCliGetSessionElapsed(type, &c));
            d.Check("elapsed", type, 0, a, c);
        }
        int w1, w2;
        // Filled in the order air, track, wind, direction, so index 0 is the air and index 3 the
        // direction.
        float f1[4], f2[4];
        RaceSrvGetSessionConditions(type, &w1, &f1[0], &f1[1], &f1[2], &f1[3]);
        RaceCliGetSessionConditions(type, &w2, &f2[0], &f2[1], &f2[2], &f2[3]);
        d.Check("weather", type, 0, w1, w2);
        d.Check("air", type, 0, f1[0], f2[0]);
        d.Check("wind", type, 0, f1[3], f2[3]);
        // The server orders the race from its first running frame on (not
        // the frame of the start itself); before it the client already
        // orders every frame (a rider marked DNS on the sighting lap goes
        // last there only).
        const int raceState = gRaceSrv.sessions[RACE_SESSION_RACE].state;
        // Outside the race of a weekend the order is compared at once. When the start sequence
        // gives way to running, the state before is still the sequence and the order is skipped;
        // at the next comparison both states are running and it is checked.
        const bool ordered = type != RACE_SESSION_RACE || gRaceSrv.header.kind != RACE_KIND_RACE_WEEKEND ||
                             (raceState & (RACE_PHASE_RACE_OVER | RACE_PHASE_COMPLETE)) != 0 ||
                             (raceState == RACE_PHASE_RUNNING && sRaceStateBefore == RACE_PHASE_RUNNING);
        for (int place = 0; place < gRaceSrv.entryCount && ordered; place++) {
            d.Result("class", type, place, RaceSrvGetClassifiedEntry(type, place, &a),
                     RaceCliGetClassifiedEntry(type, place, &c));
            d.Check("class", type, place, a, c);
            d.Result("fastest", type, place, RaceSrvGetFastestLapEntry(type, place, &a),
                     RaceCliGetFastestLapEntry(type, place, &c));
            d.Check("fastest", type, place, a, c);
            d.Result("ideal", type, place, RaceSrvGetIdealLapEntry(type, place, &a),
                     RaceCliGetIdealLapEntry(type, place, &c));
            d.Check("ideal", type, place, a, c);
            for (int s = 0; s < 4; s++) {
                RaceSrvGetSectorRankEntry(type, s, place, &a);
                RaceCliGetSectorRankEntry(type, s, place, &c);
                d.Check("sector order", type, place, a, c);
            }
            // The grid query takes no session; the type serves only as a label here.
            d.Result("grid", type, place, RaceSrvGetGridEntry(place, &a, &b), RaceCliGetGridEntry(place, &c, &e));
            d.Check("grid", place, 0, a, c);
            d.Check("beyond grid", place, 0, b, e);
        }
        for (int i = 0; i < gRaceSrv.entryCount; i++) {
            const int n = gRaceSrv.entries[i].raceNumber;
            // Past their end the timed sessions keep the client's own
            // finished marks, checked below while current.
            const RaceSession& record = gRaceSrv.sessions[type];
            // Asked for each session, not just the current one, and only while it is active. The
            // end itself belongs to the client's rule: with a length of 60000 ms, equality is no
            // longer asked from clock 60000 on.
            const bool ownRule = gRaceSrv.header.kind == RACE_KIND_RACE_WEEKEND && type >= RACE_SESSION_PRACTICE &&
                                 type <= RACE_SESSION_WARMUP && record.active && record.clockMs >= record.lengthMs;
            if (!ownRule) {
                RaceSrvIsEntryFinished(n, type, &a);
                RaceCliIsEntryFinished(n, type, &c);
                d.Check("finished", n, type, a, c);
            }
            RaceSrvGetEntryStatus(n, type, &a, &b);
            RaceCliGetEntryStatus(n, type, &c, &e);
            d.Check("status", n, type, a, c);
            d.Check("reason", n, type, b, e);
            int laps = 0, cliLaps = 0;
            RaceSrvGetLapCount(n, type, &laps);
            RaceCliGetLapCount(n, type, &cliLaps);
            d.Check("laps", n, type, laps, cliLaps);
            // Runs one index past the completed laps: with 2 laps it asks for 0, 1 and 2, so the
            // copies must also agree on what follows the last completed lap.
            for (int lap = 0; lap <= laps; lap++) {
                LapRecord s1, c1;
                int m1[RACE_LAP_MARKS], m2[RACE_LAP_MARKS];
                d.Result("lap", n, lap, RaceSrvGetLap(n, type, lap, &s1, m1), RaceCliGetLap(n, type, lap, &c1, m2));
                CheckLap(d, "lap", n, type, s1, c1);
                // Lap and mark are packed into one number for the message: mark 2 of lap 3 appears
                // as 32.
                for (int k = 0; k < RACE_LAP_MARKS; k++)
                    d.Check("lap mark", n, lap * 10 + k, m1[k], m2[k]);
                float t1, t2;
                d.Result("time at lap", n, lap, RaceSrvGetTimeAtLap(n, type, lap, &t1),
                         RaceCliGetTimeAtLap(n, type, lap, &t2));
                d.Check("time at lap", n, lap, t1, t2);
            }
            LapRecord s1, c1;
            RaceSrvGetBestLap(n, type, &s1, &a);
            RaceCliGetBestLap(n, type, &c1, &c);
            CheckLap(d, "best lap", n, type, s1, c1);
            d.Check("best lap number", n, type, a, c);
            RaceSrvGetBestSectors(n, type, &s1);
            RaceCliGetBestSectors(n, type, &c1);
            CheckLap(d, "ideal lap", n, type, s1, c1);
            for (int s = 0; s < 4; s++) {
                float t1, t2;
                RaceSrvGetBestSector(n, type, s, &t1);
                RaceCliGetBestSector(n, type, s, &t2);
                d.Check("best sector", n, s, t1, t2);
            }
            float g1, g2;
            // These values rest on the classification, so they wait for the same moment as the
            // order above.
            if (ordered) {
                d.Result("class position", n, type, RaceSrvFindClassPosition(n, type, &a),
                         RaceCliFindClassPosition(n, type, &c));
                d.Check("class position", n, type, a, c);
                d.Result("gap", n, type, RaceSrvGetRaceGap(n, type, 0, &g1, &a),
                         RaceCliGetRaceGap(n, type, 0, &g2, &c));
                d.Check("gap", n, type, g1, g2);
                d.Check("laps behind", n, type, a, c);
                d.Result("best gap", n, type, RaceSrvGetBestLapGap(n, type, 0, &g1),
                         RaceCliGetBestLapGap(n, type, 0, &g2));
                d.Check("best gap", n, type, g1, g2);
                d.Result("race time", n, type, RaceSrvGetRaceTime(n, type, &g1, &a),
                         RaceCliGetRaceTime(n, type, &g2, &c));
                d.Check("race time", n, type, g1, g2);
                d.Check("race time laps", n, type, a, c);
            }
            d.Result("penalties", n, type, RaceSrvGetPenaltyCount(n, type, &a), RaceCliGetPenaltyCount(n, type, &c));
            d.Check("penalties", n, type, a, c);
            // The server's count is enough as the limit. If the client's differs, that has just
            // been recorded and the checks in this loop no longer change the text.
            for (int p = 0; p < a; p++) {
                int r1[4], r2[4];
                RaceSrvGetPenalty(n, type, p, &r1[0], &r1[1], &r1[2], &r1[3]);
                RaceCliGetPenalty(n, type, p, &r2[0], &r2[1], &r2[2], &r2[3]);
                // The four values are reason, lap, type and seconds, so 13 in the message means
                // the seconds of the penalty at index 1.
                for (int k = 0; k < 4; k++)
                    d.Check("penalty", n, p * 10 + k, r1[k], r2[k]);
            }
            RaceSrvGetPenaltyTime(n, type, &g1);
            RaceCliGetPenaltyTime(n, type, &g2);
            d.Check("penalty time", n, type, g1, g2);
        }
    }
    for (int i = 0; i < gRaceSrv.entryCount; i++) {
        const int n = gRaceSrv.entries[i].raceNumber;
        d.Result("flags", n, 0, RaceSrvGetRiderFlags(n, &a, &b), RaceCliGetRiderFlags(n, &c, &e));
        d.Check("position flag", n, 0, a, c);
        d.Check("line flag", n, 0, b, e);
        if (timedPastEnd) {
            // The client's rule: out of the session, or a lap begun at or
            // after the end, counts as finished.
            const RacePositionState& p = gRaceCli.entries[i].pos;
            // The lap start is in seconds and the session length in milliseconds, hence the
            // division. For a length of 60000 a lap begun at 59.99 is still open, while one begun
            // at 60.0 counts as finished.
            const int expected =
                p.offTrack || p.noTimedLap || p.lapStart >= static_cast<float>(srvSession.lengthMs) / 1000.0f;
            RaceCliIsEntryFinished(n, session, &c);
            d.Check("client finished rule", n, session, expected, c);
        }
    }
    // Stored only now, since the loop over the sessions needs the value of the previous
    // comparison. It is stored even when a difference was found.
    sRaceStateBefore = gRaceSrv.sessions[RACE_SESSION_RACE].state;
    return d.found ? d.text.str() : std::string();
}
