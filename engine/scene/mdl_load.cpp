// Model loading front door and freeing of what the readers fill.
#include "engine/scene/mdl_load.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_log.h"
#include "engine/render/tex_cache.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_ik.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/mdl_track_objects.h"
#include "engine/scene/mdl_vegetation_gen.h"
#include "engine/scene/mdl_postload.h"
#include "engine/scene/mdl_texture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Fills an instance from a model file and frees everything an instance holds. MdlLoadFile picks
// the reader by extension: a track map, a single scene, or an HRC list whose levels are read one
// after another and then mapped to level 0 by node name. After a successful read the common
// post-load step runs and the file cache entries are released. A failed load leaves its remains in
// the instance for the caller to free with MdlFreeModel, which therefore accepts partly filled
// instances. Ownership marks on slots and layers decide which textures are released.
const char* MdlExtension(const char* path)
{
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    return dot ? dot + 1 : "";
}

// The caller's array must hold MDL_MAX_LODS entries; count tells how many were filled. A list
// without any level still returns 0.
int MdlReadHrc(const char* path, MdlHrcLevel* levels, int* count)
{
    *count = 0;
    int cfg = 0;
    if (CfgOpen(&cfg, path) != 0)
        return 1;
    // Scene files are named relative to the list's own folder.
    char folder[MDL_PATH_SIZE];
    StrCopy(folder, sizeof(folder), path);
    char* slash = std::strrchr(folder, '/');
    char* back = std::strrchr(folder, '\\');
    // The later of the two separators ends the folder, so mixed paths work: "cars/a\b.hrc" gives
    // "cars/a\". Without a separator the folder is empty and file names are used as written.
    if (back > slash)
        slash = back;
    if (slash)
        slash[1] = 0;
    else
        folder[0] = 0;
    for (int n = 0;; n++) {
        char file[MDL_PATH_SIZE];
        // The first missing number ends the list: with levels 0, 1 and 3 present, 3 is not read.
        // The key "scene" holds the file name, and the scene within that file comes from "name".
        if (CfgReadString(cfg, file, sizeof(file), "level%d/scene", n) != 0)
            break;
        // Tested after the read, so the message appears just when the list really names a level
        // too many.
        if (n >= MDL_MAX_LODS) {
            GlLog("%s: levels past %d are left out\n", path, MDL_MAX_LODS);
            break;
        }
        MdlHrcLevel& l = levels[n];
        std::memset(&l, 0, sizeof(l));
        if (std::snprintf(l.path, sizeof(l.path), "%s%s", folder, file) >= static_cast<int>(sizeof(l.path)))
            l.path[0] = 0; // too long: the level fails to open and stays empty
        if (CfgReadString(cfg, l.scene, MDL_NAME_SIZE, "level%d/name", n) != 0)
            l.scene[0] = 0;
        if (CfgReadFloat(cfg, &l.switchDistance, "level%d/switch", n) != 0)
            l.switchDistance = 0;
        *count = n + 1;
    }
    CfgClose(cfg);
    return 0;
}

// Gives each node of a lower level the index of the level-0 node with the same name, ignoring
// case, or -1 when there is none. The first match wins for duplicate names.
void MdlBuildNodeMap(const ModelLod* level0, ModelLod* lod)
{
    if (lod->nodeCount == 0)
        return;
    // Without memory the level keeps no map, which its readers take as
    // nothing to follow.
    lod->nodeMap = static_cast<int32_t*>(MemAllocArray(static_cast<size_t>(lod->nodeCount), 4));
    if (!lod->nodeMap)
        return;
    for (int i = 0; i < lod->nodeCount; i++) {
        lod->nodeMap[i] = -1;
        for (int k = 0; k < level0->nodeCount; k++)
            if (strcasecmp(lod->nodes[i].name, level0->nodes[k].name) == 0) {
                lod->nodeMap[i] = k;
                break;
            }
    }
}

static ModelLod* MdlNewLevel()
{
    return static_cast<ModelLod*>(MemAllocZero(1, sizeof(ModelLod)));
}

static void MdlFreeSlot(MaterialSlot* s);

// Reads the HRC list's levels; a level that fails is freed and left empty,
// the material slots it added with it (no other level points at them yet).
static int MdlLoadHrc(ModelInstance* inst, const char* path, const PaintList* paints, int noLayers)
{
    MdlHrcLevel levels[MDL_MAX_LODS];
    int count = 0;
    if (MdlReadHrc(path, levels, &count) != 0)
        return 1;
    for (int n = 0; n < count; n++) {
        inst->lods[n] = MdlNewLevel();
        if (!inst->lods[n])
            return 1;
        // Raised level by level, so the count covers the level being read even if the next one
        // cannot be allocated.
        inst->lodCount = n + 1;
        inst->lods[n]->switchDistance = levels[n].switchDistance;
        const int slotsBefore = inst->slotCount;
        if (MdlReadEdf(inst, n, levels[n].path, levels[n].scene, paints, noLayers) != 0) {
            GlLog("%s: level %d (%s) could not be read\n", path, n, levels[n].path);
            // Saved across MdlFreeLevel because the emptied level stays in its place and keeps its
            // switch distance; the levels after it keep their numbers.
            const float distance = inst->lods[n]->switchDistance;
            MdlFreeLevel(inst->lods[n]);
            inst->lods[n]->switchDistance = distance;
            // Works back from the end: with 3 slots before and 5 after a failed read, slots 4 and
            // 3 are freed and the count is 3 again.
            while (inst->slotCount > slotsBefore)
                MdlFreeSlot(&inst->slots[--inst->slotCount]);
        }
    }
    for (int n = 1; n < inst->lodCount; n++)
        MdlBuildNodeMap(inst->lods[0], inst->lods[n]);
    return 0;
}

int MdlLoadFile(ModelInstance* inst, const char* path, const char* scene, const char* paintText, int noLayers)
{
    if (!inst || !path)
        return 1;
    const char* ext = MdlExtension(path);
    PaintList paints;
    MdlPaintListInit(&paints);
    MdlPaintListAddAll(&paints, paintText);
    // Stays 1 for an extension that matches no reader.
    int result = 1;
    if (strcasecmp(ext, "MAP") == 0) {
        inst->draw.kind = MTL_KIND_TRACK;
        result = MdlReadMap(inst, path, &paints);
    } else if (strcasecmp(ext, "EDF") == 0) {
        inst->draw.kind = MTL_KIND_MESH;
        inst->lods[0] = MdlNewLevel();
        inst->lodCount = inst->lods[0] ? 1 : 0;
        result = inst->lods[0] ? MdlReadEdf(inst, 0, path, scene ? scene : "", &paints, noLayers) : 1;
    } else if (strcasecmp(ext, "HRC") == 0) {
        inst->draw.kind = MTL_KIND_MESH;
        result = MdlLoadHrc(inst, path, &paints, noLayers);
    }
    if (result == 0) {
        // Comes before the cache entries are let go and is skipped for a failed load.
        MdlPostLoad(inst);
        // The cache entries of the files read have served the load.
        for (int n = 0; n < inst->lodCount; n++)
            if (inst->lods[n] && inst->lods[n]->cacheIndex > 0) {
                TexCacheRelease(inst->lods[n]->cacheIndex);
                // Zero means no entry is held, so a later free of the instance does not release it
                // a second time.
                inst->lods[n]->cacheIndex = 0;
            }
        if (inst->trackCacheIndex > 0) {
            TexCacheRelease(inst->trackCacheIndex);
            inst->trackCacheIndex = 0;
        }
    }
    MdlPaintListFree(&paints);
    return result;
}

static void MdlFreeSlot(MaterialSlot* s)
{
    // A borrowed texture belongs to another holder, so its reference is not given back here.
    if (!s->borrowed)
        MdlTexRelease(s->texture);
    // Passes the borrowed state on to the shading record, without clearing a shared mark that it
    // already has.
    if (s->shading)
        s->shading->shared = s->shading->shared || s->borrowed;
    MdlFreeShadingRecord(s->shading);
    for (int i = 0; i < s->layerCount; i++) {
        MaterialLayer& l = s->layers[i];
        if (!l.borrowed)
            MdlTexRelease(l.texture);
        MdlFreeShadingRecord(l.shading);
    }
    MemFree(s->layers);
}

// Frees the flat geometry of a track and leaves the rest usable. Pointers and counts are reset, so
// MdlFreeTrack can call it again on a track that already went through it.
void MdlTrackFree(MapTrack* t)
{
    if (!t)
        return;
    MemFree(t->flatPositions);
    MemFree(t->flatUvs);
    MemFree(t->flatTriangles);
    for (int i = 0; i < t->flatTextureCount; i++)
        MemFree(t->flatTextures[i].data);
    MemFree(t->flatTextures);
    for (int i = 0; i < t->flatGroupCount; i++)
        MemFree(t->flatGroups[i].flats);
    MemFree(t->flatGroups);
    MemFree(t->flatBlockBoxes);
    t->flatBlockBoxes = nullptr;
    t->flatBlockCount = 0;
    t->flatPositions = t->flatUvs = nullptr;
    t->flatTriangles = nullptr;
    t->flatTextures = nullptr;
    t->flatGroups = nullptr;
    t->flatVertexCount = t->flatTriangleCount = t->flatTextureCount = t->flatGroupCount = 0;
}

static void MdlFreeGroups(TrackGroup* groups, int count)
{
    for (int i = 0; i < count; i++)
        MemFree(groups[i].chunks);
    MemFree(groups);
}

// Ends the track record itself, so unlike MdlTrackFree it resets nothing for later use. The
// helpers that take the track must run before the final MemFree.
static void MdlFreeTrack(MapTrack* t)
{
    MdlTrackFree(t);
    MemFree(t->materials);
    MdlMeshDataFreeArrays(&t->main);
    MdlFreeGroups(t->groups, t->groupCount);
    MdlTrackFreeVegetation(t);
    MemFree(t->groundVertices);
    MemFree(t->groundTriangles);
    MemFree(t->cells);
    MdlMeshDataFreeArrays(&t->second);
    MdlFreeGroups(t->secondGroups, t->secondGroupCount);
    MemFree(t->light.nodes);
    MemFree(t->light.data);
    LayerSourceMesh& l = t->layerSource;
    MemFree(l.positions);
    for (float* uv : l.uv)
        MemFree(uv);
    MemFree(l.colours);
    MemFree(l.normals);
    MemFree(l.tangents);
    MemFree(l.triangles);
    MemFree(l.triangleWords[0]);
    MemFree(l.triangleWords[1]);
    MdlTrackLayersFree(t);
    MdlVegetationFree(t);
    MdlTrackObjectsFree(t);
    MemFree(t->objects);
    MemFree(t);
}

void MdlFreeModel(ModelInstance* inst)
{
    if (!inst)
        return;
    MdlFreeAttachments(inst);
    MdlFreeInstanceAnimations(inst);
    MdlFreeRuntime(inst);
    MdlTerrainFree(inst);
    if (inst->track)
        MdlFreeTrack(inst->track);
    inst->track = nullptr;
    if (inst->trackCacheIndex > 0)
        TexCacheRelease(inst->trackCacheIndex);
    inst->trackCacheIndex = 0;
    for (int i = 0; i < inst->slotCount; i++)
        MdlFreeSlot(&inst->slots[i]);
    MemFree(inst->slots);
    inst->slots = nullptr;
    inst->slotCount = 0;
    // Goes through all possible levels, not just lodCount, so a level stored before a failure is
    // found as well. MdlFreeLevel empties the level and MemFree then frees the record itself.
    for (int n = 0; n < MDL_MAX_LODS; n++) {
        MdlFreeLevel(inst->lods[n]);
        MemFree(inst->lods[n]);
        inst->lods[n] = nullptr;
    }
    inst->lodCount = 0;
}
