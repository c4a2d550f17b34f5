// The race event's notifications on the server: every one goes to all
// clients as a race message and into the race-data stream; laps and the race
// result go to the master servers, session changes to the console, the
// session's weather to the server world, and each phase change saves the
// results.
#include <cstdio>
#include <cstring>

#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_records.h"
#include "game/multiplayer/srv_results.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/multiplayer/srv_weather.h"
#include "game/race/race_notices.h"
#include "game/race/race_queries.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

// Every broadcast below carries this class number, with the notice code passed beside it to tell
// the records apart.
constexpr int RACE_MESSAGE_CLASS = 10;
// Room for one message to the master servers. The builders get it as their limit, and a result of
// 0 means there is nothing to send.
constexpr int MASTER_MESSAGE_SIZE = 2000;

// Bytes to broadcast for a notice code. The table is indexed by the code itself, so slot 0 is only
// padding: code 4 gives 16, while 0 or 9 gives 0. A notice record that changes size needs its
// entry here changed too.
int NoticeSize(int code)
{
    static const int sizes[] = {0, 40, 20, 20, 16, 228, 228, 40, 4};
    return code >= 1 && code <= 8 ? sizes[code] : 0;
}

// Each rider row's open lap mark in the replay, -1 none.
int gLapMarks[SRV_CLIENTS_MAX];
// Static storage starts at 0, which would pass for an open mark, so this flag tells whether the
// rows have been set to -1 yet.
int gMarksReady;
int gSessionStartClock;

// Returns a reference, so callers can hand the row's slot on by address. The first call sets all
// rows to -1. Go through here rather than reading gLapMarks directly, and pass only a row already
// checked to be 0 or more.
int& LapMark(int row)
{
    if (!gMarksReady) {
        for (int& m : gLapMarks)
            m = -1;
        gMarksReady = 1;
    }
    return gLapMarks[row];
}

bool ReplayRecording()
{
    return gSrvDedicated && gSrvRecordReplay;
}

int Kind()
{
    return gRaceSrv.header.kind;
}

// The clock text is always fetched, though SrvFormatSessionLine uses it only for some phases.
void PrintSessionLine(int session, int phase)
{
    char line[200];
    SrvFormatSessionLine(line, sizeof line, Kind(), session, phase, CliFormatClock());
    DedConsolePrint(line);
}

// Hands the session's weather to both the physics world and the race state, so that the two agree.
// With no weather for the session, both keep what they had.
void ApplySessionWeather(int session)
{
    const SessionWeather* w = SrvGetSessionWeather(session);
    if (!w)
        return;
    EngPhyWorldSetWeather(SERVER_WORLD, w);
    RaceSrvSetSessionConditions(session, w->condition, w->airTemperature, w->trackTemperature, w->windSpeed,
                                w->windDirection);
}

// Temperatures lose their fraction by the cast. In Fahrenheit the cast comes before the 32 is
// added: 20.5 C gives 36.9, cut to 36, and prints as 68.
void PrintWeatherLines(int session)
{
    const SessionWeather* w = SrvGetSessionWeather(session);
    if (!w)
        return;
    static const char* const words[] = {"Clear", "Cloudy", "Rain"};
    char line[120];
    // A condition outside 0 to 2 prints an empty word instead of reading past the table.
    std::snprintf(line, sizeof line, "Conditions: %s",
                  w->condition >= 0 && w->condition < 3 ? words[w->condition] : "");
    DedConsolePrint(line);
    // A dedicated server has no profile: always Celsius.
    if (!gSrvDedicated && gProfileSettings.units == 1)
        std::snprintf(line, sizeof line, "Air Temperature: %d F - Ground Temperature: %d F",
                      static_cast<int>(w->airTemperature * 1.8f) + 32,
                      static_cast<int>(w->trackTemperature * 1.8f) + 32);
    else
        std::snprintf(line, sizeof line, "Air Temperature: %d C - Ground Temperature: %d C",
                      static_cast<int>(w->airTemperature), static_cast<int>(w->trackTemperature));
    DedConsolePrint(line);
}

void OnLap(const RaceLapNotice* n)
{
    const int row = SrvFindConnectedRider(n->raceNumber);
    // Laps with bit 0 of lapFlags set, and laps of riders without a connected row, are not
    // reported to the master servers. The row is also needed by SrvBuildLapData, which indexes the
    // client table with it unchecked.
    if ((n->lapFlags & 1) == 0 && row >= 0) {
        // Zeroed first because the result of the query below is not checked.
        LapRecord last{};
        RaceSrvGetLastLap(n->raceNumber, n->session, &last);
        uint8_t message[MASTER_MESSAGE_SIZE];
        const int length = SrvBuildLapData(message, sizeof message, row, &last);
        if (length > 0)
            EngMstSendToMasters(message, length);
    }
    SrvLiveEmitLap(n);
    // One lap's end is the next lap's start: the open mark is closed with this lap's count and
    // time, then a new one is opened in the same slot. A row still at -1 has nothing to close and
    // only opens.
    if (ReplayRecording() && row >= 0) {
        if (LapMark(row) >= 0)
            RplCloseMark(LapMark(row), n->lapCount, RplLapMarkMs(n->lapTime));
        RplOpenLapMark(&LapMark(row), n->session, gSrvClients[row].replayRider);
    }
}

// Track and weather are set before the server info is published and clients hear of the session,
// so both describe the new state.
void OnSessionStart(const RaceSessionInfo* info)
{
    SrvEventState& st = gSrvEventState;
    const int kind = Kind();
    // The first session prepares the track and clears the flag. Later, only a return to waiting on
    // a testing day or race weekend restarts it, so a first session that is itself the waiting one
    // does not do both.
    if (st.firstSession) {
        SrvPrepareSessionTrack(0);
        st.firstSession = 0;
    } else if ((kind == RACE_KIND_TESTING_DAY || kind == RACE_KIND_RACE_WEEKEND) &&
               info->session == RACE_SESSION_WAITING) {
        SrvRestartSessionTrack(gSrvEvent.persistentSurface);
    }
    ApplySessionWeather(info->session);
    SrvPublishServerInfo();
    PrintSessionLine(info->session, info->state);
    PrintWeatherLines(info->session);
    EngNetServerBroadcastGameMessage(RACE_MESSAGE_CLASS, RACE_NOTIFY_SESSION, info, NoticeSize(RACE_NOTIFY_SESSION));
    SrvLiveEmitSession(info);
    SrvLiveEmitWeather(info->session);
    // The clock is stored only while a replay is recorded, otherwise SrvSessionStartClock keeps
    // returning the earlier value.
    if (ReplayRecording()) {
        int first = 0;
        RplGetClock(&first, &gSessionStartClock);
        RplMarkSession(info->session);
    }
    if (st.collisionMode)
        EngPhyEventBufferReset(SERVER_WORLD, st.serverTime);
}

// A phase change inside a session. Unlike OnSessionStart it leaves track and weather alone.
void OnSessionState(const RaceSessionInfo* info)
{
    EngNetServerBroadcastGameMessage(RACE_MESSAGE_CLASS, RACE_NOTIFY_SESSION_STATE, info,
                                     NoticeSize(RACE_NOTIFY_SESSION_STATE));
    // The result goes out on the step to race over in a race weekend's race, not on the later
    // complete phase.
    if (Kind() == RACE_KIND_RACE_WEEKEND && info->session == RACE_SESSION_RACE && info->state == RACE_PHASE_RACE_OVER) {
        uint8_t message[MASTER_MESSAGE_SIZE];
        const int length = SrvBuildRaceData(message, sizeof message);
        if (length > 0)
            EngMstSendToMasters(message, length);
    }
    SrvLiveEmitSession(info);
    PrintSessionLine(info->session, info->state);
    SrvSaveResults(0);
}

} // namespace

// 0 until a session has started with the replay recording.
int SrvSessionStartClock()
{
    return gSessionStartClock;
}

// Row of the first client in use that rides, not spectates, under this number, or -1. Callers must
// test for -1 before indexing gSrvClients or the lap marks.
int SrvFindConnectedRider(int raceNumber)
{
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i) {
        const ServerClient& c = gSrvClients[i];
        if (c.inUse == 1 && !c.spectator && c.raceNumber == raceNumber)
            return i;
    }
    return -1;
}

// Builds "name: state" or "name - clock". A running practice at clock 12:30 reads "Practice: In
// Progress - 12:30", the waiting session "Waiting - 12:30".
void SrvFormatSessionLine(char* out, int size, int kind, int session, int phase, const char* clock)
{
    static const char* const weekend[] = {"Waiting", "Practice", "Qualify", "Warmup", "Race"};
    const char* name = "";
    if (session == 0)
        name = "Waiting";
    else if (kind == RACE_KIND_TESTING_DAY)
        name = "Testing Day";
    else if (session > 0 && session <= 4)
        name = weekend[session];
    // Stays empty for a phase that no case below covers, and the line then ends after the colon.
    char state[80] = "";
    // Sessions 1 to 3 and the race are kept apart because the same phase reads differently:
    // running shows the clock in a timed session but not in the race.
    const bool timed = kind == RACE_KIND_RACE_WEEKEND && session >= 1 && session <= 3;
    const bool race = kind == RACE_KIND_RACE_WEEKEND && session == RACE_SESSION_RACE;
    if (session == 0 || kind == RACE_KIND_TESTING_DAY)
        std::snprintf(state, sizeof state, " - %s", clock);
    else if (timed && phase == RACE_PHASE_RUNNING)
        std::snprintf(state, sizeof state, "In Progress - %s", clock);
    else if (timed && phase == RACE_PHASE_SESSION_COMPLETE)
        std::snprintf(state, sizeof state, "Complete");
    else if (race && phase == RACE_PHASE_SIGHTING_LAP)
        std::snprintf(state, sizeof state, "Sighting Lap - %s", clock);
    else if (race && phase == RACE_PHASE_WARMUP_LAP)
        std::snprintf(state, sizeof state, "Warmup Lap");
    else if (race && phase == RACE_PHASE_PRE_START)
        std::snprintf(state, sizeof state, "Pre-Start - %s", clock);
    else if (race && phase == RACE_PHASE_START_SEQUENCE)
        std::snprintf(state, sizeof state, "Start Sequence");
    else if (race && phase == RACE_PHASE_RUNNING)
        std::snprintf(state, sizeof state, "In Progress");
    else if (race && phase == RACE_PHASE_RACE_OVER)
        std::snprintf(state, sizeof state, "Race Over - %s", clock);
    else if (race && phase == RACE_PHASE_COMPLETE)
        std::snprintf(state, sizeof state, "Complete");
    // A state that starts with a blank brings its own " - " separator, so it is joined without the
    // colon.
    std::snprintf(out, static_cast<size_t>(size), state[0] == ' ' ? "%s%s" : "%s: %s", name, state);
}

// Entry point for the notices. The code decides how record is read, so the caller must pass the
// type that belongs to it. A null record or a code outside 1 to 8 is dropped, and the result is 0
// in every case.
int SrvOnEventNotification(int code, const void* record)
{
    if (!record || code < 1 || code > 8)
        return 0;
    // These three are broadcast in their own handlers instead, at a chosen point among the other
    // steps. Adding one here would send it twice.
    if (code != RACE_NOTIFY_SESSION && code != RACE_NOTIFY_SESSION_STATE && code != RACE_NOTIFY_ENTRY_REMOVED)
        EngNetServerBroadcastGameMessage(RACE_MESSAGE_CLASS, code, record, NoticeSize(code));
    switch (code) {
    case RACE_NOTIFY_LAP:
        OnLap(static_cast<const RaceLapNotice*>(record));
        break;
    case RACE_NOTIFY_LAP_START:
        // Opens a mark without closing one, as no lap has been completed yet at this point.
        if (ReplayRecording()) {
            const auto* n = static_cast<const RaceLapStartNotice*>(record);
            const int row = SrvFindConnectedRider(n->raceNumber);
            if (row >= 0)
                RplOpenLapMark(&LapMark(row), n->session, gSrvClients[row].replayRider);
        }
        break;
    case RACE_NOTIFY_SPLIT:
        SrvLiveEmitSplit(static_cast<const RaceSplitNotice*>(record));
        break;
    case RACE_NOTIFY_SPEED:
        SrvLiveEmitSpeed(static_cast<const RaceSpeedNotice*>(record));
        break;
    case RACE_NOTIFY_SESSION:
        OnSessionStart(static_cast<const RaceSessionInfo*>(record));
        break;
    case RACE_NOTIFY_SESSION_STATE:
        OnSessionState(static_cast<const RaceSessionInfo*>(record));
        break;
    case RACE_NOTIFY_COMMUNICATION:
        SrvLiveEmitComm(static_cast<const RaceCommNotice*>(record));
        break;
    case RACE_NOTIFY_ENTRY_REMOVED: {
        int32_t raceNumber = 0;
        // Copied bytewise, so the record needs no particular alignment; the race number is its
        // first four bytes.
        std::memcpy(&raceNumber, record, sizeof raceNumber);
        // The row must be found before its number is cleared. Afterwards lookups by the old number
        // no longer reach this client.
        const int row = SrvFindConnectedRider(raceNumber);
        if (row >= 0)
            gSrvClients[row].raceNumber = 0;
        EngNetServerBroadcastGameMessage(RACE_MESSAGE_CLASS, code, record, NoticeSize(code));
        SrvLiveEmitEntryRemove(raceNumber);
        break;
    }
    default:
        break;
    }
    return 0;
}
