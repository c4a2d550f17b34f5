// Start and pit-exit lamps, the clock board, the position tower and the live
// screens: material slots of the track scene model driven every frame from
// the client's copy of the race event.
#include "game/ontrack/tsc_furniture.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/tsc_scene.h"
#include "game/presentation/bgfx_cockpit.h"
#include "game/race/race_event.h"
#include "game/race/race_flags.h"
#include "game/race/race_flags.h"
#include "game/race/race_queries.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/camera_records.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

// The material and stamp indices in here refer to the current scene model, so they must be
// reloaded with TscLoadFurniture when that model changes.
TscFurniture gTscFurniture;

namespace {

// The order must match the TSC_LAMP_ indices: TscLoadFurniture stores the material for name i in
// lamps[i], and the setters address lamps by those constants.
const char* const kLampNames[TSC_LAMP_COUNT] = {
    "Starting_LightR1_Off", "Starting_LightR2_Off", "Starting_LightR3_Off", "Starting_LightR4_Off",
    "Starting_LightG_Off",  "Pit_LightR_Off",       "Pit_LightG_Off",
};

// A lit lamp shows texture frame 1 and glows at 3.0; an unlit one shows frame 0 with no glow. Both
// are set on each call, so no earlier state needs to be known.
void SetLamp(int lamp, int lit)
{
    const int model = gTrackSceneState.sceneModel;
    const int material = gTscFurniture.lamps[lamp];
    const float e = lit ? 3.0f : 0.0f;
    EngMdlMatSetFrame(model, material, lit ? 1 : 0);
    EngMdlMatSetEmission(model, material, e, e, e);
}

int ReadInt(int cfg, const char* key)
{
    // Starting at 0 gives a key that writes nothing a defined value.
    int value = 0;
    EngCfgReadInt(cfg, &value, key);
    return value;
}

void ReadText(int cfg, const char* key, char* out, int size)
{
    char value[ENG_CFG_TEXT_SIZE] = "";
    // A failed read empties the output instead of leaving the caller's old text.
    StrCopy(out, size, EngCfgReadString(cfg, value, key) == 0 ? value : "");
}

// A glyph strip named relative to the track folder, added to the material:
// its stamp index and the stride (0 means the cell width).
void LoadStrip(int cfg, const char* folder, int material, const char* fileKey, const char* spacingKey,
               const char* strideKey, int* stamp, int* stride)
{
    char name[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    ReadText(cfg, fileKey, name, sizeof name);
    // The cell width is needed twice: to cut the strip into glyphs and as the fallback stride.
    const int cell = ReadInt(cfg, spacingKey);
    *stamp = -1;
    // If the path cannot be formed the stamp stays -1, while the stride is still read.
    if (CatFormatPath(path, "%s%s", folder, name) == 0)
        EngMdlMatSetTexture(gTrackSceneState.sceneModel, material, path, cell, stamp);
    *stride = ReadInt(cfg, strideKey);
    if (*stride == 0)
        *stride = cell;
}

void LoadBoards(int track)
{
    TrackBoards& b = gTscFurniture.boards;
    // Clearing first means a track without gfx.cfg has zero tower rows, so TscDrawBoardPositions
    // places none.
    std::memset(&b, 0, sizeof b);
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    int cfg = 0;
    // The config is opened last in the chain, so an early return has nothing to close.
    if (TscTrackFolder(folder, track) != 0 || CatFormatPath(path, "%sgfx.cfg", folder) != 0 ||
        EngCfgOpen(&cfg, path) != 0)
        return;
    b.clockMaterial = ReadInt(cfg, "timer/texture");
    // The clock uses two glyph strips on one material, each with its own character set and stride.
    LoadStrip(cfg, folder, b.clockMaterial, "timer/font/file", "timer/font/spacing", "timer/stride", &b.clockStamp1,
              &b.clockStride1);
    ReadText(cfg, "timer/font/string", b.clockSet1, sizeof b.clockSet1);
    LoadStrip(cfg, folder, b.clockMaterial, "timer/font/file2", "timer/font/spacing2", "timer/stride2", &b.clockStamp2,
              &b.clockStride2);
    ReadText(cfg, "timer/font/string2", b.clockSet2, sizeof b.clockSet2);
    b.clockX = ReadInt(cfg, "timer/pos/x");
    b.clockY = ReadInt(cfg, "timer/pos/y");
    b.towerMaterial = ReadInt(cfg, "standings/texture");
    LoadStrip(cfg, folder, b.towerMaterial, "standings/font/file", "standings/font/spacing", "standings/stride",
              &b.towerStamp, &b.towerStride);
    ReadText(cfg, "standings/font/string", b.towerSet, sizeof b.towerSet);
    b.towerX = ReadInt(cfg, "standings/pos/x");
    b.towerY = ReadInt(cfg, "standings/pos/y");
    b.towerSpacingX = ReadInt(cfg, "standings/spacing/x");
    b.towerSpacingY = ReadInt(cfg, "standings/spacing/y");
    b.towerRows = ReadInt(cfg, "standings/num");
    // TscUpdateBoards hands over an array of exactly this many numbers, so a larger count from the
    // track file would read past its end. A negative count simply draws no rows.
    if (b.towerRows > TSC_MAX_TOWER_ROWS)
        b.towerRows = TSC_MAX_TOWER_ROWS;
    EngCfgClose(cfg);
}

} // namespace

const TscFurniture* TscGetFurniture()
{
    return &gTscFurniture;
}

// The scene model must be loaded first, since lamps and glyph strips are looked up in it or added
// to it. The result is that of the flag posts alone; missing lamps or boards are not reported.
int TscLoadFurniture(int track)
{
    const int model = gTrackSceneState.sceneModel;
    for (int i = 0; i < TSC_LAMP_COUNT; ++i) {
        gTscFurniture.lamps[i] = 0;
        // The lookup may fail for a track without that lamp, and the slot is then put back to 0.
        if (EngMdlFindMaterial(&gTscFurniture.lamps[i], model, kLampNames[i]) != 0)
            gTscFurniture.lamps[i] = 0;
    }
    LoadBoards(track);
    return TscLoadFlagPosts(track);
}

int TscSetStartLights(int lamps)
{
    // A count outside 0 to 5 leaves the lamps as they were.
    if (lamps < 0 || lamps > 5)
        return 0;
    // Values 1 to 4 light that many reds from the first, so 3 lights R1 to R3. 5 turns the reds
    // off and the green on, and 0 leaves all five dark.
    for (int i = 0; i < 4; ++i)
        SetLamp(TSC_LAMP_START_RED1 + i, lamps >= 1 && lamps <= 4 && i < lamps);
    SetLamp(TSC_LAMP_START_GREEN, lamps == 5);
    return 0;
}

int TscSetPitExitLight(int state)
{
    // An unknown state changes nothing, whereas PIT_EXIT_OFF puts both lamps out.
    if (state < PIT_EXIT_OFF || state > PIT_EXIT_GREEN)
        return 0;
    SetLamp(TSC_LAMP_PIT_RED, state == PIT_EXIT_RED);
    SetLamp(TSC_LAMP_PIT_GREEN, state == PIT_EXIT_GREEN);
    return 0;
}

// The text buffer must hold 16 characters. Below ten hours both forms are 7 characters wide,
// matching the clock's cells: 754000 ms gives " |12:34" and 3661000 ms gives "1:01:01". Negative
// times show as zero.
int TscFormatBoardTime(char* text, int milliseconds)
{
    const int ms = milliseconds > 0 ? milliseconds : 0;
    const int hours = ms / 3600000;
    const int minutes = ms % 3600000 / 60000;
    const int seconds = ms % 60000 / 1000;
    if (hours != 0)
        std::snprintf(text, 16, "%d:%02d:%02d", hours, minutes, seconds);
    else
        std::snprintf(text, 16, " |%2d:%02d", minutes, seconds);
    return 0;
}

int TscDrawBoardClock(int mode, int value)
{
    // A mode other than 0, 1 or 2 leaves the text empty; TscUpdateBoards passes -1 for that. Mode
    // 2 with 7 laps gives " | 7| L".
    char text[16] = "";
    if (mode == 0)
        StrCopy(text, sizeof text, " |  |  ");
    else if (mode == 1)
        TscFormatBoardTime(text, value);
    else if (mode == 2)
        std::snprintf(text, sizeof text, " |%2d| L", value);
    const TrackBoards& b = gTscFurniture.boards;
    const int model = gTrackSceneState.sceneModel;
    BgfxDrawFixedText(0, model, b.clockMaterial, b.clockX, b.clockY, b.clockStamp1, b.clockStride1, b.clockSet1,
                      b.clockStamp2, b.clockStride2, b.clockSet2, 7, "%s", text);
    EngMdlMatSetEmission(model, b.clockMaterial, 3.0f, 3.0f, 3.0f);
    return 0;
}

// raceNumbers must hold at least towerRows entries, in the order they appear on the tower.
int TscDrawBoardPositions(const int* raceNumbers)
{
    const TrackBoards& b = gTscFurniture.boards;
    const int model = gTrackSceneState.sceneModel;
    for (int i = 0; i < b.towerRows; ++i) {
        // The track's spacing may carry a row past any pixel position: the
        // tower ends at the last row it can place.
        const int64_t x = b.towerX + int64_t{i} * b.towerSpacingX, y = b.towerY + int64_t{i} * b.towerSpacingY;
        if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX)
            break;
        // An entry of 0 or less is drawn as three blanks, which overwrites a number from an
        // earlier frame. Number 7 becomes "  7", keeping the column aligned to the right.
        char text[16] = "   ";
        if (raceNumbers[i] > 0)
            std::snprintf(text, sizeof text, "%3d", raceNumbers[i]);
        BgfxDrawFixedText(0, model, b.towerMaterial, static_cast<int>(x), static_cast<int>(y), b.towerStamp,
                          b.towerStride, b.towerSet, 0, 0, "", 3, "%s", text);
    }
    EngMdlMatSetEmission(model, b.towerMaterial, 3.0f, 3.0f, 3.0f);
    return 0;
}

// Returns slot 0 when no rider qualifies, so the result does not prove that the slot is in use.
int TscFindLeaderSlot(int session)
{
    int best = 0, bestPlace = 0, found = 0;
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& s = CliSlots()[i];
        if (!s.inUse || !s.bikePresent || !s.telemetry.free)
            continue;
        int place = 0;
        if (RaceCliFindClassPosition(s.raceNumber, session, &place) != 0)
            continue;
        // The found flag is needed because bestPlace starts at 0, which no first candidate could
        // beat. On equal places the lower slot wins.
        if (!found || place < bestPlace) {
            best = i;
            bestPlace = place;
            found = 1;
        }
    }
    return best;
}

int TscUpdateTrackCamera(int slot)
{
    if (slot < 0 || slot >= CLI_SLOTS)
        return 0;
    const RiderSlot& s = CliSlots()[slot];
    const BikeTelemetry& t = s.telemetry;
    const Vec3 position = {t.chassisPose[3], t.chassisPose[7], t.chassisPose[11]};
    Mat4 pose;
    std::memcpy(pose.m, t.chassisPose, sizeof pose.m);
    const Vec3 velocity = {t.velocity[0], t.velocity[1], t.velocity[2]};
    // Type 0 with zero track values is what the camera gets for a slot whose telemetry is not
    // marked free.
    int type = 0, onTrack = 0;
    float distance = 0.0f, lateral = 0.0f;
    if (t.free) {
        type = 1;
        if (EngPhyTrackContactQuery(CLIENT_WORLD, position.x, position.z, position.y, &distance, &lateral) == 0) {
            SurfaceContact c{};
            // The contact query gives the rider's track coordinates, and the layer query then
            // gives the zone there. Zones 1 to 3 count as on track.
            if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, &c) == 0)
                onTrack = c.value.zone >= 1 && c.value.zone <= 3;
        } else {
            // Discards anything a failed query may have written.
            distance = lateral = 0.0f;
        }
    }
    // The rider's state has to reach the camera before EngCamUpdate, whose view is then passed on
    // to the live screens.
    EngCamSetSlot(s.cameraSlot, type, &position, onTrack, &pose, nullptr, nullptr, &velocity, distance, lateral);
    CameraView view{};
    EngCamUpdate(0, s.cameraSlot, &view);
    EngMdlSetLiveScreens(gTrackSceneState.sceneModel, view.fov, view.matrix.m, 0.1f, 1000.0f, 15.0f, 0.5f, 0.5f, 0.6f);
    return 0;
}

int TscUpdateBoards()
{
    int light = 0;
    RaceCliGetPitExitLight(&light);
    TscSetPitExitLight(light);
    // Reset so that a failed read of the start lights does not reuse the pit exit value.
    light = 0;
    RaceCliGetStartLights(&light);
    TscSetStartLights(light);

    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    // Testing counts the elapsed time up, and the timed weekend sessions count down. An event of
    // another kind leaves the clock as it was.
    if (header.kind == RACE_KIND_TESTING_DAY) {
        int elapsed = 0;
        if (session == 1 && RaceCliGetSessionElapsed(1, &elapsed) == 0)
            TscDrawBoardClock(1, elapsed);
        else
            TscDrawBoardClock(-1, 0);
    } else if (header.kind == RACE_KIND_RACE_WEEKEND) {
        int entries = 0;
        if (session >= 1 && session <= 3) {
            int minutes = 0, elapsed = 0;
            RaceCliGetSessionLength(session, &minutes);
            RaceCliGetSessionElapsed(session, &elapsed);
            TscDrawBoardClock(1, RaceTimeLeftMs(minutes, elapsed));
        } else if (session == 4 && RaceCliGetEntryCount(&entries) == 0 && entries != 0) {
            int laps = 0, leader = 0, done = 0;
            RaceCliGetRaceLaps(session, &laps);
            RaceCliGetClassifiedEntry(session, 0, &leader);
            RaceCliGetLapCount(leader, session, &done);
            // Laps left for the leader: 12 race laps with 5 done shows 7.
            TscDrawBoardClock(2, laps - done);
        } else {
            TscDrawBoardClock(-1, 0);
        }
    }
    int numbers[TSC_MAX_TOWER_ROWS];
    for (int i = 0; i < TSC_MAX_TOWER_ROWS; ++i) {
        // 0 marks a place without an entry, which the tower draws blank.
        numbers[i] = 0;
        RaceCliGetClassifiedEntry(session, i, &numbers[i]);
    }
    TscDrawBoardPositions(numbers);
    TscUpdateTrackCamera(TscFindLeaderSlot(session));
    return 0;
}
