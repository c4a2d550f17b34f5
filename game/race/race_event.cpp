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

namespace {

// Where each race number of the server's and the client's event was found
// last. Entries move and change in place all over the race code, so a hint
// is only a guess, checked against the entry it names before it is taken;
// race numbers are unique within an event, so a checked hint is the entry.
constexpr int kHintNumbers = 128;
struct EntryHints {
    int8_t at[2][kHintNumbers]; // index + 1; 0 none
};
EntryHints sHints;

int8_t* HintOf(const RaceEvent* event, int raceNumber)
{
    if (raceNumber < 0 || raceNumber >= kHintNumbers)
        return nullptr;
    if (event == &gRaceSrv)
        return &sHints.at[0][raceNumber];
    if (event == &gRaceCli)
        return &sHints.at[1][raceNumber];
    return nullptr;
}

} // namespace

int RaceFindEntry(const RaceEvent* event, int raceNumber)
{
    const int count = event->entryCount < RACE_MAX_ENTRIES ? event->entryCount : RACE_MAX_ENTRIES;
    int8_t* hint = HintOf(event, raceNumber);
    if (hint && *hint > 0 && *hint <= count && event->entries[*hint - 1].raceNumber == raceNumber)
        return *hint - 1;
    for (int i = 0; i < count; i++) {
        if (event->entries[i].raceNumber == raceNumber) {
            if (hint)
                *hint = static_cast<int8_t>(i + 1);
            return i;
        }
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
