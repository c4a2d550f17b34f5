// Loading and freeing the track scene, and the weather's ambience: sky,
// background, ambient light, sun and fog from the track's ".amb" file.
#include "game/ontrack/tsc_scene.h"

#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

namespace {

// Sizes the sky arrays of Ambience and bounds the loop that fills them, so both change together.
constexpr int MAX_SKIES = 3;
// Indexed by the condition, 0 to 2. The trailing slash lets the prefix be joined directly to a
// key; keys outside the blocks use an empty prefix instead.
const char* const kConditionPrefix[3] = {"clear/", "cloudy/", "rainy/"};

// What one reading of the ambience file gives.
struct Ambience {
    // Filled only when ReadAmbience is asked for the sun, otherwise 0; a caller that did not ask
    // must not apply it.
    float sun[3];
    char background[CAT_PATH_SIZE];
    float backgroundRot, backgroundHeight, backgroundSize;
    float ambient[3];
    float sunColour[3];
    float fogDensity;
    float fog[3];
    // At least 1 after a successful read, even if the first sky has no name.
    int skyCount;
    char sky[MAX_SKIES][CAT_PATH_SIZE];
    float skyRot[MAX_SKIES], skyHeight[MAX_SKIES];
    // One colour serves whichever sky is picked, unlike the rotation and height, which each sky
    // has for itself.
    float skyColour[3];
};

// The ambience's file reads, with the key formatted first; a missing key
// reads as 0 or an empty text, which the engine's readers give.
int ReadFloat(int cfg, float* out, const char* prefix, const char* key)
{
    char full[128];
    std::snprintf(full, sizeof full, "%s%s", prefix, key);
    return EngCfgReadFloat(cfg, out, full);
}

int ReadText(int cfg, char* out, int size, const char* prefix, const char* key)
{
    char full[128];
    std::snprintf(full, sizeof full, "%s%s", prefix, key);
    // The engine reads into a buffer of its own text size, and the copy is then bounded by the
    // caller's smaller or larger field. The status is passed on so that the sky list can tell a
    // missing key from an empty one.
    char value[ENG_CFG_TEXT_SIZE] = "";
    const int status = EngCfgReadString(cfg, value, full);
    StrCopy(out, size, status == 0 ? value : "");
    return status;
}

void ReadColour(int cfg, float* rgb, const char* prefix, const char* block)
{
    static const char* const kChannels[3] = {"red", "green", "blue"};
    char key[64];
    for (int c = 0; c < 3; ++c) {
        // Builds the channel key inside the block; with prefix "cloudy/" and block "ambient" the
        // first key read is "cloudy/ambient/red".
        std::snprintf(key, sizeof key, "%s/%s", block, kChannels[c]);
        ReadFloat(cfg, &rgb[c], prefix, key);
    }
}

// Opens the track's ambience file and reads the keys outside the blocks
// (the sun's direction only when asked) and the condition's block; 1 when
// the file does not open or the condition is unknown.
int ReadAmbience(int track, int condition, int withSun, Ambience* a)
{
    // Clearing first means that fields not read, such as the sun or the later skies, hold 0 or an
    // empty text.
    std::memset(a, 0, sizeof *a);
    // Both indices are checked before they are used on the prefix table and the track list.
    if (condition < 0 || condition > 2 || track < 0 || track >= gTracks.count)
        return 1;
    const TrackInfo& t = gTracks.items[track];
    char path[CAT_PATH_SIZE];
    int cfg = 0;
    // Root and group are joined without a separator, so each must be empty or end in its own
    // backslash. The id names both the folder and the file.
    if (CatFormatPath(path, "%stracks\\%s%s\\%s.amb", t.root, t.group, t.id, t.id) != 0)
        return 1;
    if (EngCfgOpen(&cfg, path) != 0) {
        // Without it nothing of the track is drawn: say why.
        char line[CAT_PATH_SIZE + 64];
        std::snprintf(line, sizeof line, "The track scene is not loaded: %s cannot be read", path);
        EngSysLogWrite(line);
        return 1;
    }
    if (withSun) {
        ReadFloat(cfg, &a->sun[0], "", "sun_position/x");
        ReadFloat(cfg, &a->sun[1], "", "sun_position/y");
        ReadFloat(cfg, &a->sun[2], "", "sun_position/z");
    }
    ReadText(cfg, a->background, sizeof a->background, "", "background");
    ReadFloat(cfg, &a->backgroundRot, "", "background_rot");
    ReadFloat(cfg, &a->backgroundHeight, "", "background_height");
    ReadFloat(cfg, &a->backgroundSize, "", "background_size");

    // From here on keys come from the condition's block, while the background above is shared by
    // the three conditions.
    const char* p = kConditionPrefix[condition];
    ReadColour(cfg, a->ambient, p, "ambient");
    ReadColour(cfg, a->sunColour, p, "sun_color");
    ReadFloat(cfg, &a->fogDensity, p, "fog/density");
    ReadColour(cfg, a->fog, p, "fog");
    // Sky 1 counts even without its key; skies 2 and 3 end at the first gap.
    ReadText(cfg, a->sky[0], CAT_PATH_SIZE, p, "sky");
    ReadFloat(cfg, &a->skyRot[0], p, "sky_rot");
    ReadFloat(cfg, &a->skyHeight[0], p, "sky_height");
    a->skyCount = 1;
    for (int n = 2; n <= MAX_SKIES; ++n) {
        char key[32];
        std::snprintf(key, sizeof key, "sky%d", n);
        // Sky n is stored at index n - 1. The count rises only after its name was found, so a file
        // with sky and sky3 but no sky2 gives a count of 1.
        if (ReadText(cfg, a->sky[n - 1], CAT_PATH_SIZE, p, key) != 0)
            break;
        std::snprintf(key, sizeof key, "sky%d_rot", n);
        ReadFloat(cfg, &a->skyRot[n - 1], p, key);
        std::snprintf(key, sizeof key, "sky%d_height", n);
        ReadFloat(cfg, &a->skyHeight[n - 1], p, key);
        a->skyCount = n;
    }
    ReadColour(cfg, a->skyColour, p, "sky_color");
    EngCfgClose(cfg);
    return 0;
}

// Ambient, sun colour and fog of the condition.
void ApplyLight(const Ambience* a)
{
    EngGlSetAmbient(a->ambient[0], a->ambient[1], a->ambient[2]);
    // The sun's colour needs a loaded scene and a created light. The ambient light and the fog are
    // global to the renderer and are set either way.
    if (gTrackSceneState.loaded && gTrackSceneState.sunLight >= 0)
        EngLgtSetColour(gTrackSceneState.sunLight, a->sunColour[0], a->sunColour[1], a->sunColour[2]);
    EngGlSetFog(a->fogDensity, a->fog[0], a->fog[1], a->fog[2]);
}

// The sky a value picks among count: the integer part of count x value,
// held to the list for any value whatever (a huge one has no integer part
// that fits an int, and not a number picks the first).
int SkyIndex(int count, float value)
{
    // The negated comparison also catches not a number, since any comparison with it is false.
    if (count <= 1 || !(value > 0.0f))
        return 0;
    // With three skies, 0.5 gives 1.5 and picks index 1, while 1.0 gives 3.0 and is held to index
    // 2. Comparing as floats before the cast matters, because converting a float too large for an
    // int is undefined.
    const float scaled = static_cast<float>(count) * value;
    return scaled < static_cast<float>(count) ? static_cast<int>(scaled) : count - 1;
}

// The sky the stored sky value picks, and the background beside it.
void ApplyBackground(int track, const Ambience* a)
{
    // The sky value is kept from loading, so a change of condition picks from the new list with
    // the same value: 0.5 is index 1 of three skies, but index 0 of a single one.
    const int index = SkyIndex(a->skyCount, gTrackSceneState.skyValue);
    char folder[CAT_PATH_SIZE];
    TscTrackFolder(folder, track);
    // A starred name is a sky shared by all tracks.
    char sky[CAT_PATH_SIZE] = "";
    const char* name = a->sky[index];
    // The star is only a marker and is skipped when the path is built; other names are relative to
    // the track's own folder.
    if (name[0] == '*')
        CatFormatPath(sky, "misc\\skies\\%s", name + 1);
    else if (name[0])
        CatFormatPath(sky, "%s%s", folder, name);
    char background[CAT_PATH_SIZE] = "";
    if (a->background[0])
        CatFormatPath(background, "%s%s", folder, a->background);
    // An empty name is passed as null rather than as an empty path. Rotation and height must use
    // the same index as the name.
    EngGlSetBackground(sky[0] ? sky : nullptr, a->skyRot[index], a->skyHeight[index],
                       background[0] ? background : nullptr, a->backgroundRot, a->backgroundHeight, a->backgroundSize,
                       a->skyColour);
}

// The road: the layer mesh of the surface's first grid, and the marbles
// decoration over it.
void BuildLayers(int model)
{
    int segments = 0, columns = 0, rows = 0, tileRows = 0;
    const CentreSummary* summary = nullptr;
    float lateralMin = 0, lateralMax = 0;
    // The query fills the sizes and the summary pointer that both calls below depend on; without
    // at least one segment and a summary the model is left as it is.
    if (EngPhyTrackGetLayerInfo(CLIENT_WORLD, 0, &segments, &summary, &lateralMin, &lateralMax, &columns, &rows,
                                &tileRows) != 0 ||
        segments <= 0 || summary == nullptr)
        return;
    EngMdlTrackBuildLayout(model, segments, &summary[0].kind, lateralMin, lateralMax, columns, rows, tileRows);
    EngMdlTrackGenerateVegetation(model, segments, &summary[0].kind, lateralMin, lateralMax, columns, rows, tileRows,
                                  "effects\\marbles\\marbles.cfg");
}

void LoadCoverBoxes(int model)
{
    TrackSceneState& s = gTrackSceneState;
    // Static, as is the record array below, which keeps these buffers off the stack; the function
    // must therefore not run twice at the same time.
    static OccluderInfo found[TSC_MAX_COVER_BOXES];
    int count = 0;
    if (EngPhyWorldGetOccluders(CLIENT_WORLD, &count, found) != 0 || count <= 0)
        return;
    // The clamp keeps the loop inside the two local arrays, and the clamped number is also what is
    // stored and passed to the engine.
    if (count > TSC_MAX_COVER_BOXES)
        count = TSC_MAX_COVER_BOXES;
    static float boxes[TSC_MAX_COVER_BOXES][6];
    for (int i = 0; i < count; ++i) {
        const OccluderInfo& o = found[i];
        CoverBox& b = s.coverBoxes[i];
        b.position[0] = o.position.x;
        b.position[1] = o.position.y;
        b.position[2] = o.position.z;
        b.angle = o.rotation;
        b.width = o.sizeX;
        b.depth = o.sizeZ;
        // Rotation comes before translation so that the box turns about its own position and not
        // about the world's origin. The inverse is taken from the finished pose and brings world
        // points into the box's frame.
        Mat4Identity(&b.pose);
        Mat4PreRotateY(&b.pose, b.angle);
        Mat4AddTranslation(&b.pose, o.position.x, o.position.y, o.position.z);
        Mat4InverseRigid(&b.inversePose, &b.pose);
        // The engine takes the boxes as flat records of six floats, so the order here, position,
        // angle, width, depth, is part of that call.
        const float record[6] = {o.position.x, o.position.y, o.position.z, o.rotation, o.sizeX, o.sizeZ};
        std::memcpy(boxes[i], record, sizeof record);
    }
    // Set once the boxes are filled in. The early return above leaves the count untouched, relying
    // on OntTscFree having reset it to 0.
    s.coverBoxCount = count;
    EngMdlMarkVertices(model, count, &boxes[0][0]);
}

void LoadLines(int track)
{
    TrackSceneState& s = gTrackSceneState;
    char folder[CAT_PATH_SIZE], layout[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    TscTrackFolder(folder, track);
    TscLayoutFolder(layout, track);
    // The returned status is nonzero when the path does not fit or the line does not load. Only
    // the check lines below look at it; for the other lines the track goes on without.
    const auto load = [&](int slot, const char* base, const char* file, int allowMissing, int pointsOnly) {
        if (CatFormatPath(path, "%s%s", base, file) != 0)
            return 1;
        return EngPhyTrackLoadLine(CLIENT_WORLD, &s.lines[slot], path, allowMissing, pointsOnly);
    };
    load(TSC_LINE_BEST, layout, "bestline.tl", 1, 0);
    load(TSC_LINE_PIT_LANE, folder, "pitlane.tl", 1, 0);
    TscBuildRaceLine();
    TscShowRaceLine(0);
    load(TSC_LINE_MIN_RACE, layout, "minrace.tl", 1, 1);
    load(TSC_LINE_MAX_RACE, layout, "maxrace.tl", 1, 1);
    // The two check lines count only as a pair: if the left one loads and the right one is
    // missing, the flag ends as 0. A line that did load stays in the slots until OntTscFree
    // releases it.
    s.checkLinesPresent = 1;
    if (load(TSC_LINE_CHECK_LEFT, layout, "checkleft.tl", 0, 1) != 0)
        s.checkLinesPresent = 0;
    if (load(TSC_LINE_CHECK_RIGHT, layout, "checkright.tl", 0, 1) != 0)
        s.checkLinesPresent = 0;
}

} // namespace

int TscTrackFolder(char* path, int track)
{
    // Emptied before the check, so callers that ignore the status get an empty text for an invalid
    // track and not leftover characters.
    path[0] = '\0';
    if (track < 0 || track >= gTracks.count)
        return 1;
    const TrackInfo& t = gTracks.items[track];
    return CatFormatPath(path, "%stracks\\%s%s\\", t.root, t.group, t.id);
}

int TscLayoutFolder(char* path, int track)
{
    if (TscTrackFolder(path, track) != 0)
        return 1;
    const TrackInfo& t = gTracks.items[track];
    // A track without a layout name keeps its layout files in the track folder itself, which path
    // already holds.
    if (!t.layout[0])
        return 0;
    // The track folder is copied out first because path is both a source and the target of the
    // formatting.
    char folder[CAT_PATH_SIZE];
    StrCopy(folder, sizeof folder, path);
    return CatFormatPath(path, "%s%s\\", folder, t.layout);
}

int OntTscLoad(int track, float skyValue, int condition, int gridCount, const float* gridSlots, const char* paint)
{
    Ambience a;
    // The only failure reported, and it comes before the scene state is touched. The steps after
    // it do not stop the load; a scene with missing parts still returns 0.
    if (ReadAmbience(track, condition, 1, &a) != 0)
        return 1;
    TrackSceneState& s = gTrackSceneState;
    // Must be set before ApplyLight, which gives the sun its colour only in a loaded scene.
    s.loaded = 1;
    s.skyValue = skyValue;
    s.currentCondition = condition;
    // -1 stands for no light, because the tests on this field accept 0 as a valid handle.
    s.sunLight = -1;
    if (EngLgtCreate(&s.sunLight, 0) != 0)
        s.sunLight = -1;
    ApplyLight(&a);
    // The direction is set only here. A later change of condition alters the sun's colour but not
    // where it stands.
    if (s.sunLight >= 0)
        EngLgtSetDirection(s.sunLight, a.sun[0], a.sun[1], a.sun[2]);
    ApplyBackground(track, &a);

    const TrackInfo& t = gTracks.items[track];
    char folder[CAT_PATH_SIZE], paintFile[CAT_PATH_SIZE] = "", path[CAT_PATH_SIZE];
    TscTrackFolder(folder, track);
    // Three cases: a null paint leaves the file name empty, an empty text takes "default.pnt", and
    // a name such as "red" takes "red.pnt" from the track folder.
    if (paint && !paint[0])
        CatFormatPath(paintFile, "%sdefault.pnt", folder);
    else if (paint)
        CatFormatPath(paintFile, "%s%s.pnt", folder, paint);
    // The scene model comes first because the layers, track objects, cover boxes and flag light
    // materials below are all built on it or looked up in it.
    if (CatFormatPath(path, "%s%s.map", folder, t.id) == 0)
        EngMdlCreateFromFileSimple(&s.sceneModel, path, paintFile, 0);
    BuildLayers(s.sceneModel);
    if (CatFormatPath(path, "%s%s.scr", folder, t.id) == 0)
        EngMdlTrackLoadObjects(s.sceneModel, path, "misc\\flags\\");
    LoadCoverBoxes(s.sceneModel);
    TscLoadGridMarkers(track, gridCount, gridSlots);
    TscLoadObjects(track);
    if (CatFormatPath(path, "%s%s.env", folder, t.id) == 0)
        EngSndLoadEnvironments(path);
    LoadLines(track);
    TscLoadAmbientSounds(track);
    // Loaded after the scene model, as the flag lights search that model for their materials.
    TscLoadFurniture(track);
    return 0;
}

int OntTscApplyAmbience(int track, int condition)
{
    TrackSceneState& s = gTrackSceneState;
    // The condition already shown needs no work, so calling this repeatedly does not read the file
    // again.
    if (condition == s.currentCondition)
        return 0;
    Ambience a;
    // The new values go into a local, so a failed read leaves the current weather in place and the
    // stored condition unchanged, and a later call tries again. The 0 leaves out the sun's
    // direction, which is not applied here.
    if (ReadAmbience(track, condition, 0, &a) != 0)
        return 1;
    EngGlClearBackground();
    s.currentCondition = condition;
    ApplyLight(&a);
    ApplyBackground(track, &a);
    EngGlRebuildTrackModels();
    return 0;
}

int OntTscFree()
{
    TrackSceneState& s = gTrackSceneState;
    // Flag models are released and the light count reset while the scene model still exists, so no
    // entry is left pointing at materials of a deleted model.
    TscFreeFlagPosts();
    TscFreeAmbientSounds();
    TscFreeRaceLine();
    for (int& line : s.lines) {
        // Handle 0 marks an empty slot; resetting each one keeps a second call from freeing a line
        // twice.
        if (line)
            EngTlnFree(line);
        line = 0;
    }
    s.checkLinesPresent = 0;
    // The loaded flag is needed as well as the handle: the line below resets the handle to 0,
    // which would pass the test alone, so freeing twice would delete light 0.
    if (s.loaded && s.sunLight >= 0)
        EngLgtDelete(s.sunLight);
    s.sunLight = 0;
    s.loaded = 0;
    EngGlClearBackground();
    if (s.sceneModel)
        EngMdlDelete(s.sceneModel);
    s.sceneModel = 0;
    TscFreeGridMarkers();
    TscFreeObjects();
    EngSndFreeEnvironments();
    // Only the count is reset; the old boxes stay in the array and are overwritten by the next
    // load.
    s.coverBoxCount = 0;
    s.currentCondition = 0;
    s.skyValue = 0;
    return 0;
}
