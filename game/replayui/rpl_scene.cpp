// A file replay's world: the recorded track checked against the installed
// one and loaded into world 1, its scene, cameras, name tags and particles,
// and one rider slot per recorded rider with as much of the rider built as
// the recording will show; and all of it taken down again, whatever point a
// load reached.
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/race/race_event.h"
#include "game/multiplayer/cli_display.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

namespace {

// What a load has built so far, so that taking down frees exactly that.
struct SceneState {
    int trackLoaded;
    int pluginsTold;
    int sceneLoaded;
    int camerasLoaded;
    int particlesLoaded;
    // A handle, 0 while there is no set; the fields above are plain flags.
    int tagSet;
};
// RplUnloadScene puts it back to all zeros, so a second unload finds nothing left to free here.
SceneState sScene;

// One of the track's files: with a layout "<root>tracks\<group><id>\<layout>\<layout>.<ext>".
int TrackFile(char* path, const TrackInfo& t, const char* ext)
{
    if (t.layout[0])
        return CatFormatPath(path, "%stracks\\%s%s\\%s\\%s.%s", t.root, t.group, t.id, t.layout, t.layout, ext);
    // Without a layout the id names both folder and file: id "hill" with an empty group gives
    // tracks\hill\hill.lyt under the root.
    return CatFormatPath(path, "%stracks\\%s%s\\%s.%s", t.root, t.group, t.id, t.id, ext);
}

// Count comes back 0 when the engine reports a negative count or hands over no array, so callers
// can loop on count alone.
void CentreLine(int* count, const CentreSummary** summary)
{
    float latMin = 0, latMax = 0;
    int stride = 0, rows = 0, perTile = 0;
    *count = 0;
    *summary = nullptr;
    EngPhyTrackGetLayerInfo(CLIENT_WORLD, 0, count, summary, &latMin, &latMax, &stride, &rows, &perTile);
    if (*count < 0 || !*summary)
        *count = 0;
}

// Needs the track in CLIENT_WORLD for its length and centre line. The event goes out before the
// centre line, and pluginsTold then makes RplUnloadScene send the matching deinit.
void TellPlugins(const TrackInfo& t)
{
    PluginRaceEvent ev{};
    int kind = 0;
    RplGetEventKind(&kind);
    ev.eventKind = kind == RACE_KIND_TESTING_DAY || kind == RACE_KIND_RACE_WEEKEND ? kind : RACE_KIND_NONE;
    StrCopy(ev.trackName, sizeof ev.trackName, t.name);
    EngPhyTrackGetCentreLength(CLIENT_WORLD, &ev.trackLength);
    EngPlgSendRaceEvent(&ev, static_cast<int>(sizeof ev));
    sScene.pluginsTold = 1;

    int count = 0;
    const CentreSummary* summary = nullptr;
    CentreLine(&count, &summary);
    PluginTrackSegment* out = nullptr;
    if (count > 0)
        out = static_cast<PluginTrackSegment*>(MemAlloc(count * static_cast<int>(sizeof(PluginTrackSegment))));
    // With no memory for the array the loop is skipped and the send below passes a count of 0, so
    // the timing lines still reach the plugins.
    for (int i = 0; out && i < count; ++i) {
        const CentreSummary& s = summary[i];
        out[i] = {static_cast<int32_t>(s.kind), s.length, s.radius, s.heading, {s.startX, s.startZ}, s.endHeight};
    }
    PluginTrackTimingLines lines{};
    RplGetTrackValues(&lines.finish, lines.split, &lines.speedTrap);
    EngPlgSendTrackCenterline(out ? count : 0, out, &lines);
    MemFree(out);
}

// Sky, weather, start grid and track paint come from the recording. Runs before the riders load,
// because LoadCameras adds their name tags to the set created here.
void LoadTrackScene(int track, const float* lo, const float* hi)
{
    float sky = 0;
    RplGetSkyValue(&sky);
    int condition = 0;
    float wind = 0, direction = 0;
    RplGetWeather(&condition, &wind, &direction);
    static float grid[RPL_MAX_RIDERS][2];
    int gridCount = 0;
    RplGetStartGrid(&gridCount, &grid[0][0]);
    char paint[RPL_NAME_SIZE] = "", id[RPL_NAME_SIZE] = "", layout[RPL_NAME_SIZE] = "";
    int c1 = 0, c2 = 0;
    RplGetNames(id, layout, &c1, &c2, paint);
    TscLoad(track, sky, condition, gridCount, &grid[0][0], paint);
    sScene.sceneLoaded = 1;
    char tsc[CAT_PATH_SIZE];
    // A path that cannot be formed leaves the track cameras out and camerasLoaded at 0; the rest
    // of the scene still loads.
    if (TrackFile(tsc, gTracks.items[track], "tsc") == 0) {
        int count = 0;
        const CentreSummary* summary = nullptr;
        CentreLine(&count, &summary);
        // The cameras read the summaries as seven floats each.
        EngCamLoadTrackCameras(tsc, count, summary ? &summary->kind : nullptr);
        sScene.camerasLoaded = 1;
    }
    EngFxTagSetCreate(&sScene.tagSet, "misc\\helpers\\name3d.fnt", 0.0f, 0.0f, 200.0f, 50.0f);
    PfxLoadAll(lo, hi, 0);
    sScene.particlesLoaded = 1;
}

// Level 1 while the rider's samples reach the window, else 2, or 3 when he
// had also left before it.
int LoadLevel(int row)
{
    if (!RplRiderEnded(row, 0))
        return 1;
    return RplRiderEnded(row, 1) ? 3 : 2;
}

// Works from the names LoadRider has already copied into the slot. A paint dropped here is cleared
// in the slot itself, so later readers of the slot do not see it either.
void BuildVisual(RiderSlot* s, int bike)
{
    char rider[CAT_NAME_SIZE] = "", helmet[CAT_NAME_SIZE] = "", style[CAT_NAME_SIZE] = "";
    // A recorded paint goes only with the model or helmet it was made for.
    if (CatResolveRiderModel(s->riderModel, rider) != 0)
        s->suitPaint[0] = '\0';
    if (CatResolveHelmet(s->helmet, helmet) != 0)
        s->helmetPaint[0] = '\0';
    CatResolveAnimation(rider, s->ridingStyle, style);
    BgfxCreateBike(&s->visual, bike, s->bikePaint, rider, helmet, s->helmetPaint, s->suitPaint, style, 4);

    CliBikeFiles f;
    CliGetBikeFiles(&f, bike);
    EngBikeStandaloneLoad(&s->standaloneBike, f.bikeFile, f.tyreFile);
    EngBikeStandaloneGetSetup(s->standaloneBike, &s->setup);
    // Shared between calls, hence the reset: if the call fills nothing, gearCount stays 0 and
    // rangesFlag becomes 1, instead of repeating the previous bike's gears.
    static BikeSetupRanges ranges;
    ranges = BikeSetupRanges{};
    EngBikeStandaloneGetRanges(s->standaloneBike, &ranges);
    s->rangesFlag = ranges.gearCount == 0 ? 1 : 0;

    CliReadShowroom(bike);
    const BikeInfo& b = gBikes.items[bike];
    s->showroomFrontSusp = b.showroomFrontSusp;
    s->showroomRearSusp = b.showroomRearSusp;
    int stand = -1;
    // standIndex keeps the -1 from LoadRider when the bike names no stand or one that is not
    // found.
    if (b.showroomStand[0] && CatFindStand(&stand, b.showroomStand) == 0) {
        s->standIndex = stand;
        BgfxCreateStand(&s->visual, bike, s->bikePaint, &s->standVisual, stand);
    }
}

void LoadCameras(RiderSlot* s, int bike)
{
    const BikeInfo& b = gBikes.items[bike];
    char bikeCameras[CAT_PATH_SIZE] = "", helmetCameras[CAT_PATH_SIZE] = "";
    CatFormatPath(bikeCameras, "%sbikes\\%s\\cameras.cfg", b.root, b.folder);
    int helmet = -1;
    if (CatFindHelmet(&helmet, s->helmet) == 0) {
        const HelmetInfo& h = gHelmets.items[helmet];
        CatFormatPath(helmetCameras, "%srider\\helmets\\%s\\cameras.cfg", h.root, h.folder);
    }
    EngCamLoadVehicleCameras(&s->cameraSlot, bikeCameras, helmetCameras);
    EngFxTagAdd(sScene.tagSet, &s->nameTag);
}

void TellPluginsEntry(const RiderSlot* s, const char* name, int bike)
{
    PluginRaceAddEntry r{};
    const BikeInfo& b = gBikes.items[bike];
    r.raceNumber = s->raceNumber;
    StrCopy(r.riderName, sizeof r.riderName, name);
    StrCopy(r.bikeName, sizeof r.bikeName, b.name);
    StrCopy(r.bikeShortName, sizeof r.bikeShortName, b.shortName);
    StrCopy(r.categories, sizeof r.categories, CatBikeCategoriesText(bike));
    // Level 3 has no standalone bike to ask, so its entry goes out with gear count and engine
    // speed at 0.
    if (s->loadLevel != 3) {
        static BikeSetupRanges ranges;
        ranges = BikeSetupRanges{};
        EngBikeStandaloneGetRanges(s->standaloneBike, &ranges);
        r.gearCount = ranges.gearCount;
        // Sixty times maxRevs with the fraction cut off: 212.51 gives 12750.
        r.maxEngineSpeed = static_cast<int32_t>(ranges.maxRevs * 60.0f);
    }
    EngPlgSendRaceAddEntry(&r, static_cast<int>(sizeof r));
}

// Slot index from the n-th rider row in use; false when its bike is not
// installed (the slot untouched).
bool LoadRider(int index, int row)
{
    // The names come in this order: rider name, bike folder, bike paint, rider model, helmet,
    // helmet paint, suit paint, riding style.
    int raceNumber = 0;
    char names[8][RPL_NAME_SIZE];
    // Counts as done though the slot stays unused: RplLoadScene sees inUse at 0 and offers the
    // same slot to the next row.
    if (RplGetRiderNames(row, &raceNumber, names) != 0)
        return true;
    int bike = -1;
    // Tested before anything is built, so a refusal leaves no handles of this rider behind.
    if (CatFindBike(&bike, names[1]) != 0)
        return false;
    // Filled aside and handed to the client whole.
    RiderSlot filled{};
    RiderSlot* s = &filled;
    s->standIndex = -1;
    s->teamLogo = -1;
    s->cameraSlot = -1;
    s->replayRow = row;
    s->raceNumber = raceNumber;
    StrCopy(s->bikeId, sizeof s->bikeId, gBikes.items[bike].folder);
    StrCopy(s->bikePaint, sizeof s->bikePaint, names[2]);
    StrCopy(s->riderModel, sizeof s->riderModel, names[3]);
    StrCopy(s->helmet, sizeof s->helmet, names[4]);
    StrCopy(s->helmetPaint, sizeof s->helmetPaint, names[5]);
    StrCopy(s->suitPaint, sizeof s->suitPaint, names[6]);
    StrCopy(s->ridingStyle, sizeof s->ridingStyle, names[7]);
    // The level decides what is built: 1 gives model, cameras and name tag, 2 the model without
    // cameras or tag, 3 no model at all. FreeSlot takes 0 as a slot no load has filled.
    s->loadLevel = LoadLevel(row);
    if (s->loadLevel != 3)
        BuildVisual(s, bike);
    if (s->loadLevel == 1)
        LoadCameras(s, bike);
    CliLoadTeamLogo(s, bike);
    s->inUse = 1;
    // Until this line the new handles are held in filled alone, so a return added between
    // BuildVisual and here would lose them.
    CliSetSlot(index, *s);
    TellPluginsEntry(s, names[0], bike);
    return true;
}

// Only the slots a load filled hold handles (a cleared slot's camera slot 0
// is a real slot).
void FreeSlot(int index)
{
    const RiderSlot* s = &CliSlots()[index];
    if (s->loadLevel == 0) {
        CliSetSlot(index, RiderSlot{});
        return;
    }
    if (s->cameraSlot >= 0)
        EngCamClearSlot(s->cameraSlot);
    // The tag set must still exist here, which is why RplUnloadScene frees the slots ahead of the
    // set.
    if (s->nameTag != 0)
        EngFxTagRemove(sScene.tagSet, s->nameTag);
    if (s->standaloneBike != 0)
        EngBikeStandaloneFree(s->standaloneBike);
    BgfxFreeModelPair(CliSlotStand(index));
    RdrFree(CliSlotVisual(index));
    if (s->teamLogo > 0)
        EngSprRelease(s->teamLogo);
    CliSetSlot(index, RiderSlot{});
}

} // namespace

// Opens the recording, loads its track, compares the two, then builds the scene and the riders.
// Each failure path takes down what was built and resets the stream, so a caller has nothing to
// undo.
int RplLoadScene()
{
    RplUnloadScene();
    if (const int opened = RplOpen(gRplFilePath); opened != 0) {
        RplReset();
        return opened == REC_FILE_DAMAGED ? RPL_LOAD_DAMAGED : RPL_LOAD_TRACK_MISMATCH;
    }
    char id[RPL_NAME_SIZE] = "", layout[RPL_NAME_SIZE] = "", paint[RPL_NAME_SIZE] = "";
    int check1 = 0, check2 = 0;
    RplGetNames(id, layout, &check1, &check2, paint);
    int track = -1;
    char lyt[CAT_PATH_SIZE], trp[CAT_PATH_SIZE];
    // CatFindTrack stands first in the chain, since track is still -1 and may index gTracks only
    // after it succeeds.
    if (CatFindTrack(&track, id, layout) != 0 || TrackFile(lyt, gTracks.items[track], "lyt") != 0 ||
        TrackFile(trp, gTracks.items[track], "trp") != 0) {
        RplReset();
        return RPL_LOAD_TRACK_MISMATCH;
    }
    if (EngPhyWorldLoadTrack(CLIENT_WORLD, trp, nullptr, nullptr, nullptr, nullptr, lyt, "misc\\objs\\objs.cfg",
                             nullptr, 1, 0) != 0) {
        RplReset();
        return RPL_LOAD_TRACK_MISMATCH;
    }
    // Past this point a failure needs RplUnloadScene; before it nothing of the scene exists and
    // RplReset is enough.
    sScene.trackLoaded = 1;
    int a = 0, b = 0, c = 0;
    EngPhyTrackGetChecksums(CLIENT_WORLD, &a, &b, &c);
    // The layer maps are read by the track's own size: a file whose layers
    // have another shape would hand them cells and tile flags they overrun.
    int layerWidth = 0, layerHeight = 0, layerDepth = 0, band = 0;
    EngPhyTrackGetLayerSize(CLIENT_WORLD, 0, &layerWidth, &layerHeight, &layerDepth, &band);
    if (a != check1 || b != check2 || RplCheckTrackLayers(layerWidth, layerHeight, layerWidth, band) != 0) {
        RplUnloadScene();
        return RPL_LOAD_TRACK_MISMATCH;
    }
    // At clock 0 the stream shows its first frame: the event kind and the
    // weather read from there.
    RplSeek(0);
    TellPlugins(gTracks.items[track]);
    Vec3 bmin{}, bmax{};
    EngPhyTrackGetBounds(CLIENT_WORLD, &bmin, &bmax);
    const float lo[3] = {bmin.x, bmin.y, bmin.z}, hi[3] = {bmax.x, bmax.y, bmax.z};
    LoadTrackScene(track, lo, hi);
    // n counts rider rows and index counts slots. If the second of three rows has no readable
    // names, the first and third end in slots 0 and 1. The inUse test relies on the unload at the
    // start having cleared the slots.
    for (int n = 0, index = 0; index < CLI_SLOTS; ++n) {
        int row = -1;
        if (RplGetNthRider(n, &row) != 0)
            break;
        // One missing bike drops the whole scene, riders already built included. The stream is
        // reset too, so RplMismatchProc has to open the file again to list the bikes.
        if (!LoadRider(index, row)) {
            RplUnloadScene();
            return RPL_LOAD_MISSING_BIKE;
        }
        if (CliSlots()[index].inUse)
            ++index;
    }
    return RPL_LOAD_OK;
}

// Works from whatever state a load reached, an empty one included, which lets RplLoadScene start
// with it. Slots go before the tag set that holds their tags, and the track goes after the scene
// loaded for it.
int RplUnloadScene()
{
    if (sScene.pluginsTold)
        EngPlgSendRaceDeinit();
    for (int i = 0; i < CLI_SLOTS; ++i)
        FreeSlot(i);
    if (sScene.tagSet != 0)
        EngFxTagSetDelete(sScene.tagSet);
    if (sScene.particlesLoaded)
        PfxFreeAll();
    if (sScene.camerasLoaded)
        EngCamFreeTrackCameras();
    if (sScene.sceneLoaded)
        TscFree();
    if (sScene.trackLoaded)
        EngPhyWorldUnloadTrack(CLIENT_WORLD);
    sScene = SceneState{};
    RplReset();
    return 0;
}

// A file replay has its own set; with none loaded the client's set is given.
int RplNameTagSet()
{
    return sScene.tagSet ? sScene.tagSet : gCliNameTagSet;
}

// Puts the recorded groove, marbles and wetness on the displayed track. A layer the stream does
// not give is skipped and keeps what it showed.
int RplRestoreTrackLayers()
{
    uint8_t *cells = nullptr, *flags = nullptr;
    if (RplGetGroove(&cells, &flags) == 0)
        TscUploadGroove(cells, flags);
    cells = flags = nullptr;
    if (RplGetMarbles(&cells, &flags) == 0)
        TscUploadMarbles(cells, flags);
    cells = flags = nullptr;
    float wetness = 0;
    if (RplGetWetness(&wetness, &cells, &flags) == 0)
        TscSetRainEffect(wetness, cells, flags);
    return 0;
}

// The counterpart of RplRestoreTrackLayers: the same three layers, taken from the track in
// CLIENT_WORLD, so the picture returns to the world's own state when the replay screen is left.
int RplApplyLiveTrackLayers()
{
    uint8_t *cells = nullptr, *flags = nullptr;
    if (EngPhyTrackGrooveExport(CLIENT_WORLD, 0, &cells, &flags) == 0)
        TscUploadGroove(cells, flags);
    cells = flags = nullptr;
    if (EngPhyTrackMarblesExport(CLIENT_WORLD, 0, &cells, &flags) == 0)
        TscUploadMarbles(cells, flags);
    cells = flags = nullptr;
    float* level = nullptr;
    if (EngPhyTrackWetExport(CLIENT_WORLD, 0, &level, &cells, &flags) == 0)
        TscSetRainEffect(level ? *level : 0.0f, cells, flags);
    return 0;
}
