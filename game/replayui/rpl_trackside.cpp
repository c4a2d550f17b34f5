// The replay's trackside at the playback position: start and pit-exit lamps,
// the clock board, the position tower, the live screens on the leader and
// the flag posts, read from the recording or, while following live, from the
// client's copy of the race event.
#include <climits>

#include "game/multiplayer/cli_client.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/race/race_event.h"
#include "game/race/race_flags.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_frame.h"

namespace {

// Sizes the recorded numbers and the drawn tower alike; no count goes with either array when it is
// passed on.
constexpr int TOWER_ROWS = 10;

// One update's values, filled whole by either Recorded or Live, so that the drawing code need not
// know which source is in use.
struct Trackside {
    int pitExitLight;
    int startLights;
    int eventKind;
    int session;
    // A time on testing days and from practice to warm-up; in a race, the laps left.
    int boardValue;
    int tower[TOWER_ROWS];
    int flag;   // 0x10, 0x20, 0x40 or 0
    int leader; // rider slot, -1 none
};

// The recorded flag level back to the flag it stands for.
int FlagOfLevel(int level)
{
    switch (level) {
    case 1:
        return 0x10;
    case 2:
        return 0x20;
    case 3:
        return 0x40;
    default:
        return 0;
    }
}

// The inverse of FlagOfLevel. The levels also rank the flags, so Live can compare them: 0x40 gives
// 3 and beats 0x20 with 2; any other value gives 0.
int LevelOfFlag(int flag)
{
    return flag == 0x10 ? 1 : flag == 0x20 ? 2 : flag == 0x40 ? 3 : 0;
}

// A rider the race counts: in use and not gone.
bool Counted(const RiderSlot& s)
{
    return s.inUse && !s.left;
}

// Fills the values from the recording. The leader has to be worked out here, from the timing row
// of each rider slot.
void Recorded(Trackside* t)
{
    int32_t numbers[TOWER_ROWS] = {};
    RplGetSessionData(&t->pitExitLight, &t->startLights, numbers);
    for (int i = 0; i < TOWER_ROWS; ++i)
        t->tower[i] = numbers[i];
    RplGetEventKind(&t->eventKind);
    int state = 0, clock = 0, leaderLaps = 0, raceLaps = 0;
    RplGetSession(&t->session, &state, &clock, &t->boardValue, &leaderLaps, &raceLaps);
    int level = 0;
    RplGetValue7(&level);
    t->flag = FlagOfLevel(level);
    // The smallest classified position among the riders drawn; unclassified
    // riders (position 0) only when nobody is classified.
    int best = INT_MAX;
    t->leader = -1;
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& s = CliSlots()[i];
        if (!Counted(s) || !s.telemetry.free || s.replayRow < 0)
            continue;
        float lastLap = 0, bestLap = 0, raceTime = 0, gap = 0;
        int laps = 0, bestLapNumber = 0, position = 0, behind = 0, status = 0, offTrack = 0, finished = 0;
        if (RplGetRiderTiming(s.replayRow, &lastLap, &laps, &bestLap, &bestLapNumber, &position, &raceTime, &gap,
                              &behind, &status, &offTrack, &finished) != 0)
            continue;
        // Position 0 becomes INT_MAX - 1, still below the starting best, so an unclassified rider
        // can lead until a classified one turns up. Positions 0, 3, 1 in slots 0, 1, 2 make the
        // leader 0, then 1, then 2. On a tie the lower slot stays.
        const int rank = position > 0 ? position : INT_MAX - 1;
        if (rank < best) {
            best = rank;
            t->leader = i;
        }
    }
}

// Fills the same values from the client's race event. For an event kind or session without a
// branch below, boardValue keeps the zero set by the caller.
void Live(Trackside* t)
{
    RaceCliGetPitExitLight(&t->pitExitLight);
    RaceCliGetStartLights(&t->startLights);
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    t->eventKind = header.kind;
    int state = 0;
    RaceCliGetCurrentSession(&t->session, &state);
    int elapsed = 0;
    RaceCliGetSessionElapsed(t->session, &elapsed);
    // A testing day counts up with the elapsed time, while the timed weekend sessions count down
    // from their length.
    if (t->eventKind == RACE_KIND_TESTING_DAY) {
        t->boardValue = elapsed;
    } else if (t->eventKind == RACE_KIND_RACE_WEEKEND && t->session >= RACE_SESSION_PRACTICE &&
               t->session <= RACE_SESSION_WARMUP) {
        int minutes = 0;
        RaceCliGetSessionLength(t->session, &minutes);
        t->boardValue = RaceTimeLeftMs(minutes, elapsed);
    } else if (t->eventKind == RACE_KIND_RACE_WEEKEND && t->session == RACE_SESSION_RACE) {
        int laps = 0, first = 0, done = 0;
        RaceCliGetRaceLaps(t->session, &laps);
        if (RaceCliGetClassifiedEntry(t->session, 0, &first) == 0)
            RaceCliGetLapCount(first, t->session, &done);
        // With 12 laps to run and 5 done by the first classified rider, the board gets 7. With
        // nobody classified, done stays 0 and the full distance shows.
        t->boardValue = laps - done;
    }
    for (int i = 0; i < TOWER_ROWS; ++i) {
        int number = 0;
        // Places nobody holds yet are set to 0.
        t->tower[i] = RaceCliGetClassifiedEntry(t->session, i, &number) == 0 ? number : 0;
    }
    int level = 0;
    // The posts show one flag for the whole track: the highest-ranked line flag among the counted
    // riders. positionFlag is fetched only because the call returns both.
    for (const RiderSlot& s : CliSlots()) {
        int positionFlag = 0, lineFlag = 0;
        if (Counted(s) && RaceCliGetRiderFlags(s.raceNumber, &positionFlag, &lineFlag) == 0 &&
            LevelOfFlag(lineFlag) > level)
            level = LevelOfFlag(lineFlag);
    }
    t->flag = FlagOfLevel(level);
    t->leader = TscFindLeaderSlot(t->session);
}

} // namespace

int RplUpdateTrackside()
{
    // Zeroed first, since Live does not set boardValue on every path.
    Trackside t{};
    if (gReplayClock.live)
        Live(&t);
    else
        Recorded(&t);
    TscSetPitExitLight(t.pitExitLight);
    TscSetStartLights(t.startLights);
    // The first argument picks what the board shows: 1 a time, 2 laps, 0 neither. For other event
    // kinds the board is not touched.
    if (t.eventKind == RACE_KIND_TESTING_DAY)
        TscDrawBoardClock(1, t.boardValue);
    else if (t.eventKind == RACE_KIND_RACE_WEEKEND) {
        if (t.session >= RACE_SESSION_PRACTICE && t.session <= RACE_SESSION_WARMUP)
            TscDrawBoardClock(1, t.boardValue);
        else if (t.session == RACE_SESSION_RACE)
            TscDrawBoardClock(2, t.boardValue);
        else
            TscDrawBoardClock(0, 0);
    }
    TscDrawBoardPositions(t.tower);
    TscUpdateTrackCamera(t.leader);
    // The posts run on the replay clock, turned from milliseconds into seconds: 12500 gives 12.5.
    TscUpdateFlagPosts(0.0f, 0, t.flag, static_cast<float>(gReplayClock.clockMs) / 1000.0f);
    return 0;
}
