// The race data a joining client receives while its world loads, applied in
// queue order to its copy of the race event. What the server sent is
// checked before the copy sees it: counts and texts outside their fields
// drop the message whole.
#include <cmath>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/race/race_track.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

namespace {

// These bound the counts a message may carry, since each count drives a loop over raw payload
// bytes. Twenty laps end at 12 + 20 * 28 = 572 bytes and five penalties at 12 + 5 * 16 = 92;
// TABLE_MAX also sizes the local arrays of boxes and boards.
constexpr int LAPS_MAX = 20;
constexpr int PENALTIES_MAX = 5;
constexpr int TABLE_MAX = 50;

using StaticBox = StaticBoxRecord;

// The stall's box: the surface frame at the stall turned by its angle, the
// box centred 0.8 up and 1 back in it.
void StallBox(StaticBox* box, const float* stall)
{
    RaceGround g{};
    RaceQueryGround(CLIENT_WORLD, 0, stall[0], stall[1], &g);
    Mat4 m;
    SyncPlacementPose(&m, g, stall[2]);
    // Up and z take every fourth element of the pose. On level ground up is (0, 1, 0), so the
    // centre lies 0.8 above the surface, half of the 1.6 height, and the box stands on the ground.
    const Vec3 up = {m.m[1], m.m[5], m.m[9]};
    const Vec3 z = {m.m[2], m.m[6], m.m[10]};
    box->x = g.x + 0.8f * up.x - z.x;
    box->y = g.height + 0.8f * up.y - z.y;
    box->z = g.z + 0.8f * up.z - z.z;
    // The heading of z in the ground plane, in degrees: z along +x gives 90, along +z gives 0.
    box->yaw = std::atan2(z.x, z.z) * MTH_RAD_TO_DEG_F;
    box->sizeX = 0.8f;
    box->sizeY = 1.6f;
    box->sizeZ = 2.4f;
}

// Copies the bytes rather than casting the pointer, as a field in a payload need not be aligned
// for an int.
int32_t ReadInt(const uint8_t* p, int offset)
{
    int32_t v;
    std::memcpy(&v, p + offset, 4);
    return v;
}

// A NUL-ended text of at most max characters; false when longer or unended.
bool ReadText(BinBuffer* b, char* out, int size, int max)
{
    char text[256];
    if (BufReadString(b, text, sizeof text) != 0)
        return false;
    // The limit is checked before the copy, so a text too long for its field is refused instead of
    // cut, and out is left untouched.
    if (static_cast<int>(std::strlen(text)) > max)
        return false;
    StrCopy(out, size, text);
    return true;
}

// Sends the plug-ins one event about an entry. Kind 1 is a status change and kind 2 a penalty;
// rest fills seven ints from status onward, so the fields after status must stay in the order the
// callers list them.
void SendCommunication(int session, int raceNumber, int kind, const int32_t* rest)
{
    PluginRaceCommunication c{};
    c.session = session;
    c.raceNumber = raceNumber;
    c.kind = kind;
    std::memcpy(&c.status, rest, 7 * sizeof(int32_t));
    EngPlgSendRaceCommunication(&c, static_cast<int>(sizeof c));
}

// Weather is looked up only once the race copy has taken the session, and a session without
// weather sets no conditions. A refused session also returns 0, so it is not retried.
int ApplySession(const uint8_t* p)
{
    RaceSessionInfo info;
    std::memcpy(&info, p, sizeof info);
    if (RaceCliApplySession(&info) != 0)
        return 0;
    if (const SessionWeather* w = CliWeatherForSession(info.session))
        RaceCliSetSessionConditions(info.session, w->condition, w->airTemperature, w->trackTemperature, w->windSpeed,
                                    w->windDirection);
    return 0;
}

// The order matters: the index is set first, then state, length and laps are read back from the
// race copy for the plug-in record.
int ApplyCurrentSession(const uint8_t* p)
{
    const int session = ReadInt(p, 0);
    if (session < 0 || session > 4 || RaceCliSetSessionIndex(session) != 0)
        return 0;
    gLocalSetup.sessionChanged = 1;
    PluginRaceSession r{};
    r.session = session;
    int state = 0;
    RaceCliGetCurrentSession(&r.session, &state);
    r.state = state;
    int minutes = 0, laps = 0;
    RaceCliGetSessionLength(session, &minutes);
    RaceCliGetRaceLaps(session, &laps);
    r.length = RaceMinutesToMs(minutes);
    r.raceLaps = laps;
    if (const SessionWeather* w = CliWeatherForSession(-1)) {
        EngPhyWorldSetWeather(CLIENT_WORLD, w);
        int track = -1;
        CatFindTrack(&track, gCliServerData.trackId, gCliServerData.layoutId);
        TscApplyAmbience(track, w->condition);
        TscSetWind(w->windSpeed, w->windDirection);
        r.weather = w->condition;
        r.airTemperature = w->airTemperature;
        r.trackTemperature = w->trackTemperature;
    }
    EngPlgSendRaceSession(&r, static_cast<int>(sizeof r));
    if (session == 4 && gCliHooter.voice) {
        EngSndVoiceSetGain(gCliHooter.voice, gProfileSettings.masterVolume);
        EngSndVoicePlay(gCliHooter.voice);
    }
    RplMarkSession(session);
    return 0;
}

// The reads follow the order of the payload: number, four texts, then left. Each text must fit its
// limit, and the first bad one ends the reading before the race copy is touched.
int ApplyEntry(const uint8_t* p)
{
    BinBuffer b;
    BufReaderInit(&b, p, CLI_PAYLOAD_SIZE);
    const int raceNumber = BufReadS32(&b);
    char name[RACE_NAME_SIZE], bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
    if (!ReadText(&b, name, sizeof name, 39) || !ReadText(&b, bike, sizeof bike, 63) ||
        !ReadText(&b, bikeShort, sizeof bikeShort, 31) || !ReadText(&b, category, sizeof category, 31))
        return 0;
    const int left = BufReadS32(&b);
    // The last read may have run past the payload; the position shows it, and the entry is
    // dropped.
    if (b.pos > b.length)
        return 0;
    RaceCliSetEntry(raceNumber, name, bike, bikeShort, category, left);
    PluginRaceAddEntry r{};
    r.raceNumber = raceNumber;
    StrCopy(r.riderName, sizeof r.riderName, name);
    StrCopy(r.bikeName, sizeof r.bikeName, bike);
    StrCopy(r.bikeShortName, sizeof r.bikeShortName, bikeShort);
    StrCopy(r.categories, sizeof r.categories, category);
    r.unused = 1;
    EngPlgSendRaceAddEntry(&r, static_cast<int>(sizeof r));
    return 0;
}

// Payload of four ints: session, number, status, reason. Plug-ins hear of the change only when the
// race copy accepts it.
int ApplyStatus(const uint8_t* p)
{
    const int session = ReadInt(p, 0), raceNumber = ReadInt(p, 4), status = ReadInt(p, 8), reason = ReadInt(p, 12);
    if (RaceCliSetEntryStatus(raceNumber, session, status, reason) != 0)
        return 0;
    const int32_t rest[7] = {status, reason, 0, 0, 0, 0, 0};
    SendCommunication(session, raceNumber, 1, rest);
    return 0;
}

// A 12-byte head of session, number and count, then 28 bytes a lap: six floats and the flags, so
// the second lap starts at byte 40. A refused lap is skipped and the ones after it are still
// tried.
int ApplyLaps(const uint8_t* p)
{
    const int session = ReadInt(p, 0), raceNumber = ReadInt(p, 4), count = ReadInt(p, 8);
    if (count < 1 || count > LAPS_MAX)
        return 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* lap = p + 12 + 28 * i;
        float f[6];
        std::memcpy(f, lap, sizeof f);
        const int flags = ReadInt(lap, 24);
        if (RaceCliAddLap(raceNumber, session, f[0], f[1], f + 2, f[5], flags) != 0)
            continue;
        int laps = 0;
        // Read back after the add, so it is the number of the lap just stored, and CliBestLapFlag
        // below can judge that same lap.
        RaceCliGetLapCount(raceNumber, session, &laps);
        PluginRaceLap r{};
        r.session = session;
        r.raceNumber = raceNumber;
        r.lap = laps;
        r.invalid = flags & 1;
        // Seconds become whole milliseconds with the fraction cut off: 83.5 goes out as 83500.
        r.lapTime = static_cast<int32_t>(f[0] * 1000.0f);
        for (int s = 0; s < 3; ++s)
            r.split[s] = static_cast<int32_t>(f[2 + s] * 1000.0f);
        r.speedTrap = f[5];
        r.best = CliBestLapFlag(raceNumber, session, laps);
        EngPlgSendRaceLap(&r, static_cast<int>(sizeof r));
    }
    return 0;
}

// Same head as the laps, then 16 bytes a penalty, so the third one starts at 12 + 2 * 16 = 44.
int ApplyPenalties(const uint8_t* p)
{
    const int session = ReadInt(p, 0), raceNumber = ReadInt(p, 4), count = ReadInt(p, 8);
    if (count < 1 || count > PENALTIES_MAX)
        return 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* pen = p + 12 + 16 * i;
        const int reason = ReadInt(pen, 0), lap = ReadInt(pen, 4), type = ReadInt(pen, 8), seconds = ReadInt(pen, 12);
        if (RaceCliAddPenalty(raceNumber, session, reason, lap, type, seconds) != 0)
            continue;
        const int32_t rest[7] = {0, 0, i, reason, lap, type, seconds};
        SendCommunication(session, raceNumber, 2, rest);
    }
    return 0;
}

// A rider who has left: his entry's slot at load level 3. Fails (and is
// retried) while his bike is missing or no slot is free.
int ApplyLeftRider(const uint8_t* p)
{
    JoinRequest j;
    std::memcpy(&j, p, sizeof j);
    // Texts that are not ended give 0 and drop the message, since a retry would read the same
    // bytes.
    if (!CliJoinTextsEnded(j))
        return 0;
    int bike = -1;
    if (CatFindBike(&bike, j.bikeId) != 0)
        return 1;
    const int index = CliFirstFreeSlot();
    if (index < 0)
        return 1;
    RiderSlot* s = &gRiderSlots[index];
    CliOpenSlot(s, j);
    s->remote = 1;
    // FillRiderSlot loads the visual and standalone record of a slot at level 3, so a rider who
    // returns is found by his number and completed here. The logo and replay row are made now,
    // since a slot found that way is not newly taken.
    s->loadLevel = 3;
    CliLoadTeamLogo(s, bike);
    RplAddRider(&s->replayRow, j.name, s->bikeId, s->bikePaint, s->riderModel, s->helmet, s->helmetPaint, s->suitPaint,
                s->ridingStyle, s->raceNumber);
    s->inUse = 1;
    return 0;
}

int ApplyPitStalls(const uint8_t* p)
{
    RacePitStallsRecord r;
    std::memcpy(&r, p, sizeof r);
    if (r.count < 0 || r.count > TABLE_MAX)
        return 0;
    // The stalls become boxes of the physics world: no value that is not a
    // number gets there.
    for (int i = 0; i < r.count; ++i)
        for (float v : r.stalls[i])
            if (!std::isfinite(v))
                return 0;
    if (RaceCliSetPitStalls(r.count, r.stalls) != 0)
        return 0;
    // A box per stall keeps the local rider out of a stall whose owner is
    // not on track.
    StaticBox boxes[TABLE_MAX];
    for (int i = 0; i < r.count; ++i)
        StallBox(&boxes[i], r.stalls[i]);
    EngPhyWorldCreateStaticBoxes2(CLIENT_WORLD, r.count, boxes);
    return 0;
}

int ApplyGrid(const uint8_t* p)
{
    RaceGridSlotsRecord r;
    std::memcpy(&r, p, sizeof r);
    if (r.count < 0 || r.count > TABLE_MAX)
        return 0;
    RaceCliSetGridSlots(r.count, r.slots);
    return 0;
}

// Three pieces of 12, 36 and 12 bytes, 60 in all. Splits come before the speed trap in the
// payload, while the race call takes them after it.
int ApplyTimingLines(const uint8_t* p)
{
    RaceTimingLinesRecord r;
    std::memcpy(&r, p, 12);
    std::memcpy(r.splits, p + 12, 36);
    std::memcpy(r.speedTrap, p + 48, 12);
    RaceCliSetTimingLines(r.finish, r.speedTrap, r.splits);
    return 0;
}

// Has no count: the height is followed by all 50 pairs, 4 + 50 * 8 = 404 bytes, used or not.
int ApplyPitBoards(const uint8_t* p)
{
    float height;
    std::memcpy(&height, p, 4);
    float boards[TABLE_MAX][2];
    std::memcpy(boards, p + 4, sizeof boards);
    RaceCliSetPitBoards(height, boards);
    return 0;
}

} // namespace

// Result 0 means the message is finished, whether applied or dropped, and another value asks for
// it to be retried. Kinds 8 to 15 and 30 go to the CliOn handlers; a kind not listed is dropped as
// finished.
int CliApplyQueuedRaceData(int kind, const uint8_t* p)
{
    switch (kind) {
    case 0:
        return ApplySession(p);
    case 1:
        return ApplyCurrentSession(p);
    case 2:
        return ApplyEntry(p);
    case 3:
        return ApplyStatus(p);
    case 4:
        return ApplyLaps(p);
    case 5:
        return ApplyPenalties(p);
    case 8:
        return CliOnSession(p);
    case 9:
        return CliOnSessionState(p);
    case 10:
        return CliOnLapStart(p);
    case 11:
        return CliOnLap(p);
    case 12:
        return CliOnSplit(p);
    case 13:
        return CliOnSpeed(p);
    case 14:
        return CliOnCommunication(p);
    case 15:
        return CliOnEntryRemoved(p);
    case 16:
        return ApplyLeftRider(p);
    case 30:
        return CliOnEntryPitStall(p);
    case 31:
        return ApplyTimingLines(p);
    case 32:
        return ApplyGrid(p);
    case 33:
        return ApplyPitStalls(p);
    case 34:
        return ApplyPitBoards(p);
    default:
        return 0;
    }
}
