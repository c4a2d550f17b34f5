#include "game/race/race_event.h"

#include <cstring>

#include "engine/core/mem.h"
#include "engine/core/str.h"

RaceEvent gRaceSrv;
RaceEvent gRaceCli;

RaceSession* RaceGetSession(RaceEvent* event, int sessionType)
{
    switch (event->header.kind) {
    case RACE_KIND_TESTING_DAY:
        return sessionType == RACE_SESSION_WAITING ? &event->sessions[0] : &event->testing;
    case RACE_KIND_RACE_WEEKEND:
        if (sessionType < 0 || sessionType >= RACE_SESSION_COUNT)
            return nullptr;
        return &event->sessions[sessionType];
    default:
        return nullptr;
    }
}

int RaceFindEntry(const RaceEvent* event, int raceNumber)
{
    for (int i = 0; i < event->entryCount && i < RACE_MAX_ENTRIES; i++) {
        if (event->entries[i].raceNumber == raceNumber)
            return i;
    }
    return -1;
}

RaceTiming* RaceTimingOf(RaceEvent* event, RaceSession* session, int entryIndex)
{
    if (!session || entryIndex < 0 || entryIndex >= event->entryCount || entryIndex >= RACE_MAX_ENTRIES)
        return nullptr;
    return &session->timing[entryIndex];
}

void RaceClearSessionRecord(RaceEvent*, RaceSession* session)
{
    // Blocks past entryCount are zero by the packing rule; freeing all of them
    // costs nothing and leaks nothing should that ever slip.
    for (RaceTiming& t : session->timing)
        MemFree(t.lapRecords);
    MemFree(session->contacts);
    std::memset(session, 0, sizeof(*session));
}

void RaceClear(RaceEvent* event)
{
    // Every record, the waiting session's too: contacts recorded while
    // waiting, or a lap appended to session 0, grow arrays there as well.
    RaceClearSessionRecord(event, &event->testing);
    for (RaceSession& session : event->sessions)
        RaceClearSessionRecord(event, &session);
    std::memset(event, 0, sizeof(*event));
}

void RaceSrvClear()
{
    RaceClear(&gRaceSrv);
}

void RaceCliClear()
{
    RaceClear(&gRaceCli);
}

void RaceCliInit(int trackWorld, const char* trackName, float trackLength)
{
    RaceClear(&gRaceCli);
    gRaceCli.track = trackWorld;
    StrCopy(gRaceCli.trackName, sizeof(gRaceCli.trackName), trackName ? trackName : "");
    gRaceCli.trackLength = trackLength;
}
