// Timing on the authoritative event: the track's timing file read at
// initialisation, each entry's position state fed by samples every server
// frame, crossings of the finish, split, speed-trap, pit-lane and checkpoint
// lines, and the lap list of an entry with its best lap, sectors and speed.
#pragma once

#include "game/race/race_event.h"
#include "game/race/race_notices.h"

enum { RACE_SAMPLE_RESET = 1, RACE_SAMPLE_HOLD = 2 };

// Which line RaceTestLine tests.
enum { RACE_LINE_FINISH = 0, RACE_LINE_SPEED_TRAP = 1, RACE_LINE_SPLIT = 2 };

// Codes of RaceCheckFinishLine.
enum {
    RACE_FINISH_NONE = 0,
    RACE_FINISH_TIMING_STARTS = 1, // timed mode: the lap clock starts
    RACE_FINISH_RACE_STARTED = 2,  // race: first crossing after the start
    RACE_FINISH_BACK_IN_FRONT = 3, // behindFinish now 0
    RACE_FINISH_BEHIND = 4,        // behindFinish now 1
};

// Limit of the pit lane, 80 km/h, compared in double precision.
constexpr double RACE_PIT_SPEED_LIMIT = 22.22222222222222;

// Zero-fills gRaceSrv (freeing its arrays), sets the track and reads the
// timing file at path (slash-key format); installs hook in every case. 0, or
// 1 when the file cannot be opened: the geometry stays empty, logged.
int RaceSrvInit(int trackWorld, const char* trackName, float trackLength, const char* timingPath, RaceNotifyHook hook);
void RaceSrvGetLinesChecksum(int* checksum);
// The centre-line distances of the finish line, the three splits and the
// speed trap as the timing file at path gives them: a client must name them
// before the server's lines arrive. 0, or 1 (all 0) when the file does not
// open.
int RaceReadTimingDistances(const char* timingPath, float* finish, float* splits, float* speedTrap);
// World ends of a line from the track; a failed query leaves both ends at
// zero, so the line is never crossed (logged). 0 or 1.
int RaceComputeLineEnds(RaceEvent* event, TimingLine* line);

// A sample of an entry: kind 1 reset, 2 hold, else a position. wheels: six
// floats (first wheel point, second), heading three; both may be null for
// resets and holds. 0, or 1 for an unknown race number or a position sample
// without its points.
int RaceSrvSetEntryPosition(int raceNumber, int kind, const float* wheels, const float* heading, float speed,
                            int fallen);
int RaceCliSetEntryPosition(int raceNumber, int kind, const float* wheels, const float* heading, float speed,
                            int fallen);
void RaceSetPositionSample(RaceEvent* event, RacePositionState* pos, int kind, const float* wheels,
                           const float* heading, float speed, int fallen);
// The position of a rider on the track for one frame, with the low byte of
// his bike's placement counter, which every placement of the bike changes.
// *seen keeps that byte between frames: 0 for none (set it to 0 whenever the
// rider leaves the track), else 256 + the byte. A changed byte means the bike
// was put somewhere else since the last frame (the reset key's pick-up or
// guide point, a track marker): outside the race the running lap is then
// worthless (in the race a reset costs no lap), and the jump crosses lines
// backward only, so a bike put back behind a line is behind it, and one put
// ahead passes no line and skips the track it jumped (its race lap then
// counts for nothing). 0, or 1 as RaceSrvSetEntryPosition.
int RaceSrvSetRidingPosition(int raceNumber, int placement, int* seen, const float* wheels, const float* heading,
                             float speed, int fallen);
int RaceCliSetRidingPosition(int raceNumber, int placement, int* seen, const float* wheels, const float* heading,
                             float speed, int fallen);
// End of an authoritative update: this frame's position becomes the previous
// one, onTrackMs advances.
void RaceShiftFrame(RaceEvent* event, int frameMs);

// Signed distance of point from the line A-B in the x-z plane.
void RaceLineSide(const float* point, const float* a, const float* b, float* side);
// 1 when the last frame's movement crossed the line, with its direction and
// the fraction of the movement at the crossing; 0 while held or without a
// crossing.
int RaceCrossLine(const RacePositionState* pos, const TimingLine* line, int* backward, float* fraction);
// Crossing with the behind-the-line memory of the finish (which 0), the
// speed trap (1) or split `split` (2): 0 none, 1 a counting crossing, 2 a
// crossing that cancels or is cancelled. behindFlag, when given, receives the
// flag's new value (and the result is not cut to 0 behind the line).
int RaceTestLine(RaceEvent* event, RacePositionState* pos, int which, int split, float* fraction, int* behindFlag);

int RaceCheckSpeedTrap(RaceEvent* event, RaceSession* session, RacePositionState* pos, int frameMs, float* speed);
int RaceCheckSplit(RaceEvent* event, RaceSession* session, RacePositionState* pos, int split, int frameMs,
                   float* splitTime, float* sessionTime);
void RaceCheckCheckpoint(RaceEvent* event, RacePositionState* pos, int index);
// Sum of the penalties of the checkpoints missed this lap; 1 when any.
int RaceSumMissedCheckpoints(const RaceEvent* event, const RacePositionState* pos, float* seconds);
void RaceClearCheckpoints(RacePositionState* pos);
// The finish line in timed (raceMode 0) or race mode; 1 when a lap was
// completed (lapTime set, 0 for an invalid timed lap), with the crossing
// time, the code and the seconds of missed checkpoints (race mode).
int RaceCheckFinishLine(RaceEvent* event, RaceSession* session, int raceMode, RacePositionState* pos,
                        RaceTiming* timing, int frameMs, float* lapTime, float* crossingTime, int* code,
                        float* checkpointSeconds);
// 1 at a pit-out crossing after a pit-in crossing, with speeding (1 when the
// highest speed in the lane was over the limit) and that speed.
int RaceCheckPitLane(RaceEvent* event, RacePositionState* pos, int* speeding, float* topSpeed);

// Into the lap in progress of an entry; 0, or 1 for an unknown number, no
// session, a finished race entry or no memory for the record.
int RaceSetLapSpeed(RaceEvent* event, int raceNumber, int sessionType, float speed);
int RaceSetLapSplit(RaceEvent* event, int raceNumber, int sessionType, int split, float splitTime);
// Appends the lap in progress with these times and flags, updates the marks
// and reclassifies; 0, or 1 when refused like RaceSetLapSpeed.
int RaceAddLap(RaceEvent* event, int raceNumber, int sessionType, float lapTime, float totalTime, int flags);
int RaceIsLapValid(const LapRecord* lap);
int RaceIsLapFilled(const LapRecord* lap);
// Record `laps` of a timing block (the lap in progress); null while the
// array does not hold it yet.
LapRecord* RaceLapInProgress(RaceTiming* timing);
