/*
 * Packs race changes into fixed-layout records and hands each one to the installed hook. The
 * builders fill a zeroed record on their own stack and pass its address to RaceNotify, which calls
 * the hook before returning. With no hook installed the record is simply dropped, so callers need
 * no check of their own.
 */
#include "game/race/race_notices.h"

RaceNotifyHook gRaceNotifyHook = nullptr;

void RaceNotify(int code, const void* record)
{
    if (gRaceNotifyHook)
        gRaceNotifyHook(code, record);
}

// lap is read without a null check, so the caller must have a real record.
void RaceNotifyLap(int raceNumber, int session, const LapRecord* lap, int lapCount)
{
    RaceLapNotice n = {};
    n.raceNumber = raceNumber;
    n.session = session;
    n.lapFlags = lap->flags;
    n.totalTime = lap->totalTime;
    n.lapTime = lap->lapTime;
    for (int k = 0; k < 3; k++)
        n.split[k] = lap->split[k];
    n.topSpeed = lap->topSpeed;
    n.lapCount = lapCount;
    RaceNotify(RACE_NOTIFY_LAP, &n);
}

void RaceNotifyLapStart(int raceNumber, int session, int kind, int value, float time)
{
    RaceLapStartNotice n = {};
    n.raceNumber = raceNumber;
    n.session = session;
    n.value = value;
    n.kind = kind;
    n.time = time;
    RaceNotify(RACE_NOTIFY_LAP_START, &n);
}

void RaceNotifySplit(int raceNumber, int session, int lapCount, int split, float time)
{
    RaceSplitNotice n = {};
    n.raceNumber = raceNumber;
    n.session = session;
    n.lapCount = lapCount;
    n.split = split;
    n.time = time;
    RaceNotify(RACE_NOTIFY_SPLIT, &n);
}

void RaceNotifySpeed(int raceNumber, int session, int lapCount, float speed)
{
    RaceSpeedNotice n = {};
    n.raceNumber = raceNumber;
    n.session = session;
    n.lapCount = lapCount;
    n.speed = speed;
    RaceNotify(RACE_NOTIFY_SPEED, &n);
}

void RaceNotifyEntryRemoved(int raceNumber)
{
    // This record is a bare number with no struct around it.
    const int32_t number = raceNumber;
    RaceNotify(RACE_NOTIFY_ENTRY_REMOVED, &number);
}
