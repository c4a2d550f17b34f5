// The showroom behind the front-end pages: loads the profile's bike, stand,
// rider, helmet and idle animations when a choice changes, stands the bike
// on its supports each frame, plays the rider's idles with cross-fades and
// renders the scene through the chosen preview camera.
#include <cmath>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/showroom.h"
#include "game/multiplayer/cli_files.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_main.h"
#include "game/shell/game_random.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

ShowroomState gShowroom;

namespace {

// The engine camera's field of view for the showroom.
constexpr float SHOWROOM_FOV = 60.0f;
constexpr int SHOWROOM_PART_FLAGS = BGFX_NO_SOUNDS | BGFX_NO_COCKPIT | BGFX_NO_RIDER;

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

bool Changed(int slot)
{
    return StrICmp1252(ProfileChoice(slot), gShowroom.loaded[slot]) != 0;
}

// ---- Cameras -------------------------------------------------------------------

struct CameraKey {
    const char* name;
    int field; // 0 mode, 1..10 the floats in record order
};

constexpr CameraKey kCameraKeys[] = {
    {"mode", 0},     {"distance", 1}, {"anglex", 2},   {"angley", 3},   {"shiftx", 4},    {"shifty", 5},
    {"freerotx", 6}, {"freeroty", 7}, {"freeposx", 8}, {"freeposy", 9}, {"freeposz", 10},
};

float* CameraFloat(PrvCamera* c, int field)
{
    float* const fields[] = {&c->distance, &c->angleX,   &c->angleY,    &c->shiftX,    &c->shiftY,
                             &c->freeRotX, &c->freeRotY, &c->freePos.x, &c->freePos.y, &c->freePos.z};
    return fields[field - 1];
}

// "home_camera<2>anglex" or, for the free camera's keys, "home_freecamera<2>rotx".
void CameraKeyName(char* out, int size, const CameraKey& k, int second)
{
    const char* suffix = second ? "2" : "";
    if (std::strncmp(k.name, "free", 4) == 0)
        StrPrintfC(out, size, "home_freecamera%s%s", suffix, k.name + 4);
    else
        StrPrintfC(out, size, "home_camera%s%s", suffix, k.name);
}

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

void WriteCameras()
{
    char path[CAT_PATH_SIZE], key[64];
    MenuProfilePath(path);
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
}

// ---- Scene ---------------------------------------------------------------------

void LoadScene()
{
    ShowroomState& s = gShowroom;
    if (EngLgtCreate(&s.light, 0) != 0)
        s.light = -1;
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
        s.background = 1;
    }
    if (EngPhyWorldLoadTrack(GARAGE_WORLD, "misc\\bg\\bg.trp", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, 0, 0) != 0) {
        const Vec3 point = {0, 0, 0}, normal = {0, 1, 0};
        EngPhyWorldSetGroundPlane(GARAGE_WORLD, &point, &normal);
    }
    s.trackLoaded = 1;
    if (EngMdlCreateFromFileSimple(&s.sceneModel, "misc\\bg\\bg.map", "", 0) == 0 && s.sceneModel) {
        EngMdlTrackBuildLayout(s.sceneModel, 0, nullptr, 0, 0, 0, 0, 0);
        EngMdlTrackLoadObjects(s.sceneModel, "misc\\bg\\bg.scr", "misc\\flags\\");
    }
}

// ---- Loading -------------------------------------------------------------------

void FreeRider()
{
    ShowroomState& s = gShowroom;
    if (s.helmetModel)
        EngMdlDelete(s.helmetModel);
    if (s.riderModel)
        EngMdlDelete(s.riderModel);
    if (s.shadow)
        EngShwDelete(s.shadow);
    s.helmetModel = s.riderModel = s.shadow = 0;
}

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
    if (RdrPaintPath(paints, owner, folder, name, out, size) != 0)
        StrCopy(out, size, fallback);
}

void LoadStand(int bike, int force)
{
    ShowroomState& s = gShowroom;
    s.standIndex = -1;
    s.frontSusp = s.rearSusp = 0;
    if (bike < 0)
        return;
    BikeInfo& b = gBikes.items[bike];
    if (force)
        b.showroomRead = 0;
    CliReadShowroom(bike);
    s.frontSusp = std::isfinite(b.showroomFrontSusp) ? b.showroomFrontSusp : 0;
    s.rearSusp = std::isfinite(b.showroomRearSusp) ? b.showroomRearSusp : 0;
    int stand = -1;
    if (b.showroomStand[0] && CatFindStand(&stand, b.showroomStand) == 0) {
        s.standIndex = stand;
        BgfxCreateStand(&s.gfx, bike, gProfileSettings.bikePaint, &s.stand, stand);
    }
}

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
        e = StandAnimation{};
        e.animation = anim;
        e.length = BgfxReadInt(cfg, "stand_anim%d/length", n);
        e.loop = BgfxReadInt(cfg, "stand_anim%d/loop", n);
        char key[64];
        for (int m = 0; m < SHOWROOM_ANIMS; ++m) {
            int v = 0;
            StrPrintfC(key, sizeof key, "stand_anim%d/transition%d", n, m);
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
        int pick = static_cast<int>(GamRandomFloat() * static_cast<float>(s.animCount));
        s.animCurrent = pick < 0 ? 0 : pick >= s.animCount ? s.animCount - 1 : pick;
    }
}

void LoadRider(int bike, int flags)
{
    ShowroomState& s = gShowroom;
    const ProfileSettings& p = gProfileSettings;
    int rider = -1;
    if (CatFindRiderModel(&rider, p.riderModel) != 0 || rider < 0)
        return;
    char bikePaint[CAT_PATH_SIZE] = "";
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
            const int size = gGlobalSettings.bikeShadow > 0 ? gGlobalSettings.bikeShadow : 512;
            EngShwCreate(&s.shadow, size / 2);
            if (BgfxReadText(cfg, file, sizeof file, "shadow/file") == 0 && file[0] && s.riderModel) {
                StrPrintfC(path, sizeof path, "%s\\%s", folder, file);
                EngShwAddCaster(s.shadow, s.riderModel, path);
            }
        }
        int helmet = -1;
        if (s.riderModel && CatFindHelmet(&helmet, p.helmet) == 0 && helmet >= 0) {
            const HelmetInfo& h = gHelmets.items[helmet];
            char hrel[CAT_PATH_SIZE], hfolder[CAT_PATH_SIZE], link[BGFX_TEXT_SIZE];
            StrPrintfC(hrel, sizeof hrel, "rider\\helmets\\%s", h.folder);
            StrPrintfC(hfolder, sizeof hfolder, "%s%s", h.root, hrel);
            StrPrintfC(path, sizeof path, "%s\\gfx.cfg", hfolder);
            int hcfg = 0;
            if (EngCfgOpen(&hcfg, path) == 0) {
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
    if (EngIniReadFloat(path, "ui", "pos", &height) == 0 && std::isfinite(height))
        s.riderHeight = height;
}

// ---- Posing --------------------------------------------------------------------

Vec3 Origin(const float* pose)
{
    return {pose[3], pose[7], pose[11]};
}

// A frame with z axis u, y axis normalise(u x (1, 0, 0)), x = y x u at origin.
void FrameAlong(Mat4* m, const Vec3& u, const Vec3& origin)
{
    const Vec3 ex = {1, 0, 0};
    Vec3 y;
    Vec3Cross(&y, &u, &ex);
    if (Vec3Normalize(&y, &y) != 0)
        y = {0, 1, 0};
    Vec3 x;
    Vec3Cross(&x, &y, &u);
    Mat4FromAxes(m, &x, &y, &u);
    m->m[3] = origin.x;
    m->m[7] = origin.y;
    m->m[11] = origin.z;
}

// The ground frame under (x, z) of the showroom world: x axis (1, 0, 0), y
// the contact normal; level ground at 0 when the query fails.
void GroundFrame(Mat4* g, float x, float z, int atPoint)
{
    SurfaceContact c{};
    Vec3 n = {0, 1, 0};
    float height = 0;
    if (EngPhyWorldGroundQuery(GARAGE_WORLD, x, z, 1.0f, &c) == 0 && std::isfinite(c.height)) {
        const Vec3 got = {c.normal[0], c.normal[1], c.normal[2]};
        if (std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z) && Vec3Normalize(&n, &got) != 0)
            n = {0, 1, 0};
        height = c.height;
    }
    const Vec3 ex = {1, 0, 0};
    Vec3 zAxis;
    Vec3Cross(&zAxis, &ex, &n);
    Mat4FromAxes(g, &ex, &n, &zAxis);
    g->m[3] = atPoint ? x : 0;
    g->m[7] = height;
    g->m[11] = atPoint ? z : 0;
}

// The frame of the event's last pit stall on the race track.
void StallFrame(Mat4* g)
{
    Mat4Identity(g);
    static RacePitStallsRecord stalls;
    stalls = RacePitStallsRecord{};
    float along = 0, lateral = 0, angle = 0;
    if (RaceCliGetPitStalls(&stalls) == 0 && stalls.count > 0 && stalls.count <= RACE_MAX_SLOTS) {
        along = stalls.stalls[stalls.count - 1][0];
        lateral = stalls.stalls[stalls.count - 1][1];
        angle = stalls.stalls[stalls.count - 1][2];
    }
    SurfaceContact c{};
    if (!std::isfinite(along) || !std::isfinite(lateral) || !std::isfinite(angle))
        along = lateral = angle = 0;
    if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, along, lateral, &c) != 0) {
        // No stall, or none where it says: the track's start, else the origin.
        if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, 0, 0, &c) != 0)
            return;
        angle = 0;
    }
    Vec3 up = {c.normal[0], c.normal[1], c.normal[2]};
    Vec3 fwd = {c.direction[0], c.direction[1], c.direction[2]};
    if (Vec3Normalize(&up, &up) != 0 || Vec3Normalize(&fwd, &fwd) != 0)
        return;
    Mat4 m;
    Mat4FromTwoAxes(&m, &up, &fwd);
    bool finite = std::isfinite(c.height);
    for (float v : m.m)
        finite = finite && std::isfinite(v);
    if (!finite)
        return;
    Mat4RotateY(&m, angle);
    m.m[3] = c.x;
    m.m[7] = c.height;
    m.m[11] = c.z;
    *g = m;
}

// x, 0, z of point in frame gt, back into the outer frame: the stand's pose.
void UnderPoint(Mat4* out, const Mat4* gt, const Vec3& point)
{
    Mat4 inv;
    Mat4InverseRigid(&inv, gt);
    Vec3 local;
    Mat4TransformPoint(&local, &inv, &point);
    Mat4 t;
    Mat4Identity(&t);
    t.m[3] = local.x;
    t.m[11] = local.z;
    Mat4Mul(out, gt, &t);
}

// ---- Stand animations ------------------------------------------------------

float Position(const StandAnimation& e, int playMs)
{
    if (e.length <= 0)
        return 0;
    if (e.loop)
        return static_cast<float>(playMs % e.length) / static_cast<float>(e.length);
    const float p = static_cast<float>(playMs) / static_cast<float>(e.length);
    return p > 1 ? 1 : p;
}

// The limit where an entry yields; a length of 0 or less has ended at once.
int EndOf(const StandAnimation& e)
{
    if (e.length <= 0)
        return 0;
    return e.loop ? SHOWROOM_LOOP_MS : e.length;
}

void Advance(int frameMs)
{
    ShowroomState& s = gShowroom;
    if (s.animCount <= 0)
        return;
    if (s.animCurrent < 0 || s.animCurrent >= s.animCount)
        s.animCurrent = 0;
    if (s.animState == 1) {
        s.blendMs += frameMs;
        if (s.blendMs > SHOWROOM_BLEND_MS) {
            s.playMs = s.blendMs - SHOWROOM_BLEND_MS;
            s.animState = 0;
        }
        return;
    }
    s.playMs += frameMs;
    const StandAnimation& e = s.anims[s.animCurrent];
    const int limit = EndOf(e);
    int candidates[SHOWROOM_ANIMS];
    int n = 0;
    for (int j = 0; j < s.animCount && s.animCount > 1; ++j)
        if (j != s.animCurrent && e.transition[j] != 1)
            candidates[n++] = j;
    if (s.playMs < limit || n == 0) {
        // Playing on alone: keep the clock bounded without moving the picture.
        if (s.playMs >= limit) {
            if (e.loop && e.length > 0)
                s.playMs %= e.length;
            else
                s.playMs = limit;
        }
        return;
    }
    s.blendMs = s.playMs - limit;
    s.playMs = limit;
    int pick = static_cast<int>(GamRandomFloat() * static_cast<float>(n));
    pick = pick < 0 ? 0 : pick >= n ? n - 1 : pick;
    s.animPrevious = s.animCurrent;
    s.animCurrent = candidates[pick];
    s.animState = 1;
}

void Apply()
{
    ShowroomState& s = gShowroom;
    if (s.animCount <= 0 || !s.riderModel)
        return;
    const int model = s.riderModel;
    const StandAnimation& cur = s.anims[s.animCurrent];
    const bool blending = s.animState == 1 && s.animPrevious >= 0 && s.animPrevious < s.animCount;
    const StandAnimation* prev = blending ? &s.anims[s.animPrevious] : nullptr;
    for (int i = 0; i < s.animCount; ++i) {
        const int a = s.anims[i].animation;
        if (a != cur.animation && (!prev || a != prev->animation))
            EngMdlAnimStop(model, a);
    }
    if (!prev) {
        EngMdlAnimSetState(model, cur.animation, 1);
        EngMdlAnimSetPosition(model, cur.animation, Position(cur, s.playMs));
        EngMdlAnimSetValue(model, cur.animation, 1);
        return;
    }
    const float t = std::sin(MTH_HALF_PI_F * static_cast<float>(s.blendMs) / SHOWROOM_BLEND_MS);
    const float w = t * t;
    EngMdlAnimSetState(model, prev->animation, 1);
    EngMdlAnimSetPosition(model, prev->animation, Position(*prev, s.playMs));
    EngMdlAnimSetValue(model, prev->animation, 1 - w);
    EngMdlAnimSetState(model, cur.animation, 1);
    EngMdlAnimSetPosition(model, cur.animation, 0);
    EngMdlAnimSetValue(model, cur.animation, w);
}

} // namespace

// ---- Public --------------------------------------------------------------------

void ShowroomDefaultCameras(PrvCamera* home, PrvCamera* second)
{
    *home = PrvCamera{0, 3, -30, 5, -0.45f, 0, -30, 15, {1.75f, 1.65f, -2.75f}};
    *second = PrvCamera{0, 3.7f, -45, 5, 0, 0, -30, 15, {1.75f, 1.65f, -2.75f}};
}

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
    const int inPit = s.inPit;
    const int select = s.cameraSelect;
    s = ShowroomState{};
    s.inPit = inPit;
    s.cameraSelect = select;
    s.light = -1;
    s.bikeIndex = -1;
    s.standIndex = -1;
    EngLgtGroupCreate(&s.lightGroup);
    EngLgtGroupSetValue(s.lightGroup, SHOWROOM_FOV);
    ShowroomDefaultCameras(&s.homeCamera, &s.camera2);
    ReadCameras();
    EngScnViewCreate(&s.view);
    EngScnViewSetViewport(s.view, 0, 1, 0, 1, 0.1f, 1000.0f);
    EngScnViewSetLightGroup(s.view, s.lightGroup);
    if (!s.inPit)
        LoadScene();
    Mat4Identity(&s.ground);
    return 0;
}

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
    if (flags & (SHOWROOM_RELOAD_BIKE | SHOWROOM_RELOAD_RIDER | SHOWROOM_RELOAD_HELMET)) {
        if (CatFindBike(&bike, p.bikeId) != 0)
            bike = -1;
    }
    char bikeFile[CAT_PATH_SIZE] = "", tyreFile[CAT_PATH_SIZE] = "";
    if (bike >= 0) {
        const BikeInfo& b = gBikes.items[bike];
        char tyreId[CAT_NAME_SIZE] = "", riderId[CAT_NAME_SIZE] = "";
        StrPrintfC(bikeFile, sizeof bikeFile, "%sbikes\\%s\\%s.cfg", b.root, b.folder, b.folder);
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
        const int standBike = (flags & SHOWROOM_RELOAD_BIKE) ? bike : s.bikeIndex;
        LoadStand(standBike, force);
    }
    if (flags & (SHOWROOM_RELOAD_RIDER | SHOWROOM_RELOAD_HELMET))
        LoadRider(bike, flags);
    for (int i = 0; i < SHOWROOM_NAMES; ++i)
        StrCopy(s.loaded[i], SHOWROOM_NAME_SIZE, ProfileChoice(i));
    return 0;
}

int ShowroomPose(const BikeTelemetry* tel, int standType, float standHeight, float standFrontHeight,
                 const Mat4* groundTurn, Mat4* pose, Mat4* rearStand, Mat4* frontStand)
{
    const bool stand = standType >= 0;
    const bool paddock = standType == 1;
    const float rf = tel->wheels[0].loadedRadius, rr = tel->wheels[1].loadedRadius;
    const Vec3 a = paddock ? Origin(tel->standFrontPose) : Origin(tel->wheels[0].pose);
    const Vec3 b = stand ? Origin(tel->standPose) : Origin(tel->wheels[1].pose);
    const float hA = paddock ? standFrontHeight : rf - 0.01f;
    const float hB = stand ? standHeight : rr - 0.01f;
    // The rise between the two target heights, so both supports land on them
    // (with a rear stand alone the front wheel still sinks its centimetre).
    const float step = hB - hA;
    Vec3 diff;
    Vec3Sub(&diff, &a, &b);
    float d = 0;
    Vec3Length(&d, &diff);
    const float span2 = d * d - step * step;
    Mat4 rs;
    if (d > 0 && span2 > 0) {
        const float span = std::sqrt(span2);
        Vec3 u;
        Vec3Scale(&u, &diff, 1 / d);
        Mat4 src, dst, inv;
        FrameAlong(&src, u, a);
        Vec3 u2 = {0, hA - hB, span};
        Vec3Normalize(&u2, &u2);
        FrameAlong(&dst, u2, Vec3{0, hA, span / 2});
        Mat4InverseRigid(&inv, &src);
        Mat4Mul(&rs, &dst, &inv);
    } else {
        // No span to stand on: the front support at its height, untilted.
        Mat4Identity(&rs);
        rs.m[3] = -a.x;
        rs.m[7] = hA - a.y;
        rs.m[11] = -a.z;
    }
    Mat4Mul(pose, groundTurn, &rs);
    if (stand && rearStand) {
        Vec3 world;
        Mat4TransformPoint(&world, pose, &b);
        UnderPoint(rearStand, groundTurn, world);
    }
    if (paddock && frontStand) {
        Vec3 world;
        Mat4TransformPoint(&world, pose, &a);
        UnderPoint(frontStand, groundTurn, world);
    }
    return 0;
}

int ShowroomStandStep(int frameMs)
{
    Advance(frameMs);
    Apply();
    return 0;
}

int MenuShowroomUpdate()
{
    ShowroomState& s = gShowroom;
    Mat4 g, gt;
    if (s.inPit) {
        StallFrame(&g);
        gt = g;
    } else {
        GroundFrame(&g, 0, 0, 1);
        gt = g;
        Mat4RotateY(&gt, 180);
    }
    s.ground = g;

    // A bike that did not load has no geometry: nothing to pose or draw.
    if (s.standaloneBike && s.bikeIndex >= 0) {
        const StandInfo* stand =
            s.standIndex >= 0 && s.standIndex < gStands.count ? &gStands.items[s.standIndex] : nullptr;
        const int type = stand ? stand->type : -1;
        static BikeSetup setup;
        setup = BikeSetup{};
        EngBikeStandaloneGetSetup(s.standaloneBike, &setup);
        BikePoseInput in{};
        Mat4Identity(reinterpret_cast<Mat4*>(in.pose));
        in.frontTravelRatio = s.frontSusp;
        in.rearTravelRatio = s.rearSusp;
        if (type == 1) {
            float front = 0, rear = 0;
            if (EngBikeStandaloneSetSetup(s.standaloneBike, &setup, &front, &rear) == 0 && std::isfinite(front))
                in.frontTravelRatio = front;
        }
        EngBikeStandaloneGeometry(s.standaloneBike, &s.telemetry, &in, &setup);
        Mat4 pose, rear, front;
        Mat4Identity(&rear);
        Mat4Identity(&front);
        ShowroomPose(&s.telemetry, type, stand ? stand->height : 0, stand ? stand->frontHeight : 0, &gt, &pose, &rear,
                     &front);
        std::memcpy(in.pose, pose.m, sizeof in.pose);
        EngBikeStandaloneGeometry(s.standaloneBike, &s.telemetry, &in, &setup);
        if (stand)
            RdrPlaceStand(&s.stand, &rear, &front);
        RdrUpdate(&s.gfx, &s.telemetry, 0, nullptr, 0, 0);
    }

    if (s.riderModel) {
        Mat4 rg;
        if (s.inPit) {
            rg = g;
        } else {
            GroundFrame(&rg, -0.7f, 0, 0);
            Mat4RotateY(&rg, 180);
        }
        Mat4 t;
        Mat4Identity(&t);
        t.m[7] = s.riderHeight;
        Mat4Mul(&rg, &rg, &t);
        EngMdlSetMatrix(s.riderModel, rg.m);
    }
    ShowroomStandStep(gGameClocks.frameMs);

    Mat4 camera;
    Mat4Identity(&camera);
    if (s.cameraSelect == 1)
        PrvComputeTransform(&s.camera2, &s.telemetry, 1, &g, &camera);
    else
        PrvComputeTransform(&s.homeCamera, &s.telemetry, 0, &g, &camera);
    EngLgtGroupSetMatrix(s.lightGroup, camera.m);
    EngScnRenderFrame(gGameClocks.runMs);
    return 0;
}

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
    for (auto& name : s.loaded)
        name[0] = '\0';
    return 0;
}

int MenuShowroomSelectCamera(int set)
{
    gShowroom.cameraSelect = set == 1 ? 1 : 0;
    return 0;
}

int MenuShowroomCamera2Input(int dialog)
{
    return PrvHandleInput(&gShowroom.camera2, dialog);
}
