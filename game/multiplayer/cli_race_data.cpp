// Race data from the server on the client: the game-message classes routed
// to the queue while the world loads or applied at once, the race
// notification handlers, pit stalls and tyre-set wear, the client events of
// disconnections, ejection, entity data and world tiles, and the session's
// default setup. What the server sends is checked before anything is
// applied: an index or a length outside its record changes nothing.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/multiplayer/cli_trainers.h"
#include "game/race/race_client.h"
#include "game/race/race_notices.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

// CliDispatchRaceData takes one message from the engine and either queues it for the world builder
// or hands it to a handler here. The notification handlers usually update the race client's copy
// first, then pass the result to the HUD, the replay and the plug-ins, so later lookups already
// include the new data. The weather kept here is filled by the dispatch and read through
// CliWeatherForSession when a session starts or a setup is chosen. CliOnSession only raises
// sessionChanged; CliSwitchSessionSetup clears it and loads the matching setup.
EventWeather gCliEventWeather;

namespace {

constexpr int RED = 255;
constexpr int TYRE_SETS = 25;
constexpr int WORLD_TILE_ROWS = 4;

// Sizes of the notification records by subtype 1..8.
constexpr int kNotifySizes[8] = {40, 20, 20, 16, 228, 228, 40, 4};

// Copies the bytes instead of casting the pointer, since an offset into a byte buffer need not be
// aligned for an int. There is no bounds check: the offset must lie inside the record.
int32_t ReadInt(const uint8_t* p, int offset)
{
    int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

float ReadFloat(const uint8_t* p, int offset)
{
    float v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

// False as well when there is no local slot, so none of the local rider's HUD and plug-in steps
// run then.
bool IsLocalRider(int raceNumber)
{
    const RiderSlot* s = CliLocalSlot();
    return s && s->raceNumber == raceNumber;
}

// Null when no slot carries the race number; each caller tests for it, because race data can name
// a rider who has no slot.
RiderSlot* SlotOf(int raceNumber)
{
    const int i = CliFindSlotByRaceNumber(raceNumber);
    return i >= 0 ? &gRiderSlots[i] : nullptr;
}

void LogSystem(const char* line, int colour = RED)
{
    CliLogMessage("", line, colour);
}

// Adds a title notification to the log line, which plain LogSystem does not do.
void LogSystemKey(const char* key)
{
    char text[256];
    CliText(key, text, sizeof text);
    LogSystem(text);
    EngSysAddTitleNotification();
}

// Seconds as the server sent them, in milliseconds: a value no time can have
// (not a number, beyond the int range) is held at the nearest the int holds
// (0 for not a number) rather than converted out of range.
int Ms(float seconds)
{
    const float ms = seconds * 1000.0f;
    // Tested before the limits, because every comparison with a NaN is false and it would
    // otherwise reach the cast, which is undefined for it.
    if (std::isnan(ms))
        return 0;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    // The cast drops the fraction: 1.5 seconds gives 1500, and 0.0019 seconds gives 1.
    return static_cast<int>(ms < -kLimit ? -kLimit : ms > kLimit ? kLimit : ms);
}

} // namespace

// The language text of key; a missing key gives the GUI's own placeholder.
void CliText(const char* key, char* out, int size)
{
    // The lookup is given no buffer size, so it writes into a large local array that is then
    // terminated by force; only the copy to the caller is held to size.
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    StrCopy(out, size, text);
}

// Returns 0 when the lap is not the rider's best of the session, 1 when it is, and 2 when that
// rider also leads. If rider 12's best is lap 4, lap 5 gives 0, and lap 4 gives 2 with 12 in front
// and 1 otherwise. The lap must already be stored, as CliOnLap does before asking.
int CliBestLapFlag(int raceNumber, int session, int lapNumber)
{
    LapRecord best{};
    int bestNumber = -1;
    if (RaceCliGetBestLap(raceNumber, session, &best, &bestNumber) != 0 || bestNumber != lapNumber)
        return 0;
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    // Stays -1 if the query finds nobody, which matches no ordinary race number and so gives 1.
    int leader = -1;
    // In these sessions the first classified entry is taken as the leader. The race asks for the
    // entry with the fastest lap instead, since first place there need not hold it.
    if (header.kind == RACE_KIND_TESTING_DAY ||
        (header.kind == RACE_KIND_RACE_WEEKEND && session >= RACE_SESSION_PRACTICE && session <= RACE_SESSION_WARMUP))
        RaceCliGetClassifiedEntry(session, 0, &leader);
    else if (header.kind == RACE_KIND_RACE_WEEKEND && session == RACE_SESSION_RACE)
        RaceCliGetFastestLapEntry(session, 0, &leader);
    else
        return 1;
    return leader == raceNumber ? 2 : 1;
}

// ---- Dispatch -----------------------------------------------------------------

int CliDispatchRaceData()
{
    // Handles at most one message per call and returns 0 whether or not there was one.
    int cls = 0, subtype = 0;
    static uint8_t payload[CLI_PAYLOAD_SIZE];
    // The buffer is static, so it is cleared first: a short message then reads as zeros past its
    // end instead of showing bytes of the one before.
    std::memset(payload, 0, sizeof payload);
    if (EngNetClientGetGameMessage(&cls, &subtype, payload) != 0)
        return 0;
    const bool loading = gCliQueue.loading != 0;
    switch (cls) {
    case 1:
        // Read before anything is queued, because the loading plan that class 3 appends takes its
        // categories, allowed bikes and event kind from this record.
        CliReadServerData();
        CliQueueMessage(CLI_Q_TRACK, 0, 0, payload, 128);
        break;
    case 2:
        CliQueueMessage(CLI_Q_RACE_DATA, 0, 0, payload, 228);
        break;
    case 3:
        // Queued ahead of the plan, so the builder reaches this race data before the first build
        // step.
        CliQueueMessage(CLI_Q_RACE_DATA, 1, 0, payload, 4);
        CliAppendLoadingPlan();
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        // Indexed by class minus 4: class 4 becomes kind 2, and class 7 becomes kind 16. Like
        // classes 1 to 3, 11 and 13 to 15, these are queued whether or not the world is loading.
        static const int kinds[] = {2, 3, 4, 16, 5};
        CliQueueMessage(CLI_Q_RACE_DATA, kinds[cls - 4], 0, payload, CLI_PAYLOAD_SIZE);
        break;
    }
    case 9:
        // Held to what the physics, the sky and the pit pages take before
        // anything reads it: a server can send any bytes.
        std::memcpy(&gCliEventWeather, payload, sizeof gCliEventWeather);
        for (SessionWeather& w : gCliEventWeather.sessions)
            SessionWeatherBound(&w);
        break;
    case 10: {
        // The subtype comes from the message and indexes both tables below, so one outside 1 to 8
        // is dropped here.
        if (subtype < 1 || subtype > 8)
            break;
        static const int kinds[] = {11, 10, 12, 13, 8, 9, 14, 15};
        if (loading) {
            // Only the record's own size is copied: subtype 5 waits as kind 8 with 228 bytes,
            // subtype 8 as kind 15 with 4.
            CliQueueMessage(CLI_Q_RACE_DATA, kinds[subtype - 1], 0, payload, kNotifySizes[subtype - 1]);
            break;
        }
        switch (subtype) {
        case 1:
            CliOnLap(payload);
            break;
        case 2:
            CliOnLapStart(payload);
            break;
        case 3:
            CliOnSplit(payload);
            break;
        case 4:
            CliOnSpeed(payload);
            break;
        case 5:
            CliOnSession(payload);
            // A session the copy refused resets nothing either.
            if (ReadInt(payload, 0) >= 0 && ReadInt(payload, 0) <= 4)
                EngPhyEventBufferReset(CLIENT_WORLD, ReadInt(payload, 16));
            break;
        case 6:
            CliOnSessionState(payload);
            break;
        case 7:
            CliOnCommunication(payload);
            break;
        default:
            // Only subtype 8 can get here, as the check above has dropped everything outside 1 to
            // 8.
            CliOnEntryRemoved(payload);
            break;
        }
        break;
    }
    case 11:
        CliQueueMessage(CLI_Q_RACE_DATA, 33, 0, payload, 604);
        break;
    case 13:
        CliQueueMessage(CLI_Q_RACE_DATA, 34, 0, payload, 404);
        break;
    case 14:
        CliQueueMessage(CLI_Q_RACE_DATA, 31, 0, payload, 60);
        break;
    case 15:
        CliQueueMessage(CLI_Q_RACE_DATA, 32, 0, payload, 404);
        break;
    case 12:
        if (loading)
            CliQueueMessage(CLI_Q_RACE_DATA, 30, 0, payload, 8);
        else
            CliOnEntryPitStall(payload);
        break;
    case 16:
    case 17:
        // The set index is the server's: one outside the table indexes nothing.
        if (subtype < 0 || subtype >= TYRE_SETS)
            break;
        // The class carries the wheel, 16 for wheel 0 and 17 for wheel 1, and the subtype is the
        // set index. The payload is three bytes of wear.
        if (loading)
            CliQueueMessage(CLI_Q_TYRE_WEAR, cls - 16, subtype, payload, 3);
        else
            CliOnTyreSetWear(cls - 16, subtype, payload);
        break;
    case 18:
        CliAddMismatch(payload);
        break;
    default:
        break;
    }
    return 0;
}

// ---- Race notifications ---------------------------------------------------------

int CliOnLap(const void* payload)
{
    // The record is 40 bytes: integers at 0, 4, 8 and 36, floats from 12 to 32, with the three
    // splits at 20.
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    const int raceNumber = ReadInt(p, 0), session = ReadInt(p, 4), flags = ReadInt(p, 8), lapNumber = ReadInt(p, 36);
    const float total = ReadFloat(p, 12), lapTime = ReadFloat(p, 16), topSpeed = ReadFloat(p, 32);
    float splits[3];
    std::memcpy(splits, p + 20, sizeof splits);
    // Stored first, so the best-lap queries below already count this lap; asking earlier would
    // never report a new best as one.
    RaceCliAddLap(raceNumber, session, lapTime, total, splits, topSpeed, flags);

    LapRecord best{};
    int bestNumber = -1;
    RaceCliGetBestLap(raceNumber, session, &best, &bestNumber);
    if (IsLocalRider(raceNumber)) {
        HudOnLap();
        PluginRunLap run{};
        run.lap = lapNumber;
        // Bit 0 of the flags marks an invalid lap; the other bits go only to the race client's
        // copy.
        run.invalid = flags & 1;
        run.lapTime = Ms(lapTime);
        // This record has a plain 0 or 1, while the race lap further down uses the three values of
        // CliBestLapFlag.
        run.best = bestNumber == lapNumber ? 1 : 0;
        EngPlgSendRunLap(&run, static_cast<int>(sizeof run));
        CliTrainerTakeLap(lapTime);
    }
    PluginRaceLap r{};
    r.session = session;
    r.raceNumber = raceNumber;
    r.lap = lapNumber;
    r.invalid = flags & 1;
    r.lapTime = Ms(lapTime);
    for (int i = 0; i < 3; ++i)
        r.split[i] = Ms(splits[i]);
    r.speedTrap = topSpeed;
    r.best = CliBestLapFlag(raceNumber, session, lapNumber);
    EngPlgSendRaceLap(&r, static_cast<int>(sizeof r));

    if (RiderSlot* s = SlotOf(raceNumber)) {
        // The end of one lap is the start of the next. The open mark must be closed first, because
        // opening writes a new one into the same field.
        RplCloseMark(s->lapMark, lapNumber, RplLapMarkMs(lapTime));
        RplOpenLapMark(&s->lapMark, session, s->replayRow);
    }
    return 0;
}

int CliOnLapStart(const void* payload)
{
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    const int raceNumber = ReadInt(p, 0), session = ReadInt(p, 4), value = ReadInt(p, 8), kind = ReadInt(p, 12);
    RaceCliSetLapStart(raceNumber, session, kind, ReadFloat(p, 16), value);
    // Every kind of start is stored above, but only one that starts the clock reaches the HUD and
    // opens a replay mark.
    if (kind != RACE_LAP_START_CLOCK)
        return 0;
    if (IsLocalRider(raceNumber))
        HudOnLapStart();
    if (RiderSlot* s = SlotOf(raceNumber))
        RplOpenLapMark(&s->lapMark, session, s->replayRow);
    return 0;
}

int CliOnSplit(const void* payload)
{
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    const int raceNumber = ReadInt(p, 0), session = ReadInt(p, 4), lap = ReadInt(p, 8), split = ReadInt(p, 12);
    const float time = ReadFloat(p, 16);
    RaceCliAddSplit(raceNumber, session, lap, split, time);
    // The index is checked here because it selects one of the three splits of the best lap. A
    // split outside 0 to 2 skips only this local part.
    if (IsLocalRider(raceNumber) && split >= 0 && split < 3) {
        HudOnSplit(split, time);
        LapRecord best{};
        int bestNumber = -1;
        PluginRunSplit run{};
        run.split = split;
        run.splitTime = Ms(time);
        if (RaceCliGetBestLap(raceNumber, session, &best, &bestNumber) == 0)
            run.bestDiff = Ms(time - best.split[split]);
        EngPlgSendRunSplit(&run, static_cast<int>(sizeof run));
    }
    PluginRaceSplit r{};
    r.session = session;
    r.raceNumber = raceNumber;
    r.lap = lap;
    r.split = split;
    r.splitTime = Ms(time);
    EngPlgSendRaceSplit(&r, static_cast<int>(sizeof r));
    return 0;
}

int CliOnSpeed(const void* payload)
{
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    // The plug-in record also serves as the parsed message, so the race client and the plug-ins
    // get the same values.
    PluginRaceSpeed r{};
    r.raceNumber = ReadInt(p, 0);
    r.session = ReadInt(p, 4);
    r.lap = ReadInt(p, 8);
    r.speed = ReadFloat(p, 12);
    RaceCliAddSpeed(r.raceNumber, r.session, r.lap, r.speed);
    EngPlgSendRaceSpeed(&r, static_cast<int>(sizeof r));
    return 0;
}

int CliOnSession(const void* payload)
{
    RaceSessionInfo info;
    std::memcpy(&info, payload, sizeof info);
    // Sessions are 0 (waiting) to 4 (race); the copy refuses others.
    if (info.session < 0 || info.session > 4 || RaceCliOnSessionStart(&info) != 0)
        return 0;
    // Only a request: no setup is loaded here, and CliSwitchSessionSetup clears the flag when it
    // makes the choice.
    gLocalSetup.sessionChanged = 1;
    PluginRaceSession r{};
    int state = 0;
    // Read back from the race client, so the lengths, weather and plug-in record below follow the
    // session it actually holds.
    RaceCliGetCurrentSession(&r.session, &state);
    r.state = state;
    int minutes = 0, laps = 0;
    RaceCliGetSessionLength(r.session, &minutes);
    RaceCliGetRaceLaps(r.session, &laps);
    r.length = RaceMinutesToMs(minutes);
    r.raceLaps = laps;
    // Null when the event is neither a testing day nor a race weekend; the world then keeps its
    // weather and the plug-in fields stay 0.
    if (const SessionWeather* w = CliWeatherForSession(-1)) {
        EngPhyWorldSetWeather(CLIENT_WORLD, w);
        RaceCliSetSessionConditions(r.session, w->condition, w->airTemperature, w->trackTemperature, w->windSpeed,
                                    w->windDirection);
        // Remains -1 if the catalogue lookup sets nothing, and is passed on as it is.
        int track = -1;
        CatFindTrack(&track, gCliServerData.trackId, gCliServerData.layoutId);
        TscApplyAmbience(track, w->condition);
        TscSetWind(w->windSpeed, w->windDirection);
        r.weather = w->condition;
        r.airTemperature = w->airTemperature;
        r.trackTemperature = w->trackTemperature;
    }
    EngPlgSendRaceSession(&r, static_cast<int>(sizeof r));
    // The hooter sounds only for the race, session 4, and only if its voice exists. The gain is
    // set before playing, so the current master volume applies from the first sample.
    if (r.session == 4 && gCliHooter.voice) {
        EngSndVoiceSetGain(gCliHooter.voice, gProfileSettings.masterVolume);
        EngSndVoicePlay(gCliHooter.voice);
    }
    RplMarkSession(r.session);
    return 0;
}

int CliOnSessionState(const void* payload)
{
    RaceSessionInfo info;
    std::memcpy(&info, payload, sizeof info);
    // A state the race client refuses is not passed to the plug-ins either.
    if (RaceCliApplySessionState(&info) != 0)
        return 0;
    PluginRaceSessionState r{};
    r.session = info.session;
    r.state = info.state;
    r.length = info.lengthMs;
    if (info.session == 4 && info.state == PLUGIN_STATE_COMPLETE_OR_START) {
        int minutes = 0;
        RaceCliGetSessionLength(4, &minutes);
        r.state = PLUGIN_STATE_RUNNING;
        r.length = minutes;
    }
    EngPlgSendRaceSessionState(&r, static_cast<int>(sizeof r));
    return 0;
}

int CliOnCommunication(const void* payload)
{
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    PluginRaceCommunication c;
    std::memcpy(&c.kind, p, 4);
    c.raceNumber = ReadInt(p, 4);
    c.session = ReadInt(p, 8);
    // Copies seven integers in one go, so status and the six fields after it must stay adjacent
    // and in message order. With the three read before, that makes the 40 bytes of subtype 7.
    std::memcpy(&c.status, p + 12, 7 * sizeof(int32_t));

    char name[RACE_NAME_SIZE] = "";
    // Needed only to satisfy the call; the name alone goes into the message lines.
    char bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
    RaceCliGetEntryInfo(c.raceNumber, name, bike, bikeShort, category);
    name[sizeof name - 1] = '\0';
    char line[600] = "", what[200] = "", why[200] = "";
    switch (c.kind) {
    case 1:
        RaceCliSetEntryStatus(c.raceNumber, c.session, c.status, c.reason);
        // Every status is stored above, but only 2 and 3 produce a line in the log.
        if (c.status == 2) {
            CliText("CC_Retired", what, sizeof what);
            std::snprintf(line, sizeof line, "%d %s %s", c.raceNumber, name, what);
        } else if (c.status == 3) {
            static const char* const reasons[] = {"CC_JumpStart", "CC_TooManyOffences", "CC_RidethroughNotCleared",
                                                  "CC_Director"};
            CliText("CC_Disqualified", what, sizeof what);
            // These reasons count from 0, whereas the offences of a penalty below count from 1. A
            // value outside the table leaves the text after the dash empty.
            if (c.reason >= 0 && c.reason <= 3)
                CliText(reasons[c.reason], why, sizeof why);
            std::snprintf(line, sizeof line, "%d %s %s - %s", c.raceNumber, name, what, why);
        }
        break;
    case 2: {
        static const char* const reasons[] = {"CC_JumpStart", "CC_PitlaneSpeeding", "CC_Cutting"};
        // Offence 2, for example, picks the second key, CC_PitlaneSpeeding.
        if (c.offence >= 1 && c.offence <= 3)
            CliText(reasons[c.offence - 1], why, sizeof why);
        if (c.penaltyType == 0) {
            CliText("CC_RideThrough", what, sizeof what);
            std::snprintf(line, sizeof line, "%d %s %s - %s", c.raceNumber, name, what, why);
        } else if (c.penaltyType == 1) {
            CliText("CC_TimePenalty", what, sizeof what);
            std::snprintf(line, sizeof line, "%d %s %s: %d - %s", c.raceNumber, name, what, c.penaltySeconds, why);
        }
        // Recorded for every penalty type, including those that get no log line.
        RaceCliAddPenalty(c.raceNumber, c.session, c.offence, c.offenceLap, c.penaltyType, c.penaltySeconds);
        break;
    }
    case 3:
        RaceCliServePenalty(c.raceNumber, c.penaltyIndex);
        break;
    case 4:
        RaceCliConvertPenalty(c.raceNumber, c.penaltyIndex, c.penaltySeconds);
        break;
    default:
        std::snprintf(line, sizeof line, "Unknown communication");
        break;
    }
    // An empty line means there is nothing to tell the rider. The plug-ins receive the
    // communication in either case, even one of an unknown kind.
    if (line[0])
        LogSystem(line);
    EngPlgSendRaceCommunication(&c, static_cast<int>(sizeof c));
    return 0;
}

int CliOnEntryRemoved(const void* payload)
{
    PluginRaceRemoveEntry r;
    std::memcpy(&r.raceNumber, payload, 4);
    RaceCliDeleteEntry(r.raceNumber);
    EngPlgSendRaceRemoveEntry(&r, static_cast<int>(sizeof r));
    // The slot is only marked as left, not cleared; the remote bike and its emitters are released
    // by CliHandleDisconnect.
    if (RiderSlot* s = SlotOf(r.raceNumber))
        s->left = 1;
    return 0;
}

int CliOnEntryPitStall(const void* payload)
{
    const uint8_t* p = static_cast<const uint8_t*>(payload);
    const int raceNumber = ReadInt(p, 0), stall = ReadInt(p, 4);
    // The copy refuses a stall it does not have; the replay gets only one it took.
    if (RaceCliSetEntryPitStall(raceNumber, stall) != 0)
        return 0;
    if (RiderSlot* s = SlotOf(raceNumber))
        RplPutRiderStatus(s->replayRow, stall);
    return 0;
}

int CliOnTyreSetWear(int wheel, int index, const uint8_t* bytes)
{
    // Checked again although the dispatch checks the set index, because both values index the
    // table and the function can be called from elsewhere.
    if (wheel < 0 || wheel > 1 || index < 0 || index >= TYRE_SETS)
        return 0;
    std::memcpy(gTyreSetWear[wheel][index], bytes, 3);
    const RiderSlot* s = CliLocalSlot();
    // Without a local bike the bytes remain in the table and nothing more is done.
    if (!s || !s->physicsBike)
        return 0;
    float values[3];
    // Maps a byte to the range 0 to 1: 0 gives 0, 51 gives 0.2 and 255 gives 1.
    for (int i = 0; i < 3; ++i)
        values[i] = bytes[i] / 255.0f;
    if (wheel == 0)
        EngBikeSetTyreWear(s->physicsBike, index + 1, values, 0, nullptr);
    else
        EngBikeSetTyreWear(s->physicsBike, 0, nullptr, index + 1, values);
    return 0;
}

// ---- Client events ------------------------------------------------------------------

int CliHandleDisconnect(int clientId, int reason)
{
    char text[256];
    // An id of -1 stands for the connection to the server itself, so no client entry is looked up
    // or cleared.
    if (clientId == -1) {
        LogSystemKey("CC_ServerDisco");
        // The pages under the chat switch show the log only in their chat
        // window, and the switch is often lit already by unread lines: the
        // rider would be left on a frozen page with nothing said.
        gMessageLogState.mustShow = gMessageLogState.sequence;
        return 0;
    }
    ClientListEntry* c = CliFindListed(clientId);
    if (!c)
        return 1;
    // Slots in the client list count from 1, so slot 3 is gRiderSlots[2]. Spectators and numbers
    // out of range have no rider to take down and get only the log line.
    if (!c->spectator && c->slot >= 1 && c->slot <= CLI_SLOTS) {
        RiderSlot& s = gRiderSlots[c->slot - 1];
        RaceCliMarkEntryLeft(s.raceNumber);
        RplPutRiderStatus(s.replayRow, -1);
        // With the key at 0 and bikePresent cleared below, CliOnEntityData passes this slot by and
        // sends no setup to the destroyed bike.
        s.entityKey = 0;
        if (s.remoteBike)
            EngBikeRemoteDestroy(s.remoteBike);
        // Zeroed along with the destroy, so the handle cannot be destroyed or used a second time.
        s.remoteBike = 0;
        s.bikePresent = 0;
        RdrRemoveEmitters(&s.emitters);
    }
    CliText(reason == 3 ? "CC_Ejected" : "CC_Disconnected", text, sizeof text);
    char line[400];
    // Built before the list entry is reset below, since the name is read from that entry.
    std::snprintf(line, sizeof line, "%s %s", c->name, text);
    LogSystem(line);
    EngSysAddTitleNotification();
    *c = ClientListEntry{};
    return 0;
}

int CliShowMaxPingWarning()
{
    LogSystemKey("CC_MaxPingWarning");
    return 0;
}

int CliShowEjected()
{
    LogSystemKey("CC_Ejected");
    return 0;
}

int CliOnEntityData(int key)
{
    for (RiderSlot& s : gRiderSlots) {
        // Only a remote rider whose bike is present can match. The search ends at the first match,
        // and a key that matches nobody is ignored.
        if (!s.inUse || !s.remote || !s.bikePresent || s.entityKey != key)
            continue;
        // The engine holds up to 2000 bytes; only a whole setup is taken.
        static uint8_t data[CLI_PAYLOAD_SIZE];
        int length = 0;
        // The length must equal the setup's exactly; a shorter or longer block leaves both the
        // slot and the bike unchanged.
        if (EngNetClientGetEntityData(key, &length, data) != 0 || length != static_cast<int>(sizeof s.setup))
            return 0;
        std::memcpy(&s.setup, data, sizeof s.setup);
        EngBikeRemoteSetSetup(s.remoteBike, &s.setup);
        return 0;
    }
    return 0;
}

int CliOnWorldDataTile(int row, int tile)
{
    // The row selects a layer: 0 groove, 1 marbles, 2 and 3 the two wet layers. Rows outside 0 to
    // 3 and negative tiles change nothing.
    if (row < 0 || row >= WORLD_TILE_ROWS || tile < 0)
        return 0;
    uint8_t* copy = nullptr;
    if (EngNetClientGetWorldTile(row, &copy) != 0 || !copy)
        return 0;
    // The tile holds the layer's int32 cells as the server sent them.
    const int32_t* cells = reinterpret_cast<const int32_t*>(copy);
    switch (row) {
    case 0:
        EngPhyTrackGrooveCopyRows(CLIENT_WORLD, 0, cells, tile);
        break;
    case 1:
        EngPhyTrackMarblesCopyRows(CLIENT_WORLD, 0, cells, tile);
        break;
    case 2:
        // Rows 2 and 3 share one engine call that takes two cell arrays; each row passes its own
        // and null for the other.
        EngPhyTrackWetCopyRows(CLIENT_WORLD, 0, cells, nullptr, tile);
        break;
    default:
        EngPhyTrackWetCopyRows(CLIENT_WORLD, 0, nullptr, cells, tile);
        break;
    }
    return 0;
}

// ---- Session setups ----------------------------------------------------------------

int CliLoadSessionSetup(const char* name)
{
    // Nothing happens without an own local slot, so a spectator can reach this without a bike to
    // set.
    RiderSlot* s = CliOwnLocalSlot();
    if (!s)
        return 0;
    // A name that names no file (the empty one, or one the rules refuse)
    // loads the bike's defaults under the empty name.
    char file[CAT_PATH_SIZE];
    SetupNamePath(file, name, gCliServerData.trackId, gCliServerData.layoutId, s->bikeId);
    SetupSelection& local = gLocalSetup;
    // The load has to be the first operand: with an empty path it still fills local.setup with the
    // defaults, and testing the path first would skip it.
    const bool loaded = EngBikeLoadSetup(local.bike, &local.setup, file) == 0 && file[0] != '\0';
    StrCopy(local.name, sizeof local.name, loaded ? name : "");
    EngBikeSetSetup(local.bike, &local.setup);
    // Sent after the bike has taken the setup, as one whole block under the rider's entity key.
    EngNetClientSendEnteringInfo(s->entityKey, static_cast<int>(sizeof local.setup), &local.setup);
    return 0;
}

int CliSwitchSessionSetup()
{
    SetupSelection& local = gLocalSetup;
    // Cleared before the choice, so a session that matches no setup does not leave the request
    // standing.
    local.sessionChanged = 0;
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    const SessionWeather* w = CliWeatherForSession(session);
    // Condition 2 selects the wet names. Without weather for the event the dry ones are used.
    const bool wet = w && w->condition == 2;
    const char* pick = nullptr;
    if (header.kind == RACE_KIND_TESTING_DAY && session == RACE_SESSION_TESTING)
        pick = wet ? local.wetTesting : local.testing;
    else if (header.kind == RACE_KIND_RACE_WEEKEND &&
             (session == RACE_SESSION_PRACTICE || session == RACE_SESSION_WARMUP || session == RACE_SESSION_RACE))
        pick = wet ? local.wetRace : local.race;
    else if (header.kind == RACE_KIND_RACE_WEEKEND && session == RACE_SESSION_QUALIFY)
        pick = wet ? local.wetQualify : local.qualify;
    // Null means no case matched, as while waiting, and keeps the current setup. An empty name is
    // not null: it goes through and loads the bike's defaults.
    if (pick) {
        // The load writes the name in use: hand it a copy.
        char name[SETUP_NAME_SIZE];
        StrCopy(name, sizeof name, pick);
        CliLoadSessionSetup(name);
    }
    return 0;
}

// A negative session means the current one. A testing day always uses the first record, and event
// kinds other than that and the race weekend give null, which callers must test.
const SessionWeather* CliWeatherForSession(int session)
{
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    if (header.kind == RACE_KIND_TESTING_DAY)
        return &gCliEventWeather.sessions[0];
    if (header.kind != RACE_KIND_RACE_WEEKEND)
        return nullptr;
    if (session < 0) {
        int state = 0;
        RaceCliGetCurrentSession(&session, &state);
    }
    // Weekend sessions 1 to 4 map to records 0 to 3, so the race, session 4, reads sessions[3].
    // Waiting, session 0, and anything out of range fall back to the first record.
    return &gCliEventWeather.sessions[session >= 1 && session <= 4 ? session - 1 : 0];
}
