#include "game/race/race_timing.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "engine/core/intersect.h"
#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/race/race_classify.h"
#include "game/race/race_flags.h"
#include "game/race/race_query_common.h"
#include "game/race/race_slots.h"
#include "game/race/race_track.h"
#include "interface/engine_call.h"

namespace {

float ReadFloat(int cfg, const char* format, int n = 0)
{
    char key[112];
    StrPrintfC(key, sizeof(key), format, n);
    float value = 0;
    EngCfgReadFloat(cfg, &value, key);
    return value;
}

int ReadInt(int cfg, const char* key)
{
    int value = 0;
    EngCfgReadInt(cfg, &value, key);
    return value;
}

// The file's counts of stalls, slots and checkpoints fit the record's arrays.
int ReadCount(int cfg, const char* key)
{
    const int count = ReadInt(cfg, key);
    if (count < 0 || count > RACE_MAX_SLOTS) {
        const int kept = count < 0 ? 0 : RACE_MAX_SLOTS;
        RaceLog("race: \"%s\" = %d, %d kept", key, count, kept);
        return kept;
    }
    return count;
}

void ReadLine(RaceEvent* event, int cfg, TimingLine* line, const char* block, int n, const char* lineKey)
{
    char format[64];
    StrPrintfC(format, sizeof(format), "%s/long", block);
    line->along = ReadFloat(cfg, format, n);
    StrPrintfC(format, sizeof(format), "%s/left", block);
    line->left = ReadFloat(cfg, format, n);
    StrPrintfC(format, sizeof(format), "%s/right", block);
    line->right = ReadFloat(cfg, format, n);
    if (lineKey)
        line->line = ReadInt(cfg, lineKey);
    RaceComputeLineEnds(event, line);
}

// Saturating float to int for values from files and callers.
int SaturateInt(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

uint32_t ByteSum(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Little-endian bytes; their sum does not depend on the order anyway.
    return (bits & 0xff) + ((bits >> 8) & 0xff) + ((bits >> 16) & 0xff) + (bits >> 24);
}

uint32_t LineSum(const TimingLine& line)
{
    return ByteSum(line.along) + ByteSum(line.left) + ByteSum(line.right);
}

int LinesChecksum(const RaceEvent& e)
{
    uint32_t sum = LineSum(e.finishLine) + LineSum(e.speedTrap);
    for (const TimingLine& split : e.splitLines)
        sum += LineSum(split);
    sum += LineSum(e.pitIn) + LineSum(e.pitOut);
    for (int i = 0; i < e.checkpointCount; i++)
        sum += LineSum(e.checkpoints[i].line) + ByteSum(e.checkpoints[i].penalty);
    return static_cast<int>(sum);
}

const Vec3* AsVec3(const float* v)
{
    return reinterpret_cast<const Vec3*>(v);
}

// A frame's move and a line whose spans along one axis lie this far apart
// cannot cross: every sample tests a dozen lines, nearly all of them far
// from the bike, and this spares them the intersection. The margin is far
// wider than the intersection's rounding (it refuses crossings at under a
// thousandth of a radian), so no crossing it finds is lost.
constexpr float kApartMargin = 0.5f;

inline bool Apart(float a0, float a1, float b0, float b1)
{
    const bool aLow = a0 < a1;
    const float aMin = aLow ? a0 : a1, aMax = aLow ? a1 : a0;
    const bool bLow = b0 < b1;
    const float bMin = bLow ? b0 : b1, bMax = bLow ? b1 : b0;
    return aMax + kApartMargin < bMin || bMax + kApartMargin < aMin;
}

int* BehindFlagOf(RacePositionState* pos, int which, int split)
{
    switch (which) {
    case RACE_LINE_FINISH:
        return &pos->behindFinish;
    case RACE_LINE_SPEED_TRAP:
        return &pos->behindSpeedTrap;
    default:
        return split >= 0 && split < 3 ? &pos->behindSplit[split] : nullptr;
    }
}

const TimingLine* LineOf(const RaceEvent* event, int which, int split)
{
    switch (which) {
    case RACE_LINE_FINISH:
        return &event->finishLine;
    case RACE_LINE_SPEED_TRAP:
        return &event->speedTrap;
    default:
        return split >= 0 && split < 3 ? &event->splitLines[split] : nullptr;
    }
}

// Session time of a crossing at fraction of this frame's movement, which
// after a hold began that much earlier, where the rider was last seen.
float CrossingTime(const RaceSession* session, const RacePositionState* pos, int frameMs, float fraction)
{
    const float t = static_cast<float>(session->clockMs) / 1000.0f + (static_cast<float>(frameMs) / 1000.0f) * fraction;
    return t - (static_cast<float>(pos->heldMs) / 1000.0f) * (1.0f - fraction);
}

// A rider who stays on for weeks saturates rather than wraps.
// Track a placement may put the bike ahead in a lap without skipping any:
// a fallen bike picked up turned along the track moves its first wheel by up
// to a wheelbase. A peer that places its bike at every state passes it in a
// few frames.
constexpr float kPlacementSlackMetres = 5.0f;

// A line of the main track counts only a crossing from its own stretch: off
// the track beside an infield a rider may pass a line's span from another.
bool OwnStretch(const RaceEvent* event, const RacePositionState* pos, const TimingLine* line)
{
    return line->line != 0 || RaceProgressNear(&pos->progress, event->trackLength, line->along);
}

} // namespace

// ---- Initialisation ---------------------------------------------------------

int RaceComputeLineEnds(RaceEvent* event, TimingLine* line)
{
    std::memset(line->endA, 0, sizeof(line->endA));
    std::memset(line->endB, 0, sizeof(line->endB));
    RaceGround a, b;
    if (RaceQueryGround(event->track, line->line, line->along, line->left, &a) != 0 ||
        RaceQueryGround(event->track, line->line, line->along, line->right, &b) != 0) {
        // Zero ends make a line of no length, which nothing crosses.
        RaceLog("race: no ground for the timing line at %.2f of line %d", line->along, line->line);
        return 1;
    }
    line->endA[0] = a.x;
    line->endA[2] = a.z;
    line->endB[0] = b.x;
    line->endB[2] = b.z;
    return 0;
}

int RaceSrvInit(int trackWorld, const char* trackName, float trackLength, const char* timingPath, RaceNotifyHook hook)
{
    RaceEvent& e = gRaceSrv;
    RaceClear(&e);
    e.track = trackWorld;
    StrCopy(e.trackName, sizeof(e.trackName), trackName ? trackName : "");
    e.trackLength = trackLength;
    // The hook goes in even without timing: sessions, entries and penalties
    // still have to reach the clients.
    gRaceNotifyHook = hook;

    int cfg = 0;
    if (!timingPath || EngCfgOpen(&cfg, timingPath) != 0 || cfg == 0) {
        RaceLog("race: cannot open the timing file \"%s\"", timingPath ? timingPath : "");
        return 1;
    }
    ReadLine(&e, cfg, &e.finishLine, "finish_line", 0, nullptr);
    ReadLine(&e, cfg, &e.speedTrap, "speedtrap_line", 0, nullptr);
    for (int n = 1; n <= 3; n++)
        ReadLine(&e, cfg, &e.splitLines[n - 1], "split%d", n, nullptr);
    ReadLine(&e, cfg, &e.pitIn, "pit_in", 0, "pit_in/line");
    ReadLine(&e, cfg, &e.pitOut, "pit_out", 0, "pit_out/line");

    e.stallCount = ReadCount(cfg, "pit_lane/numstalls");
    const int stallLine = ReadInt(cfg, "pit_lane/line");
    for (int n = 0; n < e.stallCount; n++) {
        TrackSlot& s = e.stalls[n];
        s.line = stallLine;
        s.along = ReadFloat(cfg, "pit_lane/start_stall%d/long", n);
        s.lat = ReadFloat(cfg, "pit_lane/start_stall%d/lat", n);
        s.angle = ReadFloat(cfg, "pit_lane/start_stall%d/angle", n);
        RaceComputeSlotPose(&e, &s, RACE_STALL_WIDTH, RACE_STALL_LENGTH);
    }
    e.pitBoardLine = ReadInt(cfg, "pit_board/line");
    for (int n = 0; n < e.stallCount; n++) {
        e.pitBoards[n][0] = ReadFloat(cfg, "pit_board/stall%d/long", n);
        e.pitBoards[n][1] = ReadFloat(cfg, "pit_board/stall%d/lat", n);
    }
    e.pitBoardHeight = ReadFloat(cfg, "pit_board/height");

    e.gridSlotCount = ReadCount(cfg, "starting_grid/numstalls");
    for (int n = 0; n < e.gridSlotCount; n++) {
        TrackSlot& s = e.gridSlots[n];
        s.along = ReadFloat(cfg, "starting_grid/stall%d/long", n);
        s.lat = ReadFloat(cfg, "starting_grid/stall%d/lat", n);
        RaceComputeSlotPose(&e, &s, RACE_GRID_SLOT_WIDTH, RACE_GRID_SLOT_LENGTH);
    }

    e.checkpointCount = ReadCount(cfg, "num_checkpoints");
    for (int n = 0; n < e.checkpointCount; n++) {
        Checkpoint& c = e.checkpoints[n];
        ReadLine(&e, cfg, &c.line, "checkpoint%d", n, nullptr);
        c.penalty = ReadFloat(cfg, "checkpoint%d/penalty", n);
    }
    EngCfgClose(cfg);

    e.timeAllowance = SaturateInt(e.trackLength * 30.0f + 45000.0f);
    e.linesChecksum = LinesChecksum(e);
    return 0;
}

int RaceReadTimingDistances(const char* timingPath, float* finish, float* splits, float* speedTrap)
{
    *finish = *speedTrap = 0.0f;
    for (int n = 0; n < 3; n++)
        splits[n] = 0.0f;
    int cfg = 0;
    if (!timingPath || EngCfgOpen(&cfg, timingPath) != 0 || cfg == 0)
        return 1;
    *finish = ReadFloat(cfg, "finish_line/long");
    *speedTrap = ReadFloat(cfg, "speedtrap_line/long");
    for (int n = 1; n <= 3; n++)
        splits[n - 1] = ReadFloat(cfg, "split%d/long", n);
    EngCfgClose(cfg);
    return 0;
}

void RaceSrvGetLinesChecksum(int* checksum)
{
    *checksum = gRaceSrv.linesChecksum;
}

// ---- Line crossings ---------------------------------------------------------

void RaceLineSide(const float* point, const float* a, const float* b, float* side)
{
    const Vec3 d = {b[0] - a[0], 0, b[2] - a[2]};
    const Vec3 raw = {-d.z, 0, d.x};
    Vec3 n = {0, 0, 0};
    Vec3Normalize(&n, &raw);
    *side = n.x * (point[0] - a[0]) + n.z * (point[2] - a[2]);
}

[[gnu::always_inline]] static inline int CrossLine(const RacePositionState* pos, const TimingLine* line, int* backward,
                                                   float* fraction)
{
    *backward = 0;
    *fraction = 0;
    if (pos->held || Apart(pos->prevPosition[0], pos->position[0], line->endA[0], line->endB[0]) ||
        Apart(pos->prevPosition[2], pos->position[2], line->endA[2], line->endB[2]))
        return 0;
    float s, t;
    if (MthSegIntersect2D(AsVec3(pos->prevPosition), AsVec3(pos->position), AsVec3(line->endA), AsVec3(line->endB), &s,
                          &t) != 0)
        return 0;
    if (s < 0 || s > 1 || t < 0 || t > 1)
        return 0;
    float before, after;
    RaceLineSide(pos->prevPosition, line->endA, line->endB, &before);
    RaceLineSide(pos->position, line->endA, line->endB, &after);
    // A point on the line counts as past it: a rider whose sample lands on
    // the line crosses once, forward, not backward twice.
    if (before < 0 && after >= 0) {
        // A bike put ahead did not ride over the line.
        if (pos->placed)
            return 0;
        *backward = 0;
    } else if (before >= 0 && after < 0) {
        *backward = 1;
    } else {
        return 0;
    }
    *fraction = s;
    return 1;
}

int RaceCrossLine(const RacePositionState* pos, const TimingLine* line, int* backward, float* fraction)
{
    return CrossLine(pos, line, backward, fraction);
}

int RaceTestLine(RaceEvent* event, RacePositionState* pos, int which, int split, float* fraction, int* behindFlag)
{
    const TimingLine* line = LineOf(event, which, split);
    int* flag = BehindFlagOf(pos, which, split);
    if (behindFlag)
        *behindFlag = flag ? *flag : 0;
    if (!line || !flag)
        return 0;
    int backward;
    float f;
    if (!CrossLine(pos, line, &backward, &f) || !OwnStretch(event, pos, line))
        return 0;
    int cancels = 0;
    if (!backward) {
        if (*flag == 1) {
            *flag = 0;
            cancels = 1;
        }
        *fraction = f;
    } else {
        *flag = 1;
        cancels = 1;
    }
    if (behindFlag)
        *behindFlag = *flag;
    else if (*flag == 1)
        return 0;
    return cancels ? 2 : 1;
}

int RaceCheckSpeedTrap(RaceEvent* event, RaceSession*, RacePositionState* pos, int, float* speed)
{
    *speed = 0;
    float fraction = 0;
    if (RaceTestLine(event, pos, RACE_LINE_SPEED_TRAP, 0, &fraction, nullptr) == 0 || pos->noTimedLap != 0)
        return 0;
    *speed = pos->prevSpeed + fraction * (pos->speed - pos->prevSpeed);
    return 1;
}

int RaceCheckSplit(RaceEvent* event, RaceSession* session, RacePositionState* pos, int split, int frameMs,
                   float* splitTime, float* sessionTime)
{
    *splitTime = 0;
    *sessionTime = 0;
    float fraction = 0;
    if (RaceTestLine(event, pos, RACE_LINE_SPLIT, split, &fraction, nullptr) == 0)
        return 0;
    const float t = CrossingTime(session, pos, frameMs, fraction);
    if (pos->noTimedLap == 0) {
        *splitTime = t - pos->lapStart;
        *sessionTime = t;
    }
    return 1;
}

void RaceCheckCheckpoint(RaceEvent* event, RacePositionState* pos, int index)
{
    if (index < 0 || index >= event->checkpointCount || index >= RACE_MAX_CHECKPOINTS)
        return;
    int backward;
    float fraction;
    const TimingLine* line = &event->checkpoints[index].line;
    if (CrossLine(pos, line, &backward, &fraction) && !backward && OwnStretch(event, pos, line))
        pos->checkpointPassed[index] = 1;
}

int RaceSumMissedCheckpoints(const RaceEvent* event, const RacePositionState* pos, float* seconds)
{
    *seconds = 0;
    int missed = 0;
    for (int i = 0; i < event->checkpointCount && i < RACE_MAX_CHECKPOINTS; i++) {
        if (!pos->checkpointPassed[i]) {
            *seconds += event->checkpoints[i].penalty;
            missed = 1;
        }
    }
    return missed;
}

void RaceClearCheckpoints(RacePositionState* pos)
{
    pos->resetThisLap = 0;
    std::memset(pos->checkpointPassed, 0, sizeof(pos->checkpointPassed));
    pos->behindSpeedTrap = 0;
    for (int& b : pos->behindSplit)
        b = 0;
}

int RaceCheckFinishLine(RaceEvent* event, RaceSession* session, int raceMode, RacePositionState* pos,
                        RaceTiming* timing, int frameMs, float* lapTime, float* crossingTime, int* code,
                        float* checkpointSeconds)
{
    *lapTime = 0;
    *crossingTime = 0;
    *code = RACE_FINISH_NONE;
    *checkpointSeconds = 0;
    float fraction = 0;
    int behind = 0;
    const int r = RaceTestLine(event, pos, RACE_LINE_FINISH, 0, &fraction, &behind);
    if (r == 2) {
        *code = behind ? RACE_FINISH_BEHIND : RACE_FINISH_BACK_IN_FRONT;
        return 0;
    }
    if (r != 1)
        return 0;
    RaceProgressNewLap(&pos->progress);
    const float g = CrossingTime(session, pos, frameMs, fraction);
    int completed = 0;
    if (!raceMode) {
        if (pos->noTimedLap == 0) {
            // A lap started after the end does not count.
            if (session->lengthMs != 0 && static_cast<float>(session->lengthMs) / 1000.0f <= pos->lapStart)
                return 0;
            float missed = 0;
            const int filled = RaceIsLapFilled(RaceLapInProgress(timing));
            if (pos->resetThisLap == 0 && filled && !RaceSumMissedCheckpoints(event, pos, &missed))
                *lapTime = g - pos->lapStart;
            completed = 1;
        } else {
            if (session->lengthMs != 0 && session->clockMs >= session->lengthMs)
                return 0;
            pos->noTimedLap = 0;
            *code = RACE_FINISH_TIMING_STARTS;
        }
        pos->lapStart = g;
        pos->skippedMetres = 0;
        RaceClearCheckpoints(pos);
    } else if (pos->raceStartPending == 0) {
        // A lap the bike was put ahead in skipped track, as one that missed
        // a split: no lap, and the next is timed from this one's start.
        const bool skipped = pos->skippedMetres > kPlacementSlackMetres;
        pos->skippedMetres = 0;
        // A lap whose way went into the pit lane from where the bike stopped
        // has no times of the lines it left out; counted, its mark stays for
        // the caller to flag the lap.
        if (skipped || !(RaceIsLapFilled(RaceLapInProgress(timing)) || timing->stallPlaced)) {
            timing->stallPlaced = 0;
            RaceClearCheckpoints(pos);
            return 0;
        }
        *lapTime = g - pos->lapStart;
        RaceSumMissedCheckpoints(event, pos, checkpointSeconds);
        pos->lapStart = g;
        RaceClearCheckpoints(pos);
        completed = 1;
    } else {
        // The skipped track of the first lap counts from the start, before
        // this crossing.
        pos->raceStartPending = 0;
        timing->stallPlaced = 0;
        RaceClearCheckpoints(pos);
        *code = RACE_FINISH_RACE_STARTED;
    }
    *crossingTime = g;
    return completed;
}

int RaceCheckPitLane(RaceEvent* event, RacePositionState* pos, int* speeding, float* topSpeed)
{
    *speeding = 0;
    *topSpeed = 0;
    int backward;
    float fraction;
    if (CrossLine(pos, &event->pitIn, &backward, &fraction)) {
        pos->inPitLane = 1;
        pos->pitTopSpeed = pos->speed;
        return 0;
    }
    if (pos->inPitLane && CrossLine(pos, &event->pitOut, &backward, &fraction)) {
        pos->inPitLane = 0;
        *speeding = static_cast<double>(pos->pitTopSpeed) > RACE_PIT_SPEED_LIMIT ? 1 : 0;
        *topSpeed = pos->pitTopSpeed;
        return 1;
    }
    if (!pos->inPitLane)
        return 0;
    RaceGround g;
    // No ground found says nothing about the lane: the rider stays in it.
    if (RaceQueryGround(event->track, 0, pos->trackLong, pos->trackLat, &g) == 0 &&
        (g.value.zone < 1 || g.value.zone > 3)) {
        pos->inPitLane = 0;
        return 0;
    }
    if (pos->speed > pos->pitTopSpeed)
        pos->pitTopSpeed = pos->speed;
    return 0;
}
