// The objects a track's layout places (from the global object list and the
// layout's own definitions) and the stall models marking the starting grid.
#include "game/ontrack/tsc_scene.h"

#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/core/rotation.h"
#include "engine/core/str.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"
#include "interface/worlds.h"

namespace {

// Definitions from the global list and then from the layout are merged into the one table
// sObjects. The layout's placements are looked up there by name, turned into model instances,
// posed and appended to gTrackSceneState. The table is refilled by TscLoadObjects, so the global
// read has to come first, the layout's definitions second and the placements last. Grid markers
// take a separate path: a stall model per slot, posed from the surface found at a distance and
// lateral offset. The two free functions delete the instances and reset the lists.
constexpr int MAX_OBJECT_DEFS = 50;
constexpr int OBJECT_TEXT_SIZE = 100;

// One object name and its model file; custom ones lie in the track folder,
// global ones in "misc\objs\".
struct TrackObjectDef {
    char name[OBJECT_TEXT_SIZE];
    int custom;
    char model[OBJECT_TEXT_SIZE];
};

struct {
    TrackObjectDef defs[MAX_OBJECT_DEFS];
    int defCount;
} sObjects;

// Builds the key from format and n; a failed read leaves out as an empty string. Callers take a
// nonzero status on a name key as the end of the numbered list.
int ReadKey(int cfg, char* out, int size, const char* format, int n)
{
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    char value[ENG_CFG_TEXT_SIZE] = "";
    const int status = EngCfgReadString(cfg, value, key);
    StrCopy(out, size, status == 0 ? value : "");
    return status;
}

// The value starts at 0 and the read's status is dropped, so a pose key that cannot be read does
// not stop the placement.
float ReadNumber(int cfg, const char* format, int n)
{
    char key[64];
    std::snprintf(key, sizeof key, format, n);
    float value = 0.0f;
    EngCfgReadFloat(cfg, &value, key);
    return value;
}

// Linear search where the first match wins; null for an unknown name. The pointer goes into
// sObjects itself, so writing through it changes the table.
TrackObjectDef* FindDef(const char* name)
{
    for (int i = 0; i < sObjects.defCount; ++i)
        if (StrICmp1252(sObjects.defs[i].name, name) == 0)
            return &sObjects.defs[i];
    return nullptr;
}

void ReadGlobalDefs()
{
    sObjects.defCount = 0;
    int cfg = 0;
    if (EngCfgOpen(&cfg, "misc\\objs\\objs.cfg") != 0)
        return;
    for (int n = 0; n < MAX_OBJECT_DEFS; ++n) {
        // The entry is filled before defCount goes up, so a name that fails to read is not counted
        // as a definition.
        TrackObjectDef& d = sObjects.defs[sObjects.defCount];
        if (ReadKey(cfg, d.name, sizeof d.name, "obj%d/name", n) != 0)
            break;
        ReadKey(cfg, d.model, sizeof d.model, "obj%d/model", n);
        d.custom = 0;
        sObjects.defCount++;
    }
    EngCfgClose(cfg);
}

void ReadLayoutDefs(int cfg)
{
    for (int n = 0; n < MAX_OBJECT_DEFS; ++n) {
        char name[OBJECT_TEXT_SIZE];
        if (ReadKey(cfg, name, sizeof name, "customobj%d/name", n) != 0)
            break;
        // A known name is redefined in place: if the global list and the layout both define
        // "cone", its placements use the file in the track folder. A new name takes the next free
        // entry, and reading ends if there is none.
        TrackObjectDef* d = FindDef(name);
        if (d == nullptr) {
            if (sObjects.defCount >= MAX_OBJECT_DEFS)
                break;
            d = &sObjects.defs[sObjects.defCount++];
            StrCopy(d->name, sizeof d->name, name);
        }
        ReadKey(cfg, d->model, sizeof d->model, "customobj%d/model", n);
        d->custom = 1;
    }
}

// Appends an instance to the scene's list, which doubles when full.
void AppendObject(int instance)
{
    TrackSceneState& s = gTrackSceneState;
    if (s.objectCount >= s.objectCapacity) {
        // Capacity runs 1, 2, 4, 8, so five objects end with room for eight. The new pointer is
        // checked before it replaces s.objects, which keeps the old list usable when growing
        // fails.
        const int capacity = s.objectCapacity > 0 ? s.objectCapacity * 2 : 1;
        int* grown = static_cast<int*>(MemRealloc(s.objects, capacity * static_cast<int>(sizeof(int))));
        if (grown == nullptr) {
            // Out of memory: the instance cannot be listed, so it goes now.
            EngMdlDelete(instance);
            return;
        }
        s.objects = grown;
        s.objectCapacity = capacity;
    }
    s.objects[s.objectCount++] = instance;
}

void PlaceObjects(int cfg, const char* folder)
{
    // There is no upper bound: the first number without a readable name ends the list, so
    // placements after a gap are not reached. An unknown name or a model that does not load skips
    // just that object.
    for (int n = 0;; ++n) {
        char name[OBJECT_TEXT_SIZE];
        if (ReadKey(cfg, name, sizeof name, "obj%d/name", n) != 0)
            break;
        const TrackObjectDef* d = FindDef(name);
        if (d == nullptr)
            continue;
        char path[CAT_PATH_SIZE];
        const int bad =
            d->custom ? CatFormatPath(path, "%s%s", folder, d->model) : CatFormatPath(path, "misc\\objs\\%s", d->model);
        int instance = 0;
        if (bad || EngMdlCreateFromFileSimple(&instance, path, nullptr, 0) != 0 || instance == 0)
            continue;
        // The rotation is built first and the position added to it afterwards, so the position is
        // not itself rotated.
        Mat4 m;
        Mat4FromEuler(&m, ReadNumber(cfg, "obj%d/rot/x", n), ReadNumber(cfg, "obj%d/rot/y", n),
                      ReadNumber(cfg, "obj%d/rot/z", n));
        Mat4AddTranslation(&m, ReadNumber(cfg, "obj%d/pos/x", n), ReadNumber(cfg, "obj%d/pos/y", n),
                           ReadNumber(cfg, "obj%d/pos/z", n));
        EngMdlSetMatrix(instance, m.m);
        AppendObject(instance);
    }
}

// The marker's pose at a grid slot: its up axis the surface normal, its z
// axis across the normal from the line's forward direction, lifted 15 mm.
void PlaceMarker(int instance, float distance, float lateral)
{
    // When the surface query fails, the instance stays in the list but gets no matrix here.
    SurfaceContact c{};
    if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, &c) != 0)
        return;
    const Vec3 n = {c.normal[0], c.normal[1], c.normal[2]};
    const Vec3 t = {c.direction[0], c.direction[1], c.direction[2]};
    Vec3 x, z;
    // Crossing twice drops the part of t that leans along the normal, so z lies in the surface. On
    // flat ground, n = (0, 1, 0) and t = (0, 0, 1) give z = (0, 0, 1).
    Vec3Cross(&x, &n, &t);
    Vec3Normalize(&x, &x);
    Vec3Cross(&z, &x, &n);
    Vec3Normalize(&z, &z);
    const float m[16] = {x.x, n.x, z.x, c.x + 0.015f * n.x, x.y, n.y, z.y, c.height + 0.015f * n.y,
                         x.z, n.z, z.z, c.z + 0.015f * n.z, 0,   0,   0,   1};
    EngMdlSetMatrix(instance, m);
}

} // namespace

int TscLoadObjects(int track)
{
    ReadGlobalDefs();
    // Freed before the first early return, so a failed load leaves no objects of the previous
    // track behind.
    TscFreeObjects();
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    if (TscTrackFolder(folder, track) != 0)
        return 1;
    // Indexed only after TscTrackFolder has accepted the track. A named layout has its own
    // subfolder, as in "short\short.lyt"; without one the file carries the track's id.
    const TrackInfo& t = gTracks.items[track];
    const int bad = t.layout[0]
                        ? CatFormatPath(path, "%stracks\\%s%s\\%s\\%s.lyt", t.root, t.group, t.id, t.layout, t.layout)
                        : CatFormatPath(path, "%stracks\\%s%s\\%s.lyt", t.root, t.group, t.id, t.id);
    int cfg = 0;
    if (bad || EngCfgOpen(&cfg, path) != 0)
        return 1;
    ReadLayoutDefs(cfg);
    PlaceObjects(cfg, folder);
    EngCfgClose(cfg);
    return 0;
}

int TscFreeObjects()
{
    TrackSceneState& s = gTrackSceneState;
    for (int i = 0; i < s.objectCount; ++i)
        EngMdlDelete(s.objects[i]);
    MemFree(s.objects);
    s.objects = nullptr;
    s.objectCount = 0;
    // Capacity has to fall to 0 together with the pointer, or the next AppendObject would skip
    // allocating and write through null.
    s.objectCapacity = 0;
    return 0;
}

int TscLoadGridMarkers(int track, int count, const float* pairs)
{
    TrackSceneState& s = gTrackSceneState;
    s.gridMarkerCount = 0;
    if (count <= 0 || pairs == nullptr)
        return 0;
    // A replay's header may name more slots than a grid has.
    if (count > TSC_MAX_GRID_MARKERS)
        count = TSC_MAX_GRID_MARKERS;
    char folder[CAT_PATH_SIZE], file[CAT_PATH_SIZE] = "";
    if (TscTrackFolder(folder, track) != 0 || CatFormatPath(file, "%sstall.edf", folder) != 0)
        file[0] = '\0';
    // The path in file carries over between slots, so a switch to the shared model at slot 0 holds
    // for the rest. A later slot that fails has no second try.
    for (int i = 0; i < count; ++i) {
        int instance = 0;
        if (EngMdlCreateFromFileSimple(&instance, file, nullptr, 0) != 0 || instance == 0) {
            instance = 0;
            if (i == 0) {
                // The track has no stall model of its own: the shared one
                // stands in for every slot.
                StrCopy(file, sizeof file, "misc\\shared\\stall.edf");
                if (EngMdlCreateFromFileSimple(&instance, file, nullptr, 0) != 0)
                    instance = 0;
            }
        }
        // A failed slot is stored as 0, which keeps the indexes equal to the slot numbers;
        // TscFreeGridMarkers skips such entries.
        s.gridMarkers[i] = instance;
        if (instance == 0)
            continue;
        EngMdlSetStatic(instance);
        // Slot 3 reads pairs[6] and pairs[7], so the array must hold two floats per slot.
        PlaceMarker(instance, pairs[2 * i], pairs[2 * i + 1]);
    }
    s.gridMarkerCount = count;
    return 0;
}

int TscFreeGridMarkers()
{
    TrackSceneState& s = gTrackSceneState;
    for (int i = 0; i < s.gridMarkerCount && i < TSC_MAX_GRID_MARKERS; ++i) {
        if (s.gridMarkers[i])
            EngMdlDelete(s.gridMarkers[i]);
        s.gridMarkers[i] = 0;
    }
    s.gridMarkerCount = 0;
    return 0;
}
