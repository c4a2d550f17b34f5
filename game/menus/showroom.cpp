// The showroom behind the front-end pages: its scene and cameras, and the
// profile's bike, stand, rider, helmet and idle animations, loaded when a
// choice changes (showroom_pose.cpp poses, animates and renders them).
#include <cmath>
#include <cstring>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/showroom.h"
#include "game/multiplayer/cli_files.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_random.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

// Keeps one global showroom, with its view, cameras and scene, and swaps the models in it as the
// profile's choices change. MenuShowroomLoad comes first and sets up the view and, outside the
// pit, the scene. MenuShowroomLoadBike may then be called repeatedly: it compares the profile with
// the names recorded at the last load, frees what is out of date and loads that again.
// MenuShowroomUnload frees everything, saves the cameras and forgets the names, so the next load
// starts from nothing.
ShowroomState gShowroom;

namespace {

// The engine camera's field of view for the showroom.
constexpr float SHOWROOM_FOV = 60.0f;
// The showroom loads its rider separately in LoadRider, so the bike is created without one.
constexpr int SHOWROOM_PART_FLAGS = BGFX_NO_SOUNDS | BGFX_NO_COCKPIT | BGFX_NO_RIDER;

// Gives the profile's current name for a slot. The suit paint has no case of its own and is the
// default, so a new slot needs a case here or it would follow the suit.
const char* ProfileChoice(int slot)
{
    const ProfileSettings& p = gProfileSettings;
    switch (slot) {
    case SHOWROOM_BIKE:
        return p.bikeId;
    case SHOWROOM_BIKE_PAINT:
        return p.bikePaint;
    case SHOWROOM_RIDER:
        return p.riderModel;
    case SHOWROOM_STYLE:
        return p.ridingStyle;
    case SHOWROOM_HELMET:
        return p.helmet;
    case SHOWROOM_HELMET_PAINT:
        return p.helmetPaint;
    default:
        return p.suitPaint;
    }
}

// Compares against the name recorded after the last load, ignoring case. An emptied record differs
// from any choice that has a name.
bool Changed(int slot)
{
    return StrICmp1252(ProfileChoice(slot), gShowroom.loaded[slot]) != 0;
}

// ---- Cameras -------------------------------------------------------------------

struct CameraKey {
    const char* name;
    // The number is one more than the position in CameraFloat's table, so the two must change
    // together.
    int field; // 0 mode, 1..10 the floats in record order
};

constexpr CameraKey kCameraKeys[] = {
    {"mode", 0},     {"distance", 1}, {"anglex", 2},   {"angley", 3},   {"shiftx", 4},    {"shifty", 5},
    {"freerotx", 6}, {"freeroty", 7}, {"freeposx", 8}, {"freeposy", 9}, {"freeposz", 10},
};

// Only 1..10 are valid: field 8 gives element 7, freePos.x. Field 0 is the integer mode, which
// callers handle before coming here.
float* CameraFloat(PrvCamera* c, int field)
{
    float* const fields[] = {&c->distance, &c->angleX,   &c->angleY,    &c->shiftX,    &c->shiftY,
                             &c->freeRotX, &c->freeRotY, &c->freePos.x, &c->freePos.y, &c->freePos.z};
    return fields[field - 1];
}

// "home_camera<2>anglex" or, for the free camera's keys, "home_freecamera<2>rotx".
void CameraKeyName(char* out, int size, const CameraKey& k, int second)
{
    // The first camera has no number in its keys. "freerotx" loses its first four letters and
    // gives "home_freecamerarotx", or "home_freecamera2rotx" for the second camera.
    const char* suffix = second ? "2" : "";
    if (std::strncmp(k.name, "free", 4) == 0)
        StrPrintfC(out, size, "home_freecamera%s%s", suffix, k.name + 4);
    else
        StrPrintfC(out, size, "home_camera%s%s", suffix, k.name);
}

// Replaces only the values the profile holds, so the defaults must already be in both cameras.
void ReadCameras()
{
    char path[CAT_PATH_SIZE], key[64];
    MenuProfilePath(path);
    PrvCamera* cams[2] = {&gShowroom.homeCamera, &gShowroom.camera2};
    for (int second = 0; second < 2; ++second) {
        for (const CameraKey& k : kCameraKeys) {
            CameraKeyName(key, sizeof key, k, second);
            if (k.field == 0) {
                int mode = cams[second]->mode;
                if (EngIniReadInt(path, "ui", key, &mode) == 0)
                    cams[second]->mode = mode;
                continue;
            }
            float v = 0;
            // A value that is not a number would turn every later matrix to NaN.
            if (EngIniReadFloat(path, "ui", key, &v) == 0 && std::isfinite(v))
                *CameraFloat(cams[second], k.field) = v;
        }
    }
}

// Writes the same 22 keys that ReadCameras looks for, 11 for each camera, as one held change to
// the profile.
void WriteCameras()
{
    char path[CAT_PATH_SIZE], key[64];
    MenuProfilePath(path);
    const int held = IniHoldBegin(path) == 0;
    PrvCamera* cams[2] = {&gShowroom.homeCamera, &gShowroom.camera2};
    for (int second = 0; second < 2; ++second) {
        for (const CameraKey& k : kCameraKeys) {
            CameraKeyName(key, sizeof key, k, second);
            if (k.field == 0)
                EngIniWriteInt(path, "ui", key, cams[second]->mode);
            else
                EngIniWriteFloat(path, "ui", key, *CameraFloat(cams[second], k.field));
        }
    }
    if (held)
        IniHoldCommit();
}

// ---- Scene ---------------------------------------------------------------------

void LoadScene()
{
    ShowroomState& s = gShowroom;
    // A failed light is marked -1, because handles from 0 up are taken as valid here and in
    // MenuShowroomUnload.
    if (EngLgtCreate(&s.light, 0) != 0)
        s.light = -1;
    // These values light the scene only when bg.amb cannot be opened. Once it opens, each of them
    // is replaced by what is read from it.
    float dir[3] = {-0.6f, 1, -0.4f}, colour[3] = {1, 1, 1}, ambient[3] = {0.5f, 0.5f, 0.5f};
    float fog[4] = {0, 0, 0, 0}, skyColour[3] = {0, 0, 0};
    char sky[BGFX_TEXT_SIZE] = "";
    int cfg = 0;
    if (EngCfgOpen(&cfg, "misc\\bg\\bg.amb") == 0) {
        static const char* const kRgb[] = {"red", "green", "blue"};
        static const char* const kXyz[] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            dir[i] = BgfxReadFloat(cfg, "light/direction/%s", kXyz[i]);
            colour[i] = BgfxReadFloat(cfg, "light/color/%s", kRgb[i]);
            ambient[i] = BgfxReadFloat(cfg, "ambient/%s", kRgb[i]);
            // Element 0 of fog is the density and 1..3 the colour, hence i + 1.
            fog[i + 1] = BgfxReadFloat(cfg, "clear/fog/%s", kRgb[i]);
            skyColour[i] = BgfxReadFloat(cfg, "sky_color/%s", kRgb[i]);
        }
        fog[0] = BgfxReadFloat(cfg, "clear/fog/density");
        BgfxReadText(cfg, sky, sizeof sky, "sky");
        EngCfgClose(cfg);
    }
    if (s.light >= 0) {
        EngLgtSetColour(s.light, colour[0], colour[1], colour[2]);
        EngLgtSetDirection(s.light, dir[0], dir[1], dir[2]);
    }
    EngGlSetAmbient(ambient[0], ambient[1], ambient[2]);
    EngGlSetFog(fog[0], fog[1], fog[2], fog[3]);
    if (sky[0]) {
        char path[CAT_PATH_SIZE];
        StrPrintfC(path, sizeof path, "misc\\bg\\%s", sky);
        EngGlSetBackground(path, 0, 0, nullptr, 0, 0, 0, skyColour);
        // Tells MenuShowroomUnload that there is a background to clear; without a sky name none is
        // set.
        s.background = 1;
    }
    // If the track file does not load, a flat plane through the origin with its normal along y
    // serves as the ground.
    if (EngPhyWorldLoadTrack(GARAGE_WORLD, "misc\\bg\\bg.trp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0, 0) != 0) {
        const Vec3 point = {0, 0, 0}, normal = {0, 1, 0};
        EngPhyWorldSetGroundPlane(GARAGE_WORLD, &point, &normal);
    }
    // Set for the plane as well as for a loaded track, so the garage world is unloaded in either
    // case.
    s.trackLoaded = 1;
    if (EngMdlCreateFromFileSimple(&s.sceneModel, "misc\\bg\\bg.map", "", 0) == 0 && s.sceneModel) {
        // The layout and the objects are added to the scene model, so neither is attempted unless
        // it was created.
        EngMdlTrackBuildLayout(s.sceneModel, 0, nullptr, 0, 0, 0, 0, 0);
        EngMdlTrackLoadObjects(s.sceneModel, "misc\\bg\\bg.scr", "misc\\flags\\");
    }
}

// ---- Loading -------------------------------------------------------------------

void FreeRider()
{
    // The helmet goes before the rider, because it was created on a node of the rider's model.
    // Zeroed handles let this run again without deleting twice.
    ShowroomState& s = gShowroom;
    if (s.helmetModel)
        EngMdlDelete(s.helmetModel);
    if (s.riderModel)
        EngMdlDelete(s.riderModel);
    if (s.shadow)
        EngShwDelete(s.shadow);
    s.helmetModel = s.riderModel = s.shadow = 0;
}

// Frees both forms of the bike, the standalone one and the visible one in gfx.
void FreeBike()
{
    ShowroomState& s = gShowroom;
    if (s.standaloneBike)
        EngBikeStandaloneFree(s.standaloneBike);
    s.standaloneBike = 0;
    RdrFree(&s.gfx);
}

// The paint file of a rider's or helmet's paint list, else fallback.
void OwnPaint(const CatArray<PaintInfo>& paints, int owner, const char* folder, const char* name, const char* fallback,
              char* out, int size)
{
    // The fallback is the bike's paint file in both uses, so a suit or helmet without a paint of
    // its own takes the bike's.
    if (RdrPaintPath(paints, owner, folder, name, out, size) != 0)
        StrCopy(out, size, fallback);
}

// Starts from no stand and zero suspension, so a bike that is missing or names no known stand does
// not keep the previous one's values. It runs after the bike is created, since the stand is built
// with the bike's gfx.
void LoadStand(int bike, int force)
{
    ShowroomState& s = gShowroom;
    s.standIndex = -1;
    s.frontSusp = s.rearSusp = 0;
    if (bike < 0)
        return;
    BikeInfo& b = gBikes.items[bike];
    // A forced load clears the mark before CliReadShowroom, so the bike's showroom values are
    // asked for afresh.
    if (force)
        b.showroomRead = 0;
    CliReadShowroom(bike);
    // A value that is not finite is replaced by 0 before anything can pose the bike with it.
    s.frontSusp = std::isfinite(b.showroomFrontSusp) ? b.showroomFrontSusp : 0;
    s.rearSusp = std::isfinite(b.showroomRearSusp) ? b.showroomRearSusp : 0;
    int stand = -1;
    if (b.showroomStand[0] && CatFindStand(&stand, b.showroomStand) == 0) {
        s.standIndex = stand;
        BgfxCreateStand(&s.gfx, bike, gProfileSettings.bikePaint, &s.stand, stand);
    }
}

// Reads numbered entries until the first one without a name, so a gap in the numbering ends the
// table. The rider's animations must be loaded before this, because each name is looked up in the
// rider model.
void ReadStandTable(int cfg)
{
    ShowroomState& s = gShowroom;
    s.animCount = 0;
    char name[BGFX_TEXT_SIZE];
    for (int n = 0; n < SHOWROOM_ANIMS; ++n) {
        if (BgfxReadText(cfg, name, sizeof name, "stand_anim%d/name", n) != 0)
            break;
        int anim = -1;
        // The model lacks it: the entry is left out rather than playing nothing.
        if (EngMdlFindAnimation(s.riderModel, &anim, name) != 0 || anim < 0)
            continue;
        StandAnimation& e = s.anims[s.animCount++];
        // Clears what an earlier rider left in this slot, so transitions that are not listed do
        // not keep old numbers.
        e = StandAnimation{};
        e.animation = anim;
        e.length = BgfxReadInt(cfg, "stand_anim%d/length", n);
        e.loop = BgfxReadInt(cfg, "stand_anim%d/loop", n);
        char key[64];
        for (int m = 0; m < SHOWROOM_ANIMS; ++m) {
            int v = 0;
            StrPrintfC(key, sizeof key, "stand_anim%d/transition%d", n, m);
            // The transitions end at the first missing key, like the table itself.
            if (EngCfgReadInt(cfg, &v, key) != 0)
                break;
            e.transition[m] = v;
        }
    }
    s.animState = 0;
    s.playMs = s.blendMs = 0;
    s.animPrevious = 0;
    s.animCurrent = 0;
    if (s.animCount > 0) {
        // Starts on a random entry: with 4 animations, 0.6 gives 2.4 and picks entry 2. The clamp
        // keeps the pick inside the table, so a random value of exactly 1 would give entry 3, not
        // 4.
        int pick = static_cast<int>(GamRandomFloat() * static_cast<float>(s.animCount));
        s.animCurrent = pick < 0 ? 0 : pick >= s.animCount ? s.animCount - 1 : pick;
    }
}

// Loads the rider, shadow, helmet and animations. With only the helmet flag set, the rider and its
// animations stay and just the helmet is made again; with the rider flag all of them are, since
// FreeRider has deleted the helmet too. The old models must have been freed before the call.
void LoadRider(int bike, int flags)
{
    ShowroomState& s = gShowroom;
    const ProfileSettings& p = gProfileSettings;
    int rider = -1;
    if (CatFindRiderModel(&rider, p.riderModel) != 0 || rider < 0)
        return;
    char bikePaint[CAT_PATH_SIZE] = "";
    // Stays empty when the bike is unknown, and then there is no fallback paint either.
    if (bike >= 0)
        RdrBikePaintPath(bike, p.bikePaint, bikePaint, sizeof bikePaint);
    const RiderModelInfo& r = gRiderModels.items[rider];
    char rel[CAT_PATH_SIZE], folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE], file[BGFX_TEXT_SIZE], paint[CAT_PATH_SIZE];
    StrPrintfC(rel, sizeof rel, "rider\\riders\\%s", r.folder);
    StrPrintfC(folder, sizeof folder, "%s%s", r.root, rel);
    StrPrintfC(path, sizeof path, "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) == 0) {
        if (flags & SHOWROOM_RELOAD_RIDER) {
            char node[BGFX_TEXT_SIZE];
            BgfxReadText(cfg, file, sizeof file, "model/file");
            BgfxReadText(cfg, node, sizeof node, "model/name");
            OwnPaint(gRiderPaints, rider, rel, p.suitPaint, bikePaint, paint, sizeof paint);
            StrPrintfC(path, sizeof path, "%s\\%s", folder, file);
            if (file[0])
                EngMdlCreateFromFile(&s.riderModel, path, node, paint, 0);
            // Half the bike's shadow size, with 512 standing in for a setting of zero or less:
            // that gives 256, and a setting of 1024 gives 512.
            const int size = gGlobalSettings.bikeShadow > 0 ? gGlobalSettings.bikeShadow : 512;
            EngShwCreate(&s.shadow, size / 2);
            // The shadow has its own caster file, added only when the rider model exists to cast
            // it.
            if (BgfxReadText(cfg, file, sizeof file, "shadow/file") == 0 && file[0] && s.riderModel) {
                StrPrintfC(path, sizeof path, "%s\\%s", folder, file);
                EngShwAddCaster(s.shadow, s.riderModel, path);
            }
        }
        int helmet = -1;
        // The helmet hangs on the rider's model, so without a rider none is loaded.
        if (s.riderModel && CatFindHelmet(&helmet, p.helmet) == 0 && helmet >= 0) {
            const HelmetInfo& h = gHelmets.items[helmet];
            char hrel[CAT_PATH_SIZE], hfolder[CAT_PATH_SIZE], link[BGFX_TEXT_SIZE];
            StrPrintfC(hrel, sizeof hrel, "rider\\helmets\\%s", h.folder);
            StrPrintfC(hfolder, sizeof hfolder, "%s%s", h.root, hrel);
            StrPrintfC(path, sizeof path, "%s\\gfx.cfg", hfolder);
            int hcfg = 0;
            if (EngCfgOpen(&hcfg, path) == 0) {
                // The node to hang the helmet on comes from the rider's file, not the helmet's, so
                // one helmet can fit riders whose nodes have different names.
                BgfxReadText(cfg, link, sizeof link, "helmetlinkobj");
                BgfxReadText(hcfg, file, sizeof file, "model");
                OwnPaint(gHelmetPaints, helmet, hrel, p.helmetPaint, bikePaint, paint, sizeof paint);
                StrPrintfC(path, sizeof path, "%s\\%s", hfolder, file);
                if (file[0])
                    EngMdlCreateFromNodeSimple(&s.helmetModel, path, paint, s.riderModel, link, 0);
                if (BgfxReadText(hcfg, file, sizeof file, "shadow") == 0 && file[0] && s.helmetModel && s.shadow) {
                    StrPrintfC(path, sizeof path, "%s\\%s", hfolder, file);
                    EngShwAddCaster(s.shadow, s.helmetModel, path);
                }
                EngCfgClose(hcfg);
            }
        }
        int style = -1;
        // A helmet change alone leaves the animations in place, because the rider model that holds
        // them has not been replaced.
        if ((flags & SHOWROOM_RELOAD_RIDER) && s.riderModel && CatFindAnimation(&style, p.ridingStyle) == 0 &&
            style >= 0) {
            const AnimationInfo& a = gAnimations.items[style];
            char afolder[CAT_PATH_SIZE];
            StrPrintfC(afolder, sizeof afolder, "%srider\\animations\\%s", a.root, a.folder);
            StrPrintfC(path, sizeof path, "%s\\gfx.cfg", afolder);
            int acfg = 0;
            if (EngCfgOpen(&acfg, path) == 0) {
                if (BgfxReadText(acfg, file, sizeof file, "anim_stand") == 0 && file[0]) {
                    StrPrintfC(path, sizeof path, "%s\\%s", afolder, file);
                    EngMdlLoadInstanceAnimations(s.riderModel, path);
                }
                // Follows the loading of the animation file, whose names it looks up in the model.
                ReadStandTable(acfg);
                EngCfgClose(acfg);
            }
        }
        EngCfgClose(cfg);
    }
    // Without a rider the old table points into a deleted model.
    if (!s.riderModel)
        s.animCount = 0;
    float height = s.riderHeight;
    StrPrintfC(path, sizeof path, "%s\\rider.ini", folder);
    // A missing or non-finite value leaves the height as it was.
    if (EngIniReadFloat(path, "ui", "pos", &height) == 0 && std::isfinite(height))
        s.riderHeight = height;
}

} // namespace

// ---- Public --------------------------------------------------------------------

void ShowroomDefaultCameras(PrvCamera* home, PrvCamera* second)
{
    *home = PrvCamera{0, 3, -30, 5, -0.45f, 0, -30, 15, {1.75f, 1.65f, -2.75f}};
    *second = PrvCamera{0, 3.7f, -45, 5, 0, 0, -30, 15, {1.75f, 1.65f, -2.75f}};
}

// Works out which parts no longer match the profile, and returns 0 when nothing has to be loaded.
// The rider flag covers the helmet too, so the two need not be set together.
int ShowroomReloadFlags(int force)
{
    if (force)
        return SHOWROOM_RELOAD_BIKE | SHOWROOM_RELOAD_STAND | SHOWROOM_RELOAD_RIDER | SHOWROOM_RELOAD_HELMET;
    const ShowroomState& s = gShowroom;
    int flags = 0;
    if (Changed(SHOWROOM_BIKE)) {
        flags |= SHOWROOM_RELOAD_BIKE | SHOWROOM_RELOAD_STAND;
        // A first paint chosen for a bike already shown without rider or
        // paint keeps the (absent) rider as it is.
        const bool keepRider = s.loaded[SHOWROOM_BIKE][0] && !gProfileSettings.bikePaint[0] &&
                               !s.loaded[SHOWROOM_RIDER][0] && !s.loaded[SHOWROOM_BIKE_PAINT][0];
        if (!keepRider)
            flags |= SHOWROOM_RELOAD_RIDER;
    }
    // The rider is included because the suit and the helmet may be wearing the bike's paint.
    if (Changed(SHOWROOM_BIKE_PAINT))
        flags |= SHOWROOM_RELOAD_BIKE | SHOWROOM_RELOAD_STAND | SHOWROOM_RELOAD_RIDER;
    if (Changed(SHOWROOM_RIDER) || Changed(SHOWROOM_STYLE) || Changed(SHOWROOM_SUIT_PAINT))
        flags |= SHOWROOM_RELOAD_RIDER;
    if (Changed(SHOWROOM_HELMET) || Changed(SHOWROOM_HELMET_PAINT))
        flags |= SHOWROOM_RELOAD_HELMET;
    return flags;
}

int MenuShowroomLoad()
{
    ShowroomState& s = gShowroom;
    // The pit flag and the camera choice are set from outside and must outlive the reset.
    // Everything else is cleared, handles included, so an earlier showroom has to be unloaded
    // before this runs.
    const int inPit = s.inPit;
    const int select = s.cameraSelect;
    s = ShowroomState{};
    s.inPit = inPit;
    s.cameraSelect = select;
    // Zero is a valid index in the catalogues and a valid light handle, so "none" has to be -1.
    s.light = -1;
    s.bikeIndex = -1;
    s.standIndex = -1;
    EngLgtGroupCreate(&s.lightGroup);
    EngLgtGroupSetValue(s.lightGroup, SHOWROOM_FOV);
    // Comes before ReadCameras, which leaves a value alone when the profile has no key for it.
    ShowroomDefaultCameras(&s.homeCamera, &s.camera2);
    ReadCameras();
    EngScnViewCreate(&s.view);
    EngScnViewSetViewport(s.view, 0, 1, 0, 1, 0.1f, 1000.0f);
    EngScnViewSetLightGroup(s.view, s.lightGroup);
    // The pit flag is tested again at unload, so it must not change between the two calls.
    if (!s.inPit)
        LoadScene();
    Mat4Identity(&s.ground);
    return 0;
}

// Frees first and loads afterwards, in the order bike, stand, rider, as the stand needs the bike's
// visual. Calling it with no change costs only the name comparisons; force reloads all parts.
int MenuShowroomLoadBike(int force)
{
    ShowroomState& s = gShowroom;
    const int flags = ShowroomReloadFlags(force);
    if (flags == 0)
        return 0;
    if (flags & SHOWROOM_RELOAD_RIDER) {
        FreeRider();
    } else if ((flags & SHOWROOM_RELOAD_HELMET) && s.helmetModel) {
        EngMdlDelete(s.helmetModel);
        s.helmetModel = 0;
    }
    if (flags & (SHOWROOM_RELOAD_BIKE | SHOWROOM_RELOAD_STAND)) {
        BgfxFreeModelPair(&s.stand);
        s.stand = StandModel{};
        s.standIndex = -1;
    }
    if (flags & SHOWROOM_RELOAD_BIKE)
        FreeBike();

    const ProfileSettings& p = gProfileSettings;
    int bike = -1, tyre = -1;
    // The helmet and rider need the bike as well, for the paint they fall back to.
    if (flags & (SHOWROOM_RELOAD_BIKE | SHOWROOM_RELOAD_RIDER | SHOWROOM_RELOAD_HELMET)) {
        if (CatFindBike(&bike, p.bikeId) != 0)
            bike = -1;
    }
    char bikeFile[CAT_PATH_SIZE] = "", tyreFile[CAT_PATH_SIZE] = "";
    if (bike >= 0) {
        const BikeInfo& b = gBikes.items[bike];
        char tyreId[CAT_NAME_SIZE] = "", riderId[CAT_NAME_SIZE] = "";
        StrPrintfC(bikeFile, sizeof bikeFile, "%sbikes\\%s\\%s.cfg", b.root, b.folder, b.folder);
        // The bike's own data file names its tyre. If the file or the tyre cannot be found, tyre
        // is -1: the bike is still shown, but no standalone bike is loaded.
        if (EngBikeReadDataIds(bikeFile, tyreId, riderId) == 0 && CatFindTyre(&tyre, tyreId) == 0 && tyre >= 0) {
            const TyreInfo& t = gTyres.items[tyre];
            StrPrintfC(tyreFile, sizeof tyreFile, "%styres\\%s\\%s.cfg", t.root, t.folder, t.folder);
        } else {
            tyre = -1;
        }
    }
    if (flags & SHOWROOM_RELOAD_BIKE) {
        s.bikeIndex = bike;
        if (bike >= 0) {
            BgfxCreateBike(&s.gfx, bike, p.bikePaint, nullptr, nullptr, nullptr, nullptr, nullptr, SHOWROOM_PART_FLAGS);
            if (tyre >= 0 && EngBikeStandaloneLoad(&s.standaloneBike, bikeFile, tyreFile) != 0)
                s.standaloneBike = 0;
        }
    }
    if (flags & SHOWROOM_RELOAD_STAND) {
        // The bike index looked up above is used when the bike is new; otherwise it is the one
        // already on show.
        const int standBike = (flags & SHOWROOM_RELOAD_BIKE) ? bike : s.bikeIndex;
        LoadStand(standBike, force);
    }
    if (flags & (SHOWROOM_RELOAD_RIDER | SHOWROOM_RELOAD_HELMET))
        LoadRider(bike, flags);
    // Recorded even if a part failed to load, so a missing file is not tried again on every call,
    // only after another choice or a forced load.
    for (int i = 0; i < SHOWROOM_NAMES; ++i)
        StrCopy(s.loaded[i], SHOWROOM_NAME_SIZE, ProfileChoice(i));
    return 0;
}

// The cameras are written here, so changes made to them while the showroom is open reach the
// profile only on unloading.
int MenuShowroomUnload()
{
    ShowroomState& s = gShowroom;
    FreeRider();
    BgfxFreeModelPair(&s.stand);
    s.stand = StandModel{};
    FreeBike();
    WriteCameras();
    EngLgtGroupDelete(s.lightGroup);
    EngScnViewDelete(s.view);
    s.lightGroup = s.view = 0;
    // In the pit LoadScene did not run, so the light, background, scene model and garage track are
    // not this showroom's to remove.
    if (!s.inPit) {
        if (s.light >= 0)
            EngLgtDelete(s.light);
        s.light = -1;
        if (s.background)
            EngGlClearBackground();
        if (s.sceneModel)
            EngMdlDelete(s.sceneModel);
        s.background = s.sceneModel = 0;
        if (s.trackLoaded)
            EngPhyWorldUnloadTrack(GARAGE_WORLD);
        s.trackLoaded = 0;
    }
    s.animCount = 0;
    // With the names gone, the next MenuShowroomLoadBike sees each named choice as changed and
    // loads it.
    for (auto& name : s.loaded)
        name[0] = '\0';
    return 0;
}

int MenuShowroomSelectCamera(int set)
{
    // Any value other than 1 selects camera 0.
    gShowroom.cameraSelect = set == 1 ? 1 : 0;
    return 0;
}

int MenuShowroomCamera2Input(int dialog)
{
    // Moves the second camera directly in gShowroom, from where WriteCameras later saves it.
    return PrvHandleInput(&gShowroom.camera2, dialog);
}
