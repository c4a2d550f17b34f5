// Rider slots on the client: every rider of the event, the local one and the
// others, with his bike in world 1 (the local physics bike or a remote bike
// model), his standalone record for geometry, his visual and his telemetry
// copy; beside them the list of connected clients and the record about the
// local client itself. The local rider's own steps are cli_local_rider.cpp's.
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

// A slot counts only while its inUse is set. Functions here take a zero-based index, while
// gLocalRiderSlot and a client row's slot hold index + 1, with 0 for none.
RiderSlot gRiderSlots[CLI_SLOTS];
int gLocalRiderSlot;
ClientListEntry gClientList[CLI_CLIENTS];
LocalClient gLocalClient;
uint8_t gTyreSetWear[2][25][3];

namespace {

constexpr uint32_t SYSTEM_COLOUR = 255;

void LogJoinLine(const char* name, const char* key)
{
    // Starts empty so a failed lookup leaves the name alone in the line. The text takes at most
    // 2047 characters, which leaves 2200 - 2047 - 2 = 151 for the name before snprintf cuts the
    // end.
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    char line[2200];
    std::snprintf(line, sizeof line, "%s %s", name, text);
    CliLogMessage("", line, static_cast<int>(SYSTEM_COLOUR));
    EngSysAddTitleNotification();
}

bool LightLoading()
{
    if (gLocalRiderSlot < 1 || gLocalRiderSlot > CLI_SLOTS)
        return false;
    return gRiderSlots[gLocalRiderSlot - 1].telemetry.free != 0;
}

// Callback handed out by CliSceneSlots; index must be below CLI_SLOTS, as it is not checked. The
// pointers lead into the slot itself, and a remote rider counts as present by his entity, the
// local one by his bike.
int SceneRider(int index, RdrSceneRider* out)
{
    RiderSlot& s = gRiderSlots[index];
    if (!s.inUse)
        return 1;
    *out = {&s.visual,      &s.standVisual, &s.telemetry,
            s.raceNumber,   s.nameTag,      (s.remote ? s.entityPresent : s.bikePresent) != 0,
            s.entityPresent};
    return 0;
}

// The first client riding the slot answers for it.
int ScenePing(int index)
{
    for (const ClientListEntry& c : gClientList) {
        if (!c.inUse || c.spectator || c.slot != index + 1)
            continue;
        int ping = 0;
        if (EngNetClientGetPing(c.clientId, &ping) != 0)
            ping = 0;
        return ping;
    }
    return 0;
}

int ParkAtStall(int index, const float* stall)
{
    return CliParkSlot(index, stall, nullptr);
}

} // namespace

std::span<const RiderSlot, CLI_SLOTS> CliSlots()
{
    return std::span<const RiderSlot, CLI_SLOTS>(gRiderSlots);
}

// Null only for an index out of range: a free slot still gives its pointer, so the caller checks
// inUse. The next three work the same way.
BikeGfx* CliSlotVisual(int index)
{
    return index >= 0 && index < CLI_SLOTS ? &gRiderSlots[index].visual : nullptr;
}

StandModel* CliSlotStand(int index)
{
    return index >= 0 && index < CLI_SLOTS ? &gRiderSlots[index].standVisual : nullptr;
}

BikeSetup* CliSlotSetup(int index)
{
    return index >= 0 && index < CLI_SLOTS ? &gRiderSlots[index].setup : nullptr;
}

BikeTelemetry* CliSlotTelemetry(int index)
{
    return index >= 0 && index < CLI_SLOTS ? &gRiderSlots[index].telemetry : nullptr;
}

// Places the rider's bike at position and then his stand from the two matrices that come back:
// floats 0 to 15 for the stand, 16 to 31 for its front. Placement may be null, as ParkAtStall
// passes it; 1 means the stand was not moved.
int CliParkSlot(int index, const float* position, float* placement)
{
    if (index < 0 || index >= CLI_SLOTS)
        return 1;
    RiderSlot& s = gRiderSlots[index];
    float stands[32] = {};
    if (SyncPlaceRemoteRiders(index, position, &s.telemetry, stands, placement) != 0)
        return 1;
    BgfxClearModelPairMark(&s.standVisual);
    Mat4 stand, front;
    std::memcpy(stand.m, stands, sizeof stand.m);
    std::memcpy(front.m, stands + 16, sizeof front.m);
    RdrPlaceStand(&s.standVisual, &stand, &front);
    return 0;
}

void CliSetSlotTrackPosition(int index, float along, float lateral)
{
    if (index < 0 || index >= CLI_SLOTS)
        return;
    RiderSlot& s = gRiderSlots[index];
    s.trackAlong = along;
    s.trackSpeed = 0.0f;
    s.trackLateral = lateral;
}

void CliSetSlot(int index, const RiderSlot& slot)
{
    if (index >= 0 && index < CLI_SLOTS)
        gRiderSlots[index] = slot;
}

void CliOpenSlot(RiderSlot* s, const JoinRequest& j)
{
    *s = RiderSlot{};
    // For these four, -1 means none, so the zeros of a cleared slot will not do. The caller still
    // has to set remote, loadLevel and inUse, since they are not set here.
    s->standIndex = -1;
    s->teamLogo = -1;
    s->replayRow = -1;
    s->cameraSlot = -1;
    s->raceNumber = j.raceNumber;
    StrCopy(s->bikeId, sizeof s->bikeId, j.bikeId);
    StrCopy(s->bikePaint, sizeof s->bikePaint, j.bikePaint);
    StrCopy(s->riderModel, sizeof s->riderModel, j.riderModel);
    StrCopy(s->helmet, sizeof s->helmet, j.helmet);
    StrCopy(s->helmetPaint, sizeof s->helmetPaint, j.helmetPaint);
    StrCopy(s->suitPaint, sizeof s->suitPaint, j.suitPaint);
    StrCopy(s->ridingStyle, sizeof s->ridingStyle, j.ridingStyle);
}

namespace {

// The slot's visual from cached parts, the reduced set or in full.
void LoadSlotVisual(RiderSlot* s, int bike, bool light)
{
    char rider[CAT_NAME_SIZE] = "", helmet[CAT_NAME_SIZE] = "", style[CAT_NAME_SIZE] = "";
    CatResolveRiderModel(s->riderModel, rider);
    // A helmet that had to be replaced loses its paint, because the paint was chosen for the one
    // asked for.
    const bool helmetReplaced = CatResolveHelmet(s->helmet, helmet) != 0;
    const char* helmetPaint = helmetReplaced ? "" : s->helmetPaint;
    CatResolveAnimation(rider, s->ridingStyle, style);
    // visualState ends as 0 for a full painted visual, 1 for a light one without paints, 2 when
    // the light one came only with mask 28, and 3 when that failed too. 28 is 4 + 8 + 16, the
    // first mask with two more bits.
    if (RdrCreateSlotVisual(&s->visual, bike, rider, helmet, style, 4) == 0) {
        if (light) {
            s->visualState = 1;
        } else {
            RdrApplyPaints(&s->visual, bike, s->bikePaint, rider, helmet, helmetPaint, s->suitPaint, style, 4);
            s->visualState = 0;
        }
    } else if (light) {
        s->visualState = RdrCreateSlotVisual(&s->visual, bike, rider, helmet, style, 28) == 0 ? 2 : 3;
    } else {
        BgfxCreateBike(&s->visual, bike, s->bikePaint, rider, helmet, helmetPaint, s->suitPaint, style, 4);
        s->visualState = 0;
    }
    // Emitters are set up only before the bike exists. CreateRemoteBike sets bikePresent after
    // this runs, so a later reload of the same slot leaves them alone.
    if (!s->bikePresent) {
        if (RdrInitEmitters(&s->emitters, bike) != 0) {
            char folder[CAT_PATH_SIZE];
            if (CatFormatPath(folder, "%sbikes\\%s", gBikes.items[bike].root, gBikes.items[bike].folder) == 0)
                RdrLoadExhaust(&s->emitters, folder);
        }
    }
}

} // namespace

// The standalone record, its ranges, the showroom lengths and the stand.
void CliLoadSlotStandalone(RiderSlot* s, int bike, bool light)
{
    CliBikeFiles f;
    CliGetBikeFiles(&f, bike);
    // Made once and kept for later loads of the slot. Bike and tyre data in memory are used only
    // when both are there; otherwise both come from the files.
    if (s->standaloneBike == 0) {
        if (f.bikeData && f.tyreData)
            EngBikeCreateRecord(&s->standaloneBike, f.bikeData, f.tyreData);
        else
            EngBikeStandaloneLoad(&s->standaloneBike, f.bikeFile, f.tyreFile);
    }
    static BikeSetupRanges ranges;
    // Being static, the record still holds the last bike's ranges and must be emptied first.
    ranges = BikeSetupRanges{};
    EngBikeStandaloneGetRanges(s->standaloneBike, &ranges);
    s->rangesFlag = ranges.limiterCount == 0;
    CliReadShowroom(bike);
    const BikeInfo& b = gBikes.items[bike];
    s->showroomFrontSusp = b.showroomFrontSusp;
    s->showroomRearSusp = b.showroomRearSusp;
    s->standIndex = -1;
    int stand = -1;
    // standState reads much like visualState: 0 painted, 1 unpainted, 2 no stand. A bike that
    // names no stand, or one the catalogue lacks, ends here with standIndex -1.
    if (b.showroomStand[0] == '\0' || CatFindStand(&stand, b.showroomStand) != 0) {
        s->standState = 2;
        return;
    }
    s->standIndex = stand;
    if (s->visualState >= 2) {
        s->standState = 2;
    } else if (RdrCreateStandFromCatalog(&s->visual, &s->standVisual, stand) == 0) {
        if (light) {
            s->standState = 1;
        } else {
            RdrApplyStaticPaint(bike, s->bikePaint, &s->standVisual);
            s->standState = 0;
        }
    } else if (light) {
        s->standState = 2;
    } else {
        BgfxCreateStand(&s->visual, bike, s->bikePaint, &s->standVisual, stand);
        s->standState = 0;
    }
}

void CliLoadSlotCameras(RiderSlot* s, int bike)
{
    BikeInfo& b = gBikes.items[bike];
    int helmet = -1;
    CatFindHelmet(&helmet, s->helmet);
    // The camera file is read once per bike and kept in the catalogue row for every rider on it.
    // The flag is set even when the path does not fit, so a bike without a readable file is not
    // tried again.
    if (!b.camerasLoaded) {
        char path[CAT_PATH_SIZE];
        if (CatFormatPath(path, "%sbikes\\%s\\cameras.cfg", b.root, b.folder) == 0)
            EngCamLoadVehicleFile(&b.camerasFile, path);
        b.camerasLoaded = 1;
    }
    EngCamApplyFile(&s->cameraSlot, b.camerasFile, CliHelmetCameras(helmet));
    // Into the world's tag set: a tag of no set is never drawn. A rider
    // loaded before the world made its set gets his tag there.
    EngFxTagAdd(gCliNameTagSet, &s->nameTag);
}

void CliLoadTeamLogo(RiderSlot* s, int bike)
{
    const BikeInfo& b = gBikes.items[bike];
    char tga[CAT_PATH_SIZE];
    char pnt[CAT_PATH_SIZE] = "";
    if (CatFormatPath(tga, "%sbikes\\%s\\team.tga", b.root, b.folder) != 0)
        return;
    for (int i = 0; i < gBikePaints.count; ++i) {
        const PaintInfo& p = gBikePaints.items[i];
        // Both tests are needed, since two bikes may have paints of the same file name. The path
        // joins the paint's own root with the bike's folder; with no match pnt stays empty.
        if (p.owner == bike && StrICmp1252(p.file, s->bikePaint) == 0) {
            if (CatFormatPath(pnt, "%sbikes\\%s\\paints\\%s.pnt", p.root, b.folder, p.file) != 0)
                pnt[0] = '\0';
            break;
        }
    }
    EngSprLoadFrom(&s->teamLogo, tga, pnt);
}

// Needs the standalone record, which supplies gear count and engine speed, so it runs after
// CliLoadSlotStandalone. A maxRevs of 200 goes out as 12000.
void CliSendRaceAddEntry(const RiderSlot* s, const char* name, int bike)
{
    PluginRaceAddEntry r{};
    const BikeInfo& b = gBikes.items[bike];
    r.raceNumber = s->raceNumber;
    StrCopy(r.riderName, sizeof r.riderName, name);
    StrCopy(r.bikeName, sizeof r.bikeName, b.name);
    StrCopy(r.bikeShortName, sizeof r.bikeShortName, b.shortName);
    StrCopy(r.categories, sizeof r.categories, CatBikeCategoriesText(bike));
    static BikeSetupRanges ranges;
    ranges = BikeSetupRanges{};
    EngBikeStandaloneGetRanges(s->standaloneBike, &ranges);
    r.gearCount = ranges.gearCount;
    r.maxEngineSpeed = static_cast<int32_t>(ranges.maxRevs * 60.0f);
    EngPlgSendRaceAddEntry(&r, static_cast<int>(sizeof r));
}

void CliAddReplayRow(RiderSlot* s, const char* name)
{
    RplAddRider(&s->replayRow, name, s->bikeId, s->bikePaint, s->riderModel, s->helmet, s->helmetPaint, s->suitPaint,
                s->ridingStyle, s->raceNumber);
}

namespace {

// The remote bike in world 1 and the setup its rider last sent.
void CreateRemoteBike(RiderSlot* s, int bike)
{
    if (!s->bikePresent) {
        s->bikePresent = 1;
        CliBikeFiles f;
        CliGetBikeFiles(&f, bike);
        const int refused =
            f.bikeData && f.tyreData && f.riderData
                ? EngBikeCreateRemote(&s->remoteBike, CLIENT_WORLD, f.bikeData, f.tyreData, f.riderData, s->bikeId)
                : EngBikeRemoteCreate(&s->remoteBike, CLIENT_WORLD, f.bikeFile, f.tyreFile, f.riderFile, s->bikeId);
        // The rider stays in the lists but his bike is left out of the
        // world: named once, as the slot is filled once.
        if (refused != 0) {
            s->remoteBike = 0;
            char line[sizeof f.bikeFile + CLI_TEXT_SIZE + 200];
            std::snprintf(line, sizeof line,
                          "Client: rider #%d's bike \"%s\" cannot be built from %s: it is left out of the world (the "
                          "line before names the file, key and value)",
                          s->raceNumber, s->bikeId, f.bikeFile);
            EngSysLogWrite(line);
        }
    }
    static uint8_t data[CLI_PAYLOAD_SIZE];
    int length = 0;
    std::memset(data, 0, sizeof data);
    EngNetClientGetEntityData(s->entityKey, &length, data);
    // At most 716 bytes are taken: data of 300 bytes replaces the first 300 and leaves the rest,
    // 1000 bytes are cut to 716. With no data the setup stays as it was.
    if (length > 0)
        std::memcpy(&s->setup, data, static_cast<size_t>(length < 716 ? length : 716));
    EngBikeRemoteSetSetup(s->remoteBike, &s->setup);
}

void SetRaceEntry(const RiderSlot* s, const char* name, int bike)
{
    const BikeInfo& b = gBikes.items[bike];
    char category[CAT_NAME_SIZE] = "";
    CatGetBikeFirstCategory(b.folder, category);
    RaceCliSetEntry(s->raceNumber, name, b.name, b.shortName, category, 0);
}

// The echoed join data of a client; false when it is missing or a text of
// it is not ended within its field.
bool ReadClientData(int clientId, JoinRequest* j)
{
    static uint8_t room[JOIN_DATA_ROOM];
    // The buffer is shared by all calls, so it is cleared lest short data end in the last client's
    // bytes. j is already filled when the text check fails and must not be used then.
    std::memset(room, 0, sizeof room);
    if (EngNetClientGetClientData(clientId, room) != 0)
        return false;
    std::memcpy(j, room, sizeof *j);
    return CliJoinTextsEnded(*j);
}

// Steps 4, 5 and 8 of a rider's loading: the slot chosen, filled, its visual,
// standalone record, stand and cameras; the logo when newly taken. The slot
// index, or -1 when none is free.
int FillRiderSlot(const JoinRequest& j, int bike, bool* newlyTaken)
{
    // A rider who left keeps his slot, so looking by race number first puts him back in it.
    // ApplyLeftRider has set level 3 for him.
    int index = CliFindSlotByRaceNumber(j.raceNumber);
    *newlyTaken = index < 0;
    if (index < 0) {
        index = CliFirstFreeSlot();
        if (index < 0)
            return -1;
    }
    RiderSlot* s = &gRiderSlots[index];
    if (!s->inUse) {
        CliOpenSlot(s, j);
        s->remote = 1;
    }
    const bool light = LightLoading();
    // Level 0 is a fresh slot and 3 a rider who left; both still lack visual and standalone
    // record. Level 1, set by both callers afterwards, skips these and the cameras.
    if (s->loadLevel == 0 || s->loadLevel == 3) {
        LoadSlotVisual(s, bike, light);
        CliLoadSlotStandalone(s, bike, light);
    }
    if (s->loadLevel != 1)
        CliLoadSlotCameras(s, bike);
    if (*newlyTaken && !light)
        CliLoadTeamLogo(s, bike);
    return index;
}

ClientListEntry* FindClientRow(int clientId)
{
    for (ClientListEntry& r : gClientList)
        if (r.inUse && r.clientId == clientId)
            return &r;
    return nullptr;
}

} // namespace

// Does not reserve the slot: until the caller sets inUse, the next call gives the same index.
int CliFirstFreeSlot()
{
    for (int i = 0; i < CLI_SLOTS; ++i)
        if (!gRiderSlots[i].inUse)
            return i;
    return -1;
}

int CliFindSlotByRaceNumber(int raceNumber)
{
    for (int i = 0; i < CLI_SLOTS; ++i)
        if (gRiderSlots[i].inUse && gRiderSlots[i].raceNumber == raceNumber)
            return i;
    return -1;
}

// Counts used slots only and stops at the last one: with slots 0, 2 and 5 in use, n = 1 gives 2
// and n = 9 gives 5. With none in use it gives -1.
int PitNthRiderSlot(int n)
{
    if (n < 0)
        return -1;
    int last = -1;
    for (int i = 0; i < CLI_SLOTS; ++i) {
        if (!gRiderSlots[i].inUse)
            continue;
        if (n-- == 0)
            return i;
        last = i;
    }
    return last;
}

int PitFindRiderSlot(int raceNumber)
{
    return raceNumber < 0 ? -1 : CliFindSlotByRaceNumber(raceNumber);
}

void CliClearSlots()
{
    for (RiderSlot& s : gRiderSlots)
        s = RiderSlot{};
    gLocalRiderSlot = 0;
    for (ClientListEntry& r : gClientList)
        r = ClientListEntry{};
    gLocalClient = LocalClient{};
}

// The counters come from usage.ini, which anyone may edit: one at the top of
// the range stays there rather than wrapping round to the least used.
static void CountOnce(int* usage)
{
    if (*usage < INT_MAX)
        ++*usage;
}

int CliCountUsage(int bikeIndex, const char* helmet, const char* riderModel)
{
    if (bikeIndex >= 0 && bikeIndex < gBikes.count)
        CountOnce(&gBikes.items[bikeIndex].usage);
    int i = -1;
    if (helmet && CatFindHelmet(&i, helmet) == 0)
        CountOnce(&gHelmets.items[i].usage);
    if (riderModel && CatFindRiderModel(&i, riderModel) == 0)
        CountOnce(&gRiderModels.items[i].usage);
    return 0;
}

// Adds a connected client as a new row and, unless he is a spectator, gives him a slot with bike,
// race entry and plug-in notice. A nonzero synced keeps the join line out of the log. Spectators
// need no bike, so theirs is not looked up.
int CliLoadRemoteRider(int clientId, int synced)
{
    JoinRequest j;
    if (!ReadClientData(clientId, &j))
        return 1;
    ClientListEntry* row = nullptr;
    for (ClientListEntry& r : gClientList)
        if (!r.inUse) {
            row = &r;
            break;
        }
    if (!row)
        return 1;
    int bike = -1;
    if (!j.spectator && CatFindBike(&bike, j.bikeId) != 0)
        return 1;
    *row = ClientListEntry{};
    row->clientId = clientId;
    StrCopy(row->name, sizeof row->name, j.name);
    row->synced = synced;
    row->rating = j.rating;
    row->ratedRaces = j.ratedRaces;
    row->colour = j.colour;
    row->inUse = 1;
    if (j.spectator) {
        row->spectator = 1;
        row->slot = 0;
        if (!synced)
            LogJoinLine(row->name, "CC_Spectating");
        return 0;
    }
    bool newlyTaken = false;
    const int index = FillRiderSlot(j, bike, &newlyTaken);
    if (index < 0)
        return 1;
    row->slot = index + 1;
    RiderSlot* s = &gRiderSlots[index];
    s->loadLevel = 1;
    // The key must be in place before CreateRemoteBike, which uses it to fetch the rider's setup.
    s->entityKey = j.entityKey;
    CreateRemoteBike(s, bike);
    SetRaceEntry(s, j.name, bike);
    s->left = 0;
    CliSendRaceAddEntry(s, j.name, bike);
    // A rider back in his old slot already has the replay row ApplyLeftRider gave him.
    if (newlyTaken)
        CliAddReplayRow(s, j.name);
    s->inUse = 1;
    if (!synced)
        LogJoinLine(row->name, "CC_Connected");
    CliCountUsage(bike, s->helmet, s->riderModel);
    return 0;
}

// For a client already on the list, such as a spectator who now rides: his row is kept and gets a
// slot. Checks on row, data and bike come before anything is changed.
int CliLoadJoinedRider(int clientId)
{
    ClientListEntry* row = FindClientRow(clientId);
    if (!row)
        return 1;
    JoinRequest j;
    if (!ReadClientData(clientId, &j))
        return 1;
    int bike = -1;
    if (CatFindBike(&bike, j.bikeId) != 0)
        return 1;
    bool newlyTaken = false;
    const int index = FillRiderSlot(j, bike, &newlyTaken);
    if (index < 0)
        return 1;
    row->slot = index + 1;
    row->spectator = 0;
    RiderSlot* s = &gRiderSlots[index];
    s->inUse = 1;
    s->loadLevel = 1;
    s->entityKey = j.entityKey;
    CreateRemoteBike(s, bike);
    SetRaceEntry(s, j.name, bike);
    s->left = 0;
    CliSendRaceAddEntry(s, j.name, bike);
    CliAddReplayRow(s, j.name);
    LogJoinLine(row->name, "CC_Joined");
    CliCountUsage(bike, s->helmet, s->riderModel);
    return 0;
}

// Besides finding the client it marks him as synced; 1 means he is not on the list.
int CliFindClient(int clientId)
{
    ClientListEntry* row = FindClientRow(clientId);
    if (!row)
        return 1;
    row->synced = 1;
    return 0;
}

// Hands over the slot count, the local rider's zero-based index, -1 for none, and the three
// callbacks. The index is a copy, so it has to be fetched again after the local slot changes.
void CliSceneSlots(RdrSceneSlots* out)
{
    *out = {CLI_SLOTS, gLocalRiderSlot - 1, SceneRider, ScenePing, ParkAtStall};
}
