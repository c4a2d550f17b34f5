/*
 * Turns the race world's current state into records of a replay frame by querying the event and
 * passing the answers to the replay writers. The session part also works out a count value and the
 * strongest finish-line flag, the timing part fills one row per rider, and the contact part
 * converts collision summaries. Which queries are made depends on whether the session is timed or
 * a weekend's race. Nothing is kept between calls.
 */
#include "game/multiplayer/mp_replay.h"

#include <cstdint>

#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/race/race_classify.h"
#include "game/race/race_flags.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"

namespace {

constexpr int REPLAY_TOP_PLACES = 10;
constexpr int REPLAY_CONTACTS_MAX = 20;

bool RaceOfWeekend(const RaceEvent* event, int session)
{
    return event->header.kind == RACE_KIND_RACE_WEEKEND && session == RACE_SESSION_RACE;
}

// The weekend test is a range, so it relies on the practice to warm-up sessions having consecutive
// numbers.
bool TimedSession(const RaceEvent* event, int session)
{
    if (event->header.kind == RACE_KIND_TESTING_DAY)
        return session == RACE_SESSION_TESTING;
    return event->header.kind == RACE_KIND_RACE_WEEKEND && session >= RACE_SESSION_PRACTICE &&
           session <= RACE_SESSION_WARMUP;
}

// The finish-line flag's weight in the frame: yellow 1, ..., 4 the highest.
int FlagLevel(int lineFlag)
{
    // The raw flag values do not rise with importance: 2 outranks 64. They are therefore mapped to
    // levels before being compared, and an unlisted value gives 0.
    switch (lineFlag) {
    case 16:
        return 1;
    case 32:
        return 2;
    case 64:
        return 3;
    case 2:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void MpReplaySession(RaceEvent* event, int session, int state, const int* raceNumbers, int riderCount)
{
    int clock = 0, elapsed = 0, value = 0, leaderLaps = 0, raceLaps = 0, leader = 0;
    RaceGetSessionClock(event, &clock);
    RaceGetSessionElapsed(event, session, &elapsed);
    // The count value: time ridden on a testing day, time left in a timed
    // session of a weekend, laps left in the race.
    if (event->header.kind == RACE_KIND_TESTING_DAY) {
        value = elapsed;
    } else if (TimedSession(event, session)) {
        int minutes = 0;
        RaceGetSessionLength(event, session, &minutes);
        value = RaceTimeLeftMs(minutes, elapsed);
    } else if (RaceOfWeekend(event, session)) {
        RaceGetRaceLaps(event, session, &raceLaps);
        // Place 0 is the leader. With nobody classified leaderLaps stays 0, so a 12-lap race
        // counts 12 left; with the leader on 5 laps it counts 7.
        if (RaceGetClassifiedEntry(event, session, 0, &leader) == 0)
            RaceGetLapCount(event, leader, session, &leaderLaps);
        value = raceLaps - leaderLaps;
    }
    // Outside a weekend's race both lap figures go out as 0.
    RplPutSession(session, state, clock, value, leaderLaps, raceLaps);

    int pitLight = 0, lights = 0;
    int32_t top[REPLAY_TOP_PLACES] = {};
    RaceGetPitExitLight(event, &pitLight);
    RaceGetStartLights(event, &lights);
    for (int i = 0; i < REPLAY_TOP_PLACES; ++i) {
        // Declared inside the loop so that each place starts from 0 and cannot inherit the race
        // number found for the place before.
        int n = 0;
        RaceGetClassifiedEntry(event, session, i, &n);
        top[i] = n;
    }
    RplPutSessionData(pitLight, lights, top);

    int flagLevel = 0;
    // The strongest level wins: riders at levels 1, 3 and 0 give 3. Without riders the level is 0.
    for (int i = 0; i < riderCount; ++i) {
        int positionFlag = 0, lineFlag = 0;
        RaceGetRiderFlags(event, raceNumbers[i], &positionFlag, &lineFlag);
        const int level = FlagLevel(lineFlag);
        if (level > flagLevel)
            flagLevel = level;
    }
    RplPutValue7(flagLevel);
}

void MpReplayRiderTiming(RaceEvent* event, int row, int raceNumber, int session)
{
    const int n = raceNumber;
    if (n == 0) {
        RplPutRiderTiming(row, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    LapRecord last{}, best{};
    // place counts from 0 and starts at -1, so the place + 1 written below is 0 for a rider
    // without a position and 1 for the first.
    int laps = 0, bestNumber = 0, place = -1, status = 0, reason = 0, offTrack = 0, finished = 0;
    RaceGetLastLap(event, n, session, &last);
    RaceGetLapCount(event, n, session, &laps);
    RaceGetBestLap(event, n, session, &best, &bestNumber);
    RaceFindClassPosition(event, n, session, &place);
    RaceGetEntryStatus(event, n, session, &status, &reason);
    RaceIsEntryOffTrack(event, n, &offTrack);
    RaceIsEntryFinished(event, n, session, &finished);
    float raceTime = 0.0f, gap = 0.0f;
    int behind = 0;
    if (TimedSession(event, session)) {
        RaceGetBestLapGap(event, n, session, 0, &gap);
    } else if (RaceOfWeekend(event, session)) {
        int done = 0;
        RaceGetRaceTime(event, n, session, &raceTime, &done);
        RaceGetRaceGap(event, n, session, 0, &gap, &behind);
    }
    RplPutRiderTiming(row, last.lapTime, laps, best.lapTime, bestNumber, place + 1, raceTime, gap, behind, status,
                      offTrack, finished);
}

void MpReplayContacts(const CollisionEvent* summaries, int count)
{
    // A count out of range drops the tick's contacts altogether instead of cutting them short: 21
    // writes none.
    if (count < 0 || count > REPLAY_CONTACTS_MAX)
        count = 0;
    SrvReplayContact contacts[REPLAY_CONTACTS_MAX] = {};
    for (int i = 0; i < count; ++i) {
        const CollisionEvent& s = summaries[i];
        SrvReplayContact& r = contacts[i];
        r.identifier = s.serial;
        // Each code is narrowed to one byte below, which keeps only the low eight bits: 255
        // survives, 256 would become 0.
        const int32_t codes[3] = {s.continuing, s.material1, s.material2};
        const float position[3] = {s.position.x, s.position.y, s.position.z};
        const float tangential[3] = {s.tangential.x, s.tangential.y, s.tangential.z};
        for (int k = 0; k < 3; ++k) {
            r.codes[k] = static_cast<uint8_t>(codes[k]);
            r.position[k] = position[k];
            r.velocity[k] = tangential[k];
        }
        r.value = s.duration;
    }
    RplPutArray21(contacts, count);
}
